#pragma once
// Between the round state a message carries (Gdata) and the records the
// table is drawn from (RoundControl, GameControl).
//
// A received state is checked field by field before anything of it is taken
// over: every index, counter and name is bounded by the 28-tile set and by
// the players at the table, so nothing received can index outside a list.
#include <cstdint>

#include "game/game_control.h"
#include "game/records.h"
#include "net/wire/container.h"

namespace domino {

// The code of the first failed check of a received round state `f` (the
// "gdata" member of a message, null when missing), or 0 when every check
// passes. The codes and their order are listed in docs/net.md; 1 to 29 have
// a text in GameControl::validation_errors, the others none.
// `round` gives the lower bound of the end values (-1 allowed only while no
// tile is placed); `watchMode` adds the check of global_score.
int32_t checkGdata(const Json* f, const GameControl& game, const RoundControl& round,
                   bool watchMode);

// True when `f` names the state the round already holds: the same tile and
// branch counters and the same next and previous players.
bool sameState(const Gdata& f, const RoundControl& round);

// Checks `f` and, unless validate_only, takes it over into `round` and
// `game`. Returns 0 (valid; taken over unless validate_only), the code of
// the first failed check, or -1 (valid, and the state already held: nothing
// is taken over). `read` is `f` already read as a Gdata, when the caller has
// it (a received Container holds it), so it is not read twice.
int32_t Container2G(const Json* f, RoundControl& round, GameControl& game, bool validate_only,
                    bool watchMode, const Gdata* read = nullptr);

// The round and game records as a new (constructed, not reset) Gdata, as the
// client sends it with "gUpdate".
Gdata G2Container(const RoundControl& g, const GameControl& G);

// The log text of a check code: its entry of validation_errors, or "" for a
// code without one.
std::string validationText(const GameControl& game, int32_t code);

}  // namespace domino
