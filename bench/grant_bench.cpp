// A video's grant, from its "finished" reaching the game to the reward panel showing: the count
// written and synced to a real file first. Measured as the game meets it: after a quiet moment,
// when the store has folded earlier saves into its file, and right after a save of the game,
// when that save is still in the WAL. Wall-clock time, as fsync waits rather than computes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/harness.h"
#include "engine/store.h"
#include "engine/video_ads.h"
#include "game/core/names.h"
#include "game/rewards/main_singleton.h"
#include "game/rewards/powerups.h"
#include "game/scenes/main_scene.h"

namespace {

namespace fs = std::filesystem;

using bench::nearestRank;

// range(0): 0 after a quiet moment, 1 right after a save of the game.
void BM_GrantToDurable(benchmark::State& state) {
    const bench::ScratchDir scratch("zentrel-bench-grant");
    if (!scratch.ok()) {
        state.SkipWithError("cannot create a temp folder");
        return;
    }
    const fs::path& dir = scratch.path();
    const bool afterSave = state.range(0) == 1;
    std::vector<double> ms;
    {
        engine::Harness h;
        engine::setPrefs(engine::openSqliteStore(engine::storeFileIn(dir)));
        auto ads = std::make_unique<engine::ScriptedVideoAds>();
        engine::ScriptedVideoAds* scripted = ads.get();
        h.engine.setVideoAds(std::move(ads));
        registerScenes(h.engine);
        h.engine.loadSceneNow(names::kScene1);
        h.frames(2);
        engine::prefs().tidy();
        engine::GameObject* script = h.engine.findIncludingInactive(names::kScript);
        auto* singleton = script ? script->getComponent<MainSingleton>() : nullptr;
        if (!singleton) {
            state.SkipWithError("no MainSingleton in the scene");
            engine::setPrefs(nullptr);  // before its folder goes
            return;
        }
        int n = 0;
        for (auto _ : state) {
            // A count near the cap would stop growing and leave nothing to save.
            if (engine::prefs().getInt("hammerUse") > 900) engine::prefs().setInt("hammerUse", 0);
            // The saved game of a drop: a board's worth of cells and the slots.
            if (afterSave) {
                engine::prefs().setString("savedGameBench", std::string(400, char('a' + n % 26)));
                engine::prefs().setInt("savedScoreBench", n);
            }
            engine::prefs().save();
            if (!afterSave) engine::prefs().tidy();
            MainSingleton::currentPow = std::string("hammer");
            MainSingleton::showRewarded = true;
            scripted->setNext(engine::VideoResult::Finished);
            singleton->update();  // opens the request; the answer comes in the next frame
            const size_t before = MainSingleton::grants->size();
            const auto t0 = std::chrono::steady_clock::now();
            engine::Engine::current().videoAds().tick(1.0 / 60.0, false);
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            if (MainSingleton::grants->size() != before + 1 ||
                !MainSingleton::grants->back().flushed) {
                state.SkipWithError("the video granted nothing, or did not flush");
                break;
            }
            state.SetIterationTime(took / 1000.0);
            ms.push_back(took);
            ++n;
        }
        state.counters["p50_ms"] = nearestRank(ms, 0.50);
        state.counters["p99_ms"] = nearestRank(ms, 0.99);
        state.counters["max_ms"] = nearestRank(ms, 1.0);
        engine::setPrefs(nullptr);
    }
}
BENCHMARK(BM_GrantToDurable)
    ->ArgName("afterSave")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
