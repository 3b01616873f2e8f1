/*
 * Checks what a Dominoist answers about a table, from tile counts and hand searches to turn order
 * and beliefs, and a few of the moves it chooses. Each fixture test starts with a new FakeTable,
 * changes its tiles, ends or beliefs directly and then asks D, which was built on that same table.
 * The last test builds its own tables instead, to compare random openings seed by seed.
 */
#include <gtest/gtest.h>

#include "fake_table.h"
#include "platform/engine/log.h"

using namespace domino;
using domino::testing::FakeTable;

namespace {

struct QueriesTest : ::testing::Test {
    // Members are built in the order they are declared, so the table has to stay above D, which
    // takes it.
    FakeTable table;
    Dominoist D{table, nullptr};
};

}  // namespace

TEST_F(QueriesTest, FreshBoard) {
    for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(D.how_many_tiles_left_for_player(seat), 7);
    // Each value is on seven tiles, six shared with the other values and one double. For 6 they
    // run from 6:0, worth 6 points, to 6:6, worth 12.
    for (int v = 0; v <= 6; ++v) {
        EXPECT_EQ(D.how_much_placed_for_value(v), 0) << v;
        EXPECT_EQ(D.how_many_tiles_not_placed_for_value(v), 7) << v;
    }
    EXPECT_EQ(D.how_many_total_points_placed(), 0);
    EXPECT_EQ(D.how_many_points_not_placed(6), 6 + 7 + 8 + 9 + 10 + 11 + 12);
}

TEST_F(QueriesTest, LastTileOfAValue) {
    // Every 4 but the double is down, so what remains is 4:4 with 8 points. Seat 1 placed all six
    // and has one tile left of seven.
    table.markPlaced(1, {"0:4", "1:4", "2:4", "3:4", "4:5", "4:6"});
    EXPECT_EQ(D.how_much_placed_for_value(4), 6);
    EXPECT_EQ(D.how_many_tiles_not_placed_for_value(4), 1);
    EXPECT_EQ(D.find_tiles_not_placed_for_value(4), std::vector<int>{4});
    EXPECT_EQ(D.how_many_points_not_placed(4), 8);
    EXPECT_EQ(D.how_many_total_points_placed(), 4 + 5 + 6 + 7 + 9 + 10);
    EXPECT_EQ(D.how_many_tiles_left_for_player(1), 1);
    EXPECT_EQ(D.how_many_tiles_left_for_player(0), 7);
    // Other pips of the tiles still out, in set order; the double gives its value.
    EXPECT_EQ(D.find_tiles_not_placed_for_value(2), (std::vector<int>{0, 1, 2, 3, 5, 6}));
}

TEST_F(QueriesTest, PiecesWithoutAPieceAreSkipped) {
    // A tile with no entry in the table's pieces is left out of the count, which drops from 7 to
    // 6.
    table.pieces.erase("6:6");
    EXPECT_EQ(D.how_many_tiles_not_placed_for_value(6), 6);
}

TEST_F(QueriesTest, TileMatching) {
    const TileNames hand = {"6:2", "5:3"};
    // Halves match in either order, and a star stands for whatever is on the other half. A half of
    // -1 matches nothing, even beside a star, and text that is not a tile gives -1 as well.
    const std::vector<std::pair<std::string, int>> cases = {
        {"3:5", 1},  {"5:3", 1},   {"2:6", 0},   {"6:2", 0},    {"2:*", 0},  {"3:*", 1},
        {"4:*", -1}, {"3:-1", -1}, {"-1:*", -1}, {"-1:-1", -1}, {"4:4", -1}, {"bad", -1}};
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(D.find_tile_index_in_hand(hand, pattern), expected) << pattern;
}

TEST_F(QueriesTest, HeaviestTile) {
    // On equal points the first tile wins, as with 6:5 and 5:6 at 11 each. 0:0 is worth nothing
    // but is still chosen when it is alone, so -1 is left to mean an empty hand.
    const std::vector<std::pair<TileNames, int>> cases = {{{"6:5", "5:6", "4:4"}, 0},
                                                          {{}, -1},
                                                          {{"1:2", "0:3"}, 0},
                                                          {{"0:0", "2:3", "6:0"}, 2},
                                                          {{"0:0"}, 0}};
    for (const auto& [hand, expected] : cases)
        EXPECT_EQ(D.find_heavy_tile_in_hand(hand), expected) << ::testing::PrintToString(hand);
}

TEST_F(QueriesTest, PointsInHandAndDoubles) {
    EXPECT_EQ(D.how_many_points_in_hand({"6:6", "0:1", "3:5"}), 21);
    EXPECT_EQ(D.how_many_points_in_hand({}), 0);
    // Only the double of the value counts: asked for 2, the hand gives nothing although 1:2 shows
    // a 2.
    EXPECT_EQ(D.mule_check({"1:2", "3:3"}, 3), (Move{1, "left"}));
    EXPECT_EQ(D.mule_check({"1:2", "3:3"}, 2), (Move{-1, "left"}));
}

