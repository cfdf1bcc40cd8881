// The gamepad's direction pad as four buttons, and the plain buttons and sticks.
#include "game/camera/h_gamepad.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/input.h"

namespace {

using engine::input;

// gtest builds a new fixture for each test, and the member h is constructed before SetUp runs, so
// the component is created inside a fresh harness.
class HGamepad : public ::testing::Test {
  protected:
    void SetUp() override { engine::createObject("H_Gamepad").addComponent<H_Gamepad>(); }
    engine::Harness h;
};

// One button in one frame: the press edge, the held state and the release edge. The defaulted
// comparison lets one EXPECT_EQ check all three together.
struct Flags {
    bool down, held, up;
    bool operator==(const Flags&) const = default;
};

// The rows are consecutive frames of one run, so each expectation depends on the rows above it and
// their order matters. At x 0.01 right is still held; it reports its release only on the first
// frame at exactly 0, and the frame after that is all false.
TEST_F(HGamepad, PadDirectionsHaveEdgesAndReleaseOnlyAtExactlyZero) {
    struct Frame {
        float x, y;
        Flags right, left, up;
    } frames[] = {
        {0.5f, 0, {true, true, false}, {false, false, false}, {false, false, false}},
        {0.5f, 0, {false, true, false}, {false, false, false}, {false, false, false}},
        {0.01f, 0, {false, true, false}, {false, false, false}, {false, false, false}},
        {0.0f, 0, {false, false, true}, {false, false, false}, {false, false, false}},
        {0.0f, 0, {false, false, false}, {false, false, false}, {false, false, false}},
        // Straight over to the other side: no release of the first direction.
        {0.7f, 0, {true, true, false}, {false, false, false}, {false, false, false}},
        {-0.7f, 0, {false, false, false}, {true, true, false}, {false, false, false}},
        {-0.7f, 1, {false, false, false}, {false, true, false}, {true, true, false}},
        {0.0f, 0, {false, false, false}, {false, false, true}, {false, false, true}},
    };
    int i = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << i++ << " x " << f.x << " y " << f.y);
        // Both axes are set before the frame runs, so the flags read below belong to this row and
        // not to the one before.
        input().setAxis("Joystick_X", f.x);
        input().setAxis("Joystick_Y", f.y);
        h.frames(1);
        EXPECT_EQ((Flags{H_Gamepad::L_Right_KeyDown, H_Gamepad::L_Right_KeyDowned,
                         H_Gamepad::L_Right_KeyUp}),
                  f.right);
        EXPECT_EQ((Flags{H_Gamepad::L_Left_KeyDown, H_Gamepad::L_Left_KeyDowned,
                         H_Gamepad::L_Left_KeyUp}),
                  f.left);
        EXPECT_EQ(
            (Flags{H_Gamepad::L_Up_KeyDown, H_Gamepad::L_Up_KeyDowned, H_Gamepad::L_Up_KeyUp}),
            f.up);
        // No row has a negative y, so down must stay unheld throughout, even while up is pressed
        // and released.
        EXPECT_FALSE(H_Gamepad::L_Down_KeyDowned);
    }
}

TEST_F(HGamepad, ButtonsAndSticksComeFromTheirPlatformNames) {
    // 0.25 and -0.5 are exact in binary, so the values can be compared for equality. Stick1_Y is
    // left alone and must read 0.
    input().setAxis("Stick1_X", 0.25f);
    input().setAxis("Stick2_Y", -0.5f);
    input().key(engine::joystickButton(9), true);
    h.frames(1);
    EXPECT_EQ(H_Gamepad::Input_LStick_X, 0.25f);
    EXPECT_EQ(H_Gamepad::Input_LStick_Y, 0.0f);
    EXPECT_EQ(H_Gamepad::Input_RStick_Y, -0.5f);
    EXPECT_EQ((Flags{H_Gamepad::Start_KeyDown, H_Gamepad::Start_KeyDowned, H_Gamepad::Start_KeyUp}),
              (Flags{true, true, false}));
    EXPECT_FALSE(H_Gamepad::Select_KeyDowned) << "button 8 is not button 9";
    // One button is released and another pressed within the same frame; both edges must show up
    // after that single frame.
    input().key(engine::joystickButton(9), false);
    input().key(engine::joystickButton(0), true);
    h.frames(1);
    EXPECT_EQ((Flags{H_Gamepad::Start_KeyDown, H_Gamepad::Start_KeyDowned, H_Gamepad::Start_KeyUp}),
              (Flags{false, false, true}));
    EXPECT_TRUE(H_Gamepad::R_Up_KeyDown);
}

}  // namespace
