/*
 * Runs a button's bound action on a click and carries the player's choice over scene reloads.
 * Playing again stores the RestartButton and StartVornMode marks and reloads; in the new scene the
 * awake of btnPlay reads them and asks for the play sequence without a click. returnToMenu clears
 * both marks before its reload, so the same awake leaves the menu alone. The back key's handler at
 * the end goes through returnToMenu too when a game is running.
 */
#include "game/menus/main_buttons.h"

#include <cstdio>

#include "engine/app.h"
#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/camera/camera_link.h"
#include "game/content/sounds.h"
#include "game/core/daily_puzzle.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/profile_store.h"
#include "game/menus/loading_ad_control.h"
#include "game/menus/theme_color_control.h"
#include "game/play/save_game_system.h"
#include "game/reports/analytics_event_control.h"
#include "game/rewards/main_singleton.h"
#include "game/roll/daily_panel.h"

namespace {

engine::GameObject* script() {
    return engine::find(names::kScript);
}
// The size the next game's slots deal for, before its board is built.
void nextGameSize(int n) {
    // Callers pass 5 for a colour game, 3 for a normal one or for the menu.
    model::emptyBoard(game::session(), n);
}
void setShown(const engine::Handle& h, bool shown) {
    if (engine::GameObject* o = h.get()) o->setActive(shown);
}
void setText(const engine::Handle& h, const std::string& text) {
    if (engine::GameObject* o = h.get())
        if (auto* l = o->getComponent<engine::Label>()) l->text = text;
}
void setSprite(const engine::Handle& h, const std::string& name) {
    if (engine::GameObject* o = h.get())
        if (auto* s = o->getComponent<engine::Sprite>()) s->spriteName = name;
}
void hideParent(engine::GameObject& o) {
    if (engine::GameObject* p = o.parent()) p->setActive(false);
}

}  // namespace

void returnToMenu() {
    nextGameSize(3);
    MainSingleton::setColorGameMode(false);
    // Cleared before the reload: with RestartButton still set, the awake of btnPlay would start a
    // game where the menu is wanted. The saved game is not reset here, unlike in mainMenu.
    game::setProfile(model::ProfileKey::RestartButton, 0);
    game::setProfile(model::ProfileKey::StartVornMode, 0);
    MainCubeCreate::gameStarted = false;
    engine::reloadScene();
}

void MainButtons::OnClick() {
    // Checked before the sound, so a button with nothing bound stays silent.
    if (!action) return;
    sounds::play(sounds::Cue::Button);
    action(*this);
}

void MainButtons::awake() {
    const std::string& n = gameObject().name;
    const model::Profile& profile = ctx->profile.get();
    if (n == "btnSettings_Sound" && profile.soundMuted()) setSprite(soundIcon, "Sound-Icon_Off");
    if (!thisIsLabel && lowersItself(n))
        transform().setLocalPosition(transform().localPosition() - glm::vec3(0, 211, 0));
    // True after playAgain's reload. StartVornMode 1 asks for a colour game, with the size 5 set
    // once more; for a normal game no size is set here, as playAgain already asked for 3.
    if (n == "btnPlay" && profile.mark(model::ProfileKey::RestartButton)) {
        if (profile.mark(model::ProfileKey::StartVornMode)) {
            nextGameSize(5);
            MainSingleton::setColorGameMode(true);
        } else {
            MainSingleton::setColorGameMode(false);
            ctx->profile.set(model::ProfileKey::StartVornMode, 0);
        }
        // A request, not a call: ThemeColorControl::update clears it and then switches the
        // backdrop.
        ThemeColorControl::toggleBG = true;
        game::askPlaySequence(false);
    }
    if (n == "btnDifficulty") showMode();
    struct Tint {
        const char* name;
        size_t entry;
    };
    // Each entry is an index into currentTheme. A theme of eight colours, 0 to 7, would leave
    // dailyrewardBG at its own colour, as 8 fails the size check below.
    static const Tint tints[] = {{"btnDifficulty", 0}, {"btnHammer", 0},    {"btnExchange", 2},
                                 {"btnTheme", 3},      {"btnDouble", 4},    {"btnSettings", 6},
                                 {"leaderboardBG", 7}, {"dailyrewardBG", 8}};
    for (const auto& t : tints) {
        if (n != t.name) continue;
        engine::GameObject* s = script();
        auto* theme = s ? s->getComponent<ThemeColorControl>() : nullptr;
        auto* sprite = getComponent<engine::Sprite>();
        // Until ThemeColorControl::awake has run, currentTheme still holds theme 1, so that awake
        // has to come first for the tint to be the stored theme's.
        if (theme && sprite && t.entry < theme->currentTheme.size())
            sprite->color = theme->currentTheme[t.entry];
    }
}

