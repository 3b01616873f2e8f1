// The window backend driven by synthetic SDL events: mouse, touch, wheel,
// pinch, keys and text reach the engine's objects at the right places.
#include <SDL.h>
#include <gtest/gtest.h>

#include "sdl_events.h"
#include "window_fixture.h"

namespace domino {
namespace {

using namespace engine;
using testing::pushFinger;
using testing::pushMouse;
using testing::pushPinch;
using testing::pushWheel;
using testing::WindowedEngine;

// Builds small interfaces and a small 3D scene on a real window, then feeds SDL events and looks
// at what the engine's objects received. Scene supplies a canvas over the whole screen and places
// elements on it by rectangle. Events only wait in SDL's queue when pushed; they take effect in
// the next runFrame, so each test alternates pushing and running, and runs one frame after
// building so that the objects are in place before the first event. Positions are in layout units
// with y upwards from the bottom-left corner, except for touches, which are fractions of the
// window from its top-left.
struct Scene {
    GameObject* canvas = nullptr;
    explicit Scene(Engine& e) {
        canvas = e.createObject("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<RectTransform>()->stretch();
    }
    template <class T>
    T* element(Engine& e, const std::string& name, Rect r, GameObject* parent = nullptr) {
        // Without a parent the element goes straight on the canvas. The rectangle's x and y are
        // its lower-left corner, so {100, 100, 200, 80} covers x from 100 to 300 and y from 100 to
        // 180.
        GameObject* o = e.createObject(name, parent ? parent : canvas);
        o->addComponent<RectTransform>()->place({r.x, r.y}, {r.width, r.height});
        o->addComponent<engine::Image>();
        return o->addComponent<T>();
    }
};

// Moves the pointer there first, then presses and releases in two separate frames, so the engine
// sees the button held for one frame and let go in the next.
void click(WindowedEngine& w, Vec2 screen) {
    pushMouse(*w.backend, screen, SDL_MOUSEMOTION);
    pushMouse(*w.backend, screen, SDL_MOUSEBUTTONDOWN);
    w.engine->runFrame();
    pushMouse(*w.backend, screen, SDL_MOUSEBUTTONUP);
    w.engine->runFrame();
}

// Sends only the press and never a release, which is enough for what these tests check.
void pushKey(SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

TEST(WindowInput, TheInterfaceIsLaidOutSevenHundredTwentyUnitsHigh) {
    struct Case {
        int w, h;
        float screenW;
    };
    // The expected width is 720 times the window's width over its height: 800x600 gives 720 * 800
    // / 600 = 960, and 960x540 gives 1280.
    for (Case c : {Case{1280, 720, 1280}, Case{960, 540, 1280}, Case{800, 600, 960}}) {
        WindowedEngine w(c.w, c.h);
        DOMINO_REQUIRE_WINDOW(w);
        Vec2 s = w.backend->screenSize();
        EXPECT_NEAR(s.y, 720, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(s.x, c.screenW, 1) << c.w << "x" << c.h;
        // window corners: top-left is the screen's (0, 720), bottom-right (w, 0)
        Vec2 tl = w.backend->windowToScreen(0, 0);
        EXPECT_NEAR(tl.x, 0, 0.01);
        EXPECT_NEAR(tl.y, 720, 0.01);
        auto [ww, wh] = w.backend->window().windowSize();
        Vec2 br = w.backend->windowToScreen(static_cast<float>(ww), static_cast<float>(wh));
        EXPECT_NEAR(br.x, s.x, 0.01);
        EXPECT_NEAR(br.y, 0, 0.01);
        // There and back must give the same point, which catches an error in either conversion
        // that the corners alone might hide.
        auto [x, y] = w.backend->screenToWindow({300, 200});
        Vec2 back = w.backend->windowToScreen(x, y);
        EXPECT_NEAR(back.x, 300, 0.01);
        EXPECT_NEAR(back.y, 200, 0.01);
    }
}

TEST(WindowInput, AMouseClickPressesTheButtonUnderItOnly) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    Scene s(*w.engine);
    int ok = 0, off = 0;
    s.element<Button>(*w.engine, "Ok", {100, 100, 200, 80})->onClick.addListener([&] { ++ok; });
    auto* disabled = s.element<Button>(*w.engine, "Off", {400, 100, 200, 80});
    disabled->interactable = false;
    disabled->onClick.addListener([&] { ++off; });
    w.engine->runFrame();

    // Inside "Ok", which ends at y 180.
    click(w, {200, 140});
    EXPECT_EQ(ok, 1);
    click(w, {50, 50});    // beside every button
    click(w, {500, 140});  // the disabled one
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(off, 0);
}

TEST(WindowInput, TouchesBecomePointersAndTheFirstFingerTaps) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    Scene s(*w.engine);
    int taps = 0;
    // Covers the lower-left quarter of the screen. The first finger, at a quarter across and three
    // quarters down, lands at (320, 180) on it; the second lands at (1024, 576), outside.
    s.element<Button>(*w.engine, "Ok", {0, 0, 640, 360})->onClick.addListener([&] { ++taps; });
    w.engine->runFrame();
    Vec2 screen = w.backend->screenSize();

    // normalised touch coordinates count from the top-left corner
    pushFinger(SDL_FINGERDOWN, 77, 0.25f, 0.75f);
    w.engine->runFrame();
    EXPECT_EQ(w.engine->inputState().touchCount, 1);
    EXPECT_NEAR(w.engine->inputState().pointerPosition.x, screen.x * 0.25f, 0.5);
    EXPECT_NEAR(w.engine->inputState().pointerPosition.y, screen.y * 0.25f, 0.5);
    pushFinger(SDL_FINGERDOWN, 78, 0.8f, 0.2f);
    w.engine->runFrame();
    EXPECT_EQ(w.engine->inputState().touchCount, 2);
    // Both fingers lift within one frame, the second one first, and the button must still count
    // exactly one tap.
    pushFinger(SDL_FINGERUP, 78, 0.8f, 0.2f);
    pushFinger(SDL_FINGERUP, 77, 0.25f, 0.75f);
    w.engine->runFrame();
    EXPECT_EQ(w.engine->inputState().touchCount, 0);
    EXPECT_EQ(taps, 1);
}

TEST(WindowInput, WheelScrollsTheListUnderThePointerAndPinchZooms) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    Scene s(*w.engine);
    auto* list = s.element<ScrollRect>(*w.engine, "List", {100, 100, 300, 300});
    // A vertical position of 1 is the top of the list and 0 its end, so the negative wheel turn
    // below has to bring the value under 1.
    list->setNormalizedPosition({0, 1});
    w.engine->runFrame();

