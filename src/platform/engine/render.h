#pragma once
// What the table shows: materials with colours, renderers that carry them,
// particle effects and the camera.
#include <map>
#include <optional>
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/picture.h"

namespace domino::engine {

// A surface's look: the main colour, the emission colour and further named
// colours. The names "_Color" and "_EmissionColor" address the first two.
class Material {
  public:
    Color color = Color::white();
    Color emission = Color::black();
    bool emissionEnabled = false;
    Sprite texture;

    void setColor(std::string_view name, Color c);
    // A colour never set reads `fallback`.
    Color getColor(std::string_view name, Color fallback = Color::black()) const;
    bool hasColor(std::string_view name) const;

  private:
    std::map<std::string, Color, std::less<>> colors_;
};

// Draws its object with a material: a box of `size` (the pieces, the table)
// or a flat quad.
class Renderer : public Component {
  public:
    enum class Shape { Box, Quad };
    Shape shape = Shape::Box;
    Vec3 size{1, 1, 1};
    Material material;
    int sortingOrder = 0;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Renderer"; }
};

// A one-shot or looping particle effect; the backend draws it while playing.
class ParticleEffect : public Component {
  public:
    double duration = 1.0;
    bool loop = false;
    Color color = Color::white();
    // The most particles drawn at once (a renderer may draw fewer).
    int maxParticles = 28;
    void play();
    void stop();
    // Holds the particles where they are, drawn still until play() or stop().
    void pause();
    bool isPaused() const { return playing_ && pausedAt_ >= 0; }
    // Seconds the effect had played when it was paused.
    double pausedAfter() const { return isPaused() ? pausedAt_ - startedAt_ : 0; }
    bool isPlaying() const;
    // The engine time its particles die out (infinity while a loop plays;
    // the start time when stopped).
    double playingUntil() const;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "ParticleEffect"; }

  private:
    bool playing_ = false;
    double startedAt_ = 0;
    double pausedAt_ = -1;
};

// The camera looks along its object's forward axis. Orthographic by
// default: orthographicSize is half the view's height in world units.
class Camera : public Component {
  public:
    bool orthographic = true;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f;  // vertical, degrees (perspective)
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color backgroundColor = Color::black();
    // Size of the off-screen target to render into; none: the screen.
    std::optional<std::pair<int, int>> targetSize;

    // Screen pixels of the engine's backend (lower-left origin, y up).
    Vec2 screenSize() const;
    float aspect() const;
    // The ray from the camera through a screen point.
    Ray screenPointToRay(Vec2 screen) const;
    // A world point in screen pixels; z is the distance in front of the camera.
    Vec3 worldToScreenPoint(Vec3 world) const;
    // A screen point (x, y) at distance z in front of the camera, in world space.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // Draws the scene as this camera sees it into a picture of the target
    // size (the screen's when none is set). The headless backend gives a
    // picture filled with the background colour.
    Picture render() const;

    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Camera"; }
};

}  // namespace domino::engine
