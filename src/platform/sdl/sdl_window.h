#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (OpenGL ES 3 when
// desktop GL is not offered), landscape 16:9, resizable, high-DPI aware.
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace domino::sdl {

struct WindowOptions {
    std::string title = "Domino";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool hidden = false;
};

class SdlWindow {
  public:
    // Opens the window; nullptr and a reason in `error` when there is no
    // display or no GL context can be made.
    static std::unique_ptr<SdlWindow> open(const WindowOptions& options, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    bool es() const { return es_; }
    // Drawable size in pixels (larger than the window size on high-DPI screens).
    std::pair<int, int> drawableSize() const;
    std::pair<int, int> windowSize() const;
    void swap();
    void toggleFullscreen();
    bool fullscreen() const { return fullscreen_; }

  private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool es_ = false;
    bool fullscreen_ = false;
};

}  // namespace domino::sdl
