// The gamepad as flat class-wide values the camera polls: two sticks, the direction pad as four
// buttons and twelve buttons, each with went-down, held and went-up flags. Without a component in
// the scene everything stays at rest.
#pragma once

#include "engine/class_wide.h"
#include "engine/object.h"

// The values are static, so readers need no instance. For a direction, an axis going 0, 1, 1, 0
// gives KeyDown in the second update, KeyDowned in the second and third, and KeyUp in the fourth.
// KeyDowned therefore includes the update of the press, unlike H_input::Downed, which leaves that
// frame out.
class H_Gamepad : public engine::Behaviour<H_Gamepad> {
  public:
    // Stored as the input reports them, with no dead zone or clamp applied here.
    static inline engine::ClassWide<float> Input_LStick_X{0.0f};
    static inline engine::ClassWide<float> Input_LStick_Y{0.0f};
    static inline engine::ClassWide<float> Input_RStick_X{0.0f};
    static inline engine::ClassWide<float> Input_RStick_Y{0.0f};

    // Direction pad, from the axes "Joystick_X" and "Joystick_Y".
    static inline engine::ClassWide<bool> L_Up_KeyDown{false};
    static inline engine::ClassWide<bool> L_Up_KeyDowned{false};
    // Needs the axis at exactly 0, so a small leftover such as 0.01 keeps L_Up_KeyDowned set and
    // holds this back.
    static inline engine::ClassWide<bool> L_Up_KeyUp{false};
    // Shares the y axis with L_Up, so the two are not held together; x = 1 with y = -1 holds
    // L_Right and L_Down at once.
    static inline engine::ClassWide<bool> L_Down_KeyDown{false};
    static inline engine::ClassWide<bool> L_Down_KeyDowned{false};
    static inline engine::ClassWide<bool> L_Down_KeyUp{false};
    static inline engine::ClassWide<bool> L_Left_KeyDown{false};
    static inline engine::ClassWide<bool> L_Left_KeyDowned{false};
    static inline engine::ClassWide<bool> L_Left_KeyUp{false};
    static inline engine::ClassWide<bool> L_Right_KeyDown{false};
    static inline engine::ClassWide<bool> L_Right_KeyDowned{false};
    static inline engine::ClassWide<bool> L_Right_KeyUp{false};

    // Buttons 0 to 11 in this order.
    static inline engine::ClassWide<bool> R_Up_KeyDown{false};
    // The button number is fixed by the call in update(), not by the position here.
    static inline engine::ClassWide<bool> R_Up_KeyDowned{false};
    static inline engine::ClassWide<bool> R_Up_KeyUp{false};
    static inline engine::ClassWide<bool> R_Right_KeyDown{false};
    static inline engine::ClassWide<bool> R_Right_KeyDowned{false};
    static inline engine::ClassWide<bool> R_Right_KeyUp{false};
    static inline engine::ClassWide<bool> R_Down_KeyDown{false};
    static inline engine::ClassWide<bool> R_Down_KeyDowned{false};
    static inline engine::ClassWide<bool> R_Down_KeyUp{false};
    static inline engine::ClassWide<bool> R_Left_KeyDown{false};
    static inline engine::ClassWide<bool> R_Left_KeyDowned{false};
    static inline engine::ClassWide<bool> R_Left_KeyUp{false};
    static inline engine::ClassWide<bool> L1_KeyDown{false};
    static inline engine::ClassWide<bool> L1_KeyDowned{false};
    static inline engine::ClassWide<bool> L1_KeyUp{false};
    static inline engine::ClassWide<bool> R1_KeyDown{false};
    static inline engine::ClassWide<bool> R1_KeyDowned{false};
    static inline engine::ClassWide<bool> R1_KeyUp{false};
    static inline engine::ClassWide<bool> L2_KeyDown{false};
    static inline engine::ClassWide<bool> L2_KeyDowned{false};
    static inline engine::ClassWide<bool> L2_KeyUp{false};
    static inline engine::ClassWide<bool> R2_KeyDown{false};
    static inline engine::ClassWide<bool> R2_KeyDowned{false};
    static inline engine::ClassWide<bool> R2_KeyUp{false};
    static inline engine::ClassWide<bool> Select_KeyDown{false};
    static inline engine::ClassWide<bool> Select_KeyDowned{false};
    static inline engine::ClassWide<bool> Select_KeyUp{false};
    static inline engine::ClassWide<bool> Start_KeyDown{false};
    static inline engine::ClassWide<bool> Start_KeyDowned{false};
    static inline engine::ClassWide<bool> Start_KeyUp{false};
    // Button 10, kept apart from the axis values in Input_LStick_X and Input_LStick_Y.
    static inline engine::ClassWide<bool> LStick_KeyDown{false};
    static inline engine::ClassWide<bool> LStick_KeyDowned{false};
    static inline engine::ClassWide<bool> LStick_KeyUp{false};
    static inline engine::ClassWide<bool> RStick_KeyDown{false};
    static inline engine::ClassWide<bool> RStick_KeyDowned{false};
    static inline engine::ClassWide<bool> RStick_KeyUp{false};

    // Should run once per frame: a second run in the same frame would find a direction already
    // held and clear its KeyDown before later readers see it. Code that runs earlier in the frame
    // still sees the previous frame's values.
    void update() override;
};
