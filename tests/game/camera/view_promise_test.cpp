// The player's view of the board, as the main scene's camera rig gives it: whatever keys, drags
// and pads do, it never comes within 10 degrees of an axis of the board (where the cube would
// flatten into one face), it never rolls, and it always finds its way back to the start.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "game/camera/camera_link.h"
#include "game/camera/h_camera.h"
#include "game/camera/off_axis.h"
#include "game/core/settings.h"
#include "game/scenes/camera_rig.h"

namespace {

using engine::input;
using engine::Key;

constexpr float kClosest = 10.0f;

// A fixed point of the swing alone: a holder a little below and beside a side, whose swung eye
// lands square onto the side.
constexpr float kLeftoverPitch = 349.5f, kLeftoverYaw = 10.5f;

class ViewPromise : public ::testing::Test {
  protected:
    void SetUp() override {
        h.engine.beginConstruction();
        buildCameraRig();
        h.engine.endConstruction();
        orbit = boardCamera();
        ASSERT_NE(orbit, nullptr);
        centre = &engine::createObject("centerObject");
        centre->transform().setPosition({1, -1, 1});  // a 3-cube
        camera_link::aimAtBoard(centre, 11.0f, 3);
        h.seconds(2.0);
        startView = camera_link::viewDirection();
    }

    float offAxes() const { return off_axis::angleFromAxes(camera_link::viewDirection()); }
    glm::vec3 holderRight() const {
        return orbit->holder()->transform().rotation() * glm::vec3(1, 0, 0);
    }

    // Runs frames, failing at the first whose view comes too close to an axis.
    void framesKeptOff(int n, const std::string& what) {
        for (int i = 0; i < n && !HasFatalFailure(); ++i) {
            h.frames(1);
            const float a = offAxes();
            ASSERT_GE(a, kClosest) << what << ", frame " << i << ": pitch " << orbit->Rot_X
                                   << ", yaw " << orbit->Rot_Z;
        }
    }

    engine::Harness h;
    H_camera* orbit = nullptr;
    engine::GameObject* centre = nullptr;
    glm::vec3 startView{0.0f};
};

// Every kind of route, 50 random paths each; each path ends by asking for the start view its
// own way, and gets it, zoom and all.
TEST_F(ViewPromise, NoPathComesNearAnAxisAndEveryWayHomeReturnsToTheStart) {
    enum class Route { Keys, Drags, Stick, Cross };
    const struct Kind {
        Route route;
        const char* name;
    } kinds[] = {{Route::Keys, "keys"},
                 {Route::Drags, "drags"},
                 {Route::Stick, "pad stick"},
                 {Route::Cross, "pad cross"}};
    const Key arrows[] = {Key::UpArrow, Key::DownArrow, Key::LeftArrow, Key::RightArrow,
                          Key::W,       Key::S,         Key::A,         Key::D};
    const glm::vec2 home = {60, 1860};  // a corner of the screen, clear of the board

    for (int path = 0; path < 200; ++path) {
        const Kind& kind = kinds[path % 4];
        std::mt19937 rng(static_cast<unsigned>(path));
        auto uniform = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(rng);
        };
        auto count = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
        const std::string what = std::string(kind.name) + " path " + std::to_string(path);

        for (int step = 0; step < 10; ++step) {
            const int n = count(1, 40);
            switch (kind.route) {
                case Route::Keys: {
                    const Key a = arrows[count(0, 7)], b = arrows[count(0, 7)];
                    const bool two = count(0, 2) == 0;
                    const bool zoom = count(0, 3) == 0;
                    input().key(a, true);
                    if (two) input().key(b, true);
                    if (zoom) input().key(count(0, 1) ? Key::Equals : Key::Minus, true);
                    framesKeptOff(n, what);
                    input().key(a, false);
                    input().key(b, false);
                    input().key(Key::Equals, false);
                    input().key(Key::Minus, false);
                    break;
                }
                case Route::Drags: {
                    const glm::vec2 from{uniform(200, 880), uniform(300, 1600)};
                    // Mostly upright or sideways strokes, as players make them; some slanted.
                    glm::vec2 by{uniform(-900, 900), uniform(-1400, 1400)};
                    if (count(0, 2) == 0) by.x = uniform(-10, 10);
                    if (count(0, 2) == 0) by.y = uniform(-10, 10);
                    input().touchDown(0, from);
                    framesKeptOff(1, what);
                    for (int i = 1; i <= n; ++i) {
                        input().touchMove(0, from + by * (float(i) / float(n)));
                        framesKeptOff(1, what);
                    }
                    input().touchUp(0);
                    break;
                }
                case Route::Stick:
                    input().setAxis("Stick1_X", uniform(-1, 1));
                    input().setAxis("Stick1_Y", uniform(-1, 1));
                    framesKeptOff(n, what);
                    input().setAxis("Stick1_X", 0);
                    input().setAxis("Stick1_Y", 0);
                    break;
                case Route::Cross:
                    input().setAxis("Joystick_X", float(count(-1, 1)));
                    input().setAxis("Joystick_Y", float(count(-1, 1)));
                    framesKeptOff(n, what);
                    input().setAxis("Joystick_X", 0);
                    input().setAxis("Joystick_Y", 0);
                    break;
            }
            framesKeptOff(count(1, 30), what);
            if (HasFatalFailure()) return;
        }

        switch (kind.route) {
            case Route::Keys:
                h.key(Key::Home);
                break;
            case Route::Drags:
                h.tap(home);
                h.frames(3);
                h.tap(home);
                break;
            case Route::Stick:
            case Route::Cross:
                h.key(engine::joystickButton(11));  // the right stick's press
                break;
        }
        ASSERT_TRUE(orbit->goingHome()) << what;
        framesKeptOff(60, what + ", on the way home");
        if (HasFatalFailure()) return;
        ASSERT_GT(glm::dot(camera_link::viewDirection(), startView), 0.99999f) << what;
        ASSERT_NEAR(camera_link::holderAngles().x, 28.0f, 0.01f) << what;
        ASSERT_NEAR(camera_link::holderAngles().y, 35.0f, 0.01f) << what;
        ASSERT_NEAR(orbit->Zoom, orbit->Home_Zoom, 1e-3f) << what;
    }
}

