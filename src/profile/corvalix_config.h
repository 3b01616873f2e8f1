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
    // The file's members in its order (profile/config_fields.h).
    DOMINO_CONFIG_FIELDS(DOMINO_CONFIG_FILE_MEMBER)

    // Copies every member the file keeps as the record holds it;
    // oldCustomRules is null, and the five server-address members take the
    // configured defaults rather than the record's values.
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
