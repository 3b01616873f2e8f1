#pragma once
// The configuration record as JSON, members in declaration order, for
// inspection: the session ticket and the sign-in token are masked, and the
// player's picture is shown by its size and first characters.
#include <nlohmann/json.hpp>

#include "profile/client_config.h"

namespace domino {

// The text shown in place of a credential that is set.
inline constexpr const char* kMaskedSecret = "********";
// How many characters of a stored picture's Base64 are shown.
inline constexpr std::size_t kPicturePrefix = 24;

nlohmann::ordered_json describeConfig(const ClientConfig& config);

}  // namespace domino
