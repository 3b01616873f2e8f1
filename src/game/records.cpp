/*
 * Splits tile names into pips, builds tile records from a list of names and resets the round
 * record. RoundControl's constructor and its reset both get their tiles from buildTiles; reset
 * prepares a round, resetGlobals a game's history. Both resets put new collections in place
 * instead of emptying the old ones, so a record made earlier by Clone keeps the contents it
 * shared.
 */
#include "game/records.h"

#include <charconv>

namespace domino {

namespace {

int parseHalf(std::string_view text) {
    int value = -1;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit without reporting an error, so the
    // end check is what turns "3x" into -1. Empty text and "*" fail through ec.
    if (ec != std::errc() || ptr != text.data() + text.size()) return -1;
    return value;
}

}  // namespace

TileHalves splitTileName(const std::string& name) {
    // Nearly every name is two digits ("3:5").
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.size() == 3 && name[1] == ':' && digit(name[0]) && digit(name[2]))
        return {name[0] - '0', name[2] - '0'};
    auto colon = name.find(':');
    if (colon == std::string::npos) return {};
    std::string_view view(name);
    // Only the first colon splits: "3:*" gives 3 and -1.
    return {parseHalf(view.substr(0, colon)), parseHalf(view.substr(colon + 1))};
}

Tile::Tile(std::string Id, std::string lv, std::string rv)
    : id(std::move(Id)), left_value(std::move(lv)), right_value(std::move(rv)) {}

// Assigning a newly built tile also returns placed, who, the neighbour tiles and place_position to
// their initial values.
void Tile::reset(const std::string& Id, const std::string& lv, const std::string& rv) {
    *this = Tile(Id, lv, rv);
}

std::shared_ptr<TileList> RoundControl::buildTiles(const std::vector<std::string>& dominoes) {
    auto list = std::make_shared<TileList>();
    list->reserve(dominoes.size());
    for (std::size_t i = 0; i < dominoes.size(); ++i) {
        const std::string& name = dominoes[i];
        auto colon = name.find(':');
        std::string lv = colon == std::string::npos ? name : name.substr(0, colon);
        std::string rv = colon == std::string::npos ? std::string() : name.substr(colon + 1);
        // The id is the position in the given list, not the name: in the double-six order "0:1"
        // gets id "1".
        list->emplace_back(std::to_string(i), std::move(lv), std::move(rv));
    }
    return list;
}

RoundControl::RoundControl(const std::vector<std::string>& dominoes)
    : tiles(buildTiles(dominoes)) {}

// VerticalGame and id are not touched here either, so they carry over between rounds.
void RoundControl::reset(const std::vector<std::string>& dominoes) {
    LValue = -1;
    RValue = -1;
    LTurns = 0;
    RTurns = 0;
    TileCount = 0;
    Points = 0;
    OurPoints = 0;
    TheirPoints = 0;
    left_counter = 0;
    right_counter = 0;
    StartTime = 0;
    ElapsedTimer = 0;
    LTile = "-1";
    RTile = "-1";
    FirstTile = "-1";
    LastTile = "-1";
    WinnerIsUs = false;
    IsHighLighted = false;
    GameBlocked = false;
    adjustedGameL = false;
    adjustedGameR = false;
    Winner = -1;
    NextPlayer = "none";
    PrevPlayer.reset();
    passed_at = std::make_shared<PassRecord>();
    tiles = buildTiles(dominoes);
    P = std::make_shared<PlayerRecords>();
}

void RoundControl::resetGlobals() {
    teams = std::make_shared<TeamMembers>();
    points = std::make_shared<TeamPoints>();
    winners = std::make_shared<std::vector<std::string>>();
    elapsed_time = std::make_shared<std::vector<std::string>>();
    LostRounds = std::make_shared<std::vector<Loosers>>();
}

RoundControl RoundControl::Clone() const {
    // Copying the record copies every scalar and text and the shared pointers,
    // so both records hold the same collections.
    return *this;
}

}  // namespace domino
