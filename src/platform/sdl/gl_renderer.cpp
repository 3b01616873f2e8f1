/*
 * Draws a frame with two shader programs: lit boxes and quads in 3D, then flat rectangles and
 * glows in screen pixels. The constructor builds both programs and fills three static vertex
 * arrays. The 3D draws all go through drawMesh, which binds what it needs, while the 2D draws rely
 * on the program, array and screen size that begin2D sets. A frame therefore runs beginFrame, 3D
 * draws, begin2D, 2D draws. Matrices are column-major, with view-space +z pointing away from the
 * viewer.
 */
#include "platform/sdl/gl_renderer.h"

#include <cmath>
#include <cstring>

namespace domino::sdl {

namespace {

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vNormal;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPos, 1.0);
    vNormal = mat3(uModel) * aNormal;
    vUv = aUv;
}
)";

// Modes: 0 lit colour, 1 lit textured, 2 unlit textured, 3 soft glow.
const char* kLitFragment = R"(
precision mediump float;
uniform vec4 uColour;
uniform vec4 uEmission;
uniform sampler2D uTex;
uniform int uMode;
in vec3 vNormal;
in vec2 vUv;
out vec4 frag;
void main() {
    if (uMode == 3) {
        float d = length(vUv - vec2(0.5)) * 2.0;
        float a = clamp(1.0 - d, 0.0, 1.0);
        frag = vec4(uColour.rgb, uColour.a * a * a);
        return;
    }
    vec4 base = uColour;
    if (uMode == 1 || uMode == 2) base *= texture(uTex, vUv);
    float light = 1.0;
    if (uMode != 2) {
        vec3 n = normalize(vNormal);
        light = 0.55 + 0.55 * max(dot(n, normalize(vec3(0.35, 1.0, -0.45))), 0.0);
    }
    frag = vec4(base.rgb * light + uEmission.rgb, base.a);
}
)";

// Screen pixels count from the bottom left. On an 800x600 screen the rect (100, 50, 200, 100) has
// its top right corner at (300, 150), which maps to (-0.25, -0.5). The v axis is flipped, so uUv's
// first v lands on the rect's top edge, matching textures stored top row first.
const char* kFlatVertex = R"(
layout(location = 0) in vec2 aPos;
uniform vec4 uRect;
uniform vec2 uScreen;
uniform vec4 uUv;
out vec2 vUv;
out vec2 vLocal;
void main() {
    vec2 p = uRect.xy + aPos * uRect.zw;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = vec2(mix(uUv.x, uUv.z, aPos.x), mix(uUv.y, uUv.w, 1.0 - aPos.y));
    vLocal = aPos * uRect.zw;
}
)";

// Modes: 0 colour, 1 textured, 2 glow.
const char* kFlatFragment = R"(
precision mediump float;
uniform vec4 uColour;
uniform vec4 uRect;
uniform float uRadius;
uniform sampler2D uTex;
uniform int uMode;
in vec2 vUv;
in vec2 vLocal;
out vec4 frag;
void main() {
    vec4 c = uColour;
    if (uMode == 1) c *= texture(uTex, vUv);
    if (uMode == 2) {
        float d = length(vLocal / uRect.zw - vec2(0.5)) * 2.0;
        float a = clamp(1.0 - d, 0.0, 1.0);
        c.a *= a * a;
    }
    if (uRadius > 0.0) {
        vec2 hs = uRect.zw * 0.5;
        vec2 q = abs(vLocal - hs) - (hs - vec2(uRadius));
        float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
        c.a *= clamp(0.5 - dist, 0.0, 1.0);
    }
    frag = c;
}
)";

