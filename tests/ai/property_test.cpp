// Whole rounds played by four computer seats over many seeded deals: every
// answer is a pass or a position of the hand passed in, a seat holding a
// tile that fits never passes, the move carried out with the placing rule's
// fallback always fits, and no answer depends on the other seats' tiles.
#include <gtest/gtest.h>

#include "fake_table.h"

using namespace domino;
using namespace domino::testing;

namespace {

const char* const kRuleKeys[] = {"FID", "MX", "VE", "CO", "UN"};

// A table with no tile counted, or with "-1" as its first tile, has no ends to match, so there
// only an empty hand cannot play. Otherwise either half may match either end: with ends 3 and 5,
// 5:1 fits and 1:2 does not.
bool fitsLine(const RoundControl& G, const TileNames& hand) {
    if (G.TileCount == 0 || G.FirstTile == "-1") return !hand.empty();
    for (const auto& name : hand) {
        const auto t = splitTileName(name);
        if (t.first == G.LValue || t.second == G.LValue || t.first == G.RValue ||
            t.second == G.RValue)
            return true;
    }
    return false;
}

// The same table with the tiles the other seats still hold dealt
// differently among them (each keeps its count).
FakeTable withOtherHandsShuffled(const FakeTable& table, int seat, std::mt19937& rng) {
    FakeTable twin = table;
    // The record sits behind a shared pointer, so a plain copy of the table would still point at
    // the real table's record, and passes written through the twin would show up there.
    twin.G.passed_at = std::make_shared<PassRecord>(*table.G.passed_at);
    // The two lists run side by side and only the owners are shuffled, which keeps the counts: Bo,
    // Bo, Cy may come back as Cy, Bo, Bo but not as Cy, Cy, Bo.
    std::vector<std::string> names;
    std::vector<std::string> owners;
    for (auto& [name, piece] : twin.pieces)
        if (!piece.placed && piece.owner != twin.wholeG.players[seat]) {
            names.push_back(name);
            owners.push_back(piece.owner);
        }
    std::shuffle(owners.begin(), owners.end(), rng);
    for (std::size_t i = 0; i < names.size(); ++i) twin.pieces[names[i]].owner = owners[i];
    return twin;
}

struct RoundStats {
    int moves = 0;
    int passes = 0;
    bool finished = false;
};

// Everything random comes from the seed, so a seed printed by a failure replays the same round.
// The round ends when a hand is empty or when four passes follow each other.
RoundStats playRound(unsigned seed, bool checkBlindness) {
    std::mt19937 rng(seed);
    FakeTable table;
    table.rules = kRuleKeys[rng() % 5];
    table.wholeG.RoundsCount = static_cast<int>(rng() % 3);
    table.wholeG.strategyLevel = rng() % 4 == 0 ? 1 : 2;
    const auto deal = shuffledDeal(rng);
    for (int seat = 0; seat < 4; ++seat) table.deal(seat, deal[seat]);

    const Rule* rule = table.wholeG.Rules.find(table.rules);
    int leader = static_cast<int>(rng() % 4);
    if (rule->force66OnFirstMatch && table.wholeG.RoundsCount <= 0)
        for (int seat = 0; seat < 4; ++seat)
            for (const auto& n : deal[seat])
                if (n == "6:6") leader = seat;
    table.wholeG.playersOrder.clear();
    // The order starts at the leader and wraps round: leader 2 gives seats 2, 3, 0, 1.
    for (int k = 0; k < 4; ++k)
        table.wholeG.playersOrder.push_back(table.wholeG.players[(leader + k) % 4]);
    table.hands[leader].mano = rng() % 2 == 0;
    // Beliefs held from earlier deals, and what an online seat learns of others.
    for (int seat = 0; seat < 4; ++seat)
        for (int other = 0; other < 4; ++other)
            if (rng() % 3 == 0) {
                table.hands[seat].playing_at[other].push_back(static_cast<int>(rng() % 7));
                table.hands[seat].secondary_playing_at[other].push_back(
                    static_cast<int>(rng() % 7));
            }

    // The player draws from a second generator, so its draws cannot shift the sequence rng uses to
    // reshuffle hands.
    std::mt19937 drawRng(seed ^ 0x5eedu);
    Dominoist D(table, seededIndex(drawRng));
    RoundStats stats;
    int seat = leader;
    int passesInARow = 0;
    // The cap stops a round that would not end by itself; finished then stays false and the
    // calling test can report the seed.
    for (int turn = 0; turn < 64; ++turn) {
        const std::string player = table.wholeG.players[seat];
        const TileNames hand = handOf(table, seat, deal[seat]);
        if (checkBlindness && table.G.TileCount > 0) {
            // The twin is copied before D answers, so both players start from the same beliefs.
            FakeTable twin = withOtherHandsShuffled(table, seat, rng);
            Dominoist blind(twin, nullptr);
            const Move seen = blind.analyze(player, hand, -1);
            const Move move = D.analyze(player, hand, -1);
            EXPECT_EQ(seen, move) << "seed " << seed << " turn " << turn;
            // Beliefs are kept in the hands and read again on later turns, so a difference here
            // would let the other seats' tiles reach a later move.
            EXPECT_EQ(twin.hands[seat].playing_at, table.hands[seat].playing_at);
        }
        const bool canPlay = fitsLine(table.G, hand);
        const Move move = D.analyze(player, hand, -1);
        EXPECT_TRUE(move.side == "left" || move.side == "right") << move.side;
        EXPECT_GE(move.position, -1);
        EXPECT_LT(move.position, static_cast<int>(hand.size()));
        if (canPlay) {
            EXPECT_GE(move.position, 0) << "seed " << seed << " turn " << turn << " passes with "
                                        << ::testing::PrintToString(hand) << " ends "
                                        << table.G.LValue << "," << table.G.RValue;
        }
        // The range is tested again because a failed EXPECT does not stop the round, and a bad
        // position must not index the hand.
        if (move.position >= 0 && move.position < static_cast<int>(hand.size())) {
            EXPECT_TRUE(table.place(seat, hand[move.position], move.side))
                << "seed " << seed << " turn " << turn << " " << hand[move.position];
            ++stats.moves;
            passesInARow = 0;
            // This hand was taken before the tile was placed, so a size of 1 means the last tile
            // has just gone.
            if (hand.size() == 1) {
                stats.finished = true;
                break;
            }
        } else {
            table.pass(seat);
            ++stats.passes;
            if (++passesInARow == 4) {
                stats.finished = true;
                break;
            }
        }
        seat = (seat + 1) % 4;
    }
    return stats;
}

}  // namespace

TEST(ComputerPlayerProperties, WholeRoundsOverSeededDeals) {
    int moves = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const RoundStats stats = playRound(seed, false);
        EXPECT_TRUE(stats.finished) << "seed " << seed;
        moves += stats.moves;
        if (::testing::Test::HasFailure()) break;
    }
    // Without this, rounds made up of passes alone would also count as finished.
    EXPECT_GT(moves, 0);
}

TEST(ComputerPlayerProperties, MovesDoNotDependOnOtherSeatsTiles) {
    for (unsigned seed = 1000; seed < 1150; ++seed) {
        playRound(seed, true);
        if (::testing::Test::HasFailure()) break;
    }
}
