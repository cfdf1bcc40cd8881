// The main scene's camera rig as a player meets it: the board camera waits until the board
// stands, then one finger orbits the cube the way a grabbed cube would turn.
#include "game/scenes/camera_rig.h"

#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/input.h"
#include "game/camera/h_camera.h"
#include "game/camera/h_input.h"
#include "game/camera/off_axis.h"
#include "game/pieces/main_control.h"
#include "tests/game/camera/camera_bench.h"

namespace {

using engine::input;

class CameraRig : public ::testing::Test {
  protected:
    void SetUp() override {
        h.engine.beginConstruction();
        buildCameraRig();
        h.engine.endConstruction();
        orbit = boardCamera();
        ASSERT_NE(orbit, nullptr);
        holder = engine::find("H_camera_holder_INITIAL");
        ASSERT_NE(holder, nullptr);
        centre = &engine::createObject("centerObject");
        centre->transform().setPosition({1, -1, 1});  // a 3-cube
    }

    // What the board builder does once the board stands.
    void boardReady() {
        orbit->setEnabled(true);
        orbit->Rot_As_Fallow_object = centre->handle();
        orbit->Pan_As_Align_To_Object = centre->handle();
        orbit->Pan_As_Align_Active = true;
        orbit->Zoom = 11.0f;
    }

    // One finger from `from` to `to` (pixels) in small steps, then lifted; then the view settles.
    void drag(glm::vec2 from, glm::vec2 to) {
        input().touchDown(0, from);
        h.frames(1);
        const int steps = 30;
        for (int i = 1; i <= steps; ++i) {
            input().touchMove(0, from + (to - from) * (float(i) / steps));
            h.frames(1);
        }
        input().touchUp(0);
        h.seconds(2.0);
    }

    // Screen x of a fixed point on the cube's side facing the camera.
    float nearSideX(glm::vec3 point) const { return orbit->camera()->worldToScreenPoint(point).x; }
    glm::vec3 nearSidePoint() const {
        const glm::vec3 toCamera =
            glm::normalize(orbit->transform().position() - centre->transform().position());
        return centre->transform().position() + toCamera * 1.5f;
    }

