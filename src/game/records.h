#pragma once
// The records of one round: tiles, the computer player's view of each seat,
// the server's per-player record, the round record and the score entries.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ordered_map.h"
#include "platform/nullable.h"

namespace domino {

// A tile index and its two halves as the tile list names it ("3:5" -> 3, 5).
struct TileHalves {
    int first = -1;
    int second = -1;
};
// Splits a tile name at ":" into its two pip values; -1 for a half that is not
// a number (a half may be "*" in a search pattern).
TileHalves splitTileName(const std::string& name);

// One tile as exchanged with the game server.
struct Tile {
    std::string id;
    std::string left_value;
    std::string right_value;
    int32_t left_tile = -1;
    int32_t right_tile = -1;
    bool placed = false;
    std::string who = " ";
    int32_t place_position = 99;

    Tile() = default;
    Tile(std::string Id, std::string lv, std::string rv);
    void reset(const std::string& Id, const std::string& lv, const std::string& rv);
};

// What a seat knows and believes. Index of the outer arrays = seat number.
struct Hand {
    int32_t tiles_left = 7;
    std::array<std::vector<int32_t>, 4> playing_at;
    std::array<std::vector<int32_t>, 4> secondary_playing_at;
    bool can_I_open = false;
    int32_t open_with = 99;
    bool mano = false;
    bool mano_lost = false;
    std::vector<int32_t> tiles;         // a stack: the last element is the top
    std::vector<int32_t> forced_tiles;  // a stack, never filled

    void reset() { *this = Hand{}; }
};

// One player as carried in the server's round state.
struct Player {
    std::string id;
    int32_t tiles_left = 0;
    std::vector<int32_t> tiles;  // a stack; its order carries no meaning
};

// One round's score entry.
struct Loosers {
    std::string team;
    int32_t points = 0;
    std::string ElapsedTime;

    Loosers() = default;
    Loosers(std::string t, int32_t p, std::string e)
        : team(std::move(t)), points(p), ElapsedTime(std::move(e)) {}
};

// One finished solo game, for the game-history panel.
struct GlobalScoreEntry {
    std::string rules;
    int32_t points = 0;
    int32_t rounds = 0;
    std::string winner;
    std::string team0;
    std::string team1;
    int32_t points0 = 0;
    int32_t points1 = 0;
    std::string time;

    GlobalScoreEntry() = default;
    GlobalScoreEntry(std::string R, int32_t p, int32_t r, std::string w, std::string t0,
                     std::string t1, int32_t p0, int32_t p1, std::string T)
        : rules(std::move(R)),
          points(p),
          rounds(r),
          winner(std::move(w)),
          team0(std::move(t0)),
          team1(std::move(t1)),
          points0(p0),
          points1(p1),
          time(std::move(T)) {}
};

using TileList = std::vector<Tile>;
// Team maps keep the order in which the teams arrived: the server's order
// names the first team.
using TeamMembers = OrderedMap<std::string, std::vector<std::string>>;
using TeamPoints = OrderedMap<std::string, std::vector<int32_t>>;
using PassRecord = std::map<std::string, std::vector<int32_t>>;
using PlayerRecords = std::map<std::string, Player>;

// The state of the current round. The collections are held through shared
// pointers: reset replaces them with new ones, and a record made by Clone
// shares the very same collections as its source (the watch-mode copy sees
// what the source later does to them).
struct RoundControl {
    int32_t LValue = -1;
    int32_t RValue = -1;
    int32_t LTurns = 0;
    int32_t RTurns = 0;
    std::string LTile = "-1";
    std::string RTile = "-1";
    std::string FirstTile = "-1";
    std::string LastTile = "-1";
    int32_t TileCount = 0;
    std::string NextPlayer = "none";
    NullableString PrevPlayer;
    bool VerticalGame = false;
    int32_t left_counter = 0;
    int32_t right_counter = 0;
    int32_t Winner = -1;
    int32_t Points = 0;
    int32_t OurPoints = 0;
    int32_t TheirPoints = 0;
    bool WinnerIsUs = false;
    bool IsHighLighted = false;
    float StartTime = 0;
    int64_t ElapsedTimer = 0;
    std::shared_ptr<std::vector<Loosers>> LostRounds = std::make_shared<std::vector<Loosers>>();
    bool GameBlocked = false;
    NullableString LastStarter;
    NullableString LastWinner;
    std::string id = "game_control";
    std::shared_ptr<TileList> tiles = std::make_shared<TileList>();
    std::shared_ptr<TeamMembers> teams = std::make_shared<TeamMembers>();
    std::shared_ptr<TeamPoints> points = std::make_shared<TeamPoints>();
    std::shared_ptr<PassRecord> passed_at = std::make_shared<PassRecord>();
    std::shared_ptr<std::vector<std::string>> winners =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<std::string>> elapsed_time =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<PlayerRecords> P = std::make_shared<PlayerRecords>();
    bool adjustedGameL = false;
    bool adjustedGameR = false;

    // Built with an empty tile list the record has no tiles.
    explicit RoundControl(const std::vector<std::string>& dominoes = {});

    // A new round: clears the round's state, keeps what spans the game
    // (LostRounds, LastStarter, LastWinner, teams, points, winners, elapsed_time).
    void reset(const std::vector<std::string>& dominoes);
    // A new game's history: new empty teams, points, winners, elapsed_time, LostRounds.
    void resetGlobals();
    // Copies the scalar and text fields; shares the collections.
    RoundControl Clone() const;

    // The 28 tile records built from a tile list.
    static std::shared_ptr<TileList> buildTiles(const std::vector<std::string>& dominoes);
};

// JSON with the field names as keys; a missing key reads as the field's initial value.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Tile, id, left_value, right_value, left_tile,
                                                right_tile, placed, who, place_position)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Player, id, tiles_left, tiles)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Loosers, team, points, ElapsedTime)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GlobalScoreEntry, rules, points, rounds, winner,
                                                team0, team1, points0, points1, time)

}  // namespace domino
