// A simulated clock that skips idle time runs only the frames in which
// something can happen, and everything still happens at the same engine time
// as when every frame is run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine.h"

using namespace domino::engine;

namespace {

std::string at(const char* what, double t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s@%.3f", what, t);
    return buf;
}

// Moves a little every frame toward its goal, then rests.
class Mover : public Behaviour {
  public:
    std::vector<std::string>* log = nullptr;
    float x = 0, goal = 0;
    int updates = 0;
    void update() override {
        ++updates;
        if (x == goal) return;
        x = std::abs(goal - x) < 0.5f ? goal : x + (goal - x) * 0.5f;
        if (x == goal) log->push_back(at("arrived", engine().time()));
    }
    double restsUntil() const override { return x == goal ? kRestsForever : 0; }
};

// Acts once when its time comes.
class Alarm : public Behaviour {
  public:
    std::vector<std::string>* log = nullptr;
    double ringAt = 0;
    void update() override {
        if (ringAt > 0 && engine().time() >= ringAt) {
            log->push_back(at("ring", engine().time()));
            ringAt = 0;
        }
    }
    double restsUntil() const override { return ringAt > 0 ? ringAt : kRestsForever; }
};

// Never says it rests: every frame counts while it lives.
class Busy : public Behaviour {
  public:
    int updates = 0;
    void update() override { ++updates; }
};

Routine script(Engine& e, Mover* m, Alarm* a, std::vector<std::string>& log) {
    co_await wait(5.0);
    log.push_back(at("woke", e.time()));
    m->goal = 10;  // moves for a few frames
    a->ringAt = e.time() + 2.25;
    co_await wait(30.0);
    log.push_back(at("woke", e.time()));
    co_await nextFrame();
    log.push_back(at("next", e.time()));
}

struct Outcome {
    std::vector<std::string> log;
    std::uint64_t frames = 0;
    double end = 0;
    int moverUpdates = 0;
};

Outcome play(bool skip) {
    Outcome r;
    EngineOptions o;
    o.clock = makeSimulatedClock(0.1, skip);
    Engine e(std::move(o));
    auto* m = e.createObject("M")->addComponent<Mover>();
    auto* a = e.createObject("A")->addComponent<Alarm>();
    m->log = a->log = &r.log;
    e.runFrame();
    m->startRoutine(script(e, m, a, r.log));
    e.runFor(40);
    r.frames = e.frameCount();
    r.end = e.time();
    r.moverUpdates = m->updates;
    return r;
}

}  // namespace

TEST(IdleSkip, EverythingHappensWhenItWouldWithEveryFrameRunInFarFewerFrames) {
    const Outcome all = play(false);
    const Outcome skipped = play(true);
    EXPECT_EQ(skipped.log, all.log);
    EXPECT_EQ(all.log.size(), 5u);
    EXPECT_NEAR(skipped.end, all.end, 1e-9);
    EXPECT_GT(all.frames, 390u);
    EXPECT_LT(skipped.frames, 20u);
    // A resting behaviour is not called at all.
    EXPECT_LT(skipped.moverUpdates, 10);
}

TEST(IdleSkip, ABehaviourThatNeverRestsKeepsEveryFrame) {
    for (bool skip : {false, true}) {
        EngineOptions o;
        o.clock = makeSimulatedClock(0.1, skip);
        Engine e(std::move(o));
        auto* b = e.createObject("B")->addComponent<Busy>();
        e.runFor(3);
        EXPECT_EQ(e.frameCount(), 30u) << skip;
        EXPECT_EQ(b->updates, 30) << skip;
    }
}

TEST(IdleSkip, AJumpStopsAtTheEndOfTheRunAndOnTheGridOfSteps) {
    EngineOptions o;
    o.clock = makeSimulatedClock(0.25, true);
    Engine e(std::move(o));
    e.runFor(7.1);  // nothing at all is due: one jump, to the first step past the end
    EXPECT_NEAR(e.time(), 7.25, 1e-9);
    EXPECT_LE(e.frameCount(), 2u);
    bool done = false;
    EXPECT_FALSE(e.runUntil([&] { return done; }, 100));
    EXPECT_NEAR(e.time(), 107.25, 1e-9);
    // Input waiting is something to do: the next frame comes one step later.
    const double before = e.time();
    e.tap({10, 10});
    e.runFrame();
    EXPECT_NEAR(e.time(), before + 0.25, 1e-9);
}

namespace {

// Needs the next frame once its flag is raised, but can take it up later.
class Lagging : public Behaviour {
  public:
    bool lags = false, putOff = false;
    int putOffs = 0, updates = 0;
    void update() override {
        ++updates;
        lags = putOff = false;
    }
    double restsUntil() const override { return lags && !putOff ? 0 : kRestsForever; }
    bool canPutOffFrame() const override { return true; }
    void putOffFrame() override {
        putOff = true;
        ++putOffs;
    }
    bool calledWhileResting() const override { return putOff; }
};

// Its start may wait for a frame that runs for something else.
class LateStarter : public Behaviour {
  public:
    double startedAt = -1;
    void start() override { startedAt = engine().time(); }
    double restsUntil() const override { return kRestsForever; }
    bool startMayWait() const override { return engine().catchUpStep() > 0; }
};

}  // namespace

TEST(IdleSkip, AFrameThatCanWaitIsPutOffOnlyWhenNothingElseNeedsTheNextOne) {
    struct Case {
        const char* what;
        double alarmIn;  // seconds from now to the next routine's wake-up
        bool putOff;
    } cases[] = {
        {"the next routine wakes much later", 3.0, true},
        {"a routine wakes in the next frame anyway", 0.1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineOptions o;
        o.clock = makeSimulatedClock(0.1, true);
        Engine e(std::move(o));
        auto* b = e.createObject("L")->addComponent<Lagging>();
        e.runFrame();
        // Not started yet, but it asks for no frame of its own.
        auto* late = e.createObject("S")->addComponent<LateStarter>();
        bool woke = false;
        auto alarm = [](Engine& en, double in, bool& flag) -> Routine {
            co_await wait(in);
            flag = en.time() > 0;
        };
        b->startRoutine(alarm(e, c.alarmIn, woke));
        b->lags = true;
        const double before = e.time();
        e.runFrame();
        EXPECT_EQ(b->putOffs, c.putOff ? 1 : 0);
        EXPECT_EQ(b->updates, 1);
        EXPECT_FALSE(b->lags);
        // Put off, the clock went straight on to the routine's wake-up.
        EXPECT_NEAR(e.time(), before + (c.putOff ? c.alarmIn : 0.1), 1e-9);
        EXPECT_TRUE(woke);
        // The waiting start came with the first frame run.
        EXPECT_NEAR(late->startedAt, before + c.alarmIn, 1e-9) << "started";
    }
}

TEST(IdleSkip, NothingIsPutOffOnAClockThatRunsEveryFrame) {
    EngineOptions o;
    o.clock = makeSimulatedClock(0.1, false);
    Engine e(std::move(o));
    auto* b = e.createObject("L")->addComponent<Lagging>();
    auto* late = e.createObject("S")->addComponent<LateStarter>();
    e.runFrame();
    EXPECT_NEAR(late->startedAt, e.time(), 1e-9);
    b->lags = true;
    EXPECT_EQ(e.restingUntil(), e.time());
    EXPECT_EQ(b->putOffs, 0);
}
