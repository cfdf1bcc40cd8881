/*
 * Builds the offer once and leaves it inactive; its three buttons hand over to MainButtons, and
 * the caller keeps the returned dialog so that others can show or hide it.
 */
#include "game/scenes/powerup_offer.h"

#include "engine/i18n.h"
#include "game/menus/main_buttons.h"
#include "game/scenes/ui_kit.h"

namespace powerup_offer {

using namespace kit;

engine::GameObject& build(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    engine::GameObject& buy = dialog("MENU_BUYPOWER", &uiRoot, 1000, N_("Out of power-ups"));
    engine::GameObject& iconBg = uiObject("icon_powerup_bg", &buy, {0, 250});
    // Disc and icon share one centre, so their order numbers decide which is in front: 22 for the
    // disc, 23 for the icon.
    sprite(iconBg, "disc", 190, 190, 22).color = theme[0];
    engine::GameObject& icon = uiObject("icon_powerup", &buy, {0, 250});
    sprite(icon, "Powerup-Destroy", 130, 130, 23).raycastTarget = false;
    // Starts empty, since which power-up ran out is not known while building.
    auto& d = label(uiObject("lblBuyPowerupDescription", &buy, {0, 105}), "", 50, true, 22);
    d.width = 820;
    auto& t = label(uiObject("lblBuyPower", &buy, {0, 35}), N_("Watch a video to win one"), 40,
                    false, 22);
    t.color = {1, 1, 1, 0.85f};
    dialogButton("btnWatchAndWin", buy, -50, {640, 130}, theme[3], N_("WATCH & WIN"), 58,
                 &MainButtons::watchAndWin);
    dialogButton("btnWatchAd", buy, -190, {640, 120}, theme[0], N_("RANDOM POWER-UP"), 50,
                 &MainButtons::watchAd);
    dialogButton("btnCloseBuyPower", buy, -320, {640, 110}, {1, 1, 1, 0.85f}, N_("CLOSE"), 52,
                 &MainButtons::closeDialog);
    // The reward panel is raised to 12, so it covers this dialog at 10.
    raise(buy, 10);
    buy.setActive(false);
    return buy;
}

}  // namespace powerup_offer
