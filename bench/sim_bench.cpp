// Whole solo games headless, as "domino sim" plays them: the table scene, the
// round driver's routines on the simulated clock, the computer player at
// every seat. Each rule set runs with every frame stepped (as before the
// clock skipped idle time) and with idle time skipped; an iteration plays a
// batch of games one after another at one table in one process (the
// table's set-up counted once a batch), so the two figures are games per
// second of one core. The Jobs runs play their games in worker processes,
// one per core, or as many as DOMINO_BENCH_JOBS says (on a shared machine);
// the OneJob runs in one worker, as `domino sim --jobs 1`.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "sim/sim_options.h"
#include "sim/solo_sim.h"

namespace {

constexpr int kBatch = 10;

void soloGames(benchmark::State& state, const char* rules, bool skipIdle) {
    domino::SimOptions options;
    options.games = kBatch;
    options.rules = rules;
    options.oneTable = true;
    options.skipIdleFrames = skipIdle;
    uint64_t seed = 1;
    int rounds = 0, games = 0;
    uint64_t frames = 0;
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
        frames += summary.frames;
    }
    state.counters["games/s"] = benchmark::Counter(games, benchmark::Counter::kIsRate);
    state.counters["rounds/game"] = games ? double(rounds) / games : 0;
    state.counters["frames/game"] = games ? double(frames) / games : 0;
}

// Games per second of wall time with one worker process per core (or
// `jobs` of them).
void soloGamesOnEveryCore(benchmark::State& state, const char* rules, int jobs = 0) {
    domino::SimOptions options;
    options.rules = rules;
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (const char* env = std::getenv("DOMINO_BENCH_JOBS"); env && std::atoi(env) > 0)
        options.jobs = std::atoi(env);
    if (jobs > 0) options.jobs = jobs;
    options.games = 8 * std::max(options.jobs, 8);
    uint64_t seed = 1;
    int games = 0;
    for (auto _ : state) {
        options.seed = seed++;
        domino::SimSummary summary;
        std::ostringstream progress;
        std::string error;
        if (!domino::runSoloSimulation(options, progress, summary, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        games += summary.games;
    }
    state.counters["games/s"] = benchmark::Counter(games, benchmark::Counter::kIsRate);
    state.counters["jobs"] = options.jobs;
}

void BM_SoloGameFID_EveryFrame(benchmark::State& state) {
    soloGames(state, "FID", false);
}
void BM_SoloGameFID(benchmark::State& state) {
    soloGames(state, "FID", true);
}
void BM_SoloGameUN_EveryFrame(benchmark::State& state) {
    soloGames(state, "UN", false);
}
void BM_SoloGameUN(benchmark::State& state) {
    soloGames(state, "UN", true);
}
void BM_SoloGamesFID_Jobs(benchmark::State& state) {
    soloGamesOnEveryCore(state, "FID");
}
void BM_SoloGamesUN_Jobs(benchmark::State& state) {
    soloGamesOnEveryCore(state, "UN");
}
// As domino sim plays by default, on one core: a worker process playing
// its games one after another, each from the table as it stood before the
// first.
void BM_SoloGamesFID_OneJob(benchmark::State& state) {
    soloGamesOnEveryCore(state, "FID", 1);
}
void BM_SoloGamesUN_OneJob(benchmark::State& state) {
    soloGamesOnEveryCore(state, "UN", 1);
}
BENCHMARK(BM_SoloGameFID_EveryFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloGameFID)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloGameUN_EveryFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloGameUN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloGamesFID_OneJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoloGamesUN_OneJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoloGamesFID_Jobs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoloGamesUN_Jobs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
