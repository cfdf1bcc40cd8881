/*
 * Turns a canvas's CSS size into backing pixels under a scale cap, and moves that cap by the
 * median gap of recent motion frames.
 */
#include "engine/platform/render_scale.h"

#include <algorithm>

namespace engine::platform {

CanvasSize cappedCanvasSize(double cssWidth, double cssHeight, double deviceRatio, double cap) {
    // std::clamp needs its low bound no higher than its high one, so a cap under the minimum is
    // raised first.
    const double ratio = std::clamp(deviceRatio, kMinRenderScale, std::max(cap, kMinRenderScale));
    return {std::max(1, static_cast<int>(cssWidth * ratio)),
            std::max(1, static_cast<int>(cssHeight * ratio))};
}

bool RenderScaleGovernor::frameDrawn(double gapMs, bool moving) {
    constexpr size_t kWindow = 45;  // about a second and a half of motion
    constexpr double kStep = 0.25;
    // A pause between moves is no frame running long.
    if (!moving || gapMs > 250.0) return false;
    gaps_.push_back(gapMs);
    if (gaps_.size() < kWindow) return false;
    // A few slow frames don't shift the median: at 40 ms a cap of 2.0 falls to 1.75, at 25 ms it
    // stays.
    std::nth_element(gaps_.begin(), gaps_.begin() + kWindow / 2, gaps_.end());
    const double median = gaps_[kWindow / 2];
    gaps_.clear();
    const double was = cap_;
    if (median > 1000.0 / 30.0)
        cap_ = std::max(kMinRenderScale, cap_ - kStep);
    else if (median < 1000.0 / 50.0)
        cap_ = std::min(kMaxRenderScale, cap_ + kStep);
    return cap_ != was;
}

}  // namespace engine::platform
