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
#include "game/board/game_cube.h"
#include "game/board/main_cube.h"
#include "game/camera/camera_link.h"
#include "game/core/colors.h"
#include "game/core/game_state.h"
#include "game/model/saved_game.h"

namespace {
engine::ClassWide<engine::Ref<MainCubeCreate>> runningBuilder{};
}  // namespace

bool MainCubeCreate::boardBusy() {
    MainCubeCreate* b = runningBuilder->get();
    return b && b->busy();
}

void MainCubeCreate::awake() {
    runningBuilder = engine::Ref<MainCubeCreate>(this);
    game::listen(*this, [this](const model::Event& e) {
        if (e.type != model::EventType::LevelUp) return;
        expandNow_ = true;
        expandTo_ = e.value;
    });
}

void MainCubeCreate::start() {
    gameStarted = false;
    engine::prefs().setInt("restartButton", 0);
    colorPlanes.assign(6, engine::Handle());

    model::Session& s = game::session();
    model::Begun b = model::beginGame(game::storedKeys(), s.mode, cubeSize);
    if (!b.warning.empty()) engine::log(b.warning);
    if (b.setAside)
        game::savedGameNotice() = "Your saved game was damaged and set aside. A new game started.";
    // Run-wide counters carry over unless this game sets them.
    // Requests carry over; the doubled lines are the game's own (a resumed double or none).
    const int doubled = b.session.powerups.doublePointCounter;
    b.session.powerups = s.powerups;
    b.session.powerups.doublePointCounter = doubled;
    if (!b.offersRestored) b.session.offers = s.offers;
    if (s.colour() || b.resumed) {
        if (s.colour()) {
            b.session.sessionTime = s.sessionTime;
            b.session.scoreLog = s.scoreLog;
            b.session.logSessionControl = s.logSessionControl;
        }
    } else {
        b.session.logSessionControl = s.logSessionControl;
    }
    s = b.session;
    resumed_ = b.resumed;
    cubeSize = s.size();
    allCubes = newCellArray(static_cast<size_t>(cubeSize * cubeSize * cubeSize));
    // A new game has no saved game of its mode; a resumed one keeps its own until the next save
    // replaces it, so a kill before the first drop loses nothing.
    if (!resumed_) engine::prefs().setInt(s.colour() ? "savedSizeColor" : "savedSize", 0);
    startRoutine(CreateMainCube(createTimer, cubeSize));
}

void MainCubeCreate::update() {
    game::session().sessionTime += engine::time().deltaTime;
    if (expandNow_) {
        startRoutine(ExpandTheCube(expandTo_));
        expandNow_ = false;
    }
}

engine::Routine MainCubeCreate::CreateMainCube(float timer, int size) {
    busy_ = true;
    const model::Session& s = game::session();
    const CellArray cells = allCubes;
    if (cells->size() != static_cast<size_t>(size * size * size))
        cells->assign(static_cast<size_t>(size * size * size), engine::Handle());
    const bool growth = expandingNow;

    int k = 0;
    for (int y = 0; y < size; ++y) {
        for (int i = 0; i < size; ++i) {
            for (int x = 0; x < size; ++x) {
                const glm::vec3 at(float(i), -float(y), float(x));
                engine::GameObject& cell = engine::instantiate(cube, at, glm::quat(1, 0, 0, 0));
                if (auto* box = cell.getComponent<engine::BoxCollider>()) box->isTrigger = true;
                (*cells)[static_cast<size_t>(k)] = cell.handle();
                auto* mc = cell.getComponent<MainCube>();
                if (mc) mc->setPosition(glm::ivec3(i, -y, x));

                if (growth) {
                    // A cube carried from the old board stands here: the new cell takes it.
                    for (engine::Handle& h : carried_) {
                        engine::GameObject* unit = h.get();
                        if (!unit || glm::ivec3(glm::round(unit->transform().position())) !=
                                         glm::ivec3(i, -y, x))
                            continue;
                        unit->setParent(&cell, true);
                        h = engine::Handle();
                        break;
                    }
                } else if (resumed_ && s.board.occupied(k)) {
                    engine::GameObject& unit = engine::instantiate(
                        gameCube, cell.transform().position(), glm::quat(1, 0, 0, 0));
                    unit.setParent(&cell, true);
                    auto* rend = unit.getComponent<engine::MeshRenderer>();
                    if (!s.colour()) {
                        const int r = engine::random().range(0, 8);
                        if (rend && r < static_cast<int>(themeColors.size()))
                            rend->material().color = themeColors[static_cast<size_t>(r)];
                    } else {
                        glm::vec4 c;
                        if (colors::ofNumber(s.board.colour(k), c)) {
                            if (rend) rend->material().color = c;
                            if (auto* gc = unit.getComponent<GameCube>())
                                gc->colorNumber = s.board.colour(k);
                        }
                    }
                    if (mc) mc->setPlaced();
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
    carried_.clear();
    camera_link::aimAtBoard(centerObject.get(), 11.0f, size);
    if (game::session().colour()) placeColorPlanes(size);
    engine::prefs().setInt("firstSave", 1);
    expandingNow = false;
    busy_ = false;
}

engine::Routine MainCubeCreate::ExpandTheCube(int size) {
    busy_ = true;
    const CellArray old = allCubes;
    for (size_t k = 0; k < old->size(); ++k) {
        if (engine::GameObject* cell = (*old)[k].get()) {
            // The placed cubes stay where they are; the grown board takes them by position.
            for (engine::GameObject* unit : cell->children()) carried_.push_back(unit->handle());
            if (cell->childCount() > 0) cell->detachChildren();
            engine::destroy(*cell);
        }
        co_await engine::wait(createTimer);
    }
    allCubes = newCellArray(static_cast<size_t>(size * size * size));
    expandingNow = true;
    cubeSize = size;
    startRoutine(CreateMainCube(createTimer, size));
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
