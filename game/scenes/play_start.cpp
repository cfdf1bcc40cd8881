/*
 * Swaps the menu for the board and serves requests that reach the scene as events. A full start
 * goes through startPlay, which records the mode, runs startPlaySequence and reports the click; a
 * sequence request skips the mode and the report. SceneRequests turns each event into one of these
 * calls, a menu opening or a notice. Objects are found by name on every run and a missing one is
 * skipped, except "Script", without which a start does nothing.
 */
#include "game/scenes/play_start.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/settings.h"
#include "game/menus/theme_color_control.h"
#include "game/pieces/main_control.h"
#include "game/pieces/swipe_button.h"
#include "game/play/match_control.h"
#include "game/play/save_game_system.h"
#include "game/reports/analytics_event_control.h"
#include "game/rewards/main_singleton.h"
#include "game/scenes/leaderboard_menu.h"
#include "game/scenes/notice_screen.h"
#include "game/scenes/theme_menu.h"

void startPlaySequence(bool colourSequence) {
    // Looked up before anything changes: without "Script" the menu stays up, rather than giving
    // way to a board that nothing runs.
    engine::GameObject* script = engine::find(names::kScript);
    if (!script) return;
    if (auto* c = script->getComponent<MainCubeCreate>()) c->setEnabled(true);
    if (auto* c = script->getComponent<MainControl>()) c->setEnabled(true);
    if (auto* c = script->getComponent<MatchControl>()) c->setEnabled(true);
    if (auto* c = script->getComponent<SaveGameSystem>()) c->setEnabled(true);
    if (engine::GameObject* m = engine::find(names::kMainMenu))
        if (auto* t = m->getComponent<engine::TweenScale>()) t->playForward();
    if (engine::GameObject* g = engine::find(names::kGameplay))
        if (auto* t = g->getComponent<engine::TweenScale>()) t->playReverse();
    // The board takes the menu cube's place.
    if (engine::GameObject* cube = engine::find("MenuCubeTilt")) cube->setActive(false);
    // The offer appears only in a colour game, and only while it was never made and the help is
    // still off. The lookup includes inactive objects because this call is what wakes the button.
    if (colourSequence && !settings::colourHelpOffered() && !settings::colourHelp())
        if (engine::GameObject* o =
                engine::Engine::current().findIncludingInactive("btnColourHelpOffer"))
            o->setActive(true);
    if (colourSequence)
        for (engine::GameObject* o : engine::findWithTag(tags::kSwipeButton))
            if (auto* sb = o->getComponent<SwipeButton>()) sb->GiveColors();
}

void startPlay(bool colourMode) {
    engine::GameObject* script = engine::find(names::kScript);
    // Checked here as well as in the sequence, so that a failed start neither changes the mode nor
    // reports a click.
    if (!script) return;
    // As the Play button does it, with the mode chosen first.
    MainSingleton::setColorGameMode(colourMode);
    ThemeColorControl::toggleBG = true;
    // The mode is already stored by now, so components enabled in here can read the right one.
    startPlaySequence(colourMode);
    AnalyticsEventControl::Raise(colourMode ? "button_playRubik_clicked" : "button_play_clicked");
}

void SceneRequests::awake() {
    game::listen(*this, [](const model::Event& e) {
        using T = model::EventType;
        switch (e.type) {
            case T::PlayAsked:
                startPlay(e.extra == 1);
                break;
            case T::PlaySequenceAsked:
                startPlaySequence(e.extra == 1);
                break;
            case T::ScreenAsked:
                // The event carries the screen as a number; one that is neither of these two opens
                // nothing.
                if (model::Screen(e.value) == model::Screen::Themes) theme_menu::open();
                if (model::Screen(e.value) == model::Screen::Leaderboard) leaderboard_menu::open();
                break;
            case T::TellAsked:
                notice_screen::show(std::string(e.name), std::string(e.text));
                break;
            case T::UntellAsked:
                notice_screen::dismiss(std::string(e.name));
                break;
            default:
                break;
        }
    });
    // Must follow listen: events queued during the build would otherwise be delivered before this
    // listener exists.
    game::deliverEvents();
}
