/*
 * Assembles the playable scene in code and registers the builders of all three scenes.
 * buildMainScene() works from the ground up: camera and backdrop, board centre, theme, then the
 * menus and dialogs, and last the controllers. The screen builders return the objects they made,
 * and buildControllers() stores handles to them in the components it adds to the Script object.
 * Those components meet through one shared game::Context, passed by pointer. The order of calls
 * matters, because later steps look up objects by name or take the results of earlier ones.
 */
#include "game/scenes/main_scene.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/board/face_marker.h"
#include "game/board/main_cube_create.h"
#include "game/content/pictures.h"
#include "game/content/sounds.h"
#include "game/content/themes.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/settings.h"
#include "game/menus/daily_puzzle_control.h"
#include "game/menus/main_buttons.h"
#include "game/menus/share_control.h"
#include "game/menus/theme_color_control.h"
#include "game/model/shapes.h"
#include "game/pieces/main_control.h"
#include "game/pieces/shape_control.h"
#include "game/pieces/swipe_button.h"
#include "game/play/match_control.h"
#include "game/play/save_game_system.h"
#include "game/reports/analytics_event_control.h"
#include "game/reports/game_center_control.h"
#include "game/rewards/main_singleton.h"
#include "game/rewards/powerups.h"
#include "game/roll/daily_panel.h"
#include "game/scenes/camera_rig.h"
#include "game/scenes/comfort.h"
#include "game/scenes/game_over_dialog.h"
#include "game/scenes/leaderboard_menu.h"
#include "game/scenes/loading_cover.h"
#include "game/scenes/main_menu.h"
#include "game/scenes/music_director.h"
#include "game/scenes/notice_screen.h"
#include "game/scenes/play_screen.h"
#include "game/scenes/play_start.h"
#include "game/scenes/powerup_offer.h"
#include "game/scenes/quit_dialog.h"
#include "game/scenes/rate_dialog.h"
#include "game/scenes/reward_panel.h"
#include "game/scenes/roll_scene.h"
#include "game/scenes/splash_scene.h"
#include "game/scenes/templates.h"
#include "game/scenes/theme_menu.h"
#include "game/scenes/turning_cube.h"
#include "game/scenes/ui_kit.h"
#include "game/scenes/video_screen.h"

namespace {

using namespace kit;

// The invisible wall behind the board: the pointer cast hits it wherever it misses the board,
// so a piece released off the board is thrown away. It travels with the camera.
void addBackdrop() {
    // Found by name, so buildCameraRig() must have run first.
    engine::GameObject* cam = engine::find(names::kCameraRig);
    engine::GameObject& wall = engine::createObject("Backdrop", cam);
    wall.transform().setLocalPosition({0, 0, 60});
    auto& box = wall.addComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {1000, 1000, 1};
}

// Plain pointers that own nothing and serve only while the scene is built; MatchControl keeps
// handles to these objects instead.
struct Dialogs {
    engine::GameObject* gameOver;
    engine::GameObject* rate;
};

// The power-ups' controller, handed their buttons, counts and notes on the play screen.
void addPowerups(engine::GameObject& script, const PlayScreen& play, game::Context& ctx) {
    // The play screen's power-up arrays share one order: 0 hammer, 1 shape change, 2 double
    // points. Only buttons 0 and 2 are handed over, but all three count labels are.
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
    pw.ctx = &ctx;
}

// "Script": the game's controllers, handed the screens they show the game on. They wait for
// the start-play sequence.
// What the run keeps of the game's events, beyond the screens: the first daily roll, the
// browser's storage request after a save, and a buzz on a landing or a cleared line.
void listenForTheRun(const engine::Component& owner) {
    game::listen(owner, [](const model::Event& e) {
        if (e.type == model::EventType::TutorialStarted) MainSingleton::canGetDaily = true;
    });
    game::listen(owner, [](const model::Event& e) {
        if (e.type == model::EventType::Saved) engine::gameSaved();
    });
    // A landing and a cleared line are felt as well as heard, where the device can buzz.
    game::listen(owner, [](const model::Event& e) {
        constexpr int kPlacedMs = 12, kClearedMs = 35;
        if (e.type != model::EventType::Placed && e.type != model::EventType::LineCleared) return;
        // Both settings are read at each event, so a change made during a game applies from the
        // next landing. Either haptics off or reduced motion on is enough to stop the buzz;
        // otherwise a landing asks for 12 ms and a cleared line for 35.
        if (!settings::haptics() || settings::reducedMotion()) return;
        engine::vibrate(e.type == model::EventType::Placed ? kPlacedMs : kClearedMs);
    });
}

// Adds the controllers to the Script object and wires them to what the scene has built so far.
// Components wake in the order they are added, so moving one changes what is ready when it wakes.
// Every ctx set here points to the same context, which is how the controllers see one and the same
// game.
void buildControllers(const std::vector<glm::vec4>& theme, engine::GameObject& centre,
                      const PlayScreen& play, const Dialogs& dialogs) {
    // Script must already exist: buildMainScene() creates it, with the theme control on it, well
    // before calling here.
    engine::GameObject& script = *engine::find(names::kScript);
    // What they play on: the run's session and events, handed to each.
    game::Context& ctx = game::context();
    auto& catalogue = script.addComponent<ShapeControl>();
    catalogue.shapes.assign(shapes::patterns().begin(), shapes::patterns().end());

    // One shared material goes to both templates::cell() and MainControl, not two equal ones.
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
    builder.ctx = &ctx;
    // A copy, so the lower alpha stays out of the theme's own colour. Reading index 9 means a
    // theme needs at least ten entries.
    glm::vec4 mark = theme[9];
    mark.w = 0.9f;
    auto& marker = script.addComponent<FaceMarker>();
    marker.color = mark;
    marker.ctx = &ctx;

    auto& control = script.addComponent<MainControl>();
    control.mainCubeMaterial = cellMaterial;
    // The same three slots also go to MatchControl and Powerups, in the same order: slot 0 is
    // swipeButtons[0] here, button1 there and buttons[0] in the power-ups. Keep the three in step
    // if the slots change.
    for (int s = 0; s < 3; ++s)
        control.swipeButtons[static_cast<size_t>(s)] = play.slots[s]->handle();
    control.instnaceSound = sounds::spawn();
    control.placeSound = sounds::place();
    control.removeSound = sounds::throwAway();
    control.tutorialFinger = play.finger->handle();
    control.ctx = &ctx;

    auto& match = script.addComponent<MatchControl>();
    match.lblScore = play.scoreLabel->handle();
    match.clearSounds = {sounds::clear(1), sounds::clear(2), sounds::clear(3)};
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
    match.ctx = &ctx;

    auto& saver = script.addComponent<SaveGameSystem>();
    saver.ctx = &ctx;
    addPowerups(script, play, ctx);
    script.addComponent<MainSingleton>().ctx = &ctx;
    script.addComponent<DailyPanel>().ctx = &ctx;
    script.addComponent<ShareControl>();
    script.addComponent<DailyPuzzleControl>().ctx = &ctx;
    auto& analytics = script.addComponent<AnalyticsEventControl>();
    analytics.ctx = &ctx;
    script.addComponent<game::EventPump>();
    script.addComponent<MusicDirector>().ctx = &ctx;
    script.addComponent<SceneRequests>();
    // The analytics component is passed only as the owner of these listeners; it plays no other
    // part in them.
    listenForTheRun(analytics);
    script.addComponent<GameCenterControl>();

    // Switched off only once everything is wired. These four run the game itself and wait for the
    // start-play sequence, while the other components on Script stay enabled behind the menu.
    builder.setEnabled(false);
    control.setEnabled(false);
    match.setEnabled(false);
    saver.setEnabled(false);
}

}  // namespace

