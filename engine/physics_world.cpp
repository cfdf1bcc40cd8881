#include "engine/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Bullet's box collider degenerates at zero size, and a ray of infinite length is all NaN.
constexpr float kMinHalfExtent = 1e-3f;
constexpr float kMaxRayDistance = 1e6f;
// Slack around a moved solid when waking its neighbours: Bullet keeps contacts this far apart.
constexpr float kWakeMargin = 0.05f;

constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

btVector3 toBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat toGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

// Bullet scales any rotation to unit length itself; only a zero or broken one needs replacing.
glm::quat usable(glm::quat q) {
    const float len2 = glm::dot(q, q);
    if (!(len2 > 1e-12f) || !std::isfinite(len2)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q;
}

glm::vec3 sanitizedExtents(glm::vec3 h) {
    return glm::max(glm::abs(h), glm::vec3(kMinHalfExtent));
}

int layerGroup(int layer) {
    return static_cast<int>(1u << std::clamp(layer, 0, 31));
}

bool isTrigger(const btCollisionObject* o) {
    return !o->hasContactResponse();
}

}  // namespace

struct Body {
    Body(const BodyDesc& d, glm::vec3 pos, glm::quat rot)
        : halfExtents(sanitizedExtents(d.halfExtents)),
          shape(toBt(halfExtents)),
          rb(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &shape)),
          user(d.user),
          layer(std::clamp(d.layer, 0, 31)),
          motion(d.motion),
          mass(std::max(d.mass, 1e-3f)),
          trigger(d.trigger),
          gravity(d.gravity),
          friction(d.friction),
          restitution(d.restitution),
          linearDamping(std::clamp(d.linearDamping, 0.0f, 1.0f)),
          angularDamping(std::clamp(d.angularDamping, 0.0f, 1.0f)),
          position(pos),
          rotation(rot) {
        const btTransform t(toBt(rot), toBt(pos));
        rb.setWorldTransform(t);
        rb.setInterpolationWorldTransform(t);
        rb.setUserPointer(this);
        rb.setFriction(friction);
        rb.setRestitution(restitution);
        rb.setDamping(linearDamping, angularDamping);
    }

    static Body& of(const btCollisionObject* o) { return *static_cast<Body*>(o->getUserPointer()); }

    glm::vec3 halfExtents;
    btBoxShape shape;
    btRigidBody rb;
    PhysicsWorld::BodyId id = 0;
    uint64_t user = 0;
    int layer = 0;
    BodyMotion motion = BodyMotion::Static;
    float mass = 1.0f;
    bool trigger = false;
    bool gravity = true;
    float friction = 0.5f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool enabled = true;
    bool inWorld = false;
    bool queued = false;  // waiting for its broadphase bounds to be refreshed
    // Pose as last set. Only dynamic bodies move on their own; the others answer pose() from here
    // so callers get back exactly what they set.
    glm::vec3 position;
    glm::quat rotation;
    uint32_t movedStep = 0;
};

namespace {

// Pairs for the broadphase: any pair with a trigger whatever the motion types (Bullet's default
// groups would drop static-static), solid pairs only when dynamics can act on them.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (isTrigger(a) || isTrigger(b)) return true;
        return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
    }
};

struct Contact {
    uint64_t key;
    uint64_t a;
    uint64_t b;
};

Contact makeContact(const Body& x, const Body& y) {
    const bool xFirst = x.user < y.user || (x.user == y.user && x.id < y.id);
    const Body& lo = xFirst ? x : y;
    const Body& hi = xFirst ? y : x;
    return {(uint64_t{lo.id} << 32) | hi.id, lo.user, hi.user};
}

bool byKey(const Contact& x, const Contact& y) {
    return x.key < y.key;
}

