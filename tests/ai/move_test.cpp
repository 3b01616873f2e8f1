#include <gtest/gtest.h>

#include "fake_table.h"

using namespace domino;
using domino::testing::FakeTable;

namespace {

struct MoveTest : ::testing::Test {
    FakeTable table;
    int draws = 0;
    Dominoist D{table, [this](int count) {
                    ++draws;
                    return count - 1;
                }};
};

}  // namespace

TEST(CountValues, TopAndSecondCounts) {
    struct Case {
        TileNames hand;
        ValueList most, second;
    };
    const std::vector<Case> cases = {
        {{"0:0", "0:1", "1:1", "2:3", "4:5", "5:6", "6:6"}, {0, 1, 5, 6}, {2, 3, 4}},
        // Counts rising towards the top leave the second count at 0: every
        // value below the top is second, absent ones included.
        {{"6:6", "5:6", "4:6"}, {6}, {0, 1, 2, 3, 4, 5}},
        {{"0:1", "1:1", "0:0", "1:2"}, {1}, {0, 2}},
        {{}, {0, 1, 2, 3, 4, 5, 6}, {}},
    };
    for (const auto& c : cases) {
        const auto hv = Dominoist::countValues(c.hand);
        EXPECT_EQ(hv.most_frequent, c.most) << ::testing::PrintToString(c.hand);
        EXPECT_EQ(hv.second_frequent, c.second) << ::testing::PrintToString(c.hand);
    }
    const auto hv = Dominoist::countValues({"0:0", "0:1", "1:1", "2:3", "4:5", "5:6", "6:6"});
    EXPECT_EQ(hv.frequencies, (Frequencies{2, 2, 1, 1, 1, 2, 2}));
}

TEST_F(MoveTest, OpeningChoice) {
    struct Case {
        TileNames hand;
        int expected;
    };
    const std::vector<Case> cases = {
        // One most frequent value (1): the first candidate sets max to 5; 1:2
        // has the larger count (3) but 3 is not above the pip value 5.
        {{"1:5", "1:2", "1:3", "1:4", "2:2", "2:3", "0:0"}, 0},
        // One most frequent value (6): 6:2 replaces 6:1 because the count of 2
        // (3) is above the pip value held (1).
        {{"6:1", "6:2", "6:3", "6:4", "2:2", "2:3", "5:5"}, 1},
        // Four most frequent values whose counts tie: the heaviest candidate.
        {{"0:0", "0:1", "1:1", "2:3", "4:5", "5:6", "6:6"}, 6},
        // Two most frequent values with equal counts: the tie drops the
        // choice by count and the heaviest candidate (5:5) goes.
        {{"3:5", "3:3", "5:5", "0:1", "2:4", "3:6", "5:0"}, 2},
    };
    for (const auto& c : cases) {
        table.hands[1] = Hand{};
        const auto hv = Dominoist::countValues(c.hand);
        EXPECT_EQ(D.find_best_tile_to_open("Bo", c.hand, hv.frequencies, hv.most_frequent,
                                           hv.second_frequent),
                  (Move{c.expected, "left"}))
            << ::testing::PrintToString(c.hand);
    }
}

TEST_F(MoveTest, OpeningRecordsTheSeatsValuesEveryTime) {
    const TileNames hand = {"0:0", "1:1", "2:3", "2:4", "3:5", "4:6", "5:6"};
    const auto hv = Dominoist::countValues(hand);
    ASSERT_EQ(hv.most_frequent, (ValueList{2, 3, 4, 5, 6}));
    for (int call = 0; call < 2; ++call)
        D.find_best_tile_to_open("Cy", hand, hv.frequencies, hv.most_frequent, hv.second_frequent);
    EXPECT_EQ(table.hands[2].playing_at[2], (std::vector<int32_t>{2, 3, 4, 5, 6, 2, 3, 4, 5, 6}));
    // No tile joins two most frequent values: the second values, each once.
    EXPECT_EQ(table.hands[2].secondary_playing_at[2], (std::vector<int32_t>{0, 1}));
    for (int seat : {0, 1, 3}) EXPECT_TRUE(table.hands[2].playing_at[seat].empty());
}

