#pragma once
// Synthetic SDL mouse, wheel and touch events at engine screen points, as the
// window delivers them.
#include <SDL.h>

#include "platform/engine/math.h"
#include "platform/sdl/sdl_backend.h"

namespace domino::testing {

// A motion, a left-button press or a left-button release at `screen`.
inline void pushMouse(sdl::SdlBackend& b, engine::Vec2 screen, Uint32 type) {
    auto [x, y] = b.screenToWindow(screen);
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Sint32>(x);
        e.motion.y = static_cast<Sint32>(y);
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
    }
    SDL_PushEvent(&e);
}

// A finger down, motion or up at a point given as fractions of the window
// (top-left origin, as SDL gives them).
inline void pushFinger(Uint32 type, SDL_FingerID id, float nx, float ny) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
}

// A wheel turned by `notches` (positive away from the player).
inline void pushWheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.preciseY = static_cast<float>(notches);
    SDL_PushEvent(&e);
}

// A key pressed.
inline void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// A two-finger pinch whose spread grows by `dDist` around (nx, ny), as
// fractions of the window.
inline void pushPinch(float dDist, float nx, float ny) {
    SDL_Event e{};
    e.type = SDL_MULTIGESTURE;
    e.mgesture.numFingers = 2;
    e.mgesture.dDist = dDist;
    e.mgesture.x = nx;
    e.mgesture.y = ny;
    SDL_PushEvent(&e);
}

}  // namespace domino::testing
