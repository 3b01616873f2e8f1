#pragma once
// The rules of play on records alone: the tile set and the fit test, the line
// of play (a move is admitted or refused, then applied to the round record
// and the tile records), the deal and the round's leader, turns and passes,
// the end of a round and its points, the game's end and the coins a result
// pays. No engine, no scene: the table's behaviours, the computer player, the
// simulator and the game server all play by these. docs/rules.md shows a
// whole round driven through them.
//
// Seats are 0 to 3 (partners 0+2 and 1+3); a seat's player is
// GameControl::players[seat]. A hand is a Hand record whose `tiles` hold the
// tile indexes as dealt; the tile records of RoundControl::tiles tell which
// of them are on the line.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_control.h"
#include "game/leader_choice.h"
#include "game/records.h"
#include "game/round_scoring.h"
#include "game/rules.h"
#include "platform/engine/random.h"

namespace domino {

inline constexpr int kSeatCount = 4;
inline constexpr int kTileCount = 28;
inline constexpr int kHandSize = 7;

// --- tiles -----------------------------------------------------------------

// The index of a tile name in the set ("0:0" is 0, "6:6" is 27; "5:3" names
// "3:5"); -1 for anything else.
int tileIndexOf(std::string_view name);
// The halves of tile index i as the set names it (smaller first); -1, -1
// outside the set.
TileHalves tileHalves(int index);

// The fit test: a tile with halves a and b may join an end showing `endValue`.
inline bool fits(int endValue, int a, int b) {
    return a == endValue || b == endValue;
}
// The value the end shows once the tile joined it: the half that does not
// match (a double leaves the end as it was).
inline int endAfter(int endValue, int a, int b) {
    if (a == b) return endValue;
    return a == endValue ? b : a;
}

// --- the line of play ------------------------------------------------------

enum class LineEnd { Left, Right };
const char* endName(LineEnd end);  // "left", "right"
// "left" or "right"; nothing for any other text.
std::optional<LineEnd> parseEnd(std::string_view name);

// The records a round is played on, and the rule set in force. The round and
// game records are the caller's; the rules change them in place.
struct RoundTable {
    RoundControl& round;
    GameControl& game;
    Rule rule;
};

// A move: the seat, the tile's name and the end it goes to. The first tile of
// a round opens the line: its end is not looked at.
struct LineMove {
    int seat = -1;
    std::string tile;
    LineEnd end = LineEnd::Right;
};

enum class Refusal {
    None,
    NotYourTurn,         // the seat is not the one to move (or no round runs)
    UnknownTile,         // not a tile of the set
    NotInHand,           // the seat was not dealt the tile
    AlreadyPlaced,       // the tile is on the line
    MustOpenWithSixSix,  // the first round under a forcing rule set opens with "6:6"
    DoesNotFit,          // the tile shows no value of that end
};
// A short English text for logs and the server's replies.
const char* refusalText(Refusal r);

// Whether the move may be played. `hand` is the seat's Hand when the caller
// knows it (the server, a table played on records); without it the seat's
// ownership of the tile is the caller's to check.
Refusal admit(const RoundTable& t, const LineMove& m, const Hand* hand = nullptr);

// What a move did to the line.
struct Placement {
    bool first = false;  // it opened the line
    bool exchanged =
        false;  // the opening tile lies turned round: its larger half is at the left end
    LineEnd end = LineEnd::Right;
    int endBefore = -1;       // the end's value before a later tile (-1 for the first)
    int neighbour = -1;       // index of the tile it joined, -1 for the first
    bool linkedBack = false;  // the neighbour's record now points back at the tile
    int32_t order = 0;        // the move's turn number (TileCount after it)
};

// Plays an admitted move: the end's value and tile (both ends for the first
// tile, turned round as the seat lays it), FirstTile, LastTile and TileCount,
// and the tile records (placed, who, place_position and the links between the
// tile and its neighbour). The turn does not move on: see advanceTurn.
Placement apply(RoundTable& t, const LineMove& m);

// The opening tile's orientation: seats 0 and 3 keep it as named, seat 1
// turns it round, seat 2 turns it round unless its first half is the larger.
bool opensTurnedRound(int seat, int first, int second);

// --- seats and turns -------------------------------------------------------

// The seat of a player name, -1 when absent.
int seatOf(const GameControl& g, std::string_view player);
// The player after `current` in playersOrder (only its first four entries
// count); "" when `current` is not in it.
std::string playerAfter(const GameControl& g, const std::string& current);
// PrevPlayer takes NextPlayer, NextPlayer becomes `player`.
void setNextPlayer(RoundControl& r, const std::string& player);
// The turn moves on to the next player in turn order.
void advanceTurn(RoundTable& t);

// The seat's tiles not yet on the line, in the order dealt.
std::vector<int> tilesInHand(const RoundControl& r, const Hand& hand);
// The tiles on the line in the order they were placed, by name, separated by
// spaces ("" before the first move).
std::string lineInPlayOrder(const GameControl& g, const RoundControl& r);
// Whether any of these tiles fits either end of a line that has tiles.
bool canPlay(const RoundControl& r, const std::vector<int>& tiles);
// The seat to move passes: its player's passed_at gets the two end values
// (each value once) and TileCount goes up by one. The turn does not move on.
void recordPass(RoundTable& t, int seat);

// --- the deal and the leader -----------------------------------------------

// The pool of undealt tiles holds the whole set again.
void fillPool(GameControl& g);
// Seven tiles drawn from the pool, each at a uniformly chosen place.
std::vector<int32_t> dealHand(GameControl& g, engine::Random& random);

// The question the leader choice answers, from the records: `seat` is the
// hand being analysed, `hand` its tile names, `fixed` the choice so far (-1).
LeaderQuery leaderQuery(const RoundTable& t, int seat, const std::vector<std::string>& hand,
                        int fixed, bool online);
// Fixes the round's leader when none is fixed yet (NextPlayer "none"): it is
// to move and leads (LastStarter), the line runs along the table's depth when
// it sits at an even seat, and the turn order starting with it is appended to
// playersOrder; StartTime becomes `now`. False when a leader was already fixed.
bool fixLeader(RoundTable& t, int seat, float now);

// --- the end of a round ----------------------------------------------------

// Whether the round is over after a move: a seat holds no tile (it won), or
// both ends show one value that no tile still in a hand shows (blocked: the
// seat to move, the blocker in solo play, is recorded as winner for now).
struct RoundEnd {
    bool over = false;
    bool blocked = false;
    int seat = -1;
};
RoundEnd roundEnd(const RoundControl& r, const std::array<int, kSeatCount>& tilesLeft,
                  bool endValueInHands, int seatToMove);
// Records what roundEnd found: GameBlocked for a blocked line and, when the
// round is over, Winner, LastWinner and RoundsCount; WinnerIsUs takes
// `winnerIsUs` (the seat that emptied its hand is on the local team) for a
// round won by emptying a hand, as counting decides a blocked one.
void markRoundOver(RoundTable& t, const RoundEnd& end, bool winnerIsUs);

// The count of a finished round from the tiles left in each seat's hand: a
// blocked round counts every hand, seats 0 and 2 as ours; a round won by
// emptying a hand counts the opponents (and, with accOwnPoints, the partner
// too). The first and last tiles' seats come from the tile records.
RoundTally tallyRound(const RoundTable& t, const std::array<std::vector<int>, kSeatCount>& left);
// Settles the counted round (see resolveRound) and adds its score entry with
// the duration text; returns the outcome. `tr` gives the banner's texts.
RoundOutcome settleRound(RoundTable& t, const RoundTally& tally, const std::string& localTeam,
                         const std::string& duration, const Translator& tr);

// --- the game's end --------------------------------------------------------

struct GameResult {
    bool over = false;  // a team passed the target
    int ours = 0;       // the local team's total
    int theirs = 0;     // the other team's
    bool zapato = false;
    bool localWon = false;  // the local team won the last round, and so the game
};
// The game's standing after a round whose outcome `localWonLastRound` tells.
GameResult gameResult(const std::vector<Loosers>& lostRounds, const std::string& localTeam,
                      int maxPoints, bool localWonLastRound);

// --- the coins a result pays (solo wallet) ---------------------------------

// A double of `value` pips placed by the local seat earns value x
// placingDouble; "0:0" earns nothing.
int32_t doubleReward(const RewardSystem& rs, int value);

// What the local player earns for a round its team won and it closed with the
// last tile: a domino of its own pays roundWin; a blocked round pays
// roundWinByCloseDouble when the closing tile is a double, else
// roundWinByClose. Anything else pays nothing.
struct RoundRewardCase {
    bool blocked = false;
    int winnerSeat = -1;
    bool localPlacedLast = false;
    bool lastTileIsDouble = false;
};
int32_t soloRoundReward(const RewardSystem& rs, const RoundRewardCase& c);

// A game won by the local team: gameWinZapato when the other team has no
// points, else gameWin.
int32_t soloGameReward(const RewardSystem& rs, bool zapato);

// A solo game lost with the local team at zero costs gameLooseZapato (a
// negative amount); any other loss costs nothing.
int32_t soloZapatoLoss(const RewardSystem& rs, bool zapato);

}  // namespace domino