// Separating-axis test of two boxes. Strict: boxes that only touch are apart. Bullet's box-box
// manifolds would answer the same after filtering for negative distances, at many times the cost,
// and they linger after the boxes part.
bool boxesOverlap(const btTransform& ta, glm::vec3 halfA, const btTransform& tb, glm::vec3 halfB) {
    const float ha[3] = {halfA.x, halfA.y, halfA.z};
    const float hb[3] = {halfB.x, halfB.y, halfB.z};
    const btMatrix3x3& ba = ta.getBasis();
    const btMatrix3x3& bb = tb.getBasis();
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    float r[3][3], ar[3][3], t[3];
    for (int i = 0; i < 3; ++i) {
        const btVector3 ai(ba[0][i], ba[1][i], ba[2][i]);
        t[i] = ai.dot(d);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = ai.x() * bb[0][j] + ai.y() * bb[1][j] + ai.z() * bb[2][j];
            ar[i][j] = std::abs(r[i][j]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const float rb = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
        if (std::abs(t[i]) >= ha[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
        const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(tj) >= ra + hb[j]) return false;
    }
    constexpr int next[3] = {1, 2, 0}, prev[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const int i1 = next[i], i2 = prev[i];
        for (int j = 0; j < 3; ++j) {
            // Parallel edges span no axis of their own; the face axes above cover them.
            if (ar[i][j] > 1.0f - 1e-6f) continue;
            const int j1 = next[j], j2 = prev[j];
            const float ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
            const float rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
            if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) >= ra + rb) return false;
        }
    }
    return true;
}

// Trigger pairs never reach Bullet's narrow phase: they are tested here and gathered into
// `current`. Solid pairs go the usual way.
class Dispatcher final : public btCollisionDispatcher {
  public:
    explicit Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        setNearCallback(&nearCallback);
    }

    uint32_t step = 1;              // the step being prepared or run
    std::vector<Contact> contacts;  // overlapping trigger pairs after the last step, by key
    std::vector<Contact> current;   // this step's, in pair order

  private:
    bool moving(const btCollisionObject* o) const {
        const Body& b = Body::of(o);
        return b.movedStep == step || (b.motion == BodyMotion::Dynamic && o->isActive());
    }

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                             const btDispatcherInfo& info) {
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!isTrigger(a) && !isTrigger(b)) {
            defaultNearCallback(pair, d, info);
            return;
        }
        auto& self = static_cast<Dispatcher&>(d);
        const Body& x = Body::of(a);
        const Body& y = Body::of(b);
        const Contact c = makeContact(x, y);
        bool overlap;
        if (self.moving(a) || self.moving(b)) {
            overlap = boxesOverlap(a->getWorldTransform(), x.halfExtents, b->getWorldTransform(),
                                   y.halfExtents);
        } else {  // neither moved: as last step
            overlap = std::binary_search(self.contacts.begin(), self.contacts.end(), c, byKey);
        }
        if (overlap) self.current.push_back(c);
    }
};

class World final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Bounds of bodies that were moved by hand, plus (with dynamics) every awake dynamic body.
    void refreshAabbs(bool dynamics) {
        for (Body* b : moved) {
            updateSingleAabb(&b->rb);
            b->queued = false;
        }
        moved.clear();
        if (!dynamics) return;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* rb = m_nonStaticRigidBodies[i];
            if (!rb->isStaticOrKinematicObject() && rb->isActive()) updateSingleAabb(rb);
        }
    }

    void updateAabbs() override { refreshAabbs(true); }

    std::vector<Body*> moved;
};

// Closest box along a ray, tested exactly on the broadphase's candidates. Bullet's own ray cast
// runs a general convex cast per candidate, which costs more than the rest of a step here.
struct RayCast final : btBroadphaseRayCallback {
    RayCast(btVector3 origin, btVector3 direction, float maxDistance, uint32_t layerMask)
        : from(origin), dir(direction), distance(maxDistance), mask(layerMask) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = maxDistance;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Bullet's filter rule with the ray's group taking every bit: the body's layer bit must be
        // in the ray's mask.
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) return true;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Body& b = Body::of(o);
        const btTransform& t = o->getWorldTransform();
        const btMatrix3x3& basis = t.getBasis();
        // Slab test in the box's own frame. A ray that starts inside a box does not hit it.
        const btVector3 o0 = (from - t.getOrigin()) * basis;
        const btVector3 d0 = dir * basis;
        float near = -BT_LARGE_FLOAT, far = BT_LARGE_FLOAT;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            const float h = b.halfExtents[i];
            if (std::abs(d0[i]) < 1e-12f) {
                if (std::abs(o0[i]) > h) return true;
                continue;
            }
            float t0 = (-h - o0[i]) / d0[i];
            float t1 = (h - o0[i]) / d0[i];
            if (t0 > t1) std::swap(t0, t1);
            if (t0 > near) {
                near = t0;
                axis = i;
            }
            far = std::min(far, t1);
            if (near > far) return true;
        }
        if (axis < 0 || near < 0.0f || near > distance) return true;
        if (best && near == distance) return true;
        best = &b;
        distance = near;
        btVector3 n(0, 0, 0);
        n[axis] = d0[axis] > 0.0f ? -1.0f : 1.0f;
        normal = toGlm(basis * n);
        return true;
    }

    btVector3 from, dir;
    float distance;  // to the closest hit so far, or the ray's length
    uint32_t mask;
    const Body* best = nullptr;
    glm::vec3 normal{0.0f};
};

}  // namespace

