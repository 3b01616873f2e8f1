/*
 * Fallbacks for running without a window: a camera picture is just its background colour, and
 * sounds are recorded, not played.
 */
#include "platform/engine/backend.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace domino::engine {

Picture Backend::renderCamera(Engine&, const Camera& camera, int width, int height) {
    return Picture(width, height, Rgba8::from(camera.backgroundColor));
}

int HeadlessBackend::Audio::play(const SoundClip& clip, float volume, bool loop) {
    played_.push_back({clip.path, volume, loop});
    // Ids start at 1, because 0 means the sound could not play.
    int id = next_++;
    playing_.push_back(id);
    return id;
}

void HeadlessBackend::Audio::stop(int voice) {
    std::erase(playing_, voice);
}

void HeadlessBackend::Audio::setVolume(int, float) {}

}  // namespace domino::engine
