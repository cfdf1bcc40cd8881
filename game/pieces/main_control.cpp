#include "game/pieces/main_control.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/core/camera_link.h"
#include "game/core/colors.h"
#include "game/core/names.h"
#include "game/meta/analytics_event_control.h"
#include "game/meta/main_singleton.h"
#include "game/meta/powerups.h"
#include "game/pieces/game_cube.h"
#include "game/pieces/swipe_button.h"
#include "game/rules/match_control.h"

namespace {

// The primary pointer: the first touch when there is one, else the left mouse button.
struct Pointer {
    glm::vec2 position;
    bool held;
    bool released;
};

Pointer primaryPointer() {
    const auto& in = engine::input();
    if (in.touchCount() > 0) {
        const auto& t = in.getTouch(0);
        const bool ended =
            t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled;
        return {t.position, !ended, ended};
    }
    return {in.mousePosition(), in.getMouseButton(0), in.getMouseButtonUp(0)};
}

void playOnMainCamera(const engine::ClipRef& clip) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    if (auto* src = cam->getComponent<engine::AudioSource>()) src->playOneShot(clip);
}

void tintUnit(engine::GameObject& unit, const glm::vec4& c) {
    if (auto* r = unit.getComponent<engine::MeshRenderer>()) r->material().color = c;
}

}  // namespace

MainControl::Orientation MainControl::OrientationFor(float pitch, float yaw) {
    Orientation o{1, {0, 0, 0}};
    bool corrections = false;
    if (pitch >= 270 && pitch <= 315) {
        o = {6, {-90, 0, 0}};
        corrections = true;
    } else if (pitch >= 45 && pitch <= 90) {
        o = {5, {90, 0, 0}};
        corrections = true;
    } else if (yaw >= 45 && yaw < 135) {
        o = {4, {0, 90, 0}};
    } else if (yaw >= 135 && yaw < 225) {
        o = {2, {0, 180, 0}};
    } else if (yaw >= 225 && yaw < 315) {
        o = {3, {0, 270, 0}};
    }
    if (corrections) {
        // Three independent tests; at exactly 135 or 225 two of them add up.
        if (yaw >= 45 && yaw <= 135) o.euler.y += 90;
        if (yaw >= 225 && yaw <= 315) o.euler.y -= 90;
        if (yaw >= 135 && yaw <= 225) o.euler.y += 180;
    }
    return o;
}

void MainControl::start() {
    auto& prefs = engine::prefs();
    if (prefs.getInt("firstTime") != 1) {
        AnalyticsEventControl::Raise("tutorial_start");
        MainSingleton::canGetDaily = true;
        if (engine::GameObject* f = tutorialFinger.get()) f->setActive(true);
        prefs.setInt("firstTime", 1);
    }
    matchCheck = getComponent<MatchControl>();
    if (mainCubeMaterial) {
        mainCubeMaterial->color = prefs.getInt("dayornight") != 0 ? glm::vec4(1, 1, 1, 1)
                                                                  : glm::vec4(0.5f, 0.5f, 0.5f, 1);
    }
}

