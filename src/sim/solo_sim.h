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
};

struct SimSummary {
    int games = 0;
    int rounds = 0;
    int winsTeam0 = 0;
    int winsTeam1 = 0;
    int zapatos = 0;
    int blockedRounds = 0;
    std::vector<std::string> teams;
    std::vector<SimGameResult> results;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    long maxRssKb = 0;
    int64_t initialOfflineCoins = 0;  // the solo wallet the profile held
    int64_t finalOfflineCoins = 0;
};

// Plays the games; writes one progress line per game to `progress`. False
// with a reason when the table cannot be set up or a game does not finish.
bool runSoloSimulation(const SimOptions& options, std::ostream& progress, SimSummary& summary,
                       std::string& error);

// The summary block printed at the end.
std::string formatSimSummary(const SimSummary& s);

}  // namespace domino
