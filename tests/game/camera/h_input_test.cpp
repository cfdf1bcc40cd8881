// Pointer input: edges, taps versus drags, double taps, the finger hand-over, zoom gestures
// and tilt.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/input.h"
#include "engine/pointer.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "tests/game/camera/camera_bench.h"

namespace {

using camera_bench::px;
using engine::input;

class HInput : public ::testing::Test {
  protected:
    // The camera core has to exist before any frame runs, while cameras are left to the tests,
    // since one of them checks the gestures without a camera.
    void SetUp() override { camera_bench::makeCore(); }

    // A controller whose zoom the gestures change; its bounds keep every case unclamped.
    H_camera& zoomTarget() {
        // The gestures tested move the zoom by at most 0.3 either way, so starting from 5 it stays
        // between 4.7 and 5.3.
        return camera_bench::makeCamera("Cam", {0, 0, -5}, {0, 0, 0}, [](H_camera& c) {
            c.InitialCamera = true;
            c.Zoom = 5.0f;
            c.Zoom_speed = 2.0f;
        });
    }

    engine::Harness h;
};

// The test uses button 1, so slot 1 gets the edges and slot 0 stays unpressed. Position is
// different: with no finger down, both slots carry the mouse's coordinates.
TEST_F(HInput, MouseEdgesAndBothSlotsFollowTheMouse) {
    input().mouseMoveTo(px(0.3f, 0.4f));
    input().mouseButton(1, true);
    h.frames(1);
    EXPECT_TRUE(H_input::Down[1]);
    EXPECT_FALSE(H_input::Downed[1]) << "holding begins on the frame after the press";
    EXPECT_FALSE(H_input::Down[0]);
    EXPECT_EQ(H_input::coord[0], H_input::coord[1]);
    EXPECT_NEAR(H_input::coord[0].x, 0.3f, 1e-6f);
    EXPECT_NEAR(H_input::coord[0].y, 0.4f, 1e-6f);
    h.frames(1);
    EXPECT_TRUE(H_input::Downed[1]);
    input().mouseButton(1, false);
    h.frames(1);
    EXPECT_TRUE(H_input::Up[1]);
    // The mouse has not moved since the press, so the release counts as a click in the very frame
    // that reports Up.
    EXPECT_TRUE(H_input::Click[1]);
    h.frames(1);
    EXPECT_FALSE(H_input::Click[1]) << "a click lasts one frame";
}

// The tolerance lies somewhere between 0.019 and 0.03 screen widths from the press. Once it is
// passed the gesture stays a drag: the third case goes out to 0.03 and back to 0, and is still no
// click.
TEST_F(HInput, ReleaseIsAClickOnlyIfThePressNeverStrayed) {
    struct Case {
        const char* what;
        std::vector<float> path;  // x offsets in screen widths, one per held frame
        bool click;
    } cases[] = {
        {"still", {}, true},
        {"small wobble", {0.01f, 0.019f, 0.0f}, true},
        {"strayed and came back", {0.03f, 0.0f}, false},
        {"dragged away", {0.05f, 0.1f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec2 start(0.5f, 0.5f);
        h.pointerDown(px(start.x, start.y));
        bool everMoving = false;
        for (float dx : c.path) {
            h.pointerMove(px(start.x + dx, start.y));
            // Moving is gathered over the whole path, because the assertion after the loop asks
            // whether it was ever set, not whether it is set at the end.
            everMoving = everMoving || H_input::Moving[0];
        }
        EXPECT_EQ(everMoving, !c.click);
        // Copied before the release, so that final can be compared with the last position held,
        // which need not be where the press began.
        const glm::vec2 end = H_input::coord[0];
        h.pointerUp();
        EXPECT_TRUE(H_input::Up[0]);
        EXPECT_EQ(H_input::Click[0], c.click);
        EXPECT_FALSE(H_input::Moving[0]);
        if (c.click) {
            EXPECT_EQ(H_input::final[0], end);
        }
        h.frames(60);  // let the double-tap window close
    }
}

// The two differences have opposite signs. delta is press minus current, 0.5 - 0.6 = -0.1, while
// Frame_delta is current minus previous, 0.62 - 0.60 = 0.02. Code that swaps one for the other
// turns the wrong way.
TEST_F(HInput, DragTracksDeltaSinceThePressAndLastFrameMovement) {
    h.pointerDown(px(0.5f, 0.5f));
    h.pointerMove(px(0.6f, 0.45f));
    EXPECT_NEAR(H_input::delta[0].x, -0.1f, 1e-6f) << "press minus current";
    EXPECT_NEAR(H_input::delta[0].y, 0.05f, 1e-6f);
    h.pointerMove(px(0.62f, 0.45f));
    EXPECT_NEAR(H_input::Frame_delta[0].x, 0.02f, 1e-6f);
    EXPECT_NEAR(H_input::Frame_delta[0].y, 0.0f, 1e-6f);
    EXPECT_TRUE(H_input::Moving[0]);
}

// Time is counted from press to press at 60 frames a second: 30 frames pass and 48 do not, so the
// window closes between 0.5 and 0.8 s. The third case is soon enough and fails on distance alone.
TEST_F(HInput, DoubleTapNeedsTheSecondPressSoonAndNearby) {
    struct Case {
        const char* what;
        int framesBetweenPresses;
        float offset;  // screen widths, on both axes
        bool doubleTap;
    } cases[] = {
        {"0.5 s, close", 30, 0.04f, true},
        {"0.8 s, same spot", 48, 0.0f, false},
        {"0.3 s, too far", 18, 0.06f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.tap(px(0.5f, 0.5f));
        // The tap's own press and release account for the two frames taken off, so a gap of 30
        // leaves 28 idle frames.
        h.frames(c.framesBetweenPresses - 2);
        h.pointerDown(px(0.5f + c.offset, 0.5f + c.offset));
        EXPECT_EQ(H_input::DoubleClickTap, c.doubleTap);
        h.pointerUp();
        EXPECT_FALSE(H_input::DoubleClickTap) << "true for one frame only";
        // A full second of rest keeps the last press of this case from pairing with the first
        // press of the next.
        h.frames(60);
    }

    // A completed pair resets the window: a quick third tap starts a new pair.
    h.tap(px(0.5f, 0.5f));
    // Presses one and two form a pair, so press three must not pair with press two. Press four
    // then pairs with press three, which shows that three opened a new window.
    h.tap(px(0.5f, 0.5f));
    h.pointerDown(px(0.5f, 0.5f));
    EXPECT_FALSE(H_input::DoubleClickTap);
    h.pointerUp();
    h.pointerDown(px(0.5f, 0.5f));
    EXPECT_TRUE(H_input::DoubleClickTap);
}

// Slot 0 begins with finger 0 and must go on with finger 1 after finger 0 lifts. The steps are one
// frame each, because the expected differences are taken between consecutive frames.
TEST_F(HInput, SecondFingerTakesOverTheFirstSlotWithoutAJump) {
    input().touchDown(0, px(0.2f, 0.5f));
    h.frames(1);
    input().touchDown(1, px(0.7f, 0.5f));
    // The first finger moves 0.1, well past the tap tolerance, so that its release later cannot be
    // a click.
    input().touchMove(0, px(0.3f, 0.5f));
    h.frames(1);
    EXPECT_TRUE(H_input::Moving[0]);
    EXPECT_TRUE(H_input::Down[1]);
    input().touchMove(1, px(0.71f, 0.5f));
    h.frames(1);

    // In the frame of the lift slot 0 still reports the first finger's release, but its start is
    // already the second finger's press at 0.7.
    input().touchUp(0);
    h.frames(1);
    EXPECT_TRUE(H_input::Up[0]);
    EXPECT_FALSE(H_input::Click[0]) << "the first finger had moved";
    EXPECT_NEAR(H_input::start[0].x, 0.7f, 1e-6f) << "slot 0 takes the second finger's press";

    // From here slot 0 follows the second finger: 0.72 - 0.71 = 0.01 for the frame and 0.70 - 0.72
    // = -0.02 since the press. Measured from the first finger's last place, 0.3, the frame would
    // show a jump of 0.42.
    input().touchMove(1, px(0.72f, 0.5f));
    h.frames(1);
    // An ASSERT, because the slot 0 checks below mean nothing unless exactly one finger is left.
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_TRUE(H_input::Downed[0]);
    EXPECT_NEAR(H_input::coord[0].x, 0.72f, 1e-6f);
    EXPECT_NEAR(H_input::Frame_delta[0].x, 0.01f, 1e-6f) << "no jump from the first finger";
    EXPECT_NEAR(H_input::delta[0].x, -0.02f, 1e-6f);
}

TEST_F(HInput, FingersFromTheFourthOnAreIgnored) {
    // Touch ids count from 0, so id 3 is the fourth finger.
    input().touchDown(3, px(0.5f, 0.5f));
    h.frames(1);
    EXPECT_FALSE(H_input::Down[0]) << "the slot falls back to the (idle) mouse";
}

TEST_F(HInput, ZoomGesturesChangeTheCurrentCamerasZoom) {
    // Places two fingers evenly about the middle and changes their distance in four equal steps.
    // From 0.3 to 0.4 the distances are 0.325, 0.35, 0.375 and 0.4, so the change must add up over
    // several frames.
    const auto pinch = [&](float from, float to) {
        input().touchDown(0, px(0.5f - from / 2, 0.5f));
        h.frames(1);
        input().touchDown(1, px(0.5f + from / 2, 0.5f));
        h.frames(1);
        for (int i = 1; i <= 4; ++i) {
            const float d = from + (to - from) * float(i) / 4.0f;
            input().touchMove(0, px(0.5f - d / 2, 0.5f));
            input().touchMove(1, px(0.5f + d / 2, 0.5f));
            h.frames(1);
        }
        input().touchUp(0);
        input().touchUp(1);
        // Lets both releases be processed, so the next case starts with no finger down.
        h.frames(2);
    };
    // change is signed: negative brings the camera closer. Inverting flips the sign and keeps the
    // size, and a locked camera must not move at all.
    struct Case {
        const char* what;
        std::function<void()> gesture;
        bool invert, locked;
        float change;
    } cases[] = {
        {"spread 0.3 -> 0.4 comes closer", [&] { pinch(0.3f, 0.4f); }, false, false, -0.3f},
        {"pinch 0.4 -> 0.3 goes away", [&] { pinch(0.4f, 0.3f); }, false, false, 0.3f},
        {"spread, inverted", [&] { pinch(0.3f, 0.4f); }, true, false, 0.3f},
        {"spread, locked", [&] { pinch(0.3f, 0.4f); }, false, true, 0.0f},
        {"wheel forward comes closer",
         [&] {
             input().mouseWheel(1.0f);
             h.frames(1);
         },
         false, false, -0.2f},
        {"wheel forward, inverted",
         [&] {
             input().mouseWheel(1.0f);
             h.frames(1);
         },
         true, false, 0.2f},
    };
    H_camera& cam = zoomTarget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The zoom and both switches are set anew for each case, so no case depends on what the
        // one before it left behind.
        cam.Zoom = 5.0f;
        cam.LockCameraControl = c.locked;
        H_input::Invert_Zoom = c.invert;
        c.gesture();
        EXPECT_NEAR(cam.Zoom - 5.0f, c.change, 1e-4f);
    }
}

// No camera is made here, so wheel and pinch have nothing to zoom and there is no view to cast a
// ray from. The slots must still be tracked, and the plane point stays at zero.
TEST_F(HInput, WithoutACameraTheGesturesStillTrackThePointers) {
    input().mouseWheel(1.0f);
    input().touchDown(0, px(0.4f, 0.5f));
    h.frames(1);
    input().touchDown(1, px(0.6f, 0.5f));
    h.frames(1);
    input().touchMove(1, px(0.7f, 0.5f));
    h.frames(1);
    EXPECT_TRUE(H_input::Downed[1]);
    EXPECT_TRUE(H_input::Moving[1]);
    EXPECT_EQ(H_input::PlaneIntersect[0], glm::vec3(0.0f));
}

TEST_F(HInput, PointerRayMeetsTheReferencePlaneOnlyInFront) {
    // Straight down from 10 units up onto the ground plane.
    H_camera& cam = camera_bench::makeCamera("Cam", {0, 10, 0}, {90, 0, 0},
                                             [](H_camera& c) { c.InitialCamera = true; });
    // px measures both axes in screen widths, so the middle of a 1080 by 1920 screen is at y =
    // 1920 / 1080 / 2, about 0.889, and not at 0.5.
    const float midY = 1920.0f / 1080.0f / 2.0f;
    h.pointerDown(px(0.5f, midY));
    EXPECT_NEAR(glm::length(H_input::PlaneIntersect[0]), 0.0f, 1e-3f) << "under the centre";
    h.pointerMove(px(0.75f, midY));
    const glm::vec3 met = H_input::PlaneIntersect[0];
    EXPECT_GT(met.x, 1.0f) << "right of the centre";
    EXPECT_NEAR(met.y, 0.0f, 1e-4f);
    h.pointerUp();

    // The frame lets the camera take up its new pitch before the press. The press is at x 0.3
    // rather than 0.75, so a point worked out afresh would not match the kept one.
    cam.Rot_X = 270.0f;  // now looking up, away from the plane
    h.frames(1);
    h.pointerDown(px(0.3f, midY));
    EXPECT_EQ(H_input::PlaneIntersect[0], met) << "keeps the last meeting point";
}

// A piece in hand, as the placement controller is one: it takes the gesture of its press.
struct Hand : engine::Behaviour<Hand> {
    bool takes = false;
    void update() override {
        // Capturing only on the frame of the press claims the whole gesture from its start. With
        // takes off, the pointer is left for others.
        if (takes && engine::pointer().slot(0).pressed)
            engine::pointer().capture(0, engine::PointerOwner::Hand);
    }
};

// The first three flags set up the case. seen says whether H_input reports the gesture at all, and
// turns whether the camera's heading changes, by drag or by key. They differ in the third case,
// where the widget keeps the pointer but the arrow key still turns the view.
TEST_F(HInput, TheCameraHearsOnlyTheGesturesHandedToIt) {
    struct Case {
        const char* what;
        bool onWidget, inHand, arrowHeld;
        bool seen, turns;
    } cases[] = {
        {"pressed on the board", false, false, false, true, true},
        {"pressed on a widget and dragged off it", true, false, false, false, false},
        {"the same with an arrow key held: the keys still turn it", true, false, true, false, true},
        {"carried by a piece in hand: the view holds still, keys too", false, true, true, false,
         false},
    };
    H_camera& cam = camera_bench::makeCamera("Cam", {0, 0, -5}, {0, 0, 0}, [](H_camera& c) {
        c.InitialCamera = true;
        c.Rot_By_LMB_or_Finger = true;
        c.Rot_By_Keyboard = true;
        c.Rot_key_Left = engine::Key::LeftArrow;
    });
    const glm::vec2 press = px(0.5f, 0.3f);
    engine::GameObject& panel = engine::createObject("Panel");
    panel.layer = engine::kUiLayer;
    // The panel is placed in canvas units, so the press is converted first; otherwise the panel
    // would not lie under the finger.
    const glm::vec2 at = engine::ui().screenToCanvas(press);
    panel.transform().setPosition({at, 0});
    panel.addComponent<engine::Sprite>();  // 100 x 100 round the press
    Hand& hand = engine::createObject("Hand").addComponent<Hand>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel.setActive(c.onWidget);
        hand.takes = c.inHand;
        // The camera keeps its heading from case to case, so each turn is measured from here and
        // not from zero.
        const float heading = cam.Rot_Z;
        h.pointerDown(press);
        EXPECT_EQ(H_input::Down[0], c.seen);
        // The key goes down after the press, when the owner of the gesture is already settled.
        if (c.arrowHeld) input().key(engine::Key::LeftArrow, true);
        bool moving = false;
        // Ten moves of 0.03 add up to 0.3 screen widths, far past the tap tolerance and off the
        // panel.
        for (int i = 1; i <= 10; ++i) {
            h.pointerMove(press + px(0.03f * float(i), 0.0f));
            moving = moving || H_input::Moving[0];
        }
        EXPECT_EQ(moving, c.seen);
        EXPECT_EQ(std::fabs(cam.Rot_Z - heading) > 1.0f, c.turns) << cam.Rot_Z - heading;
        // Released before the next case, or the held key would go on turning the camera there.
        input().key(engine::Key::LeftArrow, false);
        h.pointerUp();
        EXPECT_EQ(H_input::Up[0], c.seen);
        h.frames(60);
    }
}

TEST_F(HInput, TiltHasADeadZoneAndSaturates) {
    H_input::Set_Use_Accelerometr(true);
    EXPECT_EQ(engine::prefs().getInt("Acceler"), 1);
    // Beyond the dead zone the reading is doubled and held within -1 to 1: 0.1 gives 0.2, 0.6
    // would give 1.2 and stops at 1. Inside it 0.07 gives 0, not 0.14.
    struct Case {
        float x, tilt;
    } cases[] = {{0.07f, 0.0f},  {-0.07f, 0.0f}, {0.1f, 0.2f},
                 {-0.3f, -0.6f}, {0.6f, 1.0f},   {-2.0f, -1.0f}};
    for (const auto& c : cases) {
        input().setAcceleration({c.x, -1.0f, 0.0f});
        h.frames(1);
        EXPECT_NEAR(H_input::Accelerometr_Tilt, c.tilt, 1e-6f) << "sideways " << c.x;
    }
    // The last reading left the tilt at -1, so the zero below shows that switching off clears it.
    // The choice must also reach the stored preference.
    H_input::singletone.get()->Toggle_Use_Accelerometr();
    EXPECT_FALSE(H_input::Use_Accelerometr);
    EXPECT_EQ(H_input::Accelerometr_Tilt, 0.0f);
    EXPECT_EQ(engine::prefs().getInt("Acceler"), 0);
}

}  // namespace
