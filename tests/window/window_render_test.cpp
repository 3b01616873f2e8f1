// What the window draws, read back from the frame: interface elements at
// their rects and scaled to the window, closed panels out of sight and out
// of reach, the table through the camera.
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace domino {
namespace {

using namespace engine;
using testing::WindowedEngine;

Picture frame(WindowedEngine& w) {
    // The capture is requested before the frame runs, because it applies to the next frame drawn.
    // If nothing was captured the result is an empty Picture, so a caller has to check for that
    // before trusting its pixels.
    w.backend->captureNextFrame();
    w.engine->runFrame();
    return w.backend->capturedFrame().value_or(Picture());
}

// The pixel at a screen point (interface units, y up).
Rgba8 at(WindowedEngine& w, const Picture& p, Vec2 screen) {
    auto [x, y] = w.backend->screenToWindow(screen);
    // The captured frame can have more pixels than the window has units, as on a high-density
    // display. A 2560 pixel wide frame of a 1280 wide window gives k = 2, so window point (200,
    // 150) reads pixel (400, 300). The width ratio serves both axes.
    float k = static_cast<float>(p.width()) / w.backend->window().windowSize().first;
    return p.pixel(static_cast<int>(x * k), static_cast<int>(y * k));
}

// Compares each colour channel on its own, with the tolerance included: 230 matches 218 to 242.
// Alpha is ignored, so the 255 in the expected colours has no effect.
bool near(Rgba8 a, Rgba8 b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

GameObject* canvas(Engine& e) {
    GameObject* c = e.createObject("Canvas");
    c->addComponent<Canvas>();
    c->addComponent<RectTransform>()->stretch();
    return c;
}

// The rect's x and y count from the parent's corner, not the screen's. The panel is returned so
// that it can be the parent of another one.
GameObject* panel(Engine& e, GameObject* parent, Rect r, Color colour) {
    GameObject* o = e.createObject("Panel", parent);
    o->addComponent<RectTransform>()->place({r.x, r.y}, {r.width, r.height});
    o->addComponent<engine::Image>()->color = colour;
    return o;
}

TEST(WindowRender, ImagesFillTheirRectsAtEveryWindowSize) {
    // Both sizes are 16:9, so the same interface points can be checked in each.
    for (auto [ww, wh] : {std::pair{1280, 720}, std::pair{960, 540}}) {
        WindowedEngine w(ww, wh);
        DOMINO_REQUIRE_WINDOW(w);
        GameObject* c = canvas(*w.engine);
        panel(*w.engine, c, {100, 100, 200, 100}, Color::rgba8(230, 20, 20));
        panel(*w.engine, panel(*w.engine, c, {600, 300, 200, 200}, Color::rgba8(20, 20, 230)),
              {0, 0, 100, 100}, Color::rgba8(20, 230, 20));  // a child inside its parent's corner
        Picture p = frame(w);
        // Stops here when no frame was captured, before any pixel is read.
        ASSERT_FALSE(p.empty());
        // The red panel spans x 100 to 300 and y 100 to 200, so 105 is just inside, while 95 and
        // 305 are just outside.
        EXPECT_TRUE(near(at(w, p, {200, 150}), {230, 20, 20, 255})) << ww;
        EXPECT_TRUE(near(at(w, p, {105, 105}), {230, 20, 20, 255})) << ww;
        EXPECT_FALSE(near(at(w, p, {95, 150}), {230, 20, 20, 255})) << ww;
        EXPECT_FALSE(near(at(w, p, {305, 150}), {230, 20, 20, 255})) << ww;
        // The child covers 600 to 700 by 300 to 400, so (620, 320) shows its green and (780, 480)
        // shows the parent's blue.
        EXPECT_TRUE(near(at(w, p, {620, 320}), {20, 230, 20, 255})) << ww;
        EXPECT_TRUE(near(at(w, p, {780, 480}), {20, 20, 230, 255})) << ww;
    }
}

TEST(WindowRender, TextIsDrawnInsideItsRect) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    GameObject* c = canvas(*w.engine);
    GameObject* back = panel(*w.engine, c, {100, 100, 400, 100}, Color::black());
    GameObject* label = w.engine->createObject("Text", back);
    label->addComponent<RectTransform>()->stretch();
    auto* t = label->addComponent<Text>();
    t->text = "Capicúa 6:6";
    t->fontSize = 40;
    Picture p = frame(w);
    // Counts bright samples on a 2-unit grid, 200 by 50 points for this rect. The panel behind is
    // black, so only the text can add to the count. The picture is captured by reference, so the
    // second call reads the new frame.
    auto lit = [&](Rect r) {
        int n = 0;
        for (float y = r.y; y < r.y + r.height; y += 2)
            for (float x = r.x; x < r.x + r.width; x += 2) n += at(w, p, {x, y}).r > 128;
        return n;
    };
    EXPECT_GT(lit({100, 100, 400, 100}), 100);
    t->text = "";
    p = frame(w);
    EXPECT_EQ(lit({100, 100, 400, 100}), 0);
}

TEST(WindowRender, AClosedPanelIsHiddenAndUntappableUntilItOpens) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    GameObject* c = canvas(*w.engine);
    GameObject* dialog = panel(*w.engine, c, {0, 0, 1280, 720}, Color::rgba8(240, 240, 20));
    auto* anim = dialog->addComponent<Animator>();
    anim->setBool("open", false);
    int taps = 0;
    dialog->addComponent<Button>()->onClick.addListener([&] { ++taps; });
    Picture p = frame(w);
    EXPECT_FALSE(near(at(w, p, {640, 360}), {240, 240, 20, 255}));
    w.engine->tap({640, 360});
    w.engine->runFrames(2);
    EXPECT_EQ(taps, 0) << "a closed dialog must not catch taps";

    anim->setBool("open", true);
    // Gives the opening time to play out before the frame is captured and the tap is repeated.
    w.engine->runFor(0.5);
    p = frame(w);
    EXPECT_TRUE(near(at(w, p, {640, 360}), {240, 240, 20, 255}));
    w.engine->tap({640, 360});
    w.engine->runFrames(2);
    EXPECT_EQ(taps, 1);
}

TEST(WindowRender, TheTableIsSeenThroughTheCamera) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    Engine& e = *w.engine;
    GameObject* cam = e.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 50, 0});
    // A pitch of 90 degrees turns the camera straight down from its height of 50 onto the mat at
    // the origin.
    cam->transform().setEulerAngles({90, 0, 0});
    auto* camera = cam->addComponent<Camera>();
    camera->orthographicSize = 10;
    camera->backgroundColor = Color::black();
    GameObject* mat = e.createObject("TableMat");
    auto* r = mat->addComponent<Renderer>();
    r->size = {10, 1, 10};
    r->material.color = Color::rgba8(12, 190, 12);
    Picture p = frame(w);
    Rgba8 centre = at(w, p, {640, 360});
    // The bounds are loose around the mat's green 190 and red 12, leaving room for shading.
    EXPECT_GT(centre.g, 150);
    EXPECT_LT(centre.r, 60);
    // the mat is 10 units of the view's 20: it ends a quarter of the height from the edges
    EXPECT_GT(at(w, p, {640, 360 + 170}).g, 150);
    // The view's 20 units fill 720 interface units, 36 each, so the mat reaches 5 * 36 = 180 from
    // the centre: 170 is still on it and 190 is background.
    EXPECT_LT(at(w, p, {640, 360 + 190}).g, 40);
    EXPECT_LT(at(w, p, {640 + 190, 360}).g, 40);

    // a table put away by its animator (the lobby) is not drawn, and comes back
    auto* anim = e.createObject("ClassicRoundTable1")->addComponent<Animator>();
    // The animator sits on the parent, so this checks that closing it hides the children too.
    mat->setParent(&anim->gameObject());
    anim->setBool("open", false);
    EXPECT_LT(at(w, frame(w), {640, 360}).g, 40);
    anim->setBool("open", true);
    EXPECT_GT(at(w, frame(w), {640, 360}).g, 150);
}

}  // namespace
}  // namespace domino
