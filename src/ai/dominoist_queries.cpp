// Board knowledge: what the computer player may know of the table.
#include <algorithm>

#include "ai/dominoist.h"
#include "game/round_rules.h"
#include "platform/engine/log.h"

namespace domino {

// The object keeps pointers to the table and its controls, so these must outlive it.
Dominoist::Dominoist(TableView& table, UniformIndex random)
    : GScript(&table),
      wholeG(&table.gameControl()),
      G(&table.roundControl()),
      random_(std::move(random)) {}

// The lambda holds the generator by reference, so the generator must also outlive this object.
Dominoist::Dominoist(TableView& table, engine::Random& random)
    : Dominoist(table, [&random](int count) { return random.range(0, count); }) {}

void Dominoist::trace(const std::string& line) const {
    if (debug) engine::logDebug("Dominoist:: " + line);
}

// The piece queries below go through here, so they read the held copies or the live table without
// knowing which. Names for which no piece is found are skipped, and without a game or table fn is
// not called, which leaves counts and sums at 0.
template <typename Fn>
void Dominoist::forEachPiece(Fn&& fn) const {
    if (piecesHeld_) {
        for (const PieceCopy& p : pieces_) fn(p.view);
        return;
    }
    if (!wholeG || !GScript) return;
    for (const std::string& name : wholeG->dominoes)
        if (auto piece = GScript->findPiece(name)) fn(*piece);
}

void Dominoist::holdPieces() {
    // Lowered first, so that the early return below leaves the queries on the table lookup and not
    // on an emptied copy.
    piecesHeld_ = false;
    pieces_.clear();
    if (!wholeG || !GScript) return;
    for (const std::string& name : wholeG->dominoes)
        if (auto piece = GScript->findPiece(name))
            pieces_.push_back({*piece, std::string(piece->owner)});
    // The views point at the copies' own owner texts.
    for (PieceCopy& p : pieces_) p.view.owner = p.owner;
    // Set before the counting below, so that placedByOwner already reads the copies.
    piecesHeld_ = true;
    // Asked many times a move, by name: counted once.
    for (std::size_t seat = 0; seat < placedBySeat_.size(); ++seat)
        placedBySeat_[seat] =
            seat < wholeG->players.size() ? placedByOwner(wholeG->players[seat]) : 0;
}

namespace {

bool shows(const PieceView& p, int value) {
    return fits(value, p.LValue, p.RValue);
}

}  // namespace

// The position in the player list is the seat number; a name that is not listed gives -1.
int Dominoist::GetPlayerNum(const std::string& player) const {
    if (!wholeG) return -1;
    const auto& players = wholeG->players;
    auto it = std::find(players.begin(), players.end(), player);
    return it == players.end() ? -1 : static_cast<int>(it - players.begin());
}

int Dominoist::seatOf(const std::string& player) const {
    return GetPlayerNum(player);
}

std::string Dominoist::playerAt(int seat) const {
    if (!wholeG || seat < 0 || seat >= static_cast<int>(wholeG->players.size())) return {};
    return wholeG->players[seat];
}

// Limiting seats to 0 to 3 also protects the callers, which use the same seat as an index into the
// hand's playing_at lists once this returns a hand.
Hand* Dominoist::findHand(int p) const {
    if (p < 0 || p > 3 || !GScript) return nullptr;
    return GScript->findHand(p);
}

std::string Dominoist::calculateNextPlayer(const std::string& current) const {
    if (!wholeG || wholeG->playersOrder.empty()) return {};
    const auto& order = wholeG->playersOrder;
    // Only the first four entries are ever consulted: every round appends
    // the same four names again.
    const int seats = static_cast<int>(std::min<std::size_t>(order.size(), 4));
    // The order wraps, so the last of the four is followed by the first. A name that is not among
    // them gets the first entry.
    for (int i = 0; i < seats; ++i)
        if (order[i] == current) return order[(i + 1) % seats];
    return order[0];
}

int Dominoist::how_many_points_in_hand(const TileNames& hand) const {
    return pointsIn(tilesOf(hand));
}

int Dominoist::pointsIn(const Tiles& hand) const {
    int sum = 0;
    for (const TileHalves& t : hand) {
        // Tiles with a negative half add nothing, so an unusable entry cannot lower the sum.
        if (t.first >= 0 && t.second >= 0) sum += t.first + t.second;
    }
    return sum;
}

int Dominoist::how_many_total_points_placed() const {
    int sum = 0;
    forEachPiece([&](const PieceView& p) {
        if (p.placed) sum += p.LValue + p.RValue;
    });
    return sum;
}

// Counts tiles, not halves, so a double adds one. The firm test in assess relies on this when it
// compares a sum with 7.
int Dominoist::how_much_placed_for_value(int Value) const {
    int count = 0;
    forEachPiece([&](const PieceView& p) {
        if (p.placed && shows(p, Value)) ++count;
    });
    return count;
}

// The owner is not looked at, so tiles in the asking player's own hand are counted too.
int Dominoist::how_many_tiles_not_placed_for_value(int Value) const {
    int count = 0;
    forEachPiece([&](const PieceView& p) {
        if (!p.placed && shows(p, Value)) ++count;
    });
    return count;
}

int Dominoist::how_many_points_not_placed(int Value) const {
    int sum = 0;
    forEachPiece([&](const PieceView& p) {
        if (!p.placed && shows(p, Value)) sum += p.LValue + p.RValue;
    });
    return sum;
}

int Dominoist::placedByOwner(std::string_view owner) const {
    int count = 0;
    forEachPiece([&](const PieceView& p) {
        if (p.placed && p.owner == owner) ++count;
    });
    return count;
}

int Dominoist::how_many_tiles_left_for_player(int plIndx) const {
    // An unknown seat is reported as holding a full hand of seven.
    if (!wholeG || plIndx < 0 || plIndx >= static_cast<int>(wholeG->players.size())) return 7;
    // Uses the counts made by holdPieces, which saves a pass over the pieces for each question.
    if (piecesHeld_ && plIndx < static_cast<int>(placedBySeat_.size()))
        return 7 - placedBySeat_[plIndx];
    return 7 - placedByOwner(wholeG->players[plIndx]);
}

// Gives one entry per unplaced tile that shows the value, so its size equals
// how_many_tiles_not_placed_for_value.
std::vector<int> Dominoist::find_tiles_not_placed_for_value(int Value) const {
    std::vector<int> others;
    forEachPiece([&](const PieceView& p) {
        if (p.placed || !shows(p, Value)) return;
        others.push_back(endAfter(Value, p.LValue, p.RValue));
    });
    return others;
}

int Dominoist::find_tile_index_in_hand(const TileNames& hand, int a, int b) const {
    return indexIn(tilesOf(hand), a, b);
}

int Dominoist::indexIn(const Tiles& hand, int a, int b) const {
    // A belief that is not held (-1) builds a pattern that matches nothing.
    if (a < 0 || (b < 0 && b != kWildcard)) return -1;
    // The halves match in either order and the first match wins. In the hand 2:5, 5:5, asking for
    // 5 and 2 gives 0, and so does 5 with the wildcard.
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const TileHalves& t = hand[i];
        const bool match =
            b == kWildcard ? (a == t.first || a == t.second)
                           : ((a == t.first && b == t.second) || (b == t.first && a == t.second));
        if (match) return static_cast<int>(i);
    }
    return -1;
}