struct PhysicsWorld::Impl {
    Impl() {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world.setForceUpdateAllAabbs(false);
        world.setGravity(gravity);
    }

    ~Impl() {
        for (auto& b : slots)
            if (b && b->inWorld) world.removeRigidBody(&b->rb);
    }

    Body* find(BodyId id) const {
        const uint32_t index = id & kIndexMask;
        if (index == 0 || index > slots.size()) return nullptr;
        if (generations[index - 1] != id >> kIndexBits) return nullptr;
        return slots[index - 1].get();
    }

    void markMoved(Body& b) {
        b.movedStep = dispatcher.step;
        if (b.inWorld && !b.queued) {
            b.queued = true;
            world.moved.push_back(&b);
        }
    }

    void unqueue(Body& b) {
        if (!b.queued) return;
        std::erase(world.moved, &b);
        b.queued = false;
    }

    // Bullet neither wakes bodies resting on a solid that moves or leaves, nor lets two
    // sleeping bodies collide, so whatever dynamic body is near a changed solid gets woken.
    void wakeAround(const Body& b) {
        if (dynamicCount == 0 || !b.inWorld || b.trigger) return;
        btVector3 lo, hi;
        b.shape.getAabb(b.rb.getWorldTransform(), lo, hi);
        const btVector3 pad(kWakeMargin, kWakeMargin, kWakeMargin);
        struct Waker final : btBroadphaseAabbCallback {
            bool process(const btBroadphaseProxy* p) override {
                const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
                if (!o->isStaticOrKinematicObject()) o->activate();
                return true;
            }
        } waker;
        broadphase.aabbTest(lo - pad, hi + pad, waker);
    }

