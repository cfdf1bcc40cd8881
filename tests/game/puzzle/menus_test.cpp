// The buttons a player needs around a game: play, the mode switch, replay, home, the back key.
#include "engine/store.h"
#include "engine/ui.h"
#include "game/core/game_state.h"
#include "game/menus/main_buttons.h"
#include "game/model/preview.h"
#include "game/pieces/fit_net.h"
#include "game/reports/analytics_event_control.h"
#include "game/rewards/main_singleton.h"
#include "puzzle_fixture.h"

namespace {

// Taps widgets by name and presses Back or G, then checks label texts, active screens, stored
// preferences and raised analytics events. A tap goes to a screen position, so a widget lying on
// top can take it from the one named, which the rate prompt test relies on. G ends the running
// game and brings up the game-over screen. Tests that need several starting states clear the
// class-wide values, write the preferences, load the scene and then start a game, in that order,
// so that the new scene finds the prepared values.
class Menus : public PuzzleFixture {
  protected:
    std::string caption() { return h.component<engine::Label>("lblDificulty").text; }
};

TEST_F(Menus, ModeButtonSwitchesTheModeAndItsCaption) {
    EXPECT_EQ(caption(), "Normal");
    EXPECT_FALSE(h.object("colorBars").activeSelf());
    click("btnDifficulty");
    EXPECT_TRUE(MainSingleton::colorGameMode());
    EXPECT_EQ(caption(), "Rubic");
    EXPECT_TRUE(h.object("colorBars").activeSelf());
    // The mode was switched just before, so the board must be the colour game's 5 x 5 x 5 = 125
    // cells and not the normal 27.
    click("btnPlay");
    ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 10.0));
    EXPECT_EQ(builder().allCubes->size(), 125u) << "the play button starts the selected mode";
    EXPECT_TRUE(raised("button_playRubik_clicked"));
}

TEST_F(Menus, ReplayAfterAColourGameOverStartsAColourGameAtOnce) {
    startGame(true);
    h.key(engine::Key::G);
    h.seconds(0.2);
    ASSERT_TRUE(match().gameover());
    ASSERT_TRUE(h.object("GAMEOVER").activeSelf());
    click("btnGAMEOVER");
    h.frames(2);
    EXPECT_EQ(engine::prefs().getInt("restartButton"), 0)
        << "the new board's builder took the request";
    // Waiting for the builder to go idle as well as for the start flag makes sure the cells are
    // counted on a finished board.
    ASSERT_TRUE(h.runUntil([&] { return MainCubeCreate::gameStarted && !builder().busy(); }, 10.0));
    EXPECT_FALSE(match().gameover());
    EXPECT_EQ(builder().allCubes->size(), 125u);
    EXPECT_TRUE(game::session().colour());
    EXPECT_TRUE(raised("button_gameoverRubik_clicked"));
}

// What sits below the scene asks it on the event queue; the scene serves each request in the
// frame it was raised, and a notice is taken back only under its own title.
TEST_F(Menus, RequestsFromBelowAreServedByTheSceneInTheirFrame) {
    auto shown = [&](const char* name) {
        engine::GameObject* o = h.engine.findIncludingInactive(name);
        return o && o->activeInHierarchy();
    };
    auto title = [&] { return h.component<engine::Label>("NOTICE_title").text; };
    game::askScreen(model::Screen::Leaderboard);
    EXPECT_FALSE(shown("LEADERBOARD")) << "a request, not a call";
    h.frames(1);
    EXPECT_TRUE(shown("LEADERBOARD"));

    game::tell("Daily roll", "Your next roll is not ready yet.");
    h.frames(1);
    ASSERT_TRUE(shown("NOTICE"));
    EXPECT_EQ(title(), "Daily roll");
    game::untell("No video");
    h.frames(1);
    EXPECT_TRUE(shown("NOTICE")) << "another title takes back nothing";
    game::untell("Daily roll");
    h.frames(1);
    EXPECT_FALSE(shown("NOTICE"));

    game::askPlay(true);
    h.frames(1);
    EXPECT_TRUE(MainSingleton::colorGameMode());
    EXPECT_TRUE(raised("button_playRubik_clicked"));
    ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 10.0));
    EXPECT_EQ(builder().allCubes->size(), 125u);
}

