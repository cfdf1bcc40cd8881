// The judge of a loose die, fed what physics would show: when it awards, nudges and tosses again.
#include <gtest/gtest.h>

#include <cmath>

#include "game/roll/dice.h"

namespace {

using dice::Judge;
using V = Judge::Verdict;

// At this step 0.3 s is 18 frames, the count the tests below expect before an award.
constexpr float kDt = 1.0f / 60.0f;

// A die at rest on the ground with face `up` on top, leaning `tilt` degrees about x.
dice::Seen resting(int up, float tiltDeg = 0.0f, bool touching = true) {
    dice::Seen s;
    s.position = {0, 0.5f, 0};
    const glm::vec3 n = dice::faceNormal(up);
    // The rotation that takes the face's normal to world up, then the lean.
    const glm::vec3 sky(0, 1, 0), axis = glm::cross(n, sky);
    // The identity stays when the face already points up. There, and when it points straight down,
    // the cross product is near zero and can't be normalized, so the downward case takes a half
    // turn about x instead.
    glm::quat q(1, 0, 0, 0);
    if (glm::length(axis) > 1e-4f)
        q = glm::angleAxis(std::acos(glm::dot(n, sky)), glm::normalize(axis));
    else if (n.y < 0)
        q = glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0));
    // The lean multiplies from the left, so it is applied after the face has been turned up, about
    // the world's z axis.
    s.rotation = glm::angleAxis(glm::radians(tiltDeg), glm::vec3(0, 0, 1)) * q;
    // The face underneath is the one opposite `up`. With -1 the die is just as flat but rests on
    // no ground, which lets a case test contact apart from tilt.
    s.groundFace = touching ? dice::opposite(up) : -1;
    return s;
}

// Frames until the judge says something other than None, or -1 within `seconds`.
std::pair<V, int> until(Judge& j, const dice::Seen& s, float seconds = 10.0f) {
    // Counting from 1 makes the result the number of judge calls, including the one that gave the
    // verdict.
    for (int i = 1; i <= static_cast<int>(seconds / kDt); ++i) {
        const V v = j.judge(kDt, s);
        if (v != V::None) return {v, i};
    }
    return {V::None, -1};
}

TEST(DiceJudge, EachFaceIsReadUpOnceStillFor0_3Seconds) {
    for (int up = 0; up < 6; ++up) {
        SCOPED_TRACE(up);
        Judge j;
        j.tossed();
        const auto [v, frames] = until(j, resting(up));
        EXPECT_EQ(v, V::Award);
        EXPECT_EQ(frames, 18) << "0.3 s at 60 frames a second";
        EXPECT_EQ(j.face(), up);
        EXPECT_EQ(j.judge(kDt, resting(up)), V::None) << "awarded once";
        EXPECT_EQ(j.retosses(), 0);
    }
}

TEST(DiceJudge, MotionCockedDiceAndNoGroundContactDelayOrRefuseTheResult) {
    struct Case {
        const char* what;
        dice::Seen seen;
        V first;         // the first verdict
        int nudgesThen;  // nudges given before it
    };
    // Each variant starts as a flat, touching die and changes one thing, so the verdict can only
    // come from that.
    dice::Seen rolling = resting(2);
    rolling.velocity = {0.2f, 0, 0};
    dice::Seen spinning = resting(2);
    spinning.spin = {0, 0.5f, 0};
    dice::Seen off = resting(2);
    off.position = {dice::kTrayHalf + 1.0f, 0.5f, 0};
    dice::Seen fallen = resting(2);
    fallen.position.y = -3.0f;
    // A die that is still but unreadable gets three nudges before the retoss; one that moves or
    // has left the tray gets none.
    const Case cases[] = {
        {"slightly tilted is read", resting(2, 9.0f), V::Award, 0},
        {"cocked on an edge", resting(2, 25.0f), V::Retoss, 3},
        {"flat but on no ground (on the other die)", resting(2, 0.0f, false), V::Retoss, 3},
        {"still rolling", rolling, V::Retoss, 0},
        {"still spinning", spinning, V::Retoss, 0},
        {"off the tray", off, V::Retoss, 0},
        {"fallen through", fallen, V::Retoss, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Judge j;
        j.tossed();
        V v = V::None;
        int frames = 0;
        while ((v = j.judge(kDt, c.seen)) == V::None || v == V::Nudge) {
            // The cap of 1200 frames, 20 s, makes a judge that never decides fail the test instead
            // of hanging it.
            ASSERT_LT(++frames, 60 * 20);
            if (v == V::Nudge) {
                EXPECT_EQ(j.face(), -1);
            }
        }
        EXPECT_EQ(v, c.first);
        EXPECT_EQ(j.nudges(), c.nudgesThen);
        if (v == V::Retoss) {
            EXPECT_EQ(j.face(), -1) << "never a result without a flat die on the ground";
            // Time grows by whole frames, so it may pass the limit by up to one step.
            EXPECT_LE(j.looseTime(), dice::kMaxLooseTime + kDt);
        }
    }
}

TEST(DiceJudge, ATossAgainStartsAfreshAndCountsIt) {
    Judge j;
    j.tossed();
    dice::Seen moving = resting(4);
    moving.velocity = {1, 0, 0};
    EXPECT_EQ(until(j, moving).first, V::Retoss);
    j.tossed();
    // The first toss counts as no retoss; only this second one does.
    EXPECT_EQ(j.retosses(), 1);
    EXPECT_EQ(j.looseTime(), 0.0f);
    // Stillness broken by a bounce starts the 0.3 s again.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(j.judge(kDt, resting(4)), V::None);
    // Fifteen still frames are 0.25 s, three short of an award. This single moving frame discards
    // them, so the die needs a full 18 again, not the remaining 3.
    EXPECT_EQ(j.judge(kDt, moving), V::None);
    const auto [v, frames] = until(j, resting(4));
    EXPECT_EQ(v, V::Award);
    EXPECT_EQ(frames, 18);
}

TEST(DiceThrow, StreamsAreTheDiesOwnAndRepeatBySeed) {
    // Two generators with equal seeds show that a throw depends on the seed alone; the next two
    // each change one argument.
    engine::Random a(dice::streamSeed(7, 1, 0)), b(dice::streamSeed(7, 1, 0));
    engine::Random other(dice::streamSeed(7, 1, 1)), nextRoll(dice::streamSeed(7, 2, 0));
    const dice::Throw ta = dice::drawThrow(a, 0), tb = dice::drawThrow(b, 0);
    EXPECT_EQ(ta.rotation, tb.rotation);
    EXPECT_EQ(ta.spin, tb.spin);
    EXPECT_NE(dice::drawThrow(other, 1).rotation, ta.rotation);
    EXPECT_NE(dice::drawThrow(nextRoll, 0).rotation, ta.rotation);
    EXPECT_TRUE(dice::onTray(ta.position));
}

}  // namespace