TEST_F(MoveTest, OpeningIsChosenAlikeAfterAnyHistoryOfTheSeat) {
    // The values a seat played at in earlier openings stay in its list, each
    // as often as it was recorded (many rounds, many games), and the doubles
    // of the listed values weigh in the choice. Whatever came before, the
    // values of this hand end the list, and the choice is the hand's own.
    // Three hands: both most frequent values at or above their count (3)
    // with their doubles held; one value whose count (4) is above its
    // double; one double below the count and one above.
    const TileNames bothAbove = {"3:5", "3:3", "5:5", "0:1", "2:4", "3:6", "5:0"};
    const TileNames below = {"1:1", "1:2", "1:3", "1:4", "0:2", "0:3", "0:4"};
    const TileNames mixed = {"2:2", "2:5", "5:5", "2:6", "5:1", "0:3", "4:6"};
    std::vector<int32_t> long_history;
    for (int round = 0; round < 500; ++round) long_history.push_back((round * 5) % 7);
    struct Case {
        const TileNames* hand;
        std::vector<int32_t> played;
        int expected;
    };
    const std::vector<Case> cases = {
        {&bothAbove, {}, 2},
        {&bothAbove, {5, 5, 5, 5}, 2},
        {&bothAbove, {0, 1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1, 0}, 2},
        {&bothAbove, long_history, 2},
        {&below, {}, 3},
        {&below, {1, 1, 1, 1, 1, 1}, 3},
        {&below, {0, 2, 4, 6}, 3},
        {&below, long_history, 3},
        {&mixed, {}, 2},
        {&mixed, {5}, 2},
        {&mixed, {2, 2, 2}, 2},
        {&mixed, {5, 2, 6, 6, 5}, 2},
        {&mixed, {2, 6, 2, 6, 2}, 2},
        // Values that are no pips match no double.
        {&mixed, {-1, 7, 5, 9}, 2},
        {&mixed, long_history, 2},
    };
    for (const auto& c : cases) {
        const auto hv = Dominoist::countValues(*c.hand);
        table.hands[1] = Hand{};
        table.hands[1].playing_at[1] = c.played;
        EXPECT_EQ(D.find_best_tile_to_open("Bo", *c.hand, hv.frequencies, hv.most_frequent,
                                           hv.second_frequent),
                  (Move{c.expected, "left"}))
            << ::testing::PrintToString(*c.hand) << " after " << c.played.size() << " values";
        std::vector<int32_t> grown = c.played;
        grown.insert(grown.end(), hv.most_frequent.begin(), hv.most_frequent.end());
        EXPECT_EQ(table.hands[1].playing_at[1], grown);
    }
}

TEST_F(MoveTest, AnEmptyLineIsAlwaysOpened) {
    // No candidate for the opening: the heaviest tile is played instead of a
    // pass that would leave the round without a first tile.
    const TileNames hand = {"0:0", "1:1", "2:3", "2:4", "3:5", "4:6", "5:6"};
    const auto hv = Dominoist::countValues(hand);
    EXPECT_EQ(
        D.find_best_tile_to_open("Ana", hand, hv.frequencies, hv.most_frequent, hv.second_frequent)
            .position,
        -1);
    table.hands[0] = Hand{};
    EXPECT_EQ(D.analyze("Ana", hand, -1), (Move{6, "left"}));
    EXPECT_EQ(D.analyze("Ana", {"6:5", "3:2", "4:4"}, -1).position, 2);
    // An empty hand still has nothing to play.
    EXPECT_EQ(D.analyze("Ana", {}, -1).position, -1);
}

TEST_F(MoveTest, ForcedDoubleSixOpensTheFirstRound) {
    struct Case {
        std::string rules;
        int roundsCount;
        int level;
        TileNames hand;
        int expected;
    };
    const TileNames with66 = {"0:1", "2:3", "1:1", "4:5", "6:6", "0:2", "3:3"};
    const TileNames without66 = {"0:0", "1:1", "2:3", "2:4", "3:5", "4:6", "5:6"};
    const std::vector<Case> cases = {
        {"MX", 0, 2, with66, 4},
        {"MX", -1, 2, with66, 4},
        {"CO", 0, 1, with66, 4},
        // The seat without the double does not lead; nothing is made up for it.
        {"MX", 0, 2, without66, -1},
        {"MX", 0, 1, without66, -1},
        // Later rounds and rule sets without the rule open freely.
        {"FID", 0, 1, without66, 6},  // the draw gives the last position
        {"MX", 1, 1, with66, 6},
        {"MX", 1, 2, without66, 6},
    };
    for (const auto& c : cases) {
        table.rules = c.rules;
        table.wholeG.RoundsCount = c.roundsCount;
        table.wholeG.strategyLevel = c.level;
        table.hands[3] = Hand{};
        EXPECT_EQ(D.analyze("Di", c.hand, -1), (Move{c.expected, "left"}))
            << c.rules << " round " << c.roundsCount << " level " << c.level;
    }
}

