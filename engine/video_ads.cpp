/*
 * Runs one video at a time: show() starts it, tick() advances it, and the result reaches the
 * callback from tick(), not from show(). The base class keeps the showing flag and the callback,
 * while subclasses decide how a video starts, runs and rests. Cancelling drops the callback unrun.
 */
#include "engine/video_ads.h"

#include <utility>

namespace engine {

const char* videoResultName(VideoResult r) {
    switch (r) {
        case VideoResult::Failed:
            return "failed";
        case VideoResult::Skipped:
            return "skipped";
        case VideoResult::Finished:
            return "finished";
    }
    return "failed";
}

bool VideoAds::show(const std::string& placement, Done done) {
    // begin() comes last because it may use up state, as the scripted one does with its next
    // result.
    if (showing_ || !isReady(placement) || !begin(placement)) return false;
    showing_ = true;
    done_ = std::move(done);
    return true;
}

void VideoAds::cancel() {
    if (!showing_) return;
    showing_ = false;
    done_ = {};
    repeatNext_ = false;
    ended();
}

void VideoAds::tick(double realSeconds, bool background) {
    if (!showing_) {
        idle(realSeconds, background);
        return;
    }
    const std::optional<VideoResult> r = advance(realSeconds, background);
    if (!r) return;
    // Closed before the game hears of it: whatever the callback does, a new video may start.
    showing_ = false;
    // Held in a local so that a callback calling show(), which assigns done_, does not replace the
    // function still running.
    Done done = std::move(done_);
    done_ = {};
    ended();
    if (!done) return;
    done(*r);
    if (repeatNext_) {
        repeatNext_ = false;
        done(*r);
    }
}

bool ScriptedVideoAds::begin(const std::string&) {
    playing_ = next_;
    next_.reset();
    repeatNext_ = twice_;
    twice_ = false;
    return playing_.has_value();
}

std::optional<VideoResult> ScriptedVideoAds::advance(double, bool) {
    return playing_;
}

bool SimulatedVideoAds::begin(const std::string&) {
    watched_ = 0.0;
    away_ = 0.0;
    skipAsked_ = false;
    return true;
}

std::optional<VideoResult> SimulatedVideoAds::advance(double realSeconds, bool background) {
    if (skipAsked_) return VideoResult::Skipped;
    if (background) {
        away_ += realSeconds;
        if (away_ >= kBackgroundLimit) return VideoResult::Skipped;
        return std::nullopt;
    }
    // Only one unbroken absence counts: 40 s away, a frame back, then 40 s more is no skip, and
    // watched_ is kept.
    away_ = 0.0;
    watched_ += realSeconds;
    if (watched_ >= kLength) {
        watched_ = kLength;
        return VideoResult::Finished;
    }
    return std::nullopt;
}

void SimulatedVideoAds::idle(double realSeconds, bool background) {
    // May end just below zero, which isReady() accepts.
    if (!background && cooldown_ > 0.0) cooldown_ -= realSeconds;
}

}  // namespace engine
