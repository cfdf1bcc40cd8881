#include "game/scenes/main_menu.h"

#include <string>

#include "engine/i18n.h"
#include "engine/ui.h"
#include "game/core/colors.h"
#include "game/core/names.h"
#include "game/menus/daily_puzzle_control.h"
#include "game/menus/main_buttons.h"
#include "game/menus/theme_color_control.h"
#include "game/reports/analytics_event_control.h"
#include "game/scenes/settings_menu.h"
#include "game/scenes/store_notice.h"
#include "game/scenes/theme_menu.h"
#include "game/scenes/ui_kit.h"

using namespace kit;

namespace {

void addTitles(engine::GameObject& menu) {
    engine::GameObject& title = uiObject("lblTitle", &menu, {0, 640});
    // Between the corner buttons, so a longer name is set smaller rather than under them.
    label(title, "Zentrel", 170, true, 3).width = 740;
    title.addComponent<LabelColorControl>();
    engine::GameObject& sub = uiObject("lblTagline", &menu, {0, 500});
    label(sub, N_("a 3D block puzzle"), 48, false, 3);
    sub.addComponent<LabelColorControl>();
    // The best score of the selected mode; the power-ups controller keeps its number. Spaced so
    // that at the largest text size the caption and the number still stand apart.
    engine::GameObject& bestCaption = uiObject("lblBestMainCaption", &menu, {0, 440});
    label(bestCaption, N_("BEST"), 34, false, 3);
    bestCaption.addComponent<LabelColorControl>();
    engine::GameObject& best = uiObject("BestScoreMain", &menu, {0, 368});
    label(best, "0", 60, true, 3);
    best.addComponent<LabelColorControl>();
}

void addPlayAndMode(engine::GameObject& menu, const std::vector<glm::vec4>& theme) {
    bind(menuButton("btnPlay", &menu, {0, -330}, {600, 190}, theme[3], N_("PLAY"), 92),
         &MainButtons::play);
    // The day's puzzle: the same shapes for every player, one scored try a day.
    engine::GameObject& daily =
        menuButton("btnDailyPuzzle", &menu, {-410, -560}, {170, 130}, theme[2], N_("DAILY"), 38);
    bind(daily, [](MainButtons&) { DailyPuzzleControl::startToday(); });
    // So short a pill shows only 134 units of its 170, its ends round: a longer word is set
    // smaller within them (two lines would touch its rim).
    daily.getComponentInChildren<engine::Label>()->width = 124;
    engine::GameObject& modeBtn =
        menuButton("btnDifficulty", &menu, {0, -560}, {600, 140}, glm::vec4(1), "");
    engine::GameObject& modeLbl = uiObject("lblDificulty", &modeBtn, {0, 0});
    auto& modeCaption = label(modeLbl, N_("Normal"), 60, true, 6);
    modeCaption.color = {0.06f, 0.07f, 0.16f, 1};
    engine::GameObject& bars = uiObject("colorBars", &menu, {0, -680});
    for (int c = 1; c <= 6; ++c) {
        engine::GameObject& bar =
            uiObject("colorBar" + std::to_string(c), &bars, {-225.0f + 90.0f * float(c - 1), 0});
        glm::vec4 col;
        colors::ofNumber(c, col);
        sprite(bar, "disc", 56, 56, 4).color = col;
    }
    auto& modeButtons = bind(modeBtn, &MainButtons::switchMode);
    modeButtons.lblDificulty = modeLbl.handle();
    modeButtons.colorBars = bars.handle();
    engine::GameObject& hint = uiObject("lblModeHint", &menu, {0, -790});
    label(hint, N_("tap to switch mode"), 38, false, 3);
    hint.addComponent<LabelColorControl>();
}

void addStoreNotice(engine::GameObject& menu) {
    // The play screen's notice, said here too: a copy that cannot save must say so before a
    // game is started in it.
    engine::GameObject& notice = uiObject("lblStoreNoticeMenu", &menu, {0, -870});
    auto& noticeLabel = label(notice, "", 30, false, 3);
    noticeLabel.width = 1000;
    noticeLabel.height = 44;
    notice.addComponent<LabelColorControl>();
    notice.addComponent<StoreNotice>();
}

void addSettingsAndThemes(engine::GameObject& menu) {
    engine::GameObject& gear = uiObject("btnSettings", &menu, {440, 860});
    // Its tint, like the mode button's and the palette's, comes from the theme as it wakes.
    sprite(gear, "icon:settings", 110, 110, 3);
    gear.addComponent<engine::Button>();
    bind(gear, [](MainButtons&) {
        AnalyticsEventControl::Raise("button_settings_clicked");
        settings_menu::open(nullptr);
    });
    engine::GameObject& palette = uiObject("btnTheme", &menu, {-440, 860});
    sprite(palette, "icon:palette", 110, 110, 3);
    palette.addComponent<engine::Button>();
    bind(palette, [](MainButtons&) {
        AnalyticsEventControl::Raise("button_theme_clicked");
        theme_menu::open();
    });
}

void addDailyRoll(engine::GameObject& menu, const std::vector<glm::vec4>& theme) {
    // The daily roll's button on a disc of the theme's daily colour.
    engine::GameObject& daily = uiObject("btnDaily", &menu, {-440, 720});
    engine::GameObject& dailyBG = uiObject("dailyrewardBG", &daily, {0, 0});
    // Fills round like a clock face over a faint one while the next roll comes nearer.
    engine::GameObject& dailyTrack = uiObject("dailyrewardTrack", &daily, {0, 0});
    sprite(dailyTrack, "disc", 110, 110, 2).color = theme[8] * glm::vec4(1, 1, 1, 0.3f);
    auto& dailyDisc = sprite(dailyBG, "disc", 110, 110, 3);
    dailyDisc.color = theme[8];
    dailyDisc.fillRadial = true;
    sprite(daily, "icon:daily", 80, 80, 4).color = kInk;
    daily.addComponent<engine::Button>();
    bind(daily, &MainButtons::daily);
    // The first free roll's button: the daily roll shows it when that roll is due.
    engine::GameObject& firstRoll =
        menuButton("btnDailyOverride", &menu, {0, 860}, {300, 100}, theme[8], N_("FREE ROLL"), 40);
    bind(firstRoll, &MainButtons::dailyOverride);
    firstRoll.setActive(false);
}

// Straight into a colour game, whatever mode is selected.
void addColourPlay(engine::GameObject& menu, const std::vector<glm::vec4>& theme) {
    engine::GameObject& colourPlay = uiObject("btnPlayColor", &menu, {410, -560});
    sprite(colourPlay, "icon:play", 130, 130, 4).color = theme[4];
    colourPlay.addComponent<engine::Button>();
    bind(colourPlay, &MainButtons::playColour);
}

}  // namespace

void buildMainMenu(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    engine::GameObject& menu = screen(names::kMainMenu, &uiRoot, true);
    addTitles(menu);
    addPlayAndMode(menu, theme);
    addStoreNotice(menu);
    addSettingsAndThemes(menu);
    addDailyRoll(menu, theme);
    addColourPlay(menu, theme);
}
