#include "scenes/art/register_art.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/resources.h"
#include "scenes/art/pictures.h"
#include "scenes/sounds/synth.h"

namespace domino::art {

engine::Picture toPicture(const Canvas& canvas) {
    engine::Picture p(canvas.width(), canvas.height());
    p.bytes() = canvas.pixels();
    return p;
}

namespace {

// A picture is drawn once per process: engines come and go (one a game in
// the simulator) and release what they do not use, but the drawing of a
// path never changes.
engine::Picture drawnOnce(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, engine::Picture, std::less<>> drawn;
    {
        std::lock_guard lock(mutex);
        if (auto it = drawn.find(path); it != drawn.end()) return it->second;
    }
    auto canvas = drawPicture(path);
    engine::Picture picture = canvas ? toPicture(*canvas) : engine::Picture();
    std::lock_guard lock(mutex);
    return drawn.emplace(path, std::move(picture)).first->second;
}

// The sounds, made once per process and shared by its engines.
const std::vector<engine::SoundClipPtr>& synthesisedClips() {
    static const std::vector<engine::SoundClipPtr> clips = [] {
        std::vector<engine::SoundClipPtr> out;
        for (const auto& path : sounds::soundPaths()) {
            auto pcm = sounds::synthesise(path);
            if (!pcm) continue;
            engine::SoundClip clip;
            clip.path = path;
            clip.sampleRate = pcm->sampleRate;
            clip.channels = 1;
            clip.duration = pcm->seconds();
            clip.samples = std::move(pcm->samples);
            out.push_back(std::make_shared<const engine::SoundClip>(std::move(clip)));
        }
        return out;
    }();
    return clips;
}

}  // namespace

void registerArt(engine::Resources& resources) {
    for (const char* prefix : {"Images/", "IMages/", "ColorfulButtons/"})
        resources.registerPictureMaker(prefix, drawnOnce);
}

void registerSounds(engine::Resources& resources) {
    for (const engine::SoundClipPtr& clip : synthesisedClips())
        resources.registerSound(clip->path, clip);
}

}  // namespace domino::art
