#include <gtest/gtest.h>

#include "fake_table.h"

using namespace domino;
using domino::testing::FakeTable;

namespace {

struct FinderTest : ::testing::Test {
    FakeTable table;
    Dominoist D{table, nullptr};
    const ValueList most{0};
    const ValueList second{1};
};

}  // namespace

TEST_F(FinderTest, MissingOrEmptyListGivesNoTile) {
    table.setEnds(3, 5, 6);
    EXPECT_EQ(D.tile_finder(nullptr, "Bo", most, second, false, -1, false, false), -1);
    TileNames empty;
    EXPECT_EQ(D.tile_finder(&empty, "Bo", most, second, false, -1, false, false), -1);
    EXPECT_EQ(D.tile_finder(&empty, "Bo", most, second, true, 3, true, true), -1);
}

TEST_F(FinderTest, CloseDangerRemovesTheTileThatOpensTheLastOne) {
    // Six 4s are down, 2:4 is the last one out; ends 4 and 6. Playing 6:2
    // would show 2 on the far end, where the holder of 2:4 could block.
    table.markPlaced(0, {"0:4", "1:4", "3:4", "4:4", "4:5", "4:6"});
    table.setEnds(4, 6, 6);
    struct Case {
        TileNames possible;
        bool shall_close;
        TileNames after;
        int expected;
    };
    const std::vector<Case> cases = {
        {{"6:2", "6:3"}, false, {"6:3"}, 0},
        {{"6:3", "2:6", "6:0"}, false, {"6:3", "6:0"}, 1},  // 6:0 sheds on the top value
        {{"6:2"}, false, {"6:2"}, 0},                       // a lone tile stays
        {{"6:2", "6:3"}, true, {"6:2", "6:3"}, 1},          // blocking suits: no danger
    };
    for (const auto& c : cases) {
        TileNames possible = c.possible;
        const int k = D.tile_finder(&possible, "Bo", most, second, false, -1, false, c.shall_close);
        EXPECT_EQ(possible, c.after) << ::testing::PrintToString(c.possible);
        EXPECT_EQ(k, c.expected) << ::testing::PrintToString(c.possible);
    }
}

TEST_F(FinderTest, FirmSeatPlaysTheHigherEndDouble) {
    table.setEnds(3, 5, 6);
    TileNames possible = {"3:3", "5:5", "3:1"};
    EXPECT_EQ(D.tile_finder(&possible, "Bo", most, second, false, -1, true, false), 1);
    possible = {"3:3", "3:1"};
    EXPECT_EQ(D.tile_finder(&possible, "Bo", most, second, false, -1, true, false), 0);
}

TEST_F(FinderTest, LeadingSeatTriesEndDoublesFromTheFourthTurn) {
    table.setEnds(3, 5, 3);
    TileNames possible = {"5:5", "5:6"};
    EXPECT_EQ(D.tile_finder(&possible, "Bo", most, second, true, -1, false, false), 1);
    table.G.TileCount = 4;
    EXPECT_EQ(D.tile_finder(&possible, "Bo", most, second, true, -1, false, false), 0);
}

TEST_F(FinderTest, CoveringIsDroppedWhenTheValueIsNotAtAnEnd) {
    table.setEnds(3, 5, 6);
    const std::vector<std::pair<int, int>> cases = {{2, 1}, {3, 0}};
    for (auto [tapar, expected] : cases) {
        TileNames possible = {"2:3", "3:6"};
        EXPECT_EQ(D.tile_finder(&possible, "Bo", most, second, false, tapar, false, false),
                  expected)
            << "tapar " << tapar;
    }
}

TEST_F(FinderTest, ShowsThePartnersValue) {
    table.hands[1].playing_at[3] = {6};
    table.setEnds(3, 5, 6);
    table.markPlaced(3, {"0:2"});  // our side holds fewer tiles: blocking would suit
    TileNames possible = {"3:1", "5:6", "3:4"};
    EXPECT_TRUE(D.is_it_ok_to_close("Bo", possible, -1));
    EXPECT_EQ(D.tile_finder(&possible, "Bo", most, second, false, -1, false, false), 1);
    // Too early in the round for it: 3:1 sheds on the second value.
    table.G.TileCount = 3;
    EXPECT_EQ(D.tile_finder(&possible, "Bo", most, second, false, -1, false, false), 0);
    possible = {"3:1", "5:6", "3:6"};
    table.G.TileCount = 6;
    EXPECT_EQ(D.tile_finder(&possible, "Bo", most, second, false, -1, false, false), 2);
}

