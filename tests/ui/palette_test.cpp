/*
 * Checks the functions that choose the table's colours, place its labels and write its money
 * amounts, mostly through tables of inputs and expected results. No scene or fixture is involved
 * and the tests share no state, so they can run in any order. The money functions form a chain:
 * formatMoney writes an amount, shownAmount reads it back from the text, and nextWalletAmount
 * steps from such an amount towards a target.
 */
#include <gtest/gtest.h>

#include "ui/ui_palette.h"

namespace domino::ui {
namespace {

TEST(MatColours, CycleWrapsAndUnknownNamesAreGreen) {
    struct Case {
        std::string_view current;
        std::string_view next;
    };
    // "Orange" wraps round to the start of the cycle, while "Teal" and the empty name reach
    // "Green" because they are not known.
    const Case cases[] = {{"Green", "Blue"},
                          {"Mustard", "Orange"},
                          {"Orange", "Green"},
                          {"Teal", "Green"},
                          {"", "Green"}};
    for (const auto& c : cases) EXPECT_EQ(nextMatColour(c.current), c.next) << c.current;

    EXPECT_EQ(matColour("Teal").name, "Green");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(matColour("").colour, (Rgba{12, 190, 12, 255}));
    EXPECT_EQ(matColour("Mustard").icon, "YellowColor");
    // The red mat is nearly transparent, as the table gives it.
    EXPECT_EQ(matColour("Red").colour.a, 9);
}

TEST(TeamColours, NamesInAllLanguagesInTableOrder) {
    // The size and the first and last names pin the table down, so adding a colour or reordering
    // the ends means changing these lines too.
    ASSERT_EQ(teamColours().size(), 22u);
    EXPECT_EQ(teamColours().front().name, "Pink");
    EXPECT_EQ(teamColours().back().name, "Cobalto");
    EXPECT_EQ(teamColour("Vermelho"), TEAM3_COLOR);
    EXPECT_EQ(teamColour("Cafe"), TEAM7_COLOR);
    EXPECT_FALSE(teamColour("Tigers"));
    // Names are case-sensitive.
    EXPECT_FALSE(teamColour("gold"));

    // A known name wins over the index. For an unknown one, index 0 gives TEAM0_COLOR, and both 1
    // and 5 give TEAM1_COLOR.
    EXPECT_EQ(teamColourOr("Ouro", 1), TEAM4_COLOR);
    EXPECT_EQ(teamColourOr("Tigers", 0), TEAM0_COLOR);
    EXPECT_EQ(teamColourOr("Tigers", 1), TEAM1_COLOR);
    EXPECT_EQ(teamColourOr("Tigers", 5), TEAM1_COLOR);
}

TEST(LabelDestinations, ByTagSeatAndWatching) {
    struct Case {
        std::string_view tag;
        int seat;
        bool watching;
        Point3 where;
    };
    // Watching changes the place for "fin" at seat 1. A seat outside 0 to 3, or a tag other than
    // "ini" and "fin", gives a default Point3.
    const Case cases[] = {
        {"ini", 3, false, {0, 14.5f, -26.2f}},
        {"ini", 0, true, {10, 10, -9}},
        {"fin", 0, false, {27, -4, -26.2f}},
        {"fin", 1, false, {34.5f, 0, -26.2f}},
        {"fin", 1, true, {45, 1, 6.2f}},
        {"fin", 2, false, {-2, 15.5f, -26.2f}},
        {"fin", 3, true, {-6, 7, -26.2f}},
        {"fin", 4, false, {}},
        {"fin", -1, true, {}},
        {"mid", 1, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(labelDestination(c.tag, c.seat, c.watching), c.where)
            << c.tag << " " << c.seat << " " << c.watching;
}

TEST(TeamColours, ATableTwoTeamsNeverLookAlikeUnlessNamedAlike) {
    struct Case {
        const char* team1;
        const char* team2;
        Rgba first, second;
    };
    const Case cases[] = {
        {"Lions", "Tigers", TEAM0_COLOR, TEAM1_COLOR},
        {"", "", TEAM0_COLOR, TEAM1_COLOR},
        {"Gold", "Tigers", TEAM4_COLOR, TEAM1_COLOR},
        {"Blue", "Tigers", TEAM1_COLOR, TEAM0_COLOR},  // the stand-in gives way
        {"Azul", "Tigers", TEAM1_COLOR, TEAM0_COLOR},
        {"Lions", "Pink", TEAM1_COLOR, TEAM0_COLOR},
        {"Lions", "Rosa", TEAM1_COLOR, TEAM0_COLOR},
        {"Lions", "Blue", TEAM0_COLOR, TEAM1_COLOR},
        {"Oro", "Cobalto", TEAM4_COLOR, TEAM8_COLOR},
        {"Blue", "Azul", TEAM1_COLOR, TEAM1_COLOR},  // named alike: drawn alike
    };
    for (const Case& c : cases) {
        const auto [first, second] = teamPairColours(c.team1, c.team2);
        EXPECT_EQ(first, c.first) << c.team1 << " / " << c.team2;
        EXPECT_EQ(second, c.second) << c.team1 << " / " << c.team2;
    }
}

TEST(Money, ThousandsSeparatorsAndTheSignBeforeTheDollar) {
    struct Case {
        int64_t amount;
        const char* text;
    };
    // INT64_MIN has no positive counterpart in int64_t, so it cannot be formatted by simply
    // negating it first.
    const Case cases[] = {
        {0, "$0"},          {999, "$999"},
        {1000, "$1,000"},   {1234567, "$1,234,567"},
        {-1, "-$1"},        {-100, "-$100"},
        {-1200, "-$1,200"}, {INT64_MIN, "-$9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatMoney(c.amount), c.text);
        // What is written reads back as the same amount (the wallet counts
        // on from the number it shows).
        if (c.amount != INT64_MIN) {
            EXPECT_EQ(shownAmount(c.text), c.amount) << c.text;
        }
    }
    // The sign is also understood after the dollar, though formatMoney writes it before.
    EXPECT_EQ(shownAmount("$-300"), -300);
}

// A comma does not end the run of digits but a space does: "$1,215" gives 1215, and "bet 50 or 60"
// gives 50. "Wallet" puts a dollar in front. No digits, or a run of 26, gives 0.
TEST(Money, UnformatTakesTheFirstRunOfDigits) {
    EXPECT_EQ(unformat("$1,215", "naked"), "1215");
    EXPECT_EQ(unformat("$1,215", "Wallet"), "$1215");
    EXPECT_EQ(unformat("bet 50 or 60", "naked"), "50");
    EXPECT_EQ(unformat("none", "naked"), "0");
    EXPECT_EQ(unformat("", "Wallet"), "$0");
    EXPECT_EQ(unformat(std::string(26, '7'), "naked"), "0");

    EXPECT_EQ(shownAmount("$1,210"), 1210);
    // Unlike unformat, which falls back to 0, this returns no value when there are no digits.
    EXPECT_FALSE(shownAmount(""));
    EXPECT_FALSE(shownAmount("$"));
    // Too many digits for an amount: taken as the largest, so it never counts up.
    EXPECT_EQ(shownAmount(std::string(20, '9')), INT64_MAX);
}

TEST(Wallet, CountsUpInStepsThenSettles) {
    // From $1,200 towards 1,215 in steps of 10: 1,210, then 1,220 once, then 1,215.
    std::optional<int64_t> shown = 1200;
    std::vector<int64_t> seen;
    // The step may overshoot: 1210 + 10 is 1220, past 1215. The next call finds the amount above
    // the target and returns the target, where it then stays.
    for (int i = 0; i < 4; ++i) {
        shown = nextWalletAmount(shown, 1215, false, 10);
        seen.push_back(*shown);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{1210, 1220, 1215, 1215}));

    // Four ways straight to the target: the flag is set, nothing is shown yet, the shown amount is
    // above the target, or the step is 0 and could never get there.
    EXPECT_EQ(nextWalletAmount(1200, 1215, true, 10), 1215);
    EXPECT_EQ(nextWalletAmount(std::nullopt, 1215, false, 10), 1215);
    EXPECT_EQ(nextWalletAmount(5000, 300, false, 10), 300);
    EXPECT_EQ(nextWalletAmount(100, 300, false, 0), 300);
}

}  // namespace
}  // namespace domino::ui
