// The connection's message costs: the size of a sent "gUpdate" (the whole
// envelope with the round state), and the time to parse, check and take over
// one received "gUpdate".
#include <benchmark/benchmark.h>

#include "net/game_net.h"
#include "net/wire/round_mapping.h"
#include "platform/engine/log.h"
#include "profile/client_config.h"
#include "table/game_controller.h"

namespace domino {
namespace {

struct BenchTable {
    ClientConfig das;
    GameController driver;
    std::unique_ptr<GameNet> net;
    BenchTable() {
        das.player = "Ana";
        das.team = "Gold";
        das.rules = "FID";
        das.csrf = "ticket";
        das.utidt = "0123456789abcdef0123456789abcdef012345";
        driver.das = &das;
        driver.wholeG->players = driver.wholeG->playersOrder = {"Ana", "Carla", "Beto", "Dani"};
        (*driver.G->teams)["Gold"] = {"Ana", "Carla"};
        (*driver.G->teams)["Blue"] = {"Beto", "Dani"};
        net = std::make_unique<GameNet>(das, driver);
    }
    // The server's "gUpdate" after `placed` tiles of a round.
    std::string serverUpdate(int placed) {
        RoundControl r = *driver.G;
        r.tiles = std::make_shared<TileList>(*driver.G->tiles);
        r.TileCount = placed;
        r.left_counter = placed - 1;
        r.LValue = r.RValue = 6;
        r.LTile = r.RTile = r.FirstTile = r.LastTile = "6:6";
        r.NextPlayer = placed % 2 ? "Beto" : "Dani";
        r.PrevPlayer = placed % 2 ? "Ana" : "Carla";
        for (int i = 0; i < placed; ++i) {
            Tile& t = (*r.tiles)[27 - i];
            t.placed = true;
            t.who = "Beto";
            t.place_position = i;
        }
        Container c;
        c.reset();
        c.cmd = "gUpdate";
        c.utidt = das.utidt;
        c.csrf = "fresh";
        c.gdata = G2Container(r, *driver.wholeG);
        return c.write();
    }
};

void BM_SentGUpdateBytes(benchmark::State& state) {
    BenchTable t;
    std::size_t bytes = 0;
    for (auto _ : state) {
        t.net->Do_send("gUpdate");
        auto text = t.net->sendQueue.tryPop();
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SentGUpdateBytes);

void BM_ParseAndDispatchGUpdate(benchmark::State& state) {
    engine::setLogLevel(engine::LogLevel::Error);
    BenchTable t;
    // Two states in turn, so every message is new and taken over.
    const std::string texts[] = {t.serverUpdate(10), t.serverUpdate(11)};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.net->Command_dispatcher(texts[i++ % 2]));
        t.net->sendQueue.clear();
    }
    state.counters["bytes"] = static_cast<double>(texts[0].size());
    engine::setLogLevel(engine::LogLevel::Debug);
}
BENCHMARK(BM_ParseAndDispatchGUpdate)->Unit(benchmark::kMicrosecond);

// The share of the above that is reading the text alone.
void BM_ParseGUpdateText(benchmark::State& state) {
    BenchTable t;
    const std::string text = t.serverUpdate(10);
    for (auto _ : state) benchmark::DoNotOptimize(parseObject(text));
}
BENCHMARK(BM_ParseGUpdateText)->Unit(benchmark::kMicrosecond);

// The same text read by nlohmann's own parser, as the reader did before it
// took RapidJSON's tokenizer: the same tree, in the same run for comparison.
void BM_ParseGUpdateTextByNlohmann(benchmark::State& state) {
    BenchTable t;
    const std::string text = t.serverUpdate(10);
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text, nullptr, false));
}
BENCHMARK(BM_ParseGUpdateTextByNlohmann)->Unit(benchmark::kMicrosecond);

// The same text checked as parseObject checks it, keeping only three
// members and building no tree (how dominod reads an acknowledgement).
void BM_ScanGUpdateText(benchmark::State& state) {
    BenchTable t;
    const std::string text = t.serverUpdate(10);
    static constexpr std::string_view kNames[] = {"cmd", "ddupit", "csrf"};
    std::array<std::optional<std::string>, 3> values;
    for (auto _ : state) benchmark::DoNotOptimize(scanObject(text, kNames, values));
}
BENCHMARK(BM_ScanGUpdateText)->Unit(benchmark::kMicrosecond);

// The same as a WebSocket text frame, whose UTF-8 the listener checked
// already (how dominod reads an acknowledgement it received).
void BM_ScanGUpdateFrame(benchmark::State& state) {
    BenchTable t;
    const std::string text = t.serverUpdate(10);
    static constexpr std::string_view kNames[] = {"cmd", "ddupit", "csrf"};
    std::array<std::optional<std::string>, 3> values;
    for (auto _ : state)
        benchmark::DoNotOptimize(scanObject(text, kNames, values, kMaxFrameBytes, Utf8::Checked));
}
BENCHMARK(BM_ScanGUpdateFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace domino
