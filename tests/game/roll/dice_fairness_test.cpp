// Thousands of seeded throws on the tray, as the roll scene makes them and judges them, with the
// physics alone (no scene, no drawing): every face as likely as any other, dice that come to a
// clear result soon, on the tray, and are read as soon as they lie still.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "engine/physics_world.h"
#include "game/roll/dice.h"

namespace {

using engine::PhysicsWorld;

constexpr uint64_t kGround = 1, kDie = 2, kFace0 = 10;

// One tray and one die in a world of their own, stepped as a frame of the game steps it.
struct Tray {
    PhysicsWorld world;
    PhysicsWorld::BodyId die = 0;
    std::array<PhysicsWorld::BodyId, 6> faces{};
    std::set<uint64_t> touching;  // faces on the ground

    Tray() {
        dice::addTray(world, kGround);
        const dice::DieBodies d = dice::addDie(world, kDie, kFace0);
        die = d.body;
        faces = d.faces;
    }

    void toss(const dice::Throw& t) {
        world.setPose(die, t.position, t.rotation);
        world.setLinearVelocity(die, t.velocity);
        world.setAngularVelocity(die, t.spin);
    }

    dice::Seen frame(float dt) {
        dice::Seen s;
        dice::followFaces(world, {die, faces}, s.position, s.rotation);
        std::vector<engine::ContactEvent> events;
        world.step(dt, events);
        for (const auto& e : events) {
            if (e.a != kGround || e.b < kFace0) continue;
            if (e.began)
                touching.insert(e.b - kFace0);
            else
                touching.erase(e.b - kFace0);
        }
        world.pose(die, s.position, s.rotation);
        s.velocity = world.linearVelocity(die);
        s.spin = world.angularVelocity(die);
        s.groundFace = touching.size() == 1 ? static_cast<int>(*touching.begin()) : -1;
        return s;
    }
};

struct Tally {
    std::array<int, 6> faces{};
    int throws = 0, retossed = 0, offTray = 0, slow = 0, lateAward = 0;
    double worstSeconds = 0, worstAwardDelay = 0;
};

Tally throwMany(uint64_t seed, int count) {
    Tally out;
    Tray tray;
    constexpr float dt = 1.0f / 60.0f;
    for (int i = 0; i < count; ++i) {
        engine::Random stream(dice::streamSeed(seed, static_cast<uint64_t>(i), i & 1));
        dice::Judge judge;
        judge.tossed();
        tray.toss(dice::drawThrow(stream, i & 1));
        double seconds = 0, stillSince = -1;
        bool retossed = false;
        for (;;) {
            const dice::Seen s = tray.frame(dt);
            seconds += dt;
            // Stillness as the test sees it: when the die last began to lie still.
            const bool still = glm::length(s.velocity) < dice::kStillSpeed &&
                               glm::length(s.spin) < dice::kStillSpin;
            if (!still)
                stillSince = -1;
            else if (stillSince < 0)
                stillSince = seconds - dt;
            const auto v = judge.judge(dt, s);
            if (v == dice::Judge::Verdict::Award) {
                ++out.faces[static_cast<size_t>(judge.face())];
                const double delay = seconds - stillSince;
                out.worstAwardDelay = std::max(out.worstAwardDelay, delay);
                if (delay > 0.35 + 1e-6) ++out.lateAward;
                break;
            }
            if (v == dice::Judge::Verdict::Nudge) {
                const dice::Nudge n = dice::drawNudge(stream);
                tray.world.applyImpulse(tray.die, n.impulse, n.at);
            }
            if (v == dice::Judge::Verdict::Retoss) {
                retossed = true;
                if (!dice::onTray(s.position)) ++out.offTray;
                judge.tossed();
                tray.toss(dice::drawThrow(stream, i & 1));
            }
            if (seconds > 20) break;  // counted as slow below
        }
        out.worstSeconds = std::max(out.worstSeconds, seconds);
        if (seconds > 10) ++out.slow;
        out.retossed += retossed;
        ++out.throws;
    }
    return out;
}

TEST(DiceFairness, SixThousandSeededThrowsAreFairQuickAndClear) {
    // The sanitizers run physics about ten times slower: a tenth of the throws there.
#if defined(ZENTREL_SANITIZE)
    constexpr int kThreads = 4, kEach = 150;
#else
    constexpr int kThreads = 4, kEach = 1500;
#endif
    std::array<Tally, kThreads> parts;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back(
            [&parts, t] { parts[static_cast<size_t>(t)] = throwMany(1000 + t, kEach); });
    for (auto& w : workers) w.join();
    Tally all;
    for (const Tally& p : parts) {
        for (int f = 0; f < 6; ++f) all.faces[f] += p.faces[f];
        all.throws += p.throws;
        all.retossed += p.retossed;
        all.offTray += p.offTray;
        all.slow += p.slow;
        all.lateAward += p.lateAward;
        all.worstSeconds = std::max(all.worstSeconds, p.worstSeconds);
        all.worstAwardDelay = std::max(all.worstAwardDelay, p.worstAwardDelay);
    }
    ASSERT_EQ(all.throws, kThreads * kEach);
    double chi2 = 0;
    const double expected = all.throws / 6.0;
    std::string seen;
    for (int n : all.faces) {
        chi2 += (n - expected) * (n - expected) / expected;
        seen += std::to_string(n) + " ";
    }
    EXPECT_LT(chi2, 20.5) << "faces " << seen;  // p = 0.001 with 5 degrees of freedom
    EXPECT_LE(all.retossed, all.throws / 1000) << "tossed again";
    EXPECT_EQ(all.offTray, 0);
    EXPECT_EQ(all.slow, 0) << "worst " << all.worstSeconds << " s";
    EXPECT_EQ(all.lateAward, 0) << "worst " << all.worstAwardDelay << " s after settling";
    std::printf("faces %s chi2 %.2f retossed %d worst %.2f s award delay %.3f s\n", seen.c_str(),
                chi2, all.retossed, all.worstSeconds, all.worstAwardDelay);
}

}  // namespace
