/*
 * Resolves weak handles, computes transforms through the parent chain, and reports object and
 * component changes to the engine. World placement is not stored: getters walk up the parents on
 * each call, and world setters convert into the parent's space and end in the local setters, which
 * stamp a new version. Activation, re-parenting, attaching and enabling change the object's own
 * state first and notify the engine last, so its callbacks see the finished state.
 */
#include "engine/object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/engine.h"
#include "engine/time.h"

namespace engine {

namespace {
// One counter serves all transforms, so a fresh stamp is higher than every earlier one, wherever
// in the tree it lands.
uint64_t nextVersion() {
    static uint64_t v = 1;
    return ++v;
}

// Reads an angle back in [0, 360), snapping float noise next to a whole degree onto it.
float wrapDegrees(float d) {
    // -90 gives 270. 359.99997 snaps to 360 and then becomes 0, which is why the upper bound is
    // tested again after the snap.
    double v = std::fmod(static_cast<double>(d), 360.0);
    if (v < 0) v += 360.0;
    const double r = std::round(v);
    if (std::abs(v - r) < 1e-4) v = r;
    if (v >= 360.0) v -= 360.0;
    return static_cast<float>(v + 0.0);  // never -0
}
}  // namespace

glm::quat quatFromEuler(glm::vec3 d) {
    const glm::vec3 r = glm::radians(d);
    return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

glm::vec3 eulerFromQuat(glm::quat q) {
    float yaw = 0, pitch = 0, roll = 0;
    // Pitch comes back within -90 to 90, so angles may not read back as they were set: (100, 0, 0)
    // returns as (80, 180, 180), the same rotation.
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
    return {wrapDegrees(glm::degrees(pitch)), wrapDegrees(glm::degrees(yaw)),
            wrapDegrees(glm::degrees(roll))};
}

// ---------------------------------------------------------------- Handle

Handle::Handle(const GameObject* o) {
    if (o) {
        slot_ = o->slot_;
        serial_ = o->serial_;
    }
}

GameObject* Handle::get() const {
    // Serial 0 is what a default or null-built handle carries. With no current engine a handle
    // also reads as none.
    if (serial_ == 0) return nullptr;
    Engine* e = Engine::currentOrNull();
    return e ? e->resolve(slot_, serial_) : nullptr;
}

// ---------------------------------------------------------------- Transform

void Transform::touch() {
    version_ = nextVersion();
}

// Takes the highest stamp on the path to the root: own 4 under a parent at 7 gives 7, and the next
// change to either gives more than 7.
uint64_t Transform::version() const {
    uint64_t v = version_;
    for (GameObject* p = owner_->parent(); p; p = p->parent())
        v = std::max(v, p->transform().version_);
    return v;
}

void Transform::setLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    touch();
}
void Transform::setLocalRotation(glm::quat r) {
    // Normalizing here keeps rounding drift from building up over repeated turns.
    localRotation_ = glm::normalize(r);
    touch();
}
glm::vec3 Transform::localEulerAngles() const {
    return eulerFromQuat(localRotation_);
}
void Transform::setLocalEulerAngles(glm::vec3 d) {
    setLocalRotation(quatFromEuler(d));
}
void Transform::setLocalScale(glm::vec3 s) {
    localScale_ = s;
    touch();
}

glm::mat4 Transform::localMatrix() const {
    // Scaling the rotation's columns equals rotation times scale, so a point is scaled, then
    // rotated, then moved.
    glm::mat4 m = glm::mat4_cast(localRotation_);
    m[0] *= localScale_.x;
    m[1] *= localScale_.y;
    m[2] *= localScale_.z;
    m[3] = glm::vec4(localPosition_, 1.0f);
    return m;
}

glm::mat4 Transform::localToWorld() const {
    const GameObject* p = owner_->parent();
    return p ? p->transform().localToWorld() * localMatrix() : localMatrix();
}
glm::mat4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

// An object's own rotation and scale don't move its origin, so the parent's matrix is enough.
glm::vec3 Transform::position() const {
    const GameObject* p = owner_->parent();
    return p ? glm::vec3(p->transform().localToWorld() * glm::vec4(localPosition_, 1.0f))
             : localPosition_;
}
void Transform::setPosition(glm::vec3 w) {
    const GameObject* p = owner_->parent();
    // Needs nonzero scale on every axis of all ancestors; otherwise the parent matrix has no
    // inverse.
    setLocalPosition(p ? glm::vec3(p->transform().worldToLocal() * glm::vec4(w, 1.0f)) : w);
}
glm::quat Transform::rotation() const {
    const GameObject* p = owner_->parent();
    return p ? glm::normalize(p->transform().rotation() * localRotation_) : localRotation_;
}
void Transform::setRotation(glm::quat r) {
    const GameObject* p = owner_->parent();
    setLocalRotation(p ? glm::inverse(p->transform().rotation()) * r : r);
}
glm::vec3 Transform::eulerAngles() const {
    return eulerFromQuat(rotation());
}
void Transform::setEulerAngles(glm::vec3 d) {
    setRotation(quatFromEuler(d));
}
// Multiplies axis by axis and ignores rotation: a child turned 90 degrees about Z under a parent
// scaled (2, 1, 1) still reads (2, 1, 1).
glm::vec3 Transform::lossyScale() const {
    const GameObject* p = owner_->parent();
    return p ? p->transform().lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::forward() const {
    return glm::normalize(rotation() * glm::vec3(0, 0, 1));
}
glm::vec3 Transform::right() const {
    return glm::normalize(rotation() * glm::vec3(1, 0, 0));
}
glm::vec3 Transform::up() const {
    return glm::normalize(rotation() * glm::vec3(0, 1, 0));
}
glm::vec3 Transform::transformPoint(glm::vec3 l) const {
    return glm::vec3(localToWorld() * glm::vec4(l, 1.0f));
}
glm::vec3 Transform::inverseTransformPoint(glm::vec3 w) const {
    return glm::vec3(worldToLocal() * glm::vec4(w, 1.0f));
}
glm::vec3 Transform::transformDirection(glm::vec3 l) const {
    return rotation() * l;
}

void Transform::rotate(glm::vec3 e, bool worldSpace) {
    const glm::quat q = quatFromEuler(e);
    // Multiplying on the left turns about world axes, on the right about the object's own.
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}
void Transform::translate(glm::vec3 d, bool worldSpace) {
    if (worldSpace)
        setPosition(position() + d);
    else
        setPosition(position() + rotation() * d);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Engine* engine, std::string n)
    : name(std::move(n)), engine_(engine), transform_(this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    const bool before = activeInHierarchy();
    activeSelf_ = active;
    // Under an inactive ancestor the flag changes but the effective state doesn't, so the engine
    // hears nothing.
    if (before != activeInHierarchy()) engine_->onActiveChanged(*this, !before);
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

bool GameObject::isDescendantOf(const GameObject* a) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == a) return true;
    return false;
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    // An object doesn't count as its own descendant, hence the separate self test above.
    if (newParent && newParent->isDescendantOf(this)) return;  // would make a cycle
    const bool wasActive = activeInHierarchy();
    // World values must be read before the link changes, because the getters follow the current
    // parent.
    const glm::vec3 wp = transform_.position();
    const glm::quat wr = transform_.rotation();
    const glm::vec3 ws = transform_.lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        transform_.setPosition(wp);
        transform_.setRotation(wr);
        const glm::vec3 ps = parent_ ? parent_->transform_.lossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent of 2 gives local 3; under a parent of 0 it stays 6.
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        transform_.setLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
    } else {
        // No local value changed, but the world placement may have, so caches keyed on the version
        // need a new stamp.
        transform_.touch();
    }
    if (wasActive != activeInHierarchy()) engine_->onActiveChanged(*this, !wasActive);
}

