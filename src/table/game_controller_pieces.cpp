// The pieces as bodies of the physics, and the computer player the driver
// makes for the table.
#include "ai/dominoist.h"
#include "platform/engine/engine.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"

namespace domino {

void GameController::makeComputerPlayer() {
    D = std::make_unique<Dominoist>(
        *this, [this](int count) { return engine().random().range(0, count); });
}

void GameController::setPieceTrigger(TileController* piece, bool trigger) {
    if (!piece) return;
    for (auto* c : piece->gameObject().getComponents<engine::Collider>()) c->isTrigger = trigger;
}

void GameController::sleepPiece(TileController* piece) {
    if (!piece) return;
    if (auto* body = piece->gameObject().getComponent<engine::Rigidbody>()) body->sleep();
}

}  // namespace domino
