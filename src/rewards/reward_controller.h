#pragma once
// A coin particle effect ("Prefabs/Reward", "Prefabs/EntryBet"). Spawned by a
// table reward it takes its particle count from the caller; it removes itself
// five seconds after its particles have died out.
#include <string_view>

#include "platform/engine/object.h"

namespace domino {

namespace engine {
class ParticleEffect;
}

class RewardController : public engine::Behaviour {
  public:
    engine::ParticleEffect* ps = nullptr;
    bool fromTable = false;  // spawned by a table reward: `maxParticles` holds
    int maxParticles = 0;
    // The particle maximum in force (what a renderer draws at most).
    int particleLimit = 0;

    // Spawned by a table reward: `count` particles, started at once.
    void playFromTable(int count);

    void awake() override;
    void update() override;
    // Still while its particles play; then once to note when they died,
    // and again when it is time to go.
    double restsUntil() const override;
    // Headless (Engine::catchUpStep) nothing shows the coins: the effect
    // asks for no frame of its own, and is called in the frames that run.
    bool calledWhileResting() const override;
    bool startMayWait() const override { return calledWhileResting(); }
    std::string_view typeName() const override { return "RewardController"; }

  private:
    double deadSince_ = -1;
};

}  // namespace domino
