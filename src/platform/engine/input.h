#pragma once
// Input events. Backends push them into the engine's queue (from any
// thread); the frame loop delivers them at the start of each frame, in
// order. Screen positions are pixels, lower-left origin, y up.
#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/math.h"

namespace domino::engine {

enum class Key {
    Unknown,
    Return,
    Escape,
    Backspace,
    Tab,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Space,
    Character
};

struct PointerDown {
    Vec2 position;
    int pointerId = 0;  // 0: the mouse or the first finger
};
struct PointerUp {
    Vec2 position;
    int pointerId = 0;
};
struct PointerMove {
    Vec2 position;
    int pointerId = 0;
};
struct Wheel {
    Vec2 position;
    float delta = 0;  // notches; > 0 away from the player
};
struct Pinch {
    Vec2 center;
    float scaleDelta = 0;  // > 0 spreading fingers
};
struct KeyDown {
    Key key = Key::Unknown;
    std::uint32_t codepoint = 0;  // for Key::Character
};
struct KeyUp {
    Key key = Key::Unknown;
    std::uint32_t codepoint = 0;
};
struct TextInput {
    std::string text;  // UTF-8
};
struct QuitRequest {};

using InputEvent = std::variant<PointerDown, PointerUp, PointerMove, Wheel, Pinch, KeyDown, KeyUp,
                                TextInput, QuitRequest>;

class InputQueue {
  public:
    void push(InputEvent e);
    std::vector<InputEvent> takeAll();
    bool empty() const;

  private:
    mutable std::mutex mutex_;
    std::vector<InputEvent> events_;
};

// What the game reads about input during a frame.
struct InputState {
    Vec2 pointerPosition{};
    bool pointerHeld = false;
    bool pointerPressedThisFrame = false;
    bool pointerReleasedThisFrame = false;
    int touchCount = 0;
    float wheelDelta = 0;       // this frame
    float pinchDelta = 0;       // this frame
    std::vector<Key> keysDown;  // pressed this frame
    std::string textTyped;      // this frame

    bool keyPressed(Key k) const;
};

}  // namespace domino::engine
