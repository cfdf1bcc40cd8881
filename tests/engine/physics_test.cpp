// Trigger contacts and casts as components see them.
#include "engine/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/harness.h"

using namespace engine;

namespace {

// Remembers the cell whose contact began last, forgetting it on any end: the way a unit cube
// of a piece tracks the cell under it.
class Tracker : public Behaviour<Tracker> {
  public:
    // Kept in order of delivery, so a test can check that an exit came before an enter and not
    // just that both happened.
    std::vector<std::string> events;
    // A handle rather than a pointer, because the cell may be destroyed while it is remembered.
    Handle remembered;
    void onTriggerEnter(GameObject& other) override {
        events.push_back("enter " + other.name);
        remembered = other.handle();
    }
    void onTriggerExit(GameObject& other) override {
        events.push_back("exit " + other.name);
        // Clears the slot whichever object left, without comparing it to the remembered one. If
        // the enter for a new cell arrived before the exit of the old one, the new cell would be
        // forgotten here, so the engine has to deliver ends first.
        remembered = Handle();
    }
};

// Builds a trigger cell 0.9 wide. Cells one unit apart keep a gap of 0.1, so neighbours never
// touch each other.
GameObject& cellAt(glm::vec3 p, const std::string& name) {
    GameObject& c = createObject(name);
    c.tag = "MainCube";
    c.transform().setPosition(p);
    auto& col = c.addComponent<BoxCollider>();
    col.isTrigger = true;
    col.size = glm::vec3(0.9f);
    return c;
}

// Builds a trigger cube 0.5 wide that casts with the default mask skip. Centred in a cell at 0 it
// reaches 0.25, while the next cell starts at 1 - 0.45 = 0.55, so it touches one cell at a time.
GameObject& cubeAt(glm::vec3 p) {
    GameObject& c = createObject("cube");
    c.layer = kIgnoreRaycastLayer;
    c.transform().setPosition(p);
    auto& col = c.addComponent<BoxCollider>();
    col.isTrigger = true;
    col.size = glm::vec3(0.5f);
    c.addComponent<Tracker>();
    return c;
}

class EnginePhysics : public ::testing::Test {
  protected:
    Harness h;
};

TEST_F(EnginePhysics, SnapFromOneCellToTheNextEndsTheOldContactFirst) {
    cellAt({0, 0, 0}, "cell0");
    cellAt({1, 0, 0}, "cell1");
    GameObject& cube = cubeAt({0, 0, 0});
    auto* t = cube.getComponent<Tracker>();
    // Contacts are worked out while a frame runs, so the first enter needs one.
    h.frames(1);
    ASSERT_EQ(t->events, (std::vector<std::string>{"enter cell0"}));
    cube.transform().setPosition({1, 0, 0});  // one snap, no frame in between
    h.frames(1);
    EXPECT_EQ(t->events, (std::vector<std::string>{"enter cell0", "exit cell0", "enter cell1"}));
    ASSERT_TRUE(t->remembered);
    EXPECT_EQ(t->remembered->name, "cell1") << "the new cell must stay remembered";
}

TEST_F(EnginePhysics, ContactsReachBothSidesAndFollowReparenting) {
    GameObject& cell = cellAt({3, 0, 0}, "cell");
    // A second Tracker, on the cell itself, shows that the event also reaches the other side of
    // the pair, with the cube as its argument.
    auto& cellTracker = cell.addComponent<Tracker>();
    GameObject& piece = createObject("piece");
    piece.transform().setPosition({50, 50, 50});
    GameObject& cube = cubeAt({0, 0, 0});
    // With false the local position is kept, so the cube moves with its new parent to (50, 50,
    // 50), far from the cell. The later call with true keeps the world position instead.
    cube.setParent(&piece, false);
    h.frames(1);
    EXPECT_TRUE(cellTracker.events.empty());
    piece.transform().setPosition({3, 0, 0});  // moving the parent moves the child's box
    h.frames(1);
    EXPECT_EQ(cellTracker.events, (std::vector<std::string>{"enter cube"}));
    cube.setParent(&cell, true);  // re-parent in place: still touching, no new events
    h.frames(1);
    EXPECT_EQ(cellTracker.events.size(), 1u);
}

TEST_F(EnginePhysics, DisablingOrDestroyingEndsContacts) {
    GameObject& cell = cellAt({0, 0, 0}, "cell");
    GameObject& cube = cubeAt({0, 0, 0});
    auto* t = cube.getComponent<Tracker>();
    h.frames(1);
    cell.setActive(false);
    h.frames(1);
    EXPECT_EQ(t->events.back(), "exit cell");
    cell.setActive(true);
    h.frames(1);
    EXPECT_EQ(t->events.back(), "enter cell");
    destroy(cell);
    // The destroy takes effect at the end of the first frame, so the exit is checked after a
    // second one.
    h.frames(2);
    EXPECT_EQ(t->events.back(), "exit cell");
    EXPECT_FALSE(t->remembered);
    // A new cell created where the cube stands begins a contact (growth relies on this).
    cellAt({0, 0, 0}, "grown");
    h.frames(1);
    EXPECT_EQ(t->events.back(), "enter grown");
}

TEST_F(EnginePhysics, CastsSkipTheIgnoreLayerAndRespectDistance) {
    cellAt({0, 0, 5}, "near");
    cellAt({0, 0, 8}, "far");
    cubeAt({0, 0, 3});  // on the ignore-casts layer, in front of both
    h.frames(1);
    // The near cell's face lies at 5 - 0.45 = 4.55, beyond a reach of 4.0. The cube's face at 3 -
    // 0.25 = 2.75 is closer than both cells, but counts only when the mask includes its layer. An
    // empty mask matches nothing.
    struct Case {
        float maxDistance;
        uint32_t mask;
        const char* expected;  // nullptr: no hit
    } cases[] = {
        {100, kDefaultRaycastLayers, "near"},
        {4.0f, kDefaultRaycastLayers, nullptr},
        {100, kAllLayers, "cube"},
        {100, 0u, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxDistance);
        RaycastHit hit = raycast(Ray{{0, 0, 0}, {0, 0, 1}}, c.maxDistance, c.mask);
        if (!c.expected) {
            EXPECT_FALSE(hit);
            // Skips the checks below, which read the hit object.
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.object->name, c.expected);
    }
    // Leaves out the mask, and the cube in front is still skipped, so the default excludes the
    // ignore layer.
    RaycastHit hit = raycast(Ray{{0, 0, 0}, {0, 0, 1}}, 100);
    EXPECT_NEAR(hit.point.z, 4.55f, 1e-3f);  // the near face of a 0.9 box at z = 5
}

TEST_F(EnginePhysics, CameraRayThroughTheScreenCentreHitsWhatItLooksAt) {
    GameObject& camObj = createObject("cam");
    camObj.transform().setPosition({0, 0, -10});
    auto& cam = camObj.addComponent<Camera>();
    cellAt({0, 0, 0}, "target");
    cellAt({3, 0, 0}, "side");
    h.frames(1);
    const glm::vec3 centre = cam.worldToScreenPoint({0, 0, 0});
    // Half of a 1080 by 1920 screen, because the camera looks straight at the origin.
    EXPECT_NEAR(centre.x, 540.0f, 0.5f);
    EXPECT_NEAR(centre.y, 960.0f, 0.5f);
    // The z value is the depth in front of the camera, here from z = -10 to 0.
    EXPECT_NEAR(centre.z, 10.0f, 1e-3f);
    RaycastHit hit = raycast(cam.screenPointToRay({centre.x, centre.y}), 500);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.object->name, "target");
    const glm::vec3 side = cam.worldToScreenPoint({3, 0, 0});
    EXPECT_GT(side.x, centre.x) << "+X is to the camera's right";
    // Goes there and back: the ray through a point's own screen position must hit the object at
    // that point.
    hit = raycast(cam.screenPointToRay({side.x, side.y}), 500);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.object->name, "side");
}

