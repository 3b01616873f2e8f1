#pragma once
// The table interface's fixed tables: halo and team colours, the mat colours
// the colour button cycles through, the seat labels' destinations, and the
// small text helpers every panel uses (money, the digits of a money text).
// Plain values only, so they can be checked without a scene.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace domino::ui {

// A colour as the interface tables give it: red, green, blue, alpha, 0..255.
struct Rgba {
    int r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Rgba&) const = default;
};

inline constexpr Rgba GREEN_HALO{8, 241, 8, 255};
inline constexpr Rgba RED_HALO{241, 8, 8, 255};
inline constexpr Rgba GOLD_HALO{212, 175, 55, 255};
inline constexpr Rgba BLUE_HALO{8, 8, 241, 255};
inline constexpr Rgba WHITE{255, 255, 255, 255};
// White at alpha 119.
inline constexpr Rgba GRAY{255, 255, 255, 119};
// The tab texts behind the one in front: grey, opaque like every text of a
// tab, so nothing behind a tab shows through its name.
inline constexpr Rgba TAB_BACK{150, 150, 158, 255};

// The total row of a finished game: the losing team's total and the other's.
inline constexpr Rgba TOTAL_LOSER{217, 45, 30, 255};
inline constexpr Rgba TOTAL_WINNER{114, 205, 106, 255};

inline constexpr Rgba TEAM0_COLOR{248, 138, 244, 255};
inline constexpr Rgba TEAM1_COLOR{108, 201, 255, 255};
inline constexpr Rgba TEAM2_COLOR{108, 201, 49, 255};
inline constexpr Rgba TEAM3_COLOR{243, 32, 38, 255};
inline constexpr Rgba TEAM4_COLOR{254, 239, 40, 255};
inline constexpr Rgba TEAM5_COLOR{239, 162, 31, 255};
inline constexpr Rgba TEAM6_COLOR{208, 34, 114, 255};
inline constexpr Rgba TEAM7_COLOR{200, 144, 23, 255};
inline constexpr Rgba TEAM8_COLOR{22, 100, 144, 255};

// One named colour of a table.
struct NamedColour {
    std::string_view name;
    Rgba colour;
};

// The team colour names in every language, in the order the table is filled
// (22 names: "Pink", "Rosa", "Blue", "Azul", ...).
const std::vector<NamedColour>& teamColours();
// The nine colour keys whose translations name the teams ("Pink" ... "Cobalt").
const std::vector<std::string_view>& teamColourKeys();
// The colour of a team colour name; none for a name that is not one.
std::optional<Rgba> teamColour(std::string_view name);
// The colour a team is drawn in: its own colour when its name is a colour
// name, else TEAM0_COLOR for the first team (index 0) and TEAM1_COLOR for any
// other.
Rgba teamColourOr(std::string_view name, int teamIndex);
// The colours of a table's two teams, wherever the table is drawn (its card
// in the lobby, the seat labels, the score tabs, the invite dialog): a team
// named by a colour name takes its colour; any other takes TEAM0_COLOR as the
// first team and TEAM1_COLOR as the second, or the other of the two when the
// other team already shows that colour, so two teams never look alike unless
// both are named after the same colour.
std::pair<Rgba, Rgba> teamPairColours(std::string_view team1, std::string_view team2);

// One entry of the mat colour table.
struct MatColour {
    std::string_view name;
    Rgba colour;
    std::string_view icon;  // under "ColorfulButtons/"
};
// "Green", "Blue", "Red", "Purple", "Pink", "Mustard", "Orange", in that order.
const std::vector<MatColour>& matColours();
// The entry of a name; "Green" for any other name and for none.
const MatColour& matColour(std::string_view name);
// The name after `current` in the table, wrapping from "Orange" to "Green";
// an unknown current name gives "Green".
std::string_view nextMatColour(std::string_view current);

// Where a seat label goes for the position tag "ini" (any seat) or "fin" (by
// seat), playing or watching; (0, 0, 0) for any other tag or seat.
struct Point3 {
    float x = 0, y = 0, z = 0;
    constexpr bool operator==(const Point3&) const = default;
};
Point3 labelDestination(std::string_view posTag, int seat, bool watching);

// How far across (in the labels' frame) each seat's label stands from the
// shared "ini" place, so that the four labels of a table that is filling
// stand side by side instead of on one spot.
float arrivalOffset(int seat);

// Money as the game writes it everywhere: the sign first, then "$" and the
// amount with thousands separators ("$1,234", "-$1,200", "$0").
std::string formatMoney(int64_t amount);
// The number with thousands separators, no "$".
std::string withThousands(int64_t amount);

// The digits of a money text: every "," removed, then the first run of one to
// 25 digits (after any non-digits); "0" when there is none. With `btnName`
// "Wallet" the result carries a "$" in front.
std::string unformat(std::string_view text, std::string_view btnName);

// The wallet's next shown amount. `shown` is the number the wallet shows (none
// when it shows no number), `balance` the balance of the mode in force. A
// shown number below the balance moves up by `step` (or straight to the
// balance with `init`); otherwise the balance is shown.
int64_t nextWalletAmount(std::optional<int64_t> shown, int64_t balance, bool init, int64_t step);

// The number of a money text ("$1,210" -> 1210, "-$100" -> -100); none
// without digits.
std::optional<int64_t> shownAmount(std::string_view text);

}  // namespace domino::ui
