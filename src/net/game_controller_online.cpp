// The round driver's online and watch-mode steps. Solo play needs none of
// them: the online flow replaces this file.
#include "table/game_controller.h"

namespace domino {

void GameController::watchIntake() {}
void GameController::onlineIntake() {}
void GameController::onlineHousekeeping() {}
void GameController::onlineNextRound() {}
void GameController::watchNextRound() {}
void GameController::sendPass() {}
void GameController::playersChrono(const std::string&) {}
void GameController::sendCommand(const std::string&) {}
void GameController::applyOnlineRoundReward() {}
int32_t GameController::applyOnlineGameReward() {
    return 0;
}
engine::Routine GameController::playOutEntryBets() {
    co_return;
}

}  // namespace domino
