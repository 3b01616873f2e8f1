#pragma once
// The records of the web API: what the client posts to "wanato", "pBoard",
// "pPicture", "sPicture" and "pAdCount", and what the server answers. Both
// sides read and write them with the same code, in the JSON form of
// wire_json.h: every member written in order, absent text as null, tolerant
// reading. A reader that must refuse a member of the wrong type (the server
// does) asks wrongMember first.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/wire/wire_json.h"
#include "platform/nullable.h"

namespace domino {

// Registration ("wanato").
struct corvalixReg {
    NullableString auth_type;    // "FB", "GO" or "AN"
    NullableString external_id;  // the player's identifier at the sign-in provider
    NullableString player;
    NullableString name;
    NullableString country;
    NullableString ddupit;  // null until the server gave one
    NullableString AuthToken;
    NullableString version;
    NullableString device;
    // The secret the server handed out with this identity's first
    // registration; it proves a later registration comes from the same
    // device. Kept in the credential store, never in the profile.
    NullableString device_credential;
};

// Reply of "wanato".
struct Wanato {
    NullableString ddupit;
    NullableString wanato;  // the session ticket
    bool needPic = false;
    bool needUpdate = false;
    std::int32_t ads_enabled = 0;
    // Only in the reply that created the identity: the device credential to
    // keep and send with every later registration.
    NullableString device_credential;
    // Whether this identity may sit at tables (guests only when the
    // operator allows it).
    bool may_play = true;
    // Seconds the ticket stays valid.
    std::int64_t ticket_ttl = 0;
};

struct geoData {
    NullableString ip, hostname, city, region, country, loc, AS, postal;
};
struct navigator {
    NullableString appver, geo, lang, platform, navid;
};
struct FBLocation {
    NullableString id, name;
};
struct FBData {
    NullableString id, birthday, email, first_name, gender, last_name, link;
    std::optional<FBLocation> location;
    NullableString locale, name, timezone, update_time, verified;
};

// Request of "pBoard".
struct playerProfileData {
    double ini_stamp = 0, fin_stamp = 0;
    NullableString ip;
    std::optional<geoData> location;
    std::optional<navigator> browser;
    std::optional<FBData> fb;
    NullableString ddupit, player, full_name, color, country, picture, team, oteam, partner,
        partnerid, rules, endpoint, reconnected;
    std::vector<std::int32_t> global_points;
    std::vector<double> global_elapsed;
    std::vector<std::string> global_winners;
    std::int32_t coins_balance = 0, experience_points = 0, current_level = 0;
    float global_rank = 0;
    std::int32_t position = 0, played_sessions = 0, rounds_won = 0, rounds_lost = 0, rounds_tie = 0,
                 games_won = 0, games_lost = 0, zapatos_won = 0, zapatos_lost = 0,
                 games_abandoned = 0;
    float average_play_time = 0;
};

struct tablePermissions {
    bool publica = false;
};

// One table of the board. Numbers travel as decimal text.
struct tableData {
    NullableString id;  // the table's utidt
    NullableString name;
    NullableString state;  // "open" (waiting for players) or "closed" (playing)
    tablePermissions perms;
    NullableString picture, points1, points2;
    NullableString players;  // seated players, "4" when full
    // "-1": a standing table of the server, listed whatever its state;
    // "0" or more: minutes a player-made table has been waiting, listed
    // while "open"; "-2": a table being closed, never listed.
    NullableString gcmins;
    NullableString rules, maxpoints, team1, team2, rounds_played, games_played, entry_bet,
        time_elapsed, watchers, contenders;
};

// One player of the board.
struct playerData {
    NullableString ddupit, name, fullname, color, country, picture;
    // 0 available, 1 waiting at a table, 2 playing, 3 offline.
    NullableString state;
    NullableString utidt, table, team;
    // "-1": a registered player, in the ranking; "-2": a guest, never ranked.
    NullableString gcmins;
    NullableString reconnected;
    std::int32_t coins_balance = 0, experience_points = 0, current_level = 0;
    float global_rank = 0;
    std::int32_t position = -1, prev_position = -1;
    NullableString played_sessions, rounds_won, rounds_lost, rounds_tie, games_won, games_lost,
        zapatos_won, zapatos_lost, games_abandoned, ini_stamp;
    float average_play_time = 0;
};

// Reply of "pBoard": the client uses only the values of both maps.
struct pBoardData {
    std::map<std::string, tableData> tables;
    std::map<std::string, playerData> players;
};

// Picture upload ("pPicture", "sPicture").
struct playerImageData {
    NullableString ddupit;
    NullableString ticket;   // the session ticket
    NullableString picture;  // ignored by the server, which chooses the path
    NullableString data;     // Base64 JPEG
};

// A watched advertisement ("pAdCount").
struct AdRequest {
    NullableString ddupit, csrf, type, player, country, device, network;
};

// The first member of `j` that the record has but whose JSON type does not
// fit it (nested records are checked for being objects, not member by
// member); nullptr when every member fits.
#define DOMINO_WEB_CHECK_MEMBER(m)                  \
    if (auto it = j.find(#m); it != j.end()) {      \
        auto v = r.m;                               \
        if (!::domino::fromWire(*it, v)) return #m; \
    }
#define DOMINO_WEB_RECORD(Type, ...)                                                    \
    DOMINO_WIRE_RECORD(Type, __VA_ARGS__)                                               \
    inline const char* wrongMember(const ::domino::Json& j, const Type& r) {            \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(DOMINO_WEB_CHECK_MEMBER, __VA_ARGS__)) \
        return nullptr;                                                                 \
    }

DOMINO_WEB_RECORD(corvalixReg, auth_type, external_id, player, name, country, ddupit, AuthToken,
                  version, device, device_credential)
DOMINO_WEB_RECORD(Wanato, ddupit, wanato, needPic, needUpdate, ads_enabled, device_credential,
                  may_play, ticket_ttl)
DOMINO_WEB_RECORD(geoData, ip, hostname, city, region, country, loc, AS, postal)
DOMINO_WEB_RECORD(navigator, appver, geo, lang, platform, navid)
DOMINO_WEB_RECORD(FBLocation, id, name)
DOMINO_WEB_RECORD(FBData, id, birthday, email, first_name, gender, last_name, link, location,
                  locale, name, timezone, update_time, verified)
DOMINO_WEB_RECORD(playerProfileData, ini_stamp, fin_stamp, ip, location, browser, fb, ddupit,
                  player, full_name, color, country, picture, team, oteam, partner, partnerid,
                  rules, endpoint, reconnected, global_points, global_elapsed, global_winners,
                  coins_balance, experience_points, current_level, global_rank, position,
                  played_sessions, rounds_won, rounds_lost, rounds_tie, games_won, games_lost,
                  zapatos_won, zapatos_lost, games_abandoned, average_play_time)
DOMINO_WEB_RECORD(tablePermissions, publica)
DOMINO_WEB_RECORD(tableData, id, name, state, perms, picture, points1, points2, players, gcmins,
                  rules, maxpoints, team1, team2, rounds_played, games_played, entry_bet,
                  time_elapsed, watchers, contenders)
DOMINO_WEB_RECORD(playerData, ddupit, name, fullname, color, country, picture, state, utidt, table,
                  team, gcmins, reconnected, coins_balance, experience_points, current_level,
                  global_rank, position, prev_position, played_sessions, rounds_won, rounds_lost,
                  rounds_tie, games_won, games_lost, zapatos_won, zapatos_lost, games_abandoned,
                  ini_stamp, average_play_time)
DOMINO_WEB_RECORD(pBoardData, tables, players)
DOMINO_WEB_RECORD(playerImageData, ddupit, ticket, picture, data)
DOMINO_WEB_RECORD(AdRequest, ddupit, csrf, type, player, country, device, network)

#undef DOMINO_WEB_RECORD
#undef DOMINO_WEB_CHECK_MEMBER

}  // namespace domino
