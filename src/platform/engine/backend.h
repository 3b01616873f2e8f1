#pragma once
// A backend shows the engine's frames, feeds it input and plays its sounds.
// The headless one does none of these for real; the window one lives in
// platform/sdl and is the only code that sees SDL or GL.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/input.h"
#include "platform/engine/picture.h"

namespace domino::engine {

class Engine;
class Camera;

class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::string_view name() const = 0;
    // The drawing surface in pixels.
    virtual Vec2 screenSize() const = 0;
    // Called at the start of each frame: push pending events into `queue`.
    virtual void pollInput(InputQueue& queue) = 0;
    // Called once per frame after the update and routines: draw the scene.
    // The immediate labels of the frame's interface pass follow in
    // presentLabels (they are made after drawing).
    virtual void present(Engine& engine) = 0;
    virtual void presentLabels(Engine& engine) { (void)engine; }
    virtual AudioOutput& audio() = 0;
    // Renders what `camera` sees into a picture of the given size.
    virtual Picture renderCamera(Engine& engine, const Camera& camera, int width, int height);
    virtual std::string clipboard() const = 0;
    virtual void setClipboard(const std::string& text) = 0;
};

// No window, no sound. Counts frames, remembers sounds played, keeps a
// clipboard in memory. Tests push input through Engine::input().
class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(Vec2 screen = {1280, 720}) : screen_(screen) {}
    std::string_view name() const override { return "headless"; }
    Vec2 screenSize() const override { return screen_; }
    void setScreenSize(Vec2 s) { screen_ = s; }
    void pollInput(InputQueue&) override {}
    void present(Engine&) override { ++presented_; }
    AudioOutput& audio() override { return audio_; }
    std::string clipboard() const override { return clipboard_; }
    void setClipboard(const std::string& text) override { clipboard_ = text; }
    std::uint64_t presentedFrames() const { return presented_; }

    // Remembers every play request.
    class Audio : public AudioOutput {
      public:
        struct Played {
            std::string path;
            float volume;
            bool loop;
        };
        int play(const SoundClip& clip, float volume, bool loop) override;
        void stop(int voice) override;
        void setVolume(int voice, float volume) override;
        const std::vector<Played>& played() const { return played_; }
        std::size_t playingCount() const { return playing_.size(); }

      private:
        std::vector<Played> played_;
        std::vector<int> playing_;
        int next_ = 1;
    };
    Audio& headlessAudio() { return audio_; }

  private:
    Vec2 screen_;
    std::uint64_t presented_ = 0;
    Audio audio_;
    std::string clipboard_;
};

}  // namespace domino::engine
