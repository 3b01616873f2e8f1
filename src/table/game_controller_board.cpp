// Keeping the line of play on the visible table: the board (the table
// driver's own object, holding the placed pieces) slides back when the line
// grows past the table's edge.
#include <algorithm>

#include "platform/engine/engine.h"
#include "table/game_controller.h"
#include "table/line_geometry.h"
#include "table/tile_controller.h"

namespace domino {

engine::Vec3 GameController::getGamePosition() const {
    return transform().position();
}

engine::Vec3 GameController::AdjustGamePosition() {
    if (G->LTile == "-1" && G->RTile == "-1") return engine::Vec3::zero();
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (engine::GameObject* c : gameObject().children()) {
        if (c->destroyed()) continue;
        const auto* t = c->getComponent<TileController>();
        if (!t || !t->placed || !t->given) continue;
        const engine::Vec3 p = c->transform().position();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    const BoardShift s = boardShift(minX, maxX, minZ, maxZ);
    if (s.adjustsRight)
        G->adjustedGameR = true;
    else if (s.adjustsLeft)
        G->adjustedGameL = true;
    return getGamePosition() - engine::Vec3{s.dx, 0, s.dz};
}

bool GameController::RecentreBoard() {
    catchUpBoard();
    const engine::Vec3 target = AdjustGamePosition();
    if (engine::distance(getGamePosition(), target) < kBoardStartDistance) {
        startRoutine(highlightNextPlayer());
        return true;
    }
    destination = target;
    rotation = engine::Quat::identity();
    Continue = false;
    boardMoving = true;
    // Sent elsewhere while sliding through frames not run: it arrives anew.
    if (boardCatchingUp_) {
        const double step = engine().catchUpStep();
        const int left = boardStepsLeft(static_cast<float>(step));
        boardCatchingUp_ = left > 0;
        boardArrivesAt_ = boardStepTime_ + step * left;
    }
    return false;
}

void GameController::MoveBoard(float frameTime) {
    if (!boardMoving) return;
    const double now = engine().time();
    if (boardCatchingUp_) {
        // The frames not run first, then this one, each a step long.
        catchUpBoard();
        if (!boardMoving) return;
        boardStepTime_ = now;
        frameTime = static_cast<float>(engine().catchUpStep());
    }
    stepBoard(frameTime, now);
    if (!boardMoving) boardCatchingUp_ = false;
}

void GameController::catchUpBoard() {
    if (!boardCatchingUp_) return;
    engine::stepSkippedFrames(
        boardStepTime_, engine().time(), engine().catchUpStep(), [&] { return boardMoving; },
        [&](float dt) { stepBoard(dt, boardStepTime_); });
    if (!boardMoving) boardCatchingUp_ = false;
}

int GameController::boardStepsLeft(float frameTime) const {
    const float f = boardStepFraction(speed, frameTime);
    engine::Vec3 at = getGamePosition();
    for (int n = 1; n <= 1000; ++n) {
        at = engine::lerp(at, destination, f);
        if (engine::distance(at, destination) < kBoardStopDistance) return n;
    }
    return 0;
}

void GameController::stepBoard(float frameTime, double frameAt) {
    // Pieces resting through their motion take their steps up to this frame
    // before the board carries them along.
    for (engine::GameObject* c : gameObject().children())
        if (auto* t = c->getComponent<TileController>(); t && !c->destroyed()) t->catchUp(frameAt);
    const float f = boardStepFraction(speed, frameTime);
    const engine::Vec3 from = getGamePosition();
    engine::Vec3 to = engine::lerp(from, destination, f);
    engine::Quat turn = engine::slerp(transform().rotation(), rotation, f);
    const bool arrived = engine::distance(to, destination) < kBoardStopDistance;
    if (arrived) {
        to = destination;
        turn = rotation;
    }
    transform().setPosition(to);
    transform().setRotation(turn);
    // A placed piece still on its way keeps its place on the moving line.
    const engine::Vec3 moved = to - from;
    for (engine::GameObject* c : gameObject().children()) {
        if (c->destroyed()) continue;
        if (auto* t = c->getComponent<TileController>(); t && t->placed && !t->given)
            t->destination += moved;
    }
    if (arrived) {
        boardMoving = false;
        startRoutine(highlightNextPlayer());
    }
}

}  // namespace domino
