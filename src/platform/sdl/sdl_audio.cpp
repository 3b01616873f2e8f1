#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>

namespace domino::sdl {

namespace {
constexpr int kChannels = 32;

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace

std::vector<std::uint8_t> wavBytes(const std::vector<std::int16_t>& samples, int sampleRate,
                                   int channels) {
    channels = std::max(channels, 1);
    std::vector<std::uint8_t> b;
    std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, static_cast<std::uint16_t>(channels));
    put32(b, static_cast<std::uint32_t>(sampleRate));
    put32(b, static_cast<std::uint32_t>(sampleRate * channels * 2));
    put16(b, static_cast<std::uint16_t>(channels * 2));
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, data);
    for (std::int16_t s : samples) put16(b, static_cast<std::uint16_t>(s));
    return b;
}

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_ = std::string("no audio: ") + SDL_GetError();
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error_ = std::string("no audio device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    channelVoice_.assign(kChannels, 0);
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [key, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::chunkFor(const engine::SoundClip& clip) {
    auto key = std::make_pair(clip.path.empty() ? clip.file : clip.path, clip.samples.size());
    auto it = chunks_.find(key);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (!clip.samples.empty()) {
        auto wav = wavBytes(clip.samples, clip.sampleRate, clip.channels);
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        if (rw) chunk = Mix_LoadWAV_RW(rw, 1);
    } else if (!clip.file.empty()) {
        chunk = Mix_LoadWAV(clip.file.c_str());
    }
    if (chunk) chunks_.emplace(key, chunk);
    return chunk;
}

int SdlAudio::play(const engine::SoundClip& clip, float volume, bool loop) {
    if (!open_) return 0;
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return 0;
    // The volume is set on a free channel before it starts: the mixer runs
    // on its own thread, and a channel started first would play its first
    // buffer at its last sound's volume (muted music or sound switched off
    // would be heard for a moment). Only this thread starts channels, so a
    // free one stays free until it is started here.
    int channel = -1;
    for (int ch = 0; ch < kChannels && channel < 0; ++ch)
        if (!Mix_Playing(ch)) channel = ch;
    if (channel < 0) return 0;
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) != channel) return 0;
    int voice = nextVoice_++;
    channelVoice_[channel] = voice;
    return voice;
}

void SdlAudio::stop(int voice) {
    if (!open_ || voice <= 0) return;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (channelVoice_[ch] == voice) {
            // only if the channel still plays this voice, not a later one
            if (Mix_Playing(ch)) Mix_HaltChannel(ch);
            channelVoice_[ch] = 0;
        }
    }
}

void SdlAudio::setVolume(int voice, float volume) {
    if (!open_ || voice <= 0) return;
    for (int ch = 0; ch < kChannels; ++ch)
        if (channelVoice_[ch] == voice && Mix_Playing(ch))
            Mix_Volume(ch, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace domino::sdl
