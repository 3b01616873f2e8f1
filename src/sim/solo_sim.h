#pragma once
// Whole solo games played headless: the real table driver, its routines and
// a simulated clock, with the computer player in every seat (the local one
// as when its turn clock runs out).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/sim_options.h"

namespace domino {

struct SimGameResult {
    std::string winnerTeam;
    bool zapato = false;
    int total0 = 0;  // teams[0], the local team
    int total1 = 0;
    int rounds = 0;
    int maxPoints = 0;
    int roundsWon0 = 0;  // rounds credited to teams[0]
    int roundsWon1 = 0;
};

struct SimSummary {
    int games = 0;
    int rounds = 0;
    int winsTeam0 = 0;
    int winsTeam1 = 0;
    int zapatos = 0;
    int blockedRounds = 0;
    int roundsWonTeam0 = 0;  // a tie nobody wins counts for neither
    int roundsWonTeam1 = 0;
    int levels[2] = {2, 2};  // of the team of seats 0 and 2, and of seats 1 and 3
    int jobs = 1;
    std::vector<std::string> teams;
    std::vector<SimGameResult> results;
    double simulatedSeconds = 0;
    // The frames the games ran (a headless clock skips those nothing needs).
    uint64_t frames = 0;
    double wallSeconds = 0;
    long maxRssKb = 0;
    int64_t initialOfflineCoins = 0;  // the solo wallet the profile held
    int64_t finalOfflineCoins = 0;
};

// Plays the games; writes one progress line per game to `progress` (with
// the games done, the rate and the time left). Each game is played from the
// table as it stands when solo play has been chosen, its random source
// seeded from the seed and the game's number, by one of `jobs` worker
// processes that play their games one after another, each from that table
// as it stood; the transcript holds them in game order, the same whatever
// the number of jobs. With `oneTable` they are played one after
// another at that one table instead. False with a reason when the table
// cannot be set up or a game does not finish.
bool runSoloSimulation(const SimOptions& options, std::ostream& progress, SimSummary& summary,
                       std::string& error);

namespace engine {
class Engine;
}
// Registers the table's behaviours, pictures, sounds and templates and loads
// the "Table" scene; false with `error` when it cannot be loaded.
bool loadTableScene(engine::Engine& engine, std::string& error);

// The summary block printed at the end.
std::string formatSimSummary(const SimSummary& s);

// The seed of game `game` (from 1) of a run seeded with `seed`.
uint64_t simGameSeed(uint64_t seed, int game);

// A share of `wins` in `n` and its 95% interval (Wilson's), in [0, 1].
struct Share {
    double share = 0, low = 0, high = 0;
};
Share shareWithInterval(int wins, int n);

}  // namespace domino
