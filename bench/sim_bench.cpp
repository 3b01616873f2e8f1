// Whole solo games headless, as "domino sim" plays them: the table scene, the
// round driver's routines on the simulated clock, the computer player at
// every seat.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "sim/sim_options.h"
#include "sim/solo_sim.h"

namespace {

void soloGames(benchmark::State& state, const char* rules) {
    domino::SimOptions options;
    options.games = 1;
    options.rules = rules;
    uint64_t seed = 1;
    int rounds = 0, games = 0;
    for (auto _ : state) {
        options.seed = seed++;
        domino::SimSummary summary;
        std::ostringstream progress;
        std::string error;
        if (!domino::runSoloSimulation(options, progress, summary, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        rounds += summary.rounds;
        games += summary.games;
    }
    state.counters["games/s"] = benchmark::Counter(games, benchmark::Counter::kIsRate);
    state.counters["rounds/game"] = games ? double(rounds) / games : 0;
}

void BM_SoloGameFID(benchmark::State& state) {
    soloGames(state, "FID");
}
void BM_SoloGameUN(benchmark::State& state) {
    soloGames(state, "UN");
}
BENCHMARK(BM_SoloGameFID)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloGameUN)->Unit(benchmark::kMillisecond);

}  // namespace