TEST_F(MoveTest, AnalyzeAsksForTheLeaderOnlyWhileTheLineIsEmpty) {
    std::vector<int> fixed;
    table.onChooseLeader = [&](const std::string& player, const TileNames& hand, int f) {
        EXPECT_EQ(player, "Bo");
        EXPECT_EQ(hand.size(), 2u);
        fixed.push_back(f);
    };
    D.analyze("Bo", {"1:2", "3:4"}, -1);
    D.analyze("Bo", {"1:2", "3:4"}, 2);
    table.setEnds(1, 4, 1);
    D.analyze("Bo", {"1:2", "3:4"}, -1);
    EXPECT_EQ(fixed, (std::vector<int>{-1, 2}));
}

TEST_F(MoveTest, LevelsAndUnknownLevel) {
    table.setEnds(3, 5, 2);
    table.wholeG.strategyLevel = 1;
    EXPECT_EQ(D.analyze("Bo", {"0:0", "5:1", "3:2"}, -1), (Move{2, "left"}));
    EXPECT_EQ(D.analyze("Bo", {"0:0", "5:1"}, -1), (Move{1, "right"}));
    EXPECT_EQ(D.analyze("Bo", {"0:0", "1:1"}, -1), (Move{-1, "right"}));
    table.wholeG.strategyLevel = 3;
    EXPECT_EQ(D.analyze("Bo", {"0:0", "5:1", "3:2"}, -1), (Move{-1, "left"}));
    table.wholeG.strategyLevel = 2;
    EXPECT_EQ(D.analyze("Zed", {"5:1"}, -1).position, -1);
}

TEST_F(MoveTest, SingleCandidateSides) {
    table.markPlaced(0, {"3:5"});
    table.setEnds(3, 5, 5);
    table.G.FirstTile = "3:5";
    EXPECT_EQ(D.analyze("Bo", {"0:0", "1:3", "2:2"}, -1), (Move{1, "left"}));
    EXPECT_EQ(D.analyze("Bo", {"0:0", "2:2", "5:1"}, -1), (Move{2, "right"}));
}

TEST_F(MoveTest, BothEndsTheSameValueHaveOnlyALeftList) {
    table.markPlaced(0, {"4:5", "4:6", "5:6"});
    table.setEnds(4, 4, 5);
    table.G.FirstTile = "5:6";
    const TileNames hand = {"4:1", "4:4", "2:3"};
    const Move move = D.analyze("Bo", hand, -1);
    // Both 4:1 and 4:4 are candidates on the left; the end double is preferred.
    EXPECT_EQ(move, (Move{1, "left"}));
}

TEST_F(MoveTest, SecondSeatThatCannotAnswerLosesTheLead) {
    struct Case {
        int orderPosition;
        int tileCount;
        bool lost;
    };
    for (const Case& c : {Case{1, 1, true}, Case{1, 2, false}, Case{2, 1, false}}) {
        table.wholeG.playersOrder = {"Ana", "Bo", "Cy", "Di"};
        std::swap(table.wholeG.playersOrder[1], table.wholeG.playersOrder[c.orderPosition]);
        table.hands[1] = Hand{};
        table.hands[1].mano = true;
        table.setEnds(6, 6, c.tileCount);
        table.G.FirstTile = "6:6";
        EXPECT_EQ(D.analyze("Bo", {"0:1", "2:3"}, -1), (Move{-1, "left"}));
        EXPECT_EQ(table.hands[1].mano_lost, c.lost) << c.orderPosition << " " << c.tileCount;
    }
}

