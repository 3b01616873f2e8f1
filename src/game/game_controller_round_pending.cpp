// Interim forms of the round driver's members that placing and dealing call:
// the turn clock's stop, the round-end check and display, the turn-end
// routine and the opening of the next turn. Each goes from this file when the
// round driver's full definition arrives.
#include "game/game_controller.h"
#include "game/round_scoring.h"
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "ui/ui_controller.h"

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

// Interim forms of the round driver's game flow that the interface and the
// mode switch call; they go with this file.
namespace domino {

void GameController::doGameReset() {
    wholeG->RoundsCount = -1;
    wholeG->GamesCount = 0;
    EndOfGame = false;
}

void GameController::GoSolo() {
    if (UIPanel) UIPanel->startRoutine(UIPanel->ShowGameButton("start"));
}

engine::Routine GameController::startNewRound(bool) {
    waiting = false;
    co_return;
}

void GameController::ContinueGame() {
    if (UIPanel) UIPanel->showNotificationDialog(false);
    startRoutine(highlightNextPlayer());
}

engine::Routine GameController::PauseAll(int) {
    StopChrono();
    Continue = false;
    co_return;
}

void GameController::SetGameRules(const std::string& Value) {
    if (!das) return;
    das->rules = Value;
    if (!watchingBehaviour && UIPanel) UIPanel->saveProfile();
}

engine::Routine GameController::UpdateScore(NullableString winner) {
    co_await engine::wait(WAIT1);
    if (UIPanel)
        UIPanel->addRowToScore(roundScoreRow(*G->LostRounds, wholeG->teams, winner), "Score");
}

void GameController::rotatePlacedTiles() {}

engine::Routine GameController::deleteAllTiles(bool) {
    co_return;
}

void GameController::setHandHalo(int, bool, const std::string&) {}
void GameController::turnPointsTextOff() {}

bool GameController::piecesOnTable() const {
    for (const auto& id : wholeG->dominoes)
        if (findTile(id)) return true;
    return false;
}

}  // namespace domino
