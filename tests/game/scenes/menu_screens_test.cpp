// The menus as a player reads them: a settings row's look says ON or OFF, the steppers stay on
// the card, the best scores replace the settings while they show, and the keyboard's focus ring
// sits on the button it names; the colour-help offer waits for the board before its time runs.
#include <gtest/gtest.h>

#include "../puzzle/puzzle_fixture.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/store.h"
#include "engine/time.h"
#include "game/menus/main_buttons.h"
#include "game/menus/menu_keys.h"
#include "game/menus/theme_color_control.h"

namespace {

class MenuScreens : public PuzzleFixture {
  protected:
    void openSettings() {
        click("btnSettings");
        h.frames(5);
        ASSERT_TRUE(h.object("SETTINGS").activeInHierarchy());
    }
    glm::vec4 tint(const char* row) { return h.component<engine::Sprite>(row).color; }
    bool shown(const char* name) {
        engine::GameObject* o = h.engine.findIncludingInactive(name);
        return o && o->activeInHierarchy();
    }
};

TEST_F(MenuScreens, ASwitchRowLooksOnOrOffAndChangesWithItsClick) {
    openSettings();
    const glm::vec4 on = ThemeColorControl::applied()[3];
    // One stored on, one stored off: each looks as it reads, and a click swaps them.
    const glm::vec4 background = engine::Camera::main()->backgroundColor;
    for (const char* row : {"btnVsync", "btnReducedMotion", "btnLight"}) {
        SCOPED_TRACE(row);
        const auto caption = [&] {
            return h.component<engine::Label>(std::string("lbl") + row).text;
        };
        const bool wasOn = caption().ends_with(": ON");
        EXPECT_EQ(tint(row) == on, wasOn);
        click(row);
        h.frames(2);
        EXPECT_EQ(caption().ends_with(": ON"), !wasOn);
        EXPECT_EQ(tint(row) == on, !wasOn);
        EXPECT_NE(tint(row), glm::vec4(0)) << "still drawn";
    }
    EXPECT_EQ(engine::Camera::main()->backgroundColor, background) << "the theme keeps its colour";
}

// LIGHT is kept in the store, lights the board of the next game and of one already in play.
TEST_F(MenuScreens, LightIsStoredAndLightsTheBoard) {
    openSettings();
    click("btnLight");
    h.frames(2);
    EXPECT_EQ(engine::prefs().getInt("dayornight"), 1);
    startGame();
    EXPECT_EQ(control().mainCubeMaterial->color, glm::vec4(1));
    h.engine.findIncludingInactive("btnLight")->getComponent<MainButtons>()->toggleLight();
    h.frames(2);
    EXPECT_EQ(engine::prefs().getInt("dayornight"), 0);
    EXPECT_NE(control().mainCubeMaterial->color, glm::vec4(1));
}

TEST_F(MenuScreens, SteppersStayInsideTheCard) {
    openSettings();
    const float card = h.component<engine::Sprite>("SETTINGS_card").width;
    for (const char* b : {"btnVolumeUp", "btnVolumeDown", "btnEffectsUp", "btnEffectsDown"}) {
        const float x = h.object(b).transform().localPosition().x;
        const float w = h.component<engine::Sprite>(b).width;
        EXPECT_LE(std::abs(x) + w / 2, card / 2 - 40) << b;
    }
}

TEST_F(MenuScreens, BestScoresHideTheSettingsUntilTheirBackBringsThemAgain) {
    openSettings();
    click("btnLeaderboard");
    h.frames(5);
    EXPECT_TRUE(shown("LEADERBOARD"));
    EXPECT_FALSE(shown("SETTINGS")) << "one card, one BACK";
    click("btnLeaderboardBack");
    h.frames(5);
    EXPECT_FALSE(shown("LEADERBOARD"));
    EXPECT_TRUE(shown("SETTINGS"));
    // And again: the second time opens over the settings as the first did.
    click("btnLeaderboard");
    h.frames(5);
    EXPECT_FALSE(shown("SETTINGS"));
    click("btnLeaderboardBack");
    h.frames(5);
    EXPECT_TRUE(shown("SETTINGS"));
    click("btnSettingsBack");
    h.frames(5);
    EXPECT_FALSE(shown("SETTINGS"));
    EXPECT_TRUE(shown("MAINMENU") || h.object("btnPlay").activeInHierarchy());
}

TEST_F(MenuScreens, TheFocusRingOutlinesTheFocusedButtonOverIt) {
    // Pills on the main menu, then the round gear and the settings' rows.
    auto* keys = &h.component<MenuKeys>("MenuKeys");
    for (int step = 0; step < 6; ++step) {
        h.key(engine::Key::Tab);
        h.frames(2);
        engine::GameObject* f = keys->focused();
        ASSERT_NE(f, nullptr);
        SCOPED_TRACE(f->name);
        const auto& ring = h.component<engine::Sprite>("FocusRing");
        const auto& button = *f->getComponent<engine::Sprite>();
        ASSERT_TRUE(h.object("FocusRing").activeInHierarchy());
        EXPECT_EQ(ring.canvasCenter(), button.canvasCenter());
        EXPECT_GE(ring.canvasSize().x, button.canvasSize().x);
        EXPECT_GE(ring.canvasSize().y, button.canvasSize().y);
        EXPECT_LE(ring.canvasSize().y, button.canvasSize().y + 30) << "round it, not far off";
        EXPECT_GT(ring.depth, button.depth) << "drawn where it is seen";
        EXPECT_EQ(ring.color.w, 1.0f);
    }
}

TEST_F(MenuScreens, TheColourHelpOfferCountsItsSecondsOnlyOnceTheBoardStands) {
    startPlay(true);
    h.frames(2);
    ASSERT_TRUE(shown("btnColourHelpOffer"));
    const double start = engine::time().time;
    ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 30.0));
    const double building = engine::time().time - start;
    ASSERT_GT(building, 1.0) << "a build this short would not show the fault";
    EXPECT_TRUE(shown("btnColourHelpOffer")) << "still there when the board is ready";
    h.seconds(7.5);
    EXPECT_TRUE(shown("btnColourHelpOffer")) << "its 8 s start with the board";
    h.seconds(1.0);
    EXPECT_FALSE(shown("btnColourHelpOffer"));
    EXPECT_FALSE(engine::prefs().getInt("colourHelpOffered")) << "unanswered: offered again";
}

