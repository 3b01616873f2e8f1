#pragma once
// The score rows as text records: fields joined by "|", every ":" of a round,
// total or game row written " : ". The scoring steps compose the round and
// total rows; the title, heading and game rows are composed here, and the
// panels split any of them back into fields.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/records.h"
#include "ui/ui_palette.h"

namespace domino {

class LangController;

namespace score {

// The rounds list shows 24 rows; the scroll position counts from them.
inline constexpr int kMaxScoreRows = 24;
// The gap between two rows of a list, in interface units.
inline constexpr float kRowSpacing = 2;

// Split at every "|", empty fields included ("a||b" -> "a", "", "b").
std::vector<std::string> splitRow(std::string_view row);
// Field k, or "" when the row is shorter.
const std::string& field(const std::vector<std::string>& fields, std::size_t k);
// Every ":" written " : ".
std::string spacedColons(std::string_view text);
// The number of a row from its first field ("3.-" -> 3); none when it is not a
// whole number.
std::optional<int> rowNumber(std::string_view field0);
// The list's vertical position after row n: (24 - n) x 0.05, where 1 is the
// top and 0 the bottom (the list itself keeps it within 0..1).
float scrollPositionAfterRow(int n);

// The title row of both tabs.
std::string titleRecord(const LangController& lang, std::string_view tableName,
                        std::string_view rulesKey, int32_t maxPoints, std::string_view tableType);
// The headings of the rounds tab and of the games tab.
std::string roundsHeading(const LangController& lang, std::string_view team0,
                          std::string_view team1);
std::string gamesHeading(const LangController& lang, std::string_view team0,
                         std::string_view team1);
// The row of the i-th finished game (counted from 1), its ":" already spaced,
// with the game's rule set in field 7. The first team's column holds points0
// with `useNegativePoints` and points1 without it: the entry holds the points
// charged against each team, as the server's lists do; a solo game's entry
// is stored that way too.
std::string gameRow(int i, const GlobalScoreEntry& entry, bool useNegativePoints);

// The colours of the total row's two totals (first team, second team): the
// losing team's red, the other green; equal totals: the first green.
struct TotalColours {
    ui::Rgba team0;
    ui::Rgba team1;
};
TotalColours totalColours(int64_t total0, int64_t total1, bool useNegativePoints);

// A whole number in a field; none for any other text.
std::optional<int64_t> parseWhole(std::string_view text);

// The score entry of round r taken from the server's per-team points lists
// (walked in the map's order). Without `useNegativePoints` the round's team
// is the last team whose value is below 1, with it the last whose value is 1
// or more ("" when none); the points are the last value of 1 or more (0 when
// none).
Loosers roundEntryFromPoints(const TeamPoints& points, std::size_t r, bool useNegativePoints,
                             std::string elapsed);

}  // namespace score
}  // namespace domino
