#pragma once
// Opens the real window for a test, or skips the test when no display can
// be opened (a machine without X, or without GL 3.3 / ES 3).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/sdl/sdl_backend.h"

namespace domino::testing {

inline bool displayNamed() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// The engine on the window backend with a fixed-step clock (or the real
// one, for a table that keeps a server's time).
struct WindowedEngine {
    sdl::SdlBackend* backend = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::string error;

    explicit WindowedEngine(int width = 1280, int height = 720, bool realClock = false) {
        if (!displayNamed()) {
            error = "no display";
            return;
        }
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        sdl::WindowOptions wo;
        wo.width = width;
        wo.height = height;
        auto b = sdl::SdlBackend::create(wo, error);
        if (!b) return;
        backend = b.get();
        engine::EngineOptions eo;
        eo.backend = std::move(b);
        if (realClock)
            eo.clock = engine::makeRealClock();
        else
            eo.clock = std::make_unique<engine::SimulatedClock>(1.0 / 30);
        engine = std::make_unique<engine::Engine>(std::move(eo));
    }
    bool ok() const { return engine != nullptr; }
};

}  // namespace domino::testing

#define DOMINO_REQUIRE_WINDOW(w)                                                 \
    do {                                                                         \
        if (!(w).ok()) GTEST_SKIP() << "no window can be opened: " << (w).error; \
    } while (0)
