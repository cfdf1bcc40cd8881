// What the menus cost the main thread: one analytics event from its raising to its line in the
// sink's buffer (with the hand-over to the writer every thousand events, as a flush every few
// seconds would), and a theme switch, which reloads the whole main scene; and the memory that
// fifty switches leave behind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/harness.h"
#include "engine/store.h"
#include "game/content/themes.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/reports/analytics_event_control.h"
#include "game/reports/analytics_sink.h"
#include "game/scenes/main_scene.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::nearestRank;

long residentKB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

void BM_AnalyticsEvent(benchmark::State& state) {
    engine::Harness h;
    const bench::ScratchDir scratch("zentrel-bench-analytics");
    if (!scratch.ok()) {
        state.SkipWithError("cannot create a temp folder");
        return;
    }
    const fs::path& dir = scratch.path();
    analytics::reset();
    analytics::setFolder(dir);
    registerScenes(h.engine);
    h.engine.loadSceneNow(names::kScene1);
    h.frames(1);
    std::vector<double> us;
    us.reserve(1 << 20);
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        AnalyticsEventControl::Raise("button_pause_clicked");
        game::deliverEvents();
        if (++n % 1000 == 0) analytics::flush(false);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        AnalyticsEventControl::consumed->clear();
    }
    analytics::flush(true);
    state.counters["p50_us"] = nearestRank(us, 0.5);
    state.counters["p99_us"] = nearestRank(us, 0.99);
    state.counters["max_us"] = nearestRank(us, 1.0);
    analytics::setFolder({});
}
BENCHMARK(BM_AnalyticsEvent)->Iterations(200000);

void BM_ThemeSwitch(benchmark::State& state) {
    engine::Harness h;
    registerScenes(h.engine);
    h.engine.loadSceneNow(names::kScene1);
    h.frames(2);
    int t = 1;
    auto switchOnce = [&] {
        t = t % themes::kCount + 1;
        engine::prefs().setInt("selectedTheme", t);
        h.engine.reloadScene();
        h.frames(1);  // the load takes effect at the end of this frame
    };
    for (int i = 0; i < 2 * themes::kCount; ++i) switchOnce();  // every backdrop drawn once
    std::vector<double> ms;
    const long before = residentKB();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        switchOnce();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    state.counters["p50_ms"] = nearestRank(ms, 0.5);
    state.counters["max_ms"] = nearestRank(ms, 1.0);
    state.counters["rss_growth_kB"] = static_cast<double>(residentKB() - before);
}
BENCHMARK(BM_ThemeSwitch)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
