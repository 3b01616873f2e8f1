#pragma once
// Container, the envelope of every game-server message, and Gdata, the round
// state it carries. The client and the server build, write and read them
// through this header.
//
// Two starting points, kept apart on purpose:
// - Constructed (`Container c;`): what a reader fills. Texts, lists and
//   nested records are null, numbers 0, flags false; only the maps named
//   below start empty. A member missing from a received text keeps this.
// - Reset (`c.reset()`): what a sender fills. Every text "", every list and
//   map empty, new nested records, and a reset Gdata with its 28 tiles.
// A sender writes every member, so each message carries the reset values of
// the members its command does not set.
//
// Whether a received member was present and of the right JSON type is read
// from the received JSON (member(), isText(), ... in wire_json.h): the typed
// record cannot tell a missing member from one holding the constructed value.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/records.h"
#include "game/rules.h"
#include "net/wire/records_json.h"
#include "net/wire/wire_json.h"
#include "platform/nullable.h"

namespace domino {

// The round state of a message; each member mirrors a RoundControl member
// (tile indexes and pip values as decimal text).
struct Gdata {
    NullableString id;           // "game_control" in a valid state
    NullableString left_value;   // pips at the left end
    NullableString right_value;  // pips at the right end
    NullableString left_tile;    // index of the tile at the left end, "-1" for none
    NullableString right_tile;
    NullableString first_tile;  // the tile that opened the round
    NullableString last_tile;   // the tile placed last
    int32_t tile_counter = 0;
    int32_t left_counter = 0;
    int32_t right_counter = 0;
    NullableString next_player;  // "none" once the round is over
    NullableString prev_player;
    int64_t iniTime = 0;  // round start, whole seconds
    int64_t endTime = 0;  // elapsed timer
    TeamPoints points;    // per team: each round's points (constructed empty)
    std::optional<std::vector<std::string>> winners;       // per round; "closed" when blocked
    std::optional<std::vector<std::string>> elapsed_time;  // per round
    std::optional<std::vector<std::vector<std::string>>> global_elapsed;  // per finished game
    std::optional<std::vector<std::vector<std::string>>> global_winners;
    std::optional<std::vector<std::string>> global_rules;
    std::optional<std::vector<GlobalScoreEntry>> global_score;
    std::optional<std::vector<TeamPoints>> global_points;
    std::optional<PassRecord> passed_at;  // per player: the record of passes
    std::optional<TileList> tiles;        // the 28 tiles in domino-list order
    TeamMembers teams;                    // per team: its members (constructed empty)

    // Texts "", counters and times 0, every list and map new and empty, and
    // the 28 fresh tiles of the domino list (not placed, who " ", position 99).
    void reset();
};

// The envelope of one message; `cmd` names it.
struct Container {
    NullableString cmd;
    int32_t localstate = 0;  // the sender's online state number
    NullableString ddupit;   // the player's identifier at the web API
    NullableString player;   // name on the table; received: the addressee when not empty
    NullableString team;
    NullableString table;
    NullableString utidt;  // the table's unique identifier (38 characters)
    NullableString csrf;   // session ticket, fresh in every server message
    NullableString asplayer;
    NullableString rules;             // rule-set key, or "CUSTOM"
    std::optional<Rule> customRules;  // when rules is "CUSTOM"
    bool mano = false;
    int32_t tiles_left = 0;
    NullableString color;
    NullableString country;
    NullableString message;                            // text of "pAlert" and "pTalk"
    NullableString nextCmd;                            // "pWait": the command to send later
    NullableString who;                                // "pTalk": the writer
    NullableString name;                               // display name
    NullableString picture;                            // picture path on the web host
    std::optional<std::vector<NullableString>> names;  // "pJoined": the seat list
    std::map<std::string, std::string> colors;         // per player (constructed empty)
    std::map<std::string, std::string> fullnames;
    std::map<std::string, std::string> countries;
    std::map<std::string, std::string> pictures;
    bool noupdate = false;  // "pHand": do not answer with the round state
    std::optional<Reward> reward;
    int32_t watchers = 0;
    NullableString otherteam;
    int32_t entry_bet = 0;
    bool privategame = false;
    int32_t seat = 0;
    std::optional<Invitation> invitation;
    NullableString platform;
    TeamMembers teams;                              // per team: its members (constructed empty)
    std::map<std::string, Stats> stats;             // per player (constructed empty)
    std::optional<std::vector<int32_t>> hand;       // "pHand": tile indexes
    std::optional<std::vector<std::string>> order;  // the four names in playing order
    std::optional<Gdata> gdata;
    PlayerRecords P;  // per player: the hand record (constructed empty)
    std::optional<RewardSystem> rewardSystem;
    std::optional<std::vector<RewardSystem>> rewards;

    // Every member to its reset value (see the top of this file).
    void reset();

    // The compact JSON text of every member.
    std::string write() const;
    // A Container read tolerantly from a JSON object.
    static Container read(const Json& obj);
};

// The message kinds whose main content the server sends under "data":
// "pJoined" (teams), "pOrder" (order), "pHand" (hand).
// Returns the member the payload belongs to, or nullptr for other commands.
const char* dataPayloadMember(std::string_view cmd);
// Moves a received "data" member to the member its command names, so the
// message reads as any other; without "data" that member counts as missing.
// Other commands are left as they are.
void liftDataPayload(Json& obj);

DOMINO_WIRE_RECORD(Gdata, id, left_value, right_value, left_tile, right_tile, first_tile, last_tile,
                   tile_counter, left_counter, right_counter, next_player, prev_player, iniTime,
                   endTime, points, winners, elapsed_time, global_elapsed, global_winners,
                   global_rules, global_score, global_points, passed_at, tiles, teams)
DOMINO_WIRE_RECORD(Container, cmd, localstate, ddupit, player, team, table, utidt, csrf, asplayer,
                   rules, customRules, mano, tiles_left, color, country, message, nextCmd, who,
                   name, picture, names, colors, fullnames, countries, pictures, noupdate, reward,
                   watchers, otherteam, entry_bet, privategame, seat, invitation, platform, teams,
                   stats, hand, order, gdata, P, rewardSystem, rewards)

}  // namespace domino
