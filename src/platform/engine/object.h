#pragma once
// Scene objects, their transforms and their components.
//
// The engine owns every object and component; game code holds raw pointers
// (valid until the end of the frame in which the object is destroyed) or a
// Ref<T> when it must keep one across frames (a Ref reads as null once its
// target is gone).
//
// Paths: "/Canvas/X/Y" starts at a root object of the scene; "X/Y" starts
// anywhere (its first name matches any object); GameObject::find("X/Y")
// walks down from that object only. Find-by-path and find-by-tag skip
// inactive objects; a child lookup from a parent does not.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/math.h"
#include "platform/engine/routine.h"

namespace domino::engine {

class Engine;
class GameObject;
class Component;

// The local placement of an object relative to its parent, and the world
// placement derived from it.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Local (relative to the parent).
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        touch();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        localRotation_ = q.normalized();
        touch();
    }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 deg) {
        localRotation_ = Quat::euler(deg);
        touch();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        touch();
    }

    // World.
    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
    Vec3 lossyScale() const;

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(Vec3 local) const { return localToWorld().transformPoint(local); }
    Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocal().transformPoint(world); }
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }

    // Moves by `delta` in world space.
    void translate(Vec3 delta) { setPosition(position() + delta); }
    // Turns by Euler angles about the object's own axes.
    void rotate(Vec3 eulerDeg) { setLocalRotation(localRotation_ * Quat::euler(eulerDeg)); }
    // Turns the object about `axis` (world) through `point` (world) by `deg`,
    // moving and turning it.
    void rotateAround(Vec3 point, Vec3 axis, float deg);
    // Turns the object so its forward points at `target`.
    void lookAt(Vec3 target, Vec3 up = Vec3::up());

    // Marks this placement changed (every setter does; so does a new parent).
    void touch();
    // The latest change along the chain of parents: while it stands, the
    // world placement is the same (a kept answer about it is still good).
    std::uint64_t chainStamp() const;

  private:
    GameObject* owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    // The world matrix and rotation are kept until this placement or a
    // parent's changes: each change takes a stamp from a running count, and
    // a kept value is good while no stamp along the chain is newer.
    std::uint64_t stamp_ = 0;
    mutable Mat4 world_{};
    mutable Quat worldRotation_{};
    mutable std::uint64_t worldAt_ = 0;  // 0: not kept
    mutable std::uint64_t rotationAt_ = 0;
    // The inverse of the world matrix kept at worldAt_ (a child placed by
    // world position asks for it at every step of its motion).
    mutable Mat4 inverse_{};
    mutable std::uint64_t inverseAt_ = 0;
};

// The base of everything attached to a scene object.
class Component {
  public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    // Disabled components are skipped by the frame loop, hit tests and drawing.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    inline bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }
    // For Ref<T>: shared while the component lives.
    std::weak_ptr<const bool> aliveToken() const { return alive_; }

    // Called once when the component is added (after the object's other
    // components of the same template or description exist).
    virtual void awake() {}
    // Properties from a scene or template description; unknown keys are ignored.
    virtual void configure(const nlohmann::json& properties);
    // Called just before the component is freed.
    virtual void onDestroy() {}
    // The type name used in descriptions ("Text", "Button", ...).
    virtual std::string_view typeName() const { return "Component"; }

  protected:
    Component() = default;

  private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool destroyed_ = false;
    bool awoken_ = false;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// A behaviour is a component with a life in the frame loop. Override what
// you need; every hook is optional.
class Behaviour : public Component {
  public:
    // When set, debugLog writes; otherwise its lines are dropped.
    bool debug = false;

    // Once, before the first update after the behaviour became active.
    virtual void start() {}
    // Every frame, in creation order of the behaviours.
    virtual void update() { hookUnused(kUpdateHook); }
    // Every frame, after the routines have been resumed.
    virtual void lateUpdate() { hookUnused(kLateUpdateHook); }
    // The interface pass (after drawing): immediate labels go here.
    virtual void onGUI() { hookUnused(kGuiHook); }
    // Pointer events on this object (an interface rect or a collider).
    virtual void onPointerEnter() {}
    virtual void onPointerExit() {}
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
    // A press and release on the same object.
    virtual void onPointerClick() {}
    // Pointer moves while pressed on this object.
    virtual void onPointerDrag() {}
    virtual void onEnable() {}
    virtual void onDisable() {}

    // The engine time until which update(), lateUpdate() and onGUI() would
    // change nothing, as long as nothing else changes the state they read
    // (no routine resumes, no input arrives). A headless run on a skipping
    // clock runs no frames before then. 0 (the default): every frame counts;
    // kRestsForever: until something else happens. A behaviour whose update
    // only repeats the same writes may rest; one that moves a little every
    // frame, or acts when a time passes, may not rest before that.
    static constexpr double kRestsForever = std::numeric_limits<double>::infinity();
    virtual double restsUntil() const { return restsForever_ ? kRestsForever : 0.0; }
    // A resting behaviour that is still to be called in update in every
    // frame that runs, to take up a motion it rests through (see
    // Engine::catchUpStep).
    virtual bool calledWhileResting() const { return false; }
    // On a clock with a catch-up step (Engine::catchUpStep), asked before a
    // frame when restsUntil() says this behaviour needs the next one and
    // nothing else does: whether what it would do in that frame can wait
    // for the next frame that runs for something else, and be taken up
    // there exactly as the frames in between would have done it (a
    // motion's first step; a write nothing headless reads). The engine
    // then calls putOffFrame(), after which calledWhileResting() holds
    // until it is taken up and restsUntil() answers past the current time
    // (a later time it must act at, or kRestsForever). Nothing is put off
    // when the next frame runs anyway, so what the behaviour does there is
    // what it does on any clock.
    virtual bool canPutOffFrame() const { return false; }
    virtual void putOffFrame() {}
    // On such a clock, whether start() may come in the next frame that
    // runs for something else rather than in a frame of its own (nothing
    // headless reads what it and the behaviour's first updates do before).
    virtual bool startMayWait() const { return false; }