TEST_F(FinderTest, CloseWithoutATileCountsTeamsTiles) {
    struct Case {
        std::vector<std::string> oursPlaced, theirsPlaced;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{}, {}, false},
        {{"0:0", "0:1"}, {"1:1", "1:2"}, false},  // both sides hold 12
        {{"0:0", "0:1"}, {"1:1"}, true},
        {{"0:0"}, {"1:1", "1:2"}, false},
    };
    for (const auto& c : cases) {
        FakeTable t;
        Dominoist d(t, nullptr);
        for (std::size_t i = 0; i < c.oursPlaced.size(); ++i)
            t.markPlaced(i % 2 ? 3 : 1, {c.oursPlaced[i]});
        for (std::size_t i = 0; i < c.theirsPlaced.size(); ++i)
            t.markPlaced(i % 2 ? 2 : 0, {c.theirsPlaced[i]});
        EXPECT_EQ(d.is_it_ok_to_close("Bo", {"6:6"}, -1), c.expected);
    }
}

TEST_F(FinderTest, CloseWithATileWeighsThePipsLeftOut) {
    // 100 pips are down; closing with 6:3 leaves (168 - 100 - 9) / 2 = 29 to
    // win. The seat keeps its hand's pips less the tile: 28 is worth it, 29 not.
    table.markPlaced(0, {"6:6", "5:6", "4:6", "3:5", "2:6", "3:4", "2:5"});
    table.markPlaced(2, {"1:6", "3:3", "2:4", "1:5", "0:6", "2:2", "1:1"});
    ASSERT_EQ(D.how_many_total_points_placed(), 100);
    EXPECT_TRUE(D.is_it_ok_to_close("Bo", {"6:3", "5:5", "4:5", "4:4", "0:1"}, 0));
    EXPECT_FALSE(D.is_it_ok_to_close("Bo", {"6:3", "5:5", "4:5", "4:4", "0:2"}, 0));
    EXPECT_FALSE(D.is_it_ok_to_close("Bo", {"6:3"}, 3));  // no such position
}

TEST_F(FinderTest, CloseCountsADoubleOnANearlyDeadValueAsShed) {
    // Only 0:4 and 4:4 are out among the 4s, and 0:4 is the last 0 out.
    // 136 pips are down: closing with 0:4 leaves (168 - 136 - 4) / 2 = 14.
    table.markPlaced(0, {"1:4", "2:4", "3:4", "4:5", "4:6", "6:6", "5:6", "5:5"});
    table.markPlaced(2, {"0:0", "0:1", "0:2", "0:3", "0:5", "0:6", "1:1", "1:2", "1:3", "1:5",
                         "1:6", "2:2", "2:5", "2:6", "3:5"});
    ASSERT_EQ(D.how_many_total_points_placed(), 136);
    // Holding 4:4, which could never be played after, counts as shed:
    // 23 - 8 - 4 = 11 pips kept, below 14.
    EXPECT_TRUE(D.is_it_ok_to_close("Bo", {"0:4", "4:4", "3:3", "2:3"}, 0));
    // The same hand with 3:6 for the double keeps 20.
    EXPECT_FALSE(D.is_it_ok_to_close("Bo", {"0:4", "3:6", "3:3", "2:3"}, 0));
}

