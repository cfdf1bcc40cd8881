#include "game/scenes/game_over_dialog.h"

#include "engine/i18n.h"
#include "engine/ui.h"
#include "game/menus/main_buttons.h"
#include "game/menus/share_control.h"
#include "game/scenes/online_board.h"
#include "game/scenes/ui_kit.h"

using namespace kit;

engine::GameObject& buildGameOverDialog(engine::GameObject& uiRoot,
                                        const std::vector<glm::vec4>& theme) {
    // Two cards, one above and one below the board, so the board that ended the game stays in
    // sight between them; a light dim still keeps taps off it. Rows are evenly spaced.
    engine::GameObject& over = uiObject("GAMEOVER", &uiRoot, {0, 0});
    sprite(over, "", kCoverAll, kCoverAll, 20).color = {0.01f, 0.02f, 0.06f, 0.25f};
    sprite(uiObject("GAMEOVER_card", &over, {0, 675}), "panel", 900, 470, 21);
    sprite(uiObject("GAMEOVER_card2", &over, {0, -705}), "panel", 900, 400, 21);
    // Its width caps what larger text does to it, within the card's top.
    label(uiObject("GAMEOVER_title", &over, {0, 835}), N_("GAME OVER"), 76, true, 22).width = 640;
    const glm::vec4 caption = {glm::vec3(onPanel(theme)), 0.75f};
    // Score and best side by side, each a caption over its number.
    auto column = [&](const char* captionName, const char* text, const char* numberName, float x) {
        // Apart enough for 150 % text.
        auto& c = label(uiObject(captionName, &over, {x, 750}), text, 44, false, 22);
        c.color = caption;
        c.width = 420;
        label(uiObject(numberName, &over, {x, 628}), "0", 120, true, 22).width = 420;
    };
    column("lblScoreCaption", N_("SCORE"), "lblCurrentGameOver", -210);
    column("lblBestCaption", N_("BEST"), "lblHighGameOver", 210);
    auto& vs = label(uiObject("lblGameOverVsHighScore", &over, {0, 505}), "", 56, true, 22);
    vs.color = theme[2];
    label(uiObject("lblPoints", &over, {0, -470}), "", 40, false, 22);
    engine::GameObject& dailyLine = uiObject("lblDailyLine", &over, {0, 405});
    auto& dailyText = label(dailyLine, "", 36, false, 22);
    dailyText.width = 880;
    dailyText.color = caption;
    dailyLine.setActive(false);
    dialogButton("btnGAMEOVER", over, -610, {640, 150}, theme[3], N_("PLAY AGAIN"), 70,
                 &MainButtons::playAgain);
    dialogButton("btnHome", over, -800, {420, 110}, {1, 1, 1, 0.85f}, N_("MENU"), 52,
                 &MainButtons::home);
    // Sharing, either side of MENU and well inside the card's edge.
    engine::GameObject& share = uiObject("btnShareTwit", &over, {315, -800});
    sprite(share, "icon:share", 84, 84, 25);
    share.addComponent<engine::Button>();
    bind(share, [](MainButtons&) { ShareControl::twitShare = true; });
    engine::GameObject& like = uiObject("btnShareFB", &over, {-315, -800});
    sprite(like, "icon:like", 84, 84, 25);
    like.addComponent<engine::Button>();
    bind(like, &MainButtons::openSocialPage);
    online_board::build(over);
    over.setActive(false);
    return over;
}
