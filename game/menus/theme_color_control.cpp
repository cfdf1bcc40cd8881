/*
 * Turns the stored theme number into colours, backdrop and score icons. ApplyTheme does the work:
 * awake runs it with the sharp backdrop, and update runs it again with the other one after
 * toggleBG was raised. Picking a theme only stores its number and reloads the scene, so that the
 * awakes read the new one.
 */
#include "game/menus/theme_color_control.h"

#include <string>

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/content/pictures.h"
#include "game/content/themes.h"
#include "game/core/profile_store.h"

int ThemeColorControl::appliedNumber() {
    return themes::fromStored(game::profile().selectedTheme());
}

const std::vector<glm::vec4>& ThemeColorControl::applied() {
    return themes::colors(appliedNumber());
}

ThemeColorControl::ThemeColorControl() : currentTheme(themes::colors(1)) {}

void ThemeColorControl::awake() {
    engine::Engine& e = engine::Engine::current();
    // A handle that is already set is kept; the others are looked up by name, hidden objects
    // included.
    auto take = [&e](engine::Handle& h, const char* name) {
        if (!h.get())
            if (engine::GameObject* o = e.findIncludingInactive(name)) h = o->handle();
    };
    take(kare1, "kare1");
    take(kare2, "kare2");
    take(cup1, "Cup_Score");
    take(cup2, "Cup_Score2");
    ApplyTheme(0);
}

void ThemeColorControl::ApplyTheme(int mode) {
    if (mode != 0 && mode != 1) return;
    engine::log(mode == 0 ? "APPLY THEME 0" : "APPLY THEME 1");
    selectedThemeNumber = ctx->profile.get().selectedTheme();
    // A number outside the table (never written by the game) falls back to theme 1.
    const int t = themes::fromStored(selectedThemeNumber);
    currentTheme = themes::colors(t);
    // Registered before it is set, so the backdrop shown next is already this theme's.
    pictures::registerBackdrop(t);
    engine::setBackdrop(mode == 0 ? pictures::kBackdrop : pictures::kBackdropBlur);
    UpdateCups(themes::theme(t).cupStyle);
}

void ThemeColorControl::UpdateCups(int mode) {
    static const char* const firsts[] = {"Cube-Score-rubic1-Icon", "Cube-Score-Light-Icon",
                                         "Cube-Score-Dark-Icon"};
    static const char* const seconds[] = {"Cube-Score-rubic2-Icon", "Cube-Score-Light-Icon",
                                          "Cube-Score-Dark-Icon"};
    // Both tables have three entries, one per cup style; other styles leave the icons as they are.
    if (mode < 0 || mode > 2) return;
    auto set = [](const engine::Handle& h, const char* name) {
        if (engine::GameObject* o = h.get())
            if (auto* s = o->getComponent<engine::Sprite>()) s->spriteName = name;
    };
    for (const engine::Handle* h : {&kare1, &cup1, &gameoverCurScoreIcon}) set(*h, firsts[mode]);
    for (const engine::Handle* h : {&kare2, &cup2}) set(*h, seconds[mode]);
}

void ThemeColorControl::update() {
    // Play shows the blurred backdrop, the menus the sharp one.
    if (!toggleBG) return;
    // Cleared as it is taken, so one request flips the backdrop once and not on every frame. Two
    // requests before this runs count as one.
    toggleBG = false;
    blurmode = !blurmode;
    ApplyTheme(blurmode ? 1 : 0);
}

void LabelColorControl::awake() {
    const auto& theme = ThemeColorControl::applied();
    if (auto* l = getComponent<engine::Label>(); l && theme.size() > 9) l->color = theme[9];
}

void BuyButtonControl::awake() {
    if (engine::GameObject* o = lblPrice.get())
        if (auto* l = o->getComponent<engine::Label>())
            l->text =
                themeNumber == ThemeColorControl::appliedNumber() ? N_("In use") : N_("Select");
}

void BuyButtonControl::onClick() {
    engine::log("SELECTING THEME : " + std::to_string(themeNumber));
    ctx->profile.set(model::ProfileKey::SelectedTheme, themeNumber);
    // Stored and flushed before the reload, as BuyButtonControl's own awake reads the number back
    // for its caption.
    ctx->profile.flush();
    engine::reloadScene();
}
