#pragma once
// Draws the engine's scene with the GL renderer: the table (boxes, quads,
// halos, particle effects) through the main camera, then every canvas's
// interface elements, then the immediate labels.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/sdl/gl_renderer.h"
#include "platform/sdl/text.h"

namespace domino::sdl {

class ScenePainter {
  public:
    ScenePainter(GlRenderer& gl, TextRenderer& text) : gl_(gl), text_(text) {}
    ~ScenePainter();

    // `scale`: pixels per interface unit; width/height: the target's pixels.
    void paint(engine::Engine& engine, const engine::Camera* camera, int width, int height,
               float scale, bool withInterface = true);
    void paintLabels(engine::Engine& engine, float scale);

    // The open drop-down list drawn last frame: its options' rects (screen
    // units) so a tap can choose one.
    struct OpenList {
        engine::Ref<engine::Dropdown> dropdown;
        std::vector<engine::Rect> rows;
    };
    const std::vector<OpenList>& openLists() const { return openLists_; }

    // The texts drawn last frame, in drawing order, each with the part of
    // its box that shows (target pixels, y up): what the player can read.
    struct DrawnText {
        std::string text;
        engine::Rect shown;
    };
    const std::vector<DrawnText>& drawnTexts() const { return drawnTexts_; }

  private:
    struct TextureEntry {
        std::weak_ptr<const engine::Picture> picture;
        GlTexture texture;
        std::uint64_t lastFrame = 0;
    };
    struct TextEntry {
        GlTexture texture;
        std::uint64_t lastFrame = 0;
    };
    struct Slide {
        float openness = -1;  // -1: not seen yet
        engine::Vec2 base{};
        engine::Vec2 lastSet{};
    };

    GLuint textureFor(const engine::PicturePtr& picture);
    const GlTexture* textTexture(const std::string& text, int pixelSize, bool bold, int wrap);
    void purge();

    void paintTable(engine::Engine& engine, const engine::Camera& camera, int width, int height);
    void animatePanels(engine::Engine& engine);
    void paintCanvas(engine::Engine& engine, engine::GameObject& root, float scale);
    void paintNode(engine::Engine& engine, engine::GameObject& o, float scale, float alpha,
                   engine::Rect clip, engine::Vec2 offset);
    void paintText(const engine::Text& t, engine::Rect px, float scale, GlColour colour);
    void paintTextIn(const std::string& text, int fontSize, bool bold, engine::TextAnchor anchor,
                     engine::Rect px, float scale, GlColour colour, bool wrap, bool shadow,
                     float outlinePx = 0, GlColour outlineColour = {}, bool record = true);
    void paintDropdownList(engine::Engine& engine, engine::Dropdown& d, engine::Rect px,
                           float scale);

    GlRenderer& gl_;
    TextRenderer& text_;
    std::map<const engine::Picture*, TextureEntry> textures_;
    std::map<std::tuple<std::string, int, bool, int>, TextEntry> texts_;
    std::map<std::uint64_t, Slide> slides_;
    std::map<const engine::ParticleEffect*, std::pair<std::weak_ptr<const bool>, double>> effects_;
    std::vector<OpenList> openLists_;
    std::vector<DrawnText> drawnTexts_;
    engine::Rect textClip_{};
    std::vector<std::pair<engine::Dropdown*, engine::Rect>> pendingLists_;
    std::uint64_t frame_ = 0;
    double lastTime_ = 0;
    engine::GameObject* pressed_ = nullptr;
    engine::Vec2 screen_{};
};

GlMatrix toGl(const engine::Mat4& m);
GlColour toGl(engine::Color c);
// What the camera sees, as GL's clip space: the view (the inverse of the
// camera's placement) followed by its projection.
GlMatrix cameraViewProjection(const engine::Camera& camera, float aspect);

}  // namespace domino::sdl
