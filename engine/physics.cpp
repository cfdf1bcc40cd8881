/*
 * Keeps one body in the physics world for each box collider that has been enabled, and carries
 * state both ways between them. Before a step, sync() pushes changed component values and poses
 * into the world; afterwards dynamic bodies write their poses back to their objects, and contact
 * events go out as trigger callbacks. The `touching` set records the pairs already told they are
 * in contact, and both event delivery and collider destruction go through it. Rigidbody owns no
 * body: its calls act on the body of the BoxCollider on the same object.
 */
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/physics_glue.h"

namespace engine {

namespace {
PhysicsGlue& glue() {
    return Engine::current().physicsGlue();
}

// A collider with no Rigidbody, or a disabled one, is static.
BodyMotion motionOf(const BoxCollider& c, const Rigidbody* rb) {
    if (!rb || !rb->enabled()) return BodyMotion::Static;
    (void)c;
    return rb->isKinematic ? BodyMotion::Kinematic : BodyMotion::Dynamic;
}

// Puts the smaller handle first, so (7, 3) and (3, 7) both become (3, 7) and a contact has one
// entry whichever side is named first.
std::pair<uint64_t, uint64_t> pairKey(uint64_t a, uint64_t b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

void sendEnter(GameObject& to, GameObject& other) {
    // The loop indexes and rereads the size because a handler may add components to this object.
    if (!to.activeInHierarchy() || to.destroyPending()) return;
    const auto& comps = to.components();
    for (size_t i = 0; i < comps.size(); ++i) comps[i]->onTriggerEnter(other);
}
void sendExit(GameObject& to, GameObject& other) {
    // Unlike enter, exit also reaches inactive objects: switching an object off ends its contacts,
    // and it must still hear of that.
    if (to.destroyPending()) return;
    const auto& comps = to.components();
    for (size_t i = 0; i < comps.size(); ++i) comps[i]->onTriggerExit(other);
}
}  // namespace

// ---------------------------------------------------------------- collider lifecycle

void BoxCollider::onEnable() {
    if (body_ == 0)
        glue().attach(*this);
    else
        glue().setEnabled(*this, true);
}

void BoxCollider::onDisable() {
    // The body is kept but leaves the world, so the next step reports its contacts as ended.
    if (body_ != 0) glue().setEnabled(*this, false);
}

void BoxCollider::onDestroy() {
    if (body_ != 0) glue().detach(*this);
}

void PhysicsGlue::attach(BoxCollider& c) {
    BodyDesc d;
    d.user = c.handle().packed();
    d.trigger = c.isTrigger;
    d.layer = c.gameObject().layer;
    c.body_ = world.add(d, c.transform().position(), c.transform().rotation());
    // Resets what sync() compares against, so the call below looks up the Rigidbody and pushes
    // motion and pose. The body starts at the object's position, and sync() then moves it to the
    // box centre.
    c.syncedVersion_ = 0;
    c.syncedMotion_ = -1;
    c.componentsSeen_ = 0;
    colliders.push_back(&c);
    sync(c);
}

void PhysicsGlue::setEnabled(BoxCollider& c, bool enabled) {
    world.setEnabled(c.body_, enabled);
    if (enabled) c.syncedVersion_ = 0;  // it may have moved while off
}

void PhysicsGlue::detach(BoxCollider& c) {
    // A destroyed object's contacts end now, while both sides can still be looked at.
    const uint64_t me = c.handle().packed();
    GameObject& self = c.gameObject();
    for (auto it = touching.begin(); it != touching.end();) {
        if (it->first == me || it->second == me) {
            const uint64_t other = it->first == me ? it->second : it->first;
            // Erased before the handlers run. The world still reports this end at its next step,
            // and deliver() drops it because the pair is gone.
            it = touching.erase(it);
            if (GameObject* o = Handle::fromPacked(other).get()) {
                sendExit(*o, self);
                sendExit(self, *o);
            }
        } else {
            ++it;
        }
    }
    world.remove(c.body_);
    c.body_ = 0;
    colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
}

void PhysicsGlue::sync(BoxCollider& c) {
    const Transform& t = c.transform();
    const size_t comps = c.gameObject().components().size();
    // The component count is a cheap sign that the Rigidbody pointer needs looking up again.
    if (comps != c.componentsSeen_) {
        c.rigidbody_ = c.gameObject().getComponent<Rigidbody>();
        c.componentsSeen_ = comps;
    }
    const Rigidbody* rb = c.rigidbody_;
    const int motion = static_cast<int>(motionOf(c, rb));
    if (motion != c.syncedMotion_) {
        world.setMotion(c.body_, static_cast<BodyMotion>(motion));
        c.syncedMotion_ = motion;
        // Makes the version test below fail, so a body that changes motion type also gets its pose
        // again.
        c.syncedVersion_ = 0;
    }
    // The fallbacks here and below equal the initial synced values, so a collider without a
    // Rigidbody causes no gravity, mass or damping calls.
    const bool gravity = rb ? rb->useGravity : true;
    if (gravity != c.syncedGravity_) {
        world.setGravityEnabled(c.body_, gravity);
        c.syncedGravity_ = gravity;
    }
    if (c.friction != c.syncedFriction_ || c.restitution != c.syncedRestitution_) {
        world.setMaterial(c.body_, c.friction, c.restitution);
        c.syncedFriction_ = c.friction;
        c.syncedRestitution_ = c.restitution;
    }
    const float mass = rb ? rb->mass : 1.0f;
    if (mass != c.syncedMass_) {
        world.setMass(c.body_, mass);
        c.syncedMass_ = mass;
    }
    const float drag = rb ? rb->drag : 0.0f;
    const float angularDrag = rb ? rb->angularDrag : 0.0f;
    if (drag != c.syncedDrag_ || angularDrag != c.syncedAngularDrag_) {
        world.setDamping(c.body_, drag, angularDrag);
        c.syncedDrag_ = drag;
        c.syncedAngularDrag_ = angularDrag;
    }
    if (c.gameObject().layer != c.syncedLayer_) {
        world.setLayer(c.body_, c.gameObject().layer);
        c.syncedLayer_ = c.gameObject().layer;
    }
    if (c.isTrigger != c.syncedTrigger_) {
        world.setTrigger(c.body_, c.isTrigger);
        c.syncedTrigger_ = c.isTrigger;
    }
    const uint64_t v = t.version();
    if (v == c.syncedVersion_ && c.size == c.syncedSize_ && c.center == c.syncedCenter_) return;
    c.syncedSize_ = c.size;
    c.syncedCenter_ = c.center;
    c.syncedVersion_ = v;
    const glm::vec3 s = t.lossyScale();
    // abs() keeps extents positive under mirrored scale: size 2 at scale -3 gives a half extent of
    // 3.
    const glm::vec3 half = glm::abs(c.size * s) * 0.5f;
    if (half != c.syncedHalf_) {
        world.setHalfExtents(c.body_, half);
        c.syncedHalf_ = half;
    }
    // The body's origin is the box centre, not the object's position; step() reverses this offset.
    world.setPose(c.body_, t.transformPoint(c.center), t.rotation());
}

void PhysicsGlue::step(float dt) {
    for (size_t i = 0; i < colliders.size(); ++i)
        if (colliders[i]->isActiveAndEnabled()) sync(*colliders[i]);
    events.clear();
    world.step(dt, events);

    // Dynamic bodies move their objects.
    for (auto* c : colliders) {
        if (c->syncedMotion_ != static_cast<int>(BodyMotion::Dynamic) || !c->isActiveAndEnabled())
            continue;
        glm::vec3 p;
        glm::quat r;
        world.pose(c->body_, p, r);
        Transform& t = c->transform();
        t.setRotation(r);
        // Takes the centre offset back out. With no rotation, a body at y = 5, center.y = 1 and
        // scale 2 puts the object at y = 3.
        t.setPosition(p - r * (c->center * t.lossyScale()));
        // Marks this pose as already known. Otherwise the next sync() would push it back as a
        // move, and setPose() would wake the body each time, so it could never fall asleep.
        c->syncedVersion_ = t.version();
    }

    const auto batch = events;  // handlers may add or remove colliders
    for (const auto& e : batch) deliver(e);
}

void PhysicsGlue::deliver(const ContactEvent& e) {
    const auto key = pairKey(e.a, e.b);
    if (e.began) {
        // A pair already in the set has had its enter, so a repeated begin is dropped.
        if (!touching.insert(key).second) return;
    } else {
        if (touching.erase(key) == 0) return;  // already ended when a side was destroyed
    }
    // Handles are resolved at delivery because an earlier handler in the same batch may have
    // destroyed either object.
    GameObject* a = Handle::fromPacked(e.a).get();
    GameObject* b = Handle::fromPacked(e.b).get();
    if (!a || !b) return;
    if (e.began) {
        sendEnter(*a, *b);
        sendEnter(*b, *a);
    } else {
        sendExit(*a, *b);
        sendExit(*b, *a);
    }
}

// ---------------------------------------------------------------- rigid bodies

namespace {
// Returns 0 when there is no collider or it has no body yet; callers take 0 as nothing to act on.
uint32_t bodyOf(const Component& rb) {
    const auto* c = rb.gameObject().getComponent<BoxCollider>();
    return c ? c->bodyId() : 0;
}
// For a change of motion: a body switched to dynamic this frame must be dynamic already.
uint32_t syncedBodyOf(const Component& rb) {
    auto* c = rb.gameObject().getComponent<BoxCollider>();
    if (!c) return 0;
    glue().syncNow(*c);
    return c->bodyId();
}
}  // namespace

glm::vec3 Rigidbody::velocity() const {
    const uint32_t b = bodyOf(*this);
    return b ? glue().world.linearVelocity(b) : glm::vec3(0.0f);
}
void Rigidbody::setVelocity(glm::vec3 v) {
    // The world ignores velocities for bodies that are not dynamic, so without the sync one set
    // just after clearing isKinematic would be lost.
    if (const uint32_t b = syncedBodyOf(*this)) glue().world.setLinearVelocity(b, v);
}
glm::vec3 Rigidbody::angularVelocity() const {
    const uint32_t b = bodyOf(*this);
    return b ? glue().world.angularVelocity(b) : glm::vec3(0.0f);
}
void Rigidbody::setAngularVelocity(glm::vec3 v) {
    if (const uint32_t b = syncedBodyOf(*this)) glue().world.setAngularVelocity(b, v);
}
// relativePoint is an offset from the box centre along world axes. An impulse away from the centre
// also adds spin: (0, 0, 1) at (1, 0, 0) turns the body about -y.
void Rigidbody::addImpulse(glm::vec3 impulse, glm::vec3 relativePoint) {
    if (const uint32_t b = syncedBodyOf(*this))
        glue().world.applyImpulse(b, impulse, relativePoint);
}
bool Rigidbody::isSleeping() const {
    const uint32_t b = bodyOf(*this);
    // Without a body the answer is true, but a static or kinematic body gives false.
    return b ? glue().world.isSleeping(b) : true;
}

// ---------------------------------------------------------------- casts

RaycastHit PhysicsGlue::raycast(const Ray& ray, float maxDistance, uint32_t layerMask) {
    RaycastHit out;
    // Casts see the scene as it stands now, not as of the last step.
    for (size_t i = 0; i < colliders.size(); ++i)
        if (colliders[i]->isActiveAndEnabled()) sync(*colliders[i]);
    const float len = glm::length(ray.direction);
    if (len <= 0.0f || !(maxDistance > 0.0f)) return out;
    // Dividing by the length keeps distances in world units: direction (0, 0, 2) with maxDistance
    // 10 reaches 10 units, not 20.
    auto hit = world.raycast(ray.origin, ray.direction / len, maxDistance, layerMask);
    if (!hit) return out;
    out.object = Handle::fromPacked(hit->user);
    GameObject* o = out.object.get();
    // `out` already holds the dead handle, so an empty hit is returned instead.
    if (!o) return RaycastHit{};
    out.collider = o->getComponent<BoxCollider>();
    out.point = hit->point;
    out.normal = hit->normal;
    out.distance = hit->distance;
    return out;
}

RaycastHit raycast(const Ray& ray, float maxDistance, uint32_t layerMask) {
    return glue().raycast(ray, maxDistance, layerMask);
}

void setGravity(glm::vec3 g) {
    // Also wakes the dynamic bodies that use gravity; those with it turned off are left alone.
    glue().world.setGravity(g);
}

}  // namespace engine
