// Rewarded videos: each shown video answers once, in a later frame, and only the countdown of
// the simulated one, watched to its end in the foreground, is a finished video.
#include "engine/video_ads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/harness.h"

namespace {

using engine::VideoResult;

// Records the results in the order they arrive. The callback from done() captures this object's
// address, so an Answers must stay alive and in place while a video it was passed to can still
// answer.
struct Answers {
    std::vector<VideoResult> got;
    engine::VideoAds::Done done() {
        return [this](VideoResult r) { got.push_back(r); };
    }
};

TEST(VideoAds, NullServiceNeverShows) {
    engine::NullVideoAds ads;
    Answers a;
    EXPECT_FALSE(ads.isReady("rewardedVideo"));
    EXPECT_FALSE(ads.show("rewardedVideo", a.done()));
    ads.tick(1.0, false);
    EXPECT_TRUE(a.got.empty());
}

TEST(VideoAds, ScriptedResultServesOneVideoInTheNextFrame) {
    for (VideoResult r : {VideoResult::Finished, VideoResult::Skipped, VideoResult::Failed}) {
        SCOPED_TRACE(engine::videoResultName(r));
        engine::ScriptedVideoAds ads;
        Answers a;
        EXPECT_FALSE(ads.isReady("rewardedVideo")) << "nothing scripted: no video";
        ads.setNext(r);
        ASSERT_TRUE(ads.show("rewardedVideo", a.done()));
        EXPECT_TRUE(a.got.empty()) << "never inside show";
        // The refused call passes the same Answers, so if its callback were kept, the next tick
        // would record two results and the exact comparison below would fail.
        EXPECT_FALSE(ads.show("rewardedVideo", a.done())) << "one video at a time";
        ads.tick(1 / 60.0, false);
        ASSERT_EQ(a.got, std::vector<VideoResult>{r});
        ads.tick(1 / 60.0, false);
        EXPECT_EQ(a.got.size(), 1u) << "answered once";
        EXPECT_FALSE(ads.isReady("rewardedVideo")) << "the result served that video only";
    }
}

TEST(VideoAds, ScriptedTwiceRepeatsTheAnswerAndCancelSilencesIt) {
    engine::ScriptedVideoAds ads;
    Answers a;
    ads.setNext(VideoResult::Finished, true);
    ASSERT_TRUE(ads.show("rewardedVideo", a.done()));
    ads.tick(0.01, false);
    EXPECT_EQ(a.got.size(), 2u) << "a faulty service: the game must cope with both";

    // A fresh Answers, since a already holds two results. cancel comes between show and tick,
    // while the answer is still pending, and has to drop that answer and end the showing state.
    Answers b;
    ads.setNext(VideoResult::Finished);
    ASSERT_TRUE(ads.show("rewardedVideo", b.done()));
    ads.cancel();
    ads.tick(0.01, false);
    EXPECT_TRUE(b.got.empty());
    EXPECT_FALSE(ads.showing());
}

struct SimCase {
    const char* what;
    // Seconds of foreground (+) or background (-) time, one tick each.
    std::vector<double> ticks;
    bool skip;                          // the skip button pressed after the ticks
    std::optional<VideoResult> result;  // nothing: still showing
};

TEST(VideoAds, SimulatedVideoCountsForegroundTimeOnly) {
    // The numbers rest on a 15-second video and a limit of a minute on one absence. 5 + 5 + 4.9
    // leaves 0.1 s to watch. Absences of 30 s and 59 s with watching between them do not add up,
    // while two 30 s ticks in a row make 60 and end the video as skipped. In the last case 177 s
    // away and 1 + 1 + 12.9 = 14.9 s watched still finish nothing.
    const std::vector<SimCase> cases = {
        {"watched whole", {5, 5, 5}, false, VideoResult::Finished},
        {"a moment short", {5, 5, 4.9}, false, std::nullopt},
        {"skipped near the end", {5, 5, 4.9}, true, VideoResult::Skipped},
        {"background pauses", {5, -30, 5, -59, 4.9}, false, std::nullopt},
        {"background pauses, then done", {5, -30, 5, -59, 5}, false, VideoResult::Finished},
        {"a minute away is skipped", {5, -30, -30}, false, VideoResult::Skipped},
        {"background time is not watching", {-59, 1, -59, 1, -59, 12.9}, false, std::nullopt},
    };
    for (const SimCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SimulatedVideoAds ads;
        Answers a;
        ASSERT_TRUE(ads.isReady("rewardedVideo"));
        ASSERT_TRUE(ads.show("rewardedVideo", a.done()));
        for (double t : c.ticks) ads.tick(t < 0 ? -t : t, t < 0);
        if (c.skip) {
            ads.skip();
            // The skip is answered by the tick after it. This tick is shorter than the 0.1 s left
            // in the skipped case, so the countdown cannot run out and make the result Finished.
            ads.tick(0.01, false);
        }
        if (c.result) {
            EXPECT_EQ(a.got, std::vector<VideoResult>{*c.result});
            EXPECT_FALSE(ads.showing());
        } else {
            EXPECT_TRUE(a.got.empty());
            EXPECT_TRUE(ads.showing());
            EXPECT_GT(ads.secondsLeft(), 0.0);
        }
    }
}

TEST(VideoAds, SimulatedVideoCoolsDownInTheForeground) {
    engine::SimulatedVideoAds ads;
    Answers a;
    ASSERT_TRUE(ads.show("rewardedVideo", a.done()));
    ads.skip();
    ads.tick(0.01, false);
    EXPECT_FALSE(ads.isReady("rewardedVideo"));
    // Twice the cool-down in the background must count for nothing, so the single foreground tick
    // of kCooldown after it has to cover the wait.
    ads.tick(engine::SimulatedVideoAds::kCooldown * 2, true);
    EXPECT_FALSE(ads.isReady("rewardedVideo")) << "the cool-down waits for the foreground";
    ads.tick(engine::SimulatedVideoAds::kCooldown, false);
    EXPECT_TRUE(ads.isReady("rewardedVideo"));
    ASSERT_TRUE(ads.show("rewardedVideo", a.done()));
    EXPECT_DOUBLE_EQ(ads.secondsLeft(), engine::SimulatedVideoAds::kLength) << "starts afresh";
}

// In a window the frame loop caps each frame's time, runs few frames in the background and none
// while hidden: the time away still counts whole, and never as watching.
TEST(VideoAds, TimeAwayCountsWholeHoweverFewFramesRan) {
    struct Step {
        // 'p' pause, 'r' resume, 'f' one frame this many real seconds after the last (its
        // frame time capped), 'w' watching this long in short frames
        char what;
        double seconds = 0.0;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::optional<VideoResult> result;
    };
    // Time away is added up in real seconds: 3 * 25 = 75 passes the minute though no single frame
    // does, while 35 + 35 = 70 does not count as one absence, because a second of watching lies
    // between. After 30 s away, 14.875 s of watching leaves the video unfinished even if the
    // returning frame's capped 0.1 s were counted.
    const Case cases[] = {
        {"hidden a minute, not one frame meanwhile",
         {{'p'}, {'r'}, {'f', 70}},
         VideoResult::Skipped},
        {"a minute away in three slow frames",
         {{'p'}, {'f', 25}, {'f', 25}, {'f', 25}},
         VideoResult::Skipped},
        {"back after 30 s, then watched to a moment short",
         {{'p'}, {'r'}, {'f', 30}, {'w', 14.875}},
         std::nullopt},
        {"back after 30 s, then watched whole",
         {{'p'}, {'r'}, {'f', 30}, {'w', 15}},
         VideoResult::Finished},
        {"two half minutes away are not one",
         {{'p'}, {'r'}, {'f', 35}, {'w', 1}, {'p'}, {'r'}, {'f', 35}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::EngineConfig config;
        config.fixedDeltaTime = 0.0;  // a window's loop: real frame times
        engine::Harness h(config);
        auto owned = std::make_unique<engine::SimulatedVideoAds>();
        // The engine takes ownership below, so the reference is taken before the move and is used
        // only while h is alive.
        engine::SimulatedVideoAds& ads = *owned;
        h.engine.setVideoAds(std::move(owned));
        Answers a;
        ASSERT_TRUE(ads.show("rewardedVideo", a.done()));
        for (const Step& s : c.steps) {
            if (s.what == 'p') h.engine.pauseApp(true);
            if (s.what == 'r') h.engine.pauseApp(false);
            // The first argument is the capped frame time, the second the real time: {'f', 70}
            // becomes frame(0.1, 70), so the length of the absence shows only in the second.
            if (s.what == 'f') h.engine.frame(std::min(s.seconds, 0.1), s.seconds);
            // 0.125 is exact in binary, so the sum does not drift: 15 gives exactly 120 frames and
            // 14.875 gives 119.
            if (s.what == 'w')
                for (double t = 0; t < s.seconds; t += 0.125) h.engine.frame(0.125, 0.125);
        }
        if (c.result) {
            EXPECT_EQ(a.got, std::vector<VideoResult>{*c.result});
        } else {
            EXPECT_TRUE(a.got.empty());
            EXPECT_GT(ads.secondsLeft(), 0.0);
        }
    }
}

}  // namespace
