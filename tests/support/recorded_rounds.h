#pragma once
// The rounds of a table's finished games as the server stored them (each
// game's transcript in the store), in the form a client shows a round: the
// line of play in the order the tiles were placed, the points, the team and
// the player credited.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/store/store.h"

namespace dominod::test {

struct RoundView {
    std::string line;  // the tiles in the order they were placed
    int points = 0;
    std::string team;    // the team credited
    std::string winner;  // the player credited ("" for a blocked round)
    bool blocked = false;
    bool operator==(const RoundView&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const RoundView& r) {
    return o << "[" << r.line << "] " << r.points << " to " << r.team << " by " << r.winner
             << (r.blocked ? " blocked" : "");
}

// The rounds of the server's transcripts of a table's finished games, in order.
inline std::vector<RoundView> serverRounds(Store& store, const std::string& table) {
    std::vector<RoundView> rounds;
    for (const GameRow& g : store.games(table)) {
        std::istringstream lines(g.transcript);
        std::string text, line;
        while (std::getline(lines, text)) {
            const nlohmann::json e = nlohmann::json::parse(text, nullptr, false);
            if (!e.is_object()) continue;
            const std::string event = e.value("event", "");
            if (event == "play") {
                line += (line.empty() ? "" : " ") + e.value("tile", std::string());
            } else if (event == "round") {
                RoundView r;
                r.line = line;
                r.points = e.value("points", -1);
                r.team = e.value("team", std::string());
                if (r.team.empty()) r.team = "nobody";  // a tie credits no team
                r.blocked = e.value("blocked", false);
                r.winner = r.blocked ? "" : e.value("last_winner", std::string());
                rounds.push_back(r);
                line.clear();
            }
        }
    }
    return rounds;
}

}  // namespace dominod::test
