#pragma once
// The configuration record as JSON, members in declaration order, for
// inspection: the session ticket and the sign-in token are masked.
#include <nlohmann/json.hpp>

#include "profile/client_config.h"

namespace domino {

// The text shown in place of a credential that is set.
inline constexpr const char* kMaskedSecret = "********";

nlohmann::ordered_json describeConfig(const ClientConfig& config);

}  // namespace domino