// The rate prompt comes over the game-over screen at the fifth game over: it is drawn above it,
// and the game-over buttons under its dim take no taps until it is closed.
TEST_F(Menus, TheRatePromptCoversTheGameOverScreen) {
    // The game over below raises the count from 4 to 5, the value that brings up the prompt.
    engine::prefs().setInt("rateus", 4);
    startGame();
    h.key(engine::Key::G);
    h.seconds(0.5);
    ASSERT_TRUE(h.object("GAMEOVER").activeSelf());
    ASSERT_TRUE(h.object("RATEMENU").activeSelf());
    EXPECT_GT(h.component<engine::Sprite>("RATEMENU").depth,
              h.component<engine::Sprite>("btnGAMEOVER").depth);
    // The same button is tapped again once the prompt is closed. That second tap shows that the
    // prompt held this one back, and not that the button is dead.
    click("btnHome");
    h.frames(2);
    EXPECT_TRUE(MainCubeCreate::gameStarted) << "MENU under the prompt took the tap";
    EXPECT_TRUE(h.object("GAMEOVER").activeSelf());
    click("btnLaterRate");
    h.frames(2);
    EXPECT_FALSE(h.object("RATEMENU").activeSelf());
    click("btnHome");
    h.frames(2);
    EXPECT_FALSE(MainCubeCreate::gameStarted) << "with the prompt gone, MENU goes home";
}

TEST_F(Menus, HomeKeepsTheSavedGameAndSelectsNormalMode) {
    startGame(true);
    h.engine.pauseApp(true);  // saves the colour game
    h.engine.pauseApp(false);
    // The saved size is the edge length, 5 for a colour board. It is checked again after going
    // home, because leaving must not wipe the save.
    ASSERT_EQ(engine::prefs().getInt("savedSizeColor"), 5);
    click("btnPause");  // a button of the play screen: the event only
    EXPECT_TRUE(raised("button_pause_clicked"));
    returnToMenu();
    h.frames(2);
    EXPECT_FALSE(MainSingleton::colorGameMode());
    EXPECT_FALSE(MainCubeCreate::gameStarted);
    EXPECT_EQ(caption(), "Normal");
    EXPECT_EQ(engine::prefs().getInt("savedSizeColor"), 5);
}

TEST_F(Menus, BackKeyOpensTheDialogThenQuitsOrReturnsToTheMenu) {
    // Looks the label up at each call, so it reads the current scene's title after the reload
    // further down.
    auto title = [this] { return h.component<engine::Label>("QUITMENU_title").text; };
    h.key(engine::Key::Back);
    EXPECT_TRUE(h.object("QUITMENU").activeSelf());
    EXPECT_EQ(title(), "Quit Zentrel?");
    EXPECT_FALSE(h.engine.quitRequested());
    // Back pressed with the dialog open counts as its yes.
    h.key(engine::Key::Back);
    EXPECT_TRUE(h.engine.quitRequested()) << "no game on the board: the second press quits";

    // With a game on the board the second press returns to the menu instead.
    engine::resetAllClassWide();
    // Starts again from a fresh scene, as the first half has already asked the engine to quit.
    h.engine.loadScene(names::kScene1);
    h.frames(1);
    startGame();
    h.key(engine::Key::Back);
    EXPECT_EQ(title(), "Leave this game?") << "yes goes back to the menu, not out of the app";
    h.key(engine::Key::Back);
    h.frames(2);
    EXPECT_FALSE(MainCubeCreate::gameStarted);
    EXPECT_TRUE(h.object(names::kMainMenu).transform().localScale().x > 0.9f);
}

