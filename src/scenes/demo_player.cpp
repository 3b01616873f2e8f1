#include "scenes/demo_player.h"

#include "platform/engine/engine.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {
// Seconds the demo shows a finished game before it starts the next.
constexpr double kGameOverPause = 6;
}  // namespace

GameController* DemoPlayer::table() {
    if (!tableObject_) tableObject_ = engine().findWithTag("GameController");
    return tableObject_ ? tableObject_->getComponent<GameController>() : nullptr;
}

void DemoPlayer::update() {
    GameController* t = table();
    if (!t || !t->wholeG || t->waiting) return;
    if (!soloChosen_) {
        if (t->inLobby()) t->enterSoloMode();
        soloChosen_ = true;
        return;
    }
    // The computer moves for the local seat too; a turn with a clock would
    // otherwise hand the move back to the player.
    t->SetLocalAutoPlay(true);
    if (t->nextGameOffered) {
        // A game played to its end (not the table's first offer).
        if (t->EndOfGame && t->wholeG->RoundsCount > 0) {
            if (gameOverSeen_ < 0) gameOverSeen_ = engine().time();
            if (engine().time() - gameOverSeen_ < kGameOverPause) return;
        }
        gameOverSeen_ = -1;
        if (t->UIPanel && t->UIPanel->GameButton) {
            // The button appears a moment after the game is offered; pressing
            // it before would leave it showing through the whole game.
            if (!engine().find("/Canvas/GameButton")) return;
            t->nextGameOffered = false;
            engine().press("/Canvas/GameButton");
        } else {
            t->pressGameButton();
        }
    }
}

DemoPlayer* addDemoPlayer(engine::Engine& engine) {
    return engine.createObject("Demo")->addComponent<DemoPlayer>();
}

}  // namespace domino
