/*
 * Owns the process's one GameWeb from a scene object kept across scene changes, and delivers its
 * callbacks from the frame update.
 */
#include "net/game_web_behaviour.h"

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"

namespace domino {

void GameWebBehaviour::awake() {
    if (GameWeb::Instance()) {
        // web_ stays null here, so this duplicate's update() and onDestroy() leave the living
        // GameWeb alone.
        engine().destroy(&gameObject());
        return;
    }
    web_ = std::make_unique<GameWeb>();
    engine().dontDestroyOnLoad(&gameObject());
}

void GameWebBehaviour::update() {
    if (web_) web_->pollEvents();
}

double GameWebBehaviour::restsUntil() const {
    return web_ && web_->pending() > 0 ? 0 : kRestsForever;
}

void GameWebBehaviour::onDestroy() {
    web_.reset();
}

void registerWebBehaviours() {
    engine::registerComponentType<GameWebBehaviour>("GameWeb");
}

}  // namespace domino
