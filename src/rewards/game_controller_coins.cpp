// The coin bursts and the video advertisement the round driver offers. The
// advertisement comes with the advertising package: until then nothing is
// offered and the driver goes straight on.
#include "platform/engine/engine.h"
#include "rewards/reward_controller.h"
#include "table/game_controller.h"

namespace domino {

bool GameController::offerVideoAd(bool) {
    return false;
}

void GameController::startCoinBurst(engine::GameObject& burst, int maxParticles) {
    if (auto* coins = burst.getComponent<RewardController>()) coins->playFromTable(maxParticles);
}

}  // namespace domino
