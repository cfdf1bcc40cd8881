#include "game/board/main_cube_create.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/store.h"
#include "engine/time.h"
#include "game/board/color_plane.h"
#include "game/board/main_cube.h"
#include "game/core/camera_link.h"
#include "game/core/colors.h"
#include "game/meta/analytics_event_control.h"
#include "game/meta/main_singleton.h"
#include "game/meta/theme_color_control.h"
#include "game/pieces/game_cube.h"
#include "game/pieces/main_control.h"
#include "game/rules/match_control.h"
#include "game/rules/save_game_system.h"

namespace {

bool validNormalSize(int n) {
    return n >= 3 && n <= 5;
}

}  // namespace

void MainCubeCreate::start() {
    auto& prefs = engine::prefs();
    gameStarted = false;
    prefs.setInt("restartButton", 0);
    colorPlanes.assign(6, engine::Handle());
    multiColor = multiColorMode;

    auto* match = getComponent<MatchControl>();
    int resumedSize = 0;
    if (!MainSingleton::colorGameMode) {
        const int saved = prefs.getInt("savedSize");
        const float lastScore = prefs.getFloat("lastScore");
        if (saved >= 1 && (!validNormalSize(saved) || !std::isfinite(lastScore))) {
            // A damaged saved game must not build a wrong board: start afresh, say so once.
            engine::log("SAVED GAME IGNORED: size " + std::to_string(saved) + ", score " +
                        std::to_string(lastScore) + " are not a valid game; starting a new one");
            prefs.setInt("savedSize", 0);
        } else if (saved >= 1) {
            resumeNormal_ = true;
            resumedSize = saved;
            AnalyticsEventControl::sessionTime = prefs.getFloat("sessionTime");
            AnalyticsEventControl::logSessionControl = prefs.getInt("logSessionControl");
            MatchControl::scoreLog = prefs.getInt("scoreLog");
            if (match) match->score = lastScore;
        }
        if (!resumeNormal_) {
            AnalyticsEventControl::sessionTime = 0.0f;
            prefs.setFloat("sessionTime", 0.0f);
            MatchControl::scoreLog = 0;
            prefs.setInt("scoreLog", 0);
        }
    } else {
        const int saved = prefs.getInt("savedSizeColor");
        const float lastScore = prefs.getFloat("lastScoreColor");
        if (saved >= 1 && (saved != 5 || !std::isfinite(lastScore))) {
            engine::log("SAVED COLOUR GAME IGNORED: size " + std::to_string(saved) + ", score " +
                        std::to_string(lastScore) + " are not a valid game; starting a new one");
            prefs.setInt("savedSizeColor", 0);
        } else if (saved >= 1) {
            resumeColor_ = true;
            resumedSize = saved;
            if (match) match->scoreRubic = lastScore;
        }
    }

    if (resumeNormal_ || resumeColor_) {
        cubeSize = resumedSize;
        expandSize = resumedSize;
        MainControl::currentCubeSize = resumedSize;
        allCubes = newCellArray(static_cast<size_t>(cubeSize * cubeSize * cubeSize));
        if (auto* theme = getComponent<ThemeColorControl>()) themeColors = theme->currentTheme;
    } else if (MainSingleton::colorGameMode) {
        allCubes = newCellArray(125);
        cubeSize = 5;
        expandSize = 5;
        MainControl::currentCubeSize = 5;
    } else {
        allCubes = newCellArray(static_cast<size_t>(cubeSize * cubeSize * cubeSize));
        expandSize = cubeSize;
        MainControl::currentCubeSize = cubeSize;
    }
    startRoutine(CreateMainCube(createTimer, cubeSize));
}

void MainCubeCreate::update() {
    AnalyticsEventControl::sessionTime += engine::time().deltaTime;
    if (expandNow) {
        startRoutine(ExpandTheCube(expandSize));
        expandNow = false;
    }
}

