// The cost of one engine frame on a table-sized scene, and of finding an
// object by path.
#include <benchmark/benchmark.h>

#include "platform/engine.h"

using namespace domino::engine;

namespace {
// Builds a 300-object scene and times whole frames over it, then lookups by rooted path, by
// unrooted path and by tag. Spinner gives frames some behaviour work, while sleeper routines keep
// timers pending. Each benchmark builds its own Engine before its timed loop, and the frame
// benchmark runs one frame beforehand so that start-up is not measured.
struct Spinner : Behaviour {
    float angle = 0;
    void update() override {
        // Turns at 90 degrees per second whatever the frame length; a frame of 0.02 s adds 1.8
        // degrees.
        angle += static_cast<float>(engine().deltaTime()) * 90.0f;
        transform().setLocalEulerAngles({0, angle, 0});
    }
};

Routine sleeper(double seconds) {
    // Never finishes: each time a wait ends, another begins, so the routine stays pending.
    for (;;) co_await wait(seconds);
}

// 300 objects (a canvas tree and 28 pieces with a hand each), 60 behaviours,
// 200 routines waiting far in the future.
void buildTable(Engine& engine) {
    GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>()->stretch();
    int made = 1;
    for (int panel = 0; panel < 20; ++panel) {
        GameObject* p = engine.createObject("Panel" + std::to_string(panel), canvas);
        p->addComponent<RectTransform>();
        ++made;
        for (int i = 0; i < 10; ++i, ++made) {
            GameObject* t = engine.createObject("Text" + std::to_string(i), p);
            t->addComponent<RectTransform>();
            t->addComponent<Text>()->text = "label";
        }
    }
    GameObject* board = engine.createObject("Board");
    ++made;
    std::vector<Behaviour*> owners;
    // The canvas, 20 panels, 200 texts and the board make 222, so this loop adds 78 pieces, of
    // which the first 60 get a Spinner.
    for (int i = 0; made < 300; ++i, ++made) {
        GameObject* piece = engine.createObject("Piece" + std::to_string(i), board);
        piece->addComponent<BoxCollider>();
        if (owners.size() < 60) owners.push_back(piece->addComponent<Spinner>());
    }
    // Spreads 200 routines over 60 owners: the first 20 hold four each, the rest three. Adding i
    // gives each a different wait.
    for (int i = 0; i < 200; ++i)
        owners[static_cast<std::size_t>(i) % owners.size()]->startRoutine(sleeper(1e6 + i));
}
}  // namespace

static void BM_EngineFrame(benchmark::State& state) {
    Engine engine;
    buildTable(engine);
    engine.runFrame();  // starts the behaviours
    for (auto _ : state) engine.runFrame();
    state.counters["objects"] = static_cast<double>(engine.objectCount());
    state.counters["timers"] = static_cast<double>(engine.routines().timerCount());
}
BENCHMARK(BM_EngineFrame);

static void BM_FindByPath(benchmark::State& state) {
    Engine engine;
    buildTable(engine);
    // Names the last text of the last panel, with 220 canvas objects made before it.
    for (auto _ : state) benchmark::DoNotOptimize(engine.find("/Canvas/Panel19/Text9"));
}
BENCHMARK(BM_FindByPath);

static void BM_FindUnrootedPath(benchmark::State& state) {
    Engine engine;
    buildTable(engine);
    for (auto _ : state) benchmark::DoNotOptimize(engine.find("Panel19/Text9"));
}
BENCHMARK(BM_FindUnrootedPath);

static void BM_FindByTag(benchmark::State& state) {
    Engine engine;
    buildTable(engine);
    // Tagged outside the loop, so only the search is timed.
    engine.find("/Board")->setTag("GameController");
    for (auto _ : state) benchmark::DoNotOptimize(engine.findWithTag("GameController"));
}
BENCHMARK(BM_FindByTag);