// A vertical drag turns the holder about its right only. Passing a pole the view must turn from
// upright to upside down, and it does so only within 36 degrees of the pole, where it is held off
// it; lower down the screen's right is level (the board's upright edges stay upright), and it
// never strays far from the holder's (the board tumbles, it does not roll).
TEST_F(ViewPromise, AVerticalDragTumblesTheBoardWithoutRollingIt) {
    for (const float yaw : {35.0f, 0.0f, 10.5f, 80.0f}) {
        for (const float dir : {-1.0f, 1.0f}) {
            SCOPED_TRACE("yaw " + std::to_string(yaw) + (dir > 0 ? ", dragging up" : ", down"));
            orbit->SetRotationNow(28, yaw);
            h.frames(1);
            const glm::vec3 right = holderRight();
            const glm::vec2 from{540, dir > 0 ? 200.0f : 1700.0f};
            input().touchDown(0, from);
            h.frames(1);
            for (int i = 1; i <= 150; ++i) {
                input().touchMove(0, from + glm::vec2(0, dir * 10.0f * float(i)));
                h.frames(1);
                ASSERT_GT(glm::dot(holderRight(), right), 0.9999f) << "the drag turns the pitch";
                const engine::Transform& cam = orbit->transform();
                const glm::vec3 r = cam.rotation() * glm::vec3(1, 0, 0);
                const glm::vec3 f = cam.forward();
                const glm::vec3 flat = glm::normalize(right - f * glm::dot(f, right));
                // A swing by a side may turn the screen's level right a few degrees off the
                // holder's; over a pole it once turned it by 80.
                ASSERT_GT(glm::dot(r, flat), std::cos(glm::radians(6.0f)))
                    << "rolled, frame " << i << ", pitch " << orbit->Rot_X;
                if (std::fabs(f.y) < 0.8f) {
                    ASSERT_LT(std::fabs(r.y), 1e-3f) << "tilted, frame " << i;
                }
            }
            input().touchUp(0);
            h.seconds(1.0);
        }
    }
}

