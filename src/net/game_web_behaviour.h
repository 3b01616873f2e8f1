#pragma once
// GameWebBehaviour ("GameWeb" in the scene descriptions): the scene object
// that gives the process its GameWeb and runs its callbacks every frame.
// The first one makes the GameWeb and is kept across scene changes; one that
// a scene brings while another lives destroys itself.
#include <memory>

#include "net/game_web.h"
#include "platform/engine/object.h"

namespace domino {

class GameWebBehaviour : public engine::Behaviour {
  public:
    void awake() override;
    void update() override;
    // Polls only while a request waits for its reply: a table without one
    // (a solo game) needs no frame for it.
    double restsUntil() const override;
    void onDestroy() override;
    std::string_view typeName() const override { return "GameWeb"; }

  private:
    std::unique_ptr<GameWeb> web_;
};

// Registers "GameWeb" with the engine's behaviour registry.
void registerWebBehaviours();

}  // namespace domino
