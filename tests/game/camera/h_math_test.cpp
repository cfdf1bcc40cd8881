// The sine table, smoothing and angle helpers the camera is built on.
#include "game/camera/h_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/time.h"

namespace {

// The expected table entry for a whole degree, worked out in float with a rounded pi / 180. The
// lookups are compared for exact equality, so a change of precision here or in the table would
// break them.
float entry(int i) {
    return std::sin(float(i) * 0.017453292f);
}

// Flow and Fade scale with the frame time, so it is fixed at 1/60 s; the expected numbers below
// rely on it.
class HMath : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::createObject("H_core").addComponent<H_math>();
        engine::time().deltaTime = 1.0f / 60.0f;
    }
    engine::Harness h;
};

// This stands outside the fixture because HMath adds the component in SetUp, and the table would
// already be filled before the first lookup.
TEST(HMathTable, ReadsZeroUntilAComponentFillsIt) {
    engine::Harness h;
    EXPECT_EQ(H_math::GRADsin(90.0f), 0.0f);
    engine::createObject("H_core").addComponent<H_math>();
    EXPECT_EQ(H_math::GRADsin(90.0f), 1.0f);
}

// The angle loses its fraction toward zero and is then wrapped into 0 to 359: -1.5 becomes -1 and
// reads entry 359, while -0.5 becomes 0. Cosine reads the sine 90 degrees further on, so cos 270
// reads entry 360, which wraps to 0. Infinity and NaN must read entry 0.
TEST_F(HMath, LookupsTruncateTowardZeroAndWrap) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // A function pointer lets one loop run the degree and radian lookups through the same
        // check.
        float (*fn)(float);
        float angle;
        int entry;
    } cases[] = {
        {"sin 90", H_math::GRADsin, 90.0f, 90},
        {"sin -90", H_math::GRADsin, -90.0f, 270},
        {"sin 359.9", H_math::GRADsin, 359.9f, 359},
        {"sin 720", H_math::GRADsin, 720.0f, 0},
        {"sin -0.5 truncates to 0", H_math::GRADsin, -0.5f, 0},
        {"sin -1.5 truncates to -1", H_math::GRADsin, -1.5f, 359},
        {"sin -360.5", H_math::GRADsin, -360.5f, 0},
        {"cos 0", H_math::GRADcos, 0.0f, 90},
        {"cos 270", H_math::GRADcos, 270.0f, 0},
        {"rad cos 0", H_math::RADcos, 0.0f, 90},
        {"rad sin -0.01 (-0.57 deg)", H_math::RADsin, -0.01f, 0},
        {"rad sin -pi/2", H_math::RADsin, -1.5707964f, 270},
        // Beyond the range of a 32-bit integer of degrees.
        {"sin 3e9", H_math::GRADsin, 3e9f, 120},
        {"sin 2^40", H_math::GRADsin, 1099511627776.0f, 16},
        {"sin -2^40", H_math::GRADsin, -1099511627776.0f, 344},
        {"sin inf", H_math::GRADsin, inf, 0},
        {"sin nan", H_math::GRADsin, std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.fn(c.angle), entry(c.entry));
    }
}

// With the arguments 1 and 2 a step covers 5 times the frame time of the remaining way: 5 / 60 is
// a twelfth, so 0 moves to 1 on the way to 12. The vector form does the same for each component.
TEST_F(HMath, FlowApproachesByTheFrameTimeAndCanOvershoot) {
    float v = 0.0f;
    H_math::Flow(v, 12.0f, 1, 2);
    EXPECT_FLOAT_EQ(v, 1.0f) << "one twelfth of the way at 1/60 s";

    glm::vec3 p(0.0f, 12.0f, -12.0f);
    H_math::Flow(p, glm::vec3(12.0f, 12.0f, 0.0f), 1, 2);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 12.0f);
    EXPECT_FLOAT_EQ(p.z, -11.0f);

    // At 0.3 s the share is 5 * 0.3 = 1.5, so the value passes its target of 1 and lands on 1.5.
    // Flow does not clamp, and callers must expect this after a long frame.
    engine::time().deltaTime = 0.3f;  // longer than (mul + 1) / 10
    v = 0.0f;
    H_math::Flow(v, 1.0f, 1, 2);
    EXPECT_FLOAT_EQ(v, 1.5f);

    v = 4.0f;
    // Here the frame time, still 0.3 s, plays no part: a third of the way from 4 to 10 gives 6.
    H_math::FlowNoTimeFactor(v, 10.0f, 2, 3);
    EXPECT_FLOAT_EQ(v, 6.0f);
}

// Speed 6 at 1/60 s is a step of 0.1. From 0.95 that would reach 1.05, so the value stops on 1
// exactly, and a speed of 0 leaves it where it is.
TEST_F(HMath, FadeMovesAtConstantSpeedAndStopsOnTheTarget) {
    struct Case {
        float who, to, speed, expected;
    } cases[] = {
        {0.0f, 1.0f, 6.0f, 0.1f},  {1.0f, 0.0f, 6.0f, 0.9f}, {0.95f, 1.0f, 6.0f, 1.0f},
        {0.05f, 0.0f, 6.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 6.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.who << " -> " << c.to << " at " << c.speed);
        float v = c.who;
        H_math::Fade(v, c.to, c.speed);
        EXPECT_FLOAT_EQ(v, c.expected);
    }
}

