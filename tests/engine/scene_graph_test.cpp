/*
 * Tests the object tree: lookups by path, tag and type, deferred destruction, the lifecycle of
 * behaviours, and the seeded random generator. Many answers, such as the main camera or the active
 * state in the hierarchy, are kept between changes, so a number of tests walk through a table of
 * steps. Each step changes the scene and is compared with the expected or freshly searched answer,
 * often once right away and again after a frame has freed what was destroyed. The steps build on
 * one another, so their order matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine.h"

using namespace domino::engine;

namespace {
// The tree is Canvas with two children: RankBar, which holds Score Button, and Dialog, which holds
// Text.
struct Table {
    Engine engine;
    GameObject *canvas, *rankBar, *score, *hidden, *hiddenChild;
    Table() {
        canvas = engine.createObject("Canvas");
        canvas->setTag("UI Canvas");
        rankBar = engine.createObject("RankBar", canvas);
        score = engine.createObject("Score Button", rankBar);
        score->setTag("Score");
        hidden = engine.createObject("Dialog", canvas);
        hiddenChild = engine.createObject("Text", hidden);
        hiddenChild->setTag("DialogText");
        // Only the dialog's own flag is cleared. Its child keeps its flag and counts as inactive
        // through the parent, which is the case the lookups below need.
        hidden->setActive(false);
    }
};
}  // namespace

TEST(Find, ByPathTagAndName) {
    Table t;
    struct Case {
        const char* path;
        GameObject* expected;
    } cases[] = {
        {"/Canvas/RankBar/Score Button", t.score},
        {"Canvas/RankBar", t.rankBar},
        {"RankBar/Score Button", t.score},   // unrooted: starts anywhere
        {"/RankBar/Score Button", nullptr},  // rooted: RankBar is no root
        {"/Canvas/RankBar/Missing", nullptr},
        {"/Canvas/Dialog", nullptr},       // inactive
        {"/Canvas/Dialog/Text", nullptr},  // below an inactive one
        {"", nullptr},
        {"/", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(t.engine.find(c.path), c.expected) << c.path;

    EXPECT_EQ(t.engine.findWithTag("UI Canvas"), t.canvas);
    // The tag does exist, but its object sits below the inactive dialog, so the engine-wide lookup
    // passes over it.
    EXPECT_EQ(t.engine.findWithTag("DialogText"), nullptr);
    EXPECT_EQ(t.engine.findWithTag("nothing"), nullptr);

    // Lookups from a parent do see inactive children.
    EXPECT_EQ(t.canvas->find("Dialog/Text"), t.hiddenChild);
    EXPECT_EQ(t.canvas->find("RankBar/Score Button"), t.score);
    EXPECT_EQ(t.canvas->find("Nope/Text"), nullptr);
    // Takes a bare name and searches at any depth, whereas `find` needs the path from the object
    // down.
    EXPECT_EQ(t.canvas->findDeep("Text"), t.hiddenChild);
    EXPECT_EQ(t.canvas->findDeep("Score Button"), t.score);
    EXPECT_EQ(t.score->path(), "/Canvas/RankBar/Score Button");
}

TEST(Destroy, IsDeferredToTheEndOfTheFrameAndRefsGoNull) {
    Table t;
    Ref<GameObject> ref(t.rankBar);
    // Destroying a parent takes its subtree along, so a reference to the child must go null
    // together with the parent's.
    Ref<GameObject> childRef(t.score);
    t.engine.destroy(t.rankBar);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(t.engine.find("/Canvas/RankBar"), nullptr);
    EXPECT_EQ(t.canvas->childCount(), 2u);  // still listed until the frame ends
    t.engine.runFrame();
    EXPECT_EQ(t.canvas->childCount(), 1u);
    // Of the five objects, RankBar and Score Button are gone; Canvas, Dialog and Text remain.
    EXPECT_EQ(t.engine.objectCount(), 3u);
    t.engine.destroy(static_cast<GameObject*>(nullptr));  // harmless
}

namespace {
// The callbacks write through `out` unchecked, so it must be set before the first of them,
// `awake`, can run.
struct Lifecycle : Behaviour {
    std::vector<std::string>* out = nullptr;
    void awake() override { out->push_back(gameObject().name() + ".awake"); }
    void start() override { out->push_back(gameObject().name() + ".start"); }
    void update() override { out->push_back(gameObject().name() + ".update"); }
    void onDestroy() override { out->push_back(gameObject().name() + ".destroy"); }
};
}  // namespace

TEST(Behaviour, StartsOnceBeforeItsFirstUpdateAndSkipsInactive) {
    std::vector<std::string> log;  // outlives the engine, which writes to it as it goes
    Engine engine;
    GameObject* a = engine.createObject("A");
    GameObject* b = engine.createObject("B");
    b->setActive(false);
    auto add = [&](GameObject* o) {
        // Awake needs `out` set first; add through a build scope.
        Engine::BuildScope scope(engine);
        // The scope lasts until the lambda returns, so the pointer is in place before `awake` is
        // called.
        o->addComponent<Lifecycle>()->out = &log;
    };
    add(a);
    add(b);
    engine.runFrames(2);
    // B is inactive and gets no callback at all, not even `awake`. A starts once and is updated in
    // both frames.
    EXPECT_EQ(log, (std::vector<std::string>{"A.awake", "A.start", "A.update", "A.update"}));
    log.clear();
    b->setActive(true);
    engine.runFrame();
    // B is woken and started before any update of this frame, yet its update still comes after
    // A's, in creation order.
    EXPECT_EQ(log, (std::vector<std::string>{"B.awake", "B.start", "A.update", "B.update"}));
    log.clear();
    engine.destroy(a);
    engine.runFrame();
    // A gets no further update once destroyed, and its `onDestroy` comes at the end of the frame,
    // after B's update.
    EXPECT_EQ(log, (std::vector<std::string>{"B.update", "A.destroy"}));
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        // The upper bound is excluded for integers, so the values run from 0 to 6.
        int x = a.range(0, 7);
        EXPECT_EQ(x, b.range(0, 7));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 7);
        // `|=` does not short-circuit, so `c` draws in every round and the sequences are compared
        // position by position.
        differs |= x != c.range(0, 7);
    }
    EXPECT_TRUE(differs);
    // An empty range gives its lower bound instead of failing.
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(5, 6), 5);
    for (int i = 0; i < 1000; ++i) {
        float f = a.range(1.5f, 2.5f);
        EXPECT_GE(f, 1.5f);
        // The float range may return its upper bound, unlike the integer one.
        EXPECT_LE(f, 2.5f);
    }
    // Every value of a small range comes up.
    int seen[4] = {};
    // Adding 2 maps the values -2 to 1 onto the slots 0 to 3. With about 100 draws expected for
    // each slot, an empty one means that a value cannot come up.
    for (int i = 0; i < 400; ++i) ++seen[a.range(-2, 2) + 2];
    for (int s : seen) EXPECT_GT(s, 0);
}

// The main camera is asked many times a frame and its answer kept: every
// change to the scene that can change it must be seen at once.
TEST(MainCamera, FollowsEveryChangeThatDecidesIt) {
    Engine engine;
    // A parent without a tag or camera, there so that the first camera can be switched off from
    // above.
    GameObject* rig = engine.createObject("Rig");
    GameObject* first = engine.createObject("First", rig);
    first->setTag("MainCamera");
    Camera* a = first->addComponent<Camera>();
    GameObject* second = engine.createObject("Second");
    Camera* b = second->addComponent<Camera>();
    Camera* none = nullptr;
    // Asks once before the steps, so that an answer is already kept when the first change comes.
    EXPECT_EQ(engine.mainCamera(), a);

    // Each step's camera is read after its change (the last one makes `a` anew).
    struct Step {
        const char* what;
        std::function<void()> change;
        Camera** expected;
    } steps[] = {
        {"a later camera tagged: the earlier one still leads",
         [&] { second->setTag("MainCamera"); }, &a},
        {"the first's camera turned off", [&] { a->setEnabled(false); }, &b},
        {"turned on again", [&] { a->setEnabled(true); }, &a},
        {"its parent deactivated", [&] { rig->setActive(false); }, &b},
        {"moved out from under the inactive parent", [&] { first->setParent(nullptr); }, &a},
        {"retagged", [&] { first->setTag("Untagged"); }, &b},
        {"tagged again", [&] { first->setTag("MainCamera"); }, &a},
        {"the first's camera destroyed", [&] { engine.destroy(a); }, &b},
        {"the second object destroyed", [&] { engine.destroy(second); }, &none},
        {"a camera added to the first again", [&] { a = first->addComponent<Camera>(); }, &a},
    };
    // The checks also leave a fresh answer behind for the next step to make outdated. For
    // instance, after the first step `a` is kept as the answer, and turning it off must yield `b`
    // without a frame in between.
    for (auto& s : steps) {
        s.change();
        EXPECT_EQ(engine.mainCamera(), *s.expected) << s.what;
        engine.runFrame();  // frees what was destroyed
        // A second look, because freeing the destroyed objects must neither change the answer nor
        // leave a pointer to one of them.
        EXPECT_EQ(engine.mainCamera(), *s.expected) << s.what << ", a frame later";
    }
}

// Whether an object is active in the hierarchy is kept between changes: each
// change of an ancestor's flag or of a parent is seen below at once.
TEST(ActiveInHierarchy, FollowsEveryAncestorAndEveryMove) {
    Engine engine;
    GameObject* top = engine.createObject("Top");
    GameObject* middle = engine.createObject("Middle", top);
    GameObject* leaf = engine.createObject("Leaf", middle);
    // Sits one level below the object that is moved and switched. Its own flag is never touched,
    // so it must always agree with the leaf.
    GameObject* tip = engine.createObject("Tip", leaf);
    GameObject* elsewhere = engine.createObject("Elsewhere");
    GameObject* aside = engine.createObject("Aside");
    struct Step {
        const char* what;
        std::function<void()> change;
        bool leafActive;
    } steps[] = {
        {"all on", [] {}, true},
        {"the top turned off", [&] { top->setActive(false); }, false},
        {"the middle off too", [&] { middle->setActive(false); }, false},
        {"the top on, the middle still off", [&] { top->setActive(true); }, false},
        {"the middle on", [&] { middle->setActive(true); }, true},
        {"elsewhere off, the leaf moved there",
         [&] {
             elsewhere->setActive(false);
             // The leaf's own flag stays on through the move; only the new parent makes it
             // inactive.
             leaf->setParent(elsewhere);
         },
         false},
        {"moved back", [&] { leaf->setParent(middle); }, true},
        {"moved to the root", [&] { leaf->setParent(nullptr); }, true},
        {"moved under another active object", [&] { leaf->setParent(aside); }, true},
        {"that object turned off", [&] { aside->setActive(false); }, false},
        {"moved from there to another inactive one", [&] { leaf->setParent(elsewhere); }, false},
        {"moved under an active one", [&] { leaf->setParent(middle); }, true},
        {"its own flag off", [&] { leaf->setActive(false); }, false},
        {"moved while its own flag is off", [&] { leaf->setParent(nullptr); }, false},
        {"its own flag on at the root", [&] { leaf->setActive(true); }, true},
    };
    // A change that fails to reach the kept answers further down shows as a mismatch here. With
    // the top off and then the middle off too, turning the top on again must still give false,
    // because the middle's flag holds the leaf back.
    for (auto& s : steps) {
        // What is kept before the change, below the leaf too.
        (void)leaf->activeInHierarchy();
        (void)tip->activeInHierarchy();
        // Asking both objects just before this matters: without a kept answer, the check would
        // compute a new one and could not catch an outdated one.
        s.change();
        EXPECT_EQ(leaf->activeInHierarchy(), s.leafActive) << s.what;
        EXPECT_EQ(tip->activeInHierarchy(), s.leafActive) << s.what << ", below the leaf";
    }
}

// A lookup by tag kept while Engine::tagsVersion stands gives what a fresh
// lookup gives, the found object's component included, whatever changed.
TEST(TagsVersion, AKeptLookupByTagHoldsWhileItStands) {
    Engine engine;
    GameObject* holder = engine.createObject("Holder");
    GameObject* first = engine.createObject("First", holder);
    first->setTag("Piece");
    // Gives the tagged object a component, so that the lookup covers one that can later vanish
    // while the object itself stays.
    first->addComponent<Camera>();
    GameObject* second = engine.createObject("Second");
    GameObject* off = engine.createObject("Off");
    // An inactive place to move the first object to, which hides it from lookups by tag without
    // changing its tag or its flag.
    off->setActive(false);
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"an untagged object made with a component",
         [&] { engine.createObject("Effect")->addComponent<Camera>(); }},
        {"a later object tagged the same", [&] { second->setTag("Piece"); }},
        {"the holder turned off", [&] { holder->setActive(false); }},
        {"the holder on again", [&] { holder->setActive(true); }},
        {"the first moved to the root", [&] { first->setParent(nullptr); }},
        {"the first moved under an inactive object", [&] { first->setParent(off); }},
        {"the first moved back to the holder", [&] { first->setParent(holder); }},
        {"the first moved to the root again", [&] { first->setParent(nullptr); }},
        {"the first's camera destroyed", [&] { engine.destroy(first->getComponent<Camera>()); }},
        {"a camera added to the second", [&] { second->addComponent<Camera>(); }},
        {"the first retagged", [&] { first->setTag("Other"); }},
        {"an object made under the second and tagged",
         [&] { engine.createObject("Child", second)->setTag("Piece"); }},
        {"the second destroyed", [&] { engine.destroy(second); }},
        {"an untagged object destroyed", [&] { engine.destroy(engine.find("/Effect")); }},
    };
    // Returns the object together with its camera, since callers may keep both. The second half is
    // null when nothing is found or the object has no camera.
    auto lookUp = [&] {
        GameObject* o = engine.findWithTag("Piece");
        return std::pair{o, o ? o->getComponent<Camera>() : nullptr};
    };
    for (auto& s : steps) {
        // Read before the change, as a caller would do who keeps the answer along with the version
        // it belongs to.
        const std::uint64_t version = engine.tagsVersion();
        const auto kept = lookUp();
        s.change();
        // The promise goes one way: an unchanged version means an unchanged answer. A version that
        // moves although the answer stays the same is allowed, so nothing is checked then.
        if (engine.tagsVersion() == version) {
            EXPECT_EQ(lookUp(), kept) << s.what;
        }
        engine.runFrame();  // frees what was destroyed
        // Still compares with the version from before the change, so this covers both the change
        // and the freeing at the end of the frame. The kept pointers are only compared, not
        // followed, as their objects may be gone by now.
        if (engine.tagsVersion() == version) {
            EXPECT_EQ(lookUp(), kept) << s.what << ", a frame later";
        }
    }
}

// The component found by type follows every component added, destroyed and
// freed: it is the first live one of that type, as a search would find it.
TEST(GetComponent, FollowsEveryComponentAddedOrDestroyed) {
    Engine engine;
    GameObject* o = engine.createObject("Piece");
    // The reference answer: it collects the behaviours anew and takes the first, or null if there
    // is none, so it does not go through the lookup being tested.
    auto first = [&]() -> Behaviour* {
        auto all = o->getComponents<Behaviour>();
        return all.empty() ? nullptr : all.front();
    };
    // Filled in by the steps that add the behaviours and captured by reference, so the later
    // destroying steps get the pointers made earlier.
    Behaviour* a = nullptr;
    Behaviour* b = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"none yet", [] {}},
        {"a camera, not a behaviour", [&] { o->addComponent<Camera>(); }},
        {"a behaviour added", [&] { a = o->addComponent<Behaviour>(); }},
        {"a second one", [&] { b = o->addComponent<Behaviour>(); }},
        {"the first destroyed", [&] { engine.destroy(a); }},
        {"the second destroyed", [&] { engine.destroy(b); }},
        {"one added again", [&] { o->addComponent<Behaviour>(); }},
    };
    for (auto& s : steps) {
        (void)o->getComponent<Behaviour>();  // what is kept before the change
        s.change();
        // Checked before the frame runs, while a destroyed behaviour is not yet freed: the lookup
        // must already skip it. After `a` is destroyed the answer has to be `b`, and after `b` it
        // has to be null until another one is added.
        EXPECT_EQ(o->getComponent<Behaviour>(), first()) << s.what;
        engine.runFrame();  // frees what was destroyed
        EXPECT_EQ(o->getComponent<Behaviour>(), first()) << s.what << ", a frame later";
    }
    // The camera added early on must have survived the destruction of the behaviours beside it.
    EXPECT_NE(o->getComponent<Camera>(), nullptr);
}
