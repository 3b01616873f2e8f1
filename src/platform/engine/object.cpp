/*
 * Implements how objects are placed, switched on and off, and linked into a tree. World placement
 * is computed on demand and kept: a setter only takes a new stamp, and a later read compares
 * stamps up the parent chain to decide whether the kept value stands. Activity is kept in the same
 * spirit, under a version number owned by the engine. Changes to the tree or to flags tell the
 * engine, and the enable hooks or onActiveChanged follow only when the effective state really
 * flips.
 */
#include "platform/engine/object.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace domino::engine {

namespace {
// Calls fn on each non-empty part of a "/"-separated path; stops when fn
// returns false. Returns false when it stopped early.
template <class Fn>
bool forEachPart(std::string_view path, Fn&& fn) {
    // Empty parts are skipped, so "/A//B/" yields A and B. After the last part i becomes size + 1,
    // which ends the loop.
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i && !fn(path.substr(i, j - i))) return false;
        i = j + 1;
    }
    return true;
}
}  // namespace

// --- Transform ----------------------------------------------------------------

namespace {
// The running count of placement changes (per thread: an engine and its
// objects live on one thread).
thread_local std::uint64_t placementStamp = 0;
}  // namespace

// Costs the same however many descendants there are: they are not visited, and notice the change
// through chainStamp() when next read.
void Transform::touch() {
    stamp_ = ++placementStamp;
}

std::uint64_t Transform::chainStamp() const {
    std::uint64_t s = stamp_;
    for (const GameObject* p = owner_->parent(); p; p = p->parent())
        s = std::max(s, p->transform().stamp_);
    return s;
}

// Example: computed while the count is at 9, the matrix is kept as of 9. Moving an unrelated
// object takes stamp 10 and leaves it valid; moving a parent then gives that parent 11,
// chainStamp() answers 11, and the matrix is rebuilt.
Mat4 Transform::localToWorld() const {
    if (worldAt_ != 0 && chainStamp() <= worldAt_) return world_;
    Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
    const GameObject* p = owner_->parent();
    world_ = p ? p->transform().localToWorld() * local : local;
    // At least 1, because 0 means nothing is kept and the count is still 0 before the first
    // change.
    worldAt_ = std::max<std::uint64_t>(placementStamp, 1);
    return world_;
}

Mat4 Transform::worldToLocal() const {
    // Must come first: it may rebuild the matrix and advance worldAt_, which the test below relies
    // on to spot an outdated inverse.
    const Mat4 world = localToWorld();
    if (inverseAt_ != worldAt_) {
        inverse_ = world.inverse();
        inverseAt_ = worldAt_;
    }
    return inverse_;
}

Vec3 Transform::position() const {
    const GameObject* p = owner_->parent();
    return p ? p->transform().localToWorld().transformPoint(localPosition_) : localPosition_;
}

// Stores the point in the parent's space. When the parent's matrix cannot be inverted, as with a
// zero scale, inverse() gives the identity and the world point is stored unchanged.
void Transform::setPosition(Vec3 world) {
    const GameObject* p = owner_->parent();
    localPosition_ = p ? p->transform().worldToLocal().transformPoint(world) : world;
    touch();
}

Quat Transform::rotation() const {
    const GameObject* p = owner_->parent();
    if (!p) return localRotation_;
    if (rotationAt_ != 0 && chainStamp() <= rotationAt_) return worldRotation_;
    worldRotation_ = (p->transform().rotation() * localRotation_).normalized();
    rotationAt_ = std::max<std::uint64_t>(placementStamp, 1);
    return worldRotation_;
}

// Solves parent * local = world for local. The cheap inverse, which only flips signs, is exact
// only for a unit quaternion.
void Transform::setRotation(Quat world) {
    const GameObject* p = owner_->parent();
    localRotation_ = (p ? p->transform().rotation().inverse() * world : world).normalized();
    touch();
}

// Multiplies the scales component by component up the chain and ignores the rotations in between,
// so under a turned, unevenly scaled parent it is only an approximation.
Vec3 Transform::lossyScale() const {
    const GameObject* p = owner_->parent();
    return p ? engine::scale(p->transform().lossyScale(), localScale_) : localScale_;
}

void Transform::rotateAround(Vec3 point, Vec3 axis, float deg) {
    Quat q = Quat::angleAxis(deg, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation is left alone.
    if (d.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, up));
}

// --- Component / Behaviour ----------------------------------------------------

Transform& Component::transform() const {
    return owner_->transform();
}
Engine& Component::engine() const {
    return owner_->engine();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    if (owner_) owner_->engine().sceneChanged();
    // Read before the flag changes, since isActiveAndEnabled() depends on it. A component not yet
    // awoken, or on an inactive object, changes its flag without a hook call.
    bool wasLive = isActiveAndEnabled() && awoken_;
    enabled_ = on;
    if (auto* b = dynamic_cast<Behaviour*>(this)) {
        if (wasLive && !on)
            b->onDisable();
        else if (!wasLive && on && awoken_ && isActiveAndEnabled())
            b->onEnable();
    }
}

// Writes the flag directly instead of through setEnabled(), so neither onEnable nor onDisable is
// called from here.
void Component::configure(const nlohmann::json& p) {
    if (owner_) owner_->engine().sceneChanged();
    if (auto it = p.find("enabled"); it != p.end() && it->is_boolean()) enabled_ = it->get<bool>();
}

// A refused start logs a warning and returns an empty handle.
RoutineHandle Behaviour::startRoutine(Routine routine) {
    if (destroyed() || !gameObject().activeInHierarchy()) {
        logWarning("a routine cannot start on '" + gameObject().path() +
                   "': the object is inactive or destroyed");
        return {};
    }
    return engine().routines().start(std::move(routine), this);
}