    pushMouse(*w.backend, {200, 200}, SDL_MOUSEMOTION);
    pushWheel(-2);
    w.engine->runFrame();
    EXPECT_LT(list->verticalNormalizedPosition(), 1.0f);
    EXPECT_FLOAT_EQ(w.engine->inputState().wheelDelta, -2);

    pushPinch(0.05f, 0.5f, 0.5f);
    w.engine->runFrame();
    EXPECT_GT(w.engine->inputState().pinchDelta, 0);
}

TEST(WindowInput, KeysReachTheGameAndTypingFillsTheFocusedField) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    Scene s(*w.engine);
    auto* field = s.element<InputField>(*w.engine, "Name", {100, 100, 300, 60});
    std::string ended;
    field->onEndEdit.addListener([&](const std::string& t) { ended = t; });
    w.engine->runFrame();

    // Only a focused field takes typed text, so the click has to come before the text event.
    click(w, {250, 130});
    ASSERT_TRUE(field->focused());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Peña!");
    SDL_PushEvent(&text);
    w.engine->runFrame();
    EXPECT_EQ(field->text(), "Peña!");
    // Removes the last character, "!", and leaves the two-byte "ñ" whole.
    pushKey(SDLK_BACKSPACE);
    w.engine->runFrame();
    EXPECT_EQ(field->text(), "Peña");
    // Return ends the editing: the field loses focus and onEndEdit hands over the final text.
    pushKey(SDLK_RETURN);
    w.engine->runFrame();
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(ended, "Peña");

