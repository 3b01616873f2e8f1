#pragma once
// The fields of the client's configuration record, written once: this table
// declares ClientConfig's members and the profile file's record, and says
// which members the file keeps, in the file's order, which ones a read
// profile gives back, and how `domino profile show` prints each one.
//
// X(type, name, initial value, in the file, given back when read, shown as)
//
// In the file:
//   Kept     as the record holds it
//   Null     always null (the previous custom rule set is not kept)
//   Address  the configured server address, never the record's own
//   Absent   not in the file
// Given back when read (DasController::restore):
//   Restored  the file's value
//   Session   a fresh session value that restore sets itself
//   Left      the new record's value (its initial value or the configured
//             server address)
// Shown as: Plain, Secret (masked), Picture (its size and first characters).
#include <cstdint>
#include <optional>

#include "game/rules.h"
#include "platform/nullable.h"

// clang-format off
#define DOMINO_CONFIG_FIELDS(X)                                                    \
    X(NullableString, utidt, {}, Kept, Restored, Plain)                            \
    X(NullableString, name, {}, Kept, Restored, Plain)                             \
    X(NullableString, player, {}, Kept, Restored, Plain)                           \
    X(NullableString, partner, {}, Kept, Restored, Plain)                          \
    X(NullableString, team, {}, Kept, Restored, Plain)                             \
    X(NullableString, oldTeam, {}, Kept, Restored, Plain)                          \
    X(NullableString, table, {}, Kept, Restored, Plain)                            \
    X(NullableString, oldTable, {}, Kept, Restored, Plain)                         \
    X(NullableString, color, {}, Kept, Restored, Plain)                            \
    X(NullableString, country, {}, Kept, Restored, Plain)                          \
    X(NullableString, ddupit, {}, Kept, Restored, Plain)                           \
    X(NullableString, rules, {}, Kept, Restored, Plain)                            \
    X(NullableString, oldRules, {}, Kept, Restored, Plain)                         \
    X(NullableString, remote_picture, {}, Kept, Restored, Plain)                   \
    X(NullableString, local_picture, {}, Kept, Restored, Picture)                  \
    X(NullableString, tblid, {}, Kept, Left, Plain)                                \
    X(NullableString, asplayer, {}, Kept, Restored, Plain)                         \
    X(int32_t, state, 0, Kept, Session, Plain)                                     \
    X(NullableString, csrf, {}, Kept, Session, Secret)                             \
    X(bool, loop, false, Kept, Restored, Plain)                                    \
    X(int32_t, position, 0, Kept, Restored, Plain)                                 \
    X(int32_t, experience_points, 0, Kept, Restored, Plain)                        \
    X(int32_t, current_level, 0, Kept, Restored, Plain)                            \
    X(int32_t, coins_balance, 0, Kept, Restored, Plain)                            \
    X(float, global_rank, 0, Kept, Restored, Plain)                                \
    X(int32_t, offline_coins_balance, 0, Kept, Restored, Plain)                    \
    X(NullableString, alert, "", Kept, Restored, Plain)                            \
    X(bool, online, true, Kept, Session, Plain)                                    \
    X(bool, music, true, Kept, Restored, Plain)                                    \
    X(bool, sound, true, Kept, Restored, Plain)                                    \
    X(NullableString, matcolor, "", Kept, Restored, Plain)                         \
    X(NullableString, language, "", Kept, Restored, Plain)                         \
    X(bool, reconnect, false, Absent, Session, Plain)                              \
    X(NullableString, otherteam, "", Kept, Restored, Plain)                        \
    X(int32_t, entry_bet, 0, Kept, Restored, Plain)                                \
    X(bool, privategame, false, Kept, Restored, Plain)                             \
    X(int32_t, seat, 0, Kept, Session, Plain)                                      \
    X(std::optional<Rule>, customRules, {}, Kept, Restored, Plain)                 \
    X(std::optional<Rule>, oldCustomRules, {}, Null, Left, Plain)                  \
    X(std::optional<Stats>, stats, {}, Kept, Session, Plain)                       \
    X(NullableString, AuthToken, {}, Kept, Session, Secret)                        \
    X(NullableString, externalId, {}, Kept, Restored, Plain)                       \
    X(NullableString, auth_type, {}, Kept, Restored, Plain)                        \
    X(NullableString, version, {}, Kept, Restored, Plain)                          \
    X(bool, needUpdate, false, Kept, Restored, Plain)                              \
    X(int32_t, ads_enabled, 1, Kept, Restored, Plain)                              \
    X(NullableString, device, {}, Kept, Session, Plain)                            \
    X(NullableString, host, {}, Address, Left, Plain)                              \
    X(NullableString, proto, {}, Address, Left, Plain)                             \
    X(NullableString, port, {}, Address, Left, Plain)                              \
    X(NullableString, wsproto, {}, Address, Left, Plain)                           \
    X(NullableString, wsport, {}, Address, Left, Plain)
// clang-format on

// Helpers for the users of the table: each picks by one column.
#define DOMINO_CONFIG_MEMBER(type, name, init, file, back, shown) type name = init;

#define DOMINO_CONFIG_IF_IN_FILE_Kept(...) __VA_ARGS__
#define DOMINO_CONFIG_IF_IN_FILE_Null(...) __VA_ARGS__
#define DOMINO_CONFIG_IF_IN_FILE_Address(...) __VA_ARGS__
#define DOMINO_CONFIG_IF_IN_FILE_Absent(...)
// A member of the file's record.
#define DOMINO_CONFIG_FILE_MEMBER(type, name, init, file, back, shown) \
    DOMINO_CONFIG_IF_IN_FILE_##file(type name = init;)

#define DOMINO_CONFIG_IF_KEPT_Kept(...) __VA_ARGS__
#define DOMINO_CONFIG_IF_KEPT_Null(...)
#define DOMINO_CONFIG_IF_KEPT_Address(...)
#define DOMINO_CONFIG_IF_KEPT_Absent(...)

#define DOMINO_CONFIG_IF_RESTORED_Restored(...) __VA_ARGS__
#define DOMINO_CONFIG_IF_RESTORED_Session(...)
#define DOMINO_CONFIG_IF_RESTORED_Left(...)
