// The off-axis turn of the orbit view: a cube seen straight along an axis is a flat mosaic, so
// the eye is turned off every axis, smoothly, over the poles and onto the sides alike.
#include "game/camera/off_axis.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/object.h"

namespace {

// Where the eye sits, seen from the orbit's centre, for a holder at this pitch and yaw.
glm::vec3 eyeOf(float pitch, float yaw, float push = 20.0f) {
    const glm::quat h = engine::quatFromEuler({pitch, yaw, 0.0f});
    return off_axis::turnFor(h, push) * (h * glm::vec3(0.0f, 0.0f, -1.0f));
}

float degreesBetween(glm::vec3 a, glm::vec3 b) {
    return glm::degrees(
        std::acos(glm::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

TEST(OffAxis, AViewStraightAlongAnAxisIsTurnedOffIt) {
    struct Case {
        float pitch, yaw;
        const char* what;
    } cases[] = {
        {90, 0, "from above"},        {90, 35, "from above, turned"},
        {270, 0, "from below"},       {270, 200, "from below"},
        {0, 0, "square onto a side"}, {0, 90, "onto a side"},
        {0, 270, "onto a side"},      {180, 0, "over the pole, onto a side"},
        {180, 90, "over the pole"},   {89.5f, 10, "a hair short of the pole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", pitch " + std::to_string(c.pitch) + ", yaw " +
                     std::to_string(c.yaw));
        EXPECT_LT(off_axis::angleFromAxes(eyeOf(c.pitch, c.yaw, 0.0f)), 1.0f) << "on an axis";
        EXPECT_GT(off_axis::angleFromAxes(eyeOf(c.pitch, c.yaw)), 18.0f);
    }
}

TEST(OffAxis, WellOffTheAxesNothingTurns) {
    for (const glm::vec2 pose : {glm::vec2(35.26f, 45.0f), glm::vec2(0.0f, 45.0f),
                                 glm::vec2(45.0f, 0.0f), glm::vec2(315.0f, 135.0f)}) {
        const glm::quat t = off_axis::turnFor(engine::quatFromEuler({pose.x, pose.y, 0.0f}), 20.0f);
        EXPECT_NEAR(std::abs(t.w), 1.0f, 1e-6f) << pose.x << ", " << pose.y;
    }
    EXPECT_NEAR(off_axis::turnFor(engine::quatFromEuler({90, 0, 0}), 0.0f).w, 1.0f, 1e-6f)
        << "a push of 0 is off";
}

// A drag over either pole, at any heading, passes beside it: no pose on the way flattens.
TEST(OffAxis, TurningOverAPoleNeverLooksStraightDown) {
    for (float yaw = 0; yaw < 360; yaw += 7.5f)
        for (const float from : {45.0f, 225.0f})
            for (float pitch = from; pitch <= from + 90.0f; pitch += 0.25f)
                ASSERT_GT(off_axis::angleFromAxes(eyeOf(pitch, yaw)), 11.0f)
                    << "pitch " << pitch << ", yaw " << yaw;
}

// Looking from above the sides, as play mostly does, the view keeps clear of every axis; what
// no turn can avoid (a view square onto a face somewhere near it) lies a little below the side.
TEST(OffAxis, FromAboveTheSidesNoPoseFlattens) {
    for (float yaw = 0; yaw < 360; yaw += 0.5f)
        for (float pitch = 0; pitch <= 45; pitch += 0.5f)
            ASSERT_GT(off_axis::angleFromAxes(eyeOf(pitch, yaw)), 11.0f)
                << "pitch " << pitch << ", yaw " << yaw;
}

// The view follows the holder smoothly: poses a quarter degree apart give eyes close together,
// and the eye always moves on the holder's way at a fair part of its speed (a fold would turn
// the view back against the drag, a stall would leave it standing).
TEST(OffAxis, TheViewTurnsSmoothlyWithTheHolder) {
    const float step = 0.25f;
    for (float yaw = 0; yaw < 360; yaw += 5.0f)
        for (float pitch = 0; pitch < 360; pitch += 1.0f) {
            for (const glm::vec2 d : {glm::vec2(step, 0.0f), glm::vec2(0.0f, step)}) {
                const glm::vec3 a = eyeOf(pitch, yaw), b = eyeOf(pitch + d.x, yaw + d.y);
                const glm::vec3 a0 = eyeOf(pitch, yaw, 0), b0 = eyeOf(pitch + d.x, yaw + d.y, 0);
                ASSERT_LT(degreesBetween(a, b), 2.0f * step)
                    << "jumped, pitch " << pitch << ", yaw " << yaw;
                const glm::vec3 plain = b0 - a0;
                if (glm::length(plain) < glm::radians(0.1f)) continue;  // a yaw step by a pole
                ASSERT_GT(glm::dot(b - a, glm::normalize(plain)), 0.15f * glm::length(plain))
                    << "held back or turned back, pitch " << pitch << ", yaw " << yaw;
            }
        }
}

}  // namespace