    // With the field no longer focused, the key shows up in the input state.
    pushKey(SDLK_ESCAPE);
    w.engine->runFrame();
    EXPECT_TRUE(w.engine->inputState().keyPressed(Key::Escape));
}

TEST(WindowInput, F11AndAltEnterSwitchFullScreen) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    EXPECT_FALSE(w.backend->window().fullscreen());
    pushKey(SDLK_F11);
    w.engine->runFrame();
    EXPECT_TRUE(w.backend->window().fullscreen());
    // The second shortcut undoes the first, which shows that both switch the same state back and
    // forth.
    pushKey(SDLK_RETURN, KMOD_LALT);
    w.engine->runFrame();
    EXPECT_FALSE(w.backend->window().fullscreen());
    EXPECT_TRUE(w.engine->inputState().keysDown.empty()) << "the shortcut is not passed on";
}

TEST(WindowInput, ATapOnAnOpenDropdownListChoosesThatOption) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    Scene s(*w.engine);
    auto* d = s.element<Dropdown>(*w.engine, "Rules", {100, 500, 300, 50});
    d->addOption("FID\t(200)", "Images/fl/FID");
    d->addOption("MX\t(100)");
    d->addOption("VE\t(100)");
    int changed = -1;
    d->onValueChanged.addListener([&](int v) { changed = v; });
    w.engine->runFrame();

    click(w, {250, 525});
    ASSERT_TRUE(d->expanded());
    w.engine->runFrame();            // the list is drawn below the drop-down, one row per option
    // The drop-down's lower edge is at y 500 and each row is 50 high. The first row covers 450 to
    // 500 and the second 400 to 450, so its middle is 425. Options count from 0, which makes the
    // second one value 1.
    click(w, {250, 500 - 50 - 25});  // the second row
    EXPECT_EQ(d->value(), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(d->expanded());
}

// A behaviour counting taps on its object.
struct TapCounter : Behaviour {
    int taps = 0;
    void onPointerClick() override { ++taps; }
};

TEST(WindowInput, ATapOnAPieceReachesItThroughTheCameraRay) {
    WindowedEngine w;
    DOMINO_REQUIRE_WINDOW(w);
    Engine& e = *w.engine;
    GameObject* cam = e.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 40, -30});
    // The camera is tilted and turned, so a piece's place on the screen depends on its height as
    // well as its x and z; a hit test that ignored the height would miss.
    cam->transform().setEulerAngles({55, 10, 0});
    cam->addComponent<Camera>()->orthographicSize = 15;
    struct Piece {
        Vec3 at;
        TapCounter* counter;
    };
    std::vector<Piece> pieces;
    for (Vec3 at : {Vec3{0, 1, 0}, Vec3{-12, 1.45f, -8}, Vec3{10, 1.45f, 6}}) {
        GameObject* p = e.createObject("Tile");
        p->transform().setPosition(at);
        p->transform().setEulerAngles({0, 30, 0});
        auto* r = p->addComponent<Renderer>();
        r->size = {1.2f, 0.4f, 2.4f};
        // The collider gets the size that is drawn, so a tap on any visible part of the piece can
        // hit it.
        p->addComponent<BoxCollider>()->size = r->size;
        pieces.push_back({at, p->addComponent<TapCounter>()});
    }
    e.runFrame();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Projects the piece's centre to the screen and clicks there, so the way back through the
        // ray must find the same piece.
        Vec3 sp = e.mainCamera()->worldToScreenPoint(pieces[i].at);
        click(w, {sp.x, sp.y});
        // Counts are never reset: after the second tap they must read 1, 1, 0. This shows both
        // that the tapped piece was reached and that no other was.
        for (std::size_t k = 0; k < pieces.size(); ++k)
            EXPECT_EQ(pieces[k].counter->taps, k <= i ? 1 : 0) << "after tapping piece " << i;
    }
}

}  // namespace
}  // namespace domino