TEST_F(Menus, GameOverScreenShowsScoresKeepsTheBestAndAsksForARatingAtTheFifth) {
    // The first case beats the best and reaches the fifth game over, 4 + 1. The second only equals
    // the best, which is no new highscore, and its count goes from 7 to 8, which brings no prompt.
    struct Case {
        float best, score;
        int rateus;
        bool newBest, prompt;
    } cases[] = {{1000, 1234, 4, true, true}, {1234, 1234, 7, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        engine::resetAllClassWide();
        // Stored before the scene loads and the game starts, so this game is measured against the
        // prepared best.
        engine::prefs().setFloat("highScore", c.best);
        engine::prefs().setInt("rateus", c.rateus);
        h.engine.loadScene(names::kScene1);
        h.frames(1);
        startGame();
        // The score is set directly, so the result does not depend on any moves; G then ends the
        // game with it.
        game::session().score = c.score;
        h.key(engine::Key::G);
        h.frames(2);
        EXPECT_TRUE(h.object("GAMEOVER").activeSelf());
        EXPECT_EQ(h.component<engine::Label>("lblCurrentGameOver").text,
                  std::to_string(int(c.score)));
        EXPECT_EQ(h.component<engine::Label>("lblHighGameOver").text, std::to_string(int(c.best)))
            << "the best as it was before this game";
        EXPECT_EQ(h.component<engine::Label>("lblGameOverVsHighScore").text,
                  c.newBest ? "New Highscore" : "");
        EXPECT_EQ(h.component<engine::Label>("lblBestCaption").text,
                  c.newBest ? "PREVIOUS BEST" : "BEST")
            << "beside a new best, the old one says what it is";
        // The store already holds the new best while the label above still shows the old one: 1234
        // against 1000 in the first case.
        EXPECT_FLOAT_EQ(engine::prefs().getFloat("highScore"), c.newBest ? c.score : c.best);
        EXPECT_EQ(engine::prefs().getInt("rateus"), c.rateus + 1);
        EXPECT_EQ(h.object("RATEMENU").activeSelf(), c.prompt);
    }
}

// The trophy carries the mode's best, the star the lines left before the board grows.
TEST_F(Menus, TopBarNumbersShowTheBestAndTheLinesToTheNextGrowth) {
    // A new normal board grows after 8 lines, so 3 done leave 8 - 3 = 5. A colour game starts at
    // full size and has no growth to count down to. Its best comes from a key of its own, hence 77
    // and not 1,234.
    struct Case {
        bool colour;
        int linesDone;
        const char* best;
        const char* lines;
    } cases[] = {{false, 0, "1,234", "8 TO GROW"},
                 {false, 3, "1,234", "5 TO GROW"},
                 {true, 0, "77", "MAX SIZE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.colour ? "colour " : "normal ") + std::to_string(c.linesDone));
        engine::resetAllClassWide();
        engine::prefs().setFloat("highScore", 1234);
        engine::prefs().setFloat("highscoreRubic", 77);
        h.engine.loadScene(names::kScene1);
        h.frames(1);
        startGame(c.colour);
        // Set after the start, with one frame for the label to follow.
        game::session().successCounter = c.linesDone;
        h.frames(1);
        EXPECT_EQ(h.component<engine::Label>("lblBestTop").text, c.best);
        EXPECT_EQ(h.component<engine::Label>("lblLinesTop").text, c.lines);
    }
}

}  // namespace

namespace {

// Walks the tree depth first, adding an object's own button before those of its children. It
// appends to out, so one list can gather several roots.
void collectButtons(engine::GameObject& o, std::vector<MainButtons*>& out) {
    if (auto* b = o.getComponent<MainButtons>()) out.push_back(b);
    for (engine::GameObject* c : o.children()) collectButtons(*c, out);
}

// The screens of the power-up offer and of a won reward exist with their buttons; until videos
// come, asking for one says so instead of doing nothing.
TEST_F(Menus, WithNoVideoReadyTheVideoButtonsSaySoAndTheRewardPanelCloses) {
    startGame();
    for (const char* name : {"btnWatchAndWin", "btnWatchAd"}) {
        SCOPED_TRACE(name);
        // The offer is opened by hand, as nothing in this game has brought it up. It is closed
        // again at the end of the round, so both buttons are tried from the same state.
        h.object("MENU_BUYPOWER").setActive(true);
        click(name);
        h.frames(2);
        // The flag is a request that falls back to false once handled, even when there is no video
        // to show.
        EXPECT_FALSE(MainSingleton::showRewarded) << "the request was served";
        ASSERT_TRUE(h.object("NOTICE").activeSelf());
        EXPECT_EQ(h.component<engine::Label>("lblNotice").text,
                  "No video is ready. Try again soon.");
        click("btnNoticeOk");
        EXPECT_FALSE(h.object("NOTICE").activeSelf());
        h.object("MENU_BUYPOWER").setActive(false);
    }
    h.object("MENU_RECEIVED").setActive(true);
    click("confirmReceived");
    EXPECT_FALSE(h.object("MENU_RECEIVED").activeSelf());
}

// A button built without its action would take the press and do nothing.
TEST_F(Menus, EveryMenuButtonOfTheSceneHasAnAction) {
    std::vector<MainButtons*> buttons;
    for (engine::GameObject* root : h.engine.roots()) collectButtons(*root, buttons);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(buttons.empty());
    for (MainButtons* b : buttons) EXPECT_TRUE(b->action) << b->gameObject().name;
}

// END GAME brings the menu back in colour mode with the nets drawn for that mode; switched to
// normal over the same hand, they must show every face each shape fits, not the colour's one.
TEST_F(Menus, FitMapsFollowTheModeSwitchAfterAColourGame) {
    startGame(true);
    click("btnPause");
    h.seconds(0.5);
    click("btnMainMenu");
    h.seconds(5.0);
    click("btnDifficulty");
    h.frames(2);
    ASSERT_FALSE(game::session().colour());
    const std::array<unsigned, 3> fits = model::fitMap(game::session());
    const char* slots[3] = {names::kSlot1, names::kSlot2, names::kSlot3};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(h.component<FitNet>(slots[i]).shownFaces(), fits[i]) << slots[i];
}

}  // namespace