void Behaviour::stopRoutine(const RoutineHandle& h) {
    engine().routines().stop(h);
}
void Behaviour::stopAllRoutines() {
    engine().routines().stopOwnedBy(this);
}
std::size_t Behaviour::runningRoutines() const {
    return gameObject().engine().routines().runningCountOwnedBy(this);
}

void Behaviour::debugLog(std::string_view line) const {
    if (debug) log(LogLevel::Debug, line);
}

// --- GameObject ---------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::uint64_t id, std::string name)
    : engine_(&engine),
      id_(id),
      name_(std::move(name)),
      engineActiveVersion_(&engine.activeVersion_) {}

GameObject::~GameObject() = default;

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    // Needs both the old and the new tag, so it runs before tag_ is overwritten.
    engine_->retag(this, tag_, tag);
    tag_ = std::move(tag);
}

// Slow path of activeInHierarchy(): recomputes and files the answer under the engine's current
// version. Asking the parent refreshes outdated answers up the chain, so siblings asked next find
// the parent's ready.
bool GameObject::askActive() const {
    activeVersion_ = engine_->activeVersion_;
    activeInHierarchy_ = active_ && (!parent_ || parent_->activeInHierarchy());
    return activeInHierarchy_;
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    // Asked before the flag changes. activityChanged() has to come before the second ask, which
    // would otherwise return the kept answer. Switching on a child of an inactive parent gives
    // false both times, so the engine gets no onActiveChanged call.
    bool was = activeInHierarchy();
    active_ = active;
    engine_->sceneChanged();
    engine_->activityChanged();
    bool now = activeInHierarchy();
    if (was != now && !destroyed_) engine_->onActiveChanged(this, now);
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

// Refusals come before anything is touched, so a false return leaves the tree as it was. The same
// parent again returns true and keeps the sibling position.
bool GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == this || (newParent && newParent->isChildOf(this))) {
        logError("cannot attach '" + path() + "' below itself");
        return false;
    }
    if (newParent == parent_) return true;
    if (newParent && &newParent->engine() != engine_) {
        logError("cannot attach '" + path() + "' to an object of another engine");
        return false;
    }
    // World values must be read while the old parent is still linked; afterwards they would be
    // derived from the new one.
    Vec3 worldPos = transform_.position();
    Quat worldRot = transform_.rotation();
    Vec3 worldScale = transform_.lossyScale();
    bool wasActive = activeInHierarchy();

    auto& oldList = parent_ ? parent_->children_ : engine_->roots_;
    std::erase(oldList, this);
    parent_ = newParent;
    engine_->sceneChanged();
    // Whether it and everything below it are active changes only with its
    // own answer (the new parent's stands); a move that keeps it leaves
    // every answer kept about activity standing.
    if ((active_ && (!newParent || newParent->activeInHierarchy())) != wasActive)
        engine_->activityChanged();
    (newParent ? newParent->children_ : engine_->roots_).push_back(this);
    // Needed even when keepWorld is false and no setter runs: the local values are the same, but
    // the kept world matrix belongs to the old parent.
    transform_.touch();

    if (keepWorld) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
        Vec3 ps = newParent ? newParent->transform().lossyScale() : Vec3::one();
        // World scale 2 under a parent scale of 4 gives local 0.5. Where the parent's scale is
        // practically 0, the world value is stored as it is instead of dividing.
        auto div = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
        transform_.setLocalScale(
            {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    bool nowActive = activeInHierarchy();
    if (wasActive != nowActive && !destroyed_) engine_->onActiveChanged(this, nowActive);
    return true;
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The object is taken out first, so the index counts the remaining siblings: in A, B, C, moving A
// to 1 gives B, A, C. Negative values mean first, and values past the end mean last.
void GameObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : engine_->roots_;
    std::erase(list, this);
    std::size_t at =
        index < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(index), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

std::string GameObject::path() const {
    std::string p = "/" + name_;
    for (const GameObject* o = parent_; o; o = o->parent_) p = "/" + o->name_ + p;
    return p;
}

// Takes the first live child with a matching name at each level and does not go back: if two
// children are named X and only the second has Y, "X/Y" finds nothing. A path without any names
// gives nullptr, not this object.
GameObject* GameObject::find(std::string_view relativePath) const {
    const GameObject* at = this;
    bool ok = forEachPart(relativePath, [&](std::string_view part) {
        const GameObject* next = nullptr;
        for (const GameObject* c : at->children_)
            if (!c->destroyed_ && c->name_ == part) {
                next = c;
                break;
            }
        at = next;
        return next != nullptr;
    });
    return ok && at != this ? const_cast<GameObject*>(at) : nullptr;
}

// A child is compared before its own descendants, and those before the next sibling, so a deep
// match under the first child wins over the second child itself.
GameObject* GameObject::findDeep(std::string_view name) const {
    for (GameObject* c : children_) {
        if (c->destroyed_) continue;
        if (c->name_ == name) return c;
        if (GameObject* f = c->findDeep(name)) return f;
    }
    return nullptr;
}

// The owner is set before the component is stored. Clearing the kept lookups matters because they
// also remember that a type was not found. Registration comes last, when getComponent() can
// already find the new component.
void GameObject::attachComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    engine_->sceneChanged();
    if (tag_ != "Untagged") engine_->taggedChanged();
    Component* raw = c.get();
    components_.push_back(std::move(c));
    componentsChanged();
    engine_->registerComponent(raw);
}

}  // namespace domino::engine
