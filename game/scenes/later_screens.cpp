/*
 * Builds four hidden dialogs under the UI root and later switches them by state: the power-up
 * offer, the reward panel, the simulated video and a general notice. build() also leaves a
 * separate VideoWatcher object whose two components hold handles to those dialogs. One polls the
 * video service each frame to show or hide the countdown, the other waits for a RewardGranted
 * event and swaps the offer for the prize. The notice is reached by object name, so notice() and
 * dismissNotice() do nothing while no such object exists.
 */
#include "game/scenes/later_screens.h"

#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "engine/video_ads.h"
#include "game/core/game_state.h"
#include "game/menus/main_buttons.h"
#include "game/menus/theme_color_control.h"
#include "game/rewards/powerup_kinds.h"
#include "game/scenes/ui_kit.h"

namespace later_screens {

using namespace kit;

void build(engine::GameObject& uiRoot) {
    // Entries 0 and 3 are read below, so the applied theme must hold at least four colours.
    const std::vector<glm::vec4>& theme = ThemeColorControl::applied();

    // The offer: the power-up that ran out, and a video to win it (or a random one).
    engine::GameObject& buy = dialog("MENU_BUYPOWER", &uiRoot, 1000, "Out of power-ups");
    engine::GameObject& iconBg = uiObject("icon_powerup_bg", &buy, {0, 250});
    sprite(iconBg, "disc", 190, 190, 22).color = theme[0];
    engine::GameObject& icon = uiObject("icon_powerup", &buy, {0, 250});
    sprite(icon, "Powerup-Destroy", 130, 130, 23).raycastTarget = false;
    auto& d = label(uiObject("lblBuyPowerupDescription", &buy, {0, 105}), "", 50, true, 22);
    d.width = 820;
    auto& t =
        label(uiObject("lblBuyPower", &buy, {0, 35}), "Watch a video to win one", 40, false, 22);
    t.color = {1, 1, 1, 0.85f};
    dialogButton("btnWatchAndWin", buy, -50, {640, 130}, theme[3], "WATCH & WIN", 58,
                 &MainButtons::watchAndWin);
    dialogButton("btnWatchAd", buy, -190, {640, 120}, theme[0], "RANDOM POWER-UP", 50,
                 &MainButtons::watchAd);
    dialogButton("btnCloseBuyPower", buy, -320, {640, 110}, {1, 1, 1, 0.85f}, "CLOSE", 52,
                 &MainButtons::closeDialog);
    // The amounts given to raise() in this function order the dialogs: offer 10, reward 12, video
    // 30, notice 50. A new dialog needs a value that fits between those it may cover.
    raise(buy, 10);
    buy.setActive(false);

    engine::GameObject& got = dialog("MENU_RECEIVED", &uiRoot, 760, "You won!");
    engine::GameObject& gotBg = uiObject("received_powerup_bg", &got, {0, 110});
    sprite(gotBg, "disc", 190, 190, 22).color = theme[0];
    engine::GameObject& gotIcon = uiObject("receivedIcon", &got, {0, 110});
    sprite(gotIcon, "Powerup-Destroy", 130, 130, 23).raycastTarget = false;
    engine::GameObject& gotCount = uiObject("lblReceivedCount", &got, {0, -40});
    label(gotCount, "x1", 64, true, 22);
    dialogButton("confirmReceived", got, -170, {600, 130}, theme[3], "GREAT", 60,
                 &MainButtons::closeDialog);
    raise(got, 12);  // over the offer it replaces
    got.setActive(false);

    // The desktop's simulated video: said plainly to be one, with its countdown and a skip.
    engine::GameObject& video = dialog("VIDEO", &uiRoot, 900, "Simulated video");
    // Nothing of the screen under it shows through: the player watches this alone.
    if (auto* dim = video.getComponent<engine::Sprite>()) dim->color.w = 0.94f;
    for (auto [text, y] : {std::pair{"A stand-in for a real video:", 215.0f},
                           std::pair{"watch the countdown to win.", 165.0f}}) {
        auto& v = label(uiObject("lblVideoNote", &video, {0, y}), text, 38, false, 22);
        v.width = 820;
        v.color = {1, 1, 1, 0.85f};
    }
    engine::GameObject& seconds = uiObject("lblVideoSeconds", &video, {0, 40});
    label(seconds, "15", 150, true, 22);
    // Skipping only tells the service. The dialog itself is hidden by SimulatedVideoScreen, once
    // it finds the service no longer showing.
    dialogButton("btnSkipVideo", video, -240, {560, 120}, {1, 1, 1, 0.85f}, "SKIP (NO REWARD)", 44,
                 [](MainButtons&) { engine::Engine::current().videoAds().skip(); });
    // The watcher lives on its own object, not on the video dialog: it has to keep updating while
    // that dialog is inactive, or nothing would switch it on.
    auto& watcher = engine::createObject("VideoWatcher").addComponent<SimulatedVideoScreen>();
    watcher.screen = video.handle();
    watcher.seconds = seconds.handle();
    auto& reward = watcher.gameObject().addComponent<RewardPanel>();
    reward.panel = got.handle();
    reward.icon = gotIcon.handle();
    reward.count = gotCount.handle();
    reward.offer = buy.handle();
    raise(video, 30);  // over every screen that can ask for a video
    video.setActive(false);

    // Title and text start empty; notice() fills both each time, so this one dialog serves every
    // message.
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

void dismissNotice(const std::string& title) {
    engine::Engine& e = engine::Engine::current();
    engine::GameObject* note = e.findIncludingInactive("NOTICE");
    if (!note || !note->activeSelf()) return;
    engine::GameObject* t = e.findIncludingInactive("NOTICE_title");
    auto* label = t ? t->getComponent<engine::Label>() : nullptr;
    // The title acts as the notice's identity: if another notice has since replaced it, the titles
    // differ and the newer one stays up. The match is exact, so callers must pass the same string
    // they gave notice().
    if (label && label->text == title) note->setActive(false);
}

}  // namespace later_screens

void RewardPanel::awake() {
    // The handles are read when an event arrives, not here, so build() may fill them in after
    // adding the component.
    game::listen(*this, [this](const model::Event& e) {
        if (e.type != model::EventType::RewardGranted) return;
        // The event's value is an index into powerups::kinds(). A negative one would wrap to a
        // huge size_t here, so the single upper-bound test rejects it too.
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

void SimulatedVideoScreen::lateUpdate() {
    engine::VideoAds& ads = engine::Engine::current().videoAds();
    engine::GameObject* screenObject = screen.get();
    if (!screenObject) return;
    engine::GameObject& o = *screenObject;
    // Only the simulated service has seconds to show; a scripted one answers at once.
    const bool shown = ads.showing() && ads.secondsLeft() > 0.0;
    // This runs each frame, so the dialog is touched only when its state has to change.
    if (o.activeSelf() != shown) o.setActive(shown);
    if (!shown) return;
    // Rounded up, so 14.2 seconds left reads 15 and the last 0.3 reads 1. Zero is never written,
    // because the dialog is hidden by then.
    if (engine::GameObject* l = seconds.get())
        if (auto* label = l->getComponent<engine::Label>())
            label->text = std::to_string(static_cast<int>(std::ceil(ads.secondsLeft())));
}
