/*
 * Checks the scoring functions on small inputs built by hand, with no game being played. Most of
 * the round tests fill in a tally, pass it to resolveRound with a table for a named rule set and
 * the earlier rounds, and compare the outcome's winner, points and message. The others cover the
 * neighbouring steps: the clock, the order in which hands are laid down, the end of the game, the
 * score rows and the closing texts. The tests share helpers but no changing state, so they can run
 * in any order.
 */
#include "game/round_scoring.h"

#include <gtest/gtest.h>

#include "game/rules.h"

namespace domino {
namespace {

// Takes the place of the text lookup and puts the key in angle brackets, so an expected message
// shows which keys were asked for and where the literal spaces fall.
std::string keyOnly(std::string_view k) {
    return "<" + std::string(k) + ">";
}

// Only keys of built-in sets work, since the result of find is dereferenced unchecked.
Rule ruleOf(const std::string& key) {
    return *RuleSets::named().find(key);
}

// Seats 0 and 2, Ana and North, play for Gold, the local team; seats 1 and 3 play for Blue. Tests
// vary only the rule set.
ScoringTable soloTable(const std::string& key) {
    ScoringTable t;
    t.rule = ruleOf(key);
    t.players = {"Ana", "East", "North", "West"};
    t.teams = {"Gold", "Blue"};
    t.localTeam = "Gold";
    return t;
}

// Minutes are not folded into hours, so 6000 seconds reads 100:00, and a negative time shows as
// zero.
TEST(FormatTimer, MinutesAndSecondsWithTwoDigits) {
    struct Case {
        int64_t s;
        const char* text;
    } cases[] = {{0, "00:00"},   {75, "01:15"},    {25, "00:25"}, {10, "00:10"},
                 {599, "09:59"}, {6000, "100:00"}, {-1, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(formatTimer(c.s), c.text) << c.s;
}

// Each level takes one second off the base: 30 at level 5 leaves 25. Level 40 counts as 20 and
// leaves 10.
TEST(ChronoStartTicks, LevelCountsAtMostTwenty) {
    EXPECT_EQ(formatTimer(chronoStartTicks(30, 5)), "00:25");
    EXPECT_EQ(formatTimer(chronoStartTicks(30, 40)), "00:10");
    EXPECT_EQ(chronoStartTicks(30, 20), 10);
    EXPECT_EQ(chronoStartTicks(30, 0), 30);
}

// The part of a drop step that the tests compare row by row; the position is checked separately.
struct PlanRow {
    int seat;
    bool justDrop;
    bool last;
};

std::vector<PlanRow> rows(const std::vector<DropStep>& plan) {
    std::vector<PlanRow> out;
    for (const auto& s : plan) out.push_back({s.seat, s.justDrop, s.lastPlayer});
    return out;
}

void expectPlan(const std::vector<DropStep>& plan, std::vector<PlanRow> want) {
    auto got = rows(plan);
    // Stops the helper before a plan of the wrong length is indexed out of range. It ends only the
    // helper, and the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].seat, want[i].seat) << i;
        EXPECT_EQ(got[i].justDrop, want[i].justDrop) << i;
        EXPECT_EQ(got[i].last, want[i].last) << i;
        EXPECT_EQ(plan[i].position >= 0, true);
    }
}

// Seat 1 keeps its row although it has no tiles left, unlike the winner in the next test, who is
// left out when own points count.
TEST(DropPlan, WinnerSideOnlyLaidDownWithoutOwnPoints) {
    const int left[4] = {3, 0, 2, 4};
    // Seat 1 won: 1 and 3 only dropped, 2 then 0 counted, 0 last.
    expectPlan(dropPlan(1, false, false, left),
               {{1, true, false}, {2, false, false}, {3, true, false}, {0, false, true}});
}

// Seat 0 has emptied its hand, so the plan starts at seat 1 and the last mark falls on seat 3.
TEST(DropPlan, OwnPointsCountsEveryHandStillHoldingTiles) {
    const int left[4] = {0, 2, 5, 1};
    expectPlan(dropPlan(0, false, true, left),
               {{1, false, false}, {2, false, false}, {3, false, true}});
}

// Seat 1 and its partner 3 come first, then 2 and 0. Positions number the rows from 0 in plan
// order, not by seat.
TEST(DropPlan, BlockedCountsAllFourWinnerSideFirst) {
    const int left[4] = {2, 1, 3, 1};
    auto plan = dropPlan(1, true, false, left);
    expectPlan(plan, {{1, false, false}, {3, false, false}, {2, false, false}, {0, false, true}});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plan[i].position, i);
}

// A blocked round with 12 pips left on each side, under every rule set: who
// wins, what it scores and what the entry credits. The local seat opened the
// round (seat 0) and east blocked it (seat 1).
TEST(ResolveRound, BlockedTieUnderEachRuleSet) {
    // On equal pips MX gives the round to the opener, seat 0, and CO to the blocker, seat 1, for
    // 12 points each. UN also picks the blocker but scores both sides, 12 + 12 = 24. FID has no
    // winner and scores 0, yet the entry still carries the local team's name.
    struct Case {
        const char* rules;
        bool hasWinner;
        int winner;
        bool winnerIsUs;
        const char* lastWinner;
        int points;
        const char* team;
        int credited;
        const char* message;
    } cases[] = {
        {"MX", true, 0, true, "Ana", 12, "Gold", 12, "<WhyFirstTeamWins>: Gold "},
        {"CO", true, 1, false, "East", 12, "Blue", 12, "<WhyLastTeamWins>: Blue "},
        {"FID", false, -1, false, "----", 0, "Gold", 0, "<no_winner>"},
        // Nobody wins: the sum shows the local team's pips, the entry credits nothing.
        {"VE", false, -1, false, "----", 12, "Gold", 0, "<no_winner>"},
        {"UN", true, 1, false, "East", 24, "Blue", 24, "<WhyLastTeamWins>: Blue "},
    };
    for (const auto& c : cases) {
        RoundTally t;
        t.blocked = true;
        t.winnerSeat = 1;
        t.ourPoints = 12;
        t.theirPoints = 12;
        t.firstTileSeat = 0;
        t.lastTileSeat = 1;
        auto out = resolveRound(t, soloTable(c.rules), {}, keyOnly);
        EXPECT_EQ(out.hasWinner, c.hasWinner) << c.rules;
        EXPECT_EQ(out.winner, c.winner) << c.rules;
        EXPECT_EQ(out.winnerIsUs, c.winnerIsUs) << c.rules;
        // The fallback differs from the dashes used for a round without a winner, so a value that
        // was never set fails the comparison.
        EXPECT_EQ(out.lastWinner.value_or("null"), c.lastWinner) << c.rules;
        EXPECT_EQ(out.points, c.points) << c.rules;
        EXPECT_EQ(out.winningTeam, c.team) << c.rules;
        EXPECT_EQ(out.creditedPoints, c.credited) << c.rules;
        EXPECT_EQ(out.message, c.message) << c.rules;
    }
}

TEST(ResolveRound, BlockedOnPipsFewerWinsAndEastIsCredited) {
    // Local team holds 12, the others 9: the others win whoever blocked.
    for (int blocker : {0, 1, 2, 3}) {
        // The message speaks of the blocker's team and not of the winner's: with seats 1 and 3 it
        // says Blue wins, with 0 and 2 that Gold loses. The credited player is East even when West
        // blocked.
        RoundTally t;
        t.blocked = true;
        t.winnerSeat = blocker;
        t.ourPoints = 12;
        t.theirPoints = 9;
        t.firstTileSeat = 2;
        t.lastTileSeat = blocker;
        auto out = resolveRound(t, soloTable("VE"), {}, keyOnly);
        EXPECT_FALSE(out.winnerIsUs);
        EXPECT_EQ(out.lastWinner.value_or(""), "East");
        EXPECT_EQ(out.points, 12);  // the losers' pips, VE has no own points
        EXPECT_EQ(out.winningTeam, "Blue");
        const bool blockerWon = blocker % 2 == 1;
        const std::string team = blockerWon ? "Blue" : "Gold";
        EXPECT_EQ(out.message,
                  "<notification_team>  " + team + " " + (blockerWon ? "<wins>" : "<loses>") + " ");
        // FID counts the winners' own pips too, so the same tally gives 12 + 9 = 21.
        auto fid = resolveRound(t, soloTable("FID"), {}, keyOnly);
        EXPECT_EQ(fid.points, 21);
    }
}

TEST(ResolveRound, AgainOnlyWhenTheSameOutcomeRepeats) {
    RoundTally won;
    won.winnerSeat = 2;
    won.points = 30;
    won.lastTileSeat = 2;
    const auto table = soloTable("FID");
    // The history entry names the team credited with the previous round. Gold won that one and
    // wins this one, so the message adds the word for again; after a Blue round, or with no
    // history, it does not.
    EXPECT_EQ(resolveRound(won, table, {{"Gold", 10, "00:40"}}, keyOnly).message,
              "<notification_team>  Gold <wins> <again>.");
    EXPECT_EQ(resolveRound(won, table, {{"Blue", 10, "00:40"}}, keyOnly).message,
              "<notification_team>  Gold <wins> ");
    EXPECT_EQ(resolveRound(won, table, {}, keyOnly).message, "<notification_team>  Gold <wins> ");

    // Blocked by west (Blue), who loses; Blue lost the previous round too.
    RoundTally blocked;
    blocked.blocked = true;
    blocked.winnerSeat = 3;
    blocked.ourPoints = 4;
    blocked.theirPoints = 9;
    blocked.lastTileSeat = 3;
    // Gold wins on pips, 4 against 9, so the message is about Blue losing. A previous round
    // credited to Gold means Blue lost that one too, which makes it a repeat.
    EXPECT_EQ(resolveRound(blocked, table, {{"Gold", 10, ""}}, keyOnly).message,
              "<notification_team>  Blue <loses> <again>.");
    EXPECT_EQ(resolveRound(blocked, table, {{"Blue", 10, ""}}, keyOnly).message,
              "<notification_team>  Blue <loses> ");
}

// The tally names seat 2, not the local seat, and the round still counts as ours: North is
// recorded as the winner and Gold is credited with all 17 points.
TEST(ResolveRound, DominoByPartnerCreditsLocalTeam) {
    RoundTally t;
    t.winnerSeat = 2;
    t.points = 17;
    auto out = resolveRound(t, soloTable("VE"), {}, keyOnly);
    EXPECT_TRUE(out.winnerIsUs);
    EXPECT_EQ(out.winner, 2);
    EXPECT_EQ(out.lastWinner.value_or(""), "North");
    EXPECT_EQ(out.creditedPoints, 17);
    EXPECT_EQ(out.winningTeam, "Gold");
}

// Reaching the target is not enough: under FID 200 plays on and 201 ends the game. Either team's
// score can end it. For zapato the flag picks the losing score, the second one when true and the
// first when false, and that score must be 0.
TEST(GameEnd, TeamNeedsMoreThanTheTarget) {
    EXPECT_FALSE(gameIsOver(200, 10, ruleOf("FID").maxPoints));
    EXPECT_TRUE(gameIsOver(201, 10, ruleOf("FID").maxPoints));
    EXPECT_TRUE(gameIsOver(0, 50, ruleOf("UN").maxPoints));
    EXPECT_FALSE(gameIsOver(100, 40, 100));
    EXPECT_TRUE(gameIsOver(101, 40, 100));
    EXPECT_TRUE(isZapato(120, 0, true));
    EXPECT_FALSE(isZapato(120, 35, true));
    EXPECT_TRUE(isZapato(0, 200, false));
}

TEST(ScoreRows, RoundRowFieldsAndSpacedColons) {
    // The row number is the count of entries, and the time is that of the newest one, here 00:50,
    // with spaces put round its colon. Gold's 20 and Blue's 35 appear as running totals.
    std::vector<Loosers> lost = {{"Gold", 20, "01:15"}, {"Blue", 35, "00:50"}};
    EXPECT_EQ(roundScoreRow(lost, {"Gold", "Blue"}, std::string("East")),
              "2.-|0|-|20|35|-|35|East|00 : 50");
    lost.push_back({"Gold", 0, "02:03"});
    EXPECT_EQ(roundScoreRow(lost, {"Gold", "Blue"}, std::string("----")),
              "3.-|0|-|20|0|-|35|----|02 : 03");
    // A missing winner prints the same dashes as a winner recorded as dashes.
    EXPECT_EQ(roundScoreRow(lost, {"Gold", "Blue"}, std::nullopt),
              "3.-|0|-|20|0|-|35|----|02 : 03");
}

TEST(ScoreRows, FinalRowAndWinnerOnEqualTotals) {
    std::vector<Loosers> lost = {{"Gold", 120, "01:00"}, {"Blue", 40, "00:30"}};
    auto t = finalTotals(lost, {"Gold", "Blue"});
    EXPECT_EQ(t.team0, 120);
    EXPECT_EQ(t.team1, 40);
    EXPECT_EQ(t.winningTeam, "Gold");
    EXPECT_EQ(finalScoreRow(t, "12:05"), "Total|||120|||40|Gold|12 : 05");
    // On equal totals the second team is named, so the order of the team list matters.
    auto tie = finalTotals({{"Gold", 50, ""}, {"Blue", 50, ""}}, {"Gold", "Blue"});
    EXPECT_EQ(tie.winningTeam, "Blue");
}

// The zapato title takes precedence over the loser's title. The spacing is part of the expected
// text: one space before the team here, two in the round messages.
TEST(FinalTexts, TitleAndMessage) {
    auto won = finalTexts(false, "Gold", "Gold", keyOnly);
    EXPECT_EQ(won.title, "<winner>");
    EXPECT_EQ(won.message, "<notification_team> Gold <wins> <this_game>");
    EXPECT_EQ(finalTexts(false, "Blue", "Gold", keyOnly).title, "<looser>");
    EXPECT_EQ(finalTexts(true, "Blue", "Gold", keyOnly).title, "<zapato>");
    EXPECT_EQ(newLevelLine(12, keyOnly), "\n<you_are_now_on> <statistics_level_title>  12");
}

// Each tint spans ten levels, so 45 and 49 share the fifth band, and 50 falls back to white.
TEST(LevelTint, BandsOfTen) {
    struct Case {
        int level;
        LevelTint tint;
    } cases[] = {{0, LevelTint::White}, {9, LevelTint::White},  {10, LevelTint::Gold},
                 {19, LevelTint::Gold}, {20, LevelTint::Green}, {30, LevelTint::Blue},
                 {45, LevelTint::Red},  {49, LevelTint::Red},   {50, LevelTint::White}};
    for (const auto& c : cases) EXPECT_EQ(levelTint(c.level), c.tint) << c.level;
}

// With the first flag set the lifetime is 8. Without it, 50 needs both other flags; either one
// alone gives 40.
TEST(VegasPanel, WatermarkAndLifetime) {
    EXPECT_EQ(vegasWatermark(true, true), "BigWin");
    EXPECT_EQ(vegasWatermark(true, false), "Win");
    EXPECT_EQ(vegasWatermark(false, true), "Mierda");
    EXPECT_EQ(vegasWatermark(false, false), "Loose");
    EXPECT_EQ(vegasPanelLifetime(true, true, true), 8);
    EXPECT_EQ(vegasPanelLifetime(false, true, true), 50);
    EXPECT_EQ(vegasPanelLifetime(false, false, true), 40);
    EXPECT_EQ(vegasPanelLifetime(false, true, false), 40);
}

// A watched game's score comes from the table's round record, not from
// counting pieces: each round credits the team its points list names.
TEST(RecordedRounds, EachRoundCreditsTheTeamItsPointsNameAndATieNamesNobody) {
    struct Case {
        const char* name;
        TeamPoints points;
        std::vector<std::string> winners;
        std::vector<std::string> elapsed;
        std::vector<Loosers> want;
    };
    // The length of the winners list sets the number of entries, and the names in it do not decide
    // the credit: the round marked closed still gives Blue its 40. Where no team has points, the
    // entry goes to the local team with 0, and a round without a recorded time gets an empty one.
    const std::vector<Case> cases = {
        {"none yet", {}, {}, {}, {}},
        {"one round each way",
         {{"Gold", {0, 31}}, {"Blue", {24, 0}}},
         {"bob", "ana"},
         {"01:10", "02:05"},
         {{"Blue", 24, "01:10"}, {"Gold", 31, "02:05"}}},
        {"a tied blocked round credits nobody",
         {{"Gold", {0}}, {"Blue", {0}}},
         {"closed"},
         {"03:00"},
         {{"Gold", 0, "03:00"}}},
        {"a blocked round won on pips",
         {{"Gold", {0, 0}}, {"Blue", {12, 40}}},
         {"dee", "closed"},
         {"01:00"},
         {{"Blue", 12, "01:00"}, {"Blue", 40, ""}}},
        // The round's winner arrived before its points: nothing credited yet.
        {"points behind the winners",
         {{"Gold", {5}}, {"Blue", {0}}},
         {"ana", "cid"},
         {"01:00", "02:00"},
         {{"Gold", 5, "01:00"}, {"Gold", 0, "02:00"}}},
    };
    for (const Case& c : cases) {
        const std::vector<Loosers> got = recordedRounds(c.points, c.winners, c.elapsed, "Gold");
        // Stops the test here on a wrong count, because the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].team, c.want[k].team) << c.name << " " << k;
            EXPECT_EQ(got[k].points, c.want[k].points) << c.name << " " << k;
            EXPECT_EQ(got[k].ElapsedTime, c.want[k].ElapsedTime) << c.name << " " << k;
        }
    }
}

}  // namespace
}  // namespace domino
