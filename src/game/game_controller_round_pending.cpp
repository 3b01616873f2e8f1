// Interim forms of the round driver's members that placing and dealing call:
// the turn clock's stop, the round-end check and display, the turn-end
// routine and the opening of the next turn. Each goes from this file when the
// round driver's full definition arrives.
#include "game/game_controller.h"
#include "platform/engine/engine.h"

namespace domino {

void GameController::StopChrono() {
    wholeG->ChronoWait = true;
    G->ElapsedTimer = -1;
    wholeG->Chrono = false;
}

bool GameController::CheckEndOfRound() {
    return false;
}

engine::Routine GameController::showEndOfRound() {
    co_return;
}

engine::Routine GameController::tileTurnOffPrevPlayer() {
    co_await engine::wait(WAIT2);
    if (!isOnline() || watchingBehaviour) SetNextPlayer(calculateNextPlayer(G->NextPlayer));
    if (G->PrevPlayer && G->Winner == -1) packTiles(*G->PrevPlayer);
    RecentreBoard();
}

engine::Routine GameController::highlightNextPlayer() {
    co_await engine::wait(WAIT0);
    Continue = true;
}

void GameController::playersChrono(const std::string&) {}

}  // namespace domino
