// The daily roll's physics, a frame at a time: the walled tray, two loose dice and their twelve
// face triggers over the ground trigger, thrown again as soon as both lie still.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "engine/physics_world.h"
#include "game/roll/dice.h"

namespace {

using engine::PhysicsWorld;

void BM_DiceRoll(benchmark::State& state) {
    PhysicsWorld world;
    dice::addTray(world, 1);
    const std::array<dice::DieBodies, 2> dice{dice::addDie(world, 10, 11),
                                              dice::addDie(world, 17, 18)};
    engine::Random stream(7);
    const auto toss = [&] {
        for (int i = 0; i < 2; ++i) {
            const dice::Throw th = dice::drawThrow(stream, i);
            world.setPose(dice[i].body, th.position, th.rotation);
            world.setLinearVelocity(dice[i].body, th.velocity);
            world.setAngularVelocity(dice[i].body, th.spin);
        }
    };
    toss();
    std::vector<engine::ContactEvent> events;
    int frames = 0, rolls = 0;
    for (auto _ : state) {
        bool still = true;
        for (const dice::DieBodies& d : dice) {
            glm::vec3 p;
            glm::quat q;
            dice::followFaces(world, d, p, q);
            still = still && world.isSleeping(d.body);
        }
        events.clear();
        world.step(1.0f / 60.0f, events);
        benchmark::DoNotOptimize(events.data());
        // Most frames of a roll are the dice in motion: throw again once both lie still.
        if (still || ++frames > 600) {
            toss();
            frames = 0;
            ++rolls;
        }
    }
    state.counters["rolls"] = rolls;
}
BENCHMARK(BM_DiceRoll);

}  // namespace
