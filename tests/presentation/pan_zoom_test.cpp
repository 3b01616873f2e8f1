// The table camera on the real "Table" scene, headless: wheel and pinch zoom
// within their bounds, a drag swings the camera around the table and stops
// at the limit, a pressed piece holds the camera still, and the three views.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../ui/table_ui_fixture.h"
#include "platform/base64.h"
#include "platform/engine/backend.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "presentation/pan_zoom.h"

namespace domino {
namespace {

using engine::Vec2;
using engine::Vec3;

constexpr Vec3 kScenePosition{0, 42.4f, -40.7f};

class PanZoomTest : public testing::TableUiTest {
  protected:
    void SetUp() override {
        TableUiTest::SetUp();
        engine::GameObject* o = e->findWithTag("MainCamera");
        ASSERT_NE(o, nullptr);
        cam = o->getComponent<PanZoom>();
        view = o->getComponent<engine::Camera>();
        ASSERT_NE(cam, nullptr);
        ASSERT_NE(view, nullptr);
        mat = e->find(PanZoom::kTableMatPath)->transform().position();
        // A place on the table with no interface element over it.
        free = {view->screenSize().x / 2, view->screenSize().y * 0.45f};
        ASSERT_EQ(e->interfaceObjectAt(free), nullptr);
    }

    float size() const { return view->orthographicSize; }
    Vec3 position() const { return cam->transform().position(); }

    // The signed angle in degrees between the camera's offset from the table
    // centre and the view's reference (the scene's in play), positive when
    // turned clockwise seen from above.
    float swing() const {
        Vec3 a = cam->initialVector, b = position() - mat;
        float c = engine::dot(a, b) / (a.length() * b.length());
        float deg = std::acos(std::min(1.0f, c)) * 180 / std::numbers::pi_v<float>;
        return engine::cross(a, b).y > 0 ? deg : -deg;
    }

    void wheel(float notches) {
        e->input().push(engine::Wheel{free, notches});
        e->runFrame();
    }

    // Presses at `free`, drags `dx` screen units across and holds for `frames`.
    void drag(float dx, int frames) {
        e->input().push(engine::PointerMove{free, 0});
        e->input().push(engine::PointerDown{free, 0});
        e->runFrame();
        e->input().push(engine::PointerMove{{free.x + dx, free.y}, 0});
        e->runFrames(frames);
    }
    void release(float dx) {
        e->input().push(engine::PointerUp{{free.x + dx, free.y}, 0});
        e->runFrame();
    }