// Held off an axis, the view swings round it as the holder passes straight through (the swing's
// leftover pose square onto a side, or a pole): never across in a jump, and at most four times as
// fast as the holder itself turns.
TEST_F(ViewPromise, AHolderPassingThroughAnAxisMovesTheViewSmoothly) {
    const struct Case {
        const char* what;
        glm::vec2 from, by;  // pitch and yaw
    } cases[] = {
        {"the leftover pose, pitch", {kLeftoverPitch - 12, kLeftoverYaw}, {24, 0}},
        {"the leftover pose, yaw", {kLeftoverPitch, kLeftoverYaw - 12}, {0, 24}},
        {"over the pole", {50, 35}, {80, 0}},
        {"under the pole", {230, 200}, {80, 0}},
    };
    orbit->Rot_Speed = 0;  // only the angles set below turn the holder
    const auto eyeOfHolder = [&] {
        return orbit->holder()->transform().rotation() * glm::vec3(0, 0, -1);
    };
    const auto degrees = [](glm::vec3 a, glm::vec3 b) {
        return glm::degrees(std::acos(std::min(1.0f, glm::dot(a, b))));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orbit->SetRotationNow(c.from.x, c.from.y);
        glm::vec3 view = camera_link::viewDirection(), eye = eyeOfHolder();
        for (int i = 1; i <= 240; ++i) {
            const glm::vec2 at = c.from + c.by * std::min(1.0f, float(i) / 200.0f);
            orbit->Rot_X = at.x;
            orbit->Rot_Z = at.y;
            h.frames(1);
            const glm::vec3 v = camera_link::viewDirection(), e = eyeOfHolder();
            ASSERT_GE(off_axis::angleFromAxes(v), kClosest) << "frame " << i;
            ASSERT_LT(degrees(v, view), 4.0f * degrees(e, eye) + 0.1f) << "jumped, frame " << i;
            view = v;
            eye = e;
        }
    }
}

// Taps that are not two taps on empty space leave the view where it is.
TEST_F(ViewPromise, OnlyTwoTapsOnNothingGoHome) {
    engine::GameObject& cube = engine::createObject("cell");
    cube.transform().setPosition(centre->transform().position());
    cube.transform().setLocalScale(glm::vec3(3.0f));
    cube.addComponent<engine::BoxCollider>().isTrigger = true;
    // And a wall far behind it, as the scene has, that every cast off the board meets.
    engine::GameObject& wall = engine::createObject("wall", &orbit->gameObject());
    wall.transform().setLocalPosition({0, 0, 60});
    auto& box = wall.addComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {1000, 1000, 1};
    const glm::vec2 onBoard = orbit->camera()->worldToScreenPoint(centre->transform().position());
    const glm::vec2 empty{60, 1860};
    const struct Case {
        const char* what;
        glm::vec2 first, second;
        bool firstDrags, home;
    } cases[] = {
        {"two taps on nothing", empty, empty, false, true},
        {"two taps on the board", onBoard, onBoard, false, false},
        {"a drag, then a tap where it began", empty, empty, true, false},
        {"two taps far apart", empty, empty + glm::vec2(400, 0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orbit->SetRotationNow(60, 200);
        h.seconds(1.0);
        if (c.firstDrags) {
            h.pointerDown(c.first);
            h.pointerMove(c.first + glm::vec2(0, 200));
            h.pointerUp();
        } else {
            h.tap(c.first);
        }
        h.frames(3);
        h.tap(c.second);
        h.seconds(1.0);
        const bool home = std::fabs(camera_link::holderAngles().x - 28.0f) < 0.01f;
        EXPECT_EQ(home, c.home) << "pitch " << camera_link::holderAngles().x;
    }
}

// With reduced motion the view is back at once.
TEST_F(ViewPromise, WithReducedMotionTheViewIsHomeAtOnce) {
    settings::setReducedMotion(true);
    orbit->SetRotationNow(160, 300);
    h.frames(2);
    h.key(Key::Home);
    EXPECT_NEAR(camera_link::holderAngles().x, 28.0f, 0.01f);
    EXPECT_GT(glm::dot(camera_link::viewDirection(), startView), 0.99999f);
    settings::setReducedMotion(false);
}

}  // namespace
