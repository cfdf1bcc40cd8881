// A save checkpoint: 250 changed keys committed durably (WAL, synchronous=FULL) to a real file.
// The time is wall-clock, as fsync waits rather than computes; p50/p99 are per save.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/store.h"

namespace {

namespace fs = std::filesystem;

using bench::nearestRank;

void BM_StoreSave250(benchmark::State& state) {
    const bench::ScratchDir scratch("zentrel-bench");
    if (!scratch.ok()) {
        state.SkipWithError("cannot create a temp folder");
        return;
    }
    const fs::path& dir = scratch.path();
    {
        auto store = engine::openSqliteStore(engine::storeFileIn(dir));
        std::vector<std::string> keys;
        for (int i = 0; i < 250; ++i) keys.push_back("progress/level" + std::to_string(i));
        std::vector<double> saveMs;
        int generation = 0;
        for (auto _ : state) {
            state.PauseTiming();
            ++generation;
            for (int i = 0; i < 250; ++i) {
                // The mix a real save has: counters, timings and names.
                if (i % 3 == 0) store->setInt(keys[i], generation * 1000 + i);
                if (i % 3 == 1) store->setFloat(keys[i], generation * 0.25f + i);
                if (i % 3 == 2) store->setString(keys[i], "best-" + std::to_string(generation));
            }
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            if (!store->save()) {
                state.SkipWithError("save failed");
                break;
            }
            saveMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        state.counters["p50_ms"] = nearestRank(saveMs, 0.50);
        state.counters["p99_ms"] = nearestRank(saveMs, 0.99);
    }
}
BENCHMARK(BM_StoreSave250)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return nearestRank(v, 0.99); });

}  // namespace
