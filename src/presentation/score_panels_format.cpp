/*
 * Composes the text rows of the score lists, takes them apart again, and works out the colours,
 * scroll position and round entry that go with them. Outgoing rows pass through join, which makes
 * one record of nine fields; splitRow undoes it, and field, rowNumber and parseWhole read single
 * pieces of the result. Columns are known by position alone, so composing and reading must agree
 * on the order. The functions work only on their arguments and keep no changing state.
 */
#include "presentation/score_panels_format.h"

#include <charconv>

#include "profile/lang_controller.h"

namespace domino::score {

namespace {

// The bar goes before each field but the first, so empty fields survive: {"x", "", ""} becomes
// "x||".
std::string join(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '|';
        out += fields[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> splitRow(std::string_view row) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = row.find('|', start);
        // What follows the last bar is a field even when empty, so the result has at least one
        // entry: "" gives one empty field, "a|" gives "a" and "".
        if (bar == std::string_view::npos) {
            out.emplace_back(row.substr(start));
            return out;
        }
        out.emplace_back(row.substr(start, bar - start));
        start = bar + 1;
    }
}

const std::string& field(const std::vector<std::string>& fields, std::size_t k) {
    // Static because a reference to it is returned. The other branch refers into the caller's
    // vector, so that result must not outlive the vector.
    static const std::string empty;
    return k < fields.size() ? fields[k] : empty;
}

std::string spacedColons(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ':')
            out += " : ";
        else
            out += c;
    }
    return out;
}

std::optional<int64_t> parseWhole(std::string_view text) {
    // Blanks around the number are tolerated; anything else is not a number.
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12x"; the error code covers text with no digits
    // and values beyond 64 bits.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> rowNumber(std::string_view field0) {
    if (field0.size() >= 2 && field0.substr(field0.size() - 2) == ".-") field0.remove_suffix(2);
    auto n = parseWhole(field0);
    // The range is tested in 64 bits before narrowing, so 3000000000 gives none instead of a
    // wrapped number.
    if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
    return static_cast<int>(*n);
}

float scrollPositionAfterRow(int n) {
    // Row 4 gives 20 x 0.05 = 1 and row 14 gives 0.5; rows before 4 go above 1 and rows after 24
    // below 0.
    return static_cast<float>(kMaxScoreRows - n) * 0.05f;
}

std::string titleRecord(const LangController& lang, std::string_view tableName,
                        std::string_view rulesKey, int32_t maxPoints, std::string_view tableType) {
    // The empty strings hold columns open; dropping one would shift the fields behind it.
    return join({lang.Translate("notification_table") + " " + std::string(tableName), "", "",
                 lang.Translate("rules") + ":", "", std::string(rulesKey),
                 "( " + std::to_string(maxPoints) + " " + lang.Translate("points") + " )", "",
                 std::string(tableType)});
}

std::string roundsHeading(const LangController& lang, std::string_view team0,
                          std::string_view team1) {
    return join({lang.Translate("statistics_rounds"), "", std::string(team0), "", "",
                 std::string(team1), "", lang.Translate("winner"), lang.Translate("elapsed")});
}

std::string gamesHeading(const LangController& lang, std::string_view team0,
                         std::string_view team1) {
    // The points column holds the game's point target, and the rules column
    // the rule set the game was played under.
    return join({lang.Translate("tscore_leyend"), lang.Translate("statistics_rounds"),
                 lang.Translate("score_target"), lang.Translate("winner"), std::string(team0),
                 std::string(team1), lang.Translate("elapsed"), lang.Translate("rules"), ""});
}

std::string gameRow(int i, const GlobalScoreEntry& entry, bool useNegativePoints) {
    // With points0 = 30 and points1 = 100 the row shows 30 then 100 with negative points, and 100
    // then 30 without.
    int32_t a = useNegativePoints ? entry.points0 : entry.points1;
    int32_t b = useNegativePoints ? entry.points1 : entry.points0;
    // Spacing runs over the joined record, so a colon in any field is widened: a time "12:05"
    // becomes "12 : 05".
    return spacedColons(
        join({std::to_string(i) + ".-", std::to_string(entry.rounds), std::to_string(entry.points),
              entry.winner, std::to_string(a), std::to_string(b), entry.time, entry.rules, ""}));
}

TotalColours totalColours(int64_t total0, int64_t total1, bool useNegativePoints) {
    // Under negative points the higher total loses: 40 against 25 makes the first team the loser,
    // and the winner otherwise. Both comparisons are strict, so a tie falls through to the last
    // return.
    bool firstLoses = useNegativePoints ? total1 < total0 : total0 < total1;
    if (firstLoses) return {ui::TOTAL_LOSER, ui::TOTAL_WINNER};
    return {ui::TOTAL_WINNER, ui::TOTAL_LOSER};
}

Loosers roundEntryFromPoints(const TeamPoints& points, std::size_t r, bool useNegativePoints,
                             std::string elapsed) {
    std::string team;
    int32_t roundPoints = 0;
    // With A holding 0 and B holding 20 for the round, the points are 20 in both modes; the team
    // is A without negative points and B with them.
    for (const auto& [name, values] : points) {
        // A team whose list is too short for this round is passed over and affects neither the
        // team nor the points.
        if (r >= values.size()) continue;
        int32_t v = values[r];
        if (useNegativePoints ? v >= 1 : v < 1) team = name;
        if (v >= 1) roundPoints = v;
    }
    return Loosers(team, roundPoints, std::move(elapsed));
}

}  // namespace domino::score
