// The loading overlay: covers the screen for a moment when the player leaves a game, then
// reloads the scene (back to the main menu) when asked to.
#pragma once

#include "engine/class_wide.h"
#include "engine/object.h"

class LoadingAdControl : public engine::Behaviour<LoadingAdControl> {
  public:
    static constexpr float kShownFor = 1.15f;
    float timer2 = kShownFor;
    // The overlay reloads the scene as it ends; set by the button that leaves a game.
    static inline engine::ClassWide<bool> mainmenu{false};

    void onEnable() override { timer2 = kShownFor; }
    void update() override;
};
