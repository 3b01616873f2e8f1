#include "rewards/solo_rewards.h"

#include <gtest/gtest.h>

namespace domino {
namespace {

TEST(SoloRewards, DoublesPayPipsTimesPlacingDouble) {
    RewardSystem rs;
    EXPECT_EQ(doubleReward(rs, 6), 60);
    EXPECT_EQ(doubleReward(rs, 3), 30);
    EXPECT_EQ(doubleReward(rs, 0), 0);
}

TEST(SoloRewards, RoundRewardCases) {
    RewardSystem rs;
    struct Case {
        bool blocked;
        int winner;
        bool localLast;
        bool dbl;
        int32_t gain;
    } cases[] = {
        {false, 0, true, false, 50},  // the local seat dominoes
        {false, 2, false, false, 0},  // its partner dominoes
        {true, 0, true, true, 100},   // blocked by the local player with 3:3
        {true, 0, true, false, 75},   // blocked by the local player with a plain tile
        {true, 2, false, true, 0},    // blocked by another seat
    };
    for (const auto& c : cases)
        EXPECT_EQ(soloRoundReward(rs, {c.blocked, c.winner, c.localLast, c.dbl}), c.gain);
}

TEST(SoloRewards, GameRewardAndZapatoLoss) {
    RewardSystem rs;
    EXPECT_EQ(soloGameReward(rs, true), 200);
    EXPECT_EQ(soloGameReward(rs, false), 150);
    EXPECT_EQ(soloZapatoLoss(rs, true), -200);
    EXPECT_EQ(soloZapatoLoss(rs, false), 0);
}

TEST(SoloRewards, CoinBursts) {
    auto big = roundCoinBursts(2500);
    EXPECT_EQ(big.count, 3);
    EXPECT_EQ(big.maxParticles, 250);
    auto game = gameCoinBursts(150);
    EXPECT_EQ(game.count, 1);
    EXPECT_EQ(game.maxParticles, 500);
    EXPECT_EQ(roundCoinBursts(0).count, 0);
    EXPECT_EQ(roundCoinBursts(1000).count, 1);
}

}  // namespace
}  // namespace domino