// Eight tightly packed floats. setupVertexArray hard-codes the offsets of the normal and the uv,
// so a change of fields must be made there too.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Builds a cube of side 1 around the origin, six vertices per face. The face order is relied on
// elsewhere: drawBox pairs texture f with vertices from f * 6, and the constructor takes the last
// six as the quad.
std::vector<Vertex> boxVertices() {
    // Per face: normal, then the face's right and up axes so that a picture
    // shows upright when the face is looked at from outside.
    struct Face {
        float n[3], r[3], u[3];
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // +x
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // -x
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // +y (top): picture's up along +z
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // -y
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // +z
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // -z (faces the default camera)
    };
    std::vector<Vertex> out;
    for (const Face& f : faces) {
        auto corner = [&](float a, float b) {
            Vertex v{};
            v.x = 0.5f * f.n[0] + a * f.r[0] + b * f.u[0];
            v.y = 0.5f * f.n[1] + a * f.r[1] + b * f.u[1];
            v.z = 0.5f * f.n[2] + a * f.r[2] + b * f.u[2];
            v.nx = f.n[0], v.ny = f.n[1], v.nz = f.n[2];
            v.u = a + 0.5f;
            v.v = 0.5f - b;  // texture row 0 is the picture's top
            return v;
        };
        Vertex a = corner(-0.5f, -0.5f), b = corner(0.5f, -0.5f), c = corner(0.5f, 0.5f),
               d = corner(-0.5f, 0.5f);
        for (const Vertex& v : {a, b, c, a, c, d}) out.push_back(v);
    }
    return out;
}

// The array object must be bound first, since it records the attribute settings that follow, and
// the buffer must be bound before each glVertexAttribPointer, which captures it. Later draws then
// need just the array object.
void setupVertexArray(GLuint& vao, GLuint& vbo, const std::vector<Vertex>& verts) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)),
                 verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
}

}  // namespace

// Asks GL once per name. A name the program doesn't use gives -1, which is cached as well and
// which glUniform calls ignore. Cached locations hold only for the program's current link.
GLint GlRenderer::Program::uniform(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
}

