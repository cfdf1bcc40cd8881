// Internal: keeps the physics world in step with the colliders of the scene.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "engine/physics.h"
#include "engine/physics_world.h"

namespace engine {

struct PhysicsGlue {
    PhysicsWorld world;
    std::vector<BoxCollider*> colliders;  // every collider that has a body
    std::set<std::pair<uint64_t, uint64_t>> touching;
    std::vector<ContactEvent> events;

    void attach(BoxCollider& c);
    void setEnabled(BoxCollider& c, bool enabled);
    void detach(BoxCollider& c);
    void step(float dt);
    RaycastHit raycast(const Ray& ray, float maxDistance, uint32_t layerMask);
    // Brings one body up to its components now, so that a body made dynamic this frame takes
    // a velocity set this frame.
    void syncNow(BoxCollider& c) {
        if (c.bodyId() != 0 && c.isActiveAndEnabled()) sync(c);
    }

  private:
    void sync(BoxCollider& c);
    void deliver(const ContactEvent& e);
};

}  // namespace engine
