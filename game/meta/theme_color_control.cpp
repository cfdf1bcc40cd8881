/*
 * Shows the sharp backdrop on waking, swaps it with the blurred one on request, and supplies theme
 * 1's colours.
 */
#include "game/meta/theme_color_control.h"

#include "engine/render.h"
#include "game/content/pictures.h"
#include "game/content/themes.h"

const std::vector<glm::vec4>& ThemeColorControl::applied() {
    return themes::colors(1);
}

ThemeColorControl::ThemeColorControl() : currentTheme(themes::colors(1)) {}

void ThemeColorControl::awake() {
    engine::setBackdrop(pictures::kBackdrop);
}

void ThemeColorControl::update() {
    // Play shows the blurred backdrop, the menus the sharp one.
    if (!toggleBG) return;
    // Lowered at once, so a request flips the backdrop once and not on every frame.
    toggleBG = false;
    blurmode = !blurmode;
    engine::setBackdrop(blurmode ? pictures::kBackdropBlur : pictures::kBackdrop);
}
