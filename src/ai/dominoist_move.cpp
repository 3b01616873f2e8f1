// Move choice: the entry point, the two levels, the opening and the assessment.
#include <algorithm>

#include "ai/dominoist.h"
#include "game/round_rules.h"

namespace domino {

namespace {

bool contains(const ValueList& list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// No tile shows a value that is not a pip (-1: no end, no belief).
bool showsValue(TileHalves t, int v) {
    return v >= 0 && fits(v, t.first, t.second);
}

// Hand order is kept and a double is listed once. A value of -1 gives an empty list, so a missing
// end adds no candidates.
Tiles tilesShowing(const Tiles& hand, int v) {
    Tiles out;
    for (const TileHalves& t : hand)
        if (showsValue(t, v)) out.push_back(t);
    return out;
}

// The same name: the same halves in the same order.
bool holds(const Tiles& list, TileHalves t) {
    return std::any_of(list.begin(), list.end(), [t](const TileHalves& u) {
        return u.first == t.first && u.second == t.second;
    });
}

// The tiles of a that are also in b, in a's order, without repeats.
Tiles intersect(const Tiles& a, const Tiles& b) {
    Tiles out;
    for (const TileHalves& t : a)
        if (holds(b, t) && !holds(out, t)) out.push_back(t);
    return out;
}

void addOnce(Tiles& list, TileHalves t) {
    if (!holds(list, t)) list.push_back(t);
}

// The doubles the hand holds of the listed values that are among `wanted`,
// each at the first and at the last place its value takes in the list, in
// the list's order.
Tiles doublesPlayedAt(const std::vector<int32_t>& list, const Tiles& hand,
                      const ValueList& wanted) {
    // A value raises left once however often it is wanted, because left tells both scans below
    // when they may stop. With the list 3, 5, 3, 3, 5, the double 3:3 in hand and 3 wanted, the
    // places found are 0 and 3, so 3:3 comes out twice.
    std::array<bool, 7> sought{};
    int left = 0;
    for (int v : wanted)
        if (v >= 0 && v <= 6 && !sought[v] && holds(hand, {v, v})) {
            sought[v] = true;
            ++left;
        }
    constexpr std::size_t kNone = ~std::size_t{0};
    std::array<std::size_t, 7> first, last;
    first.fill(kNone);
    last.fill(kNone);
    // The scan stops once each sought value has been met. A sought value missing from the list
    // makes it run to the end and leaves that value's place at kNone.
    for (std::size_t i = 0, found = 0; i < list.size() && found < std::size_t(left); ++i)
        if (const int v = list[i]; v >= 0 && v <= 6 && sought[v] && first[v] == kNone) {
            first[v] = i;
            ++found;
        }
    // The test lowers i before the body reads it, so the body sees size - 1 down to 0, and the
    // unsigned index is not used after it wraps.
    for (std::size_t i = list.size(), found = 0; i-- > 0 && found < std::size_t(left);)
        if (const int v = list[i]; v >= 0 && v <= 6 && sought[v] && last[v] == kNone) {
            last[v] = i;
            ++found;
        }
    std::vector<std::size_t> places;
    for (int v = 0; v <= 6; ++v)
        if (first[v] != kNone) {
            places.push_back(first[v]);
            if (last[v] != first[v]) places.push_back(last[v]);
        }
    // The places were collected by value, so sorting them brings back the order of the list, on
    // which the weighing in bestOpening depends.
    std::sort(places.begin(), places.end());
    Tiles out;
    for (std::size_t i : places) out.push_back({list[i], list[i]});
    return out;
}

}  // namespace

// The result can be null, so callers test it before they read a rule's fields.
const Rule* Dominoist::ruleInForce() const {
    if (!wholeG || !GScript) return nullptr;
    return wholeG->Rules.find(GScript->rulesKey());
}

bool Dominoist::firstRound() const {
    return wholeG && wholeG->RoundsCount <= 0;
}

// There is one entry per name, in the same order, so an index into the result is also the position
// in the hand that a Move reports. Dropping an entry here would shift the positions after it.
Tiles Dominoist::tilesOf(const TileNames& names) {
    Tiles tiles;
    tiles.reserve(names.size());
    for (const std::string& name : names) tiles.push_back(splitTileName(name));
    return tiles;
}

Dominoist::HandValues Dominoist::countValues(const TileNames& hand) {
    return valuesOf(tilesOf(hand));
}

// A double adds one to its value, not two, so a frequency is a number of tiles. Tiles with a half
// outside 0 to 6 are left out of the counts.
Dominoist::HandValues Dominoist::valuesOf(const Tiles& hand) {
    HandValues hv;
    for (const TileHalves& t : hand) {
        if (t.first < 0 || t.first > 6 || t.second < 0 || t.second > 6) continue;
        ++hv.frequencies[t.first];
        if (t.second != t.first) ++hv.frequencies[t.second];
    }
    // One ascending pass: a count that reaches the top becomes the top, any
    // other raises the second count. A former top is never moved down.
    int top = 0;
    // With counts 1, 3, 2, 4 for the values 0 to 3 and none above, top ends at 4 and second at 2,
    // because the 3 was itself the top until the 4 came. most_frequent is then {3} and
    // second_frequent {1, 2}.
    int second = 0;
    for (int v = 0; v <= 6; ++v) {
        const int c = hv.frequencies[v];
        if (c >= top)
            top = c;
        else
            second = std::max(second, c);
    }
    // Both tests are lower bounds, so second_frequent can mix values of different counts. An empty
    // hand leaves top at 0, and all seven values then count as most frequent.
    for (int v = 0; v <= 6; ++v) {
        const int c = hv.frequencies[v];
        if (c >= top)
            hv.most_frequent.push_back(v);
        else if (c >= second)
            hv.second_frequent.push_back(v);
    }
    return hv;
}

// A seat that is to open an empty line always plays: when no opening was
// found the heaviest tile goes down, so the round cannot stall on a pass.
Move Dominoist::openEmptyLine(Move choice, const Tiles& hand) const {
    if (choice.position < 0 && !hand.empty()) return {heaviestIn(hand), "left"};
    return choice;
}

// The position in the returned move indexes hand, and -1 stands for a pass. The hand is split into
// halves once here, and the chosen level works on those.
Move Dominoist::analyze(const std::string& player, const TileNames& hand, int fixed_inicia) {
    if (!G || !wholeG || !GScript) return {-1, "left"};
    // This runs before the level is chosen and played, since the levels read table and game state
    // of their own.
    if (G->TileCount == 0) GScript->chooseLeader(player, hand, fixed_inicia);
    const Tiles tiles = tilesOf(hand);
    Move move{-1, "left"};
    int level = wholeG->strategyLevel;
    // A level set for the player's seat overrides the common one. An unknown player gives seat -1
    // and keeps the common level, as does a seat beyond the end of seatLevels.
    if (const int seat = GetPlayerNum(player);
        seat >= 0 && seat < static_cast<int>(seatLevels.size()))
        level = seatLevels[static_cast<std::size_t>(seat)];
    switch (level) {
        case 0:
            move = playLevel0(tiles);
            break;
        case 1:
            move = playLevel1(tiles);
            break;
        case 2: {
            // Level 2 asks about the pieces many times in one move, so they are copied once and
            // queried from the copy. The destructor of Release drops the copy on each way out of
            // the block, exceptions included; a copy kept longer would not show tiles placed
            // afterwards.
            holdPieces();
            struct Release {
                Dominoist* d;
                ~Release() { d->releasePieces(); }
            } release{this};
            move = playLevel2(player, tiles);
            break;
        }
        default:
            break;
    }
    if (debug) {
        std::string names;
        for (const auto& name : hand) names += (names.empty() ? "" : " ") + name;
        trace(player + " level " + std::to_string(level) + " turn " + std::to_string(G->TileCount) +
              " ends " + std::to_string(G->LValue) + "," + std::to_string(G->RValue) + " hand [" +
              names + "] -> " +
              (move.position >= 0 && move.position < static_cast<int>(hand.size())
                   ? hand[move.position] + " " + move.side
                   : std::string("pass")));
    }
    return move;
}

Move Dominoist::level0(const TileNames& hand) {
    return playLevel0(tilesOf(hand));
}

Move Dominoist::level1(const TileNames& hand) {
    return playLevel1(tilesOf(hand));
}

// Called directly, this does not take the copy of the pieces that analyze takes, so unless one is
// already held the queries look each piece up on the table.
Move Dominoist::level2(const std::string& player, const TileNames& hand) {
    return playLevel2(player, tilesOf(hand));
}

Move Dominoist::find_best_tile_to_open(const std::string& player, const TileNames& hand,
                                       const Frequencies& frequencies,
                                       const ValueList& most_frequent,
                                       const ValueList& second_frequent) {
    return bestOpening(player, tilesOf(hand), frequencies, most_frequent, second_frequent);
}

// The frequencies are not used here; the assessment works from the two value lists.
Move Dominoist::assessment(const std::string& player, const TileNames& hand,
                           const Frequencies& /*frequencies*/, const ValueList& most_frequent,
                           const ValueList& second_frequent) {
    return assess(player, tilesOf(hand), most_frequent, second_frequent);
}

// Picks at random among the tiles that fit, in two draws: first a side for each tile that fits
// both ends, then one of the candidates. With ends 3 and 5 and the hand 3:5, 2:5, 6:6, the
// candidates are position 0 on a drawn side and position 1 on the right. An empty line is left to
// level 1.
Move Dominoist::playLevel0(const Tiles& hand) {
    if (!G) return {-1, "left"};
    if (G->TileCount == 0) return playLevel1(hand);
    std::vector<Move> fitting;
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const bool left = showsValue(hand[i], G->LValue);
        // When both ends show the same value, the right end is ignored, so no side is drawn and a
        // fitting tile goes left.
        const bool right = G->RValue != G->LValue && showsValue(hand[i], G->RValue);
        if (left && right) {
            const int drawn = random_ ? random_(2) : 0;
            fitting.push_back({static_cast<int>(i), drawn == 0 ? "left" : "right"});
        } else if (left || right) {
            fitting.push_back({static_cast<int>(i), left ? "left" : "right"});
        }
    }
    if (fitting.empty()) return {-1, "left"};
    const int drawn = random_ ? random_(static_cast<int>(fitting.size())) : 0;
    // The clamp keeps the index inside the list even if the random source returns a number outside
    // the range it was asked for.
    return fitting[static_cast<std::size_t>(
        std::clamp(drawn, 0, static_cast<int>(fitting.size()) - 1))];
}

// On a started line the whole hand is tried on the left end before the right end is looked at.
// With ends 2 and 6 and the hand 6:1, 2:4, the move is 2:4 on the left, although 6:1 comes first.
Move Dominoist::playLevel1(const Tiles& hand) {
    if (!G) return {-1, "left"};
    if (G->TileCount > 0) {
        for (std::size_t i = 0; i < hand.size(); ++i)
            if (showsValue(hand[i], G->LValue)) return {static_cast<int>(i), "left"};
        for (std::size_t i = 0; i < hand.size(); ++i)
            if (showsValue(hand[i], G->RValue)) return {static_cast<int>(i), "right"};
        return {-1, "right"};
    }
    const Rule* rule = ruleInForce();
    // A hand without 6:6 gives -1 here, a pass. This result must not go through openEmptyLine,
    // which would turn the pass into the heaviest tile.
    if (rule && rule->force66OnFirstMatch && firstRound()) return {indexIn(hand, 6, 6), "left"};
    if (hand.empty()) return {-1, "left"};
    const int drawn = random_ ? random_(static_cast<int>(hand.size())) : 0;
    // A draw outside the hand becomes -1, which openEmptyLine then replaces with the heaviest
    // tile.
    Move choice{drawn >= 0 && drawn < static_cast<int>(hand.size()) ? drawn : -1, "left"};
    return openEmptyLine(choice, hand);
}

Move Dominoist::playLevel2(const std::string& player, const Tiles& hand) {
    if (!G) return {-1, "left"};
    const HandValues hv = valuesOf(hand);
    const Rule* rule = ruleInForce();
    const bool forced66 = rule && rule->force66OnFirstMatch && firstRound();
    const int count = G->TileCount;
    if (count == 0) {
        // The opening is worked out even when 6:6 is forced, because bestOpening also records in
        // the seat's hand which values it plays at. Returning earlier would lose that record.
        Move open = bestOpening(player, hand, hv.frequencies, hv.most_frequent, hv.second_frequent);
        if (forced66) return {indexIn(hand, 6, 6), "left"};
        return openEmptyLine(open, hand);
    }
    // Called for its record alone; the move is dropped. It has to come before assess, which reads
    // the same lists through find_what_is_playing_at.
    if (count <= 3) bestOpening(player, hand, hv.frequencies, hv.most_frequent, hv.second_frequent);
    return assess(player, hand, hv.most_frequent, hv.second_frequent);
}

// Appends the most frequent values to the seat's own playing_at list, gathers candidate tiles,
// weighs them by how often their other half occurs in the hand, and returns the winner or, after
// certain ties, the heaviest candidate. Calling it twice appends the values twice.
Move Dominoist::bestOpening(const std::string& player, const Tiles& hand,
                            const Frequencies& frequencies, const ValueList& most_frequent,
                            const ValueList& second_frequent) {
    const int s = seatOf(player);
    Hand* h = findHand(s);
    if (!h) return {-1, "left"};

    std::vector<Tiles> fhands;
    for (int v : most_frequent) {
        fhands.push_back(tilesShowing(hand, v));
        h->playing_at[s].push_back(v);
    }

    // The doubles of the values the seat plays at, in the order of its list:
    // only those of the most frequent values weigh below (the others leave
    // the weighing as it is), and of each such value only its first and its
    // last place in the list: every tile of these values has the same count,
    // so the weighing takes the values up to the first one not below that
    // count, then only tells whether any came after it; the rest repeats.
    // The list grows by every opening looked at, so reading it whole costs
    // more every round.
    Tiles possible_tiles = doublesPlayedAt(h->playing_at[s], hand, most_frequent);

    Tiles fboth;
    // Two different values meet on one tile at most, so the first common tile is all a pair can
    // give.
    auto firstCommon = [&](std::size_t i, std::size_t j) {
        const Tiles common = intersect(fhands[i], fhands[j]);
        if (!common.empty()) fboth.push_back(common.front());
    };
    switch (fhands.size()) {
        case 1:
            fboth = fhands[0];
            break;
        case 2:
            fboth = intersect(fhands[0], fhands[1]);
            break;
        case 3:
            firstCommon(0, 1);
            firstCommon(1, 2);
            firstCommon(0, 2);
            break;
        case 4: {
            // Four different values never meet on one tile; the pairs do.
            fboth = intersect(intersect(intersect(fhands[0], fhands[1]), fhands[2]), fhands[3]);
            const std::pair<int, int> pairs[] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
            for (auto [i, j] : pairs) firstCommon(i, j);
            break;
        }
        // With five or more top values no pairs are formed, so fboth stays empty and the second
        // most frequent values are brought in below.
        default:
            break;
    }

    if (!fboth.empty()) {
        possible_tiles.insert(possible_tiles.end(), fboth.begin(), fboth.end());
    } else {
        // Reached when the top values share no tile in the hand. Each candidate then joins a top
        // value with a second one. Unlike playing_at, the secondary list takes a value once.
        std::vector<Tiles> shands;
        auto& secondary = h->secondary_playing_at[s];
        for (int w : second_frequent) {
            shands.push_back(tilesShowing(hand, w));
            if (std::find(secondary.begin(), secondary.end(), w) == secondary.end())
                secondary.push_back(w);
        }
        for (const auto& fl : fhands)
            for (const auto& sl : shands)
                for (const TileHalves& t : intersect(fl, sl)) possible_tiles.push_back(t);
    }

    // max holds a pip value and is compared with counts, as the opening has
    // always been judged.
    int max = -1;
    int number = -1;
    ValueList same_frequency;
    Tiles possible_tiles2;
    // The half a must be a most frequent value, and the count of the other half b is weighed. The
    // first tile to get this far passes the first test, since a count is above -1, so max is a
    // real pip before it is used as an index into frequencies.
    auto weigh = [&](TileHalves tile, int a, int b) {
        if (!contains(most_frequent, a)) return;
        const int c = frequencies[b];
        if (c > max) {
            addOnce(possible_tiles2, tile);
            number = a;
            max = b;
        } else if (c == frequencies[max]) {
            addOnce(possible_tiles2, tile);
            same_frequency.push_back(max);
        }
    };
    // Each tile is weighed from both halves, so a double is weighed twice. A 5:5 with count 4, met
    // first, sets max to 5; its second pass finds 4 not above 5 but equal to the count of 5, and
    // so adds 5 to same_frequency.
    for (const TileHalves& t : possible_tiles) {
        if (t.first < 0 || t.first > 6 || t.second < 0 || t.second > 6) continue;
        weigh(t, t.first, t.second);
        weigh(t, t.second, t.first);
    }
    // Two or more recorded ties, one of them not below the winner, cancel the winner. The choice
    // then falls to the heaviest tile in possible_tiles2, which holds the tiles that led or tied.
    if (same_frequency.size() >= 2 &&
        std::any_of(same_frequency.begin(), same_frequency.end(), [&](int v) { return v >= max; }))
        max = -1;

    if (max >= 0) return {indexIn(hand, max, number), "left"};
    const int heavy = heaviestIn(possible_tiles2);
    if (heavy < 0) return {-1, "left"};
    return {indexIn(hand, possible_tiles2[heavy]), "left"};
}

Move Dominoist::assess(const std::string& player, const Tiles& hand, const ValueList& most_frequent,
                       const ValueList& second_frequent) {
    const int s = seatOf(player);
    Hand* h = findHand(s);
    if (!h || !G || !wholeG || G->FirstTile == "-1") return {-1, "left"};
    const int L = G->LValue;
    const int R = G->RValue;

    const bool builtL = L >= 0;
    // With equal ends the right list stays empty, so no tile is a candidate twice and the moves go
    // to the left.
    const bool builtR = R >= 0 && R != L;
    Tiles posibleL = builtL ? tilesShowing(hand, L) : Tiles{};
    Tiles posibleR = builtR ? tilesShowing(hand, R) : Tiles{};
    const int m = static_cast<int>(posibleL.size());
    const int o = static_cast<int>(posibleR.size());
    // Left candidates come first. A tile that fits both ends stands in this list twice, once for
    // each end.
    Tiles posibles = posibleL;
    posibles.insert(posibles.end(), posibleR.begin(), posibleR.end());
    const Tiles both = intersect(posibleL, posibleR);

    bool shall_close = G->TileCount >= 4 ? closes(player, hand, -1) : false;
    bool mano = h->mano && !h->mano_lost;
    const int me_playing_at = find_what_is_playing_at(player, s);
    // Partners sit two seats apart: seat 1 pairs with 3, and seat 3 with (3 + 2) % 4 = 1.
    const int partner = (s + 2) % 4;
    const int partner_playing_at = find_what_is_playing_at(player, partner);
    const std::string partnerName = playerAt(partner);

    // Holds a pip value, or -1 when none is found. With two or three tiles down it comes from the
    // first tile and its owner; otherwise it is what this player's hand records for the next
    // player.
    int tapar = -1;
    if (G->TileCount == 2 || G->TileCount == 3) {
        const auto F = GScript->findPiece(G->FirstTile);
        if (F) {
            auto isPipOfF = [&](int v) { return v == F->LValue || v == F->RValue; };
            if (F->owner != partnerName) {
                // The partner did not lay the first tile, so an end that still shows one of its
                // pips is taken, the right end before the left.
                tapar = isPipOfF(R) ? R : L;
            } else if (const auto T = GScript->findPiece(G->LastTile);
                       T && T->owner != partnerName) {
                // The partner laid the first tile and someone else the last one. If the first was
                // 6:4 and the last 4:2, the 4 matches and tapar becomes 2, the other half of the
                // last tile.
                if (isPipOfF(T->LValue))
                    tapar = T->RValue;
                else if (isPipOfF(T->RValue))
                    tapar = T->LValue;
            }
        }
    } else {
        tapar = find_what_is_playing_at(player, seatOf(calculateNextPlayer(player)));
    }

    const int placedL = how_much_placed_for_value(L);
    const int placedR = how_much_placed_for_value(R);
    // Seven tiles show each value. If four tiles with the left value are down and this hand holds
    // the other three, nobody else can play on that end.
    const bool firmL = builtL && m + placedL == 7;
    const bool firmR = builtR && o + placedR == 7;
    const bool firm = firmL || firmR;
    // This changes the local flag, not the hand's own. It must precede the next line, where the
    // flag decides whether the seat's own value or the partner's is the believed one.
    if (!mano && firm) mano = true;
    const int believed = mano ? me_playing_at : partner_playing_at;
    // A sum of 6 means that a single tile of this value lies outside both the line and this hand.
    const bool cuadrarL = m + placedL == 6 || L == believed;
    const bool cuadrarR = o + placedR == 6 || R == believed;

    auto handPosition = [&](TileHalves t) { return indexIn(hand, t); };

    if (m == 0 && o == 0) {
        const auto& order = wholeG->playersOrder;
        const auto first = std::find(order.begin(), order.end(), player);
        // A player second in the order who cannot answer the first tile loses the lead. The mark
        // stays on the hand, so later calls compute mano as false unless an end is firm.
        if (first != order.end() && first - order.begin() == 1 && G->TileCount == 1)
            h->mano_lost = true;
        return {-1, "left"};
    }
    if (m == 1 && o == 0) return {handPosition(posibles[0]), "left"};
    if (m == 0 && o == 1) return {handPosition(posibles[0]), "right"};

    // The ends differ here, since equal ends leave posibleR empty, and the shared tile is the one
    // that joins the two end values.
    if (m >= 1 && o >= 1 && both.size() == 1) {
        const int j = handPosition(both[0]);
        if (firmL != firmR) {
            shall_close = closes(player, hand, j);
            // The shared tile goes on the end that is not firm, which turns that end into the firm
            // value. With 5 firm on the left and 2 on the right, 5:2 played right leaves 5 at both
            // ends.
            if (shall_close) return {j, firmL ? "right" : "left"};
            Tiles Pl = firmL ? posibleR : posibleL;
            // The shared tile is taken out so that finder chooses among the other tiles of the end
            // that is not firm. When it is the sole candidate it stays, so the list is not empty.
            if (Pl.size() >= 2)
                Pl.erase(std::find_if(Pl.begin(), Pl.end(), [&](const TileHalves& t) {
                    return t.first == both[0].first && t.second == both[0].second;
                }));
            const int k =
                finder(&Pl, player, most_frequent, second_frequent, true, tapar, firm, shall_close);
            if (k < 0) return {j, "left"};
            // finder returns an index into the list it was given, so it is translated back to a
            // position in the hand.
            const int p = handPosition(Pl[k]);
            return {p, sideFor(player, hand, p, tapar, true)};
        }
        if (firmL && firmR) {
            const int high = std::max(L, R);
            const int low = std::min(L, R);
            int d = indexIn(hand, high, high);
            if (d < 0) d = indexIn(hand, low, low);
            if (d >= 0) return {d, "left"};
            // Six tiles of the left value are down and the shared tile is the seventh. Played
            // left, it turns that end into the right value, of which this hand still holds at
            // least one more tile.
            if (placedL == 6 && placedR < 6) return {j, "left"};
            return {j, "right"};
        }
        // Played on the right, the shared tile makes both ends show the left value. With ends 3
        // and 6, four 3s down and two held, 2 + 4 = 6 and 3:6 goes right. The left value has
        // precedence when both flags are set.
        if (cuadrarL) return {j, "right"};
        if (cuadrarR) return {j, "left"};
        const int k = finder(&posibles, player, most_frequent, second_frequent, mano, tapar, firm,
                             shall_close);
        if (k < 0) return {-1, "left"};
        const int p = handPosition(posibles[k]);
        return {p, sideFor(player, hand, p, tapar, mano)};
    }

    // The general case: the first row that applies names the list, the lead
    // passed on and the side.
    Tiles* list = &posibles;
    bool rowMano = mano;
    enum class Side { Left, Right, Find } side = Side::Left;
    if (mano) {
        // The seat's own value is on the left, so it plays from the right list and keeps that
        // value open. The next row mirrors this for the other end.
        if (!cuadrarR && o >= 1 && me_playing_at == L) {
            list = &posibleR;
            side = Side::Right;
        } else if (!cuadrarL && m >= 1 && me_playing_at == R) {
            list = &posibleL;
            side = Side::Left;
        } else {
            // No end is fixed in advance: finder picks from both lists, and sideFor settles the
            // side for the tile found.
            side = Side::Find;
        }
        rowMano = true;
    } else {
        rowMano = false;
        // The end that shows the partner's believed value is kept open by playing on the other
        // one. These two rows stand before those for tapar, so the partner's value has precedence.
        if (o >= 1 && partner_playing_at == L) {
            list = &posibleR;
            side = Side::Right;
        } else if (m >= 1 && partner_playing_at == R) {
            list = &posibleL;
        } else if (m >= 1 && tapar == L) {
            list = &posibleL;
        } else if (o >= 1 && tapar == R) {
            list = &posibleR;
        } else if (o >= 1 && cuadrarL) {
            list = &posibleR;
            side = Side::Right;
        } else if (m >= 1 && cuadrarR) {
            list = &posibleL;
        }
    }
    const int k =
        finder(list, player, most_frequent, second_frequent, rowMano, tapar, firm, shall_close);
    if (k < 0) return {-1, "left"};
    const int p = handPosition((*list)[k]);
    switch (side) {
        case Side::Right:
            return {p, "right"};
        case Side::Find:
            return {p, sideFor(player, hand, p, tapar, true)};
        default:
            return {p, "left"};
    }
}

}  // namespace domino