    // Flags, mass and gravity for the body's motion and trigger state; only while out of the world,
    // as Bullet files bodies by motion type when they are added.
    void configure(Body& b) {
        btRigidBody& rb = b.rb;
        int flags = rb.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        const bool dynamic = b.motion == BodyMotion::Dynamic;
        if (dynamic) {
            btVector3 inertia;
            b.shape.calculateLocalInertia(b.mass, inertia);
            rb.setMassProps(b.mass, inertia);
        } else {
            // setMassProps(0) marks the body static by itself; the flags below have the last word.
            rb.setMassProps(0.0f, btVector3(0, 0, 0));
            flags |= b.motion == BodyMotion::Kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                       : btCollisionObject::CF_STATIC_OBJECT;
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        }
        rb.setCollisionFlags(flags);
        rb.updateInertiaTensor();
        // The world gravity is stored as a force, so it is set again after every mass change
        // (addRigidBody does that unless the flag says otherwise).
        const bool falls = dynamic && b.gravity;
        rb.setFlags(falls ? 0 : BT_DISABLE_WORLD_GRAVITY);
        if (!falls) rb.setGravity(btVector3(0, 0, 0));
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0.0f);
    }

    void attach(Body& b) {
        configure(b);
        world.addRigidBody(&b.rb, layerGroup(b.layer), btBroadphaseProxy::AllFilter);
        b.inWorld = true;
        if (b.motion == BodyMotion::Dynamic) ++dynamicCount;
        markMoved(b);
        wakeAround(b);
    }

    void detach(Body& b) {
        if (!b.inWorld) return;
        wakeAround(b);
        unqueue(b);
        world.removeRigidBody(&b.rb);
        b.inWorld = false;
        if (b.motion == BodyMotion::Dynamic) --dynamicCount;
    }

    // Re-adds the body so Bullet refiles it and rebuilds its pairs.
    template <typename F>
    void rebuild(Body& b, F&& change) {
        const bool was = b.inWorld;
        detach(b);
        change();
        if (was) attach(b);
    }

    void reportContacts(std::vector<ContactEvent>& out) {
        std::vector<Contact>& now = dispatcher.current;
        std::vector<Contact>& before = dispatcher.contacts;
        std::sort(now.begin(), now.end(), byKey);
        now.erase(std::unique(now.begin(), now.end(),
                              [](const Contact& x, const Contact& y) { return x.key == y.key; }),
                  now.end());

        // Every end before every begin: a box snapped from one cell to the next must leave the
        // first before it enters the second.
        const auto report = [&out](const std::vector<Contact>& from,
                                   const std::vector<Contact>& notIn, bool began) {
            auto j = notIn.begin();
            for (const Contact& c : from) {
                j = std::lower_bound(j, notIn.end(), c, byKey);
                if (j == notIn.end() || j->key != c.key) out.push_back({c.a, c.b, began});
            }
        };
        report(before, now, false);
        report(now, before, true);
        before.swap(now);
        now.clear();
    }

    // Bullet's pools hold 4096 of each up front (4.4 MB, all touched); a board has a few
    // hundred pairs at most, and past the pool Bullet allocates one by one.
    static btDefaultCollisionConstructionInfo smallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }
    btDefaultCollisionConfiguration config{smallPools()};
    Dispatcher dispatcher{&config};
    PairFilter filter;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    btVector3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<std::unique_ptr<Body>> slots;
    std::vector<uint8_t> generations;
    std::vector<uint32_t> freeSlots;
    // Slots freed since the last step: not reused until that step has reported their ends, so a
    // new body can never take over an old body's contacts.
    std::vector<uint32_t> releasedSlots;
    size_t count = 0;
    int dynamicCount = 0;      // dynamic bodies in the world
    float accumulator = 0.0f;  // seconds of dynamics not yet stepped
    int lastSubSteps = 0;
    bool dynamicAabbsStale = false;
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld::BodyId PhysicsWorld::add(const BodyDesc& desc, glm::vec3 position,
                                       glm::quat rotation) {
    Impl& w = *impl_;
    uint32_t slot;
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        if (w.slots.size() >= kIndexMask) return 0;
        slot = static_cast<uint32_t>(w.slots.size());
        w.slots.emplace_back();
        w.generations.push_back(1);
    }
    auto body = std::make_unique<Body>(desc, position, usable(rotation));
    body->id = (uint32_t{w.generations[slot]} << kIndexBits) | (slot + 1);
    Body& b = *body;
    w.slots[slot] = std::move(body);
    ++w.count;
    w.attach(b);
    return b.id;
}

void PhysicsWorld::remove(BodyId id) {
    Impl& w = *impl_;
    Body* b = w.find(id);
    if (!b) return;
    w.detach(*b);
    const uint32_t slot = (id & kIndexMask) - 1;
    w.slots[slot].reset();
    ++w.generations[slot];
    w.releasedSlots.push_back(slot);
    --w.count;
}

void PhysicsWorld::setPose(BodyId id, glm::vec3 position, glm::quat rotation) {
    Impl& w = *impl_;
    Body* b = w.find(id);
    if (!b) return;
    rotation = usable(rotation);
    const bool dynamic = b->motion == BodyMotion::Dynamic;
    if (!dynamic && b->position == position && b->rotation == rotation) return;
    w.wakeAround(*b);
    b->position = position;
    b->rotation = rotation;
    const btTransform t(toBt(rotation), toBt(position));
    b->rb.setWorldTransform(t);
    b->rb.setInterpolationWorldTransform(t);  // else Bullet reads the jump as kinematic velocity
    if (dynamic) b->rb.activate(true);
    w.markMoved(*b);
    w.wakeAround(*b);
}

