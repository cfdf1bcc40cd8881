/*
 * Builds the rating prompt with three answers, each handled by MainButtons, and returns it
 * inactive so that the caller decides when it shows.
 */
#include "game/scenes/rate_dialog.h"

#include "engine/i18n.h"
#include "game/menus/main_buttons.h"
#include "game/scenes/ui_kit.h"

using namespace kit;

engine::GameObject& buildRateDialog(engine::GameObject& uiRoot,
                                    const std::vector<glm::vec4>& theme) {
    engine::GameObject& rate = dialog("RATEMENU", &uiRoot, 760, N_("Enjoying Zentrel?"));
    dialogButton("btnRate", rate, 80, {600, 130}, theme[3], N_("RATE IT"), 60, &MainButtons::rate);
    dialogButton("btnLaterRate", rate, -70, {600, 110}, {1, 1, 1, 0.85f}, N_("LATER"), 52,
                 &MainButtons::laterRate);
    // The refusal is the faintest of the three, at half opacity against 0.85 for LATER.
    dialogButton("btnCancelRate", rate, -200, {600, 110}, {1, 1, 1, 0.5f}, N_("NO, THANKS"), 52,
                 &MainButtons::cancelRate);
    raise(rate, 20);  // it comes over the game-over screen
    rate.setActive(false);
    return rate;
}
