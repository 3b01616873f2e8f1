#pragma once
// Sound through SDL2_mixer. Clips made in code (PCM samples) or read from
// files are turned into mixer chunks once and played on free channels.
// Without an audio device the output stays silent and every call is a no-op.
#include <map>
#include <string>
#include <vector>

#include "platform/engine/audio.h"

struct Mix_Chunk;

namespace domino::sdl {

class SdlAudio : public engine::AudioOutput {
  public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool available() const { return open_; }
    const std::string& error() const { return error_; }

    int play(const engine::SoundClip& clip, float volume, bool loop) override;
    void stop(int voice) override;
    void setVolume(int voice, float volume) override;

  private:
    Mix_Chunk* chunkFor(const engine::SoundClip& clip);
    bool open_ = false;
    std::string error_;
    // Chunks by clip path and length (a clip's samples never change).
    std::map<std::pair<std::string, std::size_t>, Mix_Chunk*> chunks_;
    // The voice each channel plays (0: none).
    std::vector<int> channelVoice_;
    int nextVoice_ = 1;
};

// A RIFF/WAVE file in memory holding 16-bit PCM.
std::vector<std::uint8_t> wavBytes(const std::vector<std::int16_t>& samples, int sampleRate,
                                   int channels);

}  // namespace domino::sdl
