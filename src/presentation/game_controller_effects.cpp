// The table's background tinted by the player's level at a game's end.
#include "platform/engine/engine.h"
#include "table/game_controller.h"

namespace domino {

// Puts the level's colour on the background's material as emission. A scene without the
// background, or a background without a renderer, is left as it is.
void GameController::tintBackground(LevelTint tint) {
    engine::GameObject* bg = engine().find("Main Camera/Background");
    if (!bg) return;
    engine::Color c = engine::Color::white();
    switch (tint) {
        case LevelTint::Gold:
            c = haloColour("gold");
            break;
        case LevelTint::Green:
            c = haloColour("green");
            break;
        case LevelTint::Blue:
            c = haloColour("blue");
            break;
        case LevelTint::Red:
            c = haloColour("red");
            break;
        // White keeps the starting colour and is still applied below, so it replaces an earlier
        // tint.
        case LevelTint::White:
            break;
    }
    if (auto* r = bg->getComponent<engine::Renderer>()) {
        r->material.emission = c;
        r->material.emissionEnabled = true;
    }
}

}  // namespace domino
