// The landing preview and the fit map on a nearly full 5 x 5 x 5 board, model only: what a
// frame of dragging costs when the piece moves to new cells every frame (the game works the
// preview out again only then) and the fit map of all three slots is read afresh.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/model/preview.h"
#include "game/model/shapes.h"
#include "game/model/snap.h"

namespace {

constexpr int kSize = 5;

// Every cell taken but the front face's 5 x 5 and a few scattered ones, so lines are a drop
// away and most placements are tried before one fits.
model::Session nearlyFull() {
    model::Session s;
    s.board = model::Board(kSize);
    for (int k = 0; k < s.board.cellCount(); ++k)
        if (k % kSize != 0 && k % 17 != 3) s.board.place(k);
    s.offers[0] = {22, 1, false};  // a shape only the 5-board offers
    s.offers[1] = {18, 2, false};
    s.offers[2] = {3, 3, false};
    return s;
}

void BM_PreviewAndFitMapPerDragFrame(benchmark::State& state) {
    const model::Session s = nearlyFull();
    // A 1 x 3 bar sliding over the front face (z = 0), as a drag does.
    std::vector<std::vector<glm::ivec3>> hovers;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x + 3 <= kSize; ++x)
            hovers.push_back({{x, -y, 0}, {x + 1, -y, 0}, {x + 2, -y, 0}});
    size_t i = 0;
    for (auto _ : state) {
        const model::DropPreview p = model::previewDrop(s, hovers[i++ % hovers.size()], 0, 1);
        benchmark::DoNotOptimize(p.lines.data());
        const auto map = model::fitMap(s);
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_PreviewAndFitMapPerDragFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Where the mouse's piece lands, as each frame of a drag asks: the same bar held at its middle,
// aimed a third of a cell off every spot of the front face in turn.
void BM_SnapPerDragFrame(benchmark::State& state) {
    const model::Session s = nearlyFull();
    const std::vector<glm::ivec3> bar{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    std::vector<glm::vec3> aims;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            aims.push_back({x + 0.33f, -y - 0.33f, model::faceSurface(kSize, 1)});
    size_t i = 0;
    for (auto _ : state) {
        const model::Snap snap = model::snapDrop(s, bar, aims[i++ % aims.size()], {1, 0, 0}, 0, 1);
        benchmark::DoNotOptimize(snap.root);
    }
}
BENCHMARK(BM_SnapPerDragFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
