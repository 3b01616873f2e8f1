/*
 * Slides a label toward the pose given to moveTo, one step per frame, until it is near enough to
 * be placed exactly. After putOffFrame, the steps of frames not run are owed, and stepTime_ marks
 * the last one taken. catchUp pays them before an update, a new target or a disabling.
 */
#include "ui/player_label_controller.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace domino {

void PlayerLabelController::awake() {
    destination = transform().localPosition();
    rotation = transform().localRotation();
}

void PlayerLabelController::configure(const nlohmann::json& properties) {
    Behaviour::configure(properties);
    if (auto it = properties.find("speed"); it != properties.end() && it->is_number())
        speed = it->get<float>();
}

void PlayerLabelController::moveTo(engine::Vec3 where, engine::Quat turn) {
    // The owed steps belong to the old destination, so they are taken before it is replaced.
    catchUp();
    destination = where;
    rotation = turn;
    moving_ = true;
}

void PlayerLabelController::putOffFrame() {
    catchingUp_ = true;
    stepTime_ = engine().time();
}

void PlayerLabelController::catchUp() {
    if (!catchingUp_) return;
    const double dt = engine().catchUpStep();
    engine::stepSkippedFrames(
        stepTime_, engine().time(), dt, [&] { return moving_; }, [&](float d) { step(d); });
    if (!moving_ || dt <= 0) catchingUp_ = false;
}

void PlayerLabelController::onDisable() {
    catchUp();
    catchingUp_ = false;
}

void PlayerLabelController::update() {
    if (!moving_) return;
    if (!catchingUp_) {
        step(static_cast<float>(engine().deltaTime()));
        return;
    }
    catchUp();
    if (!moving_) return;
    stepTime_ = engine().time();
    step(static_cast<float>(engine().catchUpStep()));
    if (!moving_) catchingUp_ = false;
}

void PlayerLabelController::step(float dt) {
    engine::Transform& t = transform();
    engine::Vec3 here = t.localPosition();
    engine::Vec3 gap = destination - here;
    float distance = std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z);
    if (distance > 0.8f) {
        // At speed 2.5 a step of 0.02 s covers 0.05 of the gap; one of 0.5 s gives 1.25, cut to 1
        // so the label cannot overshoot.
        float fraction = std::clamp(speed * dt, 0.0f, 1.0f);
        t.setLocalPosition(here + gap * fraction);
        t.setLocalRotation(engine::slerp(t.localRotation(), rotation, fraction));
    } else {
        t.setLocalPosition(destination);
        t.setLocalRotation(rotation);
        moving_ = false;
    }
}

}  // namespace domino