TEST(PartnerEstimate, BeliefsAboutThePartnerCountAgainstClosing) {
    // 127 pips are down; closing with 0:1 leaves (168 - 127 - 1) / 2 = 20.
    // The seat keeps 1:1, which it sheds (two 1s left out): its own pips
    // count 0. What the partner is believed to hold decides.
    struct Case {
        std::vector<int32_t> primary, secondary;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{}, {}, true},   {{6}, {}, false},  // 4:6, 5:6, 6:6 still out: 33 pips
        {{3}, {}, true},                     // every 3 is down: nothing to count
        {{}, {5}, false},                    // 0:5, 5:6 out: 16 / 2 per tile for seven tiles
        {{}, {3}, true},
    };
    for (const auto& c : cases) {
        FakeTable table;
        Dominoist D(table, nullptr);
        table.markPlaced(0, {"0:6", "1:6", "2:6", "3:6"});
        table.markPlaced(2, {"0:0", "0:2", "0:3", "0:4", "1:2", "1:3", "1:4", "1:5", "2:2", "2:3",
                             "2:4", "2:5", "3:3", "3:4", "3:5", "4:4", "4:5", "5:5"});
        ASSERT_EQ(D.how_many_total_points_placed(), 127);
        table.hands[1].playing_at[3] = c.primary;
        table.hands[1].secondary_playing_at[3] = c.secondary;
        EXPECT_EQ(D.is_it_ok_to_close("Bo", {"0:1", "1:1"}, 0), c.expected)
            << ::testing::PrintToString(c.primary) << ::testing::PrintToString(c.secondary);
    }
}

TEST_F(FinderTest, NextOpponentPassesOnlyWhenItHoldsFewerTiles) {
    table.setEnds(3, 5, 8);
    table.hands[1].playing_at[1] = {4};
    const TileNames possible = {"3:4", "5:0"};
    EXPECT_EQ(D.find_best_tile_to_make_nextPlayer_pass("Bo", possible, {3}, {}, -1), -1);
    table.markPlaced(2, {"6:6", "1:1"});  // Cy, next after Bo, holds 5 against 7
    EXPECT_EQ(D.find_best_tile_to_make_nextPlayer_pass("Bo", possible, {3}, {}, -1), 0);
    // Never a tile that shows the value the next opponent plays at.
    table.hands[1].playing_at[2] = {4};
    EXPECT_EQ(D.find_best_tile_to_make_nextPlayer_pass("Bo", possible, {3}, {}, -1), -1);
    // Covering the next opponent's end value is tried first, whatever the counts.
    table.hands[1].playing_at[2].clear();
    table.markPlaced(2, {"2:2"});
    table.markPlaced(1, {"0:0", "0:1", "0:2", "0:3"});
    EXPECT_EQ(D.find_best_tile_to_make_nextPlayer_pass("Bo", possible, {3}, {}, 3), 0);
}

TEST_F(FinderTest, PassRecordOfTheNextOpponent) {
    // Cy (next after Bo) passed when the ends were 3 and 5: it holds neither.
    // The first candidate showing one of them is chosen, "1:5" here.
    table.setEnds(3, 1, 9);
    const TileNames possible = {"1:4", "1:5", "3:6"};
    (*table.G.passed_at)["Cy"] = {3, 5};
    EXPECT_EQ(D.find_best_tile_to_make_nextPlayer_pass("Bo", possible, {0}, {}, -1), 1);
    // The seat's own record says nothing of the next opponent.
    table.G.passed_at->clear();
    (*table.G.passed_at)["Bo"] = {3, 5};
    EXPECT_EQ(D.find_best_tile_to_make_nextPlayer_pass("Bo", possible, {0}, {}, -1), -1);
    // A tile that fits both ends is taken from the record like any other.
    table.G.passed_at->clear();
    (*table.G.passed_at)["Cy"] = {3, 1, 5};
    table.setEnds(3, 1, 9);
    EXPECT_EQ(D.find_best_tile_to_make_nextPlayer_pass("Bo", {"3:1", "1:5"}, {0}, {}, -1), 0);
}

TEST_F(FinderTest, PassRecordGivesTheFirstCandidateShowingAPassedValue) {
    // Positions where the first candidate in list order showing a value the
    // next opponent (Cy) passed at differs from one that leaves both ends on
    // such values.
    struct Case {
        int L, R;
        TileNames possible;
        std::vector<int32_t> passed;
        int expected;
    };
    const std::vector<Case> cases = {
        {0, 3, {"0:6", "2:3", "3:4"}, {0, 4}, 0},
        {5, 1, {"5:5", "1:3", "1:1"}, {5, 3}, 0},
        {1, 5, {"1:3", "4:5"}, {1, 4}, 0},
        {1, 5, {"2:5", "1:6"}, {4}, -1},  // nothing shows 4: the later steps decide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.possible[0]);
        table.setEnds(c.L, c.R, 9);
        table.G.passed_at->clear();
        (*table.G.passed_at)["Cy"] = c.passed;
        EXPECT_EQ(D.find_best_tile_to_make_nextPlayer_pass("Bo", c.possible, {0}, {}, -1),
                  c.expected);
    }
}

