#pragma once
// How a load player plays its turn: the first tile of its hand that fits an
// end (6:6 first when it opens a round, as a forcing rule set wants), placed
// in the round state it was sent the way a device builds its proposal.
#include <optional>
#include <string>
#include <vector>

#include "net/wire/wire_json.h"

namespace dominod::load {

// The round state after the player's move, or nothing when it must pass.
// `hand` is the seven tiles dealt, `order` the seats' names in playing order.
std::optional<domino::Json> nextState(const domino::Json& gdata, const std::vector<int>& hand,
                                      const std::vector<std::string>& order,
                                      const std::string& name);

}  // namespace dominod::load
