#pragma once
// How many coin bursts show a gain of the solo wallet; the amounts themselves
// are the rules' (game/round_rules.h).
#include <cstdint>

#include "game/round_rules.h"

namespace domino {

// Coin bursts for a gain: one per started thousand, none for no gain.
struct CoinBursts {
    int count = 0;
    int maxParticles = 0;
};
// A round's gain: particles = gain / 10.
CoinBursts roundCoinBursts(int32_t gain);
// A game's gain: 500 particles a burst.
CoinBursts gameCoinBursts(int32_t gain);

// Seconds between two coin bursts.
inline constexpr double kCoinBurstInterval = 0.75;

}  // namespace domino
