#include "game/scenes/main_scene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/board/face_frame.h"
#include "game/board/main_cube_create.h"
#include "game/camera/decor.h"
#include "game/content/pictures.h"
#include "game/content/sounds.h"
#include "game/content/themes.h"
#include "game/core/colors.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/settings.h"
#include "game/meta/analytics_event_control.h"
#include "game/meta/daily_panel.h"
#include "game/meta/daily_puzzle_control.h"
#include "game/meta/fade_when_shown.h"
#include "game/meta/game_center_control.h"
#include "game/meta/loading_ad_control.h"
#include "game/meta/main_buttons.h"
#include "game/meta/main_singleton.h"
#include "game/meta/menu_keys.h"
#include "game/meta/powerups.h"
#include "game/meta/share_control.h"
#include "game/meta/splash_control.h"
#include "game/meta/store_notice.h"
#include "game/meta/theme_color_control.h"
#include "game/model/shapes.h"
#include "game/pieces/fit_net.h"
#include "game/pieces/main_control.h"
#include "game/pieces/shape_control.h"
#include "game/pieces/swipe_button.h"
#include "game/rules/match_control.h"
#include "game/rules/save_game_system.h"
#include "game/scenes/camera_rig.h"
#include "game/scenes/later_screens.h"
#include "game/scenes/leaderboard_menu.h"
#include "game/scenes/online_board.h"
#include "game/scenes/pause_menu.h"
#include "game/scenes/roll_scene.h"
#include "game/scenes/settings_menu.h"
#include "game/scenes/templates.h"
#include "game/scenes/theme_menu.h"
#include "game/scenes/ui_kit.h"

namespace kit {

engine::GameObject& uiObject(const std::string& name, engine::GameObject* parent, glm::vec2 pos) {
    engine::GameObject& o = engine::createObject(name, parent);
    o.layer = engine::kUiLayer;
    o.transform().setLocalPosition({pos, 0.0f});
    return o;
}

// Framed pictures (panels, slot backs, buttons) are sliced, so their rounded corners keep
// their shape at any size.
engine::Sprite& sprite(engine::GameObject& o, const std::string& name, float w, float h,
                       int depth) {
    auto& s = o.addComponent<engine::Sprite>();
    s.spriteName = name;
    s.width = w;
    s.height = h;
    s.depth = depth;
    s.sliceBorder = pictures::sliceBorderOf(name);
    return s;
}

// A screen shown at scale 1 and hidden at scale 0; playing its tween forward hides it.
engine::GameObject& screen(const std::string& name, engine::GameObject* root, bool shown) {
    engine::GameObject& o = uiObject(name, root, {0, 0});
    auto& t = o.addComponent<engine::TweenScale>();
    t.from = glm::vec3(1.0f);
    t.to = glm::vec3(0.0f);
    t.duration = 0.25f;
    t.setFactor(shown ? 0.0f : 1.0f);
    return o;
}

engine::Label& label(engine::GameObject& o, const std::string& text, float size, bool bold,
                     int depth) {
    auto& l = o.addComponent<engine::Label>();
    l.text = text;
    l.fontSize = size;
    l.bold = bold;
    l.width = 1000;
    l.height = size * 1.3f;
    l.depth = depth;
    return l;
}

// A rounded button with a caption.
engine::GameObject& menuButton(const std::string& name, engine::GameObject* parent, glm::vec2 pos,
                               glm::vec2 size, glm::vec4 tint, const std::string& caption,
                               float captionSize, int depth) {
    engine::GameObject& b = uiObject(name, parent, pos);
    auto& sp = sprite(b, "button", size.x, size.y, depth);
    sp.sliceScale = size.y / pictures::kButtonPixelHeight;
    sp.color = tint;
    b.addComponent<engine::Button>();
    if (!caption.empty()) {
        engine::GameObject& cap = uiObject("lbl" + name, &b, {0, 0});
        auto& l = label(cap, caption, captionSize, true, depth + 1);
        l.width = size.x;
        l.color = {0.06f, 0.07f, 0.16f, 1};
    }
    return b;
}

// A modal panel: a dimmed screen with a card in the middle.
engine::GameObject& dialog(const std::string& name, engine::GameObject* root, float height,
                           const std::string& title) {
    engine::GameObject& d = uiObject(name, root, {0, 0});
    // It also keeps clicks off whatever lies behind.
    auto& dim = sprite(d, "", 4000, 4000, 20);
    dim.color = {0.01f, 0.02f, 0.06f, 0.55f};
    engine::GameObject& card = uiObject(name + "_card", &d, {0, 60});
    sprite(card, "panel", 900, height, 21);
    engine::GameObject& t = uiObject(name + "_title", &d, {0, 60 + height / 2 - 150});
    label(t, title, 76, true, 22);
    return d;
}

// Lifts a dialog and all on it by `by` depths: a dialog that comes over another must be drawn
// above it, and its dim must take the taps meant for what lies under it.
void raise(engine::GameObject& o, int by) {
    if (auto* s = o.getComponent<engine::Sprite>()) s->depth += by;
    if (auto* l = o.getComponent<engine::Label>()) l->depth += by;
    for (engine::GameObject* c : o.children()) raise(*c, by);
}

// The menu code behind a button: what its click does.
MainButtons& bind(engine::GameObject& button, MainButtons::Action action) {
    auto& b = button.addComponent<MainButtons>();
    b.action = std::move(action);
    return b;
}

// A button on a dialog's card, drawn above the card.
void dialogButton(const std::string& name, engine::GameObject& dialog, float y, glm::vec2 size,
                  glm::vec4 tint, const std::string& caption, float captionSize,
                  MainButtons::Action action) {
    bind(menuButton(name, &dialog, {0, y}, size, tint, caption, captionSize, 25),
         std::move(action));
}

engine::GameObject* uiRoot() {
    return engine::Engine::current().findIncludingInactive(names::kUiRoot);
}

engine::GameObject* buildOnce(const char* name, engine::GameObject& (*build)(engine::GameObject&)) {
    engine::GameObject* root = uiRoot();
    if (!root) return nullptr;
    engine::Engine& e = engine::Engine::current();
    if (engine::GameObject* built = e.findIncludingInactive(name)) return built;
    e.beginConstruction();
    engine::GameObject& made = build(*root);
    e.endConstruction();
    return &made;
}

}  // namespace kit