TEST_F(QueriesTest, SeatsAndTurnOrder) {
    table.wholeG.playersOrder = {"Cy", "Di", "Ana", "Bo", "Cy", "Di", "Ana", "Bo"};
    EXPECT_EQ(D.GetPlayerNum("Cy"), 2);
    EXPECT_EQ(D.GetPlayerNum("Zed"), -1);
    EXPECT_EQ(D.calculateNextPlayer("Cy"), "Di");
    EXPECT_EQ(D.calculateNextPlayer("Bo"), "Cy");  // position 3 goes to position 0
    // A name outside the order is followed by the first player in it, while an empty order gives
    // an empty name.
    EXPECT_EQ(D.calculateNextPlayer("Zed"), "Cy");
    EXPECT_EQ(D.findHand(4), nullptr);
    EXPECT_EQ(D.findHand(-1), nullptr);
    // The result points at the table's own hand, not at a copy.
    EXPECT_EQ(D.findHand(2), &table.hands[2]);
    table.wholeG.playersOrder.clear();
    EXPECT_EQ(D.calculateNextPlayer("Cy"), "");
}

TEST_F(QueriesTest, BeliefLookupAsksTheRightEndFirst) {
    table.hands[1].playing_at[3] = {2, 5, 6};
    struct Case {
        int L, R, expected;
    };
    // Bo believes 2, 5 and 6 of seat 3. With ends 6 and 5 both are in the list and the right one,
    // 5, is given; with 6 and 1 only the left end matches. With 0 and 1 neither does, and the 2 at
    // the head of the list is the answer.
    for (const Case& c : {Case{6, 5, 5}, Case{6, 1, 6}, Case{0, 1, 2}, Case{5, 6, 6}}) {
        table.G.LValue = c.L;
        table.G.RValue = c.R;
        EXPECT_EQ(D.find_what_is_playing_at("Bo", 3), c.expected) << c.L << "," << c.R;
    }
    // Only the asking seat's own record is read.
    EXPECT_EQ(D.find_what_is_playing_at("Ana", 3), -1);
    EXPECT_EQ(D.find_what_is_playing_at("Bo", 2), -1);
    EXPECT_EQ(D.find_what_is_playing_at("Bo", 4), -1);
    EXPECT_EQ(D.find_what_is_playing_at("Zed", 3), -1);
}

TEST_F(QueriesTest, ResetLeavesAPlayerThatAlwaysPasses) {
    D.reset();
    EXPECT_EQ(D.analyze("Ana", {"1:2"}, -1), (Move{-1, "left"}));
    EXPECT_EQ(D.find_what_is_playing_at("Ana", 0), -1);
    // Handing over the round again is enough to bring the player back; 1:2 can then open the empty
    // table.
    D.SetRoundControl(&table.G);
    EXPECT_EQ(D.analyze("Ana", {"1:2"}, -1).position, 0);
}

TEST_F(QueriesTest, EveryMoveSeesTheTableAsItIsNow) {
    // Five 4s down: 6:2 is the heaviest tile and goes. Once 3:4 is down too,
    // 2:4 is the last 4 out and 6:2 would show its 2 on the far end.
    table.markPlaced(0, {"0:4", "1:4", "4:4", "4:5", "4:6"});
    table.setEnds(4, 6, 6);
    table.G.FirstTile = "4:4";
    const TileNames hand = {"6:2", "6:1", "0:0"};
    EXPECT_EQ(D.analyze("Bo", hand, -1).position, 0);
    EXPECT_EQ(D.how_much_placed_for_value(4), 5);
    // Nothing tells D about this tile, so the changed answers show that it counts the table again
    // for each question.
    table.markPlaced(2, {"3:4"});
    EXPECT_EQ(D.how_much_placed_for_value(4), 6);
    EXPECT_EQ(D.how_many_tiles_left_for_player(2), 6);
    EXPECT_EQ(D.analyze("Bo", hand, -1).position, 1);
}

TEST_F(QueriesTest, DebugTracesTheMoveAndChangesNothingElse) {
    table.markPlaced(0, {"3:5"});
    table.setEnds(3, 5, 5);
    table.G.FirstTile = "3:5";
    engine::LogCapture log;
    const Move quiet = D.analyze("Bo", {"1:3", "0:0"}, -1);
    EXPECT_TRUE(log.lines().empty());
    D.debug = true;
    EXPECT_EQ(D.analyze("Bo", {"1:3", "0:0"}, -1), quiet);
    EXPECT_TRUE(log.contains("Bo level 2 turn 5 ends 3,5 hand [1:3 0:0] -> 1:3 left"));
    // 0:0 matches neither 3 nor 5, so this call has to trace a pass.
    D.analyze("Bo", {"0:0"}, -1);
    EXPECT_TRUE(log.contains("-> pass"));
}

TEST(EngineRandom, SameSeedSameOpenings) {
    // Each call builds a new table and generator, and no tile is ever placed, so all forty answers
    // are openings and only the seed can tell two lists apart. A single opening out of five tiles
    // could easily agree for two seeds.
    auto openings = [](std::uint64_t seed) {
        FakeTable table;
        table.wholeG.strategyLevel = 1;
        engine::Random random(seed);
        Dominoist D(table, random);
        std::vector<int> out;
        for (int i = 0; i < 40; ++i) {
            const int p = D.analyze("Ana", {"0:1", "2:3", "4:5", "6:6", "1:1"}, -1).position;
            EXPECT_GE(p, 0);
            EXPECT_LT(p, 5);
            out.push_back(p);
        }
        return out;
    };
    EXPECT_EQ(openings(7), openings(7));
    EXPECT_NE(openings(7), openings(8));
}
