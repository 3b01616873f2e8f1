#include "presentation/round_end_templates.h"

#include "game/tile_controller.h"
#include "platform/engine/engine.h"
#include "rewards/reward_controller.h"
#include "scenes/sounds/synth.h"
#include "scenes/table_objects.h"

namespace domino {

namespace {

engine::GameObject* child(engine::GameObject& parent, const char* name) {
    return parent.engine().createObject(name, &parent);
}

engine::Text* text(engine::GameObject& parent, const char* name, int size) {
    auto* t = child(parent, name)->addComponent<engine::Text>();
    t->fontSize = size;
    t->alignment = engine::TextAnchor::MiddleCenter;
    return t;
}

void buildCoins(engine::GameObject& root) {
    auto* fx = root.addComponent<engine::ParticleEffect>();
    fx->duration = 1.5;
    fx->color = engine::Color{1.0f, 0.84f, 0.0f, 1};
    root.addComponent<RewardController>();
}

void buildVegasPanel(engine::GameObject& root) {
    root.addComponent<engine::AudioSource>()->setClip(sounds::path::winner);
    root.addComponent<engine::AudioSource>()->setClip(sounds::path::loser);
    engine::GameObject* canvas = child(root, "Canvas");
    canvas->addComponent<engine::Canvas>();
    engine::GameObject* panel = child(*canvas, "Panel");
    panel->addComponent<engine::Image>()->color = engine::Color{0, 0, 0, 0.8f};
    child(*panel, "Watermark")->addComponent<engine::Image>();
    text(*panel, "Title", 48);
    text(*panel, "Message", 28);
    text(*panel, "FBLegend", 20);
    engine::GameObject* post = child(*panel, "FBPost");
    post->addComponent<engine::Image>();
    post->addComponent<engine::Button>();
}

}  // namespace

void registerRoundEndTemplates(engine::Resources& resources) {
    auto effect = [&](const std::string& path, double seconds) {
        if (!resources.hasTemplate(path)) registerEffectTemplate(resources, path, seconds);
    };
    effect("Prefabs/CFX2_PickupStar", 1.0);
    effect("Prefabs/CFX3_Hit_SmokePuff", 1.0);
    for (int v = 0; v <= 6; ++v) effect(TileController::doubleEffect(v), 2.0);
    if (!resources.hasTemplate("Prefabs/Reward"))
        resources.registerTemplate("Prefabs/Reward", buildCoins);
    if (!resources.hasTemplate("Prefabs/EntryBet"))
        resources.registerTemplate("Prefabs/EntryBet", buildCoins);
    if (!resources.hasTemplate("Prefabs/VegasPanel"))
        resources.registerTemplate("Prefabs/VegasPanel", buildVegasPanel);
}

}  // namespace domino