namespace {

using namespace kit;

// Hides its object a while after it was shown.
class HideAfter : public engine::Behaviour<HideAfter> {
  public:
    float seconds = 5.0f;
    void onEnable() override { left_ = seconds; }
    void update() override {
        left_ -= engine::time().deltaTime;
        if (left_ <= 0.0f) gameObject().setActive(false);
    }

  private:
    float left_ = 0.0f;
};

// A 3 x 3 x 3 of the theme's colours, tilted so that three faces show while it spins about its
// own axis: the cube that turns slowly behind the main menu, and the splash's mark.
struct TurningCube {
    const char* tiltName;
    const char* spinName;
    const char* partName;
    glm::vec3 at;
    float tiltScale, spinScale, partScale;
    float degreesPerSecond;
};
engine::GameObject& addTurningCube(const TurningCube& t, const std::vector<glm::vec4>& theme) {
    engine::GameObject& tilt = engine::createObject(t.tiltName);
    tilt.transform().setPosition(t.at);
    tilt.transform().setEulerAngles({20, 0, 0});
    tilt.transform().setLocalScale(glm::vec3(t.tiltScale));
    engine::GameObject& spin = engine::createObject(t.spinName, &tilt);
    spin.transform().setLocalEulerAngles({35, 45, 0});
    spin.transform().setLocalScale(glm::vec3(t.spinScale));
    spin.addComponent<MainMenuCube>().rotSpeed = t.degreesPerSecond;
    int i = 0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z, ++i) {
                engine::GameObject& c = engine::createObject(t.partName, &spin);
                c.transform().setLocalPosition({float(x), float(y), float(z)});
                c.transform().setLocalScale(glm::vec3(t.partScale));
                auto& r = c.addComponent<engine::MeshRenderer>();
                r.material().color = theme[static_cast<size_t>((i * 5 + x + 3 * y) % 8 + 8) % 8];
            }
    return tilt;
}

// The invisible wall behind the board: the pointer cast hits it wherever it misses the board,
// so a piece released off the board is thrown away. It travels with the camera.
void addBackdrop() {
    engine::GameObject* cam = engine::find(names::kCameraRig);
    engine::GameObject& wall = engine::createObject("Backdrop", cam);
    wall.transform().setLocalPosition({0, 0, 60});
    auto& box = wall.addComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {1000, 1000, 1};
}

