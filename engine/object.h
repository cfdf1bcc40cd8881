// Scene objects, their transforms and components, and the weak handles that refer to them.
// An object is owned by the engine; everything else holds a Handle (or Ref<T> for a component),
// which reads as none once the object is gone, so "none" and "destroyed" behave alike.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/routine.h"

namespace engine {

class Component;
class Engine;
class GameObject;

// Layers every object can be on. Ray casts skip kIgnoreRaycastLayer unless asked.
constexpr int kDefaultLayer = 0;
constexpr int kIgnoreRaycastLayer = 2;
constexpr int kUiLayer = 5;

class Handle {
  public:
    Handle() = default;
    Handle(const GameObject* object);  // NOLINT: a pointer converts to its handle
    Handle(const GameObject& object) : Handle(&object) {}

    // The object, or nullptr once it has been destroyed (at the end of the frame of its destroy).
    GameObject* get() const;
    explicit operator bool() const { return get() != nullptr; }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    bool operator==(const Handle& o) const { return slot_ == o.slot_ && serial_ == o.serial_; }
    bool isNone() const { return get() == nullptr; }

    uint64_t packed() const { return (static_cast<uint64_t>(serial_) << 32) | slot_; }
    static Handle fromPacked(uint64_t p) {
        Handle h;
        h.slot_ = static_cast<uint32_t>(p & 0xffffffffu);
        h.serial_ = static_cast<uint32_t>(p >> 32);
        return h;
    }

  private:
    friend class Engine;
    uint32_t slot_ = 0;
    uint32_t serial_ = 0;  // 0 never names an object
};

// A weak reference to a component: none once its object is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* c);  // NOLINT
    Ref(T& c) : Ref(&c) {}
    T* get() const { return object_.get() ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }

  private:
    Handle object_;
    T* ptr_ = nullptr;
};

class Transform {
  public:
    // Local placement, relative to the parent.
    glm::vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(glm::vec3 p);
    glm::quat localRotation() const { return localRotation_; }
    void setLocalRotation(glm::quat r);
    // Euler angles in degrees (pitch about X, yaw about Y, roll about Z; R = Ry*Rx*Rz),
    // each read back in [0, 360).
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);
    glm::vec3 localScale() const { return localScale_; }
    void setLocalScale(glm::vec3 s);

    // World placement.
    glm::vec3 position() const;
    void setPosition(glm::vec3 p);
    glm::quat rotation() const;
    void setRotation(glm::quat r);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(glm::vec3 degrees);
    glm::vec3 lossyScale() const;

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 forward() const;  // world +Z of this object
    glm::vec3 right() const;    // world +X
    glm::vec3 up() const;       // world +Y
    glm::vec3 transformPoint(glm::vec3 local) const;
    glm::vec3 inverseTransformPoint(glm::vec3 world) const;
    glm::vec3 transformDirection(glm::vec3 local) const;

    // Turn by Euler degrees about the object's own axes (self) or the world axes.
    void rotate(glm::vec3 eulerDegrees, bool worldSpace = false);
    void translate(glm::vec3 delta, bool worldSpace = true);

    // Bumped on every change of this transform or of an ancestor's, for caches.
    uint64_t version() const;

  private:
    friend class GameObject;
    explicit Transform(GameObject* owner) : owner_(owner) {}
    void touch();

    GameObject* owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    uint64_t version_ = 1;
};

// Euler helpers with the engine's convention (degrees, R = Ry*Rx*Rz).
glm::quat quatFromEuler(glm::vec3 degrees);
glm::vec3 eulerFromQuat(glm::quat q);

class GameObject {
  public:
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = kDefaultLayer;
    // It and its children move only for looks: a window may show that motion at a lower rate.
    bool decorative = false;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Handle handle() const { return Handle(this); }

    // Active flag of this object alone, and whether it and all its ancestors are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* child(int index) const;
    const std::vector<GameObject*>& children() const { return children_; }
    // Re-parent; with worldPositionStays the world placement is kept, otherwise the local one.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    // Release every child in place (they become roots, keeping their world placement).
    void detachChildren();
    GameObject* findChild(const std::string& childName) const;  // direct children, by name
    bool isDescendantOf(const GameObject* ancestor) const;

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const {  // this object first, then depth first
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren() const {
        std::vector<T*> out;
        collect<T>(out);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Marked for destruction; still present until the end of the frame.
    bool destroyPending() const { return destroyPending_; }
    uint64_t serial() const { return serial_; }

  private:
    friend class Engine;
    friend class Transform;
    friend class Handle;
    friend class Component;
    explicit GameObject(Engine* engine, std::string n);
    void attach(std::unique_ptr<Component> c);
    template <class T>
    void collect(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->template collect<T>(out);
    }

    Engine* engine_;
    Transform transform_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    bool dying_ = false;
    uint32_t slot_ = 0;
    uint32_t serial_ = 0;
    uint64_t hierarchyVersion_ = 1;
};

class Component {
  public:
    Component() = default;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    Handle handle() const { return Handle(object_); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }
    bool started() const { return started_; }

    template <class T>
    T* getComponent() const {
        return object_->getComponent<T>();
    }

    // Run a staged routine owned by this component: it runs at once up to its first wait and
    // ends with the object or the scene.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // A copy of this component with its field values (used to copy objects).
    virtual std::unique_ptr<Component> clone() const = 0;

    // --- Lifecycle, called by the engine ---
    virtual void awake() {}       // created (after its object's fields are set)
    virtual void onEnable() {}    // enabled while its object is active
    virtual void onDisable() {}   // disabled, deactivated or about to be destroyed
    virtual void start() {}       // once, before its first update after first enabled
    virtual void update() {}      // every frame
    virtual void lateUpdate() {}  // every frame, after all updates
    virtual void onTriggerEnter(GameObject& /*other*/) {}
    virtual void onTriggerExit(GameObject& /*other*/) {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}
    virtual void onDestroy() {}
    // Buttons on the same object deliver these.
    virtual void onClick() {}
    virtual void onPress(bool /*pressed*/) {}
    // Tweens move their objects in a step of their own, after every lateUpdate.
    virtual void tweenUpdate() {}

  protected:
    Component(const Component& o) : runsInTweenPhase_(o.runsInTweenPhase_), enabled_(o.enabled_) {}
    bool runsInTweenPhase_ = false;
    Component& operator=(const Component&) = delete;

  private:
    friend class Engine;
    friend class GameObject;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;  // onEnable has been delivered without its onDisable
    bool dying_ = false;
};

// Base of every concrete component: supplies the copy used by object copies.
template <class Derived>
class Behaviour : public Component {
  public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

template <class T>
Ref<T>::Ref(T* c) : object_(c ? Handle(&c->gameObject()) : Handle()), ptr_(c) {}

}  // namespace engine
