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
    double restsUntil() const override { return moving_ ? 0 : kRestsForever; }
    // Sends the label to `where` (local position) with the rotation `turn`.
    void moveTo(engine::Vec3 where, engine::Quat turn);
    // True while the label is not at its destination.
    bool moving() const { return moving_; }
    void configure(const nlohmann::json& properties) override;

  private:
    bool moving_ = false;
};

}  // namespace domino