bool MainButtons::lowersItself(const std::string& n) {
    return n == "btnSettings_Sound" || n == "btnSettings_RateUs" || n == "btnSettings_FBLikeUS" ||
           n == "btnSettings_TwitterFollow";
}

void MainButtons::showMode() {
    const bool colour = MainSingleton::colorGameMode();
    setText(lblDificulty, colour ? N_("Rubic") : N_("Normal"));
    setShown(colorBars, colour);
}

MainButtons::Action MainButtons::raising(std::string event) {
    return [event = std::move(event)](MainButtons&) { AnalyticsEventControl::Raise(event); };
}

void MainButtons::play() {
    game::askPlay(MainSingleton::colorGameMode());
}

void MainButtons::playColour() {
    MainSingleton::setColorGameMode(true);
    ThemeColorControl::toggleBG = true;  // play shows the blurred backdrop, as from Play
    game::askPlaySequence(true);
}

void MainButtons::playAgain() {
    // After a daily game, again is the day's puzzle once more: practice.
    if (const auto& daily = game::dailyGame()) game::prepareDaily(daily->day);
    if (engine::GameObject* s = script())
        if (auto* saver = s->getComponent<SaveGameSystem>()) saver->ResetNow();
    // The next game repeats the mode just played. Board size and StartVornMode are set as a pair,
    // 5 with 1 or 3 with 0, because btnPlay's awake picks the mode from the mark alone.
    if (MainSingleton::colorGameMode()) {
        AnalyticsEventControl::Raise("button_gameoverRubik_clicked");
        nextGameSize(5);
        ctx->profile.set(model::ProfileKey::StartVornMode, 1);
    } else {
        AnalyticsEventControl::Raise("button_gameover_clicked");
        nextGameSize(3);
        ctx->profile.set(model::ProfileKey::StartVornMode, 0);
    }
    ctx->profile.set(model::ProfileKey::RestartButton, 1);
    engine::reloadScene();
}

void MainButtons::home() {
    returnToMenu();
}

void MainButtons::mainMenu() {
    // In one step: the writer stops, the game is dropped and that is on disk. A pause or quit
    // while the overlay shows would otherwise write the abandoned game back.
    engine::GameObject* s = script();
    auto* saver = s ? s->getComponent<SaveGameSystem>() : nullptr;
    if (saver) {
        saver->setEnabled(false);
        saver->ResetNow();
    } else {
        // With no saver to do it, the saved size is forgotten directly in the stored keys, under
        // the mode being left, and flushed before the overlay shows.
        model::forgetSavedSize(
            MainSingleton::colorGameMode() ? model::Mode::Colour : model::Mode::Normal,
            game::storedKeys());
        ctx->profile.flush();
    }
    nextGameSize(3);
    // Read by LoadingAdControl::update when its 1.15 seconds are over; without it the overlay
    // would only hide itself.
    LoadingAdControl::mainmenu = true;
    // Without the loading overlay the scene is reloaded at once.
    if (engine::GameObject* o = loadingAdScreen.get())
        o->setActive(true);
    else
        engine::reloadScene();
}