void GameObject::detachChildren() {
    // Iterates over a copy because each setParent call erases the child from the original list.
    const auto kids = children_;
    for (auto* c : kids) c->setParent(nullptr, true);
}

GameObject* GameObject::findChild(const std::string& childName) const {
    for (auto* c : children_)
        if (c->name == childName) return c;
    return nullptr;
}

void GameObject::attach(std::unique_ptr<Component> c) {
    // The back link must be set before the engine is told, since the component reaches its object
    // through it.
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    engine_->onComponentAttached(ref);
}

// ---------------------------------------------------------------- Component

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Before attachment only the flag is recorded.
    if (object_) object_->engine_->onEnabledChanged(*this);
}

void Component::startRoutine(Routine routine) {
    // Release gives up the routine's ownership, so the handle must reach the engine; an empty
    // routine is ignored.
    Routine::Handle h = routine.release();
    if (!h) return;
    object_->engine_->registerRoutine(*this, h);
}

void Component::stopAllRoutines() {
    object_->engine_->stopRoutines(*this);
}

void WaitAwaiter::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.resumeAt = engine::time().time + seconds;
    // Even a wait of 0 seconds set in frame 10 carries resume frame 11.
    p.resumeFrame = engine::time().frameCount + 1;
}

}  // namespace engine
