// The orbit controller: creation, upside-down detection, limits, zoom jumps, pan keys, follow,
// shake decay and switching cameras.
#include <gtest/gtest.h>

#include <vector>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "game/camera/h_gamepad.h"
#include "game/pieces/main_control.h"
#include "tests/game/camera/camera_bench.h"

namespace {

using camera_bench::angleBetween;
using camera_bench::makeCamera;
using camera_bench::px;
using engine::input;

// Each test gets its own engine, with "H_core" made before any camera. Tests that need a new scene
// for each case build a Harness themselves, since a second initial camera does not become the
// current one while another is.
class CameraOrbit : public ::testing::Test {
  protected:
    void SetUp() override { camera_bench::makeCore(); }

    H_camera& board(const std::function<void(H_camera&)>& configure) {
        return makeCamera("Cam", {0, 0, -10}, {0, 0, 0}, [&](H_camera& c) {
            // Set before configure runs, so a test can still override it. A camera that is not the
            // initial one is switched off when it wakes.
            c.InitialCamera = true;
            configure(c);
        });
    }

    engine::Harness h;
};

TEST_F(CameraOrbit, WithDefaultOptionsOnlyTheZoomMoves) {
    // At z = -15 facing +Z with Zoom 15, the camera puts its holder at the origin. The bound then
    // cuts Zoom to 10 and the camera comes in to z = -10, while the holder must not move.
    H_camera& c = makeCamera("Cam", {0, 0, -15}, {0, 0, 0}, [](H_camera& c) {
        c.InitialCamera = true;
        c.Zoom = 15.0f;  // beyond the default bound of 10
    });
    engine::GameObject* holder = engine::find("H_camera_holder_INITIAL");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(c.holder(), holder);
    EXPECT_EQ(c.gameObject().parent(), holder);
    EXPECT_NEAR(glm::length(holder->transform().position()), 0.0f, 1e-5f)
        << "the holder sits Zoom ahead of the camera";
    EXPECT_EQ(H_camera::CurCamera.get().get(), &c);

    h.seconds(3.0);
    EXPECT_NEAR(glm::length(holder->transform().position()), 0.0f, 1e-5f);
    EXPECT_LT(angleBetween(holder->transform().rotation(), glm::quat(1, 0, 0, 0)), 1e-3f);
    EXPECT_FLOAT_EQ(c.Zoom, 10.0f);
    EXPECT_NEAR(c.transform().position().z, -10.0f, 1e-3f);
}

TEST_F(CameraOrbit, HolderTakesTheCamerasParentAndStartsFromLocalValues) {
    engine::GameObject& rig = engine::createObject("Rig");
    rig.transform().setPosition({5, 0, 0});
    rig.transform().setEulerAngles({0, 90, 0});
    auto& e = engine::Engine::current();
    e.beginConstruction();
    engine::GameObject& camObj = engine::createObject("Cam", &rig);
    // Under a rig turned by 90 the world heading is not 10, so a Rot_Z of 10 can only come from
    // the local angles.
    camObj.transform().setLocalEulerAngles({20, 10, 0});
    camObj.addComponent<engine::Camera>();
    H_camera& c = camObj.addComponent<H_camera>();
    c.Zoom = 2.0f;
    e.endConstruction();

    EXPECT_EQ(c.holder()->parent(), &rig);
    EXPECT_NEAR(c.Rot_X, 20.0f, 1e-3f) << "local pitch, not the world one";
    EXPECT_NEAR(c.Rot_Z, 10.0f, 1e-3f);
    EXPECT_FALSE(c.enabled()) << "not the initial camera: switched off";
    EXPECT_FALSE(c.camera()->enabled());
}

TEST_F(CameraOrbit, UpsideDownFlagsFollowThePitchThroughWholeTurns) {
    H_camera& c = board([](H_camera& c) { c.Rot_By_LMB_or_Finger = true; });
    h.frames(1);
    // Upside down means strictly between 90 and 270 once whole turns are taken out: 500 is 140,
    // 650 is 290, -100 is 260 and -500 is 220. One camera runs through the steps in order, so the
    // flags have to clear as well as set.
    struct Step {
        float pitch;
        bool upsideDown;
    } orbit[] = {
        {0, false},   {45, false},  {90, false},   {91, true},   {180, true},   {269, true},
        {270, false}, {300, false}, {400, false},  {500, true},  {650, false},  {300, false},
        {-100, true}, {-45, false}, {-400, false}, {-500, true}, {-300, false},
    };
    for (const auto& s : orbit) {
        c.Rot_X = s.pitch;
        h.frames(1);
        EXPECT_EQ(H_input::Invert_X_axis, s.upsideDown) << "pitch " << s.pitch;
        EXPECT_EQ(MainControl::flipTheShape(), s.upsideDown) << "pitch " << s.pitch;
    }
}

TEST(CameraLimits, RaiseTheAngleIntoTheBandAndClampIt) {
    // The band is direction + 360, give or take value: 30 and 40 give 350 to 430, 0 and 30 give
    // 330 to 390. Whole turns come first and the clamp last, so 1130 loses three turns to reach
    // 50, then gains one to land on 410 inside the band.
    struct Case {
        bool pitch;  // else heading
        float direction, value, wanted, limited;
    } cases[] = {
        {true, 30, 40, 100, 430},   // raised to 460, clamped to 430
        {true, 30, 40, -20, 350},   // raised to 340, clamped to 350
        {true, 30, 40, 400, 400},   // already inside
        {true, 30, 40, 1130, 410},  // brought down to 50, raised to 410
        {false, 0, 30, 100, 390},  {false, 0, 30, 350, 350},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.pitch ? "pitch " : "heading ") << k.wanted);
        engine::Harness bench;
        camera_bench::makeCore();
        H_camera& c = makeCamera("Cam", {0, 0, -10}, {0, 0, 0}, [&](H_camera& c) {
            c.InitialCamera = true;
            if (k.pitch) {
                c.Rot_Limited_X = true;
                c.Rot_Limit_X_direction = k.direction;
                c.Rot_Limit_X_value = k.value;
            } else {
                c.Rot_Limited_Z = true;
                c.Rot_Limit_Z_direction = k.direction;
                c.Rot_Limit_Z_value = k.value;
            }
        });
        (k.pitch ? c.Rot_X : c.Rot_Z) = k.wanted;
        bench.frames(1);
        EXPECT_NEAR(k.pitch ? c.Rot_X : c.Rot_Z, k.limited, 1e-3f);
        // The rotation is checked as well as the field, since a limit applied only after the
        // holder was turned would still leave the right number in the field.
        const glm::vec3 e = k.pitch ? glm::vec3(k.limited, 0, 0) : glm::vec3(0, k.limited, 0);
        EXPECT_LT(angleBetween(c.holder()->transform().rotation(), engine::quatFromEuler(e)), 0.01f)
            << "the holder shows the limited angle";
    }
}

