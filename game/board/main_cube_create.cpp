/*
 * Builds the visible board from the model's session, spreading the work over time in routines.
 * start begins or resumes a game and launches CreateMainCube, which makes the cells and then hands
 * the board to the camera. A level-up event only sets a flag; update then launches ExpandTheCube,
 * which takes the old cells down, collects their cubes in carried_ and launches CreateMainCube
 * again to pick them up. busy_ stays raised across both routines, and the two share allCubes,
 * expandingNow and growthShow_.
 */
#include "game/board/main_cube_create.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/i18n.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/time.h"
#include "game/board/color_plane.h"
#include "game/board/face_frame.h"
#include "game/board/game_cube.h"
#include "game/board/growth_show.h"
#include "game/board/main_cube.h"
#include "game/camera/camera_link.h"
#include "game/content/sounds.h"
#include "game/core/colors.h"
#include "game/core/game_record_keeper.h"
#include "game/core/game_state.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"
#include "game/model/saved_game.h"

namespace {
// The builder that woke last; boardBusy reads false when there is none.
engine::ClassWide<engine::Ref<MainCubeCreate>> runningBuilder{};
}  // namespace

bool MainCubeCreate::boardBusy() {
    MainCubeCreate* b = runningBuilder->get();
    return b && b->busy();
}

void MainCubeCreate::awake() {
    runningBuilder = engine::Ref<MainCubeCreate>(this);
    // The routine is not started here. Two level-ups before the next update leave one growth, to
    // the later size.
    game::listen(*this, [this](const model::Event& e) {
        if (e.type != model::EventType::LevelUp) return;
        expandNow_ = true;
        expandTo_ = e.value;
    });
}

void MainCubeCreate::start() {
    gameStarted = false;
    ctx->profile.set(model::ProfileKey::RestartButton, 0);
    colorPlanes.assign(6, engine::Handle());

    model::Session& s = ctx->session;
    // A daily game is always a new one, and leaves the saved normal game as it is.
    const bool daily = game::nextDaily().has_value();
    // A daily game skips beginGame, so b gets only a fresh board of size 3.
    model::Begun b;
    if (daily) {
        model::setMode(s, model::Mode::Normal);
        b.session.board = model::Board(3);
    } else {
        b = model::beginGame(game::storedKeys(), s.mode, cubeSize);
    }
    if (!b.warning.empty()) engine::log(b.warning);
    if (b.setAside)
        game::savedGameNotice() =
            N_("Your saved game was damaged and set aside. A new game started.");
    if (b.offersDealtAnew)
        game::savedGameNotice() =
            N_("Your saved shapes were damaged. Your board is kept, with new shapes.");
    const model::Profile& profile = ctx->profile.get();
    const model::Owned owned = daily ? model::Owned{}
                                     : model::Owned{profile.powerups(model::ProfileKey::HammerUse),
                                                    profile.powerups(model::ProfileKey::ChangeUse),
                                                    profile.powerups(model::ProfileKey::DoubleUse)};
    // Deals the begun game's slots from its own stream unless they were restored.
    game::beginRecord(b.session, b.resumed, b.offersRestored, owned, game::storedKeys());
    model::takeBegunGame(s, b);
    resumed_ = b.resumed;
    // A resumed or daily game may differ in size from the configured cubeSize, so the session's
    // own size rules from here on.
    cubeSize = s.size();
    allCubes = newCellArray(static_cast<size_t>(cubeSize * cubeSize * cubeSize));
    // A new game has no saved game of its mode; a resumed one keeps its own until the next save
    // replaces it, so a kill before the first drop loses nothing.
    if (!resumed_ && !daily) model::forgetSavedSize(s.mode, game::storedKeys());
    startRoutine(CreateMainCube(createTimer, cubeSize));
}

void MainCubeCreate::update() {
    model::addPlayTime(ctx->session, engine::time().deltaTime);
    if (expandNow_) {
        startRoutine(ExpandTheCube(expandTo_));
        expandNow_ = false;
    }
}

