#include "engine/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {

bool operator==(const ContactEvent& x, const ContactEvent& y) {
    return x.a == y.a && x.b == y.b && x.began == y.began;
}

void PrintTo(const ContactEvent& e, std::ostream* os) {
    *os << (e.began ? "began(" : "ended(") << e.a << "," << e.b << ")";
}

namespace {

using Id = PhysicsWorld::BodyId;
using Events = std::vector<ContactEvent>;

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);
constexpr uint32_t kAllLayers = ~0u;
constexpr uint32_t kSkipIgnoreLayer = ~(1u << 2);

ContactEvent began(uint64_t a, uint64_t b) {
    return {a, b, true};
}
ContactEvent ended(uint64_t a, uint64_t b) {
    return {a, b, false};
}

BodyDesc box(uint64_t user, BodyMotion motion = BodyMotion::Static, bool trigger = false,
             glm::vec3 halfExtents = glm::vec3(0.5f)) {
    BodyDesc d;
    d.user = user;
    d.motion = motion;
    d.trigger = trigger;
    d.halfExtents = halfExtents;
    return d;
}

BodyDesc trigger(uint64_t user, BodyMotion motion = BodyMotion::Static) {
    return box(user, motion, true);
}

class PhysicsWorldTest : public ::testing::Test {
  protected:
    Id add(const BodyDesc& d, glm::vec3 at, glm::quat rot = kIdentity) {
        return world.add(d, at, rot);
    }
    void moveTo(Id id, glm::vec3 at, glm::quat rot = kIdentity) { world.setPose(id, at, rot); }
    Events step(float dt = 1.0f / 60.0f) {
        Events out;
        world.step(dt, out);
        return out;
    }
    glm::vec3 position(Id id) const {
        glm::vec3 p(0.0f);
        glm::quat q = kIdentity;
        world.pose(id, p, q);
        return p;
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) step();
    }

    PhysicsWorld world;
};

// --- Trigger contacts -----------------------------------------------------------------------

using PhysicsWorldContactTest = PhysicsWorldTest;