TEST_F(FinderTest, SidePreferences) {
    struct Case {
        const char* what;
        int L, R;
        int me, partner, tapar;
        bool mano;
        TileNames placed;
        std::string tile;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"mano keeps its left value", 2, 5, 2, -1, -1, true, {}, "2:5", "right"},
        {"mano keeps its right value", 2, 5, 5, -1, -1, true, {}, "2:5", "left"},
        {"mano, own value nearly dead",
         2,
         5,
         2,
         -1,
         -1,
         true,
         {"0:2", "1:2", "2:2", "2:3", "2:4", "2:6"},
         "2:5",
         "left"},
        {"mano covers at the left", 2, 5, -1, -1, 2, true, {}, "2:5", "right"},
        {"mano covers at the right", 2, 5, -1, -1, 5, true, {}, "2:5", "left"},
        {"partner's left value kept", 2, 5, -1, 2, -1, false, {}, "2:5", "right"},
        {"partner's right value kept", 2, 5, -1, 5, -1, false, {}, "2:5", "left"},
        {"not mano covers the left", 2, 5, -1, -1, 2, false, {}, "2:5", "left"},
        {"not mano covers the right", 2, 5, -1, -1, 5, false, {}, "2:5", "right"},
        {"own value ignored without the lead", 2, 5, 2, -1, -1, false, {}, "2:5", "right"},
        {"default, tile shows the left value", 2, 5, -1, -1, -1, false, {}, "2:5", "right"},
        {"default, tile shows only the right value", 2, 5, -1, -1, -1, false, {}, "5:6", "left"},
        {"preference beats the default", 2, 5, -1, 5, -1, false, {}, "2:2", "left"},
    };
    for (const auto& c : cases) {
        FakeTable t;
        Dominoist d(t, nullptr);
        t.markPlaced(0, c.placed);
        t.setEnds(c.L, c.R, 3);
        if (c.me >= 0) t.hands[1].playing_at[1] = {c.me};
        if (c.partner >= 0) t.hands[1].playing_at[3] = {c.partner};
        const TileNames hand = {"0:0", c.tile};
        EXPECT_EQ(d.find_side("Bo", hand, 1, c.tapar, c.mano), c.expected) << c.what;
    }
}

TEST_F(FinderTest, SideWhenBlockingSuits) {
    // Own value 2 with six 2s down: with blocking in its favour the seat
    // plays on the far end and shows 2 on both ends.
    table.markPlaced(0, {"0:2", "1:2", "2:2", "2:3", "2:4", "2:6"});
    table.setEnds(2, 5, 6);
    table.hands[1].playing_at[1] = {2};
    const TileNames hand = {"2:5", "0:0"};
    ASSERT_TRUE(D.is_it_ok_to_close("Bo", hand, 0));
    EXPECT_EQ(D.find_side("Bo", hand, 0, -1, true), "right");
    table.G.TileCount = 3;  // before the fourth turn blocking is not weighed
    EXPECT_EQ(D.find_side("Bo", hand, 0, -1, true), "left");
}

TEST_F(FinderTest, LeadingSeatBuildsOnItsOwnValues) {
    table.setEnds(3, 5, 6);
    table.hands[1].playing_at[1] = {3};
    struct Case {
        ValueList most, second;
        int expected;
    };
    const std::vector<Case> cases = {
        {{1}, {}, 0},
        {{6}, {1}, 1},
        {{4}, {1, 6}, 0},  // the second values in their order
        {{4}, {2}, 1},     // nothing of its own: the heaviest goes
    };
    for (const auto& c : cases) {
        TileNames possible = {"3:1", "3:6", "5:0"};
        EXPECT_EQ(D.tile_finder(&possible, "Bo", c.most, c.second, true, -1, false, false),
                  c.expected)
            << ::testing::PrintToString(c.most) << ::testing::PrintToString(c.second);
    }
}
