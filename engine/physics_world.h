// Box bodies, trigger contacts and ray casts over Bullet. Knows nothing of game objects: a body is
// an id plus a user value that the engine maps back to its own object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

enum class BodyMotion { Static, Kinematic, Dynamic };

struct BodyDesc {
    glm::vec3 halfExtents{0.5f};  // box half size in world units (scale already applied)
    bool trigger = false;         // triggers report contacts and never push anything
    int layer = 0;                // 0..31; only ray casts look at it
    BodyMotion motion = BodyMotion::Static;
    float mass = 1.0f;    // Dynamic only
    bool gravity = true;  // Dynamic only
    // Surface: Bullet multiplies the two bodies' values of a contact.
    float friction = 0.5f;
    float restitution = 0.0f;
    // Fractions of speed and spin lost per second (0..1). Dynamic only.
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    uint64_t user = 0;
};

// Dynamics advance in steps of this length, at most kMaxSubSteps a frame; a frame's leftover
// waits for the next one. A slower frame than that slows the bodies rather than jumping them.
constexpr float kFixedStep = 1.0f / 240.0f;
constexpr int kMaxSubSteps = 8;

// One change of a trigger pair. a is the lower user value of the two (on a tie, a fixed order),
// so a pair keeps the same order for its begin and its end.
struct ContactEvent {
    uint64_t a;
    uint64_t b;
    bool began;  // false: ended
};

struct RayHit {
    uint64_t user;
    glm::vec3 point;
    glm::vec3 normal;
    float distance;
};

class PhysicsWorld {
  public:
    using BodyId = uint32_t;  // 0 is never a valid id

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // position = world centre of the box. Returns 0 only when the world is full.
    BodyId add(const BodyDesc&, glm::vec3 position, glm::quat rotation);
    // Its current contacts are reported as ended in the next step(). Unknown or stale ids are
    // ignored by every call: getters answer zero or false, pose() leaves its outputs alone.
    void remove(BodyId);
    // Teleport: no velocity is implied, so a kinematic body moved this way pushes nothing.
    void setPose(BodyId, glm::vec3 position, glm::quat rotation);
    void setHalfExtents(BodyId, glm::vec3);
    // Disabled: out of contacts and casts; its contacts end in the next step.
    void setEnabled(BodyId, bool);
    void setLayer(BodyId, int);
    void setTrigger(BodyId, bool);
    void setMotion(BodyId, BodyMotion);
    void setGravityEnabled(BodyId, bool);
    void setGravity(glm::vec3);        // world default (0,-9.81,0)
    void setMass(BodyId, float mass);  // kept for a body made dynamic later, too
    void setMaterial(BodyId, float friction, float restitution);
    void setDamping(BodyId, float linear, float angular);
    // Velocities and impulses act on dynamic bodies only; others read as zero.
    void setLinearVelocity(BodyId, glm::vec3);
    glm::vec3 linearVelocity(BodyId) const;
    void setAngularVelocity(BodyId, glm::vec3);
    glm::vec3 angularVelocity(BodyId) const;
    // relativePoint: where the impulse acts, from the box centre along world axes.
    void applyImpulse(BodyId, glm::vec3 impulse, glm::vec3 relativePoint = {});
    // Dynamic bodies move on step(); the others answer exactly the pose last set.
    void pose(BodyId, glm::vec3& position, glm::quat& rotation) const;
    bool isSleeping(BodyId) const;

    // Advances dynamics by dt in fixed steps (dt <= 0 only refreshes contacts) and finds
    // trigger contacts; a contact seen in any of the frame's steps counts. Appends to `out` every
    // contact that ENDED during this step (including those of removed/disabled bodies) BEFORE every
    // contact that BEGAN.
    void step(float dt, std::vector<ContactEvent>& out);

    // Closest hit along the ray within maxDistance, skipping bodies whose layer bit is NOT in
    // layerMask. Trigger bodies are hit too; a box the ray starts inside is not.
    std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  uint32_t layerMask) const;

    size_t bodyCount() const;
    // Fixed steps the last step() ran (0 when no dynamic body is in the world).
    int lastSubSteps() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
