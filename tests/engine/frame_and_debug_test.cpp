// The frame-rate target as the simulated clock steps it, the per-behaviour
// debug flag that gates diagnostic lines, and the named colours of a material.
#include <gtest/gtest.h>

#include "platform/engine.h"

using namespace domino::engine;

namespace {

class Talker : public Behaviour {
  public:
    void update() override {
        debugLog("Talker:: frame " + std::to_string(engine().frameCount()));
        if (engine().frameCount() == 1) logInfo("Talker:: always");
    }
};

Routine markAt(double seconds, long* frame, Engine* e) {
    co_await wait(seconds);
    *frame = static_cast<long>(e->frameCount());
}

}  // namespace

TEST(FrameLoop, TargetFrameRateSetsTheSimulatedStep) {
    struct Case {
        int target;
        double step;
        long frameOfHalfSecond;  // the frame a wait(0.5) started before frame 1 resumes on
    } cases[] = {{0, 1.0 / 60, 30}, {30, 1.0 / 30, 15}, {20, 1.0 / 20, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Engine engine;
        engine.setTargetFrameRate(c.target);
        auto* b = engine.createObject("O")->addComponent<Talker>();
        long frame = -1;
        b->startRoutine(markAt(0.5, &frame, &engine));
        engine.runFrame();
        EXPECT_NEAR(engine.deltaTime(), c.step, 1e-12);
        engine.runFrames(59);
        EXPECT_NEAR(engine.time(), 60 * c.step, 1e-9);
        EXPECT_EQ(frame, c.frameOfHalfSecond);
    }
    // A fixed step wins over the target.
    EngineOptions o;
    o.clock = makeSimulatedClock(0.25);
    Engine fixed(std::move(o));
    fixed.setTargetFrameRate(30);
    fixed.runFrames(4);
    EXPECT_NEAR(fixed.time(), 1.0, 1e-12);
}

TEST(Behaviour, DebugFlagGatesOnlyItsOwnDiagnosticLines) {
    Engine engine;
    auto* quiet = engine.createObject("Quiet")->addComponent<Talker>();
    auto* loud = engine.createObject("Loud")->addComponent<Talker>();
    EXPECT_FALSE(quiet->debug);  // off unless asked for
    loud->debug = true;
    LogCapture log;
    engine.runFrames(2);
    int debugLines = 0, infoLines = 0;
    for (const auto& line : log.lines()) {
        if (line.level == LogLevel::Debug) ++debugLines;
        if (line.level == LogLevel::Info && line.text == "Talker:: always") ++infoLines;
    }
    EXPECT_EQ(debugLines, 2);  // the loud one's, once a frame
    EXPECT_EQ(infoLines, 2);   // other lines are not the flag's business
    EXPECT_TRUE(log.contains("Talker:: frame 2"));
    loud->debug = false;
    engine.runFrame();
    EXPECT_FALSE(log.contains("Talker:: frame 3"));
}

TEST(Material, NamedColoursReachTheirFields) {
    Material m;
    const Color red{1, 0, 0, 1}, glow{0.2f, 0.9f, 0.2f, 1}, tint{0, 0, 1, 1};
    EXPECT_FALSE(m.emissionEnabled);
    m.setColor("_Color", red);
    m.setColor("_EmissionColor", glow);
    m.setColor("_TintColor", tint);
    EXPECT_EQ(m.color, red);
    EXPECT_EQ(m.emission, glow);
    EXPECT_TRUE(m.emissionEnabled);
    EXPECT_EQ(m.getColor("_Color"), red);
    EXPECT_EQ(m.getColor("_EmissionColor"), glow);
    EXPECT_EQ(m.getColor("_TintColor"), tint);
    EXPECT_TRUE(m.hasColor("_TintColor"));
    EXPECT_FALSE(m.hasColor("_RimColor"));
    EXPECT_EQ(m.getColor("_RimColor", red), red);  // never set: the fallback
}