void MainControl::update() {
    const auto& in = engine::input();
    // 1. keyboard
    if (in.getKeyDown(engine::Key::C)) Powerups::useChange = true;
    if (in.getKeyDown(engine::Key::R)) engine::reloadScene();

    // 2. the line check asked for by the last drop
    if (checkForMatchNow) {
        if (auto* builder = getComponent<MainCubeCreate>()) builder->RefreshBools();
        if (MatchControl* m = matchCheck.get()) m->CheckForMatch(currentCubeSize, allCubeBools);
        checkForMatchNow = false;
    }

    // 3. spawn
    engine::GameObject* slotObj = currentButton.get();
    auto* slot = slotObj ? slotObj->getComponent<SwipeButton>() : nullptr;
    if (instantiateNow && slot && !slot->didUsed && gameCube) {
        engine::GameObject& piece =
            engine::instantiate(gameCube, {50, 50, 50}, glm::quat(1, 0, 0, 0));
        playOnMainCamera(instnaceSound);
        auto* root = piece.getComponent<GameCube>();
        if (root) {
            for (auto& h : root->gameCubes) {
                engine::GameObject* unit = h.get();
                if (!unit) continue;
                if (MainCubeCreate::multiColor) {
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
        if (flipTheShape) {
            euler.z += 180;
            engine::log("FLIPPING NOW");
        }
        piece.transform().setLocalEulerAngles(euler);
        instanceCube = piece.handle();
        instantiateNow = false;
    }

    // 4. drag
    const Pointer p = primaryPointer();
    if (startRay && instanceCube && !waitForLeveling) {
        mousebuttonupfix = false;
        camera_link::setOrbitEnabled(false);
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

    // 5. and 6. the release, and a release the edge test missed
    if (p.released) MouseButtonUpEvent();
    if (!p.held && !mousebuttonupfix) {
        MouseButtonUpEvent();
        mousebuttonupfix = true;
    }
}

void MainControl::throwAway(const char* message) {
    if (engine::GameObject* piece = instanceCube.get()) engine::destroy(*piece);
    if (engine::GameObject* s = currentButton.get())
        if (auto* slot = s->getComponent<SwipeButton>()) slot->EnableSprite();
    if (message) engine::log(message);
    instanceCube = engine::Handle();
    playOnMainCamera(removeSound);
}

void MainControl::MouseButtonUpEvent() {
    startRay = false;
    camera_link::setOrbitEnabled(true);
    engine::GameObject* piece = instanceCube.get();
    if (!piece) {
        justRefreshed = false;
        return;
    }
    engine::GameObject* target = hit.object.get();
    // A piece released where the last cast found nothing would be stranded in the scene.
    if (!target || target->tag != tags::kMainCube) {
        throwAway(nullptr);
        return;
    }

    auto* root = piece->getComponent<GameCube>();
    std::vector<engine::GameObject*> units;
    if (root)
        for (auto& h : root->gameCubes)
            if (engine::GameObject* u = h.get()) units.push_back(u);

    auto cellOf = [](engine::GameObject* unit) -> engine::GameObject* {
        auto* gc = unit->getComponent<GameCube>();
        return gc ? gc->mainCube.get() : nullptr;
    };
    auto cubeOf = [&](engine::GameObject* unit) -> MainCube* {
        engine::GameObject* c = cellOf(unit);
        return c ? c->getComponent<MainCube>() : nullptr;
    };

    for (auto* u : units)
        if (!cubeOf(u)) return throwAway("OUTSIDE");
    for (auto* u : units)
        if (cubeOf(u)->isOcuupied) return throwAway("INSIDE - ALREDY OCCUP");
    for (auto* u : units) {
        const bool colourOk = !MainCubeCreate::multiColor ||
                              u->getComponent<GameCube>()->colorNumber == currentColorPlane_;
        if (cubeOf(u)->isOcuupied || !colourOk)
            return throwAway("one of main is occupied or color not correct");
    }

    engine::GameObject* slotObj = currentButton.get();
    auto* slot = slotObj ? slotObj->getComponent<SwipeButton>() : nullptr;
    auto& prefs = engine::prefs();
    for (auto* u : units) {
        engine::GameObject* cell = cellOf(u);
        cell->getComponent<MainCube>()->setPlaced();
        u->transform().setPosition(cell->transform().position());
        if (!justRefreshed && slot) {
            slot->didUsed = true;
            slot->currentObject = engine::Template();
        }
        if (prefs.getInt("firstTime2") != 1) {
            if (engine::GameObject* f = tutorialFinger.get())
                if (auto* fade = f->getComponent<engine::TweenAlpha>()) fade->playForward();
            prefs.setInt("firstTime2", 1);
        }
        CheckButtons();
    }
    playOnMainCamera(placeSound);
    for (auto* u : units) {
        u->detachChildren();
        u->setParent(cellOf(u), true);
    }
    // The emptied root has done its job.
    engine::destroy(*piece);
    instanceCube = engine::Handle();
    checkForMatchNow = true;
    justRefreshed = false;
}

void MainControl::CheckButtons() {
    for (auto& h : swipeButtons) {
        engine::GameObject* o = h.get();
        auto* s = o ? o->getComponent<SwipeButton>() : nullptr;
        if (!s || !s->didUsed) return;
    }
    for (auto& h : swipeButtons) {
        h->getComponent<SwipeButton>()->RefreshObjects();
        justRefreshed = true;
        engine::log("REFRESHING BUTTONS");
    }
}
