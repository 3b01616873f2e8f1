// Tile finder, the search for a tile that makes the next opponent pass,
// the closing estimate and the side choice.
#include <algorithm>

#include "ai/dominoist.h"
#include "game/round_rules.h"

namespace domino {

namespace {

// No tile shows a value that is not a pip (-1: no end, no belief).
bool showsValue(const TileHalves& t, int v) {
    return v >= 0 && fits(v, t.first, t.second);
}

}  // namespace

// Looks for the double of the higher end first, so ends 2 and 5 try 5:5 before 2:2, and gives -1
// when neither is in the list.
int Dominoist::endDoubles(const Tiles& possible) const {
    const int high = std::max(G->LValue, G->RValue);
    const int low = std::min(G->LValue, G->RValue);
    const int d = indexIn(possible, high, high);
    return d >= 0 ? d : indexIn(possible, low, low);
}

// Runs finder on a pip copy of the names, then repeats on the names whatever removal finder made,
// so that both lists stay parallel.
int Dominoist::tile_finder(TileNames* possible, const std::string& player,
                           const ValueList& most_frequent, const ValueList& second_frequent,
                           bool mano, int tapar, bool firm, bool shall_close) {
    if (!possible) return -1;
    Tiles tiles = tilesOf(*possible);
    int removed = -1;
    const int k = finder(&tiles, player, most_frequent, second_frequent, mano, tapar, firm,
                         shall_close, &removed);
    // The answer k counts positions after the removal. Without this erase, the positions behind
    // the removed tile would be one off in the caller's list.
    if (removed >= 0) possible->erase(possible->begin() + removed);
    return k;
}

// A cascade of rules in falling priority: b holds the choice, and a rule acts only while b is
// still -1. The danger step may shorten *possible first, and from then on positions refer to the
// shortened list.
int Dominoist::finder(Tiles* possible, const std::string& player, const ValueList& most_frequent,
                      const ValueList& second_frequent, bool mano, int tapar, bool firm,
                      bool shall_close, int* removed) {
    if (!G || !possible) return -1;
    const int s = seatOf(player);
    // Partners sit two seats apart, wrapping at four: seat 3 has seat 1 as partner.
    const int partner = (s + 2) % 4;
    const int L = G->LValue;
    const int R = G->RValue;

    // 1. What the seat knows.
    const int me_playing_at = find_what_is_playing_at(player, s);
    const int partner_playing_at = find_what_is_playing_at(player, partner);
    const int mine = how_many_tiles_left_for_player(s);
    const int theirs = how_many_tiles_left_for_player(partner);

    // 2. One tile of an end value left out: the line is close to blocking.
    bool close_dangerL = false;
    bool close_dangerR = false;
    // A caller that wants the line closed passes shall_close, which leaves both danger flags down,
    // so no tile is taken out of the list below.
    if (!shall_close) {
        close_dangerL = how_much_placed_for_value(L) >= 6;
        close_dangerR = how_much_placed_for_value(R) >= 6;
    }
    // 3. Blocking would not suit the seat now: it should shed points.
    const bool get_rid_of_points = !closes(player, *possible, -1);

    // 5. Do not open the far end to the last tile of the endangered value.
    if ((close_dangerL || close_dangerR) && possible->size() >= 2) {
        // When both ends are endangered, the right one is handled. With L 2, R 5 and six 5s
        // placed, d is 5 and e is 2; if the 5 still out has 3 as its other half, 2:3 is the tile
        // marked.
        const int d = close_dangerR ? R : L;
        const int e = close_dangerR ? L : R;
        int marked = -1;
        for (int n : find_tiles_not_placed_for_value(d)) {
            const int found = indexIn(*possible, e, n);
            // A later match overwrites an earlier one, so one call removes at most one tile.
            if (found >= 0) marked = found;
        }
        if (marked >= 0) {
            // The list held at least two tiles on entry to this branch, so the erase cannot leave
            // it empty for the rules that follow.
            possible->erase(possible->begin() + marked);
            if (removed) *removed = marked;
        }
    }

    int b = -1;
    auto firmDoubles = [&] {
        // The partner may be at most one tile behind the seat: with 5 tiles in hand, a partner
        // holding 4 qualifies and one holding 3 does not.
        if (b < 0 && !mano && firm && theirs >= mine - 1) b = endDoubles(*possible);
    };
    // Tries the values in list order beside the half a and stops at the first tile found. It does
    // nothing once b is set, so calls can be chained from the stronger list to the weaker.
    auto firstOf = [&](int a, const ValueList& values) {
        for (int v : values) {
            if (b >= 0) return;
            b = indexIn(*possible, a, v);
        }
    };

    firmDoubles();  // 6
    // 7. Show the partner's value.
    if (b < 0 && !mano && partner_playing_at >= 0 && G->TileCount >= 4 && !get_rid_of_points) {
        // The left end is tried first, so it wins when the partner's value could be shown at
        // either.
        b = indexIn(*possible, L, partner_playing_at);
        if (b < 0) b = indexIn(*possible, R, partner_playing_at);
    }
    // 8. Build on the seat's own values.
    if (b < 0 && mano && !firm) {
        // The pairing is between the seat's own believed value and its frequent values; the ends
        // of the line play no part in this rule.
        firstOf(me_playing_at, most_frequent);
        firstOf(me_playing_at, second_frequent);
    }
    firmDoubles();  // 9
    // 10.
    if (mano) {
        if (b >= 0) return b;
        // With fewer than four tiles down, mano does not go for an end double here and moves on to
        // the pass search.
        if (G->TileCount >= 4) b = endDoubles(*possible);
    }
    // 11. Make the next opponent pass, or cover its value.
    if (b < 0) {
        // The search gets the list after the removal above, so its position can be returned as it
        // is.
        b = nextPasses(player, *possible, most_frequent, second_frequent, tapar);
        if (b < 0 && tapar >= 0) {
            firstOf(tapar, most_frequent);
            firstOf(tapar, second_frequent);
            // Any tile showing tapar will do once no frequent value pairs with it.
            if (b < 0) b = indexIn(*possible, tapar, kWildcard);
            // Covering tapar makes sense only when it lies at an end of the line; otherwise the
            // tile just found is dropped and the later rules decide.
            if (b >= 0 && tapar != L && tapar != R) b = -1;
        }
    }
    // 12.
    if (b >= 0) return b;
    if (!mano) {
        b = endDoubles(*possible);
        if (b >= 0) return b;
    }
    // 13. Get rid of points on the seat's strongest values.
    const int M =
        most_frequent.empty() ? -1 : *std::max_element(most_frequent.begin(), most_frequent.end());
    const int S = second_frequent.empty()
                      ? -1
                      : *std::max_element(second_frequent.begin(), second_frequent.end());
    // M and S are the highest pips in their lists, or -1 for an empty list, which matches no tile.
    // With ends 4 and 1, M 5 and S 3, the order is 4:5, 1:5, 4:3, 1:3.
    for (auto [a, v] : {std::pair{L, M}, {R, M}, {L, S}, {R, S}}) {
        b = indexIn(*possible, a, v);
        if (b >= 0) return b;
    }
    // 14. The heaviest tile left.
    return heaviestIn(*possible);
}

int Dominoist::find_best_tile_to_make_nextPlayer_pass(const std::string& player,
                                                      const TileNames& hand,
                                                      const ValueList& most_frequent,
                                                      const ValueList& second_frequent, int tapar) {
    return nextPasses(player, tilesOf(hand), most_frequent, second_frequent, tapar);
}

// Gives a position in hand, or -1 when no tile serves the purpose, which sends finder on to its
// tapar fallback. The recorded passes come first because they are facts, while the later steps
// rest on beliefs about who plays at what.
int Dominoist::nextPasses(const std::string& player, const Tiles& hand,
                          const ValueList& most_frequent, const ValueList& second_frequent,
                          int tapar) {
    if (!G) return -1;
    const int s = seatOf(player);
    const int partner = (s + 2) % 4;
    const std::string nextName = calculateNextPlayer(player);
    const int next = seatOf(nextName);
    const int L = G->LValue;
    const int R = G->RValue;
    const int me_playing_at = find_what_is_playing_at(player, s);
    const int partner_playing_at = find_what_is_playing_at(player, partner);
    const int next_playing_at = find_what_is_playing_at(player, next);
    const int mine = how_many_tiles_left_for_player(s);
    const int theirs = how_many_tiles_left_for_player(partner);

    // 0. The pass record: the first candidate, in list order, showing on
    // either half a value the next opponent passed at, a value it holds no
    // tile of.
    if (G->passed_at && next >= 0) {
        const auto it = G->passed_at->find(nextName);
        if (it != G->passed_at->end()) {
            for (std::size_t i = 0; i < hand.size(); ++i) {
                const TileHalves& t = hand[i];
                for (int v : it->second)
                    if (showsValue(t, v)) return static_cast<int>(i);
            }
        }
    }

    // 1. Cover the value the next opponent is believed to play at.
    if (tapar >= 0) {
        for (int end : {L, R}) {
            // A tapar at neither end finds nothing here and falls through to the tile counts. At a
            // matching end, the partner's value is preferred for the other half, then the seat's
            // own.
            if (tapar != end) continue;
            int found = indexIn(hand, tapar, partner_playing_at);
            if (found < 0) found = indexIn(hand, end, me_playing_at);
            if (found >= 0) return found;
        }
    }
    // 2. Only worth it when the next opponent holds fewer tiles than the seat.
    if (how_many_tiles_left_for_player(next) >= mine) return -1;
    // 3.
    int candidate = -1;
    // The partner's value is favoured only when the partner is closer to going out than the seat.
    if (theirs < mine) {
        candidate = indexIn(hand, L, partner_playing_at);
        if (candidate < 0) candidate = indexIn(hand, R, partner_playing_at);
    }
    // 4.
    for (const ValueList* values : {&most_frequent, &second_frequent})
        for (int v : *values) {
            // This leaves only the inner loop, but the second list then stops at its first value
            // too, so a candidate already found is kept.
            if (candidate >= 0) break;
            candidate = indexIn(hand, me_playing_at, v);
        }
    // The check must come before candidate is used as an index below.
    if (candidate < 0) return -1;
    // 5. Never hand the next opponent its own value.
    if (showsValue(hand[candidate], next_playing_at)) return -1;
    return candidate;
}

bool Dominoist::is_it_ok_to_close(const std::string& player, const TileNames& hand, int index) {
    return closes(player, tilesOf(hand), index);
}

// Answers two questions. A negative index asks only whether the seat's side holds fewer tiles than
// the other side; a valid index estimates, in pips, whether blocking with that tile would pay. An
// unknown seat or an index past the hand gives false.
bool Dominoist::closes(const std::string& player, const Tiles& hand, int index) {
    const int s = seatOf(player);
    if (s < 0) return false;
    const int partner = (s + 2) % 4;
    if (index < 0) {
        const int ours =
            how_many_tiles_left_for_player(s) + how_many_tiles_left_for_player(partner);
        const int others = how_many_tiles_left_for_player((s + 1) % 4) +
                           how_many_tiles_left_for_player((s + 3) % 4);
        // Equal counts are not enough: 3 + 4 against 4 + 5 gives true, 6 against 6 gives false.
        return ours < others;
    }
    if (index >= static_cast<int>(hand.size())) return false;
    const Hand* h = findHand(s);
    // Gives both references something that outlives the call when the seat has no Hand record; the
    // partner's estimate then stays at 0 pips.
    static const std::vector<int32_t> none;
    const auto& believed = h ? h->playing_at[partner] : none;
    const auto& secondary = h ? h->secondary_playing_at[partner] : none;

    // Sums both halves of each own tile showing v and adds the number of such tiles to the
    // caller's counter without resetting it. For v 5, the tiles 5:3, 5:5 and 2:1 give 18 pips and
    // raise the counter by 2.
    auto ownPipsShowing = [&](int v, int& tiles) {
        int pips = 0;
        for (const TileHalves& t : hand) {
            if (!showsValue(t, v)) continue;
            pips += t.first + t.second;
            ++tiles;
        }
        return pips;
    };

    // The partner's remaining pips, estimated from the values it plays at.
    int estimated_partner_tiles_left = how_many_tiles_left_for_player(partner);
    int estimated_partner_points = 0;
    int c = 0;  // runs across the whole loop
    for (int V : believed) {
        const int out = how_many_tiles_not_placed_for_value(V);
        if (out < 1) continue;
        estimated_partner_points += how_many_points_not_placed(V);
        estimated_partner_points -= ownPipsShowing(V, c);
        // Unplaced tiles that the seat does not hold are credited to the partner. For the first
        // value, with 4 partner tiles, 3 out and 1 of them in the seat's hand, 4 + 1 - 3 leaves 2
        // to explain.
        estimated_partner_tiles_left += c - out;
        // Once the partner's whole hand is accounted for, further believed values and the
        // secondary ones below are left out.
        if (estimated_partner_tiles_left <= 0) break;
    }
    if (estimated_partner_tiles_left >= 1) {
        int secondary_total = 0;
        for (int V : secondary) {
            const int out = how_many_tiles_not_placed_for_value(V);
            // Also guards the division by out on the next line.
            if (out < 1) continue;
            // Whole-number average of the tiles still out, times the partner's unexplained tiles:
            // 20 pips on 3 tiles count as 6 each, so 12 for 2 tiles.
            secondary_total += (how_many_points_not_placed(V) / out) * estimated_partner_tiles_left;
            int unused = 0;
            secondary_total -= ownPipsShowing(V, unused);
        }
        estimated_partner_points += secondary_total;
    }

    // Doubles the seat would be left holding on nearly dead values.
    const TileHalves tile = hand[index];
    const int a = tile.first;
    const int b = tile.second;
    auto holdsDouble = [&](int v) { return indexIn(hand, v, v) >= 0; };
    int k = 0;
    // A double leaves k at 0. For 6:4 with two 6s and four 4s still out, holding 6:6 makes k 12;
    // when both values have three or more out, k stays 0.
    if (a != b) {
        const int d = how_many_tiles_not_placed_for_value(a);
        const int f = how_many_tiles_not_placed_for_value(b);
        if (d <= 2 && f >= 3)
            k = holdsDouble(a) ? 2 * a : 0;
        else if (d >= 3 && f <= 2)
            k = holdsDouble(b) ? 2 * b : 0;
        else if (d <= 2 && f <= 2)
            k = (holdsDouble(a) ? 2 * a : 0) + (holdsDouble(b) ? 2 * b : 0);
    }

    const int tile_points = a + b;
    // A double-six set carries 168 pips. With 100 placed and 5:4 about to go down, half of the
    // remaining 59 is 29 after rounding down.
    const int loosing_points = (168 - how_many_total_points_placed() - tile_points) / 2;
    const int my_hand_points = pointsIn(hand) - k - tile_points;
    // A tie does not count as good enough: 29 against 12 in hand and 10 for the partner gives
    // true, while 17 for the partner leaves 0 and gives false.
    return loosing_points - my_hand_points - estimated_partner_points >= 1;
}

std::string Dominoist::find_side(const std::string& player, const TileNames& hand, int index,
                                 int tapar, bool mano) {
    return sideFor(player, tilesOf(hand), index, tapar, mano);
}

std::string Dominoist::sideFor(const std::string& player, const Tiles& hand, int index, int tapar,
                               bool mano) {
    if (!G) return "left";
    const int s = seatOf(player);
    const int L = G->LValue;
    const int R = G->RValue;
    const int me_playing_at = find_what_is_playing_at(player, s);
    const int partner_playing_at = find_what_is_playing_at(player, (s + 2) % 4);
    // Before four tiles are down the estimate is not consulted and counts as false. A negative
    // index reaches the tile-count form of closes.
    const bool shall_close = G->TileCount >= 4 ? closes(player, hand, index) : false;
    const int placedL = how_much_placed_for_value(L);
    const int placedR = how_much_placed_for_value(R);

    // The preferences, in order; the first that applies decides.
    const int kept = mano ? me_playing_at : partner_playing_at;
    // Playing at the other end keeps the wanted value open. With exactly six of its tiles placed,
    // that holds only if closing suits the seat; otherwise the tile goes on the wanted value
    // itself.
    if (L == kept) return placedL == 6 ? (shall_close ? "right" : "left") : "right";
    if (R == kept) return placedR == 6 ? (shall_close ? "left" : "right") : "left";
    // Reached only when neither end shows the value to keep. Without mano the end showing tapar is
    // covered outright; with mano it is covered only if closing suits the seat.
    if (L == tapar) return mano ? (shall_close ? "left" : "right") : "left";
    if (R == tapar) return mano ? (shall_close ? "right" : "left") : "right";

    // No preference: against the end values.
    if (index >= 0 && index < static_cast<int>(hand.size()) && showsValue(hand[index], L))
        return "right";
    // Also the answer for an index outside the hand. With ends 2 and 5, the tile 5:1 gets "left"
    // although it fits only the right, which works because the side is a preference and placing
    // tries the other end.
    return "left";
}

}  // namespace domino
