// A tile piece's behaviour: hover and tooltip, tap, long press and drag by
// the local player, the smooth motion toward its destination, and the glow
// (with the double's effect and reward) once it is placed.
#include <algorithm>
#include <cmath>

#include "table/game_controller.h"
#include "table/tile_controller.h"
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"

namespace domino {

namespace {

const engine::Color kTooltipYellow{1, 0.92f, 0.016f, 1};
const engine::Color kTooltipBlack{0, 0, 0, 1};

float angleBetween(engine::Quat a, engine::Quat b) {
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return d >= 1.0f ? 0.0f : 2.0f * std::acos(d) * 57.29578f;
}

}  // namespace

const char* TileController::doubleEffect(int value) {
    static const char* const kEffects[7] = {
        "Prefabs/CFX2_PickupDiamond2",    "Prefabs/CFX3_Hit_Electric_A_Ground",
        "Prefabs/CFX3_MagicAura_D_Runic", "Prefabs/CFX4 Disruptive Force",
        "Prefabs/CFX_Magical_Source",     "Prefabs/CFX_MagicPoof",
        "Prefabs/CFX2_WWExplosion_C"};
    return value >= 0 && value <= 6 ? kEffects[value] : nullptr;
}

TileController::PressKind TileController::pressKind(float held) {
    if (held < kTapSeconds) return PressKind::Tap;
    if (held > kLongPressSeconds) return PressKind::LongPress;
    return PressKind::Neither;
}

int TileController::dragIndex(int index, float x, int count) {
    const int step = static_cast<int>(std::floor(std::fabs(x) / 1.7f));
    const int moved = x > 0 ? index - step : index + step;
    return std::clamp(moved, 0, std::max(count, 0));
}

void TileController::start() {
    // The piece found its driver, halos and sounds when it was made (awake),
    // and took its current place as its destination then: a deal may already
    // have given it another one.
    if (!das && DasController::Instance) das = &DasController::Instance->das;
    if (trail) trail->setEnabled(false);
    if (Handhalo) Handhalo->setEnabled(false);
    if (popSound && !(GScript && GScript->watchingBehaviour)) popSound->play();
    guiStyleBack = engine::LabelStyle{kTooltipBlack, 24, false, engine::TextAnchor::UpperCenter};
    guiStyleFore = engine::LabelStyle{kTooltipYellow, 24, false, engine::TextAnchor::UpperCenter};
}

void TileController::onPointerEnter() {
    if (!passive && glowing && halo) halo->setEnabled(true);
    if (placed) currentToolTipText = std::to_string(GameOrder) + ": " + owner;
}

void TileController::onPointerExit() {
    if (glowing && halo) halo->setEnabled(false);
    if (placed) currentToolTipText.clear();
}

void TileController::onGUI() {
    if (currentToolTipText.empty()) return;
    const engine::Vec2 p = engine().inputState().pointerPosition;
    // Interface coordinates run from the top, y down.
    const float y = engine().mainCamera() ? engine().mainCamera()->screenSize().y - p.y : p.y;
    const float dx = vertical ? 189.0f : 149.0f;
    engine().gui().label(engine::Rect{p.x - dx, y - 41, 300, 60}, currentToolTipText, guiStyleBack);
    engine().gui().label(engine::Rect{p.x - dx - 1, y - 42, 300, 60}, currentToolTipText,
                         guiStyleFore);
}

void TileController::onPointerDown() {
    if (GScript) GScript->setCameraZoom(false);
    if (passive || engine().interfaceObjectAt(engine().inputState().pointerPosition)) return;
    const auto t = static_cast<float>(engine().time());
    downTime = t;
    if (t - lastClick >= kDragGuardSeconds) {
        dragging = true;
        if (engine::Camera* cam = engine().mainCamera())
            distance = engine::distance(transform().position(), cam->transform().position());
    }
    lastClick = t;
}

void TileController::onPointerUp() {
    if (GScript) GScript->setCameraZoom(true);
    if (passive) return;
    upTime = static_cast<float>(engine().time());
    dragging = false;
    switch (pressKind(upTime - downTime)) {
        case PressKind::Tap:
            clicking = true;
            break;
        case PressKind::LongPress:
            dclicking = true;
            break;
        case PressKind::Neither:
            break;
    }
}

void TileController::setHandHalo(const std::string& color, bool enabled) {
    if (!Handhalo) return;
    if (enabled && GScript)
        Handhalo->material.setColor("_Color_5D527902", GScript->haloColour(color));
    Handhalo->setEnabled(enabled);
}

double TileController::restsUntil() const {
    if (!passive && (dragging || dclicking || clicking)) return 0;
    if (!given && !dragging &&
        (engine::distance(transform().position(), destination) > 0.0f ||
         angleBetween(transform().rotation(), rotation) > 0.0f))
        return 0;
    if (!currentToolTipText.empty()) return 0;
    return GlowEndTime != 0 ? GlowEndTime : kRestsForever;
}

void TileController::update() {
    const float dt = static_cast<float>(engine().deltaTime());
    if (!passive) {
        if (dragging && !placed) {
            if (engine::Camera* cam = engine().mainCamera()) {
                const engine::Ray ray =
                    cam->screenPointToRay(engine().inputState().pointerPosition);
                engine::Vec3 at = ray.at(distance);
                at.y = std::max(at.y, 1.5f);
                transform().setPosition(at);
                destination = at;
                if (engine::GameObject* hand = gameObject().parent()) {
                    const int count = static_cast<int>(hand->childCount());
                    gameObject().setSiblingIndex(
                        dragIndex(gameObject().siblingIndex(), at.x, count));
                }
                if (auto* body = gameObject().getComponent<engine::Rigidbody>()) body->sleep();
            }
        }
        if (dclicking && !placed) {
            if (GScript) GScript->SelectedTile = gameObject().tag();
            const engine::Vec3 p = transform().position();
            destination = engine::Vec3{p.x, 1.5f, p.z};
            rotation = engine::Quat::euler(180, 90, 270);
            dclicking = false;
        }
        if (clicking) {
            clicking = false;
            if (!placed && GScript) {
                RoundControl& G = *GScript->G;
                if (G.NextPlayer == GScript->GetPlayer(0) && !GScript->wholeG->localAutoPlay &&
                    G.IsHighLighted) {
                    G.IsHighLighted = false;
                    if (!play_tile("right")) {
                        G.IsHighLighted = true;
                        swapping = false;
                    }
                }
            }
        }
    }
    // Motion toward the destination.
    if (!given && !dragging) {
        const engine::Vec3 pos = transform().position();
        const engine::Quat rot = transform().rotation();
        const bool away = engine::distance(pos, destination) > 0.0f;
        const bool turned = angleBetween(rot, rotation) > 0.0f;
        if (away || turned) {
            const float f = std::clamp(speed * dt, 0.0f, 1.0f);
            if (away) {
                if (trail) trail->setEnabled(!swapping);
                if (engine::distance(pos, destination) <= closeEnough) {
                    transform().setPosition(destination);
                    if (placed) {
                        // An arrived piece stays still: it must not keep a
                        // turn it has not finished.
                        transform().setRotation(rotation);
                        given = true;
                        passive = false;
                        if (trail) trail->setEnabled(false);
                    }
                } else {
                    transform().setPosition(engine::lerp(pos, destination, f));
                }
            }
            if (turned) {
                const bool watching = GScript && GScript->watchingBehaviour;
                transform().setRotation(watching ? rotation : engine::slerp(rot, rotation, f));
            }
        } else if (auto* body = gameObject().getComponent<engine::Rigidbody>()) {
            body->sleep();
        }
    }
    // The placement glow, and a double's effect and reward.
    if (GlowEndTime != 0 && engine().time() >= GlowEndTime) {
        if (halo) halo->setEnabled(false);
        GlowEndTime = 0;
        if (LValue == RValue) {
            if (const char* fx = doubleEffect(LValue)) {
                const engine::Quat turn =
                    LValue == 2 ? engine::Quat::euler(90, 0, 0) : engine::Quat{};
                engine().instantiate(fx, destination, turn);
            }
            if (GScript && !GScript->watchingBehaviour && owner == GScript->GetPlayer(0) &&
                LValue > 0) {
                if (engine::GameObject* coins = engine().instantiate(
                        "Prefabs/Reward",
                        engine::Vec3{destination.x - 2, destination.y + 0.5f, destination.z + 5},
                        engine::Quat{}))
                    if (auto* fx = coins->getComponent<engine::ParticleEffect>()) fx->play();
                GScript->payDoubleReward(LValue);
            }
        }
    }
}

}  // namespace domino
