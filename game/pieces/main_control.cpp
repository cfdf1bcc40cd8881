#include "game/pieces/main_control.h"

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/pointer.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/board/game_cube.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/camera/camera_link.h"
#include "game/core/colors.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/core/settings.h"
#include "game/model/rules.h"
#include "game/pieces/swipe_button.h"

namespace {

void playOnMainCamera(const engine::ClipRef& clip) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    if (auto* src = cam->getComponent<engine::AudioSource>())
        src->playOneShot(clip, settings::effectsVolume());
}

void tintUnit(engine::GameObject& unit, const glm::vec4& c) {
    if (auto* r = unit.getComponent<engine::MeshRenderer>()) r->material().color = c;
}

}  // namespace

bool MainControl::waitForLeveling() {
    return MainCubeCreate::boardBusy();
}

bool MainControl::flipTheShape() {
    return camera_link::upsideDown();
}

void MainControl::start() {
    auto& prefs = engine::prefs();
    if (prefs.getInt("firstTime") != 1) {
        game::events().push({model::EventType::TutorialStarted});
        if (engine::GameObject* f = tutorialFinger.get()) f->setActive(true);
        prefs.setInt("firstTime", 1);
    }
    if (mainCubeMaterial) {
        mainCubeMaterial->color = prefs.getInt("dayornight") != 0 ? glm::vec4(1, 1, 1, 1)
                                                                  : glm::vec4(0.5f, 0.5f, 0.5f, 1);
    }
    // Play has begun: the orbit camera comes on (the builder aims it once the board stands).
    camera_link::setOrbitEnabled(true);
}

void MainControl::update() {
    const auto& in = engine::input();
    // 1. keyboard
    if (in.getKeyDown(engine::Key::C)) game::session().powerups.useChange = true;
    if (in.getKeyDown(engine::Key::R) && engine::Engine::current().developerKeys())
        engine::reloadScene();

    // 2. the line check asked for by the last drop
    if (checkForMatchNow) {
        if (CheckForMatch) CheckForMatch();
        checkForMatchNow = false;
    }

    // 3. spawn the piece of a pressed slot
    for (const engine::Handle& h : swipeButtons) {
        engine::GameObject* o = h.get();
        auto* pressed = o ? o->getComponent<SwipeButton>() : nullptr;
        if (!pressed || !pressed->takePress()) continue;
        currentButton = h;
        randomColorNumber = pressed->randomColorId();
        gameCube = pressed->currentObject();
        shapeColor = pressed->selectedColor;
        instantiateNow = true;
        startRay = true;
    }
    engine::GameObject* slotObj = currentButton.get();
    auto* slot = slotObj ? slotObj->getComponent<SwipeButton>() : nullptr;
    if (instantiateNow && slot && !slot->didUsed() && gameCube) {
        engine::GameObject& piece =
            engine::instantiate(gameCube, {50, 50, 50}, glm::quat(1, 0, 0, 0));
        playOnMainCamera(instnaceSound);
        auto* root = piece.getComponent<GameCube>();
        if (root) {
            for (auto& h : root->gameCubes) {
                engine::GameObject* unit = h.get();
                if (!unit) continue;
                if (game::session().colour()) {
                    if (auto* gc = unit->getComponent<GameCube>())
                        gc->colorNumber = randomColorNumber;
                    glm::vec4 c;
                    if (colors::ofNumber(randomColorNumber, c)) tintUnit(*unit, c);
                } else {
                    tintUnit(*unit, shapeColor);
                }
            }
        }
        const glm::vec3 holder = camera_link::holderAngles();
        const Orientation o = OrientationFor(holder.x, holder.y);
        glm::vec3 euler = o.euler;
        currentColorPlane_ = o.face;
        if (flipTheShape()) {
            euler.z += 180;
            engine::log("FLIPPING NOW");
        }
        piece.transform().setLocalEulerAngles(euler);
        instanceCube = piece.handle();
        instantiateNow = false;
    }

    // 4. drag: the piece holds the gesture its slot was pressed with
    const engine::Gesture& p = engine::pointer().slot(0);
    if (startRay && instanceCube && !waitForLeveling()) {
        mousebuttonupfix = false;
        engine::pointer().capture(0, engine::PointerOwner::Hand);
        hit = engine::RaycastHit{};
        if (engine::Camera* cam = engine::Camera::main()) {
            hit = engine::raycast(cam->screenPointToRay(p.position + glm::vec2(0, 80)), 500.0f);
        }
        engine::GameObject* piece = instanceCube.get();
        if (engine::GameObject* target = hit.object.get()) {
            if (target->tag == tags::kMainCube)
                piece->transform().setPosition(target->transform().position());
            else
                piece->transform().setPosition(hit.point);
        }
    }

    // What a release now would do, shown before it is done.
    refreshPreview();

    // 5. and 6. the release, and a release the edge test missed
    if (p.released) MouseButtonUpEvent();
    if (!p.held && !mousebuttonupfix) {
        MouseButtonUpEvent();
        mousebuttonupfix = true;
    }
}

