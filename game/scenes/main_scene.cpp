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
#include "engine/ui.h"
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
#include "game/meta/fade_when_shown.h"
#include "game/meta/game_center_control.h"
#include "game/meta/main_buttons.h"
#include "game/meta/main_singleton.h"
#include "game/meta/splash_control.h"
#include "game/meta/store_notice.h"
#include "game/meta/theme_color_control.h"
#include "game/model/shapes.h"
#include "game/pieces/main_control.h"
#include "game/pieces/shape_control.h"
#include "game/pieces/swipe_button.h"
#include "game/rules/match_control.h"
#include "game/rules/save_game_system.h"
#include "game/scenes/camera_rig.h"
#include "game/scenes/templates.h"

namespace {

void openSettings(engine::GameObject* from);
void closeSettings();
void openPause();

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
                               float captionSize = 64, int depth = 5) {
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

// The cube that turns slowly behind the main menu: a 3 x 3 x 3 of the theme's colours, tilted
// so that three faces show while it spins about its own axis.
void addMenuCube(const std::vector<glm::vec4>& theme) {
    engine::GameObject& tilt = engine::createObject("MenuCubeTilt");
    tilt.transform().setPosition({1, -0.8f, 1});
    tilt.transform().setEulerAngles({20, 0, 0});
    tilt.transform().setLocalScale(glm::vec3(0.8f));
    engine::GameObject& spin = engine::createObject("MenuCube", &tilt);
    spin.transform().setLocalEulerAngles({35, 45, 0});
    spin.addComponent<MainMenuCube>().rotSpeed = 18.0f;
    int i = 0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z, ++i) {
                engine::GameObject& c = engine::createObject("MenuCubePart", &spin);
                c.transform().setLocalPosition({float(x), float(y), float(z)});
                c.transform().setLocalScale(glm::vec3(0.94f));
                auto& r = c.addComponent<engine::MeshRenderer>();
                r.material().color = theme[static_cast<size_t>((i * 5 + x + 3 * y) % 8 + 8) % 8];
            }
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

// Settings and pause are built the first time they open: a run that never opens them pays
// nothing for them at start.
engine::GameObject* uiRoot() {
    return engine::Engine::current().findIncludingInactive(names::kUiRoot);
}

std::string percent(float v) {
    return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%";
}
std::string onOff(const std::string& what, bool on) {
    return what + (on ? ": ON" : ": OFF");
}
void setCaption(engine::GameObject& button, const std::string& text) {
    if (engine::GameObject* cap =
            engine::Engine::current().findIncludingInactive("lbl" + button.name))
        if (auto* l = cap->getComponent<engine::Label>()) l->text = text;
}

// A row of the settings: a caption, "-", the value in per cent, "+".
void volumeRow(engine::GameObject& screen, const std::string& name, const std::string& caption,
               float y, float (*get)(), void (*set)(float)) {
    engine::GameObject& cap = uiObject("lblCaption" + name, &screen, {-230, y});
    label(cap, caption, 52, true, 22).width = 360;
    engine::GameObject& value = uiObject("lbl" + name, &screen, {230, y});
    label(value, percent(get()), 52, true, 22).width = 160;
    const engine::Handle valueHandle = value.handle();
    auto step = [get, set, valueHandle](float by) {
        // Whole tenths, so that ten presses always reach 0 or 100 %.
        set(std::clamp(std::round((get() + by) * 10.0f) / 10.0f, 0.0f, 1.0f));
        if (engine::GameObject* v = valueHandle.get())
            if (auto* l = v->getComponent<engine::Label>()) l->text = percent(get());
    };
    bind(menuButton("btn" + name + "Down", &screen, {70, y}, {130, 110}, {1, 1, 1, 0.85f}, "-", 64,
                    25),
         [step](MainButtons&) { step(-0.1f); });
    bind(menuButton("btn" + name + "Up", &screen, {390, y}, {130, 110}, {1, 1, 1, 0.85f}, "+", 64,
                    25),
         [step](MainButtons&) { step(0.1f); });
}

// "SETTINGS": sound, the two volumes, full screen and vsync. `back` is shown again when it
// closes (the pause menu it was opened from), or nothing.
engine::GameObject& buildSettings(engine::GameObject& root) {
    const std::vector<glm::vec4>& theme = themes::colors(1);
    engine::GameObject& d = dialog("SETTINGS", &root, 1400, "Settings");

    // The sound button's own set-up lowers it by 211 units.
    engine::GameObject& sound =
        menuButton("btnSettings_Sound", &d, {0, 400 + 211}, {600, 120}, theme[0], "SOUND", 56, 25);
    engine::GameObject& icon = uiObject("soundIcon", &sound, {-220, 0});
    const bool muted = engine::prefs().getInt("soundMute") == 1;
    sprite(icon, muted ? "Sound-Icon_Off" : "Sound-Icon", 80, 80, 27).color = {0.06f, 0.07f, 0.16f,
                                                                               1};
    auto& soundButton = sound.addComponent<MainButtons>();
    soundButton.soundIcon = icon.handle();
    soundButton.action = &MainButtons::toggleSound;

    volumeRow(d, "Volume", "VOLUME", 250, settings::soundVolume, settings::setSoundVolume);
    volumeRow(d, "Effects", "EFFECTS", 110, settings::effectsVolume, settings::setEffectsVolume);

    engine::GameObject& full = menuButton("btnFullScreen", &d, {0, -50}, {680, 120}, theme[3],
                                          onOff("FULL SCREEN", settings::fullScreen()), 52, 25);
    bind(full, [](MainButtons& b) {
        settings::setFullScreen(!settings::fullScreen());
        setCaption(b.gameObject(), onOff("FULL SCREEN", settings::fullScreen()));
    });
    engine::GameObject& vsync = menuButton("btnVsync", &d, {0, -200}, {680, 120}, theme[3],
                                           onOff("VSYNC", settings::vsync()), 52, 25);
    bind(vsync, [](MainButtons& b) {
        settings::setVsync(!settings::vsync());
        setCaption(b.gameObject(), onOff("VSYNC", settings::vsync()));
    });
    bind(menuButton("btnSettingsBack", &d, {0, -420}, {600, 120}, {1, 1, 1, 0.85f}, "BACK", 56, 25),
         [](MainButtons&) { closeSettings(); });
    return d;
}

engine::Handle g_settingsReturn;  // the screen the settings go back to

void openSettings(engine::GameObject* from) {
    engine::GameObject* root = uiRoot();
    if (!root) return;
    engine::GameObject* s = engine::Engine::current().findIncludingInactive("SETTINGS");
    if (!s) s = &buildSettings(*root);
    // F11 may have changed it since the screen was last open.
    if (engine::GameObject* full = engine::Engine::current().findIncludingInactive("btnFullScreen"))
        setCaption(*full, onOff("FULL SCREEN", settings::fullScreen()));
    g_settingsReturn = from ? from->handle() : engine::Handle{};
    if (from) from->setActive(false);
    s->setActive(true);
}

void closeSettings() {
    if (engine::GameObject* s = engine::Engine::current().findIncludingInactive("SETTINGS"))
        s->setActive(false);
    if (engine::GameObject* back = g_settingsReturn.get()) back->setActive(true);
    g_settingsReturn = {};
}

// The pause menu: the clock goes on, the board waits under it.
void openPause() {
    engine::GameObject* root = uiRoot();
    if (!root) return;
    engine::GameObject* p = engine::Engine::current().findIncludingInactive("PAUSEMENU");
    if (!p) {
        const std::vector<glm::vec4>& theme = themes::colors(1);
        p = &dialog("PAUSEMENU", root, 760, "Paused");
        dialogButton("btnPlayP", *p, 60, {600, 130}, theme[3], "CONTINUE", 60, [](MainButtons& b) {
            AnalyticsEventControl::Raise("pause_continue_clicked");
            b.closeDialog();
        });
        dialogButton("btnPauseSettings", *p, -100, {600, 120}, {1, 1, 1, 0.85f}, "SETTINGS", 56,
                     [](MainButtons& b) {
                         AnalyticsEventControl::Raise("button_settings_clicked");
                         openSettings(b.gameObject().parent());
                     });
    }
    p->setActive(true);
}

// The main menu: title, the play button and the mode switch.
void buildMainMenu(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    engine::GameObject& menu = screen(names::kMainMenu, &uiRoot, true);
    label(uiObject("lblTitle", &menu, {0, 640}), "Zentrel", 170, true, 3);
    engine::GameObject& sub = uiObject("lblTagline", &menu, {0, 500});
    label(sub, "a 3D block puzzle", 48, false, 3).color = {1, 1, 1, 0.7f};
    bind(menuButton("btnPlay", &menu, {0, -330}, {600, 190}, theme[3], "PLAY", 92),
         &MainButtons::play);
    engine::GameObject& modeBtn =
        menuButton("btnDifficulty", &menu, {0, -560}, {600, 140}, theme[0], "");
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
    label(hint, "tap to switch mode", 38, false, 3).color = {1, 1, 1, 0.55f};
    engine::GameObject& gear = uiObject("btnSettings", &menu, {440, 860});
    sprite(gear, "icon:settings", 110, 110, 3).color = theme[6];
    gear.addComponent<engine::Button>();
    bind(gear, [](MainButtons&) {
        AnalyticsEventControl::Raise("button_settings_clicked");
        openSettings(nullptr);
    });
}

// What of the play screen the controllers are handed.
struct PlayScreen {
    engine::GameObject* topBar;
    engine::GameObject* scoreLabel;
    engine::GameObject* powerupsBar;
    engine::GameObject* slots[3];
    engine::GameObject* finger;
    engine::GameObject* rotateHint;
};

// The play screen: the top bar with the score, the three slots and the tutorial hints.
PlayScreen buildPlayScreen(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    PlayScreen out{};
    engine::GameObject& gameplay = screen(names::kGameplay, &uiRoot, false);

    engine::GameObject& topBar = uiObject("TopAdBar", &gameplay, {0, 860});
    sprite(topBar, "panel", 1040, 150, 1);
    engine::GameObject& lbl = uiObject("lblScore", &topBar, {0, 0});
    auto& scoreLabel = lbl.addComponent<engine::Label>();
    scoreLabel.text = "0";
    scoreLabel.fontSize = 96;
    scoreLabel.bold = true;
    scoreLabel.width = 600;
    scoreLabel.height = 120;
    scoreLabel.depth = 2;
    engine::GameObject& cup1 = uiObject("Cup_Score", &topBar, {-194, 0});
    sprite(cup1, "Cup_Score", 84, 84, 3);
    engine::GameObject& cup2 = uiObject("Cup_Score2", &topBar, {194, 0});
    sprite(cup2, "Cube-Score-rubic2-Icon", 84, 84, 3);
    for (engine::GameObject* c : {&cup1, &cup2}) {
        auto& pulse = c->addComponent<engine::TweenScale>();
        pulse.from = glm::vec3(1.35f);
        pulse.to = glm::vec3(1.0f);
        pulse.duration = 0.25f;
    }
    engine::GameObject& pause = uiObject("btnPause", &topBar, {-440, 0});
    sprite(pause, "icon:pause", 110, 110, 3);
    pause.addComponent<engine::Button>();
    bind(pause, [](MainButtons&) {
        AnalyticsEventControl::Raise("button_pause_clicked");
        openPause();
    });
    engine::GameObject& gift = uiObject("btnGift", &topBar, {440, 0});
    sprite(gift, "icon:gift", 110, 110, 3);
    gift.addComponent<engine::Button>();
    bind(gift, &MainButtons::gift);
    engine::GameObject& notice = uiObject("lblStoreNotice", &gameplay, {0, 755});
    auto& noticeLabel = label(notice, "", 30, false, 2);
    noticeLabel.width = 1000;
    noticeLabel.height = 44;
    noticeLabel.color = {1, 0.85f, 0.6f, 0.9f};
    notice.addComponent<StoreNotice>();
    engine::GameObject& powerupsBar = uiObject("Powerups", &gameplay, {0, -560});
    sprite(powerupsBar, "panel", 700, 110, 1).color.w = 0.0f;

    const std::string slotNames[3] = {names::kSlot1, names::kSlot2, names::kSlot3};
    const float slotX[3] = {-337, 0, 337};
    std::vector<engine::Template> pieceTemplates;
    for (int i = 0; i < shapes::kCount; ++i) pieceTemplates.push_back(templates::piece(i));
    for (int s = 0; s < 3; ++s) {
        engine::GameObject& slot = uiObject(slotNames[s], &gameplay, {slotX[s], -785});
        slot.tag = tags::kSwipeButton;
        sprite(slot, "slot", 300, 300, 1);
        slot.addComponent<engine::Button>();
        auto& sb = slot.addComponent<SwipeButton>();
        sb.slotIndex = s;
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

    engine::GameObject& finger = uiObject("TutorialFinger", &uiRoot, {0, -500});
    sprite(finger, "icon:touch_app", 160, 160, 10).raycastTarget = false;
    auto& fade = finger.addComponent<engine::TweenAlpha>();
    fade.from = 1.0f;
    fade.to = 0.0f;
    fade.duration = 0.5f;
    finger.setActive(false);
    engine::GameObject& rotateHint = uiObject("TutorialRotate", &uiRoot, {0, 300});
    sprite(rotateHint, "icon:screen_rotation", 160, 160, 10).raycastTarget = false;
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
    return out;
}

struct Dialogs {
    engine::GameObject* gameOver;
    engine::GameObject* rate;
};

// Game over, the rate prompt and the quit dialog (with the back key that opens it).
Dialogs buildDialogs(engine::GameObject& uiRoot, const std::vector<glm::vec4>& theme) {
    engine::GameObject& over = dialog("GAMEOVER", &uiRoot, 1260, "GAME OVER");
    label(uiObject("lblScoreCaption", &over, {0, 330}), "SCORE", 44, false, 22).color = {1, 1, 1,
                                                                                         0.6f};
    label(uiObject("lblCurrentGameOver", &over, {0, 220}), "0", 130, true, 22);
    label(uiObject("lblBestCaption", &over, {0, 70}), "BEST", 44, false, 22).color = {1, 1, 1,
                                                                                      0.6f};
    label(uiObject("lblHighGameOver", &over, {0, -20}), "0", 80, true, 22);
    auto& vs = label(uiObject("lblGameOverVsHighScore", &over, {0, -130}), "", 56, true, 22);
    vs.color = theme[1];
    label(uiObject("lblPoints", &over, {0, -190}), "", 40, false, 22);
    dialogButton("btnGAMEOVER", over, -250, {640, 160}, theme[3], "PLAY AGAIN", 70,
                 &MainButtons::playAgain);
    dialogButton("btnHome", over, -400, {640, 110}, {1, 1, 1, 0.85f}, "MENU", 52,
                 &MainButtons::home);
    over.setActive(false);

    engine::GameObject& rate = dialog("RATEMENU", &uiRoot, 760, "Enjoying Zentrel?");
    dialogButton("btnRate", rate, 80, {600, 130}, theme[3], "RATE IT", 60, &MainButtons::rate);
    dialogButton("btnLaterRate", rate, -70, {600, 110}, {1, 1, 1, 0.85f}, "LATER", 52,
                 &MainButtons::laterRate);
    dialogButton("btnCancelRate", rate, -200, {600, 110}, {1, 1, 1, 0.5f}, "NO, THANKS", 52,
                 &MainButtons::cancelRate);
    raise(rate, 20);  // it comes over the game-over screen
    rate.setActive(false);

    engine::GameObject& quit = dialog("QUITMENU", &uiRoot, 620, "Leave Zentrel?");
    dialogButton("btnContinue", quit, 20, {600, 130}, theme[0], "YES", 60,
                 &MainButtons::quitOrHome);
    dialogButton("btnCancelMain", quit, -130, {600, 110}, {1, 1, 1, 0.85f}, "NO", 56,
                 &MainButtons::closeDialog);
    raise(quit, 40);  // the back key opens it over any screen
    quit.setActive(false);
    engine::createObject("BackKey").addComponent<AndroidHandleControl>().backMenu = quit.handle();
    return {&over, &rate};
}

// "Script": the game's controllers, handed the screens they show the game on. They wait for
// the start-play sequence.
void buildControllers(const std::vector<glm::vec4>& theme, engine::GameObject& centre,
                      const PlayScreen& play, const Dialogs& dialogs) {
    engine::GameObject& script = engine::createObject(names::kScript);
    script.addComponent<ThemeColorControl>();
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
    match.powerups = play.powerupsBar->handle();
    match.button1 = play.slots[0]->handle();
    match.button2 = play.slots[1]->handle();
    match.button3 = play.slots[2]->handle();
    match.gameOverMenu = dialogs.gameOver->handle();
    match.rateMenu = dialogs.rate->handle();

    auto& saver = script.addComponent<SaveGameSystem>();
    auto& analytics = script.addComponent<AnalyticsEventControl>();
    script.addComponent<game::EventPump>();
    // What the meta-game keeps of the game's events.
    game::listen(analytics, [](const model::Event& e) {
        if (e.type == model::EventType::TutorialStarted) MainSingleton::canGetDaily = true;
        if (e.type == model::EventType::NewBest) {
            if (e.extra == 1) {
                GameCenterControl::scoreToReportColor = e.value;
                GameCenterControl::reportScoreColor = true;
            } else {
                GameCenterControl::scoreToReport = e.value;
                GameCenterControl::reportScore = true;
            }
        }
    });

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

    engine::GameObject& uiRoot = uiObject(names::kUiRoot, nullptr, {0, 0});
    const std::vector<glm::vec4>& theme = themes::colors(1);
    pictures::registerAll(theme);

    buildMainMenu(uiRoot, theme);
    const PlayScreen play = buildPlayScreen(uiRoot, theme);
    addMenuCube(theme);
    const Dialogs dialogs = buildDialogs(uiRoot, theme);
    buildControllers(theme, centre, play, dialogs);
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

void buildSplashScene() {
    engine::GameObject& cam = engine::createObject("SplashCamera");
    cam.tag = tags::kMainCamera;
    cam.addComponent<engine::Camera>().backgroundColor = {
        static_cast<float>((kSplashColor >> 16) & 255) / 255.0f,
        static_cast<float>((kSplashColor >> 8) & 255) / 255.0f,
        static_cast<float>(kSplashColor & 255) / 255.0f, 1.0f};
    engine::GameObject& root = uiObject("SPLASH", nullptr, {0, 0});
    engine::GameObject& title = uiObject("lblSplash", &root, {0, 80});
    auto& l = title.addComponent<engine::Label>();
    l.text = "Zentrel";
    l.fontSize = 160;
    l.bold = true;
    l.width = 1000;
    l.height = 200;
    root.addComponent<SplashControl>();
    settings::applyStored();
    // The menu's pictures and sounds take longer to make than a frame; the splash has time.
    pictures::prepare(themes::colors(1));
    sounds::prepare();
}

void registerScenes(engine::Engine& engine) {
    MainButtons::startPlaySequence = startPlaySequence;
    MainButtons::startPlay = startPlay;
    engine.registerScene(names::kSplash, [] { buildSplashScene(); });
    engine.registerScene(names::kScene1, [] { buildMainScene(); });
}