void buildMainScene() {
    // Comes before any component below takes the context or registers a listener.
    game::newScene();
    buildCameraRig();
    addBackdrop();

    engine::GameObject& centre = engine::createObject("CubeCenter");
    centre.transform().setPosition({1, -1, 1});

    // The theme first: components wake in the order they are made, and every button and label
    // after it reads the colours it applied.
    engine::createObject(names::kScript).addComponent<ThemeColorControl>().ctx = &game::context();

    engine::GameObject& uiRoot = uiObject(names::kUiRoot, nullptr, {0, 0});
    const std::vector<glm::vec4>& theme = ThemeColorControl::applied();
    // The menus' own pictures are the same for every theme: drawn once a run.
    pictures::registerAll(themes::colors(1));

    buildMainMenu(uiRoot, theme);
    // This struct is local to the function, so the controllers take handles out of it and must not
    // keep a pointer to the struct itself.
    const PlayScreen play = buildPlayScreen(uiRoot, theme);
    addTurningCube(
        {"MenuCubeTilt", "MenuCube", "MenuCubePart", {1, -0.8f, 1}, 0.8f, 1.0f, 0.94f, 18.0f},
        theme);
    // Braced initialisers are evaluated left to right, so the game-over dialog is built before the
    // rate dialog.
    const Dialogs dialogs{&buildGameOverDialog(uiRoot, theme), &buildRateDialog(uiRoot, theme)};
    buildQuitDialog(uiRoot, theme);
    buildLoadingCover(uiRoot);
    // Built ahead of the reward panel, which takes the offer as an argument.
    engine::GameObject& offer = powerup_offer::build(uiRoot, theme);
    reward_panel::build(uiRoot, theme, offer);
    video_screen::build(uiRoot);
    notice_screen::build(uiRoot);
    // Reads the objects held in play and dialogs, so the play screen and both dialogs have to be
    // built before it.
    buildControllers(theme, centre, play, dialogs);
    applyComfort();
}

// Only stores a builder under each scene's name; nothing is built here. A lambda runs when the
// engine builds its scene, so loading the main scene again goes through buildMainScene() from the
// start.
void registerScenes(engine::Engine& engine) {
    engine.registerScene(names::kSplash, [] { buildSplashScene(); });
    engine.registerScene(names::kScene1, [] { buildMainScene(); });
    engine.registerScene(names::kRollScene, [] { buildRollScene(); });
}