// The main menu: title, the play button and the mode switch.
void buildMainMenu(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    engine::GameObject& menu = screen(names::kMainMenu, &uiRoot, true);
    engine::GameObject& title = uiObject("lblTitle", &menu, {0, 640});
    label(title, "Zentrel", 170, true, 3);
    title.addComponent<LabelColorControl>();
    engine::GameObject& sub = uiObject("lblTagline", &menu, {0, 500});
    label(sub, "a 3D block puzzle", 48, false, 3);
    sub.addComponent<LabelColorControl>();
    // The best score of the selected mode; the power-ups controller keeps its number.
    engine::GameObject& bestCaption = uiObject("lblBestMainCaption", &menu, {0, 425});
    label(bestCaption, "BEST", 34, false, 3);
    bestCaption.addComponent<LabelColorControl>();
    engine::GameObject& best = uiObject("BestScoreMain", &menu, {0, 375});
    label(best, "0", 60, true, 3);
    best.addComponent<LabelColorControl>();
    bind(menuButton("btnPlay", &menu, {0, -330}, {600, 190}, theme[3], "PLAY", 92),
         &MainButtons::play);
    // The day's puzzle: the same shapes for every player, one scored try a day.
    bind(menuButton("btnDailyPuzzle", &menu, {-410, -560}, {170, 130}, theme[2], "DAILY", 38),
         [](MainButtons&) { DailyPuzzleControl::startToday(); });
    engine::GameObject& modeBtn =
        menuButton("btnDifficulty", &menu, {0, -560}, {600, 140}, glm::vec4(1), "");
    engine::GameObject& modeLbl = uiObject("lblDificulty", &modeBtn, {0, 0});
    auto& modeCaption = label(modeLbl, "Normal", 60, true, 6);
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
    label(hint, "tap to switch mode", 38, false, 3);
    hint.addComponent<LabelColorControl>();
    // The play screen's notice, said here too: a copy that cannot save must say so before a
    // game is started in it.
    engine::GameObject& notice = uiObject("lblStoreNoticeMenu", &menu, {0, -870});
    auto& noticeLabel = label(notice, "", 30, false, 3);
    noticeLabel.width = 1000;
    noticeLabel.height = 44;
    notice.addComponent<LabelColorControl>();
    notice.addComponent<StoreNotice>();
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
        menuButton("btnDailyOverride", &menu, {0, 860}, {300, 100}, theme[8], "FREE ROLL", 40);
    bind(firstRoll, &MainButtons::dailyOverride);
    firstRoll.setActive(false);
    // Straight into a colour game, whatever mode is selected.
    engine::GameObject& colourPlay = uiObject("btnPlayColor", &menu, {410, -560});
    sprite(colourPlay, "icon:play", 130, 130, 4).color = theme[4];
    colourPlay.addComponent<engine::Button>();
    bind(colourPlay, &MainButtons::playColour);
}

// What of the play screen the controllers are handed.
// Text on a panel: the panels are dark on every theme, so a light theme's dark label colour
// would vanish there; the panel's own white stands in for it.
glm::vec4 onPanel(const std::vector<glm::vec4>& theme) {
    return themes::theme(ThemeColorControl::appliedNumber()).light ? glm::vec4(1.0f) : theme[9];
}

struct PlayScreen {
    engine::GameObject* topBar;
    engine::GameObject* scoreLabel;
    engine::GameObject* powerupsBar;
    engine::GameObject* slots[3];
    engine::GameObject* finger;
    engine::GameObject* rotateHint;
    engine::GameObject* bestNumber;
    engine::GameObject* linesNumber;
    engine::GameObject* powerupButtons[3];
    engine::GameObject* powerupCounts[3];
    engine::GameObject* destroyCubeText;
    engine::GameObject* shapesChangedText;
    engine::GameObject* doublePointText;
    engine::GameObject* hammerTarget;
};