void PhysicsWorld::setHalfExtents(BodyId id, glm::vec3 halfExtents) {
    Impl& w = *impl_;
    Body* b = w.find(id);
    if (!b) return;
    halfExtents = sanitizedExtents(halfExtents);
    if (halfExtents == b->halfExtents) return;
    w.wakeAround(*b);
    b->halfExtents = halfExtents;
    b->shape = btBoxShape(toBt(halfExtents));  // keeps the address the body and its pairs point at
    if (b->motion == BodyMotion::Dynamic) {
        btVector3 inertia;
        b->shape.calculateLocalInertia(b->mass, inertia);
        b->rb.setMassProps(b->mass, inertia);
        b->rb.updateInertiaTensor();
        b->rb.activate(true);
    }
    w.markMoved(*b);
    w.wakeAround(*b);
}

void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
    Impl& w = *impl_;
    Body* b = w.find(id);
    if (!b || b->enabled == enabled) return;
    b->enabled = enabled;
    if (enabled)
        w.attach(*b);
    else
        w.detach(*b);
}

void PhysicsWorld::setLayer(BodyId id, int layer) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->layer = std::clamp(layer, 0, 31);
    if (b->inWorld) b->rb.getBroadphaseHandle()->m_collisionFilterGroup = layerGroup(b->layer);
}

void PhysicsWorld::setTrigger(BodyId id, bool trigger) {
    Impl& w = *impl_;
    Body* b = w.find(id);
    if (!b || b->trigger == trigger) return;
    w.rebuild(*b, [&] { b->trigger = trigger; });
}

void PhysicsWorld::setMotion(BodyId id, BodyMotion motion) {
    Impl& w = *impl_;
    Body* b = w.find(id);
    if (!b || b->motion == motion) return;
    w.rebuild(*b, [&] {
        if (b->motion == BodyMotion::Dynamic) {
            const btTransform& t = b->rb.getWorldTransform();
            b->position = toGlm(t.getOrigin());
            b->rotation = toGlm(t.getRotation());
        }
        b->motion = motion;
    });
}

void PhysicsWorld::setGravityEnabled(BodyId id, bool enabled) {
    Impl& w = *impl_;
    Body* b = w.find(id);
    if (!b || b->gravity == enabled) return;
    b->gravity = enabled;
    if (b->motion != BodyMotion::Dynamic) return;
    b->rb.setFlags(enabled ? 0 : BT_DISABLE_WORLD_GRAVITY);
    b->rb.setGravity(enabled ? w.gravity : btVector3(0, 0, 0));
    b->rb.activate(true);
}

void PhysicsWorld::setGravity(glm::vec3 gravity) {
    Impl& w = *impl_;
    w.gravity = toBt(gravity);
    w.world.setGravity(w.gravity);
    // The world passes gravity on to awake bodies only; sleeping ones would keep the old one.
    for (auto& b : w.slots) {
        if (!b || b->motion != BodyMotion::Dynamic || !b->gravity) continue;
        b->rb.setGravity(w.gravity);
        if (b->inWorld) b->rb.activate(true);
    }
}

// Bullet leaves a sleeping body asleep on a new velocity or an impulse, so these wake it.
void PhysicsWorld::setLinearVelocity(BodyId id, glm::vec3 v) {
    Body* b = impl_->find(id);
    if (!b || b->motion != BodyMotion::Dynamic) return;
    b->rb.setLinearVelocity(toBt(v));
    b->rb.activate(true);
}

glm::vec3 PhysicsWorld::linearVelocity(BodyId id) const {
    const Body* b = impl_->find(id);
    if (!b || b->motion != BodyMotion::Dynamic) return glm::vec3(0.0f);
    return toGlm(b->rb.getLinearVelocity());
}

void PhysicsWorld::setAngularVelocity(BodyId id, glm::vec3 v) {
    Body* b = impl_->find(id);
    if (!b || b->motion != BodyMotion::Dynamic) return;
    b->rb.setAngularVelocity(toBt(v));
    b->rb.activate(true);
}

glm::vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    const Body* b = impl_->find(id);
    if (!b || b->motion != BodyMotion::Dynamic) return glm::vec3(0.0f);
    return toGlm(b->rb.getAngularVelocity());
}

void PhysicsWorld::applyImpulse(BodyId id, glm::vec3 impulse, glm::vec3 relativePoint) {
    Body* b = impl_->find(id);
    if (!b || b->motion != BodyMotion::Dynamic) return;
    b->rb.applyImpulse(toBt(impulse), toBt(relativePoint));
    b->rb.activate(true);
}

