// The theme controller. For now it applies theme 1's colours; the other themes come later.
#pragma once

#include <glm/vec4.hpp>
#include <vector>

#include "engine/class_wide.h"
#include "engine/object.h"

class ThemeColorControl : public engine::Behaviour<ThemeColorControl> {
  public:
    std::vector<glm::vec4> currentTheme;  // entries 0..7 are the piece colours
    int selectedThemeNumber = 1;
    static inline engine::ClassWide<bool> toggleBG{false};
    bool blurmode = false;

    // The colours of the theme the stored "selectedTheme" names, for screens built later.
    static const std::vector<glm::vec4>& applied();

    ThemeColorControl();
    void awake() override;
    void update() override;
};
