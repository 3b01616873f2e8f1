#pragma once
// An independent referee of whole solo games: it replays the events of a
// transcript (docs/transcript.md) and collects what it finds wrong: every move
// fits the end it was put on, every pass is forced, the round is won by the
// seat that emptied its hand or is truly blocked, and the points, totals, the
// game's end and the solo wallet follow the rule set. It keeps its own
// scoring; only the fit test is the rules'.
#include <algorithm>
#include <istream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/round_rules.h"

namespace domino::testing {

using nlohmann::json;

inline std::pair<int, int> halves(const std::string& id) {
    return {id[0] - '0', id[2] - '0'};
}

inline int pips(const std::vector<std::string>& hand) {
    int n = 0;
    for (const auto& t : hand) n += halves(t).first + halves(t).second;
    return n;
}

// Replays a transcript and collects what it found wrong. It also keeps the
// solo wallet's books with the default amounts: a double placed by the local
// seat pays 10 a pip, a round the local player closes for its team pays 50
// (its own domino), 75 or 100 (a blocked round closed with a double), a game
// won pays 150 (200 with a zapato) and a zapato lost costs 200.
struct Referee {
    std::vector<std::string> faults;
    int games = 0, rounds = 0, blocked = 0, ties = 0, zapatosLost = 0;
    long long balance = 0;
    bool balanceKnown = false;
    long long expectedGain = 0;

    // The game server's transcripts keep no solo wallet to check.
    bool checkWallet = true;

    // Who leads: under rules forcing it, the holder of 6:6 in a game's first
    // round (any seat otherwise); later rounds pass the lead round the table,
    // or give it to the seat credited with the last round, the last leader
    // again after a tie nobody won.
    std::vector<std::string> players;
    int roundOfGame = 0, lastLeader = -1;
    std::string lastWinnerName;
    void checkLeader(const json& e) {
        const int seat = e["seat"];
        if (seat < 0 || seat > 3) {
            fault("no leader", e);
            return;
        }
        if (roundOfGame++ == 0) {
            if (rule["force66OnFirstMatch"] == true &&
                std::find(hands[seat].begin(), hands[seat].end(), "6:6") == hands[seat].end())
                fault("the first round is not led by the holder of 6:6", e);
        } else if (players.empty()) {
            // A transcript that names no players: who leads later is not checked.
        } else if (rule["RoundRobinStart"] == true) {
            if (seat != (lastLeader + 1) % 4) fault("the lead does not go round the table", e);
        } else {
            auto it = std::find(players.begin(), players.end(), lastWinnerName);
            const int want =
                it == players.end() ? lastLeader : static_cast<int>(it - players.begin());
            if (seat != want) fault("the lead is not the last round's winner's", e);
        }
        lastLeader = seat;
    }

    void checkBalance(const json& e) {
        if (!checkWallet) return;
        const long long shown = e["offline_coins_balance"];
        if (balanceKnown && shown != balance + expectedGain)
            fault("wallet " + std::to_string(shown) + " for " +
                      std::to_string(balance + expectedGain),
                  e);
        balance = shown;
        balanceKnown = true;
        expectedGain = 0;
    }

    void fault(const std::string& what, const json& e) { faults.push_back(what + ": " + e.dump()); }

    // What the events so far left on the table.
    json rule;
    std::vector<std::string> teams;
    int totals[2] = {0, 0};
    std::vector<std::string> hands[4];
    int L = -1, R = -1, turn = -1, firstSeat = -1, lastSeat = -1;
    bool lastDouble = false;
    bool started = false;

    // A transcript, one JSON event a line.
    void replay(std::istream& in) {
        std::string line;
        while (std::getline(in, line)) check(json::parse(line));
    }

