#pragma once
// The mover of a seat label: every frame, while the label is away from its
// destination, it moves a fraction clamp(speed x frame time, 0, 1) of the way
// when farther than 0.8, otherwise it jumps there; it turns toward its target
// rotation the same way.
#include "platform/engine.h"

namespace domino {

class PlayerLabelController : public engine::Behaviour {
  public:
    engine::Vec3 destination{};
    engine::Quat rotation{};
    float speed = 2.5f;

    std::string_view typeName() const override { return "PlayerLabelController"; }
    void awake() override;
    void update() override;
    double restsUntil() const override { return moving_ && !catchingUp_ ? 0 : kRestsForever; }
    // Headless (Engine::catchUpStep) the label slides through the frames
    // not run, taking their steps, one each, in the next frame that runs.
    bool canPutOffFrame() const override { return moving_ && !catchingUp_; }
    void putOffFrame() override;
    bool calledWhileResting() const override { return catchingUp_; }
    // Switched off, the label stops where the frames so far took it.
    void onDisable() override;
    // Sends the label to `where` (local position) with the rotation `turn`.
    void moveTo(engine::Vec3 where, engine::Quat turn);
    // True while the label is not at its destination.
    bool moving() const { return moving_; }
    void configure(const nlohmann::json& properties) override;

  private:
    // One frame's step, `dt` seconds long.
    void step(float dt);
    // Takes the steps of the frames before this one not run.
    void catchUp();
    bool moving_ = false;
    bool catchingUp_ = false;
    double stepTime_ = 0;  // the frame whose step was taken last
};

}  // namespace domino
