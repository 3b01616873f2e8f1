/*
 * Runs the game frame by frame and owns its objects. A frame moves the clock, delivers input,
 * starts and updates behaviours, resumes routines, draws and runs the interface pass; objects
 * destroyed and scenes asked for on the way are dealt with at its end. The lists of behaviours,
 * roots, tags and audio sources hold plain pointers to what objects_ owns, so they must be cleaned
 * before memory is freed. Ids and creation orders only grow, which keeps these lists sorted and
 * lets clean-up start at the first dead entry.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/assets.h"

namespace domino::engine {

namespace {
std::atomic<Engine*> currentEngine{nullptr};

template <class Fn>
void forSubtree(GameObject* o, Fn&& fn) {
    // Parent before children. The child count is read again on each turn, so children that fn
    // appends are visited too.
    fn(o);
    for (std::size_t i = 0; i < o->childCount(); ++i) forSubtree(o->child(i), fn);
}

// Calls a pointer hook on every live behaviour of the object.
template <class Fn>
void notify(GameObject* o, Fn&& fn) {
    if (!o || o->destroyed() || !o->activeInHierarchy()) return;
    // The targets are gathered before the first call because a hook may add components, which
    // would invalidate a walk over the live list. Destruction is checked again before each call,
    // since an earlier hook may have caused it.
    std::vector<Behaviour*> targets;
    for (const auto& c : o->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled())
            targets.push_back(b);
    for (auto* b : targets)
        if (!b->destroyed()) fn(b);
}

// The object that receives pointer events for a hit: the hit object or the
// nearest ancestor with a behaviour.
GameObject* eventTarget(GameObject* hit) {
    for (GameObject* o = hit; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->isActiveAndEnabled()) return o;
    // No behaviour was found on the way up, so the hit itself is the target; it is null when
    // nothing was hit.
    return hit;
}
}  // namespace

// Options left empty fall back to the headless backend, a simulated clock and the directory from
// assetsDir(), so an engine can run without a window.
Engine::Engine(EngineOptions options)
    : backend_(options.backend ? std::move(options.backend) : std::make_unique<HeadlessBackend>()),
      clock_(options.clock ? std::move(options.clock) : makeSimulatedClock()),
      resources_(std::make_unique<Resources>(options.assets ? *options.assets : assetsDir())),
      random_(options.seed) {
    currentEngine.store(this);
}

Engine::~Engine() {
    // Stop every routine first: their frames may refer to objects.
    scheduler_.stopAll();
    // Both loops go by index and read the size again, because an onDestroy may still create
    // objects or components.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        o->destroyed_ = true;
        for (std::size_t k = 0; k < o->components().size(); ++k) {
            Component* c = o->components()[k].get();
            // Only a component whose awake() ran is told of its end. The flag is cleared before
            // the call so that it is told once.
            bool tell = c->awoken_;
            c->destroyed_ = true;
            o->componentsChanged();
            c->awoken_ = false;
            if (tell) c->onDestroy();
        }
    }
    scheduler_.stopAll();  // in case a last word started one
    // Everything that points at objects is emptied before objects_ frees them.
    pointers_.clear();
    focusedField_ = {};
    unstarted_.clear();
    wakeful_.clear();
    updaters_.clear();
    lateUpdaters_.clear();
    guiCallees_.clear();
    audioSources_.clear();
    roots_.clear();
    tagged_.clear();
    objects_.clear();
    Engine* self = this;
    // Clears the current engine only if it is still this one; an engine made later has replaced it
    // and stays current.
    currentEngine.compare_exchange_strong(self, nullptr);
}

Engine* Engine::current() {
    return currentEngine.load();
}

// --- frame loop -----------------------------------------------------------------

void Engine::runFrame() {
    // While this is set, loadScene only notes the scene's name, because objects must not be freed
    // under a running hook.
    inFrame_ = true;
    ++frame_;
    // A clock that does not skip is given time_, which means something is due now. For one that
    // does, frameLimit_ stops a jump at the first step at or after the end of the current run.
    const double resting = clock_->skipsIdleTime() ? std::min(restingUntil(), frameLimit_) : time_;
    const double next = clock_->advance(time_, targetFrameRate_, resting);
    deltaTime_ = next - time_;
    time_ = next;
    scheduler_.setNow(time_, frame_);

    backend_->pollInput(inputQueue_);
    deliverInput();
    startBehaviours();
    callStarted(updaters_, &Behaviour::update, Behaviour::kUpdateHook, true);
    scheduler_.resumeDue(time_, frame_);
    callStarted(lateUpdaters_, &Behaviour::lateUpdate, Behaviour::kLateUpdateHook, false);
    backend_->present(*this);
    guiPass();
    backend_->presentLabels(*this);
    scheduler_.resumeEndOfFrame();

    // Memory is freed here, after the frame's hooks and routines have run, so pointers they hold
    // to objects destroyed in this frame stay valid until now.
    collectGarbage();
    if (pendingScene_) {
        // The request is taken out before loading, because code run by the load may ask for
        // another scene. inFrame_ is still set, so that request waits for the end of the next
        // frame.
        std::string name = std::move(*pendingScene_);
        pendingScene_.reset();
        applySceneLoad(name);
    }
    inFrame_ = false;
}

void Engine::runFrames(int n) {
    for (int i = 0; i < n; ++i) runFrame();
}

namespace {
// Holds a limit for the clock's jumps while a run lasts.
struct FrameLimit {
    double& limit;
    double saved;
    // The smaller limit wins, so a run started inside another cannot jump past the end of the
    // outer one.
    FrameLimit(double& l, double end) : limit(l), saved(l) { limit = std::min(l, end); }
    ~FrameLimit() { limit = saved; }
};
}  // namespace

void Engine::runFor(double seconds) {
    // The small slack absorbs rounding in summed steps. If 60 steps of 1/60 s come to 0.99999999,
    // runFor(1) ends there, as that is past 0.9999999, instead of running a 61st frame.
    double end = time_ + seconds - 1e-7;
    FrameLimit limit(frameLimit_, end);
    while (time_ < end && !quitRequested_) runFrame();
}

bool Engine::runUntil(const std::function<bool()>& done, double maxSeconds) {
    double end = time_ + maxSeconds;
    FrameLimit limit(frameLimit_, end);
    // The condition is asked before the first frame, so one that already holds costs no frame.
    while (!done()) {
        if (time_ >= end || quitRequested_) return done();
        runFrame();
    }
    return true;
}

// Finds the earliest time at which a frame has work to do, where time_ means now. It begins with
// the scheduler's next due time and lowers it by what the behaviours report; one whose work may
// wait is collected in putOff_ instead of forcing a frame.
double Engine::restingUntil() {
    // Any of these needs the very next frame, so no behaviour has to be asked.
    if (!inputQueue_.empty() || inputState_.pointerHeld || inputState_.touchCount > 0 ||
        pendingScene_ || garbage_ || !pendingAwake_.empty() || scheduler_.framesWaited())
        return time_;
    double until = scheduler_.nextDue();
    // Those that need the next frame only for what they may put off.
    const double step = catchUpStep();
    putOff_.clear();
    // Those to start first: one that may not wait needs the frame now.
    for (Behaviour* b : unstarted_) {
        if (b->started_ || b->destroyed() || !b->awoken_) continue;
        const double rests = step > 0 && b->startMayWait() ? Behaviour::kRestsForever : time_;
        // An inactive behaviour cannot start yet, so it does not hold the clock back. The cheaper
        // comparison comes first.
        if (rests >= until || !b->isActiveAndEnabled()) continue;
        return time_;
    }
    // Those resting for good change neither the answer nor what is put off.
    for (Behaviour* b : wakeful_) {
        if (b->destroyed() || !b->awoken_ || !b->started_) continue;
        const double rests = b->restsUntil();
        if (rests >= until || !b->isActiveAndEnabled()) continue;
        if (rests <= time_) {
            if (step > 0 && b->canPutOffFrame()) {
                putOff_.push_back(b);
                continue;
            }
            return time_;
        }
        // Here the behaviour's time lies between time_ and the best so far. At time 2.0 with a
        // routine due at 5.0, one resting until 3.5 lowers the answer to 3.5, and one resting
        // until 4.0 is then passed over.
        until = rests;
    }
    // When the next frame comes one step from now anyway (as the clock
    // counts steps), each takes its own frame there as on any clock.
    if (putOff_.empty() || until <= time_ + step * (1 + 1e-6)) return until;
    for (Behaviour* b : putOff_) b->putOffFrame();
    // What they put off may have started a routine or set a time of its own.
    until = std::min(until, scheduler_.nextDue());
    for (Behaviour* b : putOff_) until = std::min(until, b->restsUntil());
    // A behaviour may name a time that has already passed; the answer must not lie before the
    // present.
    return std::max(until, time_);
}

void Engine::run() {
    while (!quitRequested_) runFrame();
}

void Engine::startBehaviours() {
    // Behaviours made while others start wait for the next frame.
    // Only those not started yet are looked at, in creation order.
    std::size_t n = unstarted_.size();
    // Goes by index up to the old size, because start() may create behaviours, and growing the
    // vector would invalidate iterators.
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = unstarted_[i];
        // One that is inactive or not yet awake stays in the list and is tried again next frame.
        if (b->started_ || b->destroyed() || !b->awoken_ || !b->isActiveAndEnabled()) continue;
        b->started_ = true;
        b->start();
    }
    std::erase_if(unstarted_, [](Behaviour* b) { return b->started_ || b->destroyed(); });
}

void Engine::callStarted(std::vector<Behaviour*>& list, void (Behaviour::*hook)(),
                         Behaviour::Hook which, bool askRest) {
    // Behaviours made during the pass wait for the next frame. On a clock
    // that skips idle time a resting behaviour is not updated: by its word
    // the call would change nothing (asked just before, so what the
    // behaviours before it did in this pass counts). By the same word
    // calling it changes nothing either: the late update and the interface
    // pass, which few behaviours have, cost less called than asked. One
    // resting through a motion it takes up itself is called all the same.
    // A behaviour without the hook is neither asked nor called: the first
    // call tells, and it leaves the pass's list.
    const bool skipResting = askRest && clock_->skipsIdleTime();
    bool unused = false;
    // The size is fixed before the first call, and entries are reached by index, since a hook may
    // append to this list.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (!b->started_ || b->destroyed()) continue;
        if (!b->hookUsed(which)) {
            unused = true;
            continue;
        }
        if (skipResting && b->restsUntil() > time_ && !b->calledWhileResting()) continue;
        if (!b->isActiveAndEnabled()) continue;
        (b->*hook)();
        unused = unused || !b->hookUsed(which);
    }
    // Entries are removed after the pass, because erasing during it would shift the indexes still
    // to be visited.
    if (unused) std::erase_if(list, [which](Behaviour* b) { return !b->hookUsed(which); });
}

void Engine::guiPass() {
    gui_.beginPass();
    callStarted(guiCallees_, &Behaviour::onGUI, Behaviour::kGuiHook, false);
}

void Engine::setFocusedField(InputField* field) {
    InputField* was = focusedField();
    if (was == field) return;
    // Stored before the old field is told, so focusedField() already gives the new one while
    // deactivate() runs.
    focusedField_ = field;
    if (was) was->deactivate();
}

// --- objects ------------------------------------------------------------------

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    auto o = std::unique_ptr<GameObject>(new GameObject(*this, nextObjectId_++, std::move(name)));
    GameObject* raw = o.get();
    // Ids rise with each object, so appending keeps objects_ sorted by id. The binary search in
    // collectGarbage depends on that.
    objects_.push_back(std::move(o));
    roots_.push_back(raw);
    // With a null or destroyed parent the object stays among the roots.
    if (parent && !parent->destroyed()) raw->setParent(parent, false);
    return raw;
}

void Engine::registerComponent(Component* c) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        // Rising numbers keep all the behaviour lists sorted by creation order, as collectGarbage
        // needs for its binary search.
        b->creationOrder_ = nextBehaviourOrder_++;
        unstarted_.push_back(b);
        if (!b->restsForever_) wakeful_.push_back(b);
        // On a clock that skips idle time, a behaviour that rests forever is left out of the
        // update list from the outset. Other clocks update behaviours whether they rest or not, so
        // there it is listed.
        if (!b->restsForever_ || !clock_->skipsIdleTime()) updaters_.push_back(b);
        lateUpdaters_.push_back(b);
        guiCallees_.push_back(b);
    }
    if (auto* a = dynamic_cast<AudioSource*>(c)) audioSources_.push_back(a);
    if (building_ > 0) {
        // During a build awake() waits for endBuild, so a component can find the siblings and
        // children that are built after it.
        pendingAwake_.emplace_back(c);
        return;
    }
    if (c->gameObject().activeInHierarchy()) awakeComponent(c);
}

void Engine::awakeComponent(Component* c) {
    if (c->awoken_ || c->destroyed_) return;
    // Set before the call, so an awake() that switches its own object off and on does not run a
    // second time.
    c->awoken_ = true;
    c->awake();
    // Checked afresh, because awake() may have destroyed the component or switched it off.
    if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->destroyed() && b->isActiveAndEnabled())
        b->onEnable();
}

void Engine::endBuild() {
    // Builds nest, and only the end of the outermost one wakes components.
    if (--building_ > 0) return;
    // The list is moved out first, because an awake() may begin another build that adds to
    // pendingAwake_.
    auto pending = std::move(pendingAwake_);
    pendingAwake_.clear();
    // Components that are gone by now are skipped. Those on inactive objects are dropped from the
    // list, and onActiveChanged wakes them when their object is switched on.
    for (auto& r : pending)
        if (Component* c = r.get(); c && c->gameObject().activeInHierarchy()) awakeComponent(c);
}

void Engine::onActiveChanged(GameObject* o, bool nowActive) {
    // Only the objects whose own flag lets the change through are affected.
    std::vector<GameObject*> affected;
    auto walk = [&](auto&& self, GameObject* g) -> void {
        if (g->destroyed()) return;
        affected.push_back(g);
        for (std::size_t i = 0; i < g->childCount(); ++i) {
            GameObject* ch = g->child(i);
            if (ch->activeSelf()) self(self, ch);
        }
    };
    // The affected objects are collected before any hook runs, since a hook may change the tree
    // being walked. Each object's components are copied below for the same reason.
    walk(walk, o);
    for (GameObject* g : affected) {
        std::vector<Component*> comps;
        for (const auto& c : g->components()) comps.push_back(c.get());
        for (Component* c : comps) {
            if (c->destroyed()) continue;
            if (nowActive) {
                if (!c->awoken_) {
                    // Components made by the running build are still in pendingAwake_, and
                    // endBuild wakes them when the tree is complete.
                    if (building_ == 0) awakeComponent(c);
                } else if (auto* b = dynamic_cast<Behaviour*>(c); b && b->enabled()) {
                    b->onEnable();
                }
            } else if (auto* b = dynamic_cast<Behaviour*>(c)) {
                // An object switched off stops the routines of its behaviours.
                scheduler_.stopOwnedBy(b);
                // Mirrors the switching-on branch: a behaviour that has not awoken or is disabled
                // hears nothing, though its routines are stopped either way.
                if (b->awoken_ && b->enabled()) b->onDisable();
            }
        }
    }
}

GameObject* Engine::instantiate(const std::string& templatePath, GameObject* parent) {
    TemplateBuilder builder = resources_->templateBuilder(templatePath);
    if (!builder) {
        logError("no template '" + templatePath + "'");
        return nullptr;
    }
    // 'ui/Button' gives 'Button'. Without a slash, find_last_of returns npos, adding 1 wraps to 0,
    // and the whole path is the name.
    std::string name = templatePath.substr(templatePath.find_last_of('/') + 1);
    BuildScope scope(*this);
    GameObject* o = createObject(name, parent);
    builder(*o);
    return o;
}

GameObject* Engine::instantiate(const std::string& templatePath, Vec3 position, Quat rotation,
                                GameObject* parent) {
    GameObject* o = nullptr;
    {
        // This outer scope holds back awake() until position and rotation are set. The scope
        // inside the other instantiate ends earlier, but as a nested one it wakes nothing.
        BuildScope scope(*this);
        o = instantiate(templatePath, parent);
        if (o) {
            o->transform().setPosition(position);
            o->transform().setRotation(rotation);
        }
    }
    return o;
}

// Flags the whole subtree and stops its routines but frees nothing. The objects are noted in
// dyingObjects_, and collectGarbage calls onDestroy and releases them later.
void Engine::markDestroyed(GameObject* o) {
    forSubtree(o, [&](GameObject* g) {
        if (g->destroyed_) return;
        g->destroyed_ = true;
        if (g->tag() != "Untagged") taggedChanged();
        dyingObjects_.push_back(g);
        for (const auto& c : g->components()) {
            c->destroyed_ = true;
            g->componentsChanged();
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                scheduler_.stopOwnedBy(b);
                // The lowest order among the dead tells collectGarbage how much of the front of
                // each behaviour list it can leave alone.
                firstDeadBehaviour_ = std::min(firstDeadBehaviour_, b->creationOrder_);
            }
        }
    });
}

// Null and repeated calls do nothing. The object stays in memory, flagged as destroyed, until the
// next collectGarbage, so a hook may destroy its own object and still return normally.
void Engine::destroy(GameObject* object) {
    if (!object || object->destroyed()) return;
    sceneChanged();
    markDestroyed(object);
    garbage_ = true;
}

void Engine::destroy(Component* component) {
    if (!component || component->destroyed()) return;
    sceneChanged();
    component->destroyed_ = true;
    component->gameObject().componentsChanged();
    if (component->gameObject().tag() != "Untagged") taggedChanged();
    dyingComponents_.push_back(component);
    if (auto* b = dynamic_cast<Behaviour*>(component)) {
        scheduler_.stopOwnedBy(b);
        firstDeadBehaviour_ = std::min(firstDeadBehaviour_, b->creationOrder_);
    }
    garbage_ = true;
}

void Engine::dontDestroyOnLoad(GameObject* object) {
    if (!object || object->destroyed()) return;
    // A scene load looks at this flag on roots only, so the object has to become one; as a child
    // it would go with its parent.
    if (object->parent()) object->setParent(nullptr, true);
    object->dontDestroyOnLoad_ = true;
}

void Engine::collectGarbage() {
    if (!garbage_) return;
    garbage_ = false;
    sceneChanged();
    // Last words first, while everything is still in memory; an onDestroy
    // may destroy (or make) more, so go round until nothing is left to tell.
    // Only the objects that hold something destroyed are looked at, in
    // creation order (their ids), as a walk over every object would.
    std::vector<GameObject*> holders;
    for (;;) {
        // Nothing is freed inside this loop, so plain pointers stay good.
        holders = dyingObjects_;
        for (Component* c : dyingComponents_) holders.push_back(&c->gameObject());
        std::sort(holders.begin(), holders.end(),
                  [](GameObject* a, GameObject* b) { return a->id() < b->id(); });
        // An object can appear several times, once for itself and once for each component
        // destroyed on its own.
        holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
        std::vector<Component*> dying;
        for (GameObject* o : holders)
            for (const auto& c : o->components())
                if (c->destroyed_ && c->awoken_) dying.push_back(c.get());
        if (dying.empty()) break;
        for (Component* c : dying) {
            // Cleared before the call, so no component is told twice and the loop can come to an
            // end.
            c->awoken_ = false;
            c->onDestroy();
        }
    }
    // onDestroy calls may have set this again through destroy(), but the rounds above have already
    // taken in what they destroyed.
    garbage_ = false;

    // Forget every reference the engine holds to what goes. The lists are
    // in creation order: only what follows the first that goes is looked at.
    if (firstDeadBehaviour_ != kNoneDied) {
        const std::uint64_t first = firstDeadBehaviour_;
        firstDeadBehaviour_ = kNoneDied;
        for (auto* list : {&unstarted_, &wakeful_, &updaters_, &lateUpdaters_, &guiCallees_}) {
            // If behaviours 1 to 5 are listed and 4 is the first to die, the search lands on 4,
            // and entries 1 to 3 are not touched.
            auto from = std::lower_bound(
                list->begin(), list->end(), first,
                [](const Behaviour* b, std::uint64_t order) { return b->creationOrder_ < order; });
            list->erase(std::remove_if(from, list->end(),
                                       [](const Behaviour* b) { return b->destroyed(); }),
                        list->end());
        }
    }
    std::erase_if(audioSources_, [](AudioSource* a) { return a->destroyed(); });
    // A pointer may still hover over or press something that has gone; the next input event would
    // otherwise follow a dangling pointer.
    for (auto& [id, p] : pointers_) {
        if (p.hover && p.hover->destroyed()) p.hover = nullptr;
        if (p.pressed && p.pressed->destroyed()) p.pressed = nullptr;
    }
    std::erase_if(pendingAwake_, [](const Ref<Component>& r) { return !r; });

    for (GameObject* o : holders) {
        if (o->destroyed_) {
            // Unlinking is needed only from a parent that survives. When the parent dies too, both
            // are freed together below.
            if (o->parent_ && !o->parent_->destroyed_)
                std::erase(o->parent_->children_, o);
            else if (!o->parent_)
                std::erase(roots_, o);
        } else {
            // On a surviving object this frees just the dead components; those of a dead object go
            // with the object.
            std::erase_if(o->components_, [](const auto& c) { return c->destroyed_; });
            o->componentsChanged();
        }
    }
    dyingObjects_.clear();
    dyingComponents_.clear();
    // The holders are in creation order, as every object list is.
    std::uint64_t firstDead = 0;
    for (GameObject* o : holders) {
        if (!o->destroyed_) continue;
        // The holders are sorted by id, so the first dead one has the lowest id. 0 stands for
        // none.
        if (firstDead == 0) firstDead = o->id();
        if (o->tag() == "Untagged") continue;
        if (auto it = tagged_.find(o->tag()); it != tagged_.end()) {
            std::erase(it->second, o);
            if (it->second.empty()) tagged_.erase(it);
        }
    }
    // Only components died, so objects_ has nothing to free.
    if (firstDead == 0) return;
    auto from = std::lower_bound(
        objects_.begin(), objects_.end(), firstDead,
        [](const std::unique_ptr<GameObject>& o, std::uint64_t id) { return o->id() < id; });
    // This frees the dead objects, so it must come after the lists above have dropped their
    // pointers to them.
    objects_.erase(
        std::remove_if(from, objects_.end(), [](const auto& o) { return o->destroyed_; }),
        objects_.end());
}

GameObject* Engine::find(std::string_view path) const {
    if (path.empty()) return nullptr;
    bool rooted = path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    // Splits at slashes and drops empty parts: '/Table//Hand/' becomes 'Table' and 'Hand', with
    // the leading slash remembered in rooted.
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    if (parts.empty()) return nullptr;
    auto usable = [](const GameObject* o) { return !o->destroyed() && o->activeSelf(); };
    // Walks parts[k..] down from `o`, whose name matched parts[k-1].
    auto walk = [&](GameObject* o, std::size_t k) -> GameObject* {
        for (; k < parts.size(); ++k) {
            GameObject* next = nullptr;
            for (GameObject* c : o->children())
                if (usable(c) && c->name() == parts[k]) {
                    // The first usable child with the name is taken. If the rest of the path fails
                    // below it, a later sibling of the same name is not tried.
                    next = c;
                    break;
                }
            if (!next) return nullptr;
            o = next;
        }
        return o;
    };
    if (rooted) {
        // Roots may share a name, so a root whose remaining path fails does not end the search.
        for (GameObject* r : roots_)
            if (usable(r) && r->name() == parts[0])
                if (GameObject* f = walk(r, 1)) return f;
        return nullptr;
    }
    // Unrooted: the first part may be any active object.
    GameObject* found = nullptr;
    // Depth first, parent before children. An object that matches the first part but not the rest
    // is still searched below, and an inactive object hides its whole subtree.
    auto search = [&](auto&& self, GameObject* o) -> bool {
        if (!usable(o)) return false;
        if (o->name() == parts[0])
            if ((found = walk(o, 1))) return true;
        for (GameObject* c : o->children())
            if (self(self, c)) return true;
        return false;
    };
    for (GameObject* r : roots_)
        if (search(search, r)) return found;
    return nullptr;
}

void Engine::retag(GameObject* o, const std::string& from, const std::string& to) {
    sceneChanged();
    taggedChanged();
    if (auto it = tagged_.find(from); it != tagged_.end()) {
        std::erase(it->second, o);
        if (it->second.empty()) tagged_.erase(it);
    }
    // Untagged objects are kept out of the index; lookups for that tag walk objects_ instead.
    if (to == "Untagged") return;
    auto& list = tagged_[to];
    // Inserting by id keeps the list in creation order however late a tag is set: adding id 5 to 3
    // and 9 gives 3, 5, 9. findWithTag then returns the oldest active match.
    auto at = std::lower_bound(list.begin(), list.end(), o,
                               [](GameObject* a, GameObject* b) { return a->id() < b->id(); });
    list.insert(at, o);
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    if (tag == "Untagged") {
        for (const auto& o : objects_)
            if (!o->destroyed() && o->tag() == tag && o->activeInHierarchy()) return o.get();
        return nullptr;
    }
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (!o->destroyed() && o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    if (tag == "Untagged") {
        for (const auto& o : objects_)
            if (!o->destroyed() && o->tag() == tag && o->activeInHierarchy())
                out.push_back(o.get());
        return out;
    }
    if (auto it = tagged_.find(tag); it != tagged_.end())
        for (GameObject* o : it->second)
            if (!o->destroyed() && o->activeInHierarchy()) out.push_back(o);
    return out;
}

// Inactive objects are included; only destroyed ones awaiting collection are left out.
std::vector<GameObject*> Engine::allObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (!o->destroyed()) out.push_back(o.get());
    return out;
}

std::size_t Engine::objectCount() const {
    std::size_t n = 0;
    for (const auto& o : objects_)
        if (!o->destroyed()) ++n;
    return n;
}

Camera* Engine::mainCamera() const {
    // The answer is kept, null included, until sceneVersion_ moves. Any change that could alter
    // the choice of camera must therefore move that version, or the old answer stays.
    if (mainCameraVersion_ == sceneVersion_) return mainCamera_;
    mainCameraVersion_ = sceneVersion_;
    mainCamera_ = nullptr;
    // The tag's list is in creation order, as the objects are.
    auto it = tagged_.find(std::string_view("MainCamera"));
    if (it == tagged_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (!o->destroyed() && o->activeInHierarchy())
            if (auto* c = o->getComponent<Camera>(); c && c->enabled()) return mainCamera_ = c;
    return nullptr;
}

std::optional<RaycastHit> Engine::raycast(const Ray& ray, float maxDistance,
                                          bool hitTriggers) const {
    std::optional<RaycastHit> best;
    for (const auto& o : objects_) {
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        for (auto* c : o->getComponents<Collider>()) {
            if (!c->enabled() || (c->isTrigger && !hitTriggers)) continue;
            auto d = c->raycast(ray, maxDistance);
            // Only a strictly nearer hit replaces the best, so at equal distances the object
            // created first wins.
            if (d && (!best || *d < best->distance)) best = RaycastHit{c, o.get(), ray.at(*d), *d};
        }
    }
    return best;
}

GameObject* Engine::interfaceObjectAt(Vec2 screen) const {
    Vec2 size = backend_->screenSize();
    GameObject* best = nullptr;
    int bestOrder = 0;
    auto visit = [&](auto&& self, GameObject* o, int order) -> void {
        if (o->destroyed() || !o->activeSelf()) return;
        // A panel its animator holds closed is put away: it is not drawn, so
        // it must not catch the pointer meant for what lies behind it.
        if (auto* a = o->getComponent<Animator>();
            a && a->hasParameter("open") && !a->getBool("open"))
            return;
        if (auto* cv = o->getComponent<Canvas>()) {
            if (!cv->enabled()) return;
            // A nested canvas replaces the order inherited from the one above it, for itself and
            // everything below.
            order = cv->sortingOrder;
        }
        // An object without a rectangle cannot be hit itself, but its children are still visited.
        if (auto* rt = o->getComponent<RectTransform>()) {
            bool hittable = false;
            for (auto* g : o->getComponents<Graphic>())
                if (g->enabled() && g->raycastTarget) hittable = true;
            for (auto* s : o->getComponents<Selectable>())
                if (s->enabled()) hittable = true;
            for (auto* s : o->getComponents<ScrollRect>())
                if (s->enabled()) hittable = true;
            for (auto* s : o->getComponents<SnapScrollView>())
                if (s->enabled()) hittable = true;
            // A higher canvas order wins, and at equal order the later visit wins, so a child
            // covers its parent. A hit at order 5 is kept when one at order 0 is visited
            // afterwards.
            if (hittable && rt->screenRect(size).contains(screen) &&
                (!best || order >= bestOrder)) {
                best = o;  // later in drawing order is on top
                bestOrder = order;
            }
        }
        for (GameObject* c : o->children()) self(self, c, order);
    };
    for (GameObject* r : roots_) {
        if (r->destroyed() || !r->activeSelf()) continue;
        // Only what lies below a canvas is interface.
        std::function<void(GameObject*)> findCanvas = [&](GameObject* o) {
            if (o->destroyed() || !o->activeSelf()) return;
            if (o->getComponent<Canvas>()) {
                // visit handles any canvases nested further down, so the search for a canvas stops
                // at the first on each branch.
                visit(visit, o, 0);
                return;
            }
            for (GameObject* c : o->children()) findCanvas(c);
        };
        findCanvas(r);
    }
    return best;
}

// The interface comes first: whatever is hit there hides the scene. Otherwise a ray from the main
// camera picks the nearest collider, and without a camera nothing is hit.
GameObject* Engine::objectAt(Vec2 screen) const {
    if (GameObject* ui = interfaceObjectAt(screen)) return ui;
    Camera* cam = mainCamera();
    if (!cam) return nullptr;
    auto hit = raycast(cam->screenPointToRay(screen));
    return hit ? hit->object : nullptr;
}

// --- input --------------------------------------------------------------------

void Engine::pointerTo(GameObject* target, Vec2 pos, int pointerId) {
    PointerTrack& t = pointers_[pointerId];
    t.position = pos;
    // Moves within one target cause no hooks; exit and enter are sent only when the target
    // changes.
    if (target == t.hover) return;
    GameObject* old = t.hover;
    // The new hover is stored before the hooks run, and the old target hears its exit before the
    // new one hears its enter.
    t.hover = target;
    notify(old, [](Behaviour* b) { b->onPointerExit(); });
    notify(target, [](Behaviour* b) { b->onPointerEnter(); });
}

void Engine::deliverInput() {
    // These fields describe a single frame and start afresh. pointerHeld and touchCount are left
    // alone, since a press can last for many frames.
    inputState_.pointerPressedThisFrame = false;
    inputState_.pointerReleasedThisFrame = false;
    inputState_.wheelDelta = 0;
    inputState_.pinchDelta = 0;
    inputState_.keysDown.clear();
    inputState_.textTyped.clear();
    for (InputEvent& e : inputQueue_.takeAll()) {
        if (auto* m = std::get_if<PointerMove>(&e)) {
            inputState_.pointerPosition = m->position;
            pointerTo(eventTarget(objectAt(m->position)), m->position, m->pointerId);
            PointerTrack& t = pointers_[m->pointerId];
            // A drag goes to the object that was pressed, even after the pointer has moved off it.
            if (t.down && t.pressed) notify(t.pressed, [](Behaviour* b) { b->onPointerDrag(); });
        } else if (auto* d = std::get_if<PointerDown>(&e)) {
            inputState_.pointerPosition = d->position;
            inputState_.pointerHeld = true;
            inputState_.pointerPressedThisFrame = true;
            GameObject* target = eventTarget(objectAt(d->position));
            // A touch can begin without a move before it, so the hover is brought up to date
            // before the press.
            pointerTo(target, d->position, d->pointerId);
            PointerTrack& t = pointers_[d->pointerId];
            t.down = true;
            t.pressed = target;
            int touches = 0;
            for (auto& [id, p] : pointers_) touches += p.down ? 1 : 0;
            inputState_.touchCount = touches;
            InputField* field = target ? target->getComponent<InputField>() : nullptr;
            // A press anywhere but on the focused field ends its editing, before the new target
            // hears of the press.
            if (InputField* was = focusedField(); was && was != field) was->deactivate();
            notify(target, [](Behaviour* b) { b->onPointerDown(); });
        } else if (auto* u = std::get_if<PointerUp>(&e)) {
            inputState_.pointerPosition = u->position;
            inputState_.pointerReleasedThisFrame = true;
            PointerTrack& t = pointers_[u->pointerId];
            // Copied out because the track is cleared before the hooks below run.
            GameObject* pressed = t.pressed;
            GameObject* over = eventTarget(objectAt(u->position));
            t.down = false;
            t.pressed = nullptr;
            int touches = 0;
            for (auto& [id, p] : pointers_) touches += p.down ? 1 : 0;
            inputState_.touchCount = touches;
            // With two fingers down, lifting one leaves a count of 1, so the pointer still counts
            // as held.
            inputState_.pointerHeld = touches > 0;
            notify(pressed, [](Behaviour* b) { b->onPointerUp(); });
            // A click needs press and release on the same target, while onPointerUp is sent
            // wherever the release happens. That hook may have destroyed the object, so it is
            // checked again.
            if (pressed && pressed == over && !pressed->destroyed())
                notify(pressed, [](Behaviour* b) { b->onPointerClick(); });
        } else if (auto* w = std::get_if<Wheel>(&e)) {
            // Several wheel events in one frame add up here, while each one scrolls its view
            // separately.
            inputState_.wheelDelta += w->delta;
            if (GameObject* o = interfaceObjectAt(w->position))
                if (auto* s = o->getComponentInParent<ScrollRect>(); s && s->isActiveAndEnabled())
                    s->scroll(w->delta);
        } else if (auto* p = std::get_if<Pinch>(&e)) {
            inputState_.pinchDelta += p->scaleDelta;
        } else if (auto* k = std::get_if<KeyDown>(&e)) {
            inputState_.keysDown.push_back(k->key);
            if (InputField* f = focusedField()) {
                if (k->key == Key::Backspace)
                    f->backspace();
                else if (k->key == Key::Return)
                    f->deactivate();
            }
        } else if (auto* t = std::get_if<TextInput>(&e)) {
            inputState_.textTyped += t->text;
            if (InputField* f = focusedField()) f->typeText(t->text);
        } else if (std::holds_alternative<QuitRequest>(e)) {
            // Without a guard the request is granted at once; a guard refuses it by returning
            // false.
            if (!quitGuard_ || quitGuard_()) quitRequested_ = true;
        }
    }
}

// --- scenes -------------------------------------------------------------------

void Engine::registerScene(const std::string& name, nlohmann::json description) {
    // A second registration under the same name replaces the first. Registered scenes are looked
    // up before scene resources of the same name.
    registeredScenes_[name] = std::move(description);
}

bool Engine::loadScene(const std::string& name) {
    bool known =
        registeredScenes_.count(name) > 0 || resources_->json("scenes/" + name).has_value();
    if (!known) {
        logError("no scene '" + name + "'");
        return false;
    }
    if (inFrame_) {
        // True here means the scene was accepted, not loaded. A later call in the same frame
        // overwrites the name, so the last one wins.
        pendingScene_ = name;
        return true;
    }
    return applySceneLoad(name);
}

bool Engine::applySceneLoad(const std::string& name) {
    nlohmann::json description;
    if (auto it = registeredScenes_.find(name); it != registeredScenes_.end())
        description = it->second;
    else if (auto j = resources_->json("scenes/" + name))
        description = std::move(*j);
    else {
        logError("no scene '" + name + "'");
        return false;
    }
    std::vector<GameObject*> leaving;
    for (GameObject* r : roots_)
        if (!r->dontDestroyOnLoad_) leaving.push_back(r);
    for (GameObject* r : leaving) destroy(r);
    // The old scene is told and freed before the new one is built, so its onDestroy calls come
    // before the first awake() of the new scene.
    collectGarbage();
    sceneName_ = name;
    // All objects of the scene are built before any of them awakes, so an awake() can find objects
    // listed after its own.
    BuildScope scope(*this);
    if (auto it = description.find("objects"); it != description.end() && it->is_array())
        for (const auto& od : *it) buildObject(*this, od, nullptr);
    return true;
}

// --- sound --------------------------------------------------------------------

void Engine::setMasterVolume(float v) {
    masterVolume_ = clamp01(v);
    // Volumes handed to the backend already contain the master volume, so sounds that are playing
    // must be sent new ones.
    for (auto* a : audioSources_)
        if (!a->destroyed()) a->refreshVolume();
}

// --- test helpers -------------------------------------------------------------

bool Engine::press(std::string_view path) {
    GameObject* o = find(path);
    if (!o) return false;
    // The first enabled Selectable decides the result; later ones on the same object are not
    // tried.
    for (auto* s : o->getComponents<Selectable>())
        if (s->enabled()) return s->click();
    return false;
}

std::optional<std::string> Engine::textAt(std::string_view path) const {
    GameObject* o = find(path);
    if (!o) return std::nullopt;
    // An object may carry both components, in which case the input field's text is given.
    if (auto* f = o->getComponent<InputField>()) return f->text();
    if (auto* t = o->getComponent<Text>()) return t->text;
    return std::nullopt;
}

// All three events are queued together, so the next frame handles press and release in one go:
// both this-frame flags are set, and this pointer is already up again when behaviours update.
void Engine::tap(Vec2 screen, int pointerId) {
    inputQueue_.push(PointerMove{screen, pointerId});
    inputQueue_.push(PointerDown{screen, pointerId});
    inputQueue_.push(PointerUp{screen, pointerId});
}

}  // namespace domino::engine
