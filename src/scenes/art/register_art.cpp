#include "scenes/art/register_art.h"

#include "platform/engine/resources.h"
#include "scenes/art/pictures.h"
#include "scenes/sounds/synth.h"

namespace domino::art {

engine::Picture toPicture(const Canvas& canvas) {
    engine::Picture p(canvas.width(), canvas.height());
    p.bytes() = canvas.pixels();
    return p;
}

void registerArt(engine::Resources& resources) {
    auto maker = [](const std::string& path) {
        auto drawn = drawPicture(path);
        return drawn ? toPicture(*drawn) : engine::Picture();
    };
    for (const char* prefix : {"Images/", "IMages/", "ColorfulButtons/"})
        resources.registerPictureMaker(prefix, maker);
}

void registerSounds(engine::Resources& resources) {
    for (const auto& path : sounds::soundPaths()) {
        auto pcm = sounds::synthesise(path);
        if (!pcm) continue;
        engine::SoundClip clip;
        clip.path = path;
        clip.sampleRate = pcm->sampleRate;
        clip.channels = 1;
        clip.duration = pcm->seconds();
        clip.samples = std::move(pcm->samples);
        resources.registerSound(path, std::move(clip));
    }
}

}  // namespace domino::art