int Dominoist::find_tile_index_in_hand(const TileNames& hand, const std::string& a_tile) const {
    const auto colon = a_tile.find(':');
    if (colon == std::string::npos) return -1;
    // In a pattern such as 5:* the star stands for any second half, so the split result of that
    // half is ignored.
    const bool wildcard = a_tile.compare(colon + 1, std::string::npos, "*") == 0;
    const auto halves = splitTileName(a_tile);
    return find_tile_index_in_hand(hand, halves.first, wildcard ? kWildcard : halves.second);
}

int Dominoist::find_heavy_tile_in_hand(const TileNames& hand) const {
    return heaviestIn(tilesOf(hand));
}

int Dominoist::heaviestIn(const Tiles& hand) const {
    // Starts below zero so that 0:0, which weighs nothing, can still be chosen. The strict
    // comparison below keeps the earlier of two equal tiles: of 2:4 and 3:3, both 6, the first in
    // the hand wins.
    int best = -1;
    int bestPosition = -1;
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const TileHalves& t = hand[i];
        if (t.first < 0 || t.second < 0) continue;
        if (t.first + t.second > best) {
            best = t.first + t.second;
            bestPosition = static_cast<int>(i);
        }
    }
    if (bestPosition < 0) return -1;
    return indexIn(hand, hand[bestPosition]);
}

// The position is -1 when the hand lacks the double.
Move Dominoist::mule_check(const TileNames& hand, int value) const {
    return {find_tile_index_in_hand(hand, value, value), "left"};
}

// Reads what the player's own hand has recorded about the other seat, not that seat's tiles. With
// the list 4, 2 and ends 2 and 6 the answer is 2; with ends 1 and 6 neither is listed and the
// first entry, 4, is returned.
int Dominoist::find_what_is_playing_at(const std::string& player, int oplayer_num) const {
    const Hand* h = findHand(seatOf(player));
    if (!h || oplayer_num < 0 || oplayer_num > 3 || !G) return -1;
    const auto& list = h->playing_at[oplayer_num];
    if (list.empty()) return -1;
    auto holds = [&](int v) { return std::find(list.begin(), list.end(), v) != list.end(); };
    // The right end is asked first: when both ends are believed, the right one wins.
    if (holds(G->RValue)) return G->RValue;
    if (holds(G->LValue)) return G->LValue;
    return list.front();
}

// The game and table pointers stay. With G null the levels return a pass.
void Dominoist::reset() {
    G = nullptr;
    P = nullptr;
}

// Also lets go of the game, after which analyze passes, names no longer resolve to seats, and
// piece queries find nothing unless copies are still held.
void Dominoist::resetGlobals() {
    G = nullptr;
    P = nullptr;
    wholeG = nullptr;
}

}  // namespace domino
