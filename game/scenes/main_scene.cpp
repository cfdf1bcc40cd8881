#include "game/scenes/main_scene.h"

#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/board/main_cube_create.h"
#include "game/content/shapes.h"
#include "game/content/sounds.h"
#include "game/content/templates.h"
#include "game/core/names.h"
#include "game/meta/analytics_event_control.h"
#include "game/meta/main_singleton.h"
#include "game/meta/splash_control.h"
#include "game/meta/theme_color_control.h"
#include "game/pieces/main_control.h"
#include "game/pieces/shape_control.h"
#include "game/pieces/swipe_button.h"
#include "game/rules/match_control.h"
#include "game/rules/save_game_system.h"
#include "game/scenes/camera_rig.h"

namespace {

engine::GameObject& uiObject(const std::string& name, engine::GameObject* parent, glm::vec2 pos) {
    engine::GameObject& o = engine::createObject(name, parent);
    o.layer = engine::kUiLayer;
    o.transform().setLocalPosition({pos, 0.0f});
    return o;
}

engine::Sprite& sprite(engine::GameObject& o, const std::string& name, float w, float h,
                       int depth) {
    auto& s = o.addComponent<engine::Sprite>();
    s.spriteName = name;
    s.width = w;
    s.height = h;
    s.depth = depth;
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

}  // namespace

void buildMainScene() {
    buildCameraRig();
    addBackdrop();

    engine::GameObject& centre = engine::createObject("CubeCenter");
    centre.transform().setPosition({1, -1, 1});

    // --- the play screen ---
    engine::GameObject& uiRoot = uiObject("UI Root", nullptr, {0, 0});
    screen(names::kMainMenu, &uiRoot, true);
    engine::GameObject& gameplay = screen(names::kGameplay, &uiRoot, false);

    engine::GameObject& topBar = uiObject("TopAdBar", &gameplay, {0, 860});
    sprite(topBar, "panel", 1040, 150, 1);
    engine::GameObject& lbl = uiObject("lblScore", &topBar, {0, 0});
    auto& label = lbl.addComponent<engine::Label>();
    label.text = "0";
    label.fontSize = 96;
    label.bold = true;
    label.width = 600;
    label.height = 120;
    label.depth = 2;
    engine::GameObject& powerupsBar = uiObject("Powerups", &gameplay, {0, -560});
    sprite(powerupsBar, "panel", 700, 110, 1).color.w = 0.0f;

    const std::string slotNames[3] = {names::kSlot1, names::kSlot2, names::kSlot3};
    const float slotX[3] = {-337, 0, 337};
    engine::GameObject* slots[3];
    std::vector<engine::Template> pieceTemplates;
    for (int i = 0; i < shapes::kCount; ++i) pieceTemplates.push_back(templates::piece(i));
    for (int s = 0; s < 3; ++s) {
        engine::GameObject& slot = uiObject(slotNames[s], &gameplay, {slotX[s], -785});
        slot.tag = tags::kSwipeButton;
        sprite(slot, "slot", 300, 300, 1);
        slot.addComponent<engine::Button>();
        auto& sb = slot.addComponent<SwipeButton>();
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
        slots[s] = &slot;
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
    rotateHint.setActive(false);

    // --- "Script": the game's controllers ---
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

    auto& control = script.addComponent<MainControl>();
    control.mainCubeMaterial = cellMaterial;
    for (int s = 0; s < 3; ++s) control.swipeButtons[static_cast<size_t>(s)] = slots[s]->handle();
    control.instnaceSound = sounds::spawn();
    control.placeSound = sounds::place();
    control.removeSound = sounds::throwAway();
    control.tutorialFinger = finger.handle();

    auto& match = script.addComponent<MatchControl>();
    match.lblScore = lbl.handle();
    match.lineDestroySound = sounds::lineCleared();
    match.cupSounds = {sounds::cup(0), sounds::cup(1)};
    match.fingerRotate = rotateHint.handle();
    match.topBar = topBar.handle();
    match.powerups = powerupsBar.handle();
    match.button1 = slots[0]->handle();
    match.button2 = slots[1]->handle();
    match.button3 = slots[2]->handle();

    auto& saver = script.addComponent<SaveGameSystem>();
    script.addComponent<AnalyticsEventControl>();

    // The game components wait for the start-play sequence.
    builder.setEnabled(false);
    control.setEnabled(false);
    match.setEnabled(false);
    saver.setEnabled(false);
}

void startPlay(bool colourMode) {
    engine::GameObject* script = engine::find(names::kScript);
    if (!script) return;
    auto* builder = script->getComponent<MainCubeCreate>();
    MainSingleton::colorGameMode = colourMode;
    ThemeColorControl::toggleBG = true;
    if (builder) builder->multiColorMode = colourMode;
    MainCubeCreate::multiColor = colourMode;
    if (builder) builder->setEnabled(true);
    if (auto* c = script->getComponent<MainControl>()) c->setEnabled(true);
    if (auto* c = script->getComponent<MatchControl>()) c->setEnabled(true);
    if (auto* c = script->getComponent<SaveGameSystem>()) c->setEnabled(true);
    if (engine::GameObject* m = engine::find(names::kMainMenu))
        if (auto* t = m->getComponent<engine::TweenScale>()) t->playForward();
    if (engine::GameObject* g = engine::find(names::kGameplay))
        if (auto* t = g->getComponent<engine::TweenScale>()) t->playReverse();
    if (colourMode)
        for (engine::GameObject* o : engine::findWithTag(tags::kSwipeButton))
            if (auto* sb = o->getComponent<SwipeButton>()) sb->GiveColors();
}

void buildSplashScene() {
    engine::GameObject& cam = engine::createObject("SplashCamera");
    cam.tag = tags::kMainCamera;
    cam.addComponent<engine::Camera>().backgroundColor = {0.07f, 0.09f, 0.2f, 1.0f};
    engine::GameObject& root = uiObject("SPLASH", nullptr, {0, 0});
    engine::GameObject& title = uiObject("lblSplash", &root, {0, 80});
    auto& l = title.addComponent<engine::Label>();
    l.text = "Zentrel";
    l.fontSize = 160;
    l.bold = true;
    l.width = 1000;
    l.height = 200;
    root.addComponent<SplashControl>();
}

void registerScenes(engine::Engine& engine) {
    engine.registerScene(names::kSplash, [] { buildSplashScene(); });
    engine.registerScene(names::kScene1, [] { buildMainScene(); });
}