    void check(const json& e) {
        {
            const std::string kind = e["event"];
            if (kind == "game") {
                ++games;
                rule = e["rule"];
                teams = e["teams"].get<std::vector<std::string>>();
                players = e.contains("players") ? e["players"].get<std::vector<std::string>>()
                                                : std::vector<std::string>{};
                totals[0] = totals[1] = 0;
                roundOfGame = 0;
                lastLeader = -1;
            } else if (kind == "deal") {
                std::multiset<std::string> all;
                for (int s = 0; s < 4; ++s) {
                    hands[s] = e["hands"][s].get<std::vector<std::string>>();
                    if (hands[s].size() != 7)
                        fault("a hand of " + std::to_string(hands[s].size()), e);
                    all.insert(hands[s].begin(), hands[s].end());
                }
                if (std::set<std::string>(all.begin(), all.end()).size() != 28)
                    fault("the deal is not the 28 tiles", e);
                started = false;
            } else if (kind == "lead") {
                turn = e["seat"];
                checkLeader(e);
            } else if (kind == "play" || kind == "pass") {
                const int s = e["seat"];
                if (s != turn) fault("out of turn", e);
                auto held = e["hand"].get<std::vector<std::string>>();
                auto mine = hands[s];
                std::sort(held.begin(), held.end());
                std::sort(mine.begin(), mine.end());
                if (held != mine) fault("the hand given is not the seat's", e);
                if (kind == "play") {
                    const std::string tile = e["tile"];
                    const auto [a, b] = halves(tile);
                    const auto ends = e["ends"].get<std::vector<int>>();
                    if (!started) {
                        if (!((ends[0] == a && ends[1] == b) || (ends[0] == b && ends[1] == a)))
                            fault("first tile's ends", e);
                        L = ends[0];
                        R = ends[1];
                        started = true;
                        firstSeat = s;
                    } else {
                        int& end = e["end"] == "left" ? L : R;
                        if (fits(end, a, b))
                            end = endAfter(end, a, b);
                        else
                            fault("the tile does not fit its end", e);
                        if (ends != std::vector<int>{L, R}) fault("the ends after the move", e);
                    }
                    if (s == 0 && a == b) expectedGain += 10 * a;
                    lastDouble = a == b;
                    auto it = std::find(hands[s].begin(), hands[s].end(), tile);
                    if (it == hands[s].end())
                        fault("a tile the seat does not hold", e);
                    else
                        hands[s].erase(it);
                    lastSeat = s;
                } else {
                    for (const auto& t : hands[s]) {
                        const auto [a, b] = halves(t);
                        if (fits(L, a, b) || fits(R, a, b)) fault("a pass holding " + t, e);
                    }
                }
                turn = (turn + 1) % 4;
            } else if (kind == "round") {
                ++rounds;
                int emptied = -1;
                for (int s = 0; s < 4; ++s)
                    if (hands[s].empty()) emptied = s;
                const bool isBlocked = emptied < 0;
                if (e["blocked"] != isBlocked) fault("blocked flag", e);
                int winTeam = -1, points = 0;
                const bool acc = rule["accOwnPoints"];
                if (!isBlocked) {
                    winTeam = emptied & 1;
                    for (int s = 0; s < 4; ++s)
                        if (acc || (s & 1) != winTeam) points += pips(hands[s]);
                } else {
                    ++blocked;
                    bool anyFits = false;
                    for (auto& h : hands)
                        for (const auto& t : h)
                            if (fits(L, halves(t).first, halves(t).second)) anyFits = true;
                    if (L != R || anyFits) fault("a round ended that was not blocked", e);
                    const int ours = pips(hands[0]) + pips(hands[2]);
                    const int theirs = pips(hands[1]) + pips(hands[3]);
                    if (ours != theirs)
                        winTeam = ours < theirs ? 0 : 1;
                    else if (rule["winOnTie"])
                        winTeam = (rule["firstTeamWins"] ? firstSeat : lastSeat) & 1;
                    if (winTeam >= 0)
                        points = acc ? ours + theirs : (winTeam == 0 ? theirs : ours);
                    else
                        points = acc ? 0 : ours;  // shown, though nobody is credited
                }
                const std::string credited = winTeam >= 0 ? teams[winTeam] : std::string();
                if (e["team"] != credited) fault("team credited", e);
                if (e["points"] != points) fault("points " + std::to_string(points), e);
                if (winTeam >= 0) {
                    totals[winTeam] += points;
                } else if (e["last_winner"] != "----" || e["winner"] != -1) {
                    fault("a tie nobody wins has a winner", e);
                }
                if (e["totals"] != json::array({totals[0], totals[1]})) fault("round totals", e);
                lastWinnerName = e.value("last_winner", "");
                if (winTeam == 0 && lastSeat == 0)
                    expectedGain += !isBlocked ? (emptied == 0 ? 50 : 0) : (lastDouble ? 100 : 75);
                checkBalance(e);
            } else if (kind == "gameover") {
                const int target = rule["maxPoints"];
                if (std::max(totals[0], totals[1]) <= target)
                    fault("game over below the target", e);
                if (e["totals"] != json::array({totals[0], totals[1]})) fault("game totals", e);
                const std::string winner = teams[totals[0] > totals[1] ? 0 : 1];
                if (e["winner_team"] != winner) fault("game winner", e);
                const bool zapato = std::min(totals[0], totals[1]) == 0;
                if (e["zapato"] != zapato) fault("zapato flag", e);
                if (totals[0] > totals[1])
                    expectedGain += zapato ? 200 : 150;
                else if (zapato)
                    expectedGain -= 200, ++zapatosLost;
                checkBalance(e);
            }
        }
    }
};

}  // namespace domino::testing