void MainButtons::quitOrHome() {
    if (MainCubeCreate::gameStarted) {
        returnToMenu();
    } else {
        engine::log("QUIT BUTTON");
        engine::Engine::current().requestQuit();
    }
}

void MainButtons::closeDialog() {
    hideParent(gameObject());
}

void MainButtons::switchMode() {
    MainSingleton::setColorGameMode(!MainSingleton::colorGameMode());
    showMode();
}

// The stored switch is the one word on sound: every cue and the music read it as they play.
void MainButtons::toggleSound() {
    // The state before the click: with SoundMute 0 this is true, so the icons turn to the Off
    // picture and 1 is stored. The next click reads 1 and undoes both.
    const bool on = !ctx->profile.get().soundMuted();
    setSprite(soundIcon, on ? "Sound-Icon_Off" : "Sound-Icon");
    setSprite(soundIcon2, on ? "Sound-Icon_Off" : "Sound-Icon");
    ctx->profile.set(model::ProfileKey::SoundMute, on ? 1 : 0);
    ctx->profile.flush();
}

// Light is the board's: the theme keeps its colours, a game in play brightens on its next frame.
void MainButtons::toggleLight() {
    // Any stored value but 0 counts as on and goes to 0; 0 goes to 1.
    const bool on = ctx->profile.get().getInt(model::ProfileKey::DayOrNight) != 0;
    ctx->profile.set(model::ProfileKey::DayOrNight, on ? 0 : 1);
    ctx->profile.flush();
}

void MainButtons::toggleHammer() {
    model::toggleHammer(ctx->session);
}
void MainButtons::requestChange() {
    model::askChange(ctx->session);
}
void MainButtons::requestDouble() {
    model::askDouble(ctx->session);
}

void MainButtons::daily() {
    // Raised ahead of the check, so clicks that come before the roll is ready are counted too.
    AnalyticsEventControl::Raise("button_daily_clicked");
    // An unfinished roll is the player's already: the button finishes it.
    if (!MainSingleton::canGetDaily && !daily::openRoll()) {
        game::tell(N_("Daily roll"), N_("Your next roll is not ready yet."));
        return;
    }
    engine::loadScene(names::kRollScene);
}
void MainButtons::dailyOverride() {
    engine::loadScene(names::kRollScene);
}

void MainButtons::openLink(const std::string& url, std::function<void()> onOpened) {
    if (url.empty()) return;
    // Listed before the answer is known, so links that fail to open are here as well; empty ones
    // are not.
    requestedUrls->push_back(url);
    // The answer may come after the button is gone, so the callback holds its own copies and
    // nothing of the button.
    engine::Engine::current().urlOpener().open(url, [url, onOpened](bool opened) {
        if (opened) {
            // Calling an empty std::function throws, and the default is empty.
            if (onOpened) onOpened();
            return;
        }
        // The player can still get there: the link is on the clipboard.
        engine::setClipboardText(url);
        engine::log("LINK NOT OPENED");
        game::tell(N_("Link did not open"), N_("It is copied: paste it into a browser."));
    });
}

void MainButtons::openMakerSite() {
    openLink(makerSite);
}
void MainButtons::openSocialPage() {
    openLink(socialPage);
}
void MainButtons::openRateUs() {
    openLink(rateUsAddress);
}
void MainButtons::openFollowPage() {
    openLink(followPage);
}
void MainButtons::leaderboard() {
    AnalyticsEventControl::Raise("button_leaderboard_clicked");
    game::askScreen(model::Screen::Leaderboard);
}