void PhysicsWorld::pose(BodyId id, glm::vec3& position, glm::quat& rotation) const {
    const Body* b = impl_->find(id);
    if (!b) return;
    if (b->motion != BodyMotion::Dynamic) {
        position = b->position;
        rotation = b->rotation;
        return;
    }
    const btTransform& t = b->rb.getWorldTransform();
    position = toGlm(t.getOrigin());
    rotation = toGlm(t.getRotation());
}

bool PhysicsWorld::isSleeping(BodyId id) const {
    const Body* b = impl_->find(id);
    return b && b->inWorld && b->motion == BodyMotion::Dynamic &&
           b->rb.getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::step(float dt, std::vector<ContactEvent>& out) {
    Impl& w = *impl_;
    // Without dynamic bodies there is nothing to integrate, and Bullet's island and solver passes
    // would cost more than the contacts. Bullet would take a dt this small for no step at all.
    w.lastSubSteps = 0;
    if (w.dynamicCount > 0 && dt > 0.0f) {
        w.accumulator += dt;
        // The slack keeps a 1/60 s frame at four steps despite rounding.
        int n = static_cast<int>((w.accumulator + 1e-6f) / kFixedStep);
        if (n > kMaxSubSteps) {
            n = kMaxSubSteps;
            w.accumulator = 0.0f;
        } else {
            w.accumulator = std::max(0.0f, w.accumulator - static_cast<float>(n) * kFixedStep);
        }
        for (int i = 0; i < n; ++i) w.world.stepSimulation(kFixedStep, 0);
        w.lastSubSteps = n;
    } else if (w.dynamicCount == 0) {
        w.accumulator = 0.0f;  // nothing owed to bodies that come later
    }
    // Triggers moved by hand this frame need their contacts even when no step was due.
    if (w.lastSubSteps == 0) w.world.performDiscreteCollisionDetection();
    w.dynamicAabbsStale = w.dynamicCount > 0;
    w.reportContacts(out);
    ++w.dispatcher.step;
    w.freeSlots.insert(w.freeSlots.end(), w.releasedSlots.begin(), w.releasedSlots.end());
    w.releasedSlots.clear();
}

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance, uint32_t layerMask) const {
    Impl& w = *impl_;
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !std::isfinite(len) || !(maxDistance > 0.0f)) return std::nullopt;
    maxDistance = std::min(maxDistance, kMaxRayDistance);
    // Casts between steps must see bodies where they are now, not where the last step left them.
    w.world.refreshAabbs(w.dynamicAabbsStale);
    w.dynamicAabbsStale = false;

    const glm::vec3 dir = direction / len;
    RayCast ray(toBt(origin), toBt(dir), maxDistance, layerMask);
    w.broadphase.rayTest(ray.from, ray.from + ray.dir * maxDistance, ray);
    if (!ray.best) return std::nullopt;
    return RayHit{ray.best->user, origin + dir * ray.distance, ray.normal, ray.distance};
}

size_t PhysicsWorld::bodyCount() const {
    return impl_->count;
}

int PhysicsWorld::lastSubSteps() const {
    return impl_->lastSubSteps;
}

void PhysicsWorld::setMass(BodyId id, float mass) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->mass = std::max(mass, 1e-3f);
    if (b->motion != BodyMotion::Dynamic) return;
    btVector3 inertia;
    b->shape.calculateLocalInertia(b->mass, inertia);
    b->rb.setMassProps(b->mass, inertia);
    b->rb.updateInertiaTensor();
    b->rb.activate(true);
}

void PhysicsWorld::setMaterial(BodyId id, float friction, float restitution) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->friction = std::max(friction, 0.0f);
    b->restitution = std::clamp(restitution, 0.0f, 1.0f);
    b->rb.setFriction(b->friction);
    b->rb.setRestitution(b->restitution);
}

void PhysicsWorld::setDamping(BodyId id, float linear, float angular) {
    Body* b = impl_->find(id);
    if (!b) return;
    b->linearDamping = std::clamp(linear, 0.0f, 1.0f);
    b->angularDamping = std::clamp(angular, 0.0f, 1.0f);
    b->rb.setDamping(b->linearDamping, b->angularDamping);
}

}  // namespace engine
