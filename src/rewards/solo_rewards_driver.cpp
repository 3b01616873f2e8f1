// The table driver's coin events of a solo table: the round and game
// rewards, the coin bursts that show them and the double reward.
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "rewards/solo_rewards.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"

namespace domino {

using engine::wait;

// Credits the coins before the bursts are awaited, so the balance does not depend on the animation
// finishing.
engine::Routine GameController::RewardRoundWinner() {
    if (watchingBehaviour) co_return;
    int32_t gain = 0;
    if (online()) {
        // Settled when the round's end arrived; shown here.
        gain = lastRoundCoins;
    } else {
        TileController* last = findTile(G->LastTile);
        RoundRewardCase c;
        c.blocked = G->GameBlocked;
        c.winnerSeat = G->Winner;
        // Seat number 0 is the local player. When the last tile is not found, both tile flags stay
        // false.
        c.localPlacedLast = last && GetPlayerNum(last->GetOwner()) == 0;
        c.lastTileIsDouble = last && last->GetLValue() == last->GetRValue();
        gain = soloRoundReward(wholeG->rewardSystem, c);
        das->offline_coins_balance += gain;
    }
    // Without a gain there is neither a panel refresh nor a burst.
    if (gain <= 0) co_return;
    refreshProfilePanel();
    const CoinBursts b = roundCoinBursts(gain);
    co_await coinBursts(b.count, b.maxParticles);
}

engine::Routine GameController::RewardGameWinner(bool zapato) {
    // A watcher wins nothing; the game's end is still told.
    if (watchingBehaviour) {
        emitGameOver(zapato);
        co_return;
    }
    // In a solo game the reward is credited only after this pause.
    co_await wait(WAIT3);
    int32_t amount = 0;
    if (online()) {
        amount = applyOnlineGameReward();
    } else {
        amount = soloGameReward(wholeG->rewardSystem, zapato);
        das->offline_coins_balance += amount;
    }
    emitGameOver(zapato);
    refreshProfilePanel();
    // The entry bets finish before the first reward burst starts, since each routine is awaited in
    // turn.
    co_await playOutEntryBets();
    const CoinBursts b = gameCoinBursts(amount);
    co_await coinBursts(b.count, b.maxParticles);
}

// Pauses after each burst, the last included: three bursts take 2.25 seconds. A prefab that could
// not be created still costs its pause, and a count of zero ends at once.
engine::Routine GameController::coinBursts(int count, int maxParticles) {
    for (int i = 0; i < count; ++i) {
        if (engine::GameObject* burst =
                engine().instantiate("Prefabs/Reward", engine::Vec3{-2, 0.5f, 5}, engine::Quat{}))
            startCoinBurst(*burst, maxParticles);
        co_await wait(kCoinBurstInterval);
    }
}

void GameController::payDoubleReward(int value) {
    if (watchingBehaviour) return;
    const int32_t gain = doubleReward(wholeG->rewardSystem, value);
    if (gain <= 0) return;
    if (online()) {
        das->coins_balance += gain;
        // Online, double coins are also summed apart from the balance; solo play changes only the
        // offline balance.
        roundDoubleCoins += gain;
    } else
        das->offline_coins_balance += gain;
    refreshProfilePanel();
}

}  // namespace domino
