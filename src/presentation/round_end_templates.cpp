#include "presentation/round_end_templates.h"

#include "table/tile_controller.h"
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

// Centred on its parent, `size` interface units, its middle `at` from the
// parent's middle.
engine::GameObject* placed(engine::GameObject* o, engine::Vec2 at, engine::Vec2 size) {
    auto* rt = o->addComponent<engine::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

void buildVegasPanel(engine::GameObject& root) {
    root.addComponent<engine::AudioSource>()->setClip(sounds::path::winner);
    root.addComponent<engine::AudioSource>()->setClip(sounds::path::loser);
    engine::GameObject* canvas = child(root, "Canvas");
    canvas->addComponent<engine::Canvas>()->sortingOrder = 10;  // over the table's interface
    canvas->addComponent<engine::RectTransform>()->stretch();
    engine::GameObject* panel = placed(child(*canvas, "Panel"), {0, 0}, {760, 440});
    panel->addComponent<engine::Image>()->color = engine::Color{0, 0, 0, 0.8f};
    placed(child(*panel, "Watermark"), {0, 0}, {360, 180})->addComponent<engine::Image>()->color =
        engine::Color{1, 1, 1, 0.4f};  // faint, behind the texts
    placed(&text(*panel, "Title", 48)->gameObject(), {0, 150}, {720, 70});
    placed(&text(*panel, "Message", 28)->gameObject(), {0, 10}, {720, 180});
    placed(&text(*panel, "FBLegend", 20)->gameObject(), {0, -120}, {720, 30});
    engine::GameObject* post = placed(child(*panel, "FBPost"), {0, -175}, {220, 56});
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
