#pragma once
// The options of "domino sim", which plays whole solo games with the
// computer player in every seat.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/rules.h"

namespace domino {

struct SimOptions {
    int games = 1;
    std::string rules = "FID";   // a key of the rule sets, or "CUSTOM"
    std::optional<Rule> custom;  // the player's own rule set (with "CUSTOM")
    uint64_t seed = 1;
    // The computer player's strategy level for the team of seats 0 and 2,
    // and for the team of seats 1 and 3 (0 plays a random fitting tile).
    int levels[2] = {2, 2};
    int jobs = 1;            // games played at once (the command's default: the cores)
    bool oneTable = false;   // all games one after another at one table
    std::string transcript;  // "" for none
    std::string dataDir;     // "" for a throwaway folder
    bool help = false;
    // Skip the frames in which nothing happens (the clock jumps to the next
    // wake-up); off, every frame of the simulated clock is run.
    bool skipIdleFrames = true;
};

// Parses the arguments after "sim". On a bad option returns false with a
// message for the player in `error`.
bool parseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);

// Parses a rule set given as JSON (a Rule object with its six fields; absent
// fields keep a new rule's values). False with a reason on bad input.
bool parseCustomRule(const std::string& json, Rule& out, std::string& error);
// Checks --rules KEY (a named set, or CUSTOM with --custom JSON, which
// `custom` then takes); false with `error` otherwise.
bool ruleOptions(const std::string& rules, const std::optional<std::string>& customJson,
                 std::optional<Rule>& custom, std::string& error);

// The usage text.
std::string simUsage();

}  // namespace domino