// Serves both a first build and a growth; expandingNow, read once near the top, tells which. Cells
// are made in the model's index order, k = y * size * size + i * size + x, where i runs along
// world x, y downwards and x along world z. On a size 3 board, i = 2, y = 1, x = 0 gives k = 15 at
// position (2, -1, 0). Changing the loop order would show restored cubes in the wrong cells.
engine::Routine MainCubeCreate::CreateMainCube(float timer, int size) {
    busy_ = true;
    const model::Session& s = ctx->session;
    // The routine holds on to this array itself, so a later replacement of allCubes does not
    // change where its cells are written.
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
                if (mc) mc->setPosition(glm::ivec3(i, -y, x), size);
                // A grown board shows its cells only once it stands, opening outward.
                if (growth)
                    if (auto* r = cell.getComponent<engine::MeshRenderer>()) r->drawScale = 0.0f;

                if (growth) {
                    // A cube carried from the old board stands here: the new cell takes it.
                    for (engine::Handle& h : carried_) {
                        engine::GameObject* unit = h.get();
                        // Rounding lets a cube at 1.9999 still match cell 2; comparing raw floats
                        // could miss it.
                        if (!unit || glm::ivec3(glm::round(unit->transform().position())) !=
                                         glm::ivec3(i, -y, x))
                            continue;
                        unit->setParent(&cell, true);
                        // Emptying the handle keeps later cells from testing this cube again.
                        h = engine::Handle();
                        break;
                    }
                } else if (resumed_ && s.board.occupied(k)) {
                    engine::GameObject& unit = engine::instantiate(
                        gameCube, cell.transform().position(), glm::quat(1, 0, 0, 0));
                    unit.setParent(&cell, true);
                    auto* rend = unit.getComponent<engine::MeshRenderer>();
                    if (!s.colour()) {
                        // Colours of a normal game are drawn anew on resuming. A draw past the end
                        // of themeColors leaves the cube in its template's colour.
                        const int r = engine::random().range(0, 8);
                        if (rend && r < static_cast<int>(themeColors.size()))
                            rend->material().color = themeColors[static_cast<size_t>(r)];
                    } else {
                        if (rend) colors::dress(*rend, s.board.colour(k));
                        if (auto* gc = unit.getComponent<GameCube>())
                            gc->colorNumber = s.board.colour(k);
                    }
                    // Marks the cell locked, which the carried cubes of a growth do not do.
                    if (mc) mc->setPlaced();
                }
                ++k;
                if (growth)
                    if (auto* show = growthShow_.get()) show->step();
                // One wait per cell: at 0.01 seconds a size 3 board asks for 0.27 seconds in all,
                // a size 4 board for 0.64.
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
    // The centre object has to be moved before the camera is aimed at it.
    camera_link::aimAtBoard(centerObject.get(), 11.0f, size);
    if (growth) {
        if (auto* show = growthShow_.get()) show->open(cells);
        // The show destroys its own object once the cells have opened, so the builder lets go of
        // it here.
        growthShow_ = {};
        ctx->events.push(model::EventType::GrowthShown, size);
    }
    if (ctx->session.colour()) placeColorPlanes(size);
    ctx->profile.set(model::ProfileKey::FirstSave, 1);
    expandingNow = false;
    // Lowered last, so boardBusy reports a board in progress until camera, plates and flags are
    // all set.
    busy_ = false;
}

