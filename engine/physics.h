// Physics as components: box colliders (trigger or solid), rigid bodies, and ray casts.
// Trigger contacts reach every component of both objects as onTriggerEnter / onTriggerExit.
#pragma once

#include <glm/vec3.hpp>

#include "engine/object.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 at(float t) const { return origin + direction * t; }
};

class BoxCollider;
class Rigidbody;

struct RaycastHit {
    Handle object;
    BoxCollider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    explicit operator bool() const { return static_cast<bool>(object); }
};

constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

class BoxCollider : public Behaviour<BoxCollider> {
  public:
    glm::vec3 size{1.0f};    // local units, scaled by the object's scale
    glm::vec3 center{0.0f};  // local offset of the box centre
    bool isTrigger = false;
    // Surface of a solid; a contact multiplies the two sides' values.
    float friction = 0.5f;
    float restitution = 0.0f;

    BoxCollider() = default;
    BoxCollider(const BoxCollider& o)
        : Behaviour(o),
          size(o.size),
          center(o.center),
          isTrigger(o.isTrigger),
          friction(o.friction),
          restitution(o.restitution) {}

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    uint32_t bodyId() const { return body_; }

  private:
    friend struct PhysicsGlue;
    uint32_t body_ = 0;
    uint64_t syncedVersion_ = 0;
    glm::vec3 syncedHalf_{-1.0f};
    glm::vec3 syncedSize_{-1.0f};
    glm::vec3 syncedCenter_{0.0f};
    int syncedLayer_ = -1;
    int syncedMotion_ = -1;
    bool syncedTrigger_ = false;
    bool syncedGravity_ = true;
    float syncedFriction_ = 0.5f;
    float syncedRestitution_ = 0.0f;
    float syncedDrag_ = 0.0f;
    float syncedAngularDrag_ = 0.0f;
    float syncedMass_ = 1.0f;
    // The object's rigid body, looked up again only when its components change.
    Rigidbody* rigidbody_ = nullptr;
    size_t componentsSeen_ = 0;
};

class Rigidbody : public Behaviour<Rigidbody> {
  public:
    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1.0f;
    // Fractions of speed and of spin lost per second, 0..1.
    float drag = 0.0f;
    float angularDrag = 0.0f;

    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(glm::vec3 v);
    void addImpulse(glm::vec3 impulse, glm::vec3 relativePoint = glm::vec3(0.0f));
    bool isSleeping() const;
};

// Closest collider hit along the ray within maxDistance, skipping layers not in layerMask.
RaycastHit raycast(const Ray& ray, float maxDistance, uint32_t layerMask = kDefaultRaycastLayers);

// World gravity (default (0, -9.81, 0)).
void setGravity(glm::vec3 g);

}  // namespace engine