// The play screen: the top bar with the score, the three slots and the tutorial hints.
PlayScreen buildPlayScreen(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    PlayScreen out{};
    // White hints and slot frames vanish on a light backdrop: there they are drawn in ink.
    const glm::vec4 ink =
        themes::theme(ThemeColorControl::appliedNumber()).light ? kInk : glm::vec4(1.0f);
    engine::GameObject& gameplay = screen(names::kGameplay, &uiRoot, false);

    engine::GameObject& topBar = uiObject("TopAdBar", &gameplay, {0, MainSingleton::kTopBarY});
    sprite(topBar, "panel", 1040, 170, 1);
    engine::GameObject& lbl = uiObject("lblScore", &topBar, {0, 0});
    auto& scoreLabel = lbl.addComponent<engine::Label>();
    scoreLabel.text = "0";
    scoreLabel.fontSize = 96;
    scoreLabel.bold = true;
    scoreLabel.width = 600;
    scoreLabel.height = 120;
    scoreLabel.depth = 2;
    // The trophy carries the best, the star the lines left to the next growth.
    engine::GameObject& cup1 = uiObject("Cup_Score", &topBar, {-250, 20});
    sprite(cup1, "Cup_Score", 70, 70, 3);
    engine::GameObject& cup2 = uiObject("Cup_Score2", &topBar, {250, 20});
    sprite(cup2, "Cube-Score-rubic2-Icon", 70, 70, 3);
    const char* numberNames[2] = {"lblBestTop", "lblLinesTop"};
    engine::GameObject* numbers[2] = {};
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* icon = i == 0 ? &cup1 : &cup2;
        auto& pulse = icon->addComponent<engine::TweenScale>();
        pulse.from = glm::vec3(1.35f);
        pulse.to = glm::vec3(1.0f);
        pulse.duration = 0.25f;
        numbers[i] = &uiObject(numberNames[i], &topBar, {icon->transform().localPosition().x, -38});
        auto& l = label(*numbers[i], i == 0 ? "0" : "", 34, true, 3);
        l.width = 200;
        l.color = onPanel(theme);
    }
    engine::GameObject& pause = uiObject("btnPause", &topBar, {-440, 0});
    sprite(pause, "icon:pause", 100, 100, 3);
    pause.addComponent<engine::Button>();
    bind(pause, [](MainButtons&) {
        AnalyticsEventControl::Raise("button_pause_clicked");
        pause_menu::open();
    });
    engine::GameObject& gift = uiObject("btnGift", &topBar, {440, 0});
    sprite(gift, "icon:gift", 100, 100, 3);
    gift.addComponent<engine::Button>();
    bind(gift, &MainButtons::gift);
    engine::GameObject& notice = uiObject("lblStoreNotice", &gameplay, {0, 755});
    auto& noticeLabel = label(notice, "", 30, false, 2);
    noticeLabel.width = 1000;
    noticeLabel.height = 44;
    noticeLabel.color = {1, 0.85f, 0.6f, 0.9f};
    notice.addComponent<StoreNotice>();
    // Colour help is offered at the start of a colour game until the player answers.
    engine::GameObject& offer = menuButton("btnColourHelpOffer", &gameplay, {0, 565}, {900, 110},
                                           {1, 1, 1, 0.9f}, "COLOUR HELP? TAP FOR SYMBOLS", 44, 8);
    bind(offer, [](MainButtons& b) {
        settings::setColourHelp(true);
        settings::setColourHelpOffered();
        applyComfort();
        b.gameObject().setActive(false);
    });
    offer.addComponent<HideAfter>().seconds = 8.0f;
    offer.setActive(false);
    // Under the top bar: the space over the slots holds their fit maps.
    engine::GameObject& powerupsBar = uiObject("Powerups", &gameplay, {0, 665});
    // A daily game's tag stands where the power-ups would.
    engine::GameObject& dailyTag = uiObject("lblDailyTag", &gameplay, {0, 665});
    label(dailyTag, "", 40, true, 3).width = 1000;
    dailyTag.setActive(false);
    sprite(powerupsBar, "panel", 700, 110, 1).color.w = 0.0f;
    // The three power-ups, each on a disc of its theme colour with its count beside it; their
    // icon, colour and count label are the power-ups' own, in the order of powerups::kinds().
    struct PowerupButton {
        const char* name;
        const char* disc;
        MainButtons::Action action;
    };
    const PowerupButton pbs[3] = {
        {"btnHammerPlay", "btnHammer", &MainButtons::toggleHammer},
        {"btnChangePlay", "btnExchange", &MainButtons::requestChange},
        {"btnDoublePlay", "btnDouble", &MainButtons::requestDouble},
    };
    for (int i = 0; i < 3; ++i) {
        const PowerupButton& pb = pbs[i];
        const powerups::Kind& kind = powerups::kinds()[static_cast<size_t>(i)];
        engine::GameObject& b = uiObject(pb.name, &powerupsBar, {-220.0f + 220.0f * float(i), 0});
        engine::GameObject& disc = uiObject(pb.disc, &b, {0, 0});
        sprite(disc, "disc", 110, 110, 2).color = theme[static_cast<size_t>(kind.themeEntry)];
        sprite(b, kind.icon, 76, 76, 3).color = kInk;
        b.addComponent<engine::Button>();
        bind(b, pb.action);
        auto& pulse = b.addComponent<engine::TweenScale>();
        pulse.from = glm::vec3(1.0f);
        pulse.to = glm::vec3(1.18f);
        pulse.duration = 0.4f;
        engine::GameObject& badge = uiObject(kind.countLabel + std::string("Badge"), &b, {48, 40});
        auto& badgeDisc = sprite(badge, "disc", 50, 50, 4);
        badgeDisc.color = kInk;
        badgeDisc.raycastTarget = false;
        auto& count = label(uiObject(kind.countLabel, &badge, {0, 0}), "0", 30, true, 5);
        count.width = 50;
        out.powerupButtons[i] = &b;
        out.powerupCounts[i] = &count.gameObject();
    }
    auto hint = [&](const char* name, const char* text, float y) -> engine::GameObject& {
        engine::GameObject& h = uiObject(name, &gameplay, {0, y});
        auto& l = label(h, text, 44, true, 6);
        l.color = ink;
        l.raycastTarget = false;
        h.setActive(false);
        return h;
    };
    out.destroyCubeText = &hint("destroyCubeText", "Tap a cube to destroy it", -455);
    out.shapesChangedText = &hint("shapesChangedText", "New shapes!", -455);
    auto& fadeOut = out.shapesChangedText->addComponent<engine::TweenAlpha>();
    fadeOut.from = 1.0f;
    fadeOut.to = 0.0f;
    fadeOut.delay = 0.8f;
    fadeOut.duration = 0.6f;
    out.doublePointText = &hint("doublePointText", "Double points", 565);
    // The hammer's target when keys or a gamepad aim it.
    engine::GameObject& marker = uiObject("hammerTarget", &uiRoot, {0, 0});
    auto& markerSprite = sprite(marker, "Powerup-Destroy", 90, 90, 9);
    markerSprite.raycastTarget = false;
    markerSprite.color = theme[0];
    marker.setActive(false);
    out.hammerTarget = &marker;

    const std::string slotNames[3] = {names::kSlot1, names::kSlot2, names::kSlot3};
    std::vector<engine::Template> pieceTemplates;
    for (int i = 0; i < shapes::kCount; ++i) pieceTemplates.push_back(templates::piece(i));
    for (int s = 0; s < 3; ++s) {
        engine::GameObject& slot =
            uiObject(slotNames[s], &gameplay, {MainSingleton::kSlotX[s], MainSingleton::kSlotY});
        slot.tag = tags::kSwipeButton;
        sprite(slot, "slot", 300, 300, 1).color = ink;
        slot.addComponent<engine::Button>();
        auto& sb = slot.addComponent<SwipeButton>();
        sb.slotIndex = s;
        slot.addComponent<FitNet>().slotIndex = s;
        sb.themeColors = theme;
        sb.level1Objects = pieceTemplates;
        for (int i = 0; i < shapes::kCount; ++i) {
            const std::string& pattern = shapes::patterns()[static_cast<size_t>(i)];
            engine::GameObject& pic = uiObject("Pic" + std::to_string(i), &slot, {0, 0});
            const float cellsAcross =
                float(std::max(shapes::rowsOf(pattern), shapes::columnsOf(pattern)));
            const float unit = std::min(64.0f, 230.0f / cellsAcross);
            auto& sp = sprite(pic, "shape:" + pattern, unit * float(shapes::columnsOf(pattern)),
                              unit * float(shapes::rowsOf(pattern)), 2);
            sp.raycastTarget = false;
            pic.setActive(false);
            sb.objectSprites.push_back(pic.handle());
        }
        out.slots[s] = &slot;
    }

    // On the middle slot, where a drag starts, its tip at the shape; between the slots and the
    // board it covered the board's bottom.
    engine::GameObject& finger = uiObject("TutorialFinger", &uiRoot, {80, -850});
    auto& fingerSprite = sprite(finger, "icon:touch_app", 140, 140, 10);
    fingerSprite.raycastTarget = false;
    fingerSprite.color = ink;
    auto& fade = finger.addComponent<engine::TweenAlpha>();
    fade.from = 1.0f;
    fade.to = 0.0f;
    fade.duration = 0.5f;
    finger.setActive(false);
    engine::GameObject& rotateHint = uiObject("TutorialRotate", &uiRoot, {0, 300});
    auto& rotateSprite = sprite(rotateHint, "icon:screen_rotation", 160, 160, 10);
    rotateSprite.raycastTarget = false;
    rotateSprite.color = ink;
    auto& rotateFade = rotateHint.addComponent<engine::TweenAlpha>();
    rotateFade.from = 1.0f;
    rotateFade.to = 0.0f;
    rotateFade.delay = 2.5f;
    rotateFade.duration = 0.8f;
    rotateHint.addComponent<FadeWhenShown>();
    rotateHint.setActive(false);

    out.topBar = &topBar;
    out.scoreLabel = &lbl;
    out.powerupsBar = &powerupsBar;
    out.finger = &finger;
    out.rotateHint = &rotateHint;
    out.bestNumber = numbers[0];
    out.linesNumber = numbers[1];
    return out;
}