    // Routines owned by this behaviour.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& h);
    void stopAllRoutines();
    std::size_t runningRoutines() const;

    // Writes a line to the engine log only when `debug` is set.
    void debugLog(std::string_view line) const;

    bool started() const { return started_; }
    std::string_view typeName() const override { return "Behaviour"; }

  protected:
    // For a behaviour that acts only when something calls it (input, its
    // routines, another behaviour), called from its constructor: it rests
    // for good (restsUntil() answers kRestsForever; such a behaviour does
    // not override it), so on a clock that skips idle time the engine
    // neither asks it before a frame nor visits it in the update pass.
    void restForever() { restsForever_ = true; }

  private:
    friend class Engine;
    // The frame hooks a behaviour leaves as they are do nothing: the first
    // call of one tells so, and the engine calls it no more.
    enum Hook : unsigned char { kUpdateHook = 1, kLateUpdateHook = 2, kGuiHook = 4 };
    void hookUnused(Hook h) { unusedHooks_ |= h; }
    bool hookUsed(Hook h) const { return !(unusedHooks_ & h); }
    bool started_ = false;
    bool restsForever_ = false;
    unsigned char unusedHooks_ = 0;
    std::uint64_t creationOrder_ = 0;
};

// A weak reference: null once Engine::destroy has been called on the target
// (and after it has been freed).
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* p);  // NOLINT: implicit from a raw pointer on purpose
    T* get() const;
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<const bool> alive_;
};

class GameObject {
  public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Engine& engine() const { return *engine_; }
    std::uint64_t id() const { return id_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    // Its own flag, and whether it and every ancestor are active.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const {
        // Kept until an object is turned on or off, or moved so that it is.
        return activeVersion_ == *engineActiveVersion_ ? activeInHierarchy_ : askActive();
    }
    void setActive(bool active);

    // Set by Engine::destroy; the object is freed at the end of the frame.
    bool destroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Attaches to `newParent` (nullptr: a root of the scene). With
    // keepWorld the world position, rotation and (as far as it can) scale
    // stay; otherwise the local values stay. Refuses (false) a parent that
    // is this object or below it.
    bool setParent(GameObject* newParent, bool keepWorld = true);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    bool isChildOf(const GameObject* ancestor) const;
    // "/Root/A/B".
    std::string path() const;

    // Walks a relative path ("X/Y") down from here; inactive children count.
    GameObject* find(std::string_view relativePath) const;
    // The first object named `name` below this one (depth first, in child
    // order); inactive ones count.
    GameObject* findDeep(std::string_view name) const;

    // Components.
    template <class T, class... Args>
    T* addComponent(Args&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // Searches this object, then its descendants depth first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // For Ref<T>: shared while the object lives.
    std::weak_ptr<const bool> aliveToken() const { return alive_; }

  private:
    friend class Engine;
    GameObject(Engine& engine, std::uint64_t id, std::string name);
    void attachComponent(std::unique_ptr<Component> c);

    Engine* engine_;
    std::uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    mutable bool activeInHierarchy_ = true;
    mutable std::uint64_t activeVersion_ = ~std::uint64_t{0};
    // The engine's count of such changes (asked many times a frame).
    const std::uint64_t* engineActiveVersion_;
    bool askActive() const;
    bool destroyed_ = false;
    bool dontDestroyOnLoad_ = false;
    Transform transform_{*this};
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    // getComponent's answers by type (componentKey), nullptr included; kept
    // until a component is added or destroyed: a piece is asked for its
    // parts many times a move, and a cast through all of them costs.
    mutable std::vector<std::pair<const void*, void*>> foundComponents_;
    void componentsChanged() { foundComponents_.clear(); }
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// --- template members ------------------------------------------------------

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attachComponent(std::move(c));
    return raw;
}

// One address per type asked for, to know the answers kept by type.
template <class T>
inline constexpr char componentKey = 0;

template <class T>
T* GameObject::getComponent() const {
    const void* key = &componentKey<T>;
    for (const auto& [k, found] : foundComponents_)
        if (k == key) return static_cast<T*>(found);
    T* found = nullptr;
    for (const auto& c : components_)
        if (!c->destroyed())
            if ((found = dynamic_cast<T*>(c.get()))) break;
    foundComponents_.emplace_back(key, static_cast<void*>(found));
    return found;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_) {
        if (ch->destroyed() || (!includeInactive && !ch->activeSelf())) continue;
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    auto mine = getComponents<T>();
    out.insert(out.end(), mine.begin(), mine.end());
    for (auto* ch : children_) {
        if (ch->destroyed() || (!includeInactive && !ch->activeSelf())) continue;
        auto sub = ch->getComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
Ref<T>::Ref(T* p) : ptr_(p) {
    if (p) alive_ = p->aliveToken();
}

template <class T>
T* Ref<T>::get() const {
    if (!ptr_ || alive_.expired() || ptr_->destroyed()) return nullptr;
    return ptr_;
}

}  // namespace domino::engine
