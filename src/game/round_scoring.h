#pragma once
// The arithmetic of a round's end and of the game's score: which hands are
// counted and in what order, who wins a blocked round, how many points the
// round is worth, the banner messages, the score rows, the game's end and the
// zapato. Everything here works over plain records so the round driver, the
// headless simulator and the tests share one set of rules.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/records.h"
#include "game/rules.h"
#include "platform/nullable.h"

namespace domino {

// Looks a text up by key in the current language.
using Translator = std::function<std::string(std::string_view key)>;

// Minutes and seconds, each with at least two digits: 75 -> "01:15",
// 0 -> "00:00". A negative count reads as "00:00".
std::string formatTimer(int64_t seconds);

// The local turn clock's first value: the turn time less the player's level,
// the level counting at most 20 (30 - level up to level 20, 10 from then on).
int64_t chronoStartTicks(int32_t timer, int32_t level);

// The team index of a seat at a solo table: seats 0 and 2 form team 0,
// seats 1 and 3 team 1.
inline int soloTeamOfSeat(int seat) {
    return seat & 1;
}

// One seat's step of the hands laid down at a round's end.
struct DropStep {
    int seat = -1;
    int position = 0;         // place in the order; the hand waits position x 0.75 s
    bool justDrop = false;    // laid down without counting its pips
    bool lastPlayer = false;  // its last piece closes the count
};

// The order in which the hands are laid down and which of them are counted.
// Blocked round: every hand is counted, in the order winner, partner, the
// seat after the winner, that seat's partner. Otherwise the winner and the
// next three seats; without `accOwnPoints` the winner's side is only laid
// down, with it every seat still holding tiles is counted. `tilesLeft` holds
// each seat's unplaced pieces. Exactly one counted seat holding tiles is
// marked last (none when no counted seat holds any).
std::vector<DropStep> dropPlan(int winner, bool blocked, bool accOwnPoints,
                               const int (&tilesLeft)[4]);

// What the count of a round found, and who the round driver thinks won it.
struct RoundTally {
    bool blocked = false;
    int winnerSeat = -1;     // the seat that emptied its hand, or the blocker
    int points = 0;          // pips counted in a round won by emptying a hand
    int ourPoints = 0;       // blocked: pips left in the local team's hands
    int theirPoints = 0;     // blocked: pips left in the other team's hands
    int firstTileSeat = -1;  // who opened the round
    int lastTileSeat = -1;   // who placed the last tile (the blocker)
};

// The table the round was played at.
struct ScoringTable {
    Rule rule;
    std::vector<std::string> players;  // names by seat
    std::vector<std::string> teams;    // the two team names
    std::string localTeam;             // the local player's team
};

// How a round is settled.
struct RoundOutcome {
    int winner = -1;          // Winner: seat, -1 for none
    bool winnerIsUs = false;  // WinnerIsUs
    bool hasWinner = false;
    NullableString lastWinner;  // LastWinner; "----" without a winner
    int points = 0;             // Points
    std::string message;        // the banner text
    std::string winningTeam;    // the team credited (the local team without a winner)
    int creditedPoints = 0;     // what the round's score entry credits
};

// The team name that is not the local team (the second entry when both match).
std::string otherTeam(const ScoringTable& table);

// Settles a counted round under the table's rule set; `lostRounds` is the
// game's score so far, without this round.
RoundOutcome resolveRound(const RoundTally& tally, const ScoringTable& table,
                          const std::vector<Loosers>& lostRounds, const Translator& tr);

// Sums of the score entries: those naming `team`, and all others.
int pointsOf(const std::vector<Loosers>& lostRounds, const std::string& team);
int pointsOfOthers(const std::vector<Loosers>& lostRounds, const std::string& team);

// A game's score entries as a table's round record keeps them: round k won
// by `winners[k]` ("closed": blocked) and credited to the team whose
// `points` list holds more than 0 at k; a round crediting nobody (a tied
// blocked round) names `tieTeam` with 0 points. `elapsed[k]` is its time.
std::vector<Loosers> recordedRounds(const TeamPoints& points,
                                    const std::vector<std::string>& winners,
                                    const std::vector<std::string>& elapsed,
                                    const std::string& tieTeam);

// A team needs more than the target: reaching it exactly is not enough.
inline bool gameIsOver(int p0, int p1, int maxPoints) {
    return p0 > maxPoints || p1 > maxPoints;
}

// The losing team has no points: p1 when the local team won the last round,
// else p0.
inline bool isZapato(int p0, int p1, bool localWonLastRound) {
    return (localWonLastRound ? p1 : p0) == 0;
}

// Joins fields with "|" and writes every ":" as " : ".
std::string joinScoreFields(const std::vector<std::string>& fields);

// The row of the last round of `lostRounds`: "N.-", the round's points of the
// first team, "-", its total, the other team's round points, "-", its total,
// the winner's name ("----" for none) and the round's duration.
std::string roundScoreRow(const std::vector<Loosers>& lostRounds,
                          const std::vector<std::string>& teams, const NullableString& winner);

// The game's totals: teams[0]'s and the others'.
struct FinalTotals {
    int team0 = 0;
    int team1 = 0;
    std::string winningTeam;  // teams[1] when team1 >= team0, else teams[0]
};
FinalTotals finalTotals(const std::vector<Loosers>& lostRounds,
                        const std::vector<std::string>& teams);

// "Total", "", "", team 0's total, "", "", team 1's total, the winning team
// and the game's duration.
std::string finalScoreRow(const FinalTotals& totals, const std::string& duration);

// The game-over panel's title and message.
struct FinalTexts {
    std::string title;
    std::string message;
};
FinalTexts finalTexts(bool zapato, const std::string& winningTeam, const std::string& localTeam,
                      const Translator& tr);

// The line added to the game-over message when the player reached a new level.
std::string newLevelLine(int32_t level, const Translator& tr);

// The table background's tint by level.
enum class LevelTint { White, Gold, Green, Blue, Red };
LevelTint levelTint(int32_t level);

// The game-over panel's watermark picture and how long the panel stays.
std::string vegasWatermark(bool localWon, bool zapato);
double vegasPanelLifetime(bool watching, bool localWon, bool socialSignIn);

}  // namespace domino