void MainControl::throwAway(const char* message) {
    ghost_.hide();
    if (engine::GameObject* piece = instanceCube.get()) engine::destroy(*piece);
    if (engine::GameObject* s = currentButton.get())
        if (auto* slot = s->getComponent<SwipeButton>()) slot->EnableSprite();
    if (message) engine::log(message);
    instanceCube = engine::Handle();
    playOnMainCamera(removeSound);
}

bool MainControl::dropPositions(std::vector<engine::GameObject*>& units,
                                std::vector<glm::ivec3>& positions) const {
    units.clear();
    positions.clear();
    engine::GameObject* piece = instanceCube.get();
    engine::GameObject* target = hit.object.get();
    // A piece released where the last cast found nothing would be stranded in the scene; and
    // no drop goes onto a board the model is still rebuilding.
    if (!piece || !target || target->tag != tags::kMainCube || waitForLeveling()) return false;
    if (auto* root = piece->getComponent<GameCube>())
        for (auto& h : root->gameCubes)
            if (engine::GameObject* u = h.get()) units.push_back(u);
    // Snapped onto a cell, every unit cube stands on a board position: the model decides.
    for (auto* u : units) positions.push_back(glm::ivec3(glm::round(u->transform().position())));
    return true;
}

void MainControl::refreshPreview() {
    std::vector<engine::GameObject*> units;
    std::vector<glm::ivec3> positions;
    const model::Session& session = game::session();
    if (!instanceCube || !dropPositions(units, positions)) {
        preview_ = {};
        preview_.refusal = model::Refusal::Outside;
        previewFrom_.clear();
    } else if (positions != previewFrom_ || session.board.cells() != previewBoard_) {
        // Worked out again only when the piece moved to other cells or the board changed.
        preview_ = model::previewDrop(session, positions, randomColorNumber, currentColorPlane_);
        previewFrom_ = positions;
        previewBoard_ = session.board.cells();
    }
    if (!instanceCube || !settings::landingPreview()) {
        ghost_.hide();
        return;
    }
    auto* builder = getComponent<MainCubeCreate>();
    ghost_.show(preview_, builder ? &*builder->allCubes : nullptr, session.size(),
                session.colour() ? colors::ofNumberOr(randomColorNumber) : shapeColor);
}

void MainControl::MouseButtonUpEvent() {
    startRay = false;
    engine::GameObject* piece = instanceCube.get();
    if (!piece) {
        justRefreshed = false;
        return;
    }
    std::vector<engine::GameObject*> units;
    std::vector<glm::ivec3> positions;
    if (!dropPositions(units, positions)) {
        throwAway(nullptr);
        return;
    }
    model::Session& session = game::session();
    const model::Drop drop =
        model::checkDrop(session, positions, randomColorNumber, currentColorPlane_);
    if (drop.refusal != model::Refusal::None) {
        game::events().push({model::EventType::Refused, 0, 0, model::logLineOf(drop.refusal)});
        return throwAway(model::logLineOf(drop.refusal));
    }
    model::place(session, drop, randomColorNumber, game::events());
    auto* builder = getComponent<MainCubeCreate>();
    std::vector<engine::GameObject*> cells;
    for (int k : drop.cells)
        cells.push_back(builder && static_cast<size_t>(k) < builder->allCubes->size()
                            ? (*builder->allCubes)[static_cast<size_t>(k)].get()
                            : nullptr);
    engine::GameObject* slotObj = currentButton.get();
    auto* slot = slotObj ? slotObj->getComponent<SwipeButton>() : nullptr;
    auto& prefs = engine::prefs();
    for (size_t i = 0; i < units.size(); ++i) {
        engine::GameObject* u = units[i];
        if (engine::GameObject* cell = cells[i]) {
            if (auto* mc = cell->getComponent<MainCube>()) mc->setPlaced();
            u->transform().setPosition(cell->transform().position());
        }
        if (!justRefreshed && slot) slot->setUsed(true);
        if (prefs.getInt("firstTime2") != 1) {
            if (engine::GameObject* f = tutorialFinger.get())
                if (auto* fade = f->getComponent<engine::TweenAlpha>()) fade->playForward();
            prefs.setInt("firstTime2", 1);
        }
        CheckButtons();
    }
    playOnMainCamera(placeSound);
    for (size_t i = 0; i < units.size(); ++i) {
        units[i]->detachChildren();
        units[i]->setParent(cells[i], true);
    }
    // The emptied root has done its job.
    engine::destroy(*piece);
    instanceCube = engine::Handle();
    ghost_.hide();
    checkForMatchNow = true;
    justRefreshed = false;
}

void MainControl::CheckButtons() {
    for (auto& h : swipeButtons) {
        engine::GameObject* o = h.get();
        auto* s = o ? o->getComponent<SwipeButton>() : nullptr;
        if (!s || !s->didUsed()) return;
    }
    for (auto& h : swipeButtons) {
        h->getComponent<SwipeButton>()->RefreshObjects();
        justRefreshed = true;
        engine::log("REFRESHING BUTTONS");
    }
}