engine::Routine MainCubeCreate::CreateMainCube(float timer, int size) {
    busy_ = true;
    // No piece may be pressed or dragged onto a board that is not complete.
    MainControl::waitForLeveling = true;
    auto& prefs = engine::prefs();
    auto* match = getComponent<MatchControl>();
    const CellArray cells = allCubes;
    if (cells->size() != static_cast<size_t>(size * size * size))
        cells->assign(static_cast<size_t>(size * size * size), engine::Handle());

    int k = 0;
    for (int y = 0; y < size; ++y) {
        for (int i = 0; i < size; ++i) {
            for (int x = 0; x < size; ++x) {
                engine::GameObject& cell = engine::instantiate(
                    cube, glm::vec3(float(i), -float(y), float(x)), glm::quat(1, 0, 0, 0));
                if (auto* box = cell.getComponent<engine::BoxCollider>()) box->isTrigger = true;
                (*cells)[static_cast<size_t>(k)] = cell.handle();
                auto* mc = cell.getComponent<MainCube>();

                if (resumeNormal_ && !expandingNow && !MainSingleton::colorGameMode) {
                    if (match) match->resumeAfterLoadGame = true;
                    if (prefs.getInt(std::to_string(k)) == 1) {
                        engine::GameObject& unit = engine::instantiate(
                            gameCube, cell.transform().position(), glm::quat(1, 0, 0, 0));
                        unit.setParent(&cell, true);
                        const int r = engine::random().range(0, 8);
                        if (auto* rend = unit.getComponent<engine::MeshRenderer>();
                            rend && r < static_cast<int>(themeColors.size()))
                            rend->material().color = themeColors[static_cast<size_t>(r)];
                        if (mc) mc->setPlaced();
                    }
                }
                if (resumeColor_ && MainSingleton::colorGameMode) {
                    if (match) match->resumeAfterLoadGame = true;
                    if (prefs.getInt("c" + std::to_string(k)) == 1) {
                        engine::GameObject& unit = engine::instantiate(
                            gameCube, cell.transform().position(), glm::quat(1, 0, 0, 0));
                        unit.setParent(&cell, true);
                        const int v = prefs.getInt("cID" + std::to_string(k));
                        glm::vec4 c;
                        if (colors::ofNumber(v, c)) {
                            if (auto* rend = unit.getComponent<engine::MeshRenderer>())
                                rend->material().color = c;
                            if (auto* gc = unit.getComponent<GameCube>()) gc->colorNumber = v;
                        }
                        if (mc) mc->setPlaced();
                    }
                }
                ++k;
                co_await engine::wait(timer);
            }
        }
    }

    // Hand the finished board over.
    if (engine::GameObject* centre = centerObject.get())
        centre->transform().setPosition(CalculateAveragePos(*cells));
    else
        CalculateAveragePos(*cells);
    const size_t n = cells->size();
    auto* control = getComponent<MainControl>();
    BoolArray bools = newBoolArray(n);
    BoolArray snapshot = newBoolArray(n);
    for (size_t j = 0; j < n; ++j) {
        engine::GameObject* c = (*cells)[j].get();
        const bool occ =
            c && c->getComponent<MainCube>() && c->getComponent<MainCube>()->isOcuupied;
        (*bools)[j] = occ;
        (*snapshot)[j] = occ;
    }
    if (control) control->allCubeBools = bools;
    if (match) {
        match->allbools = snapshot;
        match->sizeOfTheCube = size;
        match->allCubes = cells;
    }
    canChildNow = false;
    camera_link::aimAtBoard(centerObject.get(), 11.0f, size);
    if (multiColor) placeColorPlanes(size);
    // A resumed game keeps its saved game until the next save replaces it, so a kill before
    // the first drop loses nothing; a new game has no saved game to clear.
    if (!expandingNow && !resumeNormal_ && !resumeColor_)
        prefs.setInt(multiColor ? "savedSizeColor" : "savedSize", 0);
    prefs.setInt("firstSave", 1);
    MainControl::waitForLeveling = false;
    const bool grew = expandingNow;
    expandingNow = false;
    busy_ = false;
    if (grew) startRoutine(SaveAfterGrowth());
}