// Takes the old board down and starts the bigger build. busy_ is left raised at the end, for
// CreateMainCube to lower. Growing from 3 to 4 makes 27 steps here and 64 there, the 91 that
// GrowthShow counts on for its progress.
engine::Routine MainCubeCreate::ExpandTheCube(int size) {
    busy_ = true;
    sounds::play(sounds::Cue::Growth);
    const CellArray old = allCubes;
    // The old grid goes at once, and one outline of the old board stands in for it while the
    // bigger one is built: no half-built grid around the cubes.
    int oldSize = 0;
    for (const engine::Handle& h : *old)
        if (engine::GameObject* cell = h.get()) {
            if (auto* r = cell->getComponent<engine::MeshRenderer>()) r->drawScale = 0.0f;
            ++oldSize;
        }
    // The edge comes from the number of live cells, 27 giving 3; rounding absorbs a cube root that
    // lands just below the whole number. With no live cells there is no show, and the later step
    // calls are skipped.
    oldSize = static_cast<int>(std::lround(std::cbrt(static_cast<double>(oldSize))));
    if (oldSize > 0)
        growthShow_ =
            engine::Ref<GrowthShow>(&GrowthShow::begin(oldSize, size, settings::reducedMotion()));
    ctx->events.push(model::EventType::GrowthBegun, size);
    for (size_t k = 0; k < old->size(); ++k) {
        if (engine::GameObject* cell = (*old)[k].get()) {
            // The placed cubes stay where they are; the grown board takes them by position.
            for (engine::GameObject* unit : cell->children()) carried_.push_back(unit->handle());
            if (cell->childCount() > 0) cell->detachChildren();
            engine::destroy(*cell);
            if (auto* show = growthShow_.get()) show->step();
        }
        co_await engine::wait(createTimer);
    }
    allCubes = newCellArray(static_cast<size_t>(size * size * size));
    // Must be set before the routine starts, since CreateMainCube uses it to choose between
    // carried and restored cubes.
    expandingNow = true;
    cubeSize = size;
    startRoutine(CreateMainCube(createTimer, size));
}

glm::vec3 MainCubeCreate::CalculateAveragePos(const std::vector<engine::Handle>& gridObjects) {
    // Starting from zero is right for this board because its corner cell stands at the origin.
    // Size 3 gives lo (0, -2, 0) and hi (2, 0, 2), so the centre is (1, -1, 1). An empty list
    // gives the origin.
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

// Lays one plate per face, with colour number p + 1 matching the face number that poseOf takes.
// FaceMarker relies on the same order when it looks up a plate by face - 1.
void MainCubeCreate::placeColorPlanes(int size) {
    colorPlanes.assign(6, engine::Handle());
    for (int p = 0; p < 6; ++p) {
        const face_frame::Pose pose = face_frame::poseOf(p + 1, size);
        engine::GameObject& plate =
            engine::instantiate(colorPlane, pose.centre, glm::quat(1, 0, 0, 0));
        colorPlanes[static_cast<size_t>(p)] = plate.handle();
        auto* cp = plate.getComponent<ColorPlane>();
        if (cp) cp->colorId = p + 1;
        // 0.45 from the outer cells' centres is just inside the surface at 0.5; on a size 4 board,
        // face 3 lands at x = 3.45.
        plate.transform().setPosition(pose.centre + pose.outward * 0.45f);
        plate.transform().setLocalEulerAngles(plate.transform().localEulerAngles() + pose.turn);
        // Read after the turn is applied, as it depends on the final rotation. Faces 1 and 2 have
        // the same turn but opposite outward directions, so their signs differ.
        if (cp)
            cp->outwardSign =
                glm::dot(plate.transform().rotation() * glm::vec3(0, 0, 1), pose.outward) > 0.0f
                    ? 1.0f
                    : -1.0f;
        if (auto* r = plate.getComponent<engine::MeshRenderer>()) colors::dress(*r, p + 1);
        if (cp) cp->Animate(float(size));
    }
}

// Colours are reapplied from the numbers kept on the plates and cubes, without asking the model.
// Dead handles and objects lacking the needed components are passed over.
void MainCubeCreate::refreshColourLook() {
    for (const engine::Handle& h : colorPlanes)
        if (engine::GameObject* plate = h.get())
            if (auto* r = plate->getComponent<engine::MeshRenderer>())
                if (auto* cp = plate->getComponent<ColorPlane>()) {
                    colors::dress(*r, cp->colorId);
                    cp->showSymbol();
                }
    for (const engine::Handle& h : *allCubes)
        if (engine::GameObject* cell = h.get())
            for (engine::GameObject* unit : cell->children())
                if (auto* gc = unit->getComponent<GameCube>())
                    if (auto* r = unit->getComponent<engine::MeshRenderer>())
                        colors::dress(*r, gc->colorNumber);
}
