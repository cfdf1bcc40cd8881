#include "game/scenes/later_screens.h"

#include "engine/engine.h"
#include "game/meta/main_buttons.h"
#include "game/meta/main_singleton.h"
#include "game/meta/theme_color_control.h"
#include "game/scenes/ui_kit.h"

namespace later_screens {

using namespace kit;

void build(engine::GameObject& uiRoot) {
    const std::vector<glm::vec4>& theme = ThemeColorControl::applied();

    engine::GameObject& buy = dialog("MENU_BUYPOWER", &uiRoot, 820, "Out of power-ups");
    auto& t =
        label(uiObject("lblBuyPower", &buy, {0, 200}), "Watch a video to win one", 44, false, 22);
    t.color = {1, 1, 1, 0.85f};
    dialogButton("btnWatchAndWin", buy, 50, {640, 130}, theme[3], "WATCH & WIN", 58,
                 &MainButtons::watchAndWin);
    dialogButton("btnWatchAd", buy, -100, {640, 120}, theme[0], "RANDOM POWER-UP", 50,
                 &MainButtons::watchAd);
    dialogButton("btnCloseBuyPower", buy, -240, {640, 110}, {1, 1, 1, 0.85f}, "CLOSE", 52,
                 &MainButtons::closeDialog);
    raise(buy, 10);
    buy.setActive(false);

    engine::GameObject& got = dialog("MENU_RECEIVED", &uiRoot, 640, "You won!");
    label(uiObject("lblReceived", &got, {0, 120}), "", 48, false, 22);
    dialogButton("confirmReceived", got, -60, {600, 130}, theme[3], "GREAT", 60,
                 &MainButtons::closeDialog);
    raise(got, 10);
    got.setActive(false);

    engine::GameObject& note = dialog("NOTICE", &uiRoot, 600, "");
    auto& l = label(uiObject("lblNotice", &note, {0, 110}), "", 40, false, 22);
    l.color = {1, 1, 1, 0.85f};
    dialogButton("btnNoticeOk", note, -80, {500, 120}, {1, 1, 1, 0.85f}, "OK", 56,
                 &MainButtons::closeDialog);
    raise(note, 50);  // over any screen that asked
    note.setActive(false);
}

void notice(const std::string& title, const std::string& text) {
    engine::Engine& e = engine::Engine::current();
    engine::GameObject* note = e.findIncludingInactive("NOTICE");
    if (!note) return;
    auto set = [&e](const char* name, const std::string& t) {
        if (engine::GameObject* l = e.findIncludingInactive(name))
            if (auto* label = l->getComponent<engine::Label>()) label->text = t;
    };
    set("NOTICE_title", title);
    set("lblNotice", text);
    note->setActive(true);
}

}  // namespace later_screens

void RewardedStandIn::update() {
    if (!MainSingleton::showRewarded) return;
    MainSingleton::showRewarded = false;
    MainSingleton::showRewardedRandom = false;
    later_screens::notice("Coming soon", "Videos come in a later version.");
}
