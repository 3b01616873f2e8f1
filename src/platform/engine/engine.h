#pragma once
// The engine: owns the scene, runs the frame loop, hands out time, random
// numbers, resources, input and sound.
//
// One frame (runFrame):
//   1. advance the clock (time, deltaTime)
//   2. deliver input (pointer enter/leave/press/release/click, keys, text)
//   3. start behaviours that have not started
//   4. update behaviours in creation order
//   5. resume routines whose wait has passed, in start order
//   6. late update
//   7. draw (the backend presents), then the interface pass (onGUI labels)
//   8. resume end-of-frame waiters
//   9. free what was destroyed during the frame; load a requested scene
// Given the same seed, clock and input, a run is deterministic.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/backend.h"
#include "platform/engine/clock.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/physics.h"
#include "platform/engine/random.h"
#include "platform/engine/render.h"
#include "platform/engine/resources.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace domino::engine {

struct EngineOptions {
    // Default: a HeadlessBackend.
    std::unique_ptr<Backend> backend;
    // Default: a SimulatedClock following the frame-rate target.
    std::unique_ptr<Clock> clock;
    std::uint64_t seed = 0x5eed;
    // Default: domino::assetsDir().
    std::optional<std::filesystem::path> assets;
};

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine made most recently and still alive (for process-wide
    // holders that have no object at hand); nullptr when there is none.
    static Engine* current();

    // --- frame loop ---
    void runFrame();
    void runFrames(int n);
    // Runs frames until `seconds` of engine time have passed.
    void runFor(double seconds);
    // Runs frames until `done` holds or `maxSeconds` of engine time passed;
    // returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, double maxSeconds);
    // Runs until quit() is called or the backend asks to quit.
    void run();
    // The engine time until which a frame would change nothing: no input
    // waits, no routine is due or waits for a frame, no behaviour is to
    // start, and every behaviour rests (Behaviour::restsUntil). The current
    // time when something is due now. A clock that skips idle time moves
    // straight to it. With a catch-up step, the behaviours that need the
    // next frame only for what they can put off
    // (Behaviour::canPutOffFrame) put it off when nothing else needs it.
    double restingUntil();
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Asked when the window is closed (the backend's quit request): false
    // keeps the program running, as when the game asks the player first.
    // quit() is never asked. An empty guard lets every request through.
    void setQuitGuard(std::function<bool()> guard) { quitGuard_ = std::move(guard); }

    // Seconds since the engine started, as of the current frame.
    double time() const { return time_; }
    // Length of the current frame in seconds.
    double deltaTime() const { return deltaTime_; }
    std::uint64_t frameCount() const { return frame_; }
    // On a clock that skips idle time with a fixed step (headless: nothing
    // draws or reads the frames in between), the step by which a motion may
    // be taken up later: a behaviour that rests through its own motion and
    // asks to be called anyway (Behaviour::calledWhileResting) takes the
    // steps of the frames not run when it is next called, as they would
    // have been taken. 0 everywhere else (the window): every motion runs
    // frame by frame.
    double catchUpStep() const { return clock_->idleStep(); }
    // <= 0: no target (the simulated clock then steps 1/60 s).
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int targetFrameRate() const { return targetFrameRate_; }
    bool inFrame() const { return inFrame_; }

    Random& random() { return random_; }
    Resources& resources() { return *resources_; }
    Backend& backend() { return *backend_; }
    Clock& clock() { return *clock_; }
    RoutineScheduler& routines() { return scheduler_; }
    Gui& gui() { return gui_; }
    InputQueue& input() { return inputQueue_; }
    const InputState& inputState() const { return inputState_; }

    // The input field that takes typed text, if any. Focusing another ends
    // editing in the one that had it.
    InputField* focusedField() const { return focusedField_.get(); }
    void setFocusedField(InputField* field);

    // --- objects ---
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // A copy of a template by resource path, under `parent` (nullptr: a
    // root), named after the path's last part; nullptr when there is none.
    GameObject* instantiate(const std::string& templatePath, GameObject* parent = nullptr);
    // ... placed at a world position and rotation.
    GameObject* instantiate(const std::string& templatePath, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);
    // Marks the object (and everything below it) destroyed: its behaviours
    // stop updating and their routines stop at once; the memory is freed at
    // the end of the frame. Destroying twice, or nullptr, does nothing.
    void destroy(GameObject* object);
    void destroy(Component* component);
    // The object (a root; a child is detached first) survives scene changes.
    void dontDestroyOnLoad(GameObject* object);

    const std::vector<GameObject*>& roots() const { return roots_; }
    // "/A/B" from a root, or "A/B" starting at any object named A; active
    // objects only; nullptr when missing.
    GameObject* find(std::string_view path) const;
    // The first active object with the tag, in creation order.
    GameObject* findWithTag(std::string_view tag) const;
    // Moves on whenever an object or component is made, freed, destroyed,
    // turned on or off, moved in the hierarchy or retagged: a lookup cached
    // at one version holds as long as the version stands.
    std::uint64_t sceneVersion() const { return sceneVersion_; }
    // Moves on whenever what findWithTag and findAllWithTag answer may
    // change, or a tagged object's components: a tagged object is made
    // (tagged), retagged or destroyed, gains or loses a component, or any
    // object is turned on or off (or moved in the hierarchy so that it is
    // turned on or off). Objects and components made or freed elsewhere,
    // and moves that keep whether they are active, leave it standing.
    std::uint64_t tagsVersion() const { return tagsVersion_; }
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // Active objects with a component of type T.
    template <class T>
    T* findObjectOfType() const;
    template <class T>
    std::vector<T*> findObjectsOfType() const;
    // All live objects in creation order (for tools and tests).
    std::vector<GameObject*> allObjects() const;
    std::size_t objectCount() const;

    // The active camera on the object tagged "MainCamera"; nullptr if none.
    Camera* mainCamera() const;
    // The first collider hit by the ray; triggers count unless hitTriggers is false.
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = 1e6f,
                                      bool hitTriggers = true) const;
    // The topmost interface object under a screen point (one with a
    // Graphic that takes hits, a control or a list), nullptr if none.
    GameObject* interfaceObjectAt(Vec2 screen) const;
    // What the pointer would hit at a screen point: the interface first,
    // then the colliders by the main camera's ray.
    GameObject* objectAt(Vec2 screen) const;

    // --- scenes ---
    // Loads assets/scenes/<name>.json (or a description registered with
    // registerScene). During a frame the change happens at the frame's end;
    // outside a frame at once. Every object not kept by dontDestroyOnLoad
    // is destroyed. Returns false when there is no such scene (nothing changes).
    bool loadScene(const std::string& name);
    void registerScene(const std::string& name, nlohmann::json description);
    const std::string& sceneName() const { return sceneName_; }

    // --- sound ---
    void setMasterVolume(float v);
    float masterVolume() const { return masterVolume_; }

    // While a BuildScope lives, components added are awoken only when the
    // outermost scope ends, so a template's or scene's components can find
    // each other in awake().
    class BuildScope {
      public:
        explicit BuildScope(Engine& e) : e_(e) { ++e_.building_; }
        ~BuildScope() { e_.endBuild(); }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

      private:
        Engine& e_;
    };

    // --- test helpers ---
    // Clicks the Button, Toggle, Dropdown or InputField at `path`; false when
    // missing, inactive or not interactable.
    bool press(std::string_view path);
    // The text of the Text (or InputField) at `path`; nullopt when missing.
    std::optional<std::string> textAt(std::string_view path) const;
    // A tap (down + up) at a screen point, delivered at the next frame.
    void tap(Vec2 screen, int pointerId = 0);

  private:
    friend class GameObject;
    friend class Component;
    friend class Behaviour;

    void endBuild();
    void deliverInput();
    void startBehaviours();
    // Calls the hook on the started behaviours of `list`; askRest: skip a
    // resting behaviour (on a clock that skips idle time).
    void callStarted(std::vector<Behaviour*>& list, void (Behaviour::*hook)(),
                     Behaviour::Hook which, bool askRest);
    void guiPass();
    void collectGarbage();
    void registerComponent(Component* c);
    void awakeComponent(Component* c);
    void markDestroyed(GameObject* o);
    void onActiveChanged(GameObject* o, bool nowActive);
    bool applySceneLoad(const std::string& name);
    void pointerTo(GameObject* target, Vec2 pos, int pointerId);
    // Keeps the tag index when an object's tag changes.
    void retag(GameObject* o, const std::string& from, const std::string& to);
    // Called when an object or component is made, freed, destroyed, turned
    // on or off, moved in the hierarchy or retagged: what is found by
    // looking through the scene may have changed.
    void sceneChanged() { ++sceneVersion_; }
    // An object was turned on or off (or moved in the hierarchy so that
    // it was): whether objects are active in the hierarchy is asked afresh.
    void activityChanged() {
        ++activeVersion_;
        taggedChanged();
    }
    void taggedChanged() { ++tagsVersion_; }

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Resources> resources_;
    Random random_;
    RoutineScheduler scheduler_;
    Gui gui_;
    InputQueue inputQueue_;
    InputState inputState_;

    double time_ = 0;
    double deltaTime_ = 0;
    // A skipping clock never jumps past this (the end of runFor/runUntil).
    double frameLimit_ = std::numeric_limits<double>::infinity();
    std::uint64_t frame_ = 0;
    int targetFrameRate_ = -1;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    std::function<bool()> quitGuard_;
    float masterVolume_ = 1.0f;

    std::uint64_t nextObjectId_ = 1;
    std::uint64_t nextBehaviourOrder_ = 1;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    std::vector<GameObject*> roots_;
    // Objects by tag, each list in creation order ("Untagged" is not kept).
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>> tagged_;
    // The behaviours not started yet, in creation order.
    std::vector<Behaviour*> unstarted_;
    std::vector<Behaviour*> putOff_;  // restingUntil's: those putting their frame off
    // The behaviours that may need a frame, in creation order: all but those
    // resting for good.
    std::vector<Behaviour*> wakeful_;
    // The behaviours each pass visits, in creation order: those with its
    // hook, or not called yet (a hook left as it is tells so at its first
    // call, and its behaviour leaves the list); on a clock that skips idle
    // time, the update pass leaves out those resting for good.
    std::vector<Behaviour*> updaters_;
    std::vector<Behaviour*> lateUpdaters_;
    std::vector<Behaviour*> guiCallees_;
    // The first in creation order of the behaviours destroyed since the
    // last collection.
    static constexpr std::uint64_t kNoneDied = ~std::uint64_t{0};
    std::uint64_t firstDeadBehaviour_ = kNoneDied;
    std::vector<AudioSource*> audioSources_;
    bool garbage_ = false;
    // What was destroyed since the last collection: whole objects, and
    // components destroyed on their own.
    std::vector<GameObject*> dyingObjects_;
    std::vector<Component*> dyingComponents_;
    int building_ = 0;
    // mainCamera() is asked many times a frame: its answer is kept until
    // the scene changes.
    std::uint64_t sceneVersion_ = 0;
    std::uint64_t activeVersion_ = 0;
    std::uint64_t tagsVersion_ = 0;
    mutable std::uint64_t mainCameraVersion_ = ~std::uint64_t{0};
    mutable Camera* mainCamera_ = nullptr;
    std::vector<Ref<Component>> pendingAwake_;

    std::string sceneName_;
    std::optional<std::string> pendingScene_;
    std::map<std::string, nlohmann::json> registeredScenes_;

    struct PointerTrack {
        GameObject* hover = nullptr;
        GameObject* pressed = nullptr;
        Vec2 position{};
        bool down = false;
    };
    std::map<int, PointerTrack> pointers_;
    Ref<InputField> focusedField_;
};

template <class T>
T* Engine::findObjectOfType() const {
    for (const auto& o : objects_)
        if (!o->destroyed() && o->activeInHierarchy())
            if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Engine::findObjectsOfType() const {
    std::vector<T*> out;
    for (const auto& o : objects_)
        if (!o->destroyed() && o->activeInHierarchy())
            for (auto* t : o->getComponents<T>()) out.push_back(t);
    return out;
}

// The steps of the frames a motion rested through: those strictly between
// the last frame it stepped (`last`, moved on as they are taken) and the frame
// at `now`, each of `dt` (Engine::catchUpStep), while `moving()` holds.
template <class Moving, class Step>
void stepSkippedFrames(double& last, double now, double dt, Moving&& moving, Step&& step) {
    if (dt <= 0) return;
    while (moving() && last + dt < now - dt / 2) {
        last += dt;
        step(static_cast<float>(dt));
    }
}

}  // namespace domino::engine
