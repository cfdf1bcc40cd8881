// One headless frame of a size-5 board: 125 trigger cells with a per-frame self-check, a
// five-cube piece dragged across them, and the pointer cast of the drag.
#include <benchmark/benchmark.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/harness.h"
#include "engine/physics.h"
#include "engine/time.h"

using namespace engine;

namespace {

// Checks for children about twice a second instead of every frame. The cells are created together
// with equal timers, so their checks fall due in the same frame; no cell gains a child in this
// benchmark, so occupied stays false.
struct CellCheck : Behaviour<CellCheck> {
    float timer = 0.5f;
    bool occupied = false;
    void update() override {
        timer -= time().deltaTime;
        if (timer > 0) return;
        occupied = gameObject().childCount() > 0;
        timer = 0.5f;
    }
};

// Remembers the last trigger entered. An exit empties the handle without looking at which trigger
// was left.
struct CubeMemory : Behaviour<CubeMemory> {
    Handle cell;
    void onTriggerEnter(GameObject& other) override { cell = other.handle(); }
    void onTriggerExit(GameObject&) override { cell = Handle(); }
};

void BM_EngineFrame(benchmark::State& state) {
    Harness h;
    for (int k = 0; k < 125; ++k) {
        GameObject& c = createObject("cell");
        c.tag = "MainCube";
        // The index runs along Z first, then X, then down in Y: k = 37 lands at (2, -1, 2).
        c.transform().setPosition({float((k / 5) % 5), -float(k / 25), float(k % 5)});
        auto& col = c.addComponent<BoxCollider>();
        col.isTrigger = true;
        col.size = glm::vec3(0.9f);
        c.addComponent<CellCheck>();
    }
    GameObject& piece = createObject("piece");
    const glm::vec3 offsets[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, -1, 0}, {1, -1, 0}};
    for (auto o : offsets) {
        GameObject& u = createObject("unit", &piece);
        u.layer = kIgnoreRaycastLayer;
        u.transform().setLocalPosition(o);
        auto& col = u.addComponent<BoxCollider>();
        col.isTrigger = true;
        col.size = glm::vec3(0.5f);
        u.addComponent<CubeMemory>();
    }
    GameObject& camObj = createObject("cam");
    camObj.transform().setPosition({2, -2, -12});
    auto& cam = camObj.addComponent<Camera>();
    // Lets the new objects run two frames before the timed loop starts.
    h.frames(2);

    int step = 0;
    for (auto _ : state) {
        // Walks the 25 front positions in turn, so the piece moves every iteration: step 7 puts it
        // at (1, -2, 0). Near the edges part of it hangs off the board, as its cubes reach two
        // further in X and one further down.
        const int k = step++ % 25;
        piece.transform().setPosition({float(k / 5), -float(k % 5), 0});
        const glm::vec3 target = cam.worldToScreenPoint({float(k / 5), -float(k % 5), 0});
        benchmark::DoNotOptimize(raycast(cam.screenPointToRay({target.x, target.y + 80}), 500));
        h.engine.frame();
    }
}
BENCHMARK(BM_EngineFrame);

}  // namespace
