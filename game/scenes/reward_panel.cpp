/*
 * Builds the panel for a won power-up and fills it when the grant arrives. The build stores
 * handles to the panel, its icon, its count and the offer in a RewardPanel on the root; that
 * component listens for RewardGranted, sets the picture, hides the offer and shows the panel.
 */
#include "game/scenes/reward_panel.h"

#include "engine/i18n.h"
#include "engine/ui.h"
#include "game/core/game_state.h"
#include "game/menus/main_buttons.h"
#include "game/rewards/powerup_kinds.h"
#include "game/scenes/ui_kit.h"

namespace reward_panel {

using namespace kit;

void build(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme,
           engine::GameObject& offer) {
    engine::GameObject& got = dialog("MENU_RECEIVED", &uiRoot, 760, N_("You won!"));
    engine::GameObject& gotBg = uiObject("received_powerup_bg", &got, {0, 110});
    sprite(gotBg, "disc", 190, 190, 22).color = theme[0];
    engine::GameObject& gotIcon = uiObject("receivedIcon", &got, {0, 110});
    // Only a first picture: the listener sets the won kind's icon before the panel shows.
    sprite(gotIcon, "Powerup-Destroy", 130, 130, 23).raycastTarget = false;
    engine::GameObject& gotCount = uiObject("lblReceivedCount", &got, {0, -40});
    label(gotCount, "x1", 64, true, 22);
    dialogButton("confirmReceived", got, -170, {600, 130}, theme[3], N_("GREAT"), 60,
                 &MainButtons::closeDialog);
    raise(got, 12);  // over the offer it replaces
    got.setActive(false);
    // On the root, which is always awake: the panel itself sleeps until it shows.
    auto& answer = uiRoot.addComponent<RewardPanel>();
    // Handles rather than pointers, so the listener can tell when one of these objects is gone and
    // skip it.
    answer.panel = got.handle();
    answer.icon = gotIcon.handle();
    answer.count = gotCount.handle();
    answer.offer = offer.handle();
}

}  // namespace reward_panel

void RewardPanel::awake() {
    game::listen(*this, [this](const model::Event& e) {
        if (e.type != model::EventType::RewardGranted) return;
        // The cast also covers negative numbers: -1 becomes a huge index, so the single range
        // check below rejects both ends.
        const size_t i = static_cast<size_t>(e.value);
        if (i >= powerups::kinds().size()) return;
        if (engine::GameObject* o = icon.get())
            if (auto* s = o->getComponent<engine::Sprite>())
                s->spriteName = powerups::kinds()[i].icon;
        if (engine::GameObject* o = count.get())
            if (auto* l = o->getComponent<engine::Label>()) l->text = "x1";
        if (engine::GameObject* o = offer.get()) o->setActive(false);
        if (engine::GameObject* o = panel.get()) o->setActive(true);
    });
}
