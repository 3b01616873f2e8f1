#pragma once
// The profile file's record: a copy of most of ClientConfig, written whole
// after every change worth keeping and read once at start-up.
#include <cstdint>
#include <optional>

#include "game/rules.h"
#include "platform/nrbf/nrbf.h"
#include "platform/nullable.h"
#include "profile/client_config.h"

namespace domino {

// The library name the profile's classes are written under.
inline constexpr const char* kProfileLibrary = "domino";

struct corvalixConfig {
    // Members in the file's order (global_rank stands after coins_balance).
    NullableString utidt;
    NullableString name;
    NullableString player;
    NullableString partner;
    NullableString team;
    NullableString oldTeam;
    NullableString table;
    NullableString oldTable;
    NullableString color;
    NullableString country;
    NullableString ddupit;
    NullableString rules;
    NullableString oldRules;
    NullableString remote_picture;
    NullableString local_picture;
    NullableString tblid;
    NullableString asplayer;
    int32_t state = 0;
    NullableString csrf;
    bool loop = false;
    int32_t position = 0;
    int32_t experience_points = 0;
    int32_t current_level = 0;
    int32_t coins_balance = 0;
    float global_rank = 0;
    int32_t offline_coins_balance = 0;
    NullableString alert;
    bool online = false;
    bool music = false;
    bool sound = false;
    NullableString matcolor;
    NullableString language;
    NullableString otherteam;
    int32_t entry_bet = 0;
    bool privategame = false;
    int32_t seat = 0;
    std::optional<Rule> customRules;
    std::optional<Rule> oldCustomRules;
    std::optional<Stats> stats;
    NullableString AuthToken;
    NullableString externalId;
    NullableString auth_type;
    NullableString version;
    bool needUpdate = false;
    int32_t ads_enabled = 0;
    NullableString device;
    NullableString host;
    NullableString proto;
    NullableString port;
    NullableString wsproto;
    NullableString wsport;

    // Copies every member of the same name, except: oldCustomRules is null,
    // and the five server-address members take the configured defaults
    // rather than the record's values.
    explicit corvalixConfig(const ClientConfig& data);

    // The record as an object graph: a corvalixConfig instance with Rule and
    // Stats instances for the nested records.
    nrbf::Graph toGraph() const;
    // The record a graph holds; nullopt when its root is not a corvalixConfig
    // with the members and types above (members may come in another order).
    static std::optional<corvalixConfig> fromGraph(const nrbf::Graph& graph);

    bool operator==(const corvalixConfig&) const = default;

  private:
    corvalixConfig() = default;
};

}  // namespace domino
