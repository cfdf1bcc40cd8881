/*
 * Builds the theme card on the first opening and only shows it again on later ones. The card is a
 * two-column grid with a button per theme, each holding a swatch, a name and a price label, and a
 * BuyButtonControl that is told its theme's number. The theme in use is read once while building,
 * so the highlight stays as it was for as long as that card exists.
 */
#include "game/scenes/theme_menu.h"

#include <string>

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/image.h"
#include "engine/sprites.h"
#include "game/content/pictures.h"
#include "game/content/themes.h"
#include "game/menus/theme_color_control.h"
#include "game/scenes/ui_kit.h"

namespace theme_menu {

namespace {
using namespace kit;

// A theme's backdrop with a row of its piece colours: what the player chooses by.
constexpr int kSwatchWidth = 130, kSwatchHeight = 78;
engine::Image swatch(int t) {
    engine::Image img = pictures::backdrop(t, kSwatchWidth, kSwatchHeight, false);
    const auto& c = themes::colors(t);
    // The six dots step from x = 10 to x = 105, inside the 130-pixel width; the theme needs at
    // least six colours.
    for (int i = 0; i < 6; ++i)
        engine::blendOver(img, engine::circle(16, c[static_cast<size_t>(i)]), 10 + i * 19, 54);
    return img;
}

engine::GameObject& build(engine::GameObject& root) {
    engine::GameObject& d = dialog("THEMEMENU", &root, 1780, N_("Themes"));
    const int applied = ThemeColorControl::appliedNumber();
    for (int t = 1; t <= themes::kCount; ++t) {
        const std::string n = std::to_string(t);
        const std::string picture = "themeSwatch" + n;
        // A sprite already registered under this name is reused when the card is built again. The
        // maker copies `t`, so each picture keeps its own theme even if drawn after the loop has
        // moved on.
        if (!engine::findSprite(picture))
            engine::registerSprite(picture, {kSwatchWidth, kSwatchHeight},
                                   [t] { return swatch(t); });
        // Themes fill the grid left to right, then down: theme 5 gets column 0, row 2 and sits at
        // (-205, 316). Rows 182 apart leave 18 between buttons 164 high.
        const int col = (t - 1) % 2, row = (t - 1) / 2;
        const glm::vec2 at{col == 0 ? -205.0f : 205.0f, 680.0f - 182.0f * float(row)};
        // The theme in use stands out with a light frame.
        engine::GameObject& b = uiObject("btnThemeSelect" + n, &d, at);
        sprite(b, "button", 390, 164, 24).color =
            t == applied ? glm::vec4(1, 1, 1, 0.9f) : glm::vec4(1, 1, 1, 0.12f);
        b.getComponent<engine::Sprite>()->sliceScale = 164 / pictures::kButtonPixelHeight;
        b.addComponent<engine::Button>();
        // Clear of the pill's rounded end.
        engine::GameObject& pic = uiObject("themePicture" + n, &b, {-92, 0});
        // 110 x 66 keeps the swatch's 5:3 shape, and a tap on the picture goes through to the
        // button.
        sprite(pic, picture, 110, 66, 25).raycastTarget = false;
        engine::GameObject& name = uiObject("lblThemeName" + n, &b, {70, 24});
        auto& nl = label(name, themes::theme(t).name, 40, true, 26);
        nl.width = 190;
        nl.color = t == applied ? kInk : glm::vec4(1);
        engine::GameObject& price = uiObject("lblPrice" + n, &b, {70, -30});
        auto& pl = label(price, "", 32, false, 26);
        pl.width = 190;
        pl.color = t == applied ? kInk : glm::vec4(1, 1, 1, 0.8f);
        auto& buy = b.addComponent<BuyButtonControl>();
        buy.themeNumber = t;
        buy.lblPrice = price.handle();
        buy.ctx = &game::context();
    }
    // 1780 repeats the height given to dialog() above, and 60 is where dialog() centres the card;
    // change them together. The button's centre comes to y = -730, 100 above the card's lower
    // edge.
    bind(menuButton("btnThemeBack", &d, {0, 60 - 1780 / 2 + 100}, {600, 120}, {1, 1, 1, 0.85f},
                    N_("BACK"), 56, 25),
         [](MainButtons& b) { b.closeDialog(); });
    return d;
}
}  // namespace

void open() {
    // Without a UI root nothing can be built, and opening does nothing.
    if (engine::GameObject* m = buildOnce("THEMEMENU", build)) m->setActive(true);
}

}  // namespace theme_menu
