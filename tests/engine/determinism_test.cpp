/*
 * Plays one small scene from a given seed and compares the written traces as text, to show that
 * equal seeds and input give equal runs. Three wanderers move, wait and draw numbers from the
 * engine's one random generator while taps fall at fixed frames. They also share one output
 * stream, so a change in the order in which they run would show in the text as well.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/engine.h"

using namespace domino::engine;

namespace {
// Moves at random, taps itself and waits random spans; writes everything
// it does with the engine time.
struct Wanderer : Behaviour {
    std::ostringstream* out = nullptr;
    void start() override { startRoutine(walk()); }
    void update() override {
        Vec3 p = transform().position();
        transform().setPosition(p + Vec3{engine().random().range(-1.0f, 1.0f), 0, 0});
    }
    void onPointerClick() override { *out << "click@" << engine().frameCount() << ";"; }
    Routine walk() {
        for (int i = 0; i < 20; ++i) {
            co_await wait(engine().random().range(0.0f, 0.5f));
            *out << gameObject().name() << "@" << engine().time() << ":" << transform().position().x
                 << ":" << engine().random().range(0, 28) << ";";
        }
    }
};

std::string run(std::uint64_t seed) {
    std::ostringstream out;
    EngineOptions o;
    o.seed = seed;
    Engine engine(std::move(o));
    GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>()->stretch();
    for (int i = 0; i < 3; ++i) {
        GameObject* w = engine.createObject("W" + std::to_string(i), canvas);
        w->addComponent<RectTransform>()->place({100.0f * i, 0}, {50, 50});
        w->addComponent<Image>();
        w->addComponent<Wanderer>()->out = &out;
    }
    for (int f = 0; f < 200; ++f) {
        // Taps fall on frames 0, 17, 34 and so on to 187, twelve in all, with x going through 10,
        // 210 and 110 in turn.
        if (f % 17 == 0) engine.tap({10.0f + 100.0f * (f % 3), 10});
        engine.runFrame();
    }
    return out.str();
}
}  // namespace

TEST(FrameLoop, SameSeedAndInputGiveTheSameRun) {
    std::string a = run(7), b = run(7), c = run(8);
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a.find("click@"), std::string::npos);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}