    PanZoom* cam = nullptr;
    engine::Camera* view = nullptr;
    Vec3 mat{};
    Vec2 free{};
};

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

TEST_F(PanZoomTest, SceneSetUpIsKept) {
    EXPECT_FLOAT_EQ(size(), 20);
    expectNear(position(), kScenePosition);
    EXPECT_FLOAT_EQ(cam->zoomOutMin, 10);
    EXPECT_FLOAT_EQ(cam->zoomOutMax, 20);
    expectNear(cam->tableCenter, mat);
}

TEST_F(PanZoomTest, WheelZoomsOneUnitPerNotchWithinBounds) {
    struct Case {
        std::vector<float> notches;
        float size;
    };
    const Case cases[] = {
        {{1}, 19},       {{3}, 17},     {{-1}, 20},      {{25}, 10},
        {{4, 4, 4}, 10}, {{5, -2}, 17}, {{12, -30}, 20}, {{0.5f}, 19.5f},
    };
    for (const Case& c : cases) {
        cam->reset();
        for (float n : c.notches) wheel(n);
        EXPECT_FLOAT_EQ(size(), c.size) << "after " << c.notches.size() << " turns";
    }
}

TEST_F(PanZoomTest, PinchSpreadingZoomsInAndClosingZoomsOut) {
    const Vec2 second{free.x + 100, free.y};
    e->input().push(engine::PointerDown{free, 0});
    e->input().push(engine::PointerDown{second, 1});
    e->runFrame();
    e->input().push(engine::Pinch{free, 2.5f});
    e->runFrame();
    EXPECT_FLOAT_EQ(size(), 17.5f);
    e->input().push(engine::Pinch{free, -1});
    e->runFrame();
    EXPECT_FLOAT_EQ(size(), 18.5f);
    e->input().push(engine::Pinch{free, 50});
    e->runFrame();
    EXPECT_FLOAT_EQ(size(), 10);
    // Two fingers zoom; they do not swing the camera.
    EXPECT_NEAR(swing(), 0, 1e-3f);
}

TEST_F(PanZoomTest, DragSwingsAroundTheTableUpToTheLimit) {
    // A drag swings until the table under the pointer has caught up with it;
    // the closer watch view takes two drags to reach its wider limit.
    struct Case {
        float dx;
        bool watch;
        float limit;
        int drags;
    };
    for (const Case c : {Case{300, false, 5, 1}, Case{-300, false, -5, 1}, Case{400, true, 20, 2},
                         Case{-400, true, -20, 2}}) {
        cam->reset();
        if (c.watch) cam->watchMode();
        const float height = position().y;
        drag(c.dx, 3);
        const float early = swing();
        EXPECT_GT(std::abs(early), 0.01f);
        EXPECT_LT(std::abs(early), std::abs(c.limit));
        e->runFrames(600);
        for (int more = 1; more < c.drags; ++more) {
            release(c.dx);
            drag(c.dx, 600);
        }
        EXPECT_NEAR(swing(), c.limit, 0.01f) << c.dx;
        EXPECT_NEAR(cam->angleMaxY, std::abs(c.limit), 1e-6f);
        // A swing about the vertical keeps the camera's height and its
        // distance from the table centre.
        EXPECT_NEAR(position().y, height, 1e-2f);
        release(c.dx);
        const Vec3 after = position();
        e->runFrames(30);
        expectNear(position(), after);
    }
}

TEST_F(PanZoomTest, PressedPieceHoldsTheCameraStill) {
    driver->setCameraZoom(false);
    EXPECT_FALSE(cam->zoomActive);
    drag(300, 60);
    release(300);
    wheel(3);
    e->input().push(engine::PointerDown{{free.x + 50, free.y}, 1});
    e->input().push(engine::Pinch{free, 4});
    e->runFrame();
    expectNear(position(), kScenePosition);
    EXPECT_FLOAT_EQ(size(), 20);

    e->input().push(engine::PointerUp{{free.x + 50, free.y}, 1});
    e->runFrame();
    driver->setCameraZoom(true);
    wheel(3);
    EXPECT_FLOAT_EQ(size(), 17);
    expectNear(position(), kScenePosition);
}

TEST_F(PanZoomTest, DragStartingOnTheInterfaceDoesNotSwing) {
    engine::GameObject* button = e->find("/Canvas/RankBar/Solo Button");
    ASSERT_NE(button, nullptr);
    // Find a point over the rank bar by scanning its row across the top.
    Vec2 over{};
    for (float x = 0; x < view->screenSize().x; x += 10)
        if (e->interfaceObjectAt({x, view->screenSize().y - 10})) {
            over = {x, view->screenSize().y - 10};
            break;
        }
    ASSERT_NE(e->interfaceObjectAt(over), nullptr);
    e->input().push(engine::PointerMove{over, 0});
    e->input().push(engine::PointerDown{over, 0});
    e->runFrame();
    e->input().push(engine::PointerMove{{over.x + 300, over.y - 300}, 0});
    e->runFrames(60);
    expectNear(position(), kScenePosition);
}

TEST_F(PanZoomTest, ResetGivesBackTheSceneView) {
    const engine::Quat rotation = cam->transform().rotation();
    cam->watchMode();
    drag(300, 100);
    release(300);
    wheel(2);
    cam->reset();
    expectNear(position(), kScenePosition);
    EXPECT_LT(engine::angle(cam->transform().rotation(), rotation), 1e-2f);
    EXPECT_FLOAT_EQ(size(), 20);
    EXPECT_FALSE(cam->WatchMode);
    expectNear(PanZoom::initialPosition, kScenePosition);
    expectNear(cam->initialVector, kScenePosition - mat);
}

TEST_F(PanZoomTest, WatchViewFramesTheTableFromTheCorner) {
    cam->watchMode();
    EXPECT_TRUE(cam->WatchMode);
    EXPECT_FLOAT_EQ(PanZoom::initialZoom, size());
    // The reference of the swing is the turned place, not where the camera sits.
    expectNear(cam->initialVector, PanZoom::initialPosition - mat);
    EXPECT_GT(PanZoom::initialPosition.x, 1.0f);  // turned -45 degrees: to the east side
    // The camera turned with its place, so it looks at the table from the corner.
    EXPECT_GT(engine::angle(cam->transform().rotation(), PanZoom::absIniRotation), 40.0f);
}

TEST_F(PanZoomTest, WatchViewShowsEveryHandBetweenTheBars) {
    auto& backend = dynamic_cast<engine::HeadlessBackend&>(e->backend());
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{1024, 768}, Vec2{800, 600}}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        backend.setScreenSize(screen);
        cam->reset();
        cam->watchMode();
        auto bar = [&](std::string_view path) {
            return e->find(std::string(path))
                ->getComponent<engine::RectTransform>()
                ->screenRect(screen)
                .height;
        };
        const float bottom = bar(PanZoom::kBottomBarPath),
                    top = screen.y - bar(PanZoom::kTopBarPath);
        ASSERT_GT(bottom, 0);
        ASSERT_LT(top, screen.y);
        float highest = 0, lowest = screen.y, leftmost = screen.x, rightmost = 0;
        for (Vec3 p : PanZoom::watchedTableExtent()) {
            const Vec3 s = view->worldToScreenPoint(p);
            EXPECT_GE(s.x, cam->watchLabelRoom.x - 0.5f);
            EXPECT_LE(s.x, screen.x - cam->watchLabelRoom.x + 0.5f);
            EXPECT_GE(s.y, bottom + cam->watchLabelRoom.y - 0.5f);
            EXPECT_LE(s.y, top - cam->watchLabelRoom.y + 0.5f);
            highest = std::max(highest, s.y), lowest = std::min(lowest, s.y);
            leftmost = std::min(leftmost, s.x), rightmost = std::max(rightmost, s.x);
        }
        // Framed, not merely inside: the table fills the free band one way.
        const float band = top - bottom - 2 * cam->watchLabelRoom.y;
        const float across = screen.x - 2 * cam->watchLabelRoom.x;
        EXPECT_TRUE(highest - lowest > band - 1 || rightmost - leftmost > across - 1);
    }
}