GlRenderer::GlRenderer(bool es) : es_(es) {
    ok_ = build(lit_, kLitVertex, kLitFragment) && build(flat_, kFlatVertex, kFlatFragment);
    if (!ok_) return;

    // The quad: the -z face of the box moved to z = 0.
    const std::vector<Vertex> box = boxVertices();
    std::vector<Vertex> quad(box.begin() + 30, box.begin() + 36);
    for (auto& v : quad) v.z = 0;
    setupVertexArray(boxVao_, boxVbo_, box);
    setupVertexArray(quadVao_, quadVbo_, quad);

    const float rect[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &rectVao_);
    glGenBuffers(1, &rectVbo_);
    glBindVertexArray(rectVao_);
    glBindBuffer(GL_ARRAY_BUFFER, rectVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof rect, rect, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
}

// Needs the GL context still current. Textures from upload are not tracked here; their holders
// must pass them to release.
GlRenderer::~GlRenderer() {
    for (GLuint* vao : {&boxVao_, &quadVao_, &rectVao_})
        if (*vao) glDeleteVertexArrays(1, vao);
    for (GLuint* vbo : {&boxVbo_, &quadVbo_, &rectVbo_})
        if (*vbo) glDeleteBuffers(1, vbo);
    if (lit_.id) glDeleteProgram(lit_.id);
    if (flat_.id) glDeleteProgram(flat_.id);
}

bool GlRenderer::build(Program& p, const char* vs, const char* fs) {
    std::string header = es_ ? "#version 300 es\n" : "#version 330 core\n";
    auto compile = [&](GLenum type, const char* src) -> GLuint {
        GLuint s = glCreateShader(type);
        std::string full = header + src;
        const char* text = full.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint okay = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &okay);
        if (!okay) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            error_ = std::string("shader: ") + log;
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    GLuint f = v ? compile(GL_FRAGMENT_SHADER, fs) : 0;
    if (!v || !f) {
        if (v) glDeleteShader(v);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // Attached shaders are only marked for deletion; GL frees them together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        error_ = std::string("link: ") + log;
        return false;
    }
    return true;
}

void GlRenderer::beginFrame(int width, int height, GlColour clear) {
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    // glClear obeys the scissor box, so a clip left from the last frame would leave the rest of
    // the screen uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Switches program and vertex array, so begin2D must run again before further 2D draws. In modes 0
// and 1 the light factor goes from 0.55 for faces turned away to 1.1 for one facing the light; an
// unrotated box's top gets about 1.03 and its -z face about 0.77.
void GlRenderer::drawMesh(GLuint vao, GLsizei first, GLsizei count, const GlMatrix& model,
                          GlColour colour, GlColour emission, GLuint texture, int mode) {
    glUseProgram(lit_.id);
    GlMatrix mvp = glMultiply(viewProjection_, model);
    glUniformMatrix4fv(lit_.uniform("uMvp"), 1, GL_FALSE, mvp.data());
    glUniformMatrix4fv(lit_.uniform("uModel"), 1, GL_FALSE, model.data());
    glUniform4f(lit_.uniform("uColour"), colour.r, colour.g, colour.b, colour.a);
    glUniform4f(lit_.uniform("uEmission"), emission.r, emission.g, emission.b, emission.a);
    glUniform1i(lit_.uniform("uMode"), mode);
    glUniform1i(lit_.uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, first, count);
}

void GlRenderer::drawBox(const GlMatrix& model, GlColour colour, GlColour emission,
                         const std::array<GLuint, 6>& faces) {
    bool anyTexture = false;
    for (GLuint t : faces) anyTexture |= t != 0;
    // Without textures one call draws the whole box. Otherwise each face needs its own call to
    // bind its texture, and faces with texture 0 show the lit colour.
    if (!anyTexture) {
        drawMesh(boxVao_, 0, 36, model, colour, emission, 0, 0);
        return;
    }
    for (int f = 0; f < 6; ++f)
        drawMesh(boxVao_, f * 6, 6, model, colour, emission, faces[f], faces[f] ? 1 : 0);
}

void GlRenderer::drawQuad3D(const GlMatrix& model, GlColour colour, GLuint texture, bool additive) {
    if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // A textured quad is unlit, but one without a texture falls back to mode 0 and is shaded by
    // its normal.
    drawMesh(quadVao_, 0, 6, model, colour, GlColour{0, 0, 0, 0}, texture, texture ? 2 : 0);
    if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::drawGlow3D(const GlMatrix& model, GlColour colour) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // The glow is still hidden by nearer objects, but writes no depth; otherwise its transparent
    // corners would block things drawn behind it later.
    glDepthMask(GL_FALSE);
    drawMesh(quadVao_, 0, 6, model, colour, GlColour{0, 0, 0, 0}, 0, 3);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// With the depth test off, later 2D draws cover earlier ones. The test stays off until the next
// beginFrame, so 3D draws belong before this call.
void GlRenderer::begin2D() {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(flat_.id);
    glUniform2f(flat_.uniform("uScreen"), static_cast<float>(width_), static_cast<float>(height_));
    glBindVertexArray(rectVao_);
}

void GlRenderer::drawRect(float x, float y, float w, float h, GlColour colour, GLuint texture,
                          float radius, std::array<float, 4> uv) {
    if (w <= 0 || h <= 0 || colour.a <= 0) return;
    glUniform4f(flat_.uniform("uRect"), x, y, w, h);
    glUniform4f(flat_.uniform("uUv"), uv[0], uv[1], uv[2], uv[3]);
    glUniform4f(flat_.uniform("uColour"), colour.r, colour.g, colour.b, colour.a);
    // The shader's rounding needs a radius of at most half the shorter side: 100x20 with radius 50
    // is cut to 10, giving a pill shape. Its edge fades over one pixel, with coverage 0.5 exactly
    // on the outline. A radius of 0 skips the rounding.
    glUniform1f(flat_.uniform("uRadius"), std::min(radius, std::min(w, h) / 2));
    glUniform1i(flat_.uniform("uMode"), texture ? 1 : 0);
    glUniform1i(flat_.uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void GlRenderer::drawGlow(float x, float y, float w, float h, GlColour colour) {
    glUniform4f(flat_.uniform("uRect"), x, y, w, h);
    glUniform4f(flat_.uniform("uUv"), 0, 0, 1, 1);
    glUniform4f(flat_.uniform("uColour"), colour.r, colour.g, colour.b, colour.a);
    // Uniforms keep their values between draws, so the radius of an earlier drawRect would
    // otherwise cut into the glow.
    glUniform1f(flat_.uniform("uRadius"), 0);
    glUniform1i(flat_.uniform("uMode"), 2);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::setClip(int x, int y, int w, int h) {
    // The box counts from the bottom left and stays in force until clearClip or beginFrame. GL
    // rejects negative sizes; a size of 0 clips everything away.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, std::max(w, 0), std::max(h, 0));
}

void GlRenderer::clearClip() {
    glDisable(GL_SCISSOR_TEST);
}

GlTexture GlRenderer::upload(int width, int height, const std::uint8_t* rgba, bool smooth) {
    GlTexture t;
    if (width <= 0 || height <= 0 || !rgba) return t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    // The mipmap filter needs the levels generated below; without them the texture would be
    // incomplete and not sample properly. The nearest filter uses just the base level, so no
    // mipmaps are made for it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    smooth ? GL_LINEAR_MIPMAP_LINEAR : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (smooth) glGenerateMipmap(GL_TEXTURE_2D);
    t.width = width;
    t.height = height;
    return t;
}

void GlRenderer::release(GlTexture& t) {
    if (t.id) glDeleteTextures(1, &t.id);
    t = GlTexture{};
}

std::vector<std::uint8_t> GlRenderer::readPixels(int width, int height) const {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    if (rows.empty()) return rows;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL gives the bottom row first; pictures keep the top row first.
    std::vector<std::uint8_t> flipped(rows.size());
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[y * stride], &rows[(height - 1 - y) * stride], stride);
    // Blending also changes the stored alpha: a half transparent draw over an opaque pixel leaves
    // 0.5 * 0.5 + 0.5 * 1 = 0.75. The picture is meant to be opaque, so alpha is set to full.
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return flipped;
}

// Element (row, col) is at col * 4 + row, the order glUniformMatrix4fv takes without transposing.
// The product applies b first and then a, as in viewProjection_ times model.
GlMatrix glMultiply(const GlMatrix& a, const GlMatrix& b) {
    GlMatrix r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = s;
        }
    return r;
}

// Maps nearZ to -1 and farZ to +1: with 0 and 10, m[10] is 0.2 and m[14] is -1, so z = 10 gives 1.
// The half sizes must not be 0, nor the two depths equal.
GlMatrix glOrtho(float halfW, float halfH, float nearZ, float farZ) {
    GlMatrix m{};
    m[0] = 1 / halfW;
    m[5] = 1 / halfH;
    m[10] = 2 / (farZ - nearZ);
    m[14] = -(farZ + nearZ) / (farZ - nearZ);
    m[15] = 1;
    return m;
}

// fovDeg is the full vertical angle; dividing by 360 instead of 180 halves it, so 90 degrees gives
// f = 1. m[11] = 1 makes w equal to z, so visible points have positive z. With depths 1 and 3,
// m[10] is 2 and m[14] is -3: z = 1 gives -1, and z = 3 gives (6 - 3) / 3 = 1.
GlMatrix glPerspective(float fovDeg, float aspect, float nearZ, float farZ) {
    float f = 1.0f / std::tan(fovDeg * 3.14159265f / 360.0f);
    GlMatrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (farZ + nearZ) / (farZ - nearZ);
    m[11] = 1;
    m[14] = -2 * farZ * nearZ / (farZ - nearZ);
    return m;
}

}  // namespace domino::sdl