struct Dialogs {
    engine::GameObject* gameOver;
    engine::GameObject* rate;
};

// Game over, the rate prompt and the quit dialog (with the back key that opens it).
Dialogs buildDialogs(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    // Two cards, one above and one below the board, so the board that ended the game stays in
    // sight between them; a light dim still keeps taps off it. Rows are evenly spaced.
    engine::GameObject& over = uiObject("GAMEOVER", &uiRoot, {0, 0});
    sprite(over, "", 4000, 4000, 20).color = {0.01f, 0.02f, 0.06f, 0.25f};
    sprite(uiObject("GAMEOVER_card", &over, {0, 675}), "panel", 900, 470, 21);
    sprite(uiObject("GAMEOVER_card2", &over, {0, -705}), "panel", 900, 400, 21);
    label(uiObject("GAMEOVER_title", &over, {0, 835}), "GAME OVER", 76, true, 22);
    const glm::vec4 caption = {glm::vec3(onPanel(theme)), 0.75f};
    // Score and best side by side, each a caption over its number.
    auto column = [&](const char* captionName, const char* text, const char* numberName, float x) {
        auto& c = label(uiObject(captionName, &over, {x, 745}), text, 44, false, 22);
        c.color = caption;
        c.width = 420;
        label(uiObject(numberName, &over, {x, 640}), "0", 120, true, 22).width = 420;
    };
    column("lblScoreCaption", "SCORE", "lblCurrentGameOver", -210);
    column("lblBestCaption", "BEST", "lblHighGameOver", 210);
    auto& vs = label(uiObject("lblGameOverVsHighScore", &over, {0, 515}), "", 56, true, 22);
    vs.color = theme[2];
    label(uiObject("lblPoints", &over, {0, -470}), "", 40, false, 22);
    engine::GameObject& dailyLine = uiObject("lblDailyLine", &over, {0, 405});
    auto& dailyText = label(dailyLine, "", 36, false, 22);
    dailyText.width = 880;
    dailyText.color = caption;
    dailyLine.setActive(false);
    dialogButton("btnGAMEOVER", over, -610, {640, 150}, theme[3], "PLAY AGAIN", 70,
                 &MainButtons::playAgain);
    dialogButton("btnHome", over, -800, {640, 110}, {1, 1, 1, 0.85f}, "MENU", 52,
                 &MainButtons::home);
    // Sharing, on the button card beside the buttons.
    engine::GameObject& share = uiObject("btnShareTwit", &over, {375, -705});
    sprite(share, "icon:share", 84, 84, 25);
    share.addComponent<engine::Button>();
    bind(share, [](MainButtons&) { ShareControl::twitShare = true; });
    engine::GameObject& like = uiObject("btnShareFB", &over, {-375, -705});
    sprite(like, "icon:like", 84, 84, 25);
    like.addComponent<engine::Button>();
    bind(like, &MainButtons::openSocialPage);
    online_board::build(over);
    over.setActive(false);

    engine::GameObject& rate = dialog("RATEMENU", &uiRoot, 760, "Enjoying Zentrel?");
    dialogButton("btnRate", rate, 80, {600, 130}, theme[3], "RATE IT", 60, &MainButtons::rate);
    dialogButton("btnLaterRate", rate, -70, {600, 110}, {1, 1, 1, 0.85f}, "LATER", 52,
                 &MainButtons::laterRate);
    dialogButton("btnCancelRate", rate, -200, {600, 110}, {1, 1, 1, 0.5f}, "NO, THANKS", 52,
                 &MainButtons::cancelRate);
    raise(rate, 20);  // it comes over the game-over screen
    rate.setActive(false);

    engine::GameObject& quit = dialog("QUITMENU", &uiRoot, 620, "Quit Zentrel?");
    dialogButton("btnContinue", quit, 20, {600, 130}, theme[0], "YES", 60,
                 &MainButtons::quitOrHome);
    dialogButton("btnCancelMain", quit, -130, {600, 110}, {1, 1, 1, 0.85f}, "NO", 56,
                 &MainButtons::closeDialog);
    raise(quit, 40);  // the back key opens it over any screen
    quit.setActive(false);
    engine::GameObject& backKey = engine::createObject("BackKey");
    auto& back = backKey.addComponent<AndroidHandleControl>();
    back.backMenu = quit.handle();
    for (engine::GameObject* c : quit.children())
        if (c->name == "QUITMENU_title") back.backMenuTitle = c->handle();
    engine::createObject("MenuKeys").addComponent<MenuKeys>().backKey = backKey.handle();

    // Covers everything, taps included, until the scene reloads.
    engine::GameObject& loading = uiObject("LOADING", &uiRoot, {0, 0});
    sprite(loading, "", 4000, 4000, 90).color = {0.02f, 0.03f, 0.08f, 0.96f};
    label(uiObject("lblLoading", &loading, {0, 0}), "Loading...", 64, true, 91);
    loading.addComponent<LoadingAdControl>();
    loading.setActive(false);
    return {&over, &rate};
}

