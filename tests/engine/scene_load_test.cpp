/*
 * Loads scenes by name and from JSON descriptions and checks the object tree that comes out. Data
 * goes in through registerScene or registerTemplate, is built by loadScene or instantiate, and is
 * read back by path, tag and component. A component type, scene or template defined here is
 * registered before the load that names it. The behaviours below record what they meet while the
 * scene is built or run, which lets the tests check the order in which the engine works.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

using namespace domino::engine;

namespace {
struct Greeter : Behaviour {
    std::string greeting = "hello";
    bool awokeWithChild = false;
    // Receives the behaviour's own entry from the scene description. This override reads
    // "greeting" alone, so the base call has to stay for keys such as "debug". A missing greeting
    // leaves "hello" in place.
    void configure(const nlohmann::json& p) override {
        Behaviour::configure(p);
        if (p.contains("greeting")) greeting = p["greeting"].get<std::string>();
    }
    // True means that the children were already built when awake ran.
    void awake() override { awokeWithChild = gameObject().find("Label") != nullptr; }
};

struct Keeper : Behaviour {};
}  // namespace

TEST(Scene, PlaceholderScenesLoad) {
    for (const char* name : {"Entrance", "Table"}) {
        Engine engine;
        ASSERT_TRUE(engine.loadScene(name)) << name;
        EXPECT_EQ(engine.sceneName(), name);
        EXPECT_NE(engine.findWithTag("MainCamera"), nullptr) << name;
        EXPECT_NE(engine.mainCamera(), nullptr) << name;
        EXPECT_NE(engine.find("/Canvas"), nullptr) << name;
    }
}

TEST(Scene, EntranceHoldsTheSignInObjects) {
    Engine engine;
    ASSERT_TRUE(engine.loadScene("Entrance"));
    // Paths work with and without the leading slash. The null check before getComponent turns a
    // missing object into a failed expectation instead of a crash.
    for (const char* path : {"Canvas/Empty0/Avatar/NameText", "/Canvas/ErrorMessage/Text"})
        EXPECT_NE(engine.find(path) ? engine.find(path)->getComponent<Text>() : nullptr, nullptr)
            << path;
    GameObject* card = engine.find("Canvas/Empty0/Avatar");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->getComponent<Animator>(), nullptr);
    EXPECT_TRUE(card->getComponent<Animator>()->hasParameter("open"));
    GameObject* buttons = engine.find("Canvas/Empty1/Buttons");
    ASSERT_NE(buttons, nullptr);
    for (const char* b : {"FacebookButton", "GoogleButton", "AnonimousButton"})
        EXPECT_NE(buttons->find(b) ? buttons->find(b)->getComponent<Button>() : nullptr, nullptr)
            << b;
}

TEST(Scene, BuildsObjectsComponentsAndBehavioursFromADescription) {
    registerComponentType<Greeter>("Greeter");
    Engine engine;
    engine.registerScene("Test", nlohmann::json::parse(R"({
      "objects": [
        { "name": "Canvas", "components": [ { "type": "Canvas" } ], "rect": { "stretch": true },
          "children": [
            { "name": "Panel", "active": false,
              "children": [ { "name": "Title", "components": [ { "type": "Text", "text": "Hi", "color": "#ff0000" } ] } ] },
            { "name": "Go", "rect": { "position": [10, 20], "size": [100, 40] },
              "components": [ { "type": "Button", "interactable": false }, { "type": "Image", "color": [0, 1, 0, 0.5] } ],
              "behaviours": [ { "class": "Greeter", "greeting": "hola", "debug": true } ],
              "children": [ { "name": "Label", "components": [ { "type": "Text", "text": "Go!" } ] } ] },
            { "name": "Broken", "components": [ { "type": "NoSuchThing" } ] }
          ] },
        { "name": "Piece", "tag": "Tile", "transform": { "position": [1, 2, 3], "rotation": [180, 270, 90] },
          "components": [ { "type": "BoxCollider", "size": [1, 0.2, 2], "isTrigger": true }, { "type": "Rigidbody" } ] }
      ] })"));
    // Capturing starts before the load, because the unknown component type is reported while
    // loading. The load still succeeds: "NoSuchThing" costs a log entry, not the scene.
    LogCapture log;
    ASSERT_TRUE(engine.loadScene("Test"));
    EXPECT_TRUE(log.contains("NoSuchThing"));

    GameObject* go = engine.find("/Canvas/Go");
    ASSERT_NE(go, nullptr);
    auto* g = go->getComponent<Greeter>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->greeting, "hola");
    EXPECT_TRUE(g->debug);
    EXPECT_TRUE(g->awokeWithChild);
    EXPECT_FALSE(go->getComponent<Button>()->interactable);
    // Colours come in two forms: four fractions as here, or "#ff0000" as on Title, which reads as
    // 255, 0, 0.
    EXPECT_EQ(go->getComponent<Image>()->color, (Color{0, 1, 0, 0.5f}));
    EXPECT_EQ(engine.textAt("/Canvas/Go/Label"), "Go!");
    EXPECT_EQ(engine.find("/Canvas/Panel/Title"), nullptr);  // inactive
    // Title is not marked inactive itself; its parent Panel is. That hides it from Engine::find,
    // while a search starting at the Canvas object still reaches it.
    Text* title = engine.find("/Canvas")->find("Panel/Title")->getComponent<Text>();
    EXPECT_EQ(title->color, Color::rgba8(255, 0, 0));

    GameObject* piece = engine.findWithTag("Tile");
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(approxEqual(piece->transform().position(), {1, 2, 3}));
    EXPECT_TRUE(piece->getComponent<BoxCollider>()->isTrigger);
}

TEST(Scene, ChangingSceneKeepsOnlyWhatSurvivesLoads) {
    Engine engine;
    engine.registerScene("One",
                         nlohmann::json::parse(R"({"objects": [{"name": "A"}, {"name": "B"}]})"));
    engine.registerScene("Two", nlohmann::json::parse(R"({"objects": [{"name": "C"}]})"));
    ASSERT_TRUE(engine.loadScene("One"));
    GameObject* holder = engine.createObject("Holder");
    auto* keeper = holder->addComponent<Keeper>();
    engine.dontDestroyOnLoad(holder);
    // A Ref instead of a bare pointer, since the scene change destroys A and the Ref then tests
    // false.
    Ref<GameObject> a(engine.find("/A"));

    // Asked during a frame, the change happens at its end.
    struct Loader : Behaviour {
        void update() override {
            // The count is already 1 inside the first runFrame, so a single frame both asks for
            // the change and completes it. Loader lives on with Holder, and the condition keeps it
            // from asking again in later frames.
            if (engine().frameCount() == 1) engine().loadScene("Two");
        }
    };
    holder->addComponent<Loader>();
    engine.runFrame();
    EXPECT_EQ(engine.sceneName(), "Two");
    EXPECT_FALSE(a);
    EXPECT_EQ(engine.find("/A"), nullptr);
    EXPECT_NE(engine.find("/C"), nullptr);
    EXPECT_EQ(engine.find("/Holder"), holder);
    EXPECT_FALSE(keeper->destroyed());

    LogCapture quiet;
    EXPECT_FALSE(engine.loadScene("Nowhere"));
    EXPECT_EQ(engine.sceneName(), "Two");
}

TEST(Templates, RegisteredBuilderAndDescriptionFile) {
    Engine engine;
    engine.resources().registerTemplate("Prefabs/Tile", [](GameObject& root) {
        root.setTag("Tile");
        root.addComponent<BoxCollider>();
        root.engine().createObject("Face", &root);
    });
    GameObject* board = engine.createObject("Board");
    // The new object takes its name from the last part of the path, "Tile". Board stands unturned
    // at the origin, so world and local position agree at (1, 0, 0).
    GameObject* t = engine.instantiate("Prefabs/Tile", {1, 0, 0}, Quat::euler(0, 90, 0), board);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), "Tile");
    EXPECT_EQ(t->parent(), board);
    EXPECT_NE(t->find("Face"), nullptr);
    EXPECT_TRUE(approxEqual(t->transform().position(), {1, 0, 0}));

    engine.resources().registerTemplate(
        "Prefabs/Card",
        nlohmann::json::parse(
            R"({"name": "Card", "children": [{"name": "Text", "components": [{"type": "Text", "text": "x"}]}]})"));
    GameObject* a = engine.instantiate("prefabs/card");  // letter case does not matter
    GameObject* b = engine.instantiate("Prefabs/Card");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two instances of one description get separate children; shared ones would make both lookups
    // return the same object.
    EXPECT_NE(a->find("Text"), b->find("Text"));

    LogCapture quiet;
    EXPECT_EQ(engine.instantiate("Prefabs/Missing"), nullptr);
    EXPECT_EQ(engine.instantiate("../../etc/passwd"), nullptr);
}
