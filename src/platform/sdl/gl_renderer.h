#pragma once
// The GL drawing layer of the window: shaders, a box and a quad mesh,
// textures made from pictures, and two passes — the lit 3D pass of the table
// through the camera's matrices, and the flat interface pass in pixels.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/gl.h"

namespace domino::sdl {

// Column-major 4x4, as GL takes it.
using GlMatrix = std::array<float, 16>;

struct GlColour {
    float r = 1, g = 1, b = 1, a = 1;
};

// A texture uploaded from RGBA bytes (top row first).
struct GlTexture {
    GLuint id = 0;
    int width = 0, height = 0;
};

class GlRenderer {
  public:
    // `es`: the context is OpenGL ES 3 (else desktop GL 3.3 core).
    explicit GlRenderer(bool es);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Whether the shaders compiled; the reason otherwise.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Starts a frame on the current framebuffer of `width` x `height` pixels.
    void beginFrame(int width, int height, GlColour clear);

    // --- the 3D pass ---
    void setViewProjection(const GlMatrix& viewProjection) { viewProjection_ = viewProjection; }
    // A unit box (-0.5..0.5) placed by `model`. `faces` gives each face's
    // texture (0 for none) in the order +x, -x, +y, -y, +z, -z.
    void drawBox(const GlMatrix& model, GlColour colour, GlColour emission,
                 const std::array<GLuint, 6>& faces = {});
    // A unit quad in the x-y plane (-0.5..0.5) facing -z.
    void drawQuad3D(const GlMatrix& model, GlColour colour, GLuint texture, bool additive = false);
    // A soft round glow facing the camera: a point sprite in world space.
    void drawGlow3D(const GlMatrix& model, GlColour colour);

    // --- the interface pass (pixels, origin at the lower-left corner) ---
    void begin2D();
    // A rectangle with rounded corners (radius 0: square), optionally textured.
    // uv gives the texture's part (u0, v0, u1, v1) with v0 the top row.
    void drawRect(float x, float y, float w, float h, GlColour colour, GLuint texture = 0,
                  float radius = 0, std::array<float, 4> uv = {0, 0, 1, 1});
    // A radial glow filling the rectangle.
    void drawGlow(float x, float y, float w, float h, GlColour colour);
    void setClip(int x, int y, int w, int h);
    void clearClip();

    GlTexture upload(int width, int height, const std::uint8_t* rgba, bool smooth = true);
    void release(GlTexture& t);

    // Reads the framebuffer back as RGBA rows, top row first.
    std::vector<std::uint8_t> readPixels(int width, int height) const;

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    struct Program {
        GLuint id = 0;
        std::map<std::string, GLint> uniforms;
        GLint uniform(const char* name);
    };
    bool build(Program& p, const char* vs, const char* fs);
    void drawMesh(GLuint vao, GLsizei first, GLsizei count, const GlMatrix& model, GlColour colour,
                  GlColour emission, GLuint texture, int mode);

    bool es_;
    bool ok_ = false;
    std::string error_;
    Program lit_, flat_;
    GLuint boxVao_ = 0, boxVbo_ = 0, quadVao_ = 0, quadVbo_ = 0, rectVao_ = 0, rectVbo_ = 0;
    GlMatrix viewProjection_{};
    int width_ = 0, height_ = 0;
};

// Matrix helpers.
GlMatrix glMultiply(const GlMatrix& a, const GlMatrix& b);
// Left-handed orthographic projection: view x in [-halfW, halfW], y in
// [-halfH, halfH], z (forward) in [near, far].
GlMatrix glOrtho(float halfW, float halfH, float nearZ, float farZ);
// Left-handed perspective projection, vertical field of view in degrees.
GlMatrix glPerspective(float fovDeg, float aspect, float nearZ, float farZ);

}  // namespace domino::sdl