TEST_F(PhysicsWorldContactTest, PairBeginsAndEndsOnceEach) {
    add(trigger(7), glm::vec3(0.0f));
    const Id piece = add(box(3, BodyMotion::Kinematic), glm::vec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{});

    moveTo(piece, glm::vec3(0.6f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{began(3, 7)});  // lower user value first
    moveTo(piece, glm::vec3(0.5f, 0.1f, 0.0f));
    EXPECT_EQ(step(), Events{});
    EXPECT_EQ(step(), Events{});

    moveTo(piece, glm::vec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{ended(3, 7)});
    EXPECT_EQ(step(), Events{});
}

TEST_F(PhysicsWorldContactTest, SnapEndsOldCellBeforeNewOneBegins) {
    add(trigger(10), glm::vec3(0.0f));
    add(trigger(20), glm::vec3(3.0f, 0.0f, 0.0f));
    const Id piece = add(box(30, BodyMotion::Kinematic), glm::vec3(0.0f));
    EXPECT_EQ(step(), Events{began(10, 30)});

    moveTo(piece, glm::vec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(step(), (Events{ended(10, 30), began(20, 30)}));
    moveTo(piece, glm::vec3(0.0f));
    EXPECT_EQ(step(), (Events{ended(20, 30), began(10, 30)}));
}

// Only penetration counts, not faces that touch or are closer than Bullet's contact margin.
TEST_F(PhysicsWorldContactTest, TouchingFacesAreNoContact) {
    add(trigger(1), glm::vec3(0.0f));
    const Id piece = add(box(2, BodyMotion::Kinematic), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{});

    moveTo(piece, glm::vec3(0.99f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{began(1, 2)});
    moveTo(piece, glm::vec3(1.01f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{ended(1, 2)});
    moveTo(piece, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{});
}

struct ShapeCase {
    const char* name;
    glm::vec3 halfExtentsA;
    glm::quat rotA;
    glm::vec3 halfExtentsB;
    glm::vec3 positionB;
    glm::quat rotB;
    bool overlap;
};

glm::quat turn(float degrees, glm::vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

class PhysicsWorldShapeTest : public PhysicsWorldTest,
                              public ::testing::WithParamInterface<ShapeCase> {};

// In every case the boxes' bounds overlap; only their true shapes tell.
TEST_P(PhysicsWorldShapeTest, TriggerSeesTheTurnedBoxes) {
    const ShapeCase& c = GetParam();
    const Id cell = add(box(1, BodyMotion::Static, true, c.halfExtentsA), glm::vec3(0.0f), c.rotA);
    const Id piece = add(box(2, BodyMotion::Kinematic, false, c.halfExtentsB), c.positionB, c.rotB);
    EXPECT_EQ(step(), c.overlap ? Events{began(1, 2)} : Events{});

    glm::vec3 p;
    glm::quat q;
    world.pose(piece, p, q);
    EXPECT_EQ(q, c.rotB);
    world.pose(cell, p, q);
    EXPECT_EQ(q, c.rotA);
}

const glm::vec3 kCube(0.5f), kBar(0.1f, 0.1f, 2);
const glm::vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
const glm::quat kTilt = turn(45, {1, 1, 0}), kYaw = turn(30, kY);

INSTANTIATE_TEST_SUITE_P(
    , PhysicsWorldShapeTest,
    ::testing::Values(
        // A corner turned towards the cell reaches 0.707 from the piece's centre.
        ShapeCase{"CornerIn", kCube, kIdentity, kCube, {1.15f, 0, 0}, turn(45, kY), true},
        ShapeCase{"CornerShort", kCube, kIdentity, kCube, {1.25f, 0, 0}, turn(45, kY), false},
        ShapeCase{"FaceNotCorner", kCube, kIdentity, kCube, {1.15f, 0, 0}, kIdentity, false},
        // Only the face of the turned piece separates these.
        ShapeCase{"TurnedFaceApart", kCube, kIdentity, kCube, {1.09f, 0.19f, -0.64f}, kTilt, false},
        ShapeCase{"TurnedFaceSunk", kCube, kIdentity, kCube, {1.04f, 0.18f, -0.61f}, kTilt, true},
        // Crossed edges meet at 1.414: no face axis separates them, only the edge pair does.
        ShapeCase{"EdgesCross", kCube, turn(45, kZ), kCube, {0, 1.40f, 0}, turn(45, kX), true},
        ShapeCase{"EdgesApart", kCube, turn(45, kZ), kCube, {0, 1.43f, 0}, turn(45, kX), false},
        // A long bar along z, turned to lie along x, as either body.
        ShapeCase{"BarTurnedIn", kCube, kIdentity, kBar, {2.3f, 0, 0}, turn(90, kY), true},
        ShapeCase{"BarUnturned", kCube, kIdentity, kBar, {2.3f, 0, 0}, kIdentity, false},
        ShapeCase{"BarCellTurnedIn", kBar, turn(90, kY), kCube, {2.3f, 0, 0}, kIdentity, true},
        ShapeCase{"BarCellUnturned", kBar, kIdentity, kCube, {2.3f, 0, 0}, kIdentity, false},
        ShapeCase{"BothTurnedTouching", kCube, kYaw, kCube, {0, 1.0f, 0}, kYaw, false},
        ShapeCase{"BothTurnedSunk", kCube, kYaw, kCube, {0, 0.99f, 0}, kYaw, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PairCase {
    const char* name;
    BodyMotion motionA;
    bool triggerA;
    BodyMotion motionB;
    bool triggerB;
    bool reported;
};

class PhysicsWorldPairTest : public PhysicsWorldTest,
                             public ::testing::WithParamInterface<PairCase> {};

// The second body is placed onto the first after a step, the way a piece is dropped on a cell.
TEST_P(PhysicsWorldPairTest, OverlapIsReportedOnlyWithATrigger) {
    const PairCase& c = GetParam();
    BodyDesc first = box(1, c.motionA, c.triggerA);
    BodyDesc second = box(2, c.motionB, c.triggerB);
    first.gravity = second.gravity = false;
    add(first, glm::vec3(0.0f));
    const Id placed = add(second, glm::vec3(0.0f, 10.0f, 0.0f));
    EXPECT_EQ(step(), Events{});

    moveTo(placed, glm::vec3(0.2f, 0.3f, 0.0f));
    EXPECT_EQ(step(), c.reported ? Events{began(1, 2)} : Events{});
    EXPECT_EQ(step(), Events{});
}

constexpr BodyMotion kStatic = BodyMotion::Static, kKinematic = BodyMotion::Kinematic,
                     kDynamic = BodyMotion::Dynamic;
constexpr bool kTrigger = true, kSolid = false;

INSTANTIATE_TEST_SUITE_P(
    , PhysicsWorldPairTest,
    ::testing::Values(
        PairCase{"StaticTriggerStaticBox", kStatic, kTrigger, kStatic, kSolid, true},
        PairCase{"StaticTriggerStaticTrigger", kStatic, kTrigger, kStatic, kTrigger, true},
        PairCase{"StaticBoxKinematicTrigger", kStatic, kSolid, kKinematic, kTrigger, true},
        PairCase{"StaticBoxDynamicTrigger", kStatic, kSolid, kDynamic, kTrigger, true},
        PairCase{"KinematicTriggerDynamicBox", kKinematic, kTrigger, kDynamic, kSolid, true},
        PairCase{"StaticBoxKinematicBox", kStatic, kSolid, kKinematic, kSolid, false},
        PairCase{"StaticBoxDynamicBox", kStatic, kSolid, kDynamic, kSolid, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsWorldContactTest, StaticBoxAddedOntoStaticTriggerBegins) {
    add(trigger(1), glm::vec3(0.0f));
    step();
    add(box(2), glm::vec3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(step(), Events{began(1, 2)});
}

class PhysicsWorldLeaveTest : public PhysicsWorldTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(PhysicsWorldLeaveTest, LeavingEndsContactsBeforeOthersBegin) {
    const bool disable = GetParam();
    add(trigger(1), glm::vec3(0.0f));
    add(trigger(2), glm::vec3(3.0f, 0.0f, 0.0f));
    const Id leaving = add(box(5), glm::vec3(0.0f));
    const Id arriving = add(box(6, BodyMotion::Kinematic), glm::vec3(9.0f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{began(1, 5)});

    if (disable)
        world.setEnabled(leaving, false);
    else
        world.remove(leaving);
    moveTo(arriving, glm::vec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(step(), (Events{ended(1, 5), began(2, 6)}));
    EXPECT_EQ(step(), Events{});
    if (!disable) return;

    world.setEnabled(leaving, true);
    EXPECT_EQ(step(), Events{began(1, 5)});
}

INSTANTIATE_TEST_SUITE_P(, PhysicsWorldLeaveTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Disabled" : "Removed");
                         });

// Removing a trigger ends the pairs of the bodies it held, and its slot is not handed to a new
// body that could inherit them.
TEST_F(PhysicsWorldContactTest, RemovedTriggerEndsEveryPairAndItsIdGoesStale) {
    const Id cell = add(trigger(1), glm::vec3(0.0f));
    add(box(2), glm::vec3(0.3f, 0.0f, 0.0f));
    add(box(3), glm::vec3(-0.3f, 0.0f, 0.0f));
    EXPECT_EQ(step(), (Events{began(1, 2), began(1, 3)}));

    world.remove(cell);
    const Id again = add(trigger(1), glm::vec3(0.0f));
    EXPECT_NE(again, cell);
    EXPECT_EQ(step(), (Events{ended(1, 2), ended(1, 3), began(1, 2), began(1, 3)}));

    world.remove(again);
    step();
    const Id reusing = add(trigger(9), glm::vec3(0.0f));  // may take a freed slot
    world.remove(cell);                                   // stale ids must not reach it
    world.remove(again);
    world.setPose(cell, glm::vec3(50.0f), kIdentity);
    EXPECT_EQ(world.bodyCount(), 3u);
    EXPECT_EQ(position(reusing), glm::vec3(0.0f));
}

TEST_F(PhysicsWorldContactTest, TurningTriggerOffEndsItsPairs) {
    const Id cell = add(trigger(1), glm::vec3(0.0f));
    add(box(2), glm::vec3(0.3f, 0.0f, 0.0f));
    EXPECT_EQ(step(), Events{began(1, 2)});
    world.setTrigger(cell, false);
    EXPECT_EQ(step(), Events{ended(1, 2)});
    world.setTrigger(cell, true);
    EXPECT_EQ(step(), Events{began(1, 2)});
}

// --- Ray casts ------------------------------------------------------------------------------

struct RayCase {
    const char* name;
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    uint32_t mask;
    uint64_t user;  // 0: no hit
    float distance;
    glm::vec3 normal;
};

class PhysicsWorldRayTest : public PhysicsWorldTest, public ::testing::WithParamInterface<RayCase> {
  protected:
    // Along +z from the origin: solid on layer 0 at z=2, solid on layer 3 at z=5, a trigger on
    // the ignore layer at z=8, and off to the side a disabled box. Below y=5 at z=-5 a box is
    // turned 30 degrees about z.
    void SetUp() override {
        add(box(1), glm::vec3(0, 0, 2));
        BodyDesc far = box(2);
        far.layer = 3;
        add(far, glm::vec3(0, 0, 5));
        BodyDesc ignored = trigger(3);
        ignored.layer = 2;
        add(ignored, glm::vec3(0, 0, 8));
        world.setEnabled(add(box(4), glm::vec3(5, 0, 0)), false);
        add(box(5), glm::vec3(0, 0, -5), glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)));
    }
};

TEST_P(PhysicsWorldRayTest, ClosestHitWithinDistanceAndMask) {
    const RayCase& c = GetParam();
    const auto hit = world.raycast(c.origin, c.direction, c.maxDistance, c.mask);
    if (c.user == 0) {
        EXPECT_FALSE(hit.has_value()) << "hit " << hit->user;
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->user, c.user);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    EXPECT_NEAR(glm::length(hit->normal - c.normal), 0.0f, 1e-4f);
    const glm::vec3 expected = c.origin + glm::normalize(c.direction) * c.distance;
    EXPECT_NEAR(glm::length(hit->point - expected), 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    , PhysicsWorldRayTest,
    ::testing::Values(
        RayCase{"ClosestOfAll", {0, 0, 0}, {0, 0, 1}, 100, kAllLayers, 1, 1.5f, {0, 0, -1}},
        RayCase{
            "UnnormalizedDirection", {0, 0, 0}, {0, 0, 7}, 100, kAllLayers, 1, 1.5f, {0, 0, -1}},
        RayCase{"JustPastTheFace", {0, 0, 0}, {0, 0, 1}, 1.51f, kAllLayers, 1, 1.5f, {0, 0, -1}},
        RayCase{"ShortOfTheFace", {0, 0, 0}, {0, 0, 1}, 1.49f, kAllLayers, 0, 0, {}},
        RayCase{"MaskSkipsLayer0", {0, 0, 0}, {0, 0, 1}, 100, ~1u, 2, 4.5f, {0, 0, -1}},
        RayCase{"OnlyLayer2HitsTrigger", {0, 0, 0}, {0, 0, 1}, 100, 1u << 2, 3, 7.5f, {0, 0, -1}},
        RayCase{"IgnoreLayerSkipped",
                {0, 0, 10},
                {0, 0, -1},
                100,
                kSkipIgnoreLayer,
                2,
                4.5f,
                {0, 0, 1}},
        RayCase{
            "TriggerHitFromBehind", {0, 0, 10}, {0, 0, -1}, 100, kAllLayers, 3, 1.5f, {0, 0, 1}},
        RayCase{"NoLayers", {0, 0, 0}, {0, 0, 1}, 100, 0, 0, 0, {}},
        RayCase{"StartsInsideBox", {0, 0, 2}, {0, 0, 1}, 100, ~(1u << 3), 3, 5.5f, {0, 0, -1}},
        RayCase{"DisabledBodyMissed", {0, 0, 0}, {1, 0, 0}, 100, kAllLayers, 0, 0, {}},
        RayCase{"TurnedBoxFace",
                {0, 5, -5},
                {0, -1, 0},
                100,
                kAllLayers,
                5,
                5.0f - 0.5f / std::cos(glm::radians(30.0f)),
                {-0.5f, std::sqrt(0.75f), 0}},
        RayCase{"ZeroDirection", {0, 0, 0}, {0, 0, 0}, 100, kAllLayers, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Picking happens between steps, right after the engine moved things.
TEST_F(PhysicsWorldTest, RaySeesPoseAndLayerChangesBeforeAnyStep) {
    const Id block = add(box(1), glm::vec3(3, 0, 2));
    step();
    const auto first = [&](uint32_t mask) {
        const auto hit = world.raycast(glm::vec3(0), glm::vec3(0, 0, 1), 100.0f, mask);
        return hit ? hit->distance : -1.0f;
    };
    EXPECT_EQ(first(kAllLayers), -1.0f);
    moveTo(block, glm::vec3(0, 0, 6));  // onto the ray
    EXPECT_NEAR(first(kAllLayers), 5.5f, 1e-4f);
    world.setLayer(block, 2);
    EXPECT_EQ(first(kSkipIgnoreLayer), -1.0f);
    EXPECT_NEAR(first(kAllLayers), 5.5f, 1e-4f);
    moveTo(block, glm::vec3(3, 0, 6));
    EXPECT_EQ(first(kAllLayers), -1.0f);
    world.setHalfExtents(block, glm::vec3(3.5f));  // grown back over the ray
    EXPECT_NEAR(first(kAllLayers), 2.5f, 1e-4f);
}

// --- Dynamics -------------------------------------------------------------------------------

class PhysicsWorldDynamicsTest : public PhysicsWorldTest {
  protected:
    void SetUp() override { floor = add(box(1, BodyMotion::Static, false, {5, 0.5f, 5}), {}); }
    Id drop(glm::vec3 at, BodyDesc d = box(2, BodyMotion::Dynamic)) { return add(d, at); }

    Id floor = 0;
};

TEST_F(PhysicsWorldDynamicsTest, BoxFallsOntoFloorAndSleeps) {
    const Id falling = drop(glm::vec3(0, 3, 0));
    run(0.3f);
    EXPECT_LT(position(falling).y, 2.7f);
    EXPECT_LT(world.linearVelocity(falling).y, -1.0f);
    run(5.0f);
    EXPECT_NEAR(position(falling).y, 1.0f, 0.02f);
    EXPECT_NEAR(position(falling).x, 0.0f, 0.01f);
    EXPECT_TRUE(world.isSleeping(falling));
    EXPECT_LT(glm::length(world.linearVelocity(falling)), 1e-3f);

    moveTo(falling, glm::vec3(0, 3, 0));  // where it was added, long since left
    EXPECT_EQ(position(falling), glm::vec3(0, 3, 0));
    run(0.2f);
    EXPECT_LT(position(falling).y, 2.9f);
}

// Growing a box must grow its inertia: the same push turns a bigger box more slowly.
TEST_F(PhysicsWorldDynamicsTest, OffCentreImpulseSpinsByTheBoxSize) {
    BodyDesc d = box(2, BodyMotion::Dynamic);
    d.gravity = false;
    d.mass = 2.0f;
    const Id spinning = drop(glm::vec3(0, 10, 0), d);
    world.setHalfExtents(spinning, glm::vec3(1.0f));
    world.applyImpulse(spinning, glm::vec3(0, 0, 1), glm::vec3(1, 0, 0));
    // I = m (2h)^2 / 6 about each axis; r x J = (0,-1,0).
    const float inertia = 2.0f * 4.0f / 6.0f;
    EXPECT_NEAR(glm::length(world.angularVelocity(spinning) - glm::vec3(0, -1.0f / inertia, 0)),
                0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(world.linearVelocity(spinning) - glm::vec3(0, 0, 0.5f)), 0.0f, 1e-4f);
}

TEST_F(PhysicsWorldDynamicsTest, FallingBoxPassesThroughTriggerZone) {
    add(trigger(5), glm::vec3(0, 3, 0));
    drop(glm::vec3(0, 5, 0));
    Events seen;
    for (int i = 0; i < 120; ++i) {
        const Events e = step();
        seen.insert(seen.end(), e.begin(), e.end());
    }
    EXPECT_EQ(seen, (Events{began(2, 5), ended(2, 5)}));
}

// Bullet wakes none of these on its own: each would leave a box hanging asleep in the air.
TEST_F(PhysicsWorldDynamicsTest, SleepingBoxWakesWhenItsWorldChanges) {
    const Id resting = drop(glm::vec3(0, 1, 0));
    const auto settle = [&] {
        run(4.0f);
        ASSERT_TRUE(world.isSleeping(resting));
    };
    settle();
    world.setPose(floor, glm::vec3(0, -3, 0), kIdentity);
    run(1.5f);
    EXPECT_NEAR(position(resting).y, -2.0f, 0.05f) << "floor moved away";

    settle();
    world.setHalfExtents(floor, glm::vec3(5, 1.5f, 5));  // top rises to y=-1.5
    run(2.0f);
    EXPECT_NEAR(position(resting).y, -1.0f, 0.05f) << "floor grew into it";

    settle();
    world.setGravity(glm::vec3(0, 9.81f, 0));
    run(0.5f);
    EXPECT_GT(position(resting).y, 0.0f) << "gravity turned";
    world.setGravity(glm::vec3(0, -9.81f, 0));
    run(2.0f);

    settle();
    world.applyImpulse(resting, glm::vec3(0, 5, 0));
    EXPECT_NEAR(world.linearVelocity(resting).y, 5.0f, 1e-4f);  // mass 1
    run(0.2f);
    EXPECT_GT(position(resting).y, -0.5f) << "impulse";

    settle();
    world.setEnabled(floor, false);
    run(0.5f);
    EXPECT_LT(position(resting).y, -2.0f) << "floor disabled";
}

TEST_F(PhysicsWorldDynamicsTest, KinematicSwitchHoldsAndReleases) {
    const Id piece = drop(glm::vec3(0, 4, 0));
    run(0.2f);
    world.setMotion(piece, BodyMotion::Kinematic);
    const glm::vec3 held = position(piece);
    run(0.5f);
    EXPECT_EQ(position(piece), held);

    // Held pieces are teleported around; a kinematic box is a solid that holds dynamic ones.
    moveTo(piece, glm::vec3(0, 1.5f, 0));
    const Id other = drop(glm::vec3(0, 2.5f, 0), box(3, BodyMotion::Dynamic));
    run(0.5f);
    EXPECT_NEAR(position(other).y, 2.5f, 0.02f);
    EXPECT_EQ(position(piece), glm::vec3(0, 1.5f, 0));

    // A teleport carries no speed, so lifting the piece lifts what lies on it, no more.
    // (Bullet would read the jump as 18 m/s while the piece is awake, as it is this soon.)
    moveTo(piece, glm::vec3(0, 1.8f, 0));
    run(1.0f);
    EXPECT_NEAR(position(other).y, 2.8f, 0.05f);

    world.setMotion(piece, BodyMotion::Dynamic);
    run(3.0f);
    EXPECT_NEAR(position(piece).y, 1.0f, 0.05f);
    EXPECT_NEAR(position(other).y, 2.0f, 0.05f);
}

TEST_F(PhysicsWorldDynamicsTest, GravityCanBeSwitchedPerBody) {
    BodyDesc floating = box(2, BodyMotion::Dynamic);
    floating.gravity = false;
    const Id hovering = drop(glm::vec3(0, 3, 0), floating);
    run(1.0f);
    EXPECT_NEAR(position(hovering).y, 3.0f, 1e-4f);
    world.setGravityEnabled(hovering, true);
    run(3.0f);
    EXPECT_NEAR(position(hovering).y, 1.0f, 0.05f);
}

// Dynamics depend on game time alone, never on how it was cut into frames.
TEST_F(PhysicsWorldDynamicsTest, FixedStepsWhateverTheFrames) {
    struct Case {
        float frame;
        int steps;  // fixed steps that frame runs
    };
    // 1/480: the first frame owes half a step, the second pays it.
    for (const Case c : {Case{1.0f / 60, 4}, Case{1.0f / 30, 8}, Case{0.1f, 8}}) {
        PhysicsWorld w;
        BodyDesc d = box(2, BodyMotion::Dynamic);
        w.add(d, glm::vec3(0, 5, 0), kIdentity);
        Events out;
        w.step(c.frame, out);
        EXPECT_EQ(w.lastSubSteps(), c.steps) << "frame " << c.frame;
    }
    {
        PhysicsWorld w;
        w.add(box(2, BodyMotion::Dynamic), glm::vec3(0, 5, 0), kIdentity);
        Events out;
        w.step(1.0f / 480, out);
        EXPECT_EQ(w.lastSubSteps(), 0);
        w.step(1.0f / 480, out);
        EXPECT_EQ(w.lastSubSteps(), 1);
        // A long frame's excess is dropped, not owed: the next frame runs its own share only.
        w.step(1.0f, out);
        w.step(1.0f / 240, out);
        EXPECT_EQ(w.lastSubSteps(), 1);
    }
    EXPECT_EQ(world.lastSubSteps(), 0);
    step();
    EXPECT_EQ(world.lastSubSteps(), 0) << "no dynamic body: nothing to step";

    // The same second in frames of 1/60 and of 1/120 ends in the same pose, tumbling box
    // and all.
    const auto fall = [](float frame) {
        PhysicsWorld w;
        w.add(box(1, BodyMotion::Static, false, {5, 0.5f, 5}), glm::vec3(0), kIdentity);
        const Id b = w.add(box(2, BodyMotion::Dynamic), glm::vec3(0, 3, 0),
                           glm::angleAxis(0.6f, glm::normalize(glm::vec3(1, 2, 3))));
        w.setAngularVelocity(b, glm::vec3(4, -3, 7));
        Events out;
        for (int i = 0; i < static_cast<int>(std::lround(1.5f / frame)); ++i) w.step(frame, out);
        glm::vec3 p;
        glm::quat q;
        w.pose(b, p, q);
        return std::make_pair(p, q);
    };
    const auto a = fall(1.0f / 60), b = fall(1.0f / 120);
    EXPECT_LT(glm::length(a.first - b.first), 1e-5f);
    EXPECT_GT(std::abs(glm::dot(a.second, b.second)), 1.0f - 1e-6f);
}

// Each surface and damping setting against the same throw, with and without it.
TEST_F(PhysicsWorldDynamicsTest, MaterialsAndDampingShapeTheMotion) {
    // A box slid along the floor at 4 m/s: friction stops it, none lets it glide.
    const auto slide = [&](float friction) {
        PhysicsWorld w;
        BodyDesc f = box(1, BodyMotion::Static, false, {50, 0.5f, 50});
        f.friction = friction;
        w.add(f, glm::vec3(0), kIdentity);
        BodyDesc d = box(2, BodyMotion::Dynamic);
        d.friction = friction;
        const Id b = w.add(d, glm::vec3(0, 1.0f, 0), kIdentity);
        w.setLinearVelocity(b, glm::vec3(4, 0, 0));
        Events out;
        for (int i = 0; i < 120; ++i) w.step(1.0f / 60, out);
        return w.linearVelocity(b).x;
    };
    EXPECT_GT(slide(0.0f), 3.9f);
    EXPECT_LT(slide(1.0f), 0.05f);

    // Dropped from 2 m: a bouncy box comes back up, a dull one stays down.
    const auto bounce = [&](float restitution) {
        PhysicsWorld w;
        BodyDesc f = box(1, BodyMotion::Static, false, {5, 0.5f, 5});
        f.restitution = restitution;
        w.add(f, glm::vec3(0), kIdentity);
        BodyDesc d = box(2, BodyMotion::Dynamic);
        d.restitution = restitution;
        const Id b = w.add(d, glm::vec3(0, 3.0f, 0), kIdentity);
        Events out;
        float highest = 0.0f, lowest = 10.0f;
        for (int i = 0; i < 120; ++i) {
            w.step(1.0f / 60, out);
            glm::vec3 p;
            glm::quat q;
            w.pose(b, p, q);
            lowest = std::min(lowest, p.y);
            if (lowest < 1.1f) highest = std::max(highest, p.y);
        }
        return highest - 1.0f;  // rebound over the resting height
    };
    EXPECT_GT(bounce(0.8f), 0.5f);
    EXPECT_LT(bounce(0.0f), 0.05f);

    // Damping set after the add, as a component would: speed and spin fade in the air.
    BodyDesc d = box(2, BodyMotion::Dynamic);
    d.gravity = false;
    const Id b = drop(glm::vec3(0, 20, 0), d);
    world.setLinearVelocity(b, glm::vec3(5, 0, 0));
    world.setAngularVelocity(b, glm::vec3(0, 5, 0));
    world.setDamping(b, 0.5f, 0.9f);
    run(1.0f);
    EXPECT_NEAR(world.linearVelocity(b).x, 2.5f, 0.1f);  // Bullet: v (1 - d)^t
    EXPECT_LT(glm::length(world.angularVelocity(b)), 1.0f);
}

}  // namespace
}  // namespace engine