TEST_F(EnginePhysics, RigidBodyFallsUntilMadeKinematic) {
    GameObject& floor = createObject("floor");
    floor.transform().setPosition({0, -1, 0});
    // The top is at -1 + 0.5 = -0.5, so a die one unit high rests with its centre at 0.
    floor.addComponent<BoxCollider>().size = {20, 1, 20};
    GameObject& die = createObject("die");
    die.transform().setPosition({0, 5, 0});
    die.addComponent<BoxCollider>();
    auto& rb = die.addComponent<Rigidbody>();
    h.seconds(0.5);
    const float y = die.transform().position().y;
    // Free fall at 9.81 m/s² covers about 1.2 in half a second, from 5 to roughly 3.8.
    EXPECT_LT(y, 4.0f);
    rb.isKinematic = true;
    h.seconds(0.5);
    EXPECT_NEAR(die.transform().position().y, y, 0.05f);
    rb.isKinematic = false;
    h.seconds(3.0);
    EXPECT_NEAR(die.transform().position().y, 0.0f, 0.1f) << "comes to rest on the floor";
}

// Surfaces and drag set on the components reach the bodies, also when changed later.
TEST_F(EnginePhysics, ComponentSurfacesAndDragReachTheBody) {
    GameObject& floor = createObject("floor");
    floor.transform().setPosition({0, -1, 0});
    auto& ground = floor.addComponent<BoxCollider>();
    ground.size = {200, 1, 200};
    GameObject& die = createObject("die");
    // Starts just above the floor, so that it has hardly any fall to finish before the slide
    // begins.
    die.transform().setPosition({0, 0.01f, 0});
    auto& box = die.addComponent<BoxCollider>();
    auto& rb = die.addComponent<Rigidbody>();
    h.frames(2);
    // Both surfaces get the same value, so the result does not hang on how the two are combined.
    ground.friction = box.friction = 0.0f;
    rb.setVelocity({4, 0, 0});
    h.seconds(0.5);
    EXPECT_GT(rb.velocity().x, 3.9f) << "no friction: glides";
    ground.friction = box.friction = 1.0f;
    h.seconds(1.0);
    // Friction of 1 slows the die by about 9.8 m/s each second, so 4 m/s is gone in roughly 0.4 s,
    // well inside the second allowed.
    EXPECT_LT(std::abs(rb.velocity().x), 0.05f) << "friction stops it";
    rb.useGravity = false;
    // High above the floor and without gravity, only drag is left to change the speed.
    die.transform().setPosition({0, 50, 0});
    rb.drag = 0.5f;
    h.frames(1);
    rb.setVelocity({0, 4, 0});
    h.seconds(1.0);
    // The speed falls by the factor (1 - drag) each second: 4 × 0.5 = 2.
    EXPECT_NEAR(rb.velocity().y, 2.0f, 0.15f) << "drag halves the speed in a second";

    // The same push moves a body of twice the mass half as fast.
    rb.drag = 0.0f;
    rb.mass = 2.0f;
    // Gives the new drag and mass a frame to reach the body before the push, whose effect is read
    // back with no further frame.
    h.frames(1);
    // Removes the speed left from the drag check, so the result is the impulse alone: 4 / 2 = 2.
    rb.setVelocity({0, 0, 0});
    rb.addImpulse({0, 0, 4});
    EXPECT_NEAR(rb.velocity().z, 2.0f, 1e-4f);
}

}  // namespace