TEST_F(MenuScreens, TheColourHelpOfferGoesWhenTheGameEnds) {
    startPlay(true);
    ASSERT_TRUE(h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 30.0));
    ASSERT_TRUE(shown("btnColourHelpOffer"));
    h.engine.findIncludingInactive("GAMEOVER")->setActive(true);
    h.frames(2);
    EXPECT_FALSE(shown("btnColourHelpOffer")) << "not through the game-over card";
}

// However wide the window, a dim leaves no strip of the screen under it bright or tappable.
TEST_F(MenuScreens, DimsCoverTheWholeOfAWideWindow) {
    engine::input().setScreenSize(4000, 600);
    h.frames(2);
    click("btnSettings");
    h.frames(5);
    const glm::vec2 corners[] = {engine::ui().screenToCanvas({0, 0}),
                                 engine::ui().screenToCanvas({4000, 600})};
    ASSERT_GT(corners[1].x - corners[0].x, 8000) << "wider than the portrait canvas by far";
    for (const char* dialog : {"SETTINGS", "GAMEOVER", "VIDEO"}) {
        SCOPED_TRACE(dialog);
        engine::GameObject* d = h.engine.findIncludingInactive(dialog);
        ASSERT_NE(d, nullptr);
        const auto& dim = *d->getComponent<engine::Sprite>();
        for (glm::vec2 c : corners) {
            EXPECT_LT(std::abs(c.x - dim.canvasCenter().x), dim.canvasSize().x / 2);
            EXPECT_LT(std::abs(c.y - dim.canvasCenter().y), dim.canvasSize().y / 2);
        }
    }
    engine::input().setScreenSize(540, 960);
}

}  // namespace