TEST_F(HMath, AngularFlowTakesTheShortWayAcrossOneTurn) {
    float up = 350.0f;
    H_math::AngularFlow_GRAD(up, 10.0f, 1, 2);
    EXPECT_GT(up, 350.0f) << "upward through 360, not down through 180";
    // Each step leaves 11/12 of the gap, so 600 steps close it. The result is 370 and not 10: the
    // stored angle is not wrapped back into one turn.
    for (int i = 0; i < 600; ++i) H_math::AngularFlow_GRAD(up, 10.0f, 1, 2);
    EXPECT_NEAR(up, 370.0f, 1e-3f);

    float down = 10.0f;
    H_math::AngularFlow_GRAD(down, 350.0f, 1, 2);
    const float first = down;
    H_math::AngularFlow_GRAD(down, 350.0f, 1, 2);
    EXPECT_LT(down, first) << "downward through 0";
    // The gap is 20 degrees downward. The first step takes 20 / 12 and the second 11/12 of that,
    // about 3.19 together, which leaves about 6.81.
    EXPECT_NEAR(std::fmod(down, 360.0f), 10.0f - (20.0f / 12.0f) * (1 + 11.0f / 12.0f), 1e-3f);

    float rad = 6.1f;
    H_math::AngularFlow_RAD(rad, 0.1f, 1, 2);
    EXPECT_GT(rad, 6.1f);

    float huge = 1e30f;
    H_math::AngularFlow_GRAD(huge, 10.0f, 1, 2);  // must come back, whatever it stores
    EXPECT_TRUE(std::isfinite(huge));
}

// The function writes the new angle into who and returns the signed step, or 0 when it snaps to
// the target. From 0.1 to 6.2 the way down through 0 is only about 0.18, so it stores 0.05 and
// returns -0.05. A start of -0.1 first becomes about 6.183.
TEST_F(HMath, AngularInterpolStepsAlongTheShorterArc) {
    const float pi = 3.1415927f;
    struct Case {
        const char* what;
        float who, to, step;
        float stored, returned;
    } cases[] = {
        {"short way is down through 0", 0.1f, 6.2f, 0.05f, 0.05f, -0.05f},
        {"step 0 snaps", 0.1f, 6.2f, 0.0f, 6.2f, 0.0f},
        {"plain step up", 1.0f, 1.2f, 0.05f, 1.05f, 0.05f},
        {"last step snaps", 1.0f, 1.02f, 0.05f, 1.02f, 0.0f},
        {"negative start is normalised first", -0.1f, 0.5f, 0.05f, 6.2331855f, 0.05f},
        {"half a turn away snaps", 0.0f, pi, 0.05f, pi, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float who = c.who;
        const float r = H_math::AngularInterpol_RAD_noTimeFactor(who, c.to, c.step);
        EXPECT_NEAR(who, c.stored, 1e-5f);
        EXPECT_NEAR(r, c.returned, 1e-6f);
    }
}

// In the crossed case 5 is both below 8 and above 2, so the result tells which bound was tested
// first.
TEST_F(HMath, LimitTestsTheLowerBoundFirst) {
    struct Case {
        float v, lo, hi, expected;
    } cases[] = {
        {5, 0, 10, 5},  {0, 0, 10, 0},   {10, 0, 10, 10},
        {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 8, 2, 8},  // crossed bounds: the lower one wins
    };
    for (const auto& c : cases) {
        float v = c.v;
        H_math::Limit(v, c.lo, c.hi);
        EXPECT_EQ(v, c.expected) << c.v << " in [" << c.lo << ", " << c.hi << "]";
    }
}

// A positive angle turns clockwise with y up: (1, 0) goes to (0, -1) after a quarter turn. Both
// versions must agree on that sign.
TEST_F(HMath, PointRotationAndDistances) {
    float x = 1.0f, y = 0.0f;
    H_math::RotPointInLocalSpace(x, y, 1.5707964f);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, -1.0f, 1e-6f);
    // The first call wrote its result into x and y, so the point has to be set again.
    x = 1.0f, y = 0.0f;
    H_math::RotPointInLocalSpace_optSinCos(x, y, 1.5707964f);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, -1.0f, 1e-6f);

    EXPECT_FLOAT_EQ(H_math::FindDistance2D({1, 1}, {4, 5}), 5.0f);
    // The _opt versions return the squared distance, 9 + 16 = 25 rather than 5, so their results
    // may only be compared with squared limits.
    EXPECT_FLOAT_EQ(H_math::FindDistance2D_opt({1, 1}, {4, 5}), 25.0f);
    EXPECT_FLOAT_EQ(H_math::FindDistance3D({0, 0, 0}, {2, 3, 6}), 7.0f);
    EXPECT_FLOAT_EQ(H_math::FindDistance3D_opt({0, 0, 0}, {2, 3, 6}), 49.0f);
}

}  // namespace