    engine::Harness h;
    H_camera* orbit = nullptr;
    engine::GameObject* holder = nullptr;
    engine::GameObject* centre = nullptr;
};

TEST_F(CameraRig, ObjectsAreWhereTheGameLooksForThem) {
    EXPECT_NE(engine::find("H_core")->getComponent<H_input>(), nullptr);
    EXPECT_NE(engine::find("H_core")->getComponent<H_math>(), nullptr);
    EXPECT_EQ(H_camera::CurCamera.get().get(), orbit);
    EXPECT_EQ(engine::Camera::main(), orbit->camera());
    EXPECT_NE(orbit->getComponent<engine::AudioSource>(), nullptr);
    EXPECT_EQ(orbit->gameObject().parent(), holder);
    EXPECT_FALSE(orbit->enabled()) << "waits for the board";
}

TEST_F(CameraRig, PlayStartsWithoutAJumpAndLooksAtThreeFaces) {
    const glm::vec3 before = orbit->transform().position();
    h.frames(10);
    boardReady();
    for (int i = 0; i < 120; ++i) {
        h.frames(1);
        ASSERT_LT(glm::length(orbit->transform().position() - before), 1e-3f) << "frame " << i;
    }
    EXPECT_LT(glm::length(holder->transform().position() - centre->transform().position()), 1e-3f);
    const glm::vec3 e = holder->transform().eulerAngles();
    EXPECT_GT(e.x, 15.0f) << "looking down onto the top face";
    EXPECT_LT(e.x, 45.0f);
    EXPECT_GT(e.y, 15.0f) << "and at two side faces";
    EXPECT_LT(e.y, 45.0f);
    EXPECT_NEAR(glm::length(orbit->transform().position() - centre->transform().position()), 11.0f,
                1e-3f);
}

TEST_F(CameraRig, OneFingerOrbitsAndFlipsOverThePole) {
    drag({540, 900}, {840, 900});
    EXPECT_LT(std::fabs(holder->transform().eulerAngles().y - 35.0f), 0.01f)
        << "no orbit before the board stands";

    boardReady();
    h.seconds(2.0);

    // Dragging right raises the heading (yaw): the camera swings to its left round the cube, so
    // the cube's near side moves right under the finger, as if the finger turned the cube.
    glm::vec3 p = nearSidePoint();
    float yaw = holder->transform().eulerAngles().y;
    float x = nearSideX(p);
    drag({540, 900}, {840, 900});
    EXPECT_GT(holder->transform().eulerAngles().y, yaw + 20.0f);
    EXPECT_GT(nearSideX(p), x + 50.0f);
    EXPECT_FALSE(MainControl::flipTheShape());

    // Dragging down raises the pitch; past 90 the camera looks down from beyond the top and
    // sees the board upside down.
    drag({540, 1400}, {540, 850});
    EXPECT_GT(orbit->Rot_X, 90.0f);
    EXPECT_TRUE(H_input::Invert_X_axis);
    EXPECT_TRUE(MainControl::flipTheShape());

    // Now the same drag right turns the heading the other way, so the cube still follows the
    // finger. (Read back, the holder's yaw is the heading + 180 while it is upside down.)
    p = nearSidePoint();
    yaw = holder->transform().eulerAngles().y;
    x = nearSideX(p);
    const float heading = orbit->Rot_Z;
    drag({540, 900}, {840, 900});
    EXPECT_LT(orbit->Rot_Z, heading - 20.0f);
    EXPECT_LT(holder->transform().eulerAngles().y, yaw - 20.0f);
    EXPECT_GT(nearSideX(p), x + 50.0f);
}

TEST_F(CameraRig, PinchZoomStaysWithinBounds) {
    boardReady();
    h.frames(1);
    const auto stroke = [&](float fromApart, float toApart) {
        input().touchDown(0, {540 - fromApart / 2, 900});
        h.frames(1);
        input().touchDown(1, {540 + fromApart / 2, 900});
        h.frames(1);
        input().touchMove(0, {540 - toApart / 2, 900});
        input().touchMove(1, {540 + toApart / 2, 900});
        h.frames(1);
        input().touchUp(0);
        input().touchUp(1);
        h.frames(2);
    };
    stroke(200, 1000);
    EXPECT_FLOAT_EQ(orbit->Zoom, orbit->Zoom_min) << "spread all the way in";
    stroke(1000, 50);
    EXPECT_GT(orbit->Zoom, 16.0f) << "one pinch across the screen goes most of the way out";
    stroke(1000, 50);
    EXPECT_FLOAT_EQ(orbit->Zoom, orbit->Zoom_max);
    EXPECT_GT(orbit->Zoom_min, 4.33f) << "outside the largest board";
}

// Straight along an axis the camera is turned off it, round the board's centre, while the
// holder (what placement and the dumps read) keeps the pose it was given; back at a pose off the
// axes the camera is where it was, so nothing builds up.
TEST_F(CameraRig, AViewAlongAnAxisIsTurnedOffItRoundTheCentre) {
    boardReady();
    h.seconds(2.0);
    const glm::vec3 c = centre->transform().position();
    orbit->SetRotationNow(28, 35);
    h.frames(1);
    const glm::vec3 start = orbit->transform().position();
    // Over the poles the view is only held off them: swinging round a pole would roll it.
    struct Pose {
        float pitch, yaw, closest;
    } poses[] = {{90, 0, 17.9f}, {90, 200, 17.9f}, {270, 0, 17.9f},
                 {0, 0, 18},     {0, 90, 18},      {180, 90, 18}};
    for (const Pose p : poses) {
        SCOPED_TRACE("pitch " + std::to_string(p.pitch) + ", yaw " + std::to_string(p.yaw));
        orbit->SetRotationNow(p.pitch, p.yaw);
        for (int i = 0; i < 30; ++i) {
            h.frames(1);
            const glm::quat given = engine::quatFromEuler({p.pitch, p.yaw, 0});
            ASSERT_LT(camera_bench::angleBetween(holder->transform().rotation(), given), 0.01f);
            const glm::vec3 eye = orbit->transform().position() - c;
            ASSERT_GT(off_axis::angleFromAxes(eye), p.closest) << "frame " << i;
            ASSERT_NEAR(glm::length(eye), 11.0f, 1e-3f);
            ASSERT_GT(glm::dot(orbit->transform().forward(), -glm::normalize(eye)), 0.99999f)
                << "looks at the centre";
        }
    }
    orbit->SetRotationNow(28, 35);
    h.frames(1);
    EXPECT_LT(glm::length(orbit->transform().position() - start), 1e-3f);
}

}  // namespace
