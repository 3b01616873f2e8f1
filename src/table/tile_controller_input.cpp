// A tile piece's behaviour: hover and tooltip, tap, long press and drag by
// the local player, the smooth motion toward its destination, and the glow
// (with the double's effect and reward) once it is placed.
#include <algorithm>
#include <cmath>

#include "game/round_rules.h"
#include "platform/engine/engine.h"
#include "presentation/pan_zoom.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "profile/phrase.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"

namespace domino {

namespace {

const engine::Color kTooltipYellow{1, 0.92f, 0.016f, 1};
const engine::Color kTooltipBlack{0, 0, 0, 1};

// The two rotations differ at all: the angle between them (2 acos |a.b|)
// is above zero exactly when |a.b| is below one.
bool turnedFrom(engine::Quat a, engine::Quat b) {
    return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 1.0f;
}

// The two points are any distance apart (a length above zero: its square is).
bool apart(engine::Vec3 a, engine::Vec3 b) {
    const engine::Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z > 0.0f;
}

// A piece lifted on the local turn rises and stands a little toward the
// table's middle; the others show this much of their light.
constexpr float kLiftHeight = 0.6f, kLiftForward = 0.9f;
constexpr float kDimmedLight = 0.55f;
// A refused piece shakes across for this long, this far, this many times a second.
constexpr double kShakeSeconds = 0.45;
constexpr float kShakeWidth = 0.35f, kShakeRate = 9.0f;

// The renderers whose colour shows the piece: its body and its two faces.
std::vector<engine::Renderer*> bodyAndFaces(engine::GameObject& piece) {
    std::vector<engine::Renderer*> out;
    if (auto* r = piece.getComponent<engine::Renderer>()) out.push_back(r);
    for (const char* face : {"LeftDots", "RightDots"})
        if (engine::GameObject* o = piece.findDeep(face))
            if (auto* r = o->getComponent<engine::Renderer>()) out.push_back(r);
    return out;
}

// Shows the piece at a share of its own colours' light (1 for all of it);
// the colours it had are kept in its materials.
void setLight(engine::GameObject& piece, float light) {
    constexpr std::string_view kLit = "_LitColor";
    for (engine::Renderer* r : bodyAndFaces(piece)) {
        if (!r->material.hasColor(kLit)) r->material.setColor(kLit, r->material.color);
        const engine::Color c = r->material.getColor(kLit);
        r->material.color = engine::Color{c.r * light, c.g * light, c.b * light, c.a};
    }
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
    if (placed) {
        // Who played it, in the language of the moment.
        const std::string self =
            DasController::Instance ? DasController::Instance->das.player.value_or("") : "";
        currentToolTipText = std::to_string(GameOrder) + ": " +
                             playerName(owner, self).in(LangController::Instance());
    }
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
        beforeDrag_ = {destination, inHandRow, gameObject().siblingIndex()};
        if (engine::Camera* cam = engine().mainCamera())
            distance = engine::distance(transform().position(), cam->transform().position());
    }
    lastClick = t;
}

void TileController::onPointerUp() {
    if (GScript) GScript->setCameraZoom(true);
    if (passive) return;
    upTime = static_cast<float>(engine().time());
    // A piece let go after a drag goes back into its hand's row, at the
    // place the drag gave it, instead of staying where it was dropped; one
    // that kept its place goes back to its slot.
    if (dragging && !placed) {
        if (gameObject().siblingIndex() != beforeDrag_.index && GScript && !owner.empty()) {
            GScript->packTiles(owner);
        } else {
            destination = beforeDrag_.destination;
            inHandRow = beforeDrag_.inHandRow;
        }
    }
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
    // The local turn's marks follow the table.
    const bool mark = inHandRow && !placed && !passive && GScript && localTurnOpen();
    const bool fitsNow = mark && fitsTheLine();
    if (lifted != fitsNow || dimmed != (mark && !fitsNow)) return 0;
    if (!given && !dragging) {
        if (shakeEndTime > 0) return 0;
        if (!catchingUp_ && awayFromRest()) return 0;
    }
    if (!currentToolTipText.empty()) return 0;
    return GlowEndTime != 0 ? GlowEndTime : kRestsForever;
}

TileController::View TileController::restingView() const {
    return inHandRow ? handView(destination) : View{destination, 1};
}

bool TileController::awayFromRest() const {
    const engine::Camera* cam = nullptr;
    float k = 1;
    RestKey key{transform().chainStamp(),  destination, rotation, inHandRow, lifted,
                inHandRow && inLocalHand()};
    // A zoomed view places the hand rows by the camera too: not kept then.
    if (inHandRow && zoomMovesHands(cam, k)) key.placement = 0;
    if (key.placement != 0 && key == atRest_) return false;
    const bool away = awayFrom(restingView());
    atRest_ = away ? RestKey{} : key;
    return away;
}

bool TileController::awayFrom(const View& view) const {
    return apart(transform().position(), view.position) ||
           turnedFrom(transform().rotation(), rotation) || transform().localScale().x != view.scale;
}

void TileController::stepMotion(const View& view, float dt) {
    const engine::Vec3 target = view.position;
    const engine::Vec3 pos = transform().position();
    const engine::Quat rot = transform().rotation();
    const float size = transform().localScale().x;
    const bool away = apart(pos, target);
    const bool turned = turnedFrom(rot, rotation);
    const bool resized = size != view.scale;
    if (!away && !turned && !resized) {
        if (auto* body = gameObject().getComponent<engine::Rigidbody>()) body->sleep();
        return;
    }
    const float f = std::clamp(speed * dt, 0.0f, 1.0f);
    if (resized) {
        const float next =
            std::fabs(size - view.scale) <= 0.01f ? view.scale : size + (view.scale - size) * f;
        transform().setLocalScale({next, next, next});
    }
    if (away) {
        if (trail) trail->setEnabled(!swapping);
        if (engine::distance(pos, target) <= closeEnough) {
            transform().setPosition(target);
            if (placed) {
                // An arrived piece stays still: it must not keep a turn it
                // has not finished.
                transform().setRotation(rotation);
                transform().setLocalScale({1, 1, 1});
                given = true;
                passive = false;
                if (trail) trail->setEnabled(false);
            }
        } else {
            transform().setPosition(engine::lerp(pos, target, f));
        }
    }
    if (turned) {
        const bool watching = GScript && GScript->watchingBehaviour;
        transform().setRotation(watching ? rotation : engine::slerp(rot, rotation, f));
    }
}

bool TileController::canPutOffFrame() const {
    // restsUntil() asked for the frame; only a motion's first step waits.
    if (catchingUp_ || given || dragging || shakeEndTime > 0 || !currentToolTipText.empty())
        return false;
    if (!passive && (dclicking || clicking)) return false;
    if (GlowEndTime != 0 && GlowEndTime <= engine().time()) return false;
    const bool mark = inHandRow && !placed && !passive && GScript && localTurnOpen();
    const bool fitsNow = mark && fitsTheLine();
    return lifted == fitsNow && dimmed == (mark && !fitsNow);
}

void TileController::putOffFrame() {
    catchingUp_ = true;
    motionTime_ = engine().time();
}

void TileController::catchUp() {
    catchUp(engine().time());
}

void TileController::catchUp(double now) {
    if (!catchingUp_) return;
    const double step = engine().catchUpStep();
    // In each frame not run the piece moved as long as it had not reached
    // its place. Taking steps changes neither where the piece rests nor how
    // it shows there.
    const View view = restingView();
    engine::stepSkippedFrames(
        motionTime_, now, step, [&] { return catchingUp_; },
        [&](float dt) {
            if (given || dragging || !awayFrom(view))
                catchingUp_ = false;
            else
                stepMotion(view, dt);
        });
    if (step <= 0) catchingUp_ = false;
}

void TileController::onDisable() {
    catchUp();
    catchingUp_ = false;
}

bool TileController::inLocalHand() const {
    return GScript && !GScript->watchingBehaviour && owner == GScript->localPlayerName();
}

bool TileController::zoomMovesHands(const engine::Camera*& cam, float& k) const {
    cam = const_cast<TileController*>(this)->engine().mainCamera();
    if (!cam || !cam->orthographic || PanZoom::initialZoom <= 0) return false;
    k = cam->orthographicSize / PanZoom::initialZoom;
    return std::fabs(k - 1) >= 1e-4f && cam->gameObject().getComponent<PanZoom>();
}

TileController::View TileController::handView(engine::Vec3 slot) const {
    View v{slot, 1};
    if (inLocalHand()) {
        // Spread across from the middle about as much as the pieces grow.
        v.position.x *= kLocalHandSpread;
        v.scale = kLocalHandScale;
    }
    if (lifted) {
        v.position.y += kLiftHeight;
        v.position.z += v.position.z < 0 ? kLiftForward : -kLiftForward;
    }
    // Zoomed in, the camera shows less of the table: the hand rows come in
    // toward the middle of the view, and their pieces shrink, by as much.
    const engine::Camera* cam = nullptr;
    float k = 1;
    if (!zoomMovesHands(cam, k)) return v;
    const engine::Vec2 screen = cam->screenSize();
    const engine::Ray ray = cam->screenPointToRay({screen.x / 2, screen.y / 2});
    if (std::fabs(ray.direction.y) < 1e-4f) return v;
    const engine::Vec3 middle = ray.at((v.position.y - ray.origin.y) / ray.direction.y);
    v.position = middle + (v.position - middle) * k;
    v.scale *= k;
    return v;
}

bool TileController::localTurnOpen() const {
    if (!GScript || !GScript->G || GScript->watchingBehaviour) return false;
    const RoundControl& G = *GScript->G;
    return G.NextPlayer == GScript->localPlayerName() && !GScript->wholeG->localAutoPlay &&
           G.IsHighLighted && G.Winner < 0 && !G.GameBlocked;
}

bool TileController::fitsTheLine() const {
    if (!GScript || !GScript->G) return false;
    // The rules' own admission, at either end, for the local seat.
    const RoundTable table = GScript->roundTable();
    for (LineEnd end : {LineEnd::Left, LineEnd::Right})
        if (admit(table, LineMove{0, id(), end}) == Refusal::None) return true;
    return false;
}

void TileController::shake() {
    shakeEndTime = engine().time() + kShakeSeconds;
}

void TileController::update() {
    // A motion rested through: the frames before this one first. The frame
    // before this one ran when the piece was still on its way.
    const bool wasMoving = catchingUp_;
    catchUp();
    if (wasMoving && !catchingUp_ && restsUntil() > engine().time()) return;
    const double step = engine().catchUpStep();
    const float dt = static_cast<float>(catchingUp_ ? step : engine().deltaTime());
    if (!passive) {
        if (dragging && !placed) {
            if (engine::Camera* cam = engine().mainCamera()) {
                const engine::Ray ray =
                    cam->screenPointToRay(engine().inputState().pointerPosition);
                engine::Vec3 at = ray.at(distance);
                at.y = std::max(at.y, 1.5f);
                transform().setPosition(at);
                destination = at;
                inHandRow = false;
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
            inHandRow = false;
            dclicking = false;
        }
        if (clicking) {
            clicking = false;
            if (!placed && GScript) {
                RoundControl& G = *GScript->G;
                if (G.NextPlayer == GScript->localPlayerName() && !GScript->wholeG->localAutoPlay &&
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
    // On the local turn the pieces that fit stand lifted, the others dimmed.
    const bool mark = inHandRow && !placed && !passive && GScript && localTurnOpen();
    const bool fitsNow = mark && fitsTheLine();
    if (lifted != fitsNow) lifted = fitsNow;
    if (dimmed != (mark && !fitsNow)) {
        dimmed = mark && !fitsNow;
        setLight(gameObject(), dimmed ? kDimmedLight : 1.0f);
    }
    // Motion toward the destination (a piece in its hand row toward where
    // its row shows).
    catchingUp_ = false;
    if (!given && !dragging) {
        const View view = restingView();
        const engine::Vec3 target = view.position;
        stepMotion(view, dt);
        // Still on its way: headless, the frames in which only the pieces
        // move need not run.
        if (step > 0 && shakeEndTime == 0 && !given && awayFrom(view)) {
            catchingUp_ = true;
            motionTime_ = engine().time();
        }
        // A refused piece shakes across its resting place, less and less.
        if (shakeEndTime > 0) {
            const double left = shakeEndTime - engine().time();
            if (left <= 0) {
                shakeEndTime = 0;
            } else {
                const float t = static_cast<float>(kShakeSeconds - left);
                const float fade = static_cast<float>(left / kShakeSeconds);
                const float dx = kShakeWidth * fade * std::sin(t * kShakeRate * 6.2831853f);
                transform().setPosition(engine::Vec3{target.x + dx, target.y, target.z});
            }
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
            if (GScript && !GScript->watchingBehaviour && owner == GScript->localPlayerName() &&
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
