#pragma once
// Puts the pictures and sounds the game draws and synthesises into the
// engine's resources, under the paths the scenes and the game code load.
namespace domino::engine {
class Resources;
class Picture;
}  // namespace domino::engine

namespace domino::art {

class Canvas;

// Pictures are drawn the first time a path is asked for; sounds are made at once.
void registerArt(engine::Resources& resources);
void registerSounds(engine::Resources& resources);

engine::Picture toPicture(const Canvas& canvas);

}  // namespace domino::art
