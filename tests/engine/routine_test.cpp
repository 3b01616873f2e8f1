/*
 * Tests coroutines that run on the engine's frame loop: when a wait resumes, who stops a routine,
 * how routines nest and how errors travel. Routines are started through a `Player` behaviour,
 * which owns them, and leave traces in a time variable, a counter or a `Journal`. Most timing
 * tests use a simulated clock with a fixed step, so engine time after a number of frames is known
 * exactly. A mark still at -1 means that the routine never got past its wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

using namespace domino::engine;

namespace {
// Records what happened, with the engine time, into a shared journal.
struct Journal {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
};

class Player : public Behaviour {
  public:
    // Optional: while null, `update` records nothing, so tests about routines alone need not set
    // it.
    Journal* journal = nullptr;
    std::string who;
    void update() override {
        if (journal) journal->add(who + ".update");
    }
};

// The pointers are kept in the suspended coroutine, so the variable and the engine must live until
// it resumes or is stopped.
Routine waitThenMark(double seconds, double* resumedAt, Engine* e) {
    co_await wait(seconds);
    *resumedAt = e->time();
}

EngineOptions stepOf(double step) {
    EngineOptions o;
    o.clock = makeSimulatedClock(step);
    return o;
}
}  // namespace

TEST(Routine, WaitResumesOnTheFirstFrameAtOrAfterItsTime) {
    struct Case {
        double step, wait, expected;
    } cases[] = {
        {1.0 / 30, 0.5, 0.5},  // lands exactly on a frame
        {0.2, 0.5, 0.6},       // between frames: the next one
        {0.1, 0.0, 0.1},       // zero: the next frame
        {0.25, 1.0, 1.0},
    };
    // Runs up to the frame just before the expected one, checks that nothing has resumed, then
    // runs one more. With step 0.2 and wait 0.5 the loop stops at 0.4, and the next frame, at 0.6,
    // must resume it. The 1e-9 absorbs rounding in the summed steps.
    for (const auto& c : cases) {
        Engine engine(stepOf(c.step));
        auto* b = engine.createObject("O")->addComponent<Player>();
        double resumedAt = -1;
        b->startRoutine(waitThenMark(c.wait, &resumedAt, &engine));
        while (engine.time() + c.step < c.expected - 1e-9) engine.runFrame();
        EXPECT_EQ(resumedAt, -1) << "step " << c.step << " wait " << c.wait;
        engine.runFrame();
        EXPECT_NEAR(resumedAt, c.expected, 1e-9) << "step " << c.step << " wait " << c.wait;
    }
}

TEST(Routine, DestroyingTheOwnerStopsIt) {
    Engine engine(stepOf(0.1));
    GameObject* o = engine.createObject("O");
    auto* b = o->addComponent<Player>();
    double resumedAt = -1;
    RoutineHandle h = b->startRoutine(waitThenMark(0.5, &resumedAt, &engine));
    EXPECT_TRUE(h.running());
    engine.runFrames(2);
    engine.destroy(o);
    // The handle reports the stop at once, before any frame has freed the object.
    EXPECT_FALSE(h.running());
    // Takes the clock to about 1.2, well past the 0.5 at which the routine would have resumed.
    engine.runFrames(10);
    EXPECT_EQ(resumedAt, -1);
    EXPECT_EQ(engine.routines().runningCount(), 0u);
    EXPECT_EQ(engine.find("/O"), nullptr);
}

TEST(Routine, StopsIndividuallyAndOthersGoOn) {
    Engine engine(stepOf(0.1));
    auto* b = engine.createObject("O")->addComponent<Player>();
    double first = -1, second = -1;
    RoutineHandle h1 = b->startRoutine(waitThenMark(0.3, &first, &engine));
    RoutineHandle h2 = b->startRoutine(waitThenMark(0.3, &second, &engine));
    // Both routines are due at the same time, so this shows that the stop goes by handle and not
    // by owner or due time.
    b->stopRoutine(h1);
    engine.runFor(1);
    EXPECT_EQ(first, -1);
    EXPECT_NEAR(second, 0.3, 1e-9);
    EXPECT_FALSE(h2.running());
}

namespace {
Routine child(Journal& j, Engine& e) {
    j.add("child.begin@" + std::to_string(e.frameCount()));
    co_await nextFrame();
    j.add("child.end@" + std::to_string(e.frameCount()));
}
Routine parent(Journal& j, Engine& e) {
    j.add("parent.begin@" + std::to_string(e.frameCount()));
    co_await child(j, e);
    j.add("parent.after@" + std::to_string(e.frameCount()));
}
// Suspends first, so the error is raised while the engine resumes the routine and not inside
// `startRoutine`.
Routine thrower() {
    co_await nextFrame();
    throw std::runtime_error("boom");
}
Routine catcher(Journal& j) {
    try {
        co_await thrower();
    } catch (const std::exception& ex) {
        j.add(std::string("caught ") + ex.what());
    }
}
}  // namespace

TEST(Routine, SubRoutineRunsInsideItsCaller) {
    Engine engine;
    Journal j;
    auto* b = engine.createObject("O")->addComponent<Player>();
    b->startRoutine(parent(j, engine));
    engine.runFrames(3);
    // Both begin lines carry frame 0 because a routine runs up to its first suspension as soon as
    // it is started. The parent goes on in the frame in which the child ends, without losing one.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"parent.begin@0", "child.begin@0", "child.end@1",
                                                 "parent.after@1"}));
}

TEST(Routine, ErrorInSubRoutineReachesTheCaller) {
    Engine engine;
    Journal j;
    auto* b = engine.createObject("O")->addComponent<Player>();
    b->startRoutine(catcher(j));
    engine.runFrames(2);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"caught boom"}));
}

TEST(Routine, UncaughtErrorEndsOnlyThatRoutine) {
    Engine engine;
    LogCapture log;
    auto* b = engine.createObject("O")->addComponent<Player>();
    RoutineHandle h = b->startRoutine(thrower());
    double later = -1;
    // Started after the failing routine and due later, so it only gets its mark if the loop
    // survives the error.
    b->startRoutine(waitThenMark(0.1, &later, &engine));
    engine.runFor(0.2);
    EXPECT_FALSE(h.running());
    EXPECT_GT(later, 0);
    EXPECT_TRUE(log.contains("boom"));
}

TEST(Routine, AwaitingAStartedRoutineWaitsForItsEnd) {
    Engine engine(stepOf(0.1));
    auto* b = engine.createObject("O")->addComponent<Player>();
    double inner = -1, outer = -1;
    // Takes everything as parameters instead of captures: parameters are copied into the
    // coroutine, while captures stay in the lambda object, which may be gone when the routine
    // resumes.
    auto outerRoutine = [](Behaviour* self, double* innerAt, double* outerAt,
                           Engine* e) -> Routine {
        RoutineHandle h = self->startRoutine(waitThenMark(0.4, innerAt, e));
        // The inner routine is already running on its own here; awaiting the handle only waits for
        // it, and the outer one continues in the same frame, at 0.4.
        co_await h;
        *outerAt = e->time();
    };
    b->startRoutine(outerRoutine(b, &inner, &outer, &engine));
    engine.runFor(1);
    EXPECT_NEAR(inner, 0.4, 1e-9);
    EXPECT_NEAR(outer, 0.4, 1e-9);
}

TEST(FrameLoop, OrderWithinAFrame) {
    Engine engine;
    Journal j;
    auto* first = engine.createObject("A")->addComponent<Player>();
    first->journal = &j;
    first->who = "A";
    auto* second = engine.createObject("B")->addComponent<Player>();
    second->journal = &j;
    second->who = "B";
    auto r = [](Journal& jj, const char* name) -> Routine {
        co_await nextFrame();
        jj.add(std::string(name) + ".resumed");
        co_await endOfFrame();
        jj.add(std::string(name) + ".endOfFrame");
    };
    // Started B first: routines resume in start order, behaviours update in creation order.
    second->startRoutine(r(j, "rB"));
    first->startRoutine(r(j, "rA"));
    engine.runFrame();
    // The phases do not interleave: both updates, then both resumed routines, and only then the
    // end-of-frame parts.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A.update", "B.update", "rB.resumed", "rA.resumed",
                                                 "rB.endOfFrame", "rA.endOfFrame"}));
}

TEST(Routine, AThousandWaitingRoutinesSitInTheTimerQueue) {
    Engine engine(stepOf(0.1));
    auto* b = engine.createObject("O")->addComponent<Player>();
    int done = 0;
    auto r = [](int* counter, double s) -> Routine {
        co_await wait(s);
        ++*counter;
    };
    // The waits end between 100 and 109.99 seconds, so none is due in the five frames (0.5
    // seconds) below, and all are within the 120 seconds after that.
    for (int i = 0; i < 1000; ++i) b->startRoutine(r(&done, 100.0 + i * 0.01));
    engine.runFrames(5);
    EXPECT_EQ(engine.routines().timerCount(), 1000u);
    EXPECT_EQ(done, 0);
    engine.runFor(120);
    EXPECT_EQ(done, 1000);
    EXPECT_EQ(engine.routines().timerCount(), 0u);
}

TEST(Routine, DeactivatingTheObjectStopsItsRoutines) {
    Engine engine(stepOf(0.1));
    GameObject* o = engine.createObject("O");
    auto* b = o->addComponent<Player>();
    double at = -1;
    RoutineHandle h = b->startRoutine(waitThenMark(0.3, &at, &engine));
    // The object still exists, but its routines are ended for good and not paused.
    o->setActive(false);
    EXPECT_FALSE(h.running());
    LogCapture quiet;
    // Starting on an inactive object is refused: the returned handle is not running and `at` stays
    // untouched.
    EXPECT_FALSE(b->startRoutine(waitThenMark(0.3, &at, &engine)).running());
    engine.runFor(1);
    EXPECT_EQ(at, -1);
}

TEST(Routine, OwnerDestroyingItselfFromItsRoutine) {
    Engine engine(stepOf(0.1));
    GameObject* o = engine.createObject("O");
    auto* b = o->addComponent<Player>();
    bool afterDestroy = false, resumedAgain = false;
    auto r = [](GameObject* self, bool* after, bool* again) -> Routine {
        co_await nextFrame();
        self->engine().destroy(self);
        *after = true;  // the rest of this step still runs
        // The destroyed owner's routine may suspend here but is not resumed, which is why `again`
        // stays false.
        co_await nextFrame();
        *again = true;
    };
    b->startRoutine(r(o, &afterDestroy, &resumedAgain));
    engine.runFrames(4);
    EXPECT_TRUE(afterDestroy);
    EXPECT_FALSE(resumedAgain);
    EXPECT_EQ(engine.objectCount(), 0u);
}
