/*
 * Each update copies the pad's state into the class-wide values of H_Gamepad. Stick axes are
 * passed on as they are, and button edges come ready-made from the input, but the edges of the
 * direction pad are worked out here by comparing its axes with the held flags left by the previous
 * update.
 */
#include "game/camera/h_gamepad.h"

#include "engine/input.h"

namespace {

using Flag = engine::ClassWide<bool>;

// References to the flags of one control, so writing through them changes the class-wide values
// themselves. All three have the same type, so a brace list in the wrong order still compiles;
// keep it down, held, up.
struct Trio {
    Flag& down;
    Flag& held;
    Flag& up;
};

// A pad direction counts as held while its axis points its way at all; it is released only when
// the axis is back at exactly 0, so flipping straight to the opposite side reports no release.
void padDirection(Trio t, bool active, float axis) {
    // Taken before held is overwritten below, since both edges compare against the previous state.
    const bool wasHeld = t.held;
    t.down = active && !wasHeld;
    t.up = axis == 0.0f && wasHeld;
    t.held = active;
}

void button(Trio t, int n) {
    const auto& in = engine::input();
    const engine::Key k = engine::joystickButton(n);
    t.down = in.getKeyDown(k);
    t.held = in.getKey(k);
    t.up = in.getKeyUp(k);
}

}  // namespace

void H_Gamepad::update() {
    const auto& in = engine::input();
    Input_LStick_X = in.getAxis("Stick1_X");
    Input_LStick_Y = in.getAxis("Stick1_Y");
    Input_RStick_X = in.getAxis("Stick2_X");
    Input_RStick_Y = in.getAxis("Stick2_Y");

    const float x = in.getAxis("Joystick_X");
    const float y = in.getAxis("Joystick_Y");
    padDirection({L_Up_KeyDown, L_Up_KeyDowned, L_Up_KeyUp}, y > 0.0f, y);
    padDirection({L_Down_KeyDown, L_Down_KeyDowned, L_Down_KeyUp}, y < 0.0f, y);
    padDirection({L_Left_KeyDown, L_Left_KeyDowned, L_Left_KeyUp}, x < 0.0f, x);
    padDirection({L_Right_KeyDown, L_Right_KeyDowned, L_Right_KeyUp}, x > 0.0f, x);

    button({R_Up_KeyDown, R_Up_KeyDowned, R_Up_KeyUp}, 0);
    button({R_Right_KeyDown, R_Right_KeyDowned, R_Right_KeyUp}, 1);
    button({R_Down_KeyDown, R_Down_KeyDowned, R_Down_KeyUp}, 2);
    button({R_Left_KeyDown, R_Left_KeyDowned, R_Left_KeyUp}, 3);
    button({L1_KeyDown, L1_KeyDowned, L1_KeyUp}, 4);
    button({R1_KeyDown, R1_KeyDowned, R1_KeyUp}, 5);
    button({L2_KeyDown, L2_KeyDowned, L2_KeyUp}, 6);
    button({R2_KeyDown, R2_KeyDowned, R2_KeyUp}, 7);
    button({Select_KeyDown, Select_KeyDowned, Select_KeyUp}, 8);
    button({Start_KeyDown, Start_KeyDowned, Start_KeyUp}, 9);
    button({LStick_KeyDown, LStick_KeyDowned, LStick_KeyUp}, 10);
    button({RStick_KeyDown, RStick_KeyDowned, RStick_KeyUp}, 11);
}
