/*
 * Plays a round of dominoes on plain records: tile names become indexes, admit checks a move,
 * apply carries it out, and the rest is decided from the round record they share. A round starts
 * with fillPool, dealHand and fixLeader; moves and passes then follow, with advanceTurn called
 * separately after them. When roundEnd finds an end, markRoundOver must store it before tallyRound
 * reads it, and settleRound then writes the score entry that gameResult adds up. TileCount numbers
 * moves and passes alike.
 */
#include "game/round_rules.h"

#include <algorithm>

namespace domino {

// Callers take -1 to mean no tile, so the "-1" that stands for an empty end comes back as -1 too:
// it fails the length test.
int tileIndexOf(std::string_view name) {
    if (name.size() != 3 || name[1] != ':') return -1;
    int a = name[0] - '0', b = name[2] - '0';
    if (a < 0 || a > 6 || b < 0 || b > 6) return -1;
    // The row sum needs the smaller half first. "5:3" becomes a = 3, b = 5 and gives 21 - 3 + 2 =
    // 20: 18 tiles in rows 0 to 2, then the third tile of row 3.
    if (a > b) std::swap(a, b);
    // Row a of the set starts after the 7 + 6 + ... tiles of the rows before it.
    return a * 7 - a * (a - 1) / 2 + (b - a);
}

// Undoes tileIndexOf by taking off whole rows of 7, 6, 5 and so on. Index 20 loses 7, 6 and 5,
// which leaves 2 in row 3, so the halves are 3 and 3 + 2 = 5.
TileHalves tileHalves(int index) {
    if (index < 0 || index >= kTileCount) return {};
    int a = 0;
    while (index >= 7 - a) index -= 7 - a++;
    return {a, a + index};
}

const char* endName(LineEnd end) {
    return end == LineEnd::Left ? "left" : "right";
}

std::optional<LineEnd> parseEnd(std::string_view name) {
    if (name == "left") return LineEnd::Left;
    if (name == "right") return LineEnd::Right;
    return std::nullopt;
}

const char* refusalText(Refusal r) {
    switch (r) {
        case Refusal::None:
            return "admitted";
        case Refusal::NotYourTurn:
            return "not this seat's turn";
        case Refusal::UnknownTile:
            return "no such tile";
        case Refusal::NotInHand:
            return "the seat does not hold that tile";
        case Refusal::AlreadyPlaced:
            return "the tile is already on the line";
        case Refusal::MustOpenWithSixSix:
            return "the first round opens with 6:6";
        case Refusal::DoesNotFit:
            return "the tile does not fit that end";
    }
    return "refused";
}

namespace {

// admit and apply both ask this, so they agree on whether a move opens the line.
bool opensLine(const RoundControl& r) {
    return r.TileCount == 0 && r.LTile == "-1" && r.RTile == "-1";
}

// Null for an index outside the records, so apply can pass the neighbour -1 of an opening tile
// without a test of its own.
Tile* tileRecord(RoundControl& r, int index) {
    if (!r.tiles || index < 0 || index >= static_cast<int>(r.tiles->size())) return nullptr;
    return &(*r.tiles)[index];
}

const Tile* tileRecord(const RoundControl& r, int index) {
    if (!r.tiles || index < 0 || index >= static_cast<int>(r.tiles->size())) return nullptr;
    return &(*r.tiles)[index];
}

bool isPlaced(const RoundControl& r, int index) {
    const Tile* rec = tileRecord(r, index);
    return rec && rec->placed;
}

// An unreadable name, a tile without a record and a tile not yet placed all give -1.
int seatOfTile(const RoundTable& t, const std::string& name) {
    const Tile* rec = tileRecord(t.round, tileIndexOf(name));
    return rec && rec->placed ? seatOf(t.game, rec->who) : -1;
}

// 3:5 and 6:6 count 8 + 12 = 20. Indexes must lie in the set, as the -1 halves of any other would
// lower the sum.
int pipsOf(const std::vector<int>& tiles) {
    int n = 0;
    for (int i : tiles) n += tileHalves(i).first + tileHalves(i).second;
    return n;
}

}  // namespace

// With halves from tileHalves the smaller comes first, so seat 2 turns its non-doubles just as
// seat 1 does; the comparison matters only for halves passed in another order.
bool opensTurnedRound(int seat, int first, int second) {
    if (first == second) return false;
    if (seat == 1) return true;
    if (seat == 2) return first <= second;
    return false;
}

Refusal admit(const RoundTable& t, const LineMove& m, const Hand* hand) {
    const RoundControl& r = t.round;
    // The range test has to come before players is indexed. The match is by name, so the "none" of
    // a round without a leader refuses the move.
    if (m.seat < 0 || m.seat >= static_cast<int>(t.game.players.size()) ||
        t.game.players[m.seat] != r.NextPlayer)
        return Refusal::NotYourTurn;
    const int index = tileIndexOf(m.tile);
    if (index < 0) return Refusal::UnknownTile;
    // The hand lists its tiles as dealt, so one already played is still found here and is refused
    // by the next test instead.
    if (hand && std::find(hand->tiles.begin(), hand->tiles.end(), index) == hand->tiles.end())
        return Refusal::NotInHand;
    if (isPlaced(r, index)) return Refusal::AlreadyPlaced;
    const TileHalves h = tileHalves(index);
    if (opensLine(r)) {
        // RoundsCount goes up in markRoundOver, so the rule applies until a first round has ended.
        // The last index, 27, is 6:6.
        if (t.game.RoundsCount <= 0 && t.rule.force66OnFirstMatch && index != kTileCount - 1)
            return Refusal::MustOpenWithSixSix;
        return Refusal::None;
    }
    const int v = m.end == LineEnd::Left ? r.LValue : r.RValue;
    return fits(v, h.first, h.second) ? Refusal::None : Refusal::DoesNotFit;
}

// The move must have passed admit: the fit is not tested again here, and an unknown tile makes
// dominoes.at throw.
Placement apply(RoundTable& t, const LineMove& m) {
    RoundControl& r = t.round;
    const int index = tileIndexOf(m.tile);
    // The name is taken from the set, not from the move, so a move that says "5:3" is stored under
    // the set's spelling, "3:5".
    const std::string name = t.game.dominoes.at(index);
    const TileHalves h = tileHalves(index);
    Placement p;
    p.end = m.end;
    if (opensLine(r)) {
        p.first = true;
        p.exchanged = opensTurnedRound(m.seat, h.first, h.second);
        r.LTile = r.RTile = name;
        // Seat 1 opening with 3:5 shows 5 at the left and 3 at the right; seat 0 shows 3 and 5.
        r.LValue = p.exchanged ? h.second : h.first;
        r.RValue = p.exchanged ? h.first : h.second;
        r.FirstTile = name;
    } else {
        const bool left = m.end == LineEnd::Left;
        std::string& endTile = left ? r.LTile : r.RTile;
        int32_t& endValue = left ? r.LValue : r.RValue;
        // The old value and tile must be read before the two references overwrite them. Playing
        // 3:5 on an end of 3 keeps 3 in endBefore and leaves the end at 5.
        p.endBefore = endValue;
        p.neighbour = tileIndexOf(endTile);
        endTile = name;
        endValue = endAfter(p.endBefore, h.first, h.second);
    }
    r.LastTile = name;
    // Passes raise the same counter, so a tile, a pass and a tile get the places 1 and 3.
    r.TileCount += 1;
    p.order = r.TileCount;

    if (Tile* rec = tileRecord(r, index)) {
        rec->placed = true;
        rec->who = t.game.players.at(m.seat);
        rec->place_position = p.order;
        // At the left end the older tile lies to the right of the new one, hence right_tile; the
        // right end mirrors this.
        if (p.neighbour >= 0)
            (m.end == LineEnd::Left ? rec->right_tile : rec->left_tile) = p.neighbour;
    }
    if (Tile* nb = tileRecord(r, p.neighbour)) {
        int32_t& back = m.end == LineEnd::Left ? nb->left_tile : nb->right_tile;
        // A side that is already linked keeps its link, and linkedBack then stays false.
        if (back == -1) {
            back = index;
            p.linkedBack = true;
        }
    }
    return p;
}

int seatOf(const GameControl& g, std::string_view player) {
    const auto it = std::find(g.players.begin(), g.players.end(), player);
    return it == g.players.end() ? -1 : static_cast<int>(it - g.players.begin());
}

std::string playerAfter(const GameControl& g, const std::string& current) {
    const auto& order = g.playersOrder;
    auto it = std::find(order.begin(), order.end(), current);
    if (it == order.end()) return "";
    // Only the first four entries count: later rounds append their order again.
    const int n = static_cast<int>(std::min<std::size_t>(order.size(), kSeatCount));
    const int i = static_cast<int>(it - order.begin());
    // With the order B C D A, the player after A is at (3 + 1) % 4 = 0, which is B. The orders
    // fixLeader appends run round the same circle of seats, so the first four entries serve later
    // rounds too.
    return order[(i + 1) % n];
}

void setNextPlayer(RoundControl& r, const std::string& player) {
    // Must come first, or the player who has just moved would be lost.
    r.PrevPlayer = r.NextPlayer;
    r.NextPlayer = player;
}

void advanceTurn(RoundTable& t) {
    setNextPlayer(t.round, playerAfter(t.game, t.round.NextPlayer));
}

// apply leaves the hand record alone, so played tiles are left out by their placed mark.
std::vector<int> tilesInHand(const RoundControl& r, const Hand& hand) {
    std::vector<int> out;
    for (int32_t i : hand.tiles)
        if (!isPlaced(r, i)) out.push_back(i);
    return out;
}

std::string lineInPlayOrder(const GameControl& g, const RoundControl& r) {
    std::vector<std::pair<int, std::string>> placed;
    if (r.tiles)
        for (std::size_t i = 0; i < r.tiles->size() && i < g.dominoes.size(); ++i)
            if ((*r.tiles)[i].placed)
                placed.emplace_back((*r.tiles)[i].place_position, g.dominoes[i]);
    // Pairs compare by place_position first, so the gaps that passes leave in the numbering do not
    // disturb the order.
    std::sort(placed.begin(), placed.end());
    std::string line;
    for (const auto& [at, tile] : placed) line += (line.empty() ? "" : " ") + tile;
    return line;
}

bool canPlay(const RoundControl& r, const std::vector<int>& tiles) {
    // On an empty line any tile will do; the 6:6 rule that admit applies is not considered.
    if (r.LTile == "-1" && r.RTile == "-1") return !tiles.empty();
    for (int i : tiles) {
        const TileHalves h = tileHalves(i);
        if (fits(r.LValue, h.first, h.second) || fits(r.RValue, h.first, h.second)) return true;
    }
    return false;
}

void recordPass(RoundTable& t, int seat) {
    RoundControl& r = t.round;
    r.TileCount += 1;
    auto& passed = (*r.passed_at)[t.game.players.at(seat)];
    // Ends of 4 and 2 at one pass and 4 and 5 at a later one leave 4, 2, 5 in the list.
    for (int v : {r.LValue, r.RValue})
        if (std::find(passed.begin(), passed.end(), v) == passed.end()) passed.push_back(v);
}

void fillPool(GameControl& g) {
    // Tiles left over from an earlier deal would otherwise be in the pool twice.
    g.tileAssignment.clear();
    for (int i = 0; i < static_cast<int>(g.dominoes.size()); ++i) g.tileAssignment.push_back(i);
}

std::vector<int32_t> dealHand(GameControl& g, engine::Random& random) {
    std::vector<int32_t> hand;
    auto& pool = g.tileAssignment;
    // 28 tiles over four seats make 7. The pool must be filled before the first hand is dealt; if
    // it runs out, the hand stays short.
    const std::size_t count = g.dominoes.size() / kSeatCount;
    for (std::size_t i = 0; i < count && !pool.empty(); ++i) {
        // The upper bound has to be exclusive, as the result indexes the pool directly.
        const int at = random.range(0, static_cast<int>(pool.size()));
        hand.push_back(pool[at]);
        // Taking the entry out keeps the tile from reaching a second hand.
        pool.erase(pool.begin() + at);
    }
    return hand;
}

LeaderQuery leaderQuery(const RoundTable& t, int seat, const std::vector<std::string>& hand,
                        int fixed, bool online) {
    const RoundControl& r = t.round;
    LeaderQuery q;
    q.fixedInicia = fixed;
    q.roundsCount = t.game.RoundsCount;
    q.online = online;
    q.force66 = t.rule.force66OnFirstMatch;
    q.roundRobin = t.rule.RoundRobinStart;
    q.seat = seat;
    q.handHas66 = std::find(hand.begin(), hand.end(), "6:6") != hand.end();
    q.lastStarterSeat = r.LastStarter ? seatOf(t.game, *r.LastStarter) : -1;
    // Keeps three cases apart: no LastWinner gives false and seat -1, the "----" of a tie nobody
    // won gives true, and a player's name gives its seat.
    q.lastWinnerNone = r.LastWinner && *r.LastWinner == "----";
    q.lastWinnerSeat = r.LastWinner ? seatOf(t.game, *r.LastWinner) : -1;
    return q;
}

bool fixLeader(RoundTable& t, int seat, float now) {
    RoundControl& r = t.round;
    // The "none" test below lets only one call per round through, so the turn order is not
    // appended twice.
    GameControl& g = t.game;
    if (seat < 0 || seat >= static_cast<int>(g.players.size()) || r.NextPlayer != "none")
        return false;
    const std::string leader = g.players[seat];
    setNextPlayer(r, leader);
    r.LastStarter = leader;
    r.VerticalGame = seat % 2 == 0;
    for (int i = 0; i < kSeatCount; ++i) {
        // A lead by seat 2 appends seats 2, 3, 0, 1. A missing player still takes an empty entry,
        // so four are added each time.
        const std::size_t s = (seat + i) % kSeatCount;
        g.playersOrder.push_back(s < g.players.size() ? g.players[s] : std::string());
    }
    r.StartTime = now;
    return true;
}

RoundEnd roundEnd(const RoundControl& r, const std::array<int, kSeatCount>& tilesLeft,
                  bool endValueInHands, int seatToMove) {
    RoundEnd e;
    // Empty hands are looked for first, so a last tile that also closes the line wins by emptying
    // the hand and is not a block.
    for (int s = 0; s < kSeatCount; ++s)
        if (tilesLeft[s] == 0) {
            e.seat = s;
            break;
        }
    // Ends of 4 and 4 with no 4 left in any hand are a block. Two equal negative values are no
    // pips and do not count as one.
    if (e.seat < 0 && r.LValue >= 0 && r.LValue == r.RValue && !endValueInHands) {
        e.blocked = true;
        e.seat = seatToMove;
    }
    e.over = e.seat >= 0;
    return e;
}

void markRoundOver(RoundTable& t, const RoundEnd& end, bool winnerIsUs) {
    RoundControl& r = t.round;
    if (end.blocked) r.GameBlocked = true;
    if (!end.over) return;
    // Provisional for a blocked round: settleRound replaces it once the pips are counted.
    r.Winner = end.seat;
    if (!end.blocked) r.WinnerIsUs = winnerIsUs;
    r.LastWinner = end.seat < static_cast<int>(t.game.players.size())
                       ? NullableString(t.game.players[end.seat])
                       : NullableString();
    // Call this once for each finished round, as every such call counts another one.
    t.game.RoundsCount += 1;
}

// Reads GameBlocked and Winner, so it belongs after markRoundOver and before settleRound, which
// overwrites Winner.
RoundTally tallyRound(const RoundTable& t, const std::array<std::vector<int>, kSeatCount>& left) {
    const RoundControl& r = t.round;
    RoundTally tally;
    tally.blocked = r.GameBlocked;
    tally.winnerSeat = r.Winner;
    tally.firstTileSeat = seatOfTile(t, r.FirstTile);
    tally.lastTileSeat = seatOfTile(t, r.LastTile);
    for (int s = 0; s < kSeatCount; ++s) {
        const int pips = pipsOf(left[s]);
        // If seat 1 went out and 10, 0, 7 and 5 pips are left, points is 10 + 7 = 17, or 22 with
        // accOwnPoints.
        if (tally.blocked) {
            (soloTeamOfSeat(s) == 0 ? tally.ourPoints : tally.theirPoints) += pips;
        } else if (r.Winner >= 0 &&
                   (t.rule.accOwnPoints || soloTeamOfSeat(s) != soloTeamOfSeat(r.Winner))) {
            tally.points += pips;
        }
    }
    return tally;
}

RoundOutcome settleRound(RoundTable& t, const RoundTally& tally, const std::string& localTeam,
                         const std::string& duration, const Translator& tr) {
    RoundControl& r = t.round;
    const ScoringTable table{t.rule, t.game.players, t.game.teams, localTeam};
    // Must run before the new entry is added, because resolveRound takes the last entry as the
    // previous round.
    const RoundOutcome out = resolveRound(tally, table, *r.LostRounds, tr);
    r.Winner = out.winner;
    r.WinnerIsUs = out.winnerIsUs;
    r.LastWinner = out.lastWinner;
    r.Points = out.points;
    // A round nobody won adds an entry as well, with 0 points, so the list length remains the
    // number of settled rounds.
    r.LostRounds->emplace_back(out.winningTeam, out.creditedPoints, duration);
    return out;
}

// The totals are summed afresh from the entries, so settleRound must already have added the latest
// round.
GameResult gameResult(const std::vector<Loosers>& lostRounds, const std::string& localTeam,
                      int maxPoints, bool localWonLastRound) {
    GameResult g;
    g.ours = pointsOf(lostRounds, localTeam);
    g.theirs = pointsOfOthers(lostRounds, localTeam);
    g.over = gameIsOver(g.ours, g.theirs, maxPoints);
    g.zapato = isZapato(g.ours, g.theirs, localWonLastRound);
    g.localWon = localWonLastRound;
    return g;
}

int32_t doubleReward(const RewardSystem& rs, int value) {
    return value > 0 ? value * rs.placingDouble : 0;
}

// Going out pays only for seat 0, not for its partner. For a blocked round the winner is not
// looked at, so the caller must ask only when the local team won.
int32_t soloRoundReward(const RewardSystem& rs, const RoundRewardCase& c) {
    if (!c.blocked) return c.winnerSeat == 0 ? rs.roundWin : 0;
    if (!c.localPlacedLast) return 0;
    return c.lastTileIsDouble ? rs.roundWinByCloseDouble : rs.roundWinByClose;
}

int32_t soloGameReward(const RewardSystem& rs, bool zapato) {
    return zapato ? rs.gameWinZapato : rs.gameWin;
}

// The amount keeps the sign it has in the reward record; nothing is negated here.
int32_t soloZapatoLoss(const RewardSystem& rs, bool zapato) {
    return zapato ? rs.gameLooseZapato : 0;
}

}  // namespace domino
