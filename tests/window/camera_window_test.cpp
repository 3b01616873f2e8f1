// The table camera in the real window: the mouse wheel and a two-finger
// pinch, as SDL delivers them, zoom the table; a mouse drag swings it.
#include "platform/base64.h"
#include "platform/engine/render.h"
#include "presentation/pan_zoom.h"
#include "sdl_events.h"
#include "table_fixture.h"

namespace domino::testing {
namespace {

// Each test begins after the Solo Button has been clicked, with the pointer resting on the table,
// so wheel and drag input is not taken by an interface element.
class WindowCameraTest : public WindowTableTest {
  protected:
    void SetUp() override {
        WindowTableTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before `e` and `w` are used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
        e->runFor(1);
        view = e->mainCamera();
        ASSERT_NE(view, nullptr);
        // A point of the table with no interface element over it.
        const engine::Vec2 s = w->backend->screenSize();
        free = {s.x / 2, s.y * 0.45f};
        ASSERT_EQ(e->interfaceObjectAt(free), nullptr);
        auto [x, y] = w->backend->screenToWindow(free);
        // `pushWheel` is given only a notch count, so the pointer has to be over `free` before any
        // wheel test runs.
        SDL_WarpMouseInWindow(nullptr, static_cast<int>(x), static_cast<int>(y));
        mouse(SDL_MOUSEMOTION);
        e->runFrame();
    }
    // Reads `free` at the moment of the call, so changing `free` between calls is what moves the
    // pointer.
    void mouse(Uint32 type) { pushMouse(*w->backend, free, type); }
    void wheel(int notches) {
        pushWheel(notches);
        e->runFrame();
    }
    engine::Camera* view = nullptr;
    engine::Vec2 free{};
};

// One notch changes the size by 1, held between 10 and 20: 20 - 3 = 17, then 17 - 30 stops at 10,
// 10 + 4 = 14, and 14 + 30 stops at 20.
TEST_F(WindowCameraTest, TheWheelZoomsTheTableWithinItsBounds) {
    EXPECT_FLOAT_EQ(view->orthographicSize, 20);
    wheel(3);
    EXPECT_FLOAT_EQ(view->orthographicSize, 17);
    wheel(30);
    EXPECT_FLOAT_EQ(view->orthographicSize, 10);
    wheel(-4);
    EXPECT_FLOAT_EQ(view->orthographicSize, 14);
    wheel(-30);
    EXPECT_FLOAT_EQ(view->orthographicSize, 20);
}

TEST_F(WindowCameraTest, SpreadingTwoFingersZoomsIn) {
    pushFinger(SDL_FINGERDOWN, 41, 0.45f, 0.55f);
    pushFinger(SDL_FINGERDOWN, 42, 0.55f, 0.55f);
    e->runFrame();
    pushPinch(0.2f, 0.5f, 0.55f);
    e->runFrame();
    // A smaller orthographic size shows less of the table, which is zooming in.
    EXPECT_LT(view->orthographicSize, 20);
    pushFinger(SDL_FINGERUP, 41, 0.45f, 0.55f);
    pushFinger(SDL_FINGERUP, 42, 0.55f, 0.55f);
    e->runFrame();
}

TEST_F(WindowCameraTest, AMouseDragSwingsTheCamera) {
    const engine::Vec3 before = view->transform().position();
    mouse(SDL_MOUSEBUTTONDOWN);
    e->runFrame();
    free.x += 300;
    mouse(SDL_MOUSEMOTION);
    // The button stays down over these frames, giving the swing time to build up; only the
    // distance moved is checked, not its direction.
    e->runFrames(20);
    mouse(SDL_MOUSEBUTTONUP);
    e->runFrame();
    EXPECT_GT(engine::distance(view->transform().position(), before), 0.5f);
}

TEST_F(WindowCameraTest, TheScreenShotIsTheDrawnTableWithTheLogo) {
    auto* cam = view->gameObject().getComponent<PanZoom>();
    ASSERT_NE(cam, nullptr);
    bool called = false;
    // The shot is ready within two frames, but the callback may come later, so it is awaited
    // separately at the end.
    cam->startRoutine(cam->takeScreenShot(640, 360, [&] { called = true; }));
    e->runFrames(2);
    ASSERT_TRUE(driver->encodedShot.has_value());
    const engine::Picture shot = engine::Picture::decode(base64Decode(*driver->encodedShot));
    ASSERT_EQ(shot.width(), 640);
    ASSERT_EQ(shot.height(), 360);
    // The mat's green shows below the logo; the logo's dark strip darkens
    // the rows from 140 up, across the logo's width only.
    auto fromBottom = [&](int x, int row) { return shot.pixel(x, shot.height() - 1 - row); };
    // Picture rows count from the top, so row 100 from the bottom is y = 360 - 1 - 100 = 259.
    const engine::Rgba8 mat = fromBottom(320, 100), strip = fromBottom(70, 145),
                        beside = fromBottom(30, 145);
    EXPECT_GT(mat.g, mat.r + 60);
    EXPECT_LT(strip.g + 60, mat.g);
    EXPECT_GT(beside.g, strip.g + 30);
    EXPECT_TRUE(e->runUntil([&] { return called; }, 3));
}

}  // namespace
}  // namespace domino::testing
