// The round driver's calls into the table camera. A table without the
// camera's behaviour (a headless simulation, a test table) goes on without it.
#include "table/game_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "presentation/pan_zoom.h"

namespace domino {

namespace {

PanZoom* findCamera(GameController& driver) {
    if (!driver.camctrl)
        if (engine::GameObject* o = driver.engine().findWithTag("MainCamera"))
            driver.camctrl = o->getComponent<PanZoom>();
    return driver.camctrl;
}

}  // namespace

void GameController::resetCamera() {
    if (PanZoom* cam = findCamera(*this)) cam->reset();
}

void GameController::setCameraZoom(bool enabled) {
    if (PanZoom* cam = findCamera(*this)) cam->setZoomActive(enabled);
}

void GameController::lobbyCamera() {
    if (PanZoom* cam = findCamera(*this)) {
        cam->reset();
        cam->lobbyMode();
        cam->setZoomActive(true);
    }
}

void GameController::takeScreenShot() {
    if (!finalScoreShot) return;
    PanZoom* cam = findCamera(*this);
    if (!cam) return;
    engine::Camera* view = cam->gameObject().getComponent<engine::Camera>();
    if (!view) return;
    const engine::Vec2 screen = view->screenSize();
    // The upload of the shot comes with the web API client; until then the
    // shot waits in encodedShot.
    cam->startRoutine(
        cam->takeScreenShot(static_cast<int>(screen.x), static_cast<int>(screen.y), {}));
}

}  // namespace domino
