// The daily roll's physics, a frame at a time: the walled tray, two loose dice and their twelve
// face triggers over the ground trigger, thrown again as soon as both lie still.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "engine/physics_world.h"
#include "game/meta/dice.h"

namespace {

using engine::BodyDesc;
using engine::BodyMotion;
using engine::PhysicsWorld;

void BM_DiceRoll(benchmark::State& state) {
    PhysicsWorld world;
    for (const dice::Box& b : dice::trayBoxes()) {
        BodyDesc d;
        d.halfExtents = b.half;
        d.friction = dice::kTrayFriction;
        d.restitution = dice::kTrayRestitution;
        world.add(d, b.centre, glm::quat(1, 0, 0, 0));
    }
    const dice::Box gb = dice::groundTrigger();
    BodyDesc g;
    g.trigger = true;
    g.user = 1;
    g.halfExtents = gb.half;
    world.add(g, gb.centre, glm::quat(1, 0, 0, 0));

    struct Die {
        PhysicsWorld::BodyId body;
        std::array<PhysicsWorld::BodyId, 6> faces;
    };
    std::array<Die, 2> dice{};
    uint64_t user = 10;
    for (auto& d : dice) {
        BodyDesc b;
        b.motion = BodyMotion::Dynamic;
        b.halfExtents = glm::vec3(dice::kDieSize / 2);
        b.friction = dice::kDieFriction;
        b.restitution = dice::kDieRestitution;
        b.linearDamping = dice::kDieDrag;
        b.angularDamping = dice::kDieAngularDrag;
        b.user = user++;
        d.body = world.add(b, {0, 10, 0}, glm::quat(1, 0, 0, 0));
        for (int f = 0; f < 6; ++f) {
            BodyDesc fd;
            fd.trigger = true;
            fd.user = user++;
            fd.halfExtents = dice::faceTriggerHalf(f);
            d.faces[static_cast<size_t>(f)] = world.add(fd, {0, 10, 0}, glm::quat(1, 0, 0, 0));
        }
    }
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
        for (const Die& d : dice) {
            glm::vec3 p;
            glm::quat q;
            world.pose(d.body, p, q);
            for (int f = 0; f < 6; ++f)
                world.setPose(d.faces[static_cast<size_t>(f)], p + q * dice::faceTriggerCentre(f),
                              q);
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
