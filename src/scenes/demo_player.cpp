#include "scenes/demo_player.h"

#include "table/game_controller.h"
#include "platform/engine/engine.h"
#include "ui/ui_controller.h"

namespace domino {

GameController* DemoPlayer::table() {
    if (!tableObject_) tableObject_ = engine().findWithTag("GameController");
    return tableObject_ ? tableObject_->getComponent<GameController>() : nullptr;
}

void DemoPlayer::update() {
    GameController* t = table();
    if (!t || !t->wholeG || t->waiting) return;
    if (!soloChosen_) {
        if (t->lobbyMode) t->enterSoloMode();
        soloChosen_ = true;
        return;
    }
    // The computer moves for the local seat too; a turn with a clock would
    // otherwise hand the move back to the player.
    t->SetLocalAutoPlay(true);
    if (t->nextGameOffered) {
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
