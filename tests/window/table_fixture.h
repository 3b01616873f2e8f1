#pragma once
// The "Table" scene in the real window with its art and a throwaway
// profile, the round driver running from its own start: the table opens in
// the lobby and waits for the player.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "../support/throwaway_profile.h"
#include "scenes/art/register_art.h"
#include "scenes/table_objects.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"
#include "ui/ui_controller.h"
#include "window_fixture.h"

namespace domino::testing {

// The screen box around a piece's body, from its eight corners.
inline engine::Rect pieceFootprint(const engine::Camera& camera, const TileController& t) {
    auto* r = t.gameObject().getComponent<engine::Renderer>();
    engine::Vec3 h = (r ? r->size : engine::Vec3{1, 1, 1}) * 0.5f;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        engine::Vec3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
        engine::Vec3 world = t.transform().localToWorld().transformPoint(corner);
        engine::Vec3 s = camera.worldToScreenPoint(world);
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

class WindowTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        profile = std::make_unique<ThrowawayProfile>("domino-window-test-");
        beforeTable();
        w = std::make_unique<WindowedEngine>(windowWidth, windowHeight, realClock);
        if (!w->ok()) GTEST_SKIP() << "no window can be opened: " << w->error;
        e = w->engine.get();
        art::registerArt(e->resources());
        art::registerSounds(e->resources());
        registerTableBehaviours();
        registerInterfaceBehaviours();
        registerTableTemplates(e->resources());
        ASSERT_TRUE(e->loadScene("Table"));
        e->runFrame();
        driver = e->findWithTag("GameController")->getComponent<GameController>();
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(e->runUntil([&] { return driver->inLobby() && !driver->waiting; }, 30));
    }

    void TearDown() override {
        w.reset();
        profile.reset();
    }

    // A left-button click at a screen point, as SDL delivers it: a move,
    // the press in one frame and the release in the next.
    void click(engine::Vec2 screen) {
        auto [x, y] = w->backend->screenToWindow(screen);
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = static_cast<Sint32>(x);
        ev.motion.y = static_cast<Sint32>(y);
        SDL_PushEvent(&ev);
        ev = SDL_Event{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = SDL_PRESSED;
        ev.button.clicks = 1;
        ev.button.x = static_cast<Sint32>(x);
        ev.button.y = static_cast<Sint32>(y);
        SDL_PushEvent(&ev);
        e->runFrame();
        ev.type = SDL_MOUSEBUTTONUP;
        ev.button.state = SDL_RELEASED;
        SDL_PushEvent(&ev);
        e->runFrame();
    }

    // The middle of an interface element on the screen.
    engine::Vec2 centreOf(engine::GameObject& o) {
        auto* rt = o.getComponent<engine::RectTransform>();
        engine::Rect r = rt ? rt->screenRect(w->backend->screenSize()) : engine::Rect{};
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Where a piece shows on the screen.
    engine::Vec2 screenPointOf(engine::GameObject& piece) {
        engine::Vec3 p = e->mainCamera()->worldToScreenPoint(piece.transform().position());
        return {p.x, p.y};
    }
    engine::Rect footprint(TileController& t) { return pieceFootprint(*e->mainCamera(), t); }
    static bool overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    }
    static std::string str(const engine::Rect& r) {
        std::ostringstream o;
        o << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
        return o.str();
    }
    // The local seat is to move and its turn is open to a tap.
    bool localTurn() {
        const RoundControl& g = *driver->G;
        return g.NextPlayer == driver->GetPlayer(0) && g.IsHighLighted &&
               !driver->GetLocalAutoPlay();
    }

    bool clickObject(const std::string& path) {
        engine::GameObject* o = e->find(path);
        if (!o) return false;
        click(centreOf(*o));
        return true;
    }
    // Solo from the lobby, then the game button once it is offered: the
    // first round is being dealt when this returns true.
    bool pressSoloAndPlay() {
        return clickObject("/Canvas/RankBar/Solo Button") &&
               e->runUntil([&] { return driver->nextGameOffered && e->find("/Canvas/GameButton"); },
                           10) &&
               clickObject("/Canvas/GameButton");
    }

    // What a test puts in the profile before the table scene starts.
    virtual void beforeTable() {}

    // A test may ask for another window size before SetUp, or for the real
    // clock (a table that keeps a server's time).
    int windowWidth = 1280, windowHeight = 720;
    bool realClock = false;
    std::unique_ptr<ThrowawayProfile> profile;
    std::unique_ptr<WindowedEngine> w;
    engine::Engine* e = nullptr;
    GameController* driver = nullptr;
};

}  // namespace domino::testing
