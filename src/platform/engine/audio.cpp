/*
 * Keeps a source's sounds in step with its volume and mute settings by sending finished volumes to
 * the backend's audio output. The main clip holds a single voice, while one-shots are listed
 * separately with their end times so that volume changes reach them too. Whether a clip still
 * plays is worked out from engine time, without asking the output.
 */
#include "platform/engine/audio.h"

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/json_props.h"

namespace domino::engine {

float AudioSource::effectiveVolume(float scale) const {
    return mute ? 0.0f : clamp01(volume * scale) * engine().masterVolume();
}

bool AudioSource::setClip(const std::string& path) {
    clip = engine().resources().sound(path);
    return static_cast<bool>(clip);
}

void AudioSource::play() {
    stop();
    if (!clip) return;
    voice_ = engine().backend().audio().play(*clip, effectiveVolume(), loop);
    startedAt_ = engine().time();
}

void AudioSource::stop() {
    if (voice_) engine().backend().audio().stop(voice_);
    voice_ = 0;
    // -1 means not started, because an engine time of 0 is a valid start.
    startedAt_ = -1;
}

void AudioSource::playOneShot(SoundClipPtr c, float volumeScale) {
    if (!c) return;
    int v = engine().backend().audio().play(*c, effectiveVolume(volumeScale), false);
    double now = engine().time();
    // Finished one-shots are dropped when the next one plays, so no per-frame work is needed.
    std::erase_if(oneShots_, [now](const auto& s) { return s.second <= now; });
    if (v) oneShots_.push_back({v, now + c->duration});
}

bool AudioSource::isPlaying() const {
    if (startedAt_ < 0 || !clip) return false;
    return loop || engine().time() - startedAt_ < clip->duration;
}

void AudioSource::refreshVolume() {
    auto& out = engine().backend().audio();
    if (voice_) out.setVolume(voice_, effectiveVolume());
    for (const auto& [v, end] : oneShots_) out.setVolume(v, effectiveVolume());
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::onDestroy() {
    stop();
}

void AudioSource::configure(const nlohmann::json& p) {
    Component::configure(p);
    std::string path;
    readProp(p, "clip", path);
    if (!path.empty()) setClip(path);
    readProp(p, "volume", volume);
    readProp(p, "mute", mute);
    readProp(p, "loop", loop);
    readProp(p, "playOnAwake", playOnAwake);
}

}  // namespace domino::engine