// "Script": the game's controllers, handed the screens they show the game on. They wait for
// the start-play sequence.
void buildControllers(const std::vector<glm::vec4>& theme, engine::GameObject& centre,
                      const PlayScreen& play, const Dialogs& dialogs) {
    engine::GameObject& script = *engine::find(names::kScript);
    auto& catalogue = script.addComponent<ShapeControl>();
    catalogue.shapes.assign(shapes::patterns().begin(), shapes::patterns().end());

    auto cellMaterial = std::make_shared<engine::Material>();
    cellMaterial->name = "cell";
    cellMaterial->color = {0.5f, 0.5f, 0.5f, 1.0f};

    auto& builder = script.addComponent<MainCubeCreate>();
    builder.cube = templates::cell(cellMaterial);
    builder.centerObject = centre.handle();
    builder.colorPlane = templates::colorPlate();
    builder.createTimer = 0.01f;
    builder.cubeSize = 3;
    builder.gameCube = templates::unitCube();
    builder.themeColors = theme;
    glm::vec4 mark = theme[9];
    mark.w = 0.9f;
    script.addComponent<FaceMarker>().color = mark;

    auto& control = script.addComponent<MainControl>();
    control.mainCubeMaterial = cellMaterial;
    for (int s = 0; s < 3; ++s)
        control.swipeButtons[static_cast<size_t>(s)] = play.slots[s]->handle();
    control.instnaceSound = sounds::spawn();
    control.placeSound = sounds::place();
    control.removeSound = sounds::throwAway();
    control.tutorialFinger = play.finger->handle();

    auto& match = script.addComponent<MatchControl>();
    match.lblScore = play.scoreLabel->handle();
    match.lineDestroySound = sounds::lineCleared();
    match.cupSounds = {sounds::cup(0), sounds::cup(1)};
    match.cupAnim = templates::scoreCup({sounds::cup(1)});
    match.fingerRotate = play.rotateHint->handle();
    match.topBar = play.topBar->handle();
    match.lblBestTop = play.bestNumber->handle();
    match.lblLinesTop = play.linesNumber->handle();
    match.powerups = play.powerupsBar->handle();
    match.button1 = play.slots[0]->handle();
    match.button2 = play.slots[1]->handle();
    match.button3 = play.slots[2]->handle();
    match.gameOverMenu = dialogs.gameOver->handle();
    match.rateMenu = dialogs.rate->handle();

    auto& saver = script.addComponent<SaveGameSystem>();
    auto& pw = script.addComponent<Powerups>();
    for (int s = 0; s < 3; ++s) pw.buttons[static_cast<size_t>(s)] = play.slots[s]->handle();
    pw.hammerButton = play.powerupButtons[0]->handle();
    pw.doubleButton = play.powerupButtons[2]->handle();
    pw.lblHammerLeft = play.powerupCounts[0]->handle();
    pw.lblChangeLeft = play.powerupCounts[1]->handle();
    pw.lblDoubleLeft = play.powerupCounts[2]->handle();
    pw.destroyCubeText = play.destroyCubeText->handle();
    pw.shapesChangedText = play.shapesChangedText->handle();
    pw.doublePointText = play.doublePointText->handle();
    pw.targetMarker = play.hammerTarget->handle();
    script.addComponent<MainSingleton>();
    script.addComponent<DailyPanel>();
    script.addComponent<ShareControl>();
    script.addComponent<DailyPuzzleControl>();
    auto& analytics = script.addComponent<AnalyticsEventControl>();
    script.addComponent<game::EventPump>();
    // What the meta-game keeps of the game's events.
    game::listen(analytics, [](const model::Event& e) {
        if (e.type == model::EventType::TutorialStarted) MainSingleton::canGetDaily = true;
    });
    script.addComponent<GameCenterControl>();

    builder.setEnabled(false);
    control.setEnabled(false);
    match.setEnabled(false);
    saver.setEnabled(false);
}

}  // namespace

