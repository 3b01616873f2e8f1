// The piece's record: what it finds when it is made, and its half pictures.
#include "table/tile_controller.h"

#include "table/game_controller.h"
#include "platform/engine/engine.h"
#include "profile/das_controller.h"
#include "ui/ui_controller.h"

namespace domino {

// Seeds the motion target with the place and turn the piece has now, so it has nowhere to go until
// a new destination is set. A lookup that fails leaves its pointer null, which later code tests
// for.
void TileController::awake() {
    destination = transform().position();
    rotation = transform().rotation();
    if (engine::GameObject* board = engine().findWithTag("GameController")) {
        Game = board;
        GScript = board->getComponent<GameController>();
        // Copied once: a connection the driver takes up later does not reach this piece by itself.
        if (GScript) Net = GScript->Net;
    }
    if (engine::GameObject* canvas = engine().findWithTag("UI Canvas"))
        UIPanel = canvas->getComponent<UIController>();
    if (DasController::Instance) das = &DasController::Instance->das;
    auto renderer = [&](std::string_view name) -> engine::Renderer* {
        engine::GameObject* o = gameObject().findDeep(name);
        return o ? o->getComponent<engine::Renderer>() : nullptr;
    };
    trail = renderer("Trail");
    halo = renderer("Tile Halo");
    Handhalo = renderer("Hand Halo");
    const auto sounds = gameObject().getComponents<engine::AudioSource>();
    engine::AudioSource** slots[] = {&tileSound, &wrongSound, &dropemSound, &popSound};
    // Sources are matched by component order alone, so reordering them swaps the sounds. With two
    // sources, dropemSound and popSound stay null; a fifth is ignored.
    for (std::size_t i = 0; i < 4 && i < sounds.size(); ++i) *slots[i] = sounds[i];
}

const std::string& TileController::id() const {
    return gameObject().tag();
}

// Any k but 0 means the right half; showHalf(1, 5) loads "Images/Die5".
void TileController::showHalf(int k, int digit) {
    // The markers keep their names when their tags are given up.
    engine::GameObject* marker = gameObject().findDeep(k == 0 ? "LeftDots" : "RightDots");
    if (!marker) return;
    if (auto* face = marker->getComponent<engine::Renderer>()) {
        const std::string path = "Images/Die" + std::to_string(digit);
        face->material.texture = engine().resources().sprite(path);
        // Must follow the assignment above, which replaces the whole texture, path included.
        face->material.texture.path = path;  // named even before the pictures are drawn
    }
}

}  // namespace domino
