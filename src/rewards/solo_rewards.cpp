#include "rewards/solo_rewards.h"

namespace domino {

int32_t doubleReward(const RewardSystem& rs, int value) {
    return value > 0 ? value * rs.placingDouble : 0;
}

int32_t soloRoundReward(const RewardSystem& rs, const RoundRewardCase& c) {
    if (!c.blocked) return c.winnerSeat == 0 ? rs.roundWin : 0;
    if (!c.localPlacedLast) return 0;
    return c.lastTileIsDouble ? rs.roundWinByCloseDouble : rs.roundWinByClose;
}

int32_t soloGameReward(const RewardSystem& rs, bool zapato) {
    return zapato ? rs.gameWinZapato : rs.gameWin;
}

int32_t soloZapatoLoss(const RewardSystem& rs, bool zapato) {
    return zapato ? rs.gameLooseZapato : 0;
}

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