void buildMainScene() {
    game::newScene();
    buildCameraRig();
    MainButtons::applySoundMute();
    addBackdrop();

    engine::GameObject& centre = engine::createObject("CubeCenter");
    centre.transform().setPosition({1, -1, 1});

    // The theme first: components wake in the order they are made, and every button and label
    // after it reads the colours it applied.
    engine::createObject(names::kScript).addComponent<ThemeColorControl>();

    engine::GameObject& uiRoot = uiObject(names::kUiRoot, nullptr, {0, 0});
    const std::vector<glm::vec4>& theme = ThemeColorControl::applied();
    // The menus' own pictures are the same for every theme: drawn once a run.
    pictures::registerAll(themes::colors(1));

    buildMainMenu(uiRoot, theme);
    const PlayScreen play = buildPlayScreen(uiRoot, theme);
    addTurningCube(
        {"MenuCubeTilt", "MenuCube", "MenuCubePart", {1, -0.8f, 1}, 0.8f, 1.0f, 0.94f, 18.0f},
        theme);
    const Dialogs dialogs = buildDialogs(uiRoot, theme);
    later_screens::build(uiRoot);
    buildControllers(theme, centre, play, dialogs);
    applyComfort();
}

void applyComfort() {
    engine::ui().setTextScale(static_cast<float>(settings::textSize()) / 100.0f);
    engine::Engine& e = engine::Engine::current();
    // Left-handed: the slots run from the right and the pause button sits under the right thumb.
    const float side = settings::leftHanded() ? -1.0f : 1.0f;
    auto placeX = [&](const char* name, float x) {
        if (engine::GameObject* o = e.findIncludingInactive(name)) {
            glm::vec3 p = o->transform().localPosition();
            p.x = x * side;
            o->transform().setLocalPosition(p);
        }
    };
    MainSingleton::layOut();
    placeX("btnPause", -440);
    placeX("btnGift", 440);
    if (engine::GameObject* script = e.findIncludingInactive(names::kScript))
        if (auto* b = script->getComponent<MainCubeCreate>()) b->refreshColourLook();
}

