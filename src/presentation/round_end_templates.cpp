/*
 * Registers recipes under "Prefabs/" paths, from which the effects, the coin bursts and the
 * game-over panel are later created. registerRoundEndTemplates is the way in; the builders in the
 * unnamed namespace are handed over as functions and fill in a root object when a template is put
 * to use. Each path is checked first, so a template registered earlier under the same path wins
 * and a repeated call changes nothing. The object names and the order of components matter,
 * because other code finds the parts by them.
 */
#include "presentation/round_end_templates.h"

#include "platform/engine/engine.h"
#include "rewards/reward_controller.h"
#include "scenes/sounds/synth.h"
#include "scenes/table_objects.h"
#include "table/tile_controller.h"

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

// One builder serves both the reward and the entry bet. The RewardController on the root is what
// GameController::startCoinBurst looks for; without it the burst would stay silent and still.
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
    // Both sounds are components of the same type on the same object, so the order in which they
    // are added is all that tells them apart. Keep the winner first.
    root.addComponent<engine::AudioSource>()->setClip(sounds::path::winner);
    root.addComponent<engine::AudioSource>()->setClip(sounds::path::loser);
    engine::GameObject* canvas = child(root, "Canvas");
    canvas->addComponent<engine::Canvas>()->sortingOrder = 10;  // over the table's interface
    canvas->addComponent<engine::RectTransform>()->stretch();
    // Above the game button, which offers the next game meanwhile; a tap on
    // it puts the panel away.
    engine::GameObject* panel = placed(child(*canvas, "Panel"), {0, 80}, {700, 300});
    // Opaque: nothing of the table (labels, banner, pieces) shows through.
    panel->addComponent<engine::Image>()->color = engine::Color{0.04f, 0.05f, 0.08f, 1};
    panel->addComponent<engine::Button>();
    // The emblem beside the title, clear of the texts.
    auto* mark =
        placed(child(*panel, "Watermark"), {-280, 95}, {96, 60})->addComponent<engine::Image>();
    mark->preserveAspect = true;
    // Offsets are from the panel's middle, and its 300 units of height reach from -150 to 150. The
    // title covers 63 to 127, the message 10 to 50, the score -40 to 0, the legend -78 to -52 and
    // the button -140 to -84, so nothing overlaps. The title's left edge is at -220, and the
    // emblem ends at -232.
    placed(&text(*panel, "Title", 44)->gameObject(), {0, 95}, {440, 64});
    placed(&text(*panel, "Message", 24)->gameObject(), {0, 30}, {660, 40});
    placed(&text(*panel, "Score", 26)->gameObject(), {0, -20}, {660, 40});
    placed(&text(*panel, "FBLegend", 18)->gameObject(), {0, -65}, {660, 26});
    engine::GameObject* post = placed(child(*panel, "FBPost"), {0, -112}, {220, 56});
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
    // One effect for each double from 0-0 to 6-6, seven in all, with the path taken from
    // TileController so that both sides agree on the name.
    for (int v = 0; v <= 6; ++v) effect(TileController::doubleEffect(v), 2.0);
    if (!resources.hasTemplate("Prefabs/Reward"))
        resources.registerTemplate("Prefabs/Reward", buildCoins);
    if (!resources.hasTemplate("Prefabs/EntryBet"))
        resources.registerTemplate("Prefabs/EntryBet", buildCoins);
    if (!resources.hasTemplate("Prefabs/VegasPanel"))
        resources.registerTemplate("Prefabs/VegasPanel", buildVegasPanel);
}

}  // namespace domino