TEST_F(PanZoomTest, LobbyViewAndTheTableSwitch) {
    cam->watchMode();
    wheel(5);
    driver->setCameraZoom(false);
    ui->switchTable("lobby");
    EXPECT_FLOAT_EQ(size(), 20);
    EXPECT_FLOAT_EQ(PanZoom::initialZoom, 20);
    EXPECT_FALSE(cam->WatchMode);
    EXPECT_TRUE(cam->zoomActive);
    expectNear(position(), kScenePosition);

    wheel(4);
    cam->lobbyMode();
    EXPECT_FLOAT_EQ(size(), 20);
}

// --- the screenshot ------------------------------------------------------------

engine::Picture filled(int w, int h, engine::Rgba8 c) {
    return engine::Picture(w, h, c);
}

// Row `fromBottom` of a picture stored top row first.
engine::Rgba8 at(const engine::Picture& p, int x, int fromBottom) {
    return p.pixel(x, p.height() - 1 - fromBottom);
}

TEST(CombineTexture, PlacesTheLogoCentredWithItsBottomOnRow140) {
    engine::Picture back = filled(1080, 1920, {10, 20, 30, 255});
    engine::Picture logo = filled(400, 50, {200, 100, 0, 255});
    PanZoom::CombineTexture(back, logo);
    const engine::Rgba8 base{10, 20, 30, 255}, mark{200, 100, 0, 255};
    struct Probe {
        int x, row;
        bool logo;
    };
    for (Probe p : {Probe{340, 140, true}, Probe{739, 189, true}, Probe{339, 140, false},
                    Probe{740, 140, false}, Probe{340, 139, false}, Probe{340, 190, false},
                    Probe{540, 160, true}}) {
        EXPECT_EQ(at(back, p.x, p.row), p.logo ? mark : base) << p.x << "," << p.row;
    }
}

