#include "presentation/pan_zoom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "table/game_controller.h"
#include "platform/base64.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace domino {

namespace {

// The wheel's movement is counted a tenth per notch, so with the swing's
// factor of 10 one notch zooms by one unit of orthographic size.
constexpr float kWheelPerNotch = 0.1f;
constexpr float kWheelFactor = 10;
constexpr float kPlaySwingLimit = 5;
constexpr float kWatchSwingLimit = 20;
constexpr float kWatchSize = 17;
constexpr float kLobbySize = 20;
constexpr engine::Vec3 kWatchPlace{36, 33.5f, -36};
constexpr int kLogoBottomRow = 140;
constexpr int kShotQuality = 75;
constexpr double kAfterShot = 2.0;

float angleBetween(engine::Vec3 a, engine::Vec3 b) {
    const float la = a.length(), lb = b.length();
    if (la <= 0 || lb <= 0) return 0;
    const float c = std::clamp(engine::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * 180.0f / std::numbers::pi_v<float>;
}

// The wheel over a list scrolls the list, not the table.
bool wheelOverList(const engine::Engine& e, engine::Vec2 at) {
    engine::GameObject* o = e.interfaceObjectAt(at);
    if (!o) return false;
    auto* list = o->getComponentInParent<engine::ScrollRect>();
    return list && list->isActiveAndEnabled();
}

}  // namespace

engine::Camera* PanZoom::camera() const {
    return gameObject().getComponent<engine::Camera>();
}

engine::Vec3 PanZoom::pointerWorld() const {
    const engine::Vec2 p = engine().inputState().pointerPosition;
    engine::Camera* cam = camera();
    return cam ? cam->screenToWorldPoint({p.x, p.y, 0}) : engine::Vec3{};
}

float PanZoom::swingAngle() const {
    const engine::Vec3 v = transform().position() - tableCenter;
    const float a = angleBetween(initialVector, v);
    return engine::cross(initialVector, v).y > 0 ? a : -a;
}

void PanZoom::start() {
    if (engine::GameObject* mat = engine().find(kTableMatPath))
        tableCenter = mat->transform().position();
    absIniPosition = transform().position();
    absIniRotation = transform().rotation();
    if (engine::Camera* cam = camera()) absIniZoom = cam->orthographicSize;
    initialPosition = absIniPosition;
    initialRotation = absIniRotation;
    initialZoom = absIniZoom;
    initialVector = initialPosition - tableCenter;
}

void PanZoom::zoom(float increment) {
    if (engine::Camera* cam = camera())
        cam->orthographicSize =
            std::clamp(cam->orthographicSize - increment, zoomOutMin, zoomOutMax);
}

void PanZoom::update() {
    if (!zoomActive) return;
    const engine::InputState& in = engine().inputState();
    if (in.pointerPressedThisFrame) {
        pressOnInterface_ = engine().interfaceObjectAt(in.pointerPosition) != nullptr ||
                            engine().focusedField() != nullptr;
        if (!pressOnInterface_) touchStart = pointerWorld();
    }
    if (in.touchCount == 2) {
        // The window gives the change of the fingers' spread as a zoom step.
        zoom(in.pinchDelta);
    } else if (in.pointerHeld && !pressOnInterface_) {
        angleMaxY = WatchMode ? kWatchSwingLimit : kPlaySwingLimit;
        const float x = pointerWorld().x;
        const float angle = swingAngle();
        const float target = std::clamp(
            angle - (touchStart.x - x) * YRotationSpeed * static_cast<float>(engine().deltaTime()),
            -angleMaxY, angleMaxY);
        transform().rotateAround(tableCenter, engine::Vec3::up(), target - angle);
    }
    if (in.wheelDelta != 0 && !wheelOverList(engine(), in.pointerPosition))
        zoom(in.wheelDelta * kWheelPerNotch * kWheelFactor);
}

void PanZoom::reset() {
    WatchMode = false;
    initialPosition = absIniPosition;
    initialRotation = absIniRotation;
    initialZoom = absIniZoom;
    initialVector = initialPosition - tableCenter;
    transform().setRotation(initialRotation);
    transform().setPosition(initialPosition);
    if (engine::Camera* cam = camera()) cam->orthographicSize = initialZoom;
}

void PanZoom::watchMode() {
    WatchMode = true;
    transform().rotateAround(tableCenter, engine::Vec3::up(), -45);
    transform().rotateAround(tableCenter, engine::Vec3::right(), 5);
    transform().rotateAround(tableCenter, engine::Vec3::forward(), 5);
    if (engine::Camera* cam = camera()) cam->orthographicSize = kWatchSize;
    initialPosition = transform().position();
    initialRotation = transform().rotation();
    initialVector = initialPosition - tableCenter;
    initialZoom = kWatchSize;
    // The swing's reference stays the turned place; the camera itself sits
    // where the watch view is framed best.
    transform().setPosition(kWatchPlace);
}

void PanZoom::lobbyMode() {
    WatchMode = false;
    if (engine::Camera* cam = camera()) cam->orthographicSize = kLobbySize;
    initialZoom = kLobbySize;
}

void PanZoom::CombineTexture(engine::Picture& back, const engine::Picture& logo) {
    const int bw = back.width(), bh = back.height();
    const int lw = logo.width(), lh = logo.height();
    if (bw <= 0 || bh <= 0 || lw <= 0 || lh <= 0) return;
    const int left = static_cast<int>(std::floor((bw - lw) / 2.0));
    for (int y = 0; y < lh; ++y) {
        const int row = kLogoBottomRow + y;  // counted from the bottom
        if (row < 0 || row >= bh) continue;
        for (int x = 0; x < lw; ++x) {
            const int col = left + x;
            // A column past either side is skipped rather than wrapped onto
            // the neighbouring row.
            if (col < 0 || col >= bw) continue;
            const engine::Rgba8 l = logo.pixel(x, lh - 1 - y);
            const engine::Rgba8 d = back.pixel(col, bh - 1 - row);
            const float t = l.a / 255.0f;
            auto mix = [t](std::uint8_t dv, std::uint8_t lv) {
                return static_cast<std::uint8_t>(dv + (lv - dv) * t);
            };
            back.setPixel(col, bh - 1 - row,
                          {mix(d.r, l.r), mix(d.g, l.g), mix(d.b, l.b), mix(d.a, l.a)});
        }
    }
}

engine::Routine PanZoom::takeScreenShot(int width, int height, std::function<void()> callback) {
    engine::Camera* cam = camera();
    engine::GameObject* driverObject = engine().findWithTag("GameController");
    GameController* driver = driverObject ? driverObject->getComponent<GameController>() : nullptr;
    co_await engine::endOfFrame();
    {
        engine::Picture shot;
        if (cam && width > 0 && height > 0) {
            const auto previous = cam->targetSize;
            cam->targetSize = std::pair{width, height};
            shot = cam->render();
            cam->targetSize = previous;
        }
        if (!shot.empty()) {
            if (auto logo = engine().resources().picture(std::string(kLogoPath)))
                CombineTexture(shot, *logo);
            const std::vector<std::uint8_t> jpeg = shot.encodeJpeg(kShotQuality);
            if (driver && !jpeg.empty()) driver->encodedShot = base64Encode(jpeg);
        } else {
            debugLog("takeScreenShot: the camera gave no picture");
        }
    }
    co_await engine::wait(kAfterShot);
    if (callback) callback();
}

}  // namespace domino
