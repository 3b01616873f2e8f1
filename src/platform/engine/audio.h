#pragma once
// Sounds: clips by resource path, sources on objects, a master volume. The
// backend plays; the headless backend only keeps time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/object.h"

namespace domino::engine {

struct SoundClip {
    std::string path;
    double duration = 1.0;  // seconds
    int sampleRate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;  // may be empty: the backend loads `file`
    std::string file;                   // an audio file on disk, if any
};
using SoundClipPtr = std::shared_ptr<const SoundClip>;

// What a backend plays sounds with. Volumes are 0..1 and already include
// the master volume and mute.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Returns a voice id (> 0) or 0 when it cannot play.
    virtual int play(const SoundClip& clip, float volume, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual void setVolume(int voice, float volume) = 0;
};

class AudioSource : public Component {
  public:
    SoundClipPtr clip;
    float volume = 1.0f;
    bool mute = false;
    bool loop = false;
    bool playOnAwake = false;

    // Loads a clip by resource path; false (no clip) when there is none.
    bool setClip(const std::string& path);
    void play();
    void stop();
    // Plays `c` once on top of whatever plays (does not change `clip`).
    void playOneShot(SoundClipPtr c, float volumeScale = 1.0f);
    bool isPlaying() const;
    // Applies volume/mute/master-volume changes to what is playing.
    void refreshVolume();

    void awake() override;
    void onDestroy() override;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "AudioSource"; }

  private:
    float effectiveVolume(float scale = 1.0f) const;
    int voice_ = 0;
    double startedAt_ = -1;
    std::vector<std::pair<int, double>> oneShots_;  // voice, end time
};

}  // namespace domino::engine