TEST(CombineTexture, BlendsEachChannelByTheLogoAlpha) {
    struct Case {
        engine::Rgba8 back, logo, result;
    };
    const Case cases[] = {
        {{10, 20, 30, 255}, {200, 200, 200, 0}, {10, 20, 30, 255}},
        {{10, 20, 30, 255}, {200, 100, 0, 255}, {200, 100, 0, 255}},
        // t = 51/255 = 0.2: 100 + (200 - 100) * 0.2 = 120, 201 + (0 - 201) * 0.2 = 160.8 -> 160,
        // 255 + (51 - 255) * 0.2 = 214.2 -> 214
        {{100, 201, 50, 255}, {200, 0, 51, 51}, {120, 160, 50, 214}},
    };
    for (const Case& c : cases) {
        engine::Picture back = filled(4, 150, c.back);
        PanZoom::CombineTexture(back, filled(4, 1, c.logo));
        EXPECT_EQ(at(back, 0, 140), c.result);
        EXPECT_EQ(at(back, 3, 140), c.result);
        EXPECT_EQ(at(back, 0, 139), c.back);
    }
}

TEST(CombineTexture, LogoLargerThanTheCaptureIsCutNotWrapped) {
    engine::Picture back = filled(10, 145, {0, 0, 0, 255});
    engine::Picture logo = filled(20, 10, {255, 255, 255, 255});
    PanZoom::CombineTexture(back, logo);
    for (int row = 0; row < 145; ++row)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(at(back, x, row).r, row >= 140 ? 255 : 0) << x << "," << row;
}

TEST_F(PanZoomTest, ScreenShotStoresBase64JpegThenCallsBack) {
    e->resources().registerPicture(std::string(PanZoom::kLogoPath), filled(8, 4, {255, 0, 0, 255}));
    int called = 0;
    cam->startRoutine(cam->takeScreenShot(64, 200, [&] { ++called; }));
    e->runFrame();
    ASSERT_TRUE(driver->encodedShot.has_value());
    EXPECT_EQ(driver->encodedShot->size() % 4, 0u);
    const engine::Picture shot = engine::Picture::decode(base64Decode(*driver->encodedShot));
    EXPECT_EQ(shot.width(), 64);
    EXPECT_EQ(shot.height(), 200);
    // The logo is in the picture: red near row 140 from the bottom, the
    // camera's background elsewhere.
    EXPECT_GT(at(shot, 32, 141).r, 200);
    EXPECT_LT(at(shot, 32, 20).r, 60);
    EXPECT_EQ(called, 0);
    e->runFor(1.5);
    EXPECT_EQ(called, 0);
    e->runFor(0.7);
    EXPECT_EQ(called, 1);
    // The camera is back on the screen.
    EXPECT_FALSE(view->targetSize.has_value());
}

TEST_F(PanZoomTest, FailedScreenShotStillCallsBack) {
    int called = 0;
    cam->startRoutine(cam->takeScreenShot(0, 0, [&] { ++called; }));
    e->runFor(2.2);
    EXPECT_FALSE(driver->encodedShot.has_value());
    EXPECT_EQ(called, 1);
}

}  // namespace
}  // namespace domino