TEST_F(CameraOrbit, DoubleTapJumpsToTheFartherZoomBound) {
    // The jump goes to the bound farther from the present zoom: 3 is 9 away from the upper one and
    // 1 from the lower, so it becomes 12. At 7, midway between 2 and 12, the lower bound wins.
    struct Case {
        float zoom;
        bool overUi;
        float after;
    } cases[] = {{3, false, 12}, {12, false, 2}, {7, false, 2}, {3, true, 3}};
    H_camera& c = board([](H_camera& c) {
        c.Zoom_By_Doubletap_or_Click = true;
        c.Zoom_min = 2.0f;
        c.Zoom_max = 12.0f;
    });
    engine::GameObject& panel = engine::createObject("Panel");
    auto& sprite = panel.addComponent<engine::Sprite>();
    // Far larger than the 1080-pixel-wide screen, so the tap lands on the panel whenever it is
    // active.
    sprite.width = 4000.0f;
    sprite.height = 4000.0f;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << k.zoom << (k.overUi ? " over UI" : ""));
        panel.setActive(k.overUi);
        c.Zoom = k.zoom;
        h.tap(px(0.5f, 0.5f));
        // The second press completes the double tap. The flag and the zoom are read while the
        // pointer is still down, before pointerUp.
        h.pointerDown(px(0.5f, 0.5f));
        ASSERT_EQ(H_input::DoubleClickTap, !k.overUi) << "a tap on the UI is not the camera's";
        EXPECT_FLOAT_EQ(c.Zoom, k.after);
        h.pointerUp();
        // Leaves time between cases, so that the next first tap is not paired with this press.
        h.frames(60);
    }
}

