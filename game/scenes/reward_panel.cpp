#include "game/scenes/reward_panel.h"

#include "game/menus/main_buttons.h"
#include "game/scenes/ui_kit.h"

namespace reward_panel {

using namespace kit;

void build(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    engine::GameObject& got = dialog("MENU_RECEIVED", &uiRoot, 760, "You won!");
    engine::GameObject& gotBg = uiObject("received_powerup_bg", &got, {0, 110});
    sprite(gotBg, "disc", 190, 190, 22).color = theme[0];
    engine::GameObject& gotIcon = uiObject("receivedIcon", &got, {0, 110});
    sprite(gotIcon, "Powerup-Destroy", 130, 130, 23).raycastTarget = false;
    label(uiObject("lblReceivedCount", &got, {0, -40}), "x1", 64, true, 22);
    dialogButton("confirmReceived", got, -170, {600, 130}, theme[3], "GREAT", 60,
                 &MainButtons::closeDialog);
    raise(got, 12);  // over the offer it replaces
    got.setActive(false);
}

}  // namespace reward_panel
