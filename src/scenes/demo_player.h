#pragma once
// The demo: on the "Table" scene it picks solo play from the lobby, presses
// the game button whenever a game is offered and lets the computer player
// move for the local seat, game after game, lingering a few seconds on each
// game's end. `domino --demo` adds it; the
// window tests and the frame benchmark use it to reach a running game.
#include <string_view>

#include "platform/engine/object.h"

namespace domino {

class GameController;

class DemoPlayer : public engine::Behaviour {
  public:
    void update() override;
    std::string_view typeName() const override { return "DemoPlayer"; }

  private:
    GameController* table();
    engine::Ref<engine::GameObject> tableObject_;
    bool soloChosen_ = false;
    // When the offer of a finished game's successor was first seen: the
    // demo lingers on the game-over moment before it presses.
    double gameOverSeen_ = -1;
};

// Adds a demo player to the engine's current scene.
DemoPlayer* addDemoPlayer(engine::Engine& engine);

}  // namespace domino
