// The browser canvas's backing store: the device's pixel ratio, capped, never under the CSS
// pixel; and the cap's steps while frames run long or quick.
#include "engine/platform/render_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::platform::CanvasSize;
using engine::platform::cappedCanvasSize;
using engine::platform::RenderScaleGovernor;

TEST(RenderScale, CanvasIsTheDevicesRatioCappedAndNeverUnderItsCssSize) {
    struct Case {
        const char* what;
        double cssW, cssH, ratio, cap;
        CanvasSize want;
    };
    // Fractions are cut off and not rounded: 390 * 1.25 = 487.5 gives 487, and 693.33 * 2 =
    // 1386.66 gives 1386. The smaller of ratio and cap is used, then raised to at least 1.
    const Case cases[] = {
        {"a phone at 3, capped at 2", 390, 693.33, 3.0, 2.0, {780, 1386}},
        {"a ratio under the cap is kept", 390, 844, 1.5, 2.0, {585, 1266}},
        {"a desktop page at 1", 540, 960, 1.0, 2.0, {540, 960}},
        {"a cap lowered while frames ran long", 390, 844, 3.0, 1.25, {487, 1055}},
        {"a zoomed-out page under 1 keeps the CSS pixel", 540, 960, 0.5, 2.0, {540, 960}},
        {"a cap under 1 still keeps the CSS pixel", 540, 960, 3.0, 0.5, {540, 960}},
        {"an empty canvas gets one pixel", 0, 0, 3.0, 2.0, {1, 1}},
    };
    for (const Case& c : cases) {
        const CanvasSize got = cappedCanvasSize(c.cssW, c.cssH, c.ratio, c.cap);
        EXPECT_EQ(got.width, c.want.width) << c.what;
        EXPECT_EQ(got.height, c.want.height) << c.what;
    }
}

// Feeds `frames` drawn frames `gapMs` apart; the cap after each change.
std::vector<double> feed(RenderScaleGovernor& g, int frames, double gapMs, bool moving = true) {
    // Only changes are recorded, so an empty result means that the cap stayed where it was through
    // the whole run.
    std::vector<double> caps;
    for (int i = 0; i < frames; ++i)
        if (g.frameDrawn(gapMs, moving)) caps.push_back(g.cap());
    return caps;
}

TEST(RenderScale, CapStepsDownWhileFramesRunLongAndBackWhileTheyAreQuick) {
    RenderScaleGovernor g;
    EXPECT_DOUBLE_EQ(g.cap(), 2.0);
    EXPECT_TRUE(feed(g, 300, 25.0).empty()) << "40 a second is fine as it is";
    EXPECT_TRUE(feed(g, 300, 12.0).empty()) << "quick frames never pass the cap";
    EXPECT_TRUE(feed(g, 300, 50.0, false).empty()) << "a quiet screen's frames are not timed";
    EXPECT_TRUE(feed(g, 300, 400.0).empty()) << "pauses between moves are not long frames";

    // The four entries are the way from 2.0 to 1.0 in steps of 0.25. The list ends there, although
    // frames stay long to the end of the run, because 1.0 is the floor.
    EXPECT_EQ(feed(g, 45 * 6, 50.0), (std::vector<double>{1.75, 1.5, 1.25, 1.0}))
        << "20 a second: a step each second and a half, down to the CSS pixel";
    // This carries on from the line above with the same governor, so the climb starts at 1.0; run
    // in another order, the expected caps would differ.
    EXPECT_EQ(feed(g, 45 * 2, 12.0), (std::vector<double>{1.25, 1.5}))
        << "quick again: it wins the sharpness back a step at a time";

    // One long frame among quick ones is no reason to step down.
    RenderScaleGovernor h;
    std::vector<double> changes;
    // Every tenth frame takes 80 ms and the other nine 25 ms, a mean of 30.5 ms. The governor must
    // not react to the single slow one.
    for (int i = 0; i < 450; ++i)
        if (h.frameDrawn(i % 10 == 0 ? 80.0 : 25.0, true)) changes.push_back(h.cap());
    EXPECT_TRUE(changes.empty());
}

}  // namespace