TEST(CameraPanKeys, MoveAlongTheHeadingAndSlowDownOnDiagonals) {
    using engine::Key;
    // One key pans 0.3 in a frame. With two keys each axis gets three quarters of that, 0.3 * 0.75
    // = 0.225. Without Pan_2D, up follows the heading over the ground: at heading 90 it is +X, and
    // left is +Z.
    struct Case {
        const char* what;
        bool flat;  // screen-plane pan
        float heading;
        std::vector<Key> keys;
        glm::vec3 moved;
    } cases[] = {
        {"right, screen plane", true, 0, {Key::D}, {0.3f, 0, 0}},
        {"up and right, screen plane", true, 0, {Key::W, Key::D}, {0.225f, 0.225f, 0}},
        {"up, heading 0", false, 0, {Key::W}, {0, 0, 0.3f}},
        {"right, heading 0", false, 0, {Key::D}, {0.3f, 0, 0}},
        {"up, heading 90", false, 90, {Key::W}, {0.3f, 0, 0}},
        {"up and left, heading 90", false, 90, {Key::W, Key::A}, {0.225f, 0, 0.225f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        engine::Harness bench;
        camera_bench::makeCore();
        H_camera& c = makeCamera("Cam", {0, 0, 0}, {0, k.heading, 0}, [&](H_camera& c) {
            c.InitialCamera = true;
            c.Pan_2D = k.flat;
            c.Pan_By_Keyboard = true;
            c.Pan_key_Up = Key::W;
            c.Pan_key_Down = Key::S;
            c.Pan_key_Left = Key::A;
            c.Pan_key_Right = Key::D;
        });
        for (Key key : k.keys) input().key(key, true);
        bench.frames(1);
        EXPECT_NEAR(c.PaningX, k.moved.x, 1e-4f);
        EXPECT_NEAR(c.PaningY, k.moved.y, 1e-4f);
        EXPECT_NEAR(c.PaningZ, k.moved.z, 1e-4f);
        for (Key key : k.keys) input().key(key, false);
    }
}

TEST_F(CameraOrbit, FollowFacesTheObjectAndKeepsItsAnglesWhenOnTopOfIt) {
    engine::GameObject& target = engine::createObject("Target");
    H_camera& c = board([&](H_camera& c) {
        c.Rot_As_Fallow_object = target.handle();
        // Aligning to a target would move the holder, and it has to stay still here because the
        // targets are placed relative to it.
        c.Pan_As_Align_Active = false;
    });
    // Pitch is positive looking down, heading 0 is +Z and 90 is +X. The last target is above and
    // behind, so its pitch of -45 reads 315 and its heading 180.
    struct Case {
        glm::vec3 at;  // relative to the holder
        float pitch, heading;
    } cases[] = {{{0, -1, 1}, 45, 0}, {{1, 0, 0}, 0, 90}, {{0, 1, -1}, 315, 180}};
    for (const auto& k : cases) {
        target.transform().setPosition(c.holder()->transform().position() + k.at);
        h.frames(1);
        EXPECT_NEAR(c.Rot_X, k.pitch, 1e-3f);
        EXPECT_NEAR(c.Rot_Z, k.heading, 1e-3f);
    }
    // The last case left the pitch at 315, so a fall back to 0 would be noticed here.
    target.transform().setPosition(c.holder()->transform().position());
    h.frames(1);
    EXPECT_NEAR(c.Rot_X, 315, 1e-3f) << "no direction to face: unchanged";
}

TEST_F(CameraOrbit, ShakeAlwaysSettlesBackToAnUntiltedCamera) {
    H_camera& c = board([](H_camera& c) { c.Zoom = 5.0f; });
    // Lets the camera settle first, so that the tilt measured afterwards comes from the shake.
    h.seconds(1.0);
    H_camera::ShakeOnce();
    float most = 0.0f;
    for (int i = 0; i < 30; ++i) {
        h.frames(1);
        // Keeps the largest tilt over the frames, as a single frame could fall where the swing
        // passes through zero.
        most = std::max(most, angleBetween(c.transform().localRotation(), glm::quat(1, 0, 0, 0)));
    }
    EXPECT_GT(most, 0.05f) << "the impulse tilts the camera";
    h.seconds(6.0);
    EXPECT_LT(angleBetween(c.transform().localRotation(), glm::quat(1, 0, 0, 0)), 0.01f);
    const glm::vec3 p = c.transform().localPosition();
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, -5.0f, 1e-3f);
}

TEST_F(CameraOrbit, ChangeCameraSwitchesTheCurrentOneByNameOrCamera) {
    H_camera& a = board([](H_camera&) {});
    H_camera& b = makeCamera("Other", {0, 5, 0}, {0, 0, 0}, [](H_camera& c) {
        c.InitialCamera = true;  // too late: one is current already
    });
    EXPECT_EQ(H_camera::CurCamera.get().get(), &a);
    EXPECT_FALSE(b.enabled());
    EXPECT_EQ(b.holder()->name, "H_camera_holder_INITIAL");

    H_camera::ChangeCamera("Other");
    EXPECT_EQ(H_camera::CurCamera.get().get(), &b);
    EXPECT_TRUE(b.enabled() && b.camera()->enabled());
    EXPECT_FALSE(a.enabled() || a.camera()->enabled());
    EXPECT_EQ(engine::Camera::current(), b.camera());

    // A name that matches no camera still switches the current one off. The scene is left with no
    // current camera, and the calls that follow must cope with that.
    H_camera::ChangeCamera("Nobody");
    EXPECT_FALSE(H_camera::CurCamera.get());
    EXPECT_FALSE(b.enabled() || b.camera()->enabled());
    EXPECT_EQ(engine::Camera::current(), nullptr);
    H_camera::ShakeOnce();  // nothing current: nothing to shake
    h.frames(1);

    // Switches by engine camera instead of by name, and starts from the state with no current
    // camera, so there is no earlier one to switch off.
    H_camera::ChangeCamera(a.camera());
    EXPECT_EQ(H_camera::CurCamera.get().get(), &a);
    EXPECT_EQ(engine::Camera::current(), a.camera());
}

TEST_F(CameraOrbit, TriggerZonesSetAndClearTheUpsideDownFlags) {
    engine::GameObject& zone = engine::createObject("Zone");
    auto& trigger = engine::createObject("CamZoneWatcher").addComponent<CamTriggerControl>();
    // Only two names count: "NORMAL" sets both flags and "REVERSE" clears them. "Other" comes
    // after each of them to show that it keeps the flags either way.
    struct Step {
        const char* name;
        bool flags;
    } steps[] = {{"NORMAL", true}, {"Other", true}, {"REVERSE", false}, {"Other", false}};
    for (const auto& s : steps) {
        zone.name = s.name;
        trigger.onTriggerEnter(zone);
        EXPECT_EQ(H_input::Invert_X_axis, s.flags) << s.name;
        EXPECT_EQ(MainControl::flipTheShape(), s.flags) << s.name;
    }
}

TEST_F(CameraOrbit, ARestingStickLeavesTheKeysTheirSay) {
    engine::createObject("Pad").addComponent<H_Gamepad>();
    H_camera& c = makeCamera("Cam", {0, 0, -10}, {0, 90, 0}, [](H_camera& c) {
        c.InitialCamera = true;
        c.Rot_By_Keyboard = true;
        c.Rot_key_Right = engine::Key::RightArrow;
        c.Rot_By_Gamepad_LStick = true;
    });
    h.frames(1);
    input().key(engine::Key::RightArrow, true);
    h.frames(1);
    EXPECT_NEAR(c.Rot_Z, 87.0f, 1e-3f) << "0.015 of Rot_Speed 200, the camera swings right";
    // The key is still held. Key and stick applied together would cancel, -3 and +3, and leave 87,
    // so reaching 90 shows that only the stick was used.
    input().setAxis("Stick1_X", -1.0f);
    h.frames(1);
    EXPECT_NEAR(c.Rot_Z, 90.0f, 1e-3f) << "a deflected stick takes over from the key";
}

}  // namespace
