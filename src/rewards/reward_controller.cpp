/*
 * Runs a coin effect from its start to its own removal. The effect found in awake() is started by
 * playFromTable(), and update() then sets the particle limit and watches for the end of play.
 * restsUntil() tells the engine when the next update() is due, so its branches must match the
 * states update() moves through.
 */
#include "rewards/reward_controller.h"

#include "platform/engine/engine.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"

namespace domino {

void RewardController::awake() {
    ps = gameObject().getComponent<engine::ParticleEffect>();
}

void RewardController::playFromTable(int count) {
    fromTable = true;
    maxParticles = count;
    particleLimit = count;
    if (ps) ps->play();
}

bool RewardController::calledWhileResting() const {
    return engine().catchUpStep() > 0;
}

double RewardController::restsUntil() const {
    if (calledWhileResting()) return kRestsForever;
    if (ps && ps->isPlaying()) return ps->playingUntil();
    // Zero is already past, so update() runs at once and records the time the wait counts from.
    return deadSince_ < 0 ? 0 : deadSince_ + 5.0;
}

void RewardController::update() {
    if (fromTable) {
        particleLimit = maxParticles;
    } else if (engine::GameObject* board = engine().findWithTag("GameController")) {
        // A burst of the table's own (a double placed by the local seat)
        // shows as many coins as the double has pips, plus one.
        if (auto* table = board->getComponent<GameController>(); table && table->G) {
            // A double four placed by seat 0 gives a limit of 5; otherwise the earlier limit
            // stays.
            if (TileController* last = table->findTile(table->G->LastTile);
                last && last->isDouble() && table->GetPlayerNum(last->GetOwner()) == 0)
                particleLimit = last->GetLValue() + 1;
        }
    }
    if (ps && ps->isPlaying()) {
        // Playing again restarts the five seconds. Without a particle effect they count from the
        // first update().
        deadSince_ = -1;
        return;
    }
    if (deadSince_ < 0) deadSince_ = engine().time();
    if (engine().time() - deadSince_ >= 5.0) engine().destroy(&gameObject());
}

}  // namespace domino
