/*
 * Defines nlohmann's to_json and from_json for the web records, one pair per record, so that the
 * library can convert them by itself, nested records and maps included. Each pair comes from a
 * member list: writing stores every listed member under its own C++ name, and reading assigns each
 * one from the JSON or from a default-constructed record. A missing member therefore overwrites
 * what the target held; a playerData without "position" ends up with -1. A present member of the
 * wrong type makes the library throw.
 */
#include "net/wire/web_records.h"

namespace domino {

// Missing members keep the record's defaults; present ones must have the
// member's type.
// (nlohmann's own macro defines them inline, which would keep them in this file.)
#define DOMINO_WEB_RECORD(Type, ...)                                                            \
    void to_json(nlohmann::json& nlohmann_json_j, const Type& nlohmann_json_t) {                \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                \
    }                                                                                           \
    void from_json(const nlohmann::json& nlohmann_json_j, Type& nlohmann_json_t) {              \
        const Type nlohmann_json_default_obj{};                                                 \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__)) \
    }

// These lists are separate from those in web_records.h, and the compiler does not notice a member
// left out of one. A new member has to be named in both, or one of the two JSON forms silently
// drops it. Renaming a member also renames its JSON key, which the other side must follow.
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

}  // namespace domino
