#include "presentation/pan_zoom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base64.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "table/game_controller.h"
#include "table/table_layout.h"

namespace domino {

namespace {

// The wheel's movement is counted a tenth per notch, so with the swing's
// factor of 10 one notch zooms by one unit of orthographic size.
constexpr float kWheelPerNotch = 0.1f;
constexpr float kWheelFactor = 10;
constexpr float kPlaySwingLimit = 5;
constexpr float kWatchSwingLimit = 20;
constexpr float kLobbySize = 20;
// How far a hand's piece reaches from its resting place, every way (a piece
// is 3.1 long and stands on its edge in a watched hand).
constexpr float kPieceReach = 1.6f;
// The first and last resting places of a dealt hand.
constexpr int kFirstSlot = 4, kLastSlot = 28;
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

// The screen height in pixels a bar of the interface covers, from its
// rectangle; none when the scene has no such bar.
float barHeight(const engine::Engine& e, std::string_view path, engine::Vec2 screen) {
    engine::GameObject* o = e.find(std::string(path));
    if (!o || !o->activeInHierarchy()) return 0;
    auto* rt = o->getComponent<engine::RectTransform>();
    return rt ? rt->screenRect(screen).height : 0;
}

}  // namespace

std::vector<engine::Vec3> PanZoom::watchedTableExtent() {
    // The line of play stays inside the four hands, so they bound the table.
    std::vector<engine::Vec3> points;
    for (int seat = 0; seat < 4; ++seat)
        for (int n : {kFirstSlot, kLastSlot}) {
            const HandSlot slot = dealSlot(seat, n, true);
            for (float dx : {-kPieceReach, kPieceReach})
                for (float dy : {-kPieceReach, kPieceReach})
                    for (float dz : {-kPieceReach, kPieceReach})
                        points.push_back({slot.x + dx, kHandHeight + dy, slot.z + dz});
        }
    return points;
}

PanZoom::Framing PanZoom::frame(const std::vector<engine::Vec3>& points, engine::Vec3 position,
                                engine::Vec3 right, engine::Vec3 up, engine::Vec2 screen,
                                engine::Rect band) {
    Framing f{position, 0};
    if (points.empty() || screen.x <= 0 || screen.y <= 0 || band.width <= 0 || band.height <= 0)
        return f;
    float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const engine::Vec3& p : points) {
        const engine::Vec3 d = p - position;
        const float x = engine::dot(d, right), y = engine::dot(d, up);
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const float w = std::max(x1 - x0, 1e-3f), h = std::max(y1 - y0, 1e-3f);
    // Pixels per world unit: the larger of the two that still fits both ways.
    const float scale = std::min(band.width / w, band.height / h);
    f.size = screen.y / (2 * scale);
    // The extent's centre goes to the band's centre; the screen's centre is
    // on the camera's axis.
    const engine::Vec2 off{(band.x + band.width / 2 - screen.x / 2) / scale,
                           (band.y + band.height / 2 - screen.y / 2) / scale};
    f.position = position + right * ((x0 + x1) / 2 - off.x) + up * ((y0 + y1) / 2 - off.y);
    return f;
}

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
    initialPosition = transform().position();
    initialRotation = transform().rotation();
    initialVector = initialPosition - tableCenter;
    engine::Camera* cam = camera();
    if (!cam) return;
    // The four hands, and the line of play inside them, fill the screen
    // between the top and bottom bars, with room around for the seat labels.
    const engine::Vec2 screen = cam->screenSize();
    const float top = barHeight(engine(), kTopBarPath, screen);
    const float bottom = barHeight(engine(), kBottomBarPath, screen);
    const engine::Rect band{watchLabelRoom.x, bottom + watchLabelRoom.y,
                            screen.x - 2 * watchLabelRoom.x,
                            screen.y - top - bottom - 2 * watchLabelRoom.y};
    const Framing f = frame(watchedTableExtent(), transform().position(), transform().right(),
                            transform().up(), screen, band);
    if (f.size <= 0) return;
    cam->orthographicSize = initialZoom = f.size;
    // The framed place is also the swing's reference, so a drag swings as
    // far either way.
    transform().setPosition(f.position);
    initialPosition = f.position;
    initialVector = initialPosition - tableCenter;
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
