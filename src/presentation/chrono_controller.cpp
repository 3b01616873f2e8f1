/*
 * Makes the clock's text catch the pointer, and on a tap finds the table by its tag and stops its
 * clock.
 */
#include "presentation/chrono_controller.h"

#include "table/game_controller.h"
#include "platform/engine/engine.h"

namespace domino {

void ChronoController::awake() {
    if (auto* text = gameObject().getComponent<engine::Text>()) text->raycastTarget = true;
}

void ChronoController::onPointerClick() {
    engine::GameObject* board = engine().findWithTag("GameController");
    auto* table = board ? board->getComponent<GameController>() : nullptr;
    // While wholeG is unset a tap does nothing.
    if (table && table->wholeG) table->StopChrono();
}

}  // namespace domino
