// The rules' share of a drop: refreshing the occupancy, one clearing pass and the end check of
// the three offered shapes on a nearly full 5 x 5 x 5 board; and the save that follows a drop in
// colour mode, committed durably to a real file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/store.h"
#include "game/board/game_cube.h"
#include "game/board/main_cube.h"
#include "game/board/main_cube_create.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/model/rules.h"
#include "game/model/shapes.h"
#include "game/pieces/main_control.h"
#include "game/play/match_control.h"
#include "game/play/save_game_system.h"
#include "game/rewards/main_singleton.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/play_driver.h"
#include "game/scenes/templates.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSize = 5;
constexpr int kCells = kSize * kSize * kSize;

using bench::nearestRank;

// "Script" with its four controllers and a built board of size 5; a cell is placed when
// `occupied(k)` holds.
struct Board {
    engine::Harness h;
    MainCubeCreate* builder;
    MainControl* control;
    MatchControl* match;
    SaveGameSystem* saver;

    Board(bool colour, bool (*occupied)(int k)) {
        engine::GameObject& script = engine::createObject(names::kScript);
        builder = &script.addComponent<MainCubeCreate>();
        control = &script.addComponent<MainControl>();
        match = &script.addComponent<MatchControl>();
        saver = &script.addComponent<SaveGameSystem>();
        builder->setEnabled(false);
        control->setEnabled(false);
        game::session() = model::Session{};
        MainSingleton::setColorGameMode(colour);
        game::session().board = model::Board(kSize);
        builder->cubeSize = kSize;
        builder->allCubes = newCellArray(kCells);
        const engine::Template cell = templates::cell(std::make_shared<engine::Material>());
        const engine::Template unit = templates::unitCube();
        for (int k = 0; k < kCells; ++k) {
            const glm::vec3 at(float((k / kSize) % kSize), -float(k / (kSize * kSize)),
                               float(k % kSize));
            engine::GameObject& c = engine::instantiate(cell, at);
            c.getComponent<MainCube>()->setPosition(glm::ivec3(at));
            (*builder->allCubes)[static_cast<size_t>(k)] = c.handle();
            if (!occupied(k)) continue;
            game::session().board.place(k, colour ? k % 6 + 1 : 0);
            engine::GameObject& u = engine::instantiate(unit, at);
            u.getComponent<GameCube>()->colorNumber = k % 6 + 1;
            u.setParent(&c, true);
            c.getComponent<MainCube>()->setPlaced();
        }
    }
};

void BM_DropCycle_Full5(benchmark::State& state) {
    // Free exactly where X + Y + Z (Y counted downward) is a multiple of 5: every line keeps one
    // free cell, so nothing clears, and no two free cells of a face touch, so none of the three
    // shapes fits and every face is tried for each.
    Board b(false, [](int k) {
        return ((k / kSize) % kSize + k / (kSize * kSize) + k % kSize) % kSize != 0;
    });
    // The three shapes on offer: "11", "1-1", "111-010".
    game::session().offers = {{{1, 1, false}, {2, 1, false}, {7, 1, false}}};
    int64_t sinceFrame = 0;
    for (auto _ : state) {
        b.match->CheckForMatch();
        benchmark::DoNotOptimize(model::anyOfferFits(game::session()));
        // The scheduled end checks are this loop's to run; drop them before they pile up.
        b.match->stopAllRoutines();
        if (++sinceFrame == 512) {
            state.PauseTiming();
            b.h.frames(1);
            sinceFrame = 0;
            state.ResumeTiming();
        }
    }
    if (b.match->score() != 0.0f) state.SkipWithError("a line was cleared");
}
BENCHMARK(BM_DropCycle_Full5)->Unit(benchmark::kMicrosecond);

void BM_SaveGame_Colour(benchmark::State& state) {
    const bench::ScratchDir scratch("zentrel-rules-bench");
    if (!scratch.ok()) {
        state.SkipWithError("cannot create a temp folder");
        return;
    }
    const fs::path& dir = scratch.path();
    {
        Board b(true, [](int) { return true; });
        engine::setPrefs(engine::openSqliteStore(engine::storeFileIn(dir)));
        std::vector<double> saveMs;
        int generation = 0;
        for (auto _ : state) {
            // Half the board changes hands every save, so each of the 250 cell keys changes.
            ++generation;
            model::Board& board = game::session().board;
            for (int k = 0; k < kCells; ++k) {
                if ((k + generation) % 2 == 0)
                    board.place(k, k % 6 + 1);
                else
                    board.clear(k);
            }
            game::session().scoreRubic = float(generation);
            const auto start = std::chrono::steady_clock::now();
            b.saver->SaveNow();
            saveMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            if (engine::prefs().hasPendingChanges()) {
                state.SkipWithError("save not committed");
                break;
            }
            if (generation % 1024 == 0) engine::clearLog();
        }
        state.counters["p50_ms"] = nearestRank(saveMs, 0.50);
        state.counters["p99_ms"] = nearestRank(saveMs, 0.99);
        engine::setPrefs(nullptr);
    }
}
BENCHMARK(BM_SaveGame_Colour)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return nearestRank(v, 0.99); });

// The model alone: a piece that completes lines on a full 5-board, its pass and the end check
// of the three offered shapes, without any engine.
void BM_ModelDrop_Full5(benchmark::State& state) {
    model::Session start;
    start.board = model::Board(kSize);
    // Full but for three cells along Z at the top front corner: the drop completes a Z line,
    // and with it the top layer's and the front face's lines through those cells.
    for (int k = 0; k < kCells; ++k)
        if (k >= 3) start.board.place(k);
    start.offers = {{{3, 1, false}, {5, 1, false}, {17, 1, false}}};
    const std::vector<glm::ivec3> cells = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
    model::EventQueue events;
    int cleared = 0;
    for (auto _ : state) {
        model::Session s = start;
        const model::Drop d = model::checkDrop(s, cells, 0, 1);
        model::place(s, d, 0, events);
        const model::Pass pass = model::clearingPass(s, events);
        benchmark::DoNotOptimize(model::anyOfferFits(s));
        cleared = static_cast<int>(pass.lines.size());
        events.clear();
    }
    if (cleared == 0) state.SkipWithError("the drop cleared nothing");
}
BENCHMARK(BM_ModelDrop_Full5);

// Whole greedy games in one process: the real scene, driven through its input path, until the
// end or 120 drops, whichever comes first.
void BM_Headless_Games(benchmark::State& state) {
    int64_t drops = 0;
    for (auto _ : state) {
        engine::resetAllClassWide();
        engine::Harness h;
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kScene1);
        h.frames(1);
        startPlay(false);
        h.runUntil([] { return MainCubeCreate::gameStarted.get(); }, 20.0);
        h.seconds(0.5);
        for (int i = 0; i < 120 && !game::session().gameover; ++i) {
            const auto moves = play::legalMoves();
            if (moves.empty()) break;
            const play::Move& m = moves.front();
            play::setCamera(m.pitch, m.yaw);
            h.frames(1);
            if (!play::dragSlot(h, m.slot, m.cell)) break;
            h.seconds(0.4);
            h.runUntil([] { return !MainCubeCreate::boardBusy(); }, 5.0);
            ++drops;
        }
    }
    state.counters["games_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drops_per_game"] =
        static_cast<double>(drops) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_Headless_Games)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
