#include "ui/ui_palette.h"

#include <cctype>
#include <cstdlib>

namespace domino::ui {

const std::vector<NamedColour>& teamColours() {
    static const std::vector<NamedColour> table = {
        {"Pink", TEAM0_COLOR},    {"Rosa", TEAM0_COLOR},    {"Blue", TEAM1_COLOR},
        {"Azul", TEAM1_COLOR},    {"Green", TEAM2_COLOR},   {"Verde", TEAM2_COLOR},
        {"Red", TEAM3_COLOR},     {"Rojo", TEAM3_COLOR},    {"Vermelho", TEAM3_COLOR},
        {"Gold", TEAM4_COLOR},    {"Oro", TEAM4_COLOR},     {"Ouro", TEAM4_COLOR},
        {"Orange", TEAM5_COLOR},  {"Naranja", TEAM5_COLOR}, {"Laranja", TEAM5_COLOR},
        {"Purple", TEAM6_COLOR},  {"Roxo", TEAM6_COLOR},    {"Morado", TEAM6_COLOR},
        {"Brown", TEAM7_COLOR},   {"Cafe", TEAM7_COLOR},    {"Cobalt", TEAM8_COLOR},
        {"Cobalto", TEAM8_COLOR},
    };
    return table;
}

const std::vector<std::string_view>& teamColourKeys() {
    static const std::vector<std::string_view> keys = {"Pink",   "Blue",   "Green", "Red",   "Gold",
                                                       "Orange", "Purple", "Brown", "Cobalt"};
    return keys;
}

std::optional<Rgba> teamColour(std::string_view name) {
    for (const auto& entry : teamColours())
        if (entry.name == name) return entry.colour;
    return std::nullopt;
}

Rgba teamColourOr(std::string_view name, int teamIndex) {
    if (auto c = teamColour(name)) return *c;
    return teamIndex == 0 ? TEAM0_COLOR : TEAM1_COLOR;
}

std::pair<Rgba, Rgba> teamPairColours(std::string_view team1, std::string_view team2) {
    auto sameRgb = [](const Rgba& a, const Rgba& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    };
    const std::optional<Rgba> own1 = teamColour(team1), own2 = teamColour(team2);
    // The stand-in of a team without a colour name: its own by position,
    // or the other one when the other team already shows it.
    auto standIn = [&](const Rgba& preferred, const Rgba& spare, const std::optional<Rgba>& other) {
        return other && sameRgb(*other, preferred) ? spare : preferred;
    };
    Rgba first = own1 ? *own1 : standIn(TEAM0_COLOR, TEAM1_COLOR, own2);
    Rgba second = own2 ? *own2 : standIn(TEAM1_COLOR, TEAM0_COLOR, first);
    return {first, second};
}

const std::vector<MatColour>& matColours() {
    static const std::vector<MatColour> table = {
        {"Green", {12, 190, 12, 255}, "GreenColor"},
        {"Blue", {9, 104, 133, 255}, "BlueColor"},
        {"Red", {247, 11, 32, 9}, "RedColor"},
        {"Purple", {192, 123, 132, 255}, "PurpleColor"},
        {"Pink", {255, 223, 255, 255}, "PinkColor"},
        {"Mustard", {103, 228, 232, 255}, "YellowColor"},
        {"Orange", {255, 180, 18, 255}, "OrangeColor"},
    };
    return table;
}

const MatColour& matColour(std::string_view name) {
    for (const auto& entry : matColours())
        if (entry.name == name) return entry;
    return matColours().front();
}

std::string_view nextMatColour(std::string_view current) {
    const auto& table = matColours();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == current) return table[(i + 1) % table.size()].name;
    return table.front().name;
}

Point3 labelDestination(std::string_view posTag, int seat, bool watching) {
    if (posTag == "ini") return watching ? Point3{10, 10, -9} : Point3{0, 14.5f, -26.2f};
    if (posTag != "fin") return {};
    static constexpr Point3 playing[4] = {
        {27, -4, -26.2f}, {34.5f, 0, -26.2f}, {-2, 15.5f, -26.2f}, {-21.5f, 0, -26.2f}};
    static constexpr Point3 watched[4] = {
        {26, -4, -9}, {45, 1, 6.2f}, {14, 8, 6.2f}, {-6, 7, -26.2f}};
    if (seat < 0 || seat > 3) return {};
    return watching ? watched[seat] : playing[seat];
}

float arrivalOffset(int seat) {
    // Four labels in a row over the middle of the table, one label's width
    // and a gap apart; the row fits a 4:3 screen as well as a wide one.
    static constexpr float across[4] = {-18.7f, -4.0f, 10.7f, 25.3f};
    return seat >= 0 && seat < 4 ? across[seat] : 0.0f;
}

std::string withThousands(int64_t amount) {
    // Work on the magnitude as unsigned so the most negative value is safe.
    uint64_t magnitude = amount < 0 ? 0 - static_cast<uint64_t>(amount) : amount;
    std::string digits = std::to_string(magnitude);
    std::string out;
    int lead = static_cast<int>(digits.size() % 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (static_cast<int>(i) - lead) % 3 == 0) out += ',';
        out += digits[i];
    }
    return amount < 0 ? "-" + out : out;
}

std::string formatMoney(int64_t amount) {
    const std::string number = withThousands(amount);
    return amount < 0 ? "-$" + number.substr(1) : "$" + number;
}

std::string unformat(std::string_view text, std::string_view btnName) {
    std::string plain;
    for (char c : text)
        if (c != ',') plain += c;
    std::size_t start = 0;
    while (start < plain.size() && !std::isdigit(static_cast<unsigned char>(plain[start]))) ++start;
    std::string digits;
    if (start < plain.size()) {
        std::size_t end = start;
        while (end < plain.size() && std::isdigit(static_cast<unsigned char>(plain[end]))) ++end;
        // A run longer than 25 digits does not match: the number is taken as absent.
        if (end - start <= 25) digits = plain.substr(start, end - start);
    }
    if (digits.empty()) digits = "0";
    return btnName == "Wallet" ? "$" + digits : digits;
}

std::optional<int64_t> shownAmount(std::string_view text) {
    bool any = false;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) any = true;
    if (!any) return std::nullopt;
    std::string digits = unformat(text, "naked");
    // A "-" before the number (before or after the "$") makes it negative.
    bool negative = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) break;
        if (c == '-') negative = true;
    }
    // More digits than an amount can hold reads as the largest amount.
    if (digits.size() > 18) return negative ? -INT64_MAX : INT64_MAX;
    const int64_t amount = std::strtoll(digits.c_str(), nullptr, 10);
    return negative ? -amount : amount;
}

int64_t nextWalletAmount(std::optional<int64_t> shown, int64_t balance, bool init, int64_t step) {
    // A step of 0 or less would never reach the balance: show it at once.
    if (shown && *shown < balance) return init || step <= 0 ? balance : *shown + step;
    return balance;
}

}  // namespace domino::ui