TEST_F(MoveTest, FirmSeatClosesWithTheJoiningTileOnTheFarEnd) {
    // Five tiles of 2 are down; the seat holds the other two, one of them
    // the joining tile 2:5. Blocking suits it: 2:5 goes on the right, so 2
    // shows on both ends.
    table.markPlaced(0, {"0:2", "1:2"});
    table.markPlaced(2, {"2:3", "2:4"});
    table.markPlaced(3, {"2:6"});
    table.setEnds(2, 5, 5);
    table.G.FirstTile = "2:3";
    table.G.LastTile = "2:6";
    const TileNames hand = {"2:5", "2:2", "0:0", "0:1"};
    table.deal(1, hand);
    EXPECT_TRUE(D.is_it_ok_to_close("Bo", hand, 0));
    EXPECT_EQ(D.analyze("Bo", hand, -1), (Move{0, "right"}));
    // Firm on the right instead (mirror): the joining tile goes on the left.
    table.setEnds(5, 2, 5);
    EXPECT_EQ(D.analyze("Bo", hand, -1), (Move{0, "left"}));
}

TEST_F(MoveTest, FirmSeatThatShouldNotCloseLeadsFromTheOtherEndWithoutTheJoiningTile) {
    // Bo holds the last two 2s (2:2 and the joining tile 2:5) but blocking
    // now would cost it: 31 pips would stay out against the 40 it keeps. It
    // plays from the 5 end instead, the joining tile taken out of that list;
    // the answer is the hand position of the tile chosen from the shortened
    // list (5:6, by the shedding step on the second value 6).
    table.markPlaced(0, {"0:2", "0:3", "0:4", "0:5", "0:6"});
    table.markPlaced(1, {"1:2"});
    table.markPlaced(2, {"1:3", "1:4", "1:6", "2:3", "2:4"});
    table.markPlaced(3, {"2:6", "3:3", "3:4", "3:6", "4:4", "4:6"});
    table.setEnds(2, 5, 17);
    const TileNames hand = {"2:5", "2:2", "6:6", "5:6", "4:5", "3:5"};
    table.deal(1, hand);
    table.deal(0, {"1:5", "5:5"});
    table.deal(2, {"0:0", "0:1"});
    table.deal(3, {"1:1"});
    ASSERT_FALSE(D.is_it_ok_to_close("Bo", hand, 0));
    EXPECT_EQ(D.analyze("Bo", hand, -1), (Move{3, "left"}));
    // With the joining tile left in, the same search would have played it.
    TileNames withJoining = {"2:5", "5:6", "4:5", "3:5"};
    const auto hv = Dominoist::countValues(hand);
    EXPECT_EQ(D.tile_finder(&withJoining, "Bo", hv.most_frequent, hv.second_frequent, true, -1,
                            true, false),
              0);
}

TEST(FirmOnBothEnds, HigherDoubleThenTheEndThatIsDead) {
    struct Case {
        std::vector<std::string> placed;
        TileNames hand;
        Move expected;
    };
    const std::vector<Case> cases = {
        // Every 1 and every 3 still out is in the hand, both doubles too.
        {{"0:1", "1:2", "1:4", "1:5", "1:6", "0:3", "2:3", "3:4", "3:5", "3:6"},
         {"1:3", "1:1", "3:3"},
         {2, "left"}},
        {{"0:1", "1:2", "1:4", "1:5", "1:6", "0:3", "2:3", "3:4", "3:5", "3:6", "3:3"},
         {"1:1", "1:3"},
         {0, "left"}},
        // No double: the joining tile, on the left when only the left value is dead.
        {{"0:1", "1:1", "1:2", "1:4", "1:5", "1:6", "2:3", "3:3", "3:4", "3:5", "3:6"},
         {"1:3", "0:3"},
         {0, "left"}},
        {{"0:1", "1:1", "1:2", "1:4", "1:5", "1:6", "0:3", "2:3", "3:3", "3:4", "3:5", "3:6"},
         {"1:3", "4:4"},
         {0, "right"}},
    };
    for (const auto& c : cases) {
        FakeTable table;
        Dominoist D(table, nullptr);
        table.markPlaced(0, c.placed);
        table.setEnds(1, 3, 11);
        table.G.FirstTile = "1:2";
        EXPECT_EQ(D.analyze("Bo", c.hand, -1), c.expected) << ::testing::PrintToString(c.hand);
    }
}

