// A piece dragged over the board: a 5x5x5 grid of trigger cells, five kinematic trigger boxes
// teleported every step, and the pointer's ray cast.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/physics_world.h"

namespace {

void BM_PhysicsStepDrag(benchmark::State& state) {
    engine::PhysicsWorld world;
    engine::BodyDesc cell;
    cell.halfExtents = glm::vec3(0.45f);
    cell.trigger = true;
    uint64_t user = 1;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            for (int z = 0; z < 5; ++z) {
                cell.user = user++;
                world.add(cell, glm::vec3(x, y, z), glm::quat(1, 0, 0, 0));
            }

    engine::BodyDesc piece = cell;
    piece.motion = engine::BodyMotion::Kinematic;
    std::vector<engine::PhysicsWorld::BodyId> pieces;
    for (int i = 0; i < 5; ++i) {
        piece.user = user++;
        pieces.push_back(world.add(piece, glm::vec3(i, 2, 2), glm::quat(1, 0, 0, 0)));
    }

    // A closed path through the grid, sampled ahead of time so the loop times physics only.
    constexpr int kFrames = 240;
    std::vector<glm::vec3> path;
    for (int f = 0; f < kFrames; ++f) {
        const float t = 6.2831853f * static_cast<float>(f) / kFrames;
        path.emplace_back(2.0f + 1.7f * std::cos(t), 2.0f + 1.3f * std::sin(2.0f * t),
                          2.0f + 1.7f * std::sin(t));
    }

    std::vector<engine::ContactEvent> events;
    int frame = 0;
    size_t hits = 0;
    for (auto _ : state) {
        const glm::vec3 at = path[frame];
        for (int i = 0; i < 5; ++i)
            world.setPose(pieces[i], at + glm::vec3(0.0f, 0.0f, static_cast<float>(i - 2)),
                          glm::quat(1, 0, 0, 0));
        events.clear();
        world.step(1.0f / 60.0f, events);
        const auto hit = world.raycast(at + glm::vec3(0.0f, 10.0f, 0.0f), glm::vec3(0, -1, 0),
                                       100.0f, ~(1u << 2));
        hits += hit.has_value();
        benchmark::DoNotOptimize(events.data());
        frame = (frame + 1) % kFrames;
    }
    state.counters["hits/step"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepDrag);

}  // namespace

// The bench target links the library without its main.
