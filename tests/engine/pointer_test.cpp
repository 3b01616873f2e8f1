/*
 * Checks how screen points and pointer events find objects in a scene watched by an overhead
 * camera. `Table` sets up an engine on a headless backend, and its pieces carry a box collider
 * plus a `Recorder` that writes pointer callbacks into one shared log. The pointer tests queue
 * input, run a frame and then compare the log with the expected sequence, so both the receiver and
 * the order of callbacks count. The camera test skips the events and asks the ray and hit lookups
 * directly.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

using namespace domino::engine;

namespace {
// `out` has to be set before the first pointer event, because `say` writes through it without a
// null check.
struct Recorder : Behaviour {
    std::vector<std::string>* out = nullptr;
    void say(const char* what) { out->push_back(gameObject().name() + "." + what); }
    void onPointerEnter() override { say("enter"); }
    void onPointerExit() override { say("exit"); }
    void onPointerDown() override { say("down"); }
    void onPointerUp() override { say("up"); }
    void onPointerClick() override { say("click"); }
    void onPointerDrag() override { say("drag"); }
};

// A table seen from above by an orthographic camera (10 units tall on a
// 1000x1000 screen: 100 pixels per unit, the centre at (500, 500)).
struct Table {
    // Declared before `engine` so that it is destroyed after it: the recorders inside the engine
    // hold a pointer to this vector.
    std::vector<std::string> log;
    Engine engine{[] {
        EngineOptions o;
        o.backend = std::make_unique<HeadlessBackend>(Vec2{1000, 1000});
        return o;
    }()};
    GameObject* camera;
    Table() {
        camera = engine.createObject("Main Camera");
        camera->setTag("MainCamera");
        camera->transform().setPosition({0, 20, 0});
        camera->transform().setEulerAngles({90, 0, 0});  // looking down, screen up is +z
        camera->addComponent<Camera>()->orthographicSize = 5;
    }
    GameObject* piece(const char* name, Vec3 at, float height = 0.2f) {
        GameObject* p = engine.createObject(name);
        p->transform().setPosition(at);
        auto* box = p->addComponent<BoxCollider>();
        // The box is centred on the piece, so at 100 pixels per unit a piece at the origin covers
        // x 450 to 550 and y 400 to 600 on screen.
        box->size = {1, height, 2};
        p->addComponent<Recorder>()->out = &log;
        return p;
    }
};
}  // namespace

TEST(Camera, RayThroughAScreenPointFindsTheFirstBox) {
    Table t;
    GameObject* low = t.piece("Low", {0, 0, 0});
    GameObject* high = t.piece("High", {0, 1, 0});
    GameObject* aside = t.piece("Aside", {3, 0, 2});
    Camera* cam = t.engine.mainCamera();
    ASSERT_NE(cam, nullptr);

    Ray centre = cam->screenPointToRay({500, 500});
    EXPECT_TRUE(approxEqual(centre.direction, {0, -1, 0}));
    auto hit = t.engine.raycast(centre);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, high);  // the nearer of two stacked pieces
    // The piece stands at y = 1 and is 0.2 high, so its top face is at 1 + 0.1 = 1.1.
    EXPECT_NEAR(hit->point.y, 1.1f, 1e-4);

    EXPECT_EQ(t.engine.objectAt({800, 700}), aside);  // (3, 2) on the table
    EXPECT_EQ(t.engine.objectAt({900, 100}), nullptr);
    // The third value is the distance in front of the camera: it hangs at y = 20 and the point
    // lies at y = 0.
    EXPECT_TRUE(approxEqual(cam->worldToScreenPoint({3, 0, 2}), {800, 700, 20}, 1e-2f));

    // Triggers count unless asked otherwise; a turned box is hit where it lies.
    high->getComponent<BoxCollider>()->isTrigger = true;
    EXPECT_EQ(t.engine.raycast(centre, 1e6f, false)->object, low);
    aside->transform().setEulerAngles({0, 90, 0});  // now 2 wide in x, 1 deep in z
    // Pixel 880 is x = 3.8. The turned box reaches from x = 2 to 4, while unturned it ended at
    // 3.5.
    EXPECT_EQ(t.engine.objectAt({880, 700}), aside);
    // Pixel 780 is z = 2.8, inside the unturned box (z 1 to 3) but beyond the turned one, which
    // ends at 2.5.
    EXPECT_EQ(t.engine.objectAt({800, 780}), nullptr);
}

TEST(Pointer, EnterDownDragUpClickOnPieces) {
    Table t;
    t.piece("A", {0, 0, 0});
    t.piece("B", {3, 0, 0});
    auto& in = t.engine.input();
    in.push(PointerMove{{500, 500}});
    in.push(PointerDown{{500, 500}});
    // Ten pixels keep the pointer on A, so this gives a drag and the release below still counts as
    // a click.
    in.push(PointerMove{{510, 500}});
    in.push(PointerUp{{510, 500}});
    in.push(PointerMove{{800, 500}});
    in.push(PointerDown{{800, 500}});
    in.push(PointerUp{{100, 100}});  // released elsewhere: no click
    t.engine.runFrame();
    EXPECT_EQ(t.log, (std::vector<std::string>{"A.enter", "A.down", "A.drag", "A.up", "A.click",
                                               "A.exit", "B.enter", "B.down", "B.up"}));
    EXPECT_TRUE(t.engine.inputState().pointerReleasedThisFrame);
}

TEST(Pointer, InterfaceComesBeforePieces) {
    Table t;
    t.piece("Under", {0, 0, 0});
    GameObject* canvas = t.engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>()->stretch();
    GameObject* panel = t.engine.createObject("Panel", canvas);
    panel->addComponent<RectTransform>()->place({400, 400}, {200, 200});
    auto* img = panel->addComponent<Image>();
    panel->addComponent<Recorder>()->out = &t.log;
    t.engine.tap({500, 500});
    t.engine.runFrame();
    EXPECT_EQ(t.log,
              (std::vector<std::string>{"Panel.enter", "Panel.down", "Panel.up", "Panel.click"}));
    // A picture that does not take hits lets the pointer through.
    t.log.clear();
    img->raycastTarget = false;
    t.engine.tap({500, 500});
    t.engine.runFrame();
    // The hover moves from the panel to the piece within this one tap, so the exit comes before
    // the enter.
    EXPECT_EQ(t.log, (std::vector<std::string>{"Panel.exit", "Under.enter", "Under.down",
                                               "Under.up", "Under.click"}));
}

TEST(Pointer, DestroyedWhileHoveredOrPressedIsNeverTouched) {
    Table t;
    GameObject* a = t.piece("A", {0, 0, 0});
    struct SelfDestruct : Behaviour {
        void onPointerDown() override { engine().destroy(&gameObject()); }
    };
    a->addComponent<SelfDestruct>();
    t.engine.input().push(PointerMove{{500, 500}});
    t.engine.input().push(PointerDown{{500, 500}});
    t.engine.runFrame();  // freed at the end of this frame
    EXPECT_EQ(t.engine.find("/A"), nullptr);
    t.engine.input().push(PointerMove{{510, 500}});
    t.engine.input().push(PointerUp{{510, 500}});
    // Leaves the spot where A was. With A gone there must be no late drag, up or exit in the log.
    t.engine.input().push(PointerMove{{900, 900}});
    t.engine.runFrame();  // under ASan: no use of the freed piece
    EXPECT_EQ(t.log, (std::vector<std::string>{"A.enter", "A.down"}));
}
