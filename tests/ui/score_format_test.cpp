/*
 * Checks the text side of the score tabs without building a scene. A record travels as one string
 * of fields parted by bars: the builders join the fields and splitRow takes them apart again, so
 * the tests look at columns by index. Other functions turn numbers into colours, scroll positions
 * and round entries. Just the title and heading test needs the dictionaries from the assets
 * folder; the rest depend on their arguments alone.
 */
#include <gtest/gtest.h>

#include "platform/assets.h"
#include "presentation/score_panels_format.h"
#include "profile/lang_controller.h"

namespace domino::score {
namespace {

// There is one field more than there are bars, so three bars give four fields and an empty record
// gives one empty field. Dropping empty fields would shift the later columns.
TEST(ScoreRows, SplitKeepsEmptyFields) {
    EXPECT_EQ(splitRow("a||b|"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(splitRow(""), (std::vector<std::string>{""}));
    auto fields = splitRow("1.-|2");
    EXPECT_EQ(field(fields, 1), "2");
    // An index past the end reads as empty, so a short record can be written into a row with more
    // columns.
    EXPECT_EQ(field(fields, 8), "");
}

TEST(ScoreRows, NumbersColonsAndScroll) {
    EXPECT_EQ(rowNumber("3.-"), 3);
    EXPECT_EQ(rowNumber("24.-"), 24);
    EXPECT_EQ(rowNumber("12"), 12);
    // A label, a suffix without digits and a number too large for an int all give no number,
    // rather than 0 or a wrapped value.
    EXPECT_FALSE(rowNumber("Total"));
    EXPECT_FALSE(rowNumber(".-"));
    EXPECT_FALSE(rowNumber("99999999999.-"));
    EXPECT_EQ(spacedColons("01:05|x"), "01 : 05|x");
    // The position is (24 - row) x 0.05, so row 3 gives 1.05. The function does not limit it to 1.
    EXPECT_FLOAT_EQ(scrollPositionAfterRow(3), 1.05f);
    EXPECT_FLOAT_EQ(scrollPositionAfterRow(24), 0.0f);
}

TEST(ScoreRows, TotalColoursFollowTheCountingConvention) {
    struct Case {
        int64_t b, c;
        bool negative;
        ui::Rgba first, second;
    };
    // The higher total wins, or the lower one when negative is set. A tie is not swapped: the
    // first team gets the winner's colour under both conventions.
    const Case cases[] = {
        {120, 80, false, ui::TOTAL_WINNER, ui::TOTAL_LOSER},
        {120, 80, true, ui::TOTAL_LOSER, ui::TOTAL_WINNER},
        {80, 120, false, ui::TOTAL_LOSER, ui::TOTAL_WINNER},
        {100, 100, false, ui::TOTAL_WINNER, ui::TOTAL_LOSER},
        {100, 100, true, ui::TOTAL_WINNER, ui::TOTAL_LOSER},
    };
    for (const auto& c : cases) {
        auto colours = totalColours(c.b, c.c, c.negative);
        EXPECT_EQ(colours.team0, c.first) << c.b << " " << c.c << " " << c.negative;
        EXPECT_EQ(colours.team1, c.second) << c.b << " " << c.c << " " << c.negative;
    }
}

TEST(ScoreRows, GameRowSwapsTotalsWithoutNegativePoints) {
    GlobalScoreEntry e("FID", 200, 7, "Gold", "Gold", "Blue", 210, 95, "12:04");
    // The totals are stored as 210 and 95 but come out as 95 and 210 unless negative points are
    // used. The closing bar adds an empty ninth field, matching the nine columns of the heading.
    EXPECT_EQ(gameRow(2, e, false), "2.-|7|200|Gold|95|210|12 : 04|FID|");
    EXPECT_EQ(gameRow(2, e, true), "2.-|7|200|Gold|210|95|12 : 04|FID|");
}

TEST(ScoreRows, TitleAndHeadingsInTheCurrentLanguage) {
    // The expected words come from the same controller, so the test does not depend on which
    // language is current.
    LangController lang(assetsDir());
    auto title = splitRow(titleRecord(lang, "Corvalix", "MX", 200, ""));
    ASSERT_EQ(title.size(), 9u);
    EXPECT_EQ(title[0], lang.Translate("notification_table") + " Corvalix");
    EXPECT_EQ(title[3], lang.Translate("rules") + ":");
    EXPECT_EQ(title[5], "MX");
    EXPECT_EQ(title[6], "( 200 " + lang.Translate("points") + " )");
    EXPECT_EQ(title[8], "");

    auto rounds = splitRow(roundsHeading(lang, "Gold", "Blue"));
    ASSERT_EQ(rounds.size(), 9u);
    EXPECT_EQ(rounds[2], "Gold");
    EXPECT_EQ(rounds[5], "Blue");
    EXPECT_EQ(rounds[8], lang.Translate("elapsed"));

    // These columns must line up with gameRow: the target in field 2, the teams' totals in 4 and 5
    // and the rules in 7.
    auto games = splitRow(gamesHeading(lang, "Gold", "Blue"));
    ASSERT_EQ(games.size(), 9u);
    EXPECT_EQ(games[0], lang.Translate("tscore_leyend"));
    EXPECT_EQ(games[2], lang.Translate("score_target"));
    EXPECT_EQ(games[7], lang.Translate("rules"));
    EXPECT_EQ(games[4], "Gold");
    EXPECT_EQ(games[5], "Blue");
}

TEST(ScoreRows, RoundEntriesFromServerPoints) {
    // Each team has a list indexed by round. In round 0 Red made 0 and Blue 30.
    TeamPoints points = {{"Red", {0, 15}}, {"Blue", {30, 0}}};
    // Without negative points the entry names the team that scored nothing, together with the
    // other team's points: Red with 30, then Blue with 15.
    auto r0 = roundEntryFromPoints(points, 0, false, "01:00");
    EXPECT_EQ(r0.team, "Red");
    EXPECT_EQ(r0.points, 30);
    EXPECT_EQ(r0.ElapsedTime, "01:00");
    auto r1 = roundEntryFromPoints(points, 1, false, "");
    EXPECT_EQ(r1.team, "Blue");
    EXPECT_EQ(r1.points, 15);

    // With negative points the same round is entered under the team that holds the points.
    auto n0 = roundEntryFromPoints(points, 0, true, "");
    EXPECT_EQ(n0.team, "Blue");
    EXPECT_EQ(n0.points, 30);

    // A round past the end of every list: no team, no points.
    auto past = roundEntryFromPoints(points, 5, false, "");
    EXPECT_EQ(past.team, "");
    EXPECT_EQ(past.points, 0);
}

}  // namespace
}  // namespace domino::score
