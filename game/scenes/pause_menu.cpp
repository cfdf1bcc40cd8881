/*
 * Lays out the pause dialog and wires its three buttons: back to the game, on to the settings, or
 * out to the main menu. open goes through buildOnce, so the layout code is kept apart from showing
 * the dialog.
 */
#include "game/scenes/pause_menu.h"

#include "engine/engine.h"
#include "engine/i18n.h"
#include "game/menus/main_buttons.h"
#include "game/menus/theme_color_control.h"
#include "game/reports/analytics_event_control.h"
#include "game/scenes/settings_menu.h"
#include "game/scenes/ui_kit.h"

namespace pause_menu {

namespace {
using namespace kit;

engine::GameObject& build(engine::GameObject& root) {
    const std::vector<glm::vec4>& theme = ThemeColorControl::applied();
    engine::GameObject& p = dialog("PAUSEMENU", &root, 820, N_("Paused"));
    // One control goes back to the game: a play sign beside the word would be two for one job.
    dialogButton("btnPlayP", p, 140, {600, 130}, theme[3], N_("CONTINUE"), 60, [](MainButtons& b) {
        AnalyticsEventControl::Raise("pause_continue_clicked");
        b.closeDialog();
    });
    dialogButton("btnPauseSettings", p, -20, {600, 120}, {1, 1, 1, 0.85f}, N_("SETTINGS"), 56,
                 [](MainButtons& b) {
                     AnalyticsEventControl::Raise("button_settings_clicked");
                     // Passes on the object this button hangs under, not the button itself.
                     settings_menu::open(b.gameObject().parent());
                 });
    engine::GameObject& leave = menuButton("btnMainMenu", &p, {0, -180}, {600, 120},
                                           {1, 1, 1, 0.6f}, N_("END GAME"), 56, 25);
    // The loading screen is looked up even while inactive. If there is none, the button gets an
    // empty handle and not a null pointer to follow.
    bind(leave, &MainButtons::mainMenu).loadingAdScreen =
        engine::Engine::current().findIncludingInactive("LOADING")
            ? engine::Engine::current().findIncludingInactive("LOADING")->handle()
            : engine::Handle{};
    return p;
}
}  // namespace

void open() {
    // Without a dialog to show, opening does nothing.
    if (engine::GameObject* p = buildOnce("PAUSEMENU", build)) p->setActive(true);
}

}  // namespace pause_menu