void startPlaySequence(bool colourSequence) {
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
    if (!script) return;
    // As the Play button does it, with the mode chosen first.
    MainSingleton::setColorGameMode(colourMode);
    ThemeColorControl::toggleBG = true;
    startPlaySequence(colourMode);
    AnalyticsEventControl::Raise(colourMode ? "button_playRubik_clicked" : "button_play_clicked");
}

namespace {
// Hands the menu's pictures to the sprite library as they are drawn, so the renderer uploads and
// frees each one during the splash; from the fourth frame, as the first ones set up the splash.
class PicturesArriving : public engine::Behaviour<PicturesArriving> {
  public:
    void update() override {
        if (++frames_ >= 4) pictures::arrive();
    }

  private:
    int frames_ = 0;
};
}  // namespace

void buildSplashScene() {
    engine::GameObject& cam = engine::createObject("SplashCamera");
    cam.tag = tags::kMainCamera;
    cam.addComponent<engine::Camera>().backgroundColor = {
        static_cast<float>((kSplashColor >> 16) & 255) / 255.0f,
        static_cast<float>((kSplashColor >> 8) & 255) / 255.0f,
        static_cast<float>(kSplashColor & 255) / 255.0f, 1.0f};
    cam.transform().setPosition({0, 0, -10});
    const std::vector<glm::vec4>& theme = themes::colors(1);
    engine::GameObject& root = uiObject("SPLASH", nullptr, {0, 0});
    engine::GameObject& title = uiObject("lblSplash", &root, {0, -120});
    auto& l = title.addComponent<engine::Label>();
    l.text = "Zentrel";
    l.fontSize = 160;
    l.bold = true;
    l.width = 1000;
    l.height = 200;
    l.color = theme[9];
    engine::GameObject& tagline = uiObject("lblSplashTagline", &root, {0, -260});
    label(tagline, "a 3D block puzzle", 48, false, 0).color = theme[4];
    // The mark: a small cube of the theme's colours, turning above the name.
    engine::GameObject& mark = addTurningCube(
        {"SplashMark", "SplashMarkSpin", "SplashMarkPart", {0, 1.1f, 0}, 1.0f, 0.42f, 0.92f, 60.0f},
        theme);
    mark.setActive(false);
    auto& splash = root.addComponent<SplashControl>();
    splash.mark = mark.handle();
    splash.backdropSprite = kSplashBackdrop;
    settings::applyStored();
    // The menu's pictures and sounds take longer to make than a frame; the splash has time.
    pictures::prepare(themes::colors(1), ThemeColorControl::appliedNumber());
    root.addComponent<PicturesArriving>();
    sounds::prepare();
}

void registerScenes(engine::Engine& engine) {
    MainButtons::startPlaySequence = startPlaySequence;
    MainButtons::startPlay = startPlay;
    MainButtons::openScreen = [](const std::string& name) {
        if (name == "THEMEMENU") theme_menu::open();
        if (name == "LEADERBOARD") leaderboard_menu::open();
    };
    MainButtons::tell = later_screens::notice;
    MainButtons::untell = later_screens::dismissNotice;
    engine.registerScene(names::kSplash, [] { buildSplashScene(); });
    engine.registerScene(names::kScene1, [] { buildMainScene(); });
    engine.registerScene(names::kRollScene, [] { buildRollScene(); });
}
