// Transforms: the Euler convention, world/local placement and re-parenting.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/harness.h"

using namespace engine;

namespace {

// A quaternion and its negation are the same rotation, so the sign of the dot product is dropped.
// Both inputs must be of unit length. The limit lets through about half a degree of difference.
bool sameRotation(glm::quat a, glm::quat b) {
    return std::abs(glm::dot(a, b)) > 0.99999f;
}

// Each axis is checked on its own and without stopping the test. A failure is reported at these
// lines, not at the caller's, so loops over cases add a trace naming the case.
void expectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, EulerAnglesTurnRollThenPitchThenYawAboutFixedAxes) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 local;
        glm::vec3 expected;
    } cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw 90: forward turns to +X
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch 90: forward looks down
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // roll 90: right turns up
        // roll first, then pitch: +X rolls to +Y, pitch 90 takes +Y to +Z, yaw 90 takes +Z to +X
        {{90, 90, 90}, {1, 0, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        // Only the last row pins the order, since a turn about one axis comes out the same in any
        // order. With yaw first, then pitch, then roll, +X would go to -Z, +Y and end at -X.
        expectNear(quatFromEuler(c.euler) * c.local, c.expected);
    }
}

TEST(Transform, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        glm::vec3 in;
        glm::vec3 out;
    } cases[] = {
        {{-60, 0, 0}, {300, 0, 0}},   {{0, -45, 0}, {0, 315, 0}}, {{0, 400, 0}, {0, 40, 0}},
        {{30, 200, 0}, {30, 200, 0}}, {{0, 360, 0}, {0, 0, 0}},   {{45, 135, 180}, {45, 135, 180}},
    };
    for (const auto& c : cases) {
        const glm::vec3 e = eulerFromQuat(quatFromEuler(c.in));
        SCOPED_TRACE(testing::Message() << "in " << c.in.x << "," << c.in.y << "," << c.in.z);
        expectNear(e, c.out, 1e-3f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            // The upper bound is strict: 360 has to come back as 0, and a rounded 359.9999 would
            // fail the comparison above.
            EXPECT_LT(e[i], 360.0f);
        }
    }
    // Pitch past 90 reads back as the same rotation by another triple: compare rotations.
    const glm::vec3 e = eulerFromQuat(quatFromEuler({120, 10, 0}));
    EXPECT_TRUE(sameRotation(quatFromEuler(e), quatFromEuler({120, 10, 0})));
    // Pitch 120, yaw 10 is the same rotation as pitch 60, yaw 190, roll 180, so the pitch read
    // back stays within 90 degrees of level.
    EXPECT_TRUE(e.x <= 90.0f || e.x >= 270.0f);
}

TEST(Transform, ReparentKeepsWorldPlacementOrLocalOnRequest) {
    Harness h;
    GameObject& parent = createObject("cell");
    parent.transform().setPosition({2, -1, 3});
    parent.transform().setEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& cube = createObject("cube");
    cube.transform().setPosition({2, -1, 4});

    // Keeping the world placement means solving for a new local one: the offset (0, 0, 1) turned
    // back by yaw 90 is (-1, 0, 0), and halved by the parent's scale is (-0.5, 0, 0).
    cube.setParent(&parent, true);
    expectNear(cube.transform().position(), {2, -1, 4});
    expectNear(cube.transform().lossyScale(), {1, 1, 1});
    expectNear(cube.transform().localPosition(), {-0.5f, 0, 0});

    parent.transform().setPosition({0, 0, 0});
    expectNear(cube.transform().position(), {0, 0, 1});  // children follow their parent

    GameObject& other = createObject("other");
    cube.setParent(&other, false);  // the local placement is kept instead
    expectNear(cube.transform().localPosition(), {-0.5f, 0, 0});
    expectNear(cube.transform().position(), {-0.5f, 0, 0});
}

TEST(Transform, DetachChildrenLeavesThemInPlace) {
    Harness h;
    GameObject& cell = createObject("cell");
    cell.transform().setPosition({1, -1, 1});
    for (int i = 0; i < 3; ++i) {
        GameObject& c = createObject("c" + std::to_string(i), &cell);
        c.transform().setLocalPosition({float(i), 0, 0});
    }
    cell.detachChildren();
    EXPECT_EQ(cell.childCount(), 0);
    GameObject* c2 = find("c2");
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->parent(), nullptr);
    // World place is kept without a parent: local x 2 plus the cell's (1, -1, 1).
    expectNear(c2->transform().position(), {3, -1, 1});
}

TEST(Transform, ReparentingUnderADescendantIsRefused) {
    Harness h;
    GameObject& a = createObject("a");
    GameObject& b = createObject("b", &a);
    // A loop of parents would have no root, so the call must leave both links as they were.
    a.setParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
}

}  // namespace