// The drop that raised the level could not be saved while the board was rebuilt; save it once
// the grown board's cells have taken in their cubes (their self-check runs every 0.5 s).
engine::Routine MainCubeCreate::SaveAfterGrowth() {
    co_await engine::wait(0.6);
    if (busy_) co_return;  // another growth began; it will save when it ends
    auto* match = getComponent<MatchControl>();
    auto* saver = getComponent<SaveGameSystem>();
    if (!match || match->gameover || !saver || !saver->isActiveAndEnabled()) co_return;
    RefreshBools();
    saver->SaveNow();
}

engine::Routine MainCubeCreate::ExpandTheCube(int size) {
    busy_ = true;
    tearingDown_ = true;
    MainControl::waitForLeveling = true;
    const CellArray old = allCubes;
    for (size_t k = 0; k < old->size(); ++k) {
        if (engine::GameObject* cell = (*old)[k].get()) {
            // The placed cubes stay where they are; the grown board adopts them by position.
            if (cell->childCount() > 0) cell->detachChildren();
            engine::destroy(*cell);
        }
        co_await engine::wait(createTimer);
    }
    allCubes = newCellArray(static_cast<size_t>(size * size * size));
    expandingNow = true;
    tearingDown_ = false;
    cubeSize = size;
    startRoutine(CreateMainCube(createTimer, size));
}

void MainCubeCreate::RefreshBools() {
    auto* control = getComponent<MainControl>();
    if (!control || !control->allCubeBools) return;
    auto& bools = *control->allCubeBools;
    const size_t n = std::min(bools.size(), allCubes->size());
    if (cellCubes_.size() < n) cellCubes_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const engine::Handle& h = (*allCubes)[k];
        engine::GameObject* c = h.get();
        if (!c) continue;  // a board being grown: keep what the flag said
        CachedCell& cached = cellCubes_[k];
        if (!(cached.cell == h)) cached = {h, c->getComponent<MainCube>()};
        if (cached.cube) bools[k] = cached.cube->isOcuupied;
    }
}

glm::vec3 MainCubeCreate::CalculateAveragePos(const std::vector<engine::Handle>& gridObjects) {
    glm::vec3 lo(0.0f), hi(0.0f);
    for (const auto& h : gridObjects) {
        if (engine::GameObject* o = h.get()) {
            const glm::vec3 p = o->transform().position();
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    gameStarted = true;
    return (lo + hi) * 0.5f;
}

void MainCubeCreate::placeColorPlanes(int size) {
    const float m = float(size - 1) / 2.0f;
    const float e = float(size - 1);
    struct Plate {
        glm::vec3 base;
        glm::vec3 shift;
        glm::vec3 turn;
    };
    const Plate table[6] = {
        {{m, -m, 0}, {0, 0, -0.45f}, {0, 0, 0}}, {{m, -m, e}, {0, 0, 0.45f}, {0, 0, 0}},
        {{e, -m, m}, {0.45f, 0, 0}, {0, 90, 0}}, {{0, -m, m}, {-0.45f, 0, 0}, {0, 90, 0}},
        {{m, 0, m}, {0, 0.45f, 0}, {90, 0, 0}},  {{m, -e, m}, {0, -0.45f, 0}, {90, 0, 0}},
    };
    colorPlanes.assign(6, engine::Handle());
    for (int p = 0; p < 6; ++p) {
        const Plate& t = table[p];
        engine::GameObject& plate = engine::instantiate(colorPlane, t.base, glm::quat(1, 0, 0, 0));
        colorPlanes[static_cast<size_t>(p)] = plate.handle();
        auto* cp = plate.getComponent<ColorPlane>();
        if (cp) cp->colorId = p + 1;
        plate.transform().setPosition(t.base + t.shift);
        plate.transform().setLocalEulerAngles(plate.transform().localEulerAngles() + t.turn);
        glm::vec4 c;
        if (colors::ofNumber(p + 1, c))
            if (auto* r = plate.getComponent<engine::MeshRenderer>()) r->material().color = c;
        if (cp) cp->Animate(float(size));
    }
}