TEST(ValueToCover, EarlyInTheRoundFromTheFirstAndLastTiles) {
    // Cy (seat 2) moves at turn 2 with ends 3 and 6 and holds 3:1 and 6:0.
    // Covering the left end plays 3:1; covering the right end, or nothing
    // to cover, plays 6:0.
    struct Case {
        const char* what;
        std::string first;
        int firstOwner;
        std::string last;
        int lastOwner;
        int expected;
    };
    const std::vector<Case> cases = {
        {"partner opened, opponent answered 5:6 on its 5", "3:5", 0, "5:6", 1, 1},
        {"partner placed both tiles", "3:5", 0, "5:6", 0, 1},
        {"opponent opened with the right end value", "3:6", 1, "3:6", 1, 1},
        {"opponent opened, right end not one of its pips", "3:5", 3, "5:6", 1, 0},
    };
    for (const auto& c : cases) {
        FakeTable table;
        Dominoist D(table, nullptr);
        table.markPlaced(c.firstOwner, {c.first});
        table.markPlaced(c.lastOwner, {c.last});
        table.setEnds(3, 6, 2);
        table.G.FirstTile = c.first;
        table.G.LastTile = c.last;
        EXPECT_EQ(D.analyze("Cy", {"3:1", "6:0"}, -1), (Move{c.expected, "left"})) << c.what;
    }
}

TEST(BadInput, NamesThatAreNotTilesNeverMatch) {
    FakeTable table;
    Dominoist D(table, nullptr);
    table.setEnds(-1, -1, 3);
    table.wholeG.strategyLevel = 1;
    EXPECT_EQ(D.analyze("Bo", {"x", "", "9"}, -1).position, -1);
    table.wholeG.strategyLevel = 2;
    table.setEnds(3, 5, 6);
    table.G.FirstTile = "3:5";
    EXPECT_EQ(D.analyze("Bo", {"x", "3:", ":5", "3:1"}, -1), (Move{3, "left"}));
}

TEST(GeneralCase, RowsChooseTheListAndTheSide) {
    // Bo holds 2:0 for the left end (2) and 5:1 for the right end (5); left
    // alone, the finder would shed the heavier 5:1 on the left.
    struct Case {
        const char* what;
        bool mano;
        int me, partner, tapar;
        std::vector<std::string> placed;
        Move expected;
    };
    const std::vector<Case> cases = {
        {"1: leading, own value on the left", true, 2, -1, -1, {}, {1, "right"}},
        {"2: leading, own value on the right", true, 5, -1, -1, {}, {0, "left"}},
        {"3: leading, no own value", true, -1, -1, -1, {}, {1, "left"}},
        {"4: partner's value on the left", false, -1, 2, -1, {}, {1, "right"}},
        {"5: partner's value on the right", false, -1, 5, -1, {}, {0, "left"}},
        {"6: cover the left end", false, -1, -1, 2, {}, {0, "left"}},
        {"7: cover the right end", false, -1, -1, 5, {}, {1, "left"}},
        {"8: one 2 left out of the hand",
         false,
         -1,
         -1,
         -1,
         {"1:2", "2:2", "2:3", "2:4", "2:6"},
         {1, "right"}},
        {"9: one 5 left out of the hand",
         false,
         -1,
         -1,
         -1,
         {"0:5", "2:5", "3:5", "4:5", "5:5"},
         {0, "left"}},
        {"10: nothing known", false, -1, -1, -1, {}, {1, "left"}},
    };
    for (const auto& c : cases) {
        FakeTable table;
        Dominoist D(table, nullptr);
        table.markPlaced(0, {"3:4"});
        table.markPlaced(2, c.placed);
        table.setEnds(2, 5, 6);
        table.G.FirstTile = "3:4";
        table.hands[1].mano = c.mano;
        if (c.me >= 0) table.hands[1].playing_at[1] = {c.me};
        if (c.partner >= 0) table.hands[1].playing_at[3] = {c.partner};
        if (c.tapar >= 0) table.hands[1].playing_at[2] = {c.tapar};  // Cy plays after Bo
        EXPECT_EQ(D.analyze("Bo", {"2:0", "5:1", "3:3"}, -1), c.expected) << c.what;
    }
}
