// The theme controller: applies the stored theme when the main scene is made (before any other
// component wakes, so every button and label finds its colours ready), and switches between the
// sharp backdrop of the menus and the blurred one of play.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/class_wide.h"
#include "engine/object.h"
#include "game/core/game_state.h"

class ThemeColorControl : public engine::Behaviour<ThemeColorControl> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    std::vector<glm::vec4> currentTheme;    // entries 0..7 are the piece colours
    int selectedThemeNumber = 0;            // as stored; 0 and 1 both mean theme 1
    // The score icons the theme restyles; found by name when not set.
    engine::Handle kare1, kare2, cup1, cup2, gameoverCurScoreIcon;
    static inline engine::ClassWide<bool> toggleBG{false};
    bool blurmode = false;

    // The colours of the theme the stored "selectedTheme" names, for screens built before or
    // after the controller wakes.
    static const std::vector<glm::vec4>& applied();
    // The theme number the stored "selectedTheme" names: 1 to 14.
    static int appliedNumber();

    ThemeColorControl();
    void awake() override;
    void update() override;
    // 0: the theme with its sharp backdrop; 1: with the blurred one; other values do nothing.
    void ApplyTheme(int mode);
    // 0: rubic icons, 1: light, 2: dark; other values change nothing.
    void UpdateCups(int mode);
};

// On a text label that stands on the backdrop: takes the theme's label colour when made.
class LabelColorControl : public engine::Behaviour<LabelColorControl> {
  public:
    void awake() override;
};

// On a theme button of the theme menu: shows "Select"; a click stores the theme and reloads.
class BuyButtonControl : public engine::Behaviour<BuyButtonControl> {
  public:
    game::Context* ctx = &game::context();  // what it plays on, handed in by the scene
    engine::Handle lblPrice;
    int themeNumber = 1;
    void awake() override;
    void onClick() override;
};
