#pragma once
// The window backend of the engine: an SDL2 window with a GL renderer of the
// scene graph, SDL input (mouse, touch, pinch, wheel, keys, text) turned
// into the engine's input events, SDL2_mixer sound and the clipboard.
//
// The interface is laid out in a reference space 720 units high: the engine
// sees a screen of (720 * aspect) x 720 whatever the window's pixels, so a
// layout made for a phone in landscape reads the same at 1280x720 and at
// 2400x1080, and the renderer scales it to the real pixels.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/backend.h"
#include "platform/engine/object.h"
#include "platform/sdl/sdl_window.h"

union SDL_Event;

namespace domino::engine {
class Dropdown;
}

namespace domino::sdl {

class GlRenderer;
class TextRenderer;
class SdlAudio;
class ScenePainter;

class SdlBackend : public engine::Backend {
  public:
    static constexpr float kReferenceHeight = 720.0f;

    // Opens the window, the renderer, the fonts and (if there is a device)
    // the sound; nullptr and a reason in `error` when the window cannot be
    // opened (no display, no GL 3.3 / ES 3).
    static std::unique_ptr<SdlBackend> create(const WindowOptions& options, std::string& error);
    ~SdlBackend() override;

    std::string_view name() const override { return "sdl"; }
    engine::Vec2 screenSize() const override;
    void pollInput(engine::InputQueue& queue) override;
    void present(engine::Engine& engine) override;
    void presentLabels(engine::Engine& engine) override;
    engine::AudioOutput& audio() override;
    engine::Picture renderCamera(engine::Engine& engine, const engine::Camera& camera, int width,
                                 int height) override;
    std::string clipboard() const override;
    void setClipboard(const std::string& text) override;

    SdlWindow& window() { return *window_; }
    // Interface units to pixels.
    float uiScale() const;
    // The picture of the last presented frame (the whole window), read back
    // after the next present when asked for with captureNextFrame.
    void captureNextFrame() { captureWanted_ = true; }
    const std::optional<engine::Picture>& capturedFrame() const { return captured_; }
    // The texts drawn in the last presented frame and where they show
    // (window pixels, y up); empty while drawing is off.
    std::vector<std::pair<std::string, engine::Rect>> drawnTexts() const;
    // With drawing off the frames run without being drawn (a screenshot run
    // skips ahead to its moment this way).
    void setDrawing(bool on) { drawing_ = on; }

    // Window coordinates (SDL's, top-left origin) to the engine's screen
    // space and back; tests use these to synthesise events.
    engine::Vec2 windowToScreen(float x, float y) const;
    std::pair<float, float> screenToWindow(engine::Vec2 screen) const;
    // Handles one SDL event as pollInput would (tests feed events directly).
    void handleEvent(const SDL_Event& e, engine::InputQueue& queue);

  private:
    SdlBackend() = default;
    // A tap on the open list of a drop-down picks an option; true when the
    // pointer went to the list.
    bool pointerOnDropdownList(engine::Vec2 screen, bool down);

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> gl_;
    std::unique_ptr<TextRenderer> text_;
    std::unique_ptr<SdlAudio> audio_;
    std::unique_ptr<ScenePainter> painter_;
    engine::Engine* engine_ = nullptr;
    bool captureWanted_ = false;
    bool drawing_ = true;
    std::optional<engine::Picture> captured_;
    // Fingers down: SDL finger id -> the engine's pointer id.
    std::vector<std::pair<long long, int>> fingers_;
    bool listPointerDown_ = false;
    engine::Vec2 lastMouse_{};
};

}  // namespace domino::sdl