void MainButtons::rate() {
    // Only a page that really opened counts as rated; otherwise the prompt stays to choose again.
    engine::GameObject* prompt = gameObject().parent();
    // A handle, not the pointer: if the prompt is gone by then, hiding it is skipped and the
    // rating is still stored.
    const engine::Handle promptHandle = prompt ? prompt->handle() : engine::Handle{};
    // The context outlives the buttons, which may be gone when the link answers.
    openLink(storePage, [promptHandle, c = ctx] {
        if (engine::GameObject* p = promptHandle.get()) p->setActive(false);
        c->profile.set(model::ProfileKey::RateUs, 7);
        c->profile.flush();
    });
}
void MainButtons::cancelRate() {
    hideParent(gameObject());
    ctx->profile.set(model::ProfileKey::RateUs, 7);
}
void MainButtons::laterRate() {
    hideParent(gameObject());
    ctx->profile.set(model::ProfileKey::RateUs, 0);
}

void MainButtons::watchAndWin() {
    MainSingleton::showRewarded = true;
}
void MainButtons::watchAd() {
    MainSingleton::showRewardedRandom = true;
    MainSingleton::showRewarded = true;
}
void MainButtons::gift() {
    AnalyticsEventControl::Raise("gift_clicked");
    MainSingleton::showRewardedRandom = true;
    MainSingleton::showRewarded = true;
}

std::string MainButtons::MyEscapeURL(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Goes byte by byte, so a UTF-8 é, bytes C3 A9, becomes %C3%A9. The bytes have to be unsigned:
    // where char is signed, those above 127 would be negative and index outside hex.
    for (unsigned char c : url) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += "%20";
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void MainButtons::SendEmail() {
    const engine::DeviceInfo d = engine::deviceInfo();
    const std::string subject = MyEscapeURL("Hello");
    // Encoded before it is joined to the link: a raw & in a device name would end the body there
    // and begin another field.
    const std::string body =
        MyEscapeURL("INFO\r\nDevice : " + d.deviceName + "\nOS : " + d.operatingSystem +
                    "\nCPU : " + d.processorType + "\nGPU : " + d.graphicsDeviceName +
                    "\nRAM : " + std::to_string(d.systemMemoryMB) +
                    "\nGPURAM : " + std::to_string(d.graphicsMemoryMB));
    openLink("mailto:" + contactAddress + "?subject=" + subject + "&body=" + body);
}

namespace {
// The power-up offer is a question of its own: back answers it, as its CLOSE does.
bool closePowerupOffer() {
    engine::GameObject* offer = engine::find("MENU_BUYPOWER");
    // An offer under a hidden parent does not count as open, or it would swallow a back press with
    // nothing to see.
    if (!offer || !offer->activeInHierarchy()) return false;
    offer->setActive(false);
    return true;
}
}  // namespace

void AndroidHandleControl::update() {
    const auto& in = engine::input();
    const bool back = in.getKeyDown(engine::Key::Back);
    if (!back && !in.getKeyDown(engine::Key::Escape)) return;
    // Escape put a key-steered piece back: that was all it meant.
    if (camera_link::pieceSteered() || camera_link::backTakenThisFrame()) return;
    // Escape without the back key (a script, a keyboard of its own) still closes the offer.
    if (!back) {
        // Ends here whether or not an offer was open: Escape alone never gets to the quit dialog.
        closePowerupOffer();
        return;
    }
    this->back();
}

// One press does one step: it closes the offer, or else opens the dialog, or else, with the dialog
// already open, leaves the game or quits. With no dialog object the first press goes straight to
// that last step.
void AndroidHandleControl::back() {
    if (closePowerupOffer()) return;
    engine::GameObject* dialog = backMenu.get();
    if (dialog && !dialog->activeInHierarchy()) {
        if (engine::GameObject* t = backMenuTitle.get())
            if (auto* l = t->getComponent<engine::Label>())
                l->text =
                    MainCubeCreate::gameStarted ? N_("Leave this game?") : N_("Quit Zentrel?");
        dialog->setActive(true);
        return;
    }
    if (!MainCubeCreate::gameStarted) {
        engine::log("QUITTING");
        engine::Engine::current().requestQuit();
        return;
    }
    returnToMenu();
}
