// How many backing pixels a canvas gets for each of its CSS pixels in the browser: the device's
// ratio, capped, and lowered while frames run long. Plain arithmetic, so it is tested anywhere.
#pragma once

#include <vector>

namespace engine::platform {

// Past twice the CSS size a phone's ratio of 3 draws over twice the pixels of 2 for a picture few
// can tell apart, and a CPU rasteriser turns the cube at a third of the rate.
constexpr double kMaxRenderScale = 2.0;
// Never under the CSS pixel: text stays as sharp as the page's own.
constexpr double kMinRenderScale = 1.0;

struct CanvasSize {
    int width = 1, height = 1;
    bool operator==(const CanvasSize&) const = default;
};

// The backing store for a canvas of this CSS size at this device pixel ratio and scale cap.
CanvasSize cappedCanvasSize(double cssWidth, double cssHeight, double deviceRatio, double cap);

// Watches the gaps between frames drawn in a row while something moves and moves the cap a step:
// down while they keep over a 30th of a second, back up while they keep under a 50th.
class RenderScaleGovernor {
  public:
    double cap() const { return cap_; }
    // One drawn frame `gapMs` after the one before; `moving`: a frame of motion, not of a quiet
    // screen's decoration. True when the cap changed.
    bool frameDrawn(double gapMs, bool moving);

  private:
    double cap_ = kMaxRenderScale;
    std::vector<double> gaps_;
};

}  // namespace engine::platform
