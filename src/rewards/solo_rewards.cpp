/*
 * Turns a gain into bursts by rounding up to whole thousands: a round's 1500 gives two of 150
 * particles.
 */
#include "rewards/solo_rewards.h"

namespace domino {

namespace {
int burstsFor(int32_t gain) {
    return gain <= 0 ? 0 : (gain + 999) / 1000;
}
}  // namespace

CoinBursts roundCoinBursts(int32_t gain) {
    return {burstsFor(gain), gain > 0 ? gain / 10 : 0};
}

CoinBursts gameCoinBursts(int32_t gain) {
    return {burstsFor(gain), 500};
}

}  // namespace domino
