// The update, late update and interface passes call the started behaviours
// that have the hook, in creation order, every frame that runs; those made,
// switched off or destroyed on the way join or leave at the right frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine.h"

using namespace domino::engine;

namespace {

using Log = std::vector<std::string>;

// Writes every call of its three hooks.
class Noted : public Behaviour {
  public:
    Log* log = nullptr;
    std::string name;
    void update() override { log->push_back(name + ".update"); }
    void lateUpdate() override { log->push_back(name + ".late"); }
    void onGUI() override { log->push_back(name + ".gui"); }
    double restsUntil() const override { return 0; }
};

// Only a late update.
class LateOnly : public Behaviour {
  public:
    Log* log = nullptr;
    void lateUpdate() override { log->push_back("late-only.late"); }
    double restsUntil() const override { return 0; }
};

// Acts only when called, and says so; its hooks still write.
class Called : public Behaviour {
  public:
    Called() { restForever(); }
    Log* log = nullptr;
    void update() override { log->push_back("called.update"); }
    void lateUpdate() override { log->push_back("called.late"); }
};

// Makes a Noted behaviour in its first update.
class Maker : public Behaviour {
  public:
    Log* log = nullptr;
    Noted* made = nullptr;
    void update() override {
        if (made) return;
        made = engine().createObject("N")->addComponent<Noted>();
        made->log = log;
        made->name = "made";
    }
    double restsUntil() const override { return made ? kRestsForever : 0; }
};

Log frame(Engine& e, Log& log) {
    log.clear();
    e.runFrame();
    return log;
}

}  // namespace

TEST(FramePasses, EachPassCallsThoseWithTheHookInCreationOrderFromTheFrameAfterTheyAreMade) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipping clock" : "every frame");
        EngineOptions o;
        o.clock = makeSimulatedClock(0.1, skip);
        Engine e(std::move(o));
        Log log;
        auto* a = e.createObject("A")->addComponent<Noted>();
        a->log = &log;
        a->name = "a";
        auto* plain = e.createObject("P")->addComponent<Behaviour>();
        auto* late = e.createObject("L")->addComponent<LateOnly>();
        late->log = &log;
        auto* maker = e.createObject("M")->addComponent<Maker>();
        maker->log = &log;
        auto* b = e.createObject("B")->addComponent<Noted>();
        b->log = &log;
        b->name = "b";
        auto* called = e.createObject("C")->addComponent<Called>();
        called->log = &log;
        // Resting for good, it is updated only where every frame runs; the
        // late update does not ask.
        const std::string calledUpdate = skip ? "" : "called.update";
        auto without = [](Log l) {
            std::erase(l, "");
            return l;
        };

        EXPECT_EQ(frame(e, log),
                  without({"a.update", "b.update", calledUpdate, "a.late", "late-only.late",
                           "b.late", "called.late", "a.gui", "b.gui"}));
        ASSERT_NE(maker->made, nullptr);
        // Made during the update pass: from the next frame on, after the others.
        EXPECT_EQ(frame(e, log), without({"a.update", "b.update", calledUpdate, "made.update",
                                          "a.late", "late-only.late", "b.late", "called.late",
                                          "made.late", "a.gui", "b.gui", "made.gui"}));
        // Switched off: left out until switched on again; destroyed: gone.
        b->gameObject().setActive(false);
        e.destroy(&a->gameObject());
        e.destroy(plain);
        EXPECT_EQ(frame(e, log), without({calledUpdate, "made.update", "late-only.late",
                                          "called.late", "made.late", "made.gui"}));
        b->gameObject().setActive(true);
        EXPECT_EQ(frame(e, log),
                  without({"b.update", calledUpdate, "made.update", "late-only.late", "b.late",
                           "called.late", "made.late", "b.gui", "made.gui"}));
        b->setEnabled(false);
        e.destroy(late);
        EXPECT_EQ(frame(e, log),
                  without({calledUpdate, "made.update", "called.late", "made.late", "made.gui"}));
    }
}

TEST(FramePasses, ABehaviourThatRestsForGoodLetsTheClockJump) {
    EngineOptions o;
    o.clock = makeSimulatedClock(0.1, true);
    Engine e(std::move(o));
    Log log;
    auto* called = e.createObject("C")->addComponent<Called>();
    called->log = &log;
    EXPECT_EQ(called->restsUntil(), Behaviour::kRestsForever);
    e.runFor(30);
    EXPECT_LE(e.frameCount(), 3u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "called.update"), 0);
}
