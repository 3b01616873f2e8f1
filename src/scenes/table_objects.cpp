#include "net/game_web_behaviour.h"
#include "scenes/table_objects.h"

#include "scenes/my_table_objects.h"
#include "scenes/profile_objects.h"

#include "table/game_controller.h"
#include "table/tile_controller.h"
#include "presentation/pan_zoom.h"
#include "platform/engine/engine.h"

namespace domino {

namespace {

// Removes its object once its time is up. Headless (Engine::catchUpStep)
// nothing shows or reads the effect, so it asks for no frame of its own: it
// goes in the first frame that runs once its time is up, its time counted
// from the first frame that runs after it was made.
class EffectLifetime : public engine::Behaviour {
  public:
    double seconds = 1.0;
    void start() override { endsAt_ = engine().time() + seconds; }
    void update() override {
        if (engine().time() >= endsAt_) engine().destroy(&gameObject());
    }
    double restsUntil() const override { return unseen() ? kRestsForever : endsAt_; }
    bool calledWhileResting() const override { return unseen(); }
    bool startMayWait() const override { return unseen(); }
    std::string_view typeName() const override { return "EffectLifetime"; }

  private:
    bool unseen() const { return engine().catchUpStep() > 0; }
    double endsAt_ = 0;
};

engine::GameObject* child(engine::GameObject& parent, const std::string& name,
                          engine::Vec3 at = {}) {
    engine::GameObject* o = parent.engine().createObject(name, &parent);
    o->transform().setLocalPosition(at);
    return o;
}

engine::Renderer* quad(engine::GameObject& o, engine::Vec3 size, engine::Color colour) {
    auto* r = o.addComponent<engine::Renderer>();
    r->shape = engine::Renderer::Shape::Quad;
    r->size = size;
    r->material.color = colour;
    return r;
}

void buildTile(engine::GameObject& root) {
    const engine::Vec3 size{kTileLength, kTileThickness, kTileWidth};
    auto* body = root.addComponent<engine::Renderer>();
    body->size = size;
    body->material.color = engine::Color{0.96f, 0.94f, 0.88f, 1};
    root.addComponent<engine::Rigidbody>()->sleep();
    root.addComponent<engine::BoxCollider>()->size = size;

    // The half markers on the top face: left half on the +x side.
    const float top = kTileThickness / 2 + 0.01f;
    const engine::Vec3 face{kTileLength / 2 - 0.1f, 0, kTileWidth - 0.1f};
    for (auto [name, x] :
         {std::pair{"LeftDots", kTileLength / 4}, {"RightDots", -kTileLength / 4}}) {
        engine::GameObject* marker = child(root, name, {x, top, 0});
        marker->setTag(name);
        quad(*marker, face, engine::Color::white());
    }
    engine::GameObject* trail = child(root, "Trail");
    quad(*trail, {kTileLength, 0, kTileWidth}, engine::Color{1, 1, 1, 0.3f})->setEnabled(false);
    engine::GameObject* halo = child(root, "Tile Halo", {0, -top, 0});
    quad(*halo, {kTileLength + 0.4f, 0, kTileWidth + 0.4f}, engine::Color{1, 0.9f, 0.4f, 0.8f})
        ->setEnabled(false);
    engine::GameObject* handHalo = child(root, "Hand Halo", {0, -top, 0});
    quad(*handHalo, {kTileLength + 0.4f, 0, kTileWidth + 0.4f}, engine::Color{0.2f, 1, 0.2f, 0.8f})
        ->setEnabled(false);

    // Placing, refused move, round-end drop, appearance.
    for (const char* clip :
         {"Sounds/tilePlace", "Sounds/tileWrong", "Sounds/tileDrop", "Sounds/tilePop"})
        root.addComponent<engine::AudioSource>()->setClip(clip);

    // Last, so that it finds the parts above when it wakes.
    root.addComponent<TileController>();
}

}  // namespace

void registerEffectTemplate(engine::Resources& resources, const std::string& path, double seconds) {
    resources.registerTemplate(path, [seconds](engine::GameObject& root) {
        auto* effect = root.addComponent<engine::ParticleEffect>();
        effect->duration = seconds;
        effect->play();
        root.addComponent<EffectLifetime>()->seconds = seconds;
    });
}

void registerTableTemplates(engine::Resources& resources) {
    resources.registerTemplate("Prefabs/Tile", buildTile);
    registerEffectTemplate(resources, "Prefabs/CFX3_ResurrectionLight_Circle", 1.0);
    registerMyTableTemplates(resources);
    registerLobbyTemplates(resources);
    registerProfileTemplates(resources);
}

void registerTableBehaviours() {
    engine::registerComponentType<GameController>("GameController");
    engine::registerComponentType<TileController>("TileController");
    engine::registerComponentType<PanZoom>("PanZoom");
    engine::registerComponentType<EffectLifetime>("EffectLifetime");
    registerWebBehaviours();
}

}  // namespace domino
