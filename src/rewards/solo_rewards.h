#pragma once
// The coin amounts of the solo wallet: doubles placed by the local seat, a
// round won by the local player, a game won, a zapato lost, and how many coin
// bursts show a gain.
#include <cstdint>

#include "game/rules.h"

namespace domino {

// A double of `value` pips placed by the local seat earns value x
// placingDouble; "0:0" earns nothing.
int32_t doubleReward(const RewardSystem& rs, int value);

// What the local player earns for a round its team won and it closed with the
// last tile: a domino of its own pays roundWin; a blocked round pays
// roundWinByCloseDouble when the closing tile is a double, else
// roundWinByClose. Anything else pays nothing.
struct RoundRewardCase {
    bool blocked = false;
    int winnerSeat = -1;
    bool localPlacedLast = false;
    bool lastTileIsDouble = false;
};
int32_t soloRoundReward(const RewardSystem& rs, const RoundRewardCase& c);

// A game won by the local team: gameWinZapato when the other team has no
// points, else gameWin.
int32_t soloGameReward(const RewardSystem& rs, bool zapato);

// A solo game lost with the local team at zero costs gameLooseZapato (a
// negative amount); any other loss costs nothing.
int32_t soloZapatoLoss(const RewardSystem& rs, bool zapato);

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
