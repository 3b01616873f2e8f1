/*
 * Keeps material colours, times particle effects and maps points between a camera's screen and the
 * world. Effects have no countdown: their state is worked out from stored times and the engine
 * clock whenever it is asked for. The camera mappings pass through coordinates running from -1 to
 * 1 across the view, scaled by a fixed half-height or by the field of view.
 */
#include "platform/engine/render.h"

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/json_props.h"

namespace domino::engine {

void Material::setColor(std::string_view name, Color c) {
    if (name == "_Color")
        color = c;
    else if (name == "_EmissionColor") {
        emission = c;
        // Setting this colour by name also switches emission on; assigning the emission field
        // directly does not, so Renderer::configure sets the flag itself.
        emissionEnabled = true;
    } else
        colors_[std::string(name)] = c;
}

Color Material::getColor(std::string_view name, Color fallback) const {
    if (name == "_Color") return color;
    if (name == "_EmissionColor") return emission;
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

bool Material::hasColor(std::string_view name) const {
    return name == "_Color" || name == "_EmissionColor" || colors_.find(name) != colors_.end();
}

void Renderer::configure(const nlohmann::json& p) {
    Component::configure(p);
    std::string shapeName;
    readProp(p, "shape", shapeName);
    // A name other than these two leaves the current shape in place.
    if (shapeName == "quad")
        shape = Shape::Quad;
    else if (shapeName == "box")
        shape = Shape::Box;
    readProp(p, "size", size);
    readProp(p, "color", material.color);
    if (p.contains("emission")) {
        readProp(p, "emission", material.emission);
        material.emissionEnabled = true;
    }
    readProp(p, "sortingOrder", sortingOrder);
    std::string texture;
    readProp(p, "texture", texture);
    if (!texture.empty()) material.texture = engine().resources().sprite(texture);
    // Read after "color" and "emission", so a "_Color" or "_EmissionColor" entry here overrides
    // them. Values that parseColor rejects are skipped.
    if (auto it = p.find("colors"); it != p.end() && it->is_object())
        for (const auto& [k, v] : it->items()) {
            Color c;
            if (parseColor(v, c)) material.setColor(k, c);
        }
}

// Restarts the clock even when the effect is paused or already running, so the duration counts
// afresh from now.
void ParticleEffect::play() {
    playing_ = true;
    startedAt_ = engine().time();
    pausedAt_ = -1;
}

void ParticleEffect::stop() {
    playing_ = false;
    pausedAt_ = -1;
}

void ParticleEffect::pause() {
    // A pausedAt_ of 0 or more doubles as the paused flag, with -1 meaning not paused. An effect
    // that has already run out cannot be paused.
    if (isPlaying()) pausedAt_ = engine().time();
}

bool ParticleEffect::isPlaying() const {
    // A paused effect still counts as playing, however long ago it began. One started at 10 with
    // duration 2 plays at 11.9 but not at 12, though playing_ stays set.
    return playing_ && (loop || pausedAt_ >= 0 || engine().time() - startedAt_ < duration);
}

double ParticleEffect::playingUntil() const {
    if (!playing_) return startedAt_;
    // Looping and paused effects have no known end, hence infinity.
    return loop || pausedAt_ >= 0 ? std::numeric_limits<double>::infinity() : startedAt_ + duration;
}

void ParticleEffect::configure(const nlohmann::json& p) {
    Component::configure(p);
    readProp(p, "duration", duration);
    readProp(p, "loop", loop);
    readProp(p, "maxParticles", maxParticles);
    readProp(p, "color", color);
}

Vec2 Camera::screenSize() const {
    // A target size replaces the backend's screen both for the point mappings and for render().
    if (targetSize)
        return {static_cast<float>(targetSize->first), static_cast<float>(targetSize->second)};
    return engine().backend().screenSize();
}

float Camera::aspect() const {
    Vec2 s = screenSize();
    return s.y > 0 ? s.x / s.y : 1.0f;
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    Vec2 s = screenSize();
    // On a screen 800 wide, x = 600 gives u = 0.5 and x = 0 gives -1; a zero-sized screen falls
    // back to the centre.
    float u = s.x > 0 ? screen.x / s.x * 2 - 1 : 0;
    float v = s.y > 0 ? screen.y / s.y * 2 - 1 : 0;
    const Transform& t = transform();
    Vec3 right = t.right(), up = t.up(), fwd = t.forward();
    if (orthographic) {
        float halfH = orthographicSize, halfW = halfH * aspect();
        // Orthographic rays all run along forward, so the screen point shifts the origin instead
        // of the direction.
        return {t.position() + right * (u * halfW) + up * (v * halfH) + fwd * nearClip, fwd};
    }
    float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    Vec3 dir = (fwd + right * (u * tanHalf * aspect()) + up * (v * tanHalf)).normalized();
    // Dividing by the cosine to forward puts the origin on the near plane, not on a sphere: with
    // nearClip 0.3 and a cosine of 0.5 the step is 0.6, whose depth is 0.3.
    return {t.position() + dir * (nearClip / dot(dir, fwd)), dir};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Vec2 s = screenSize();
    const Transform& t = transform();
    // Only position and rotation are undone, not scale, so local.z is the depth along forward in
    // world units.
    Vec3 local = t.rotation().inverse() * (world - t.position());
    float u, v;
    if (orthographic) {
        float halfH = orthographicSize, halfW = halfH * aspect();
        u = local.x / halfW;
        v = local.y / halfH;
    } else {
        float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
        // Keeps a point level with the camera from dividing by zero; the returned z is still the
        // real depth, negative behind the camera.
        float z = std::abs(local.z) > 1e-9f ? local.z : 1e-9f;
        u = local.x / (z * tanHalf * aspect());
        v = local.y / (z * tanHalf);
    }
    return {(u + 1) / 2 * s.x, (v + 1) / 2 * s.y, local.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    Vec2 s = screenSize();
    float u = s.x > 0 ? screen.x / s.x * 2 - 1 : 0;
    float v = s.y > 0 ? screen.y / s.y * 2 - 1 : 0;
    const Transform& t = transform();
    if (orthographic) {
        float halfH = orthographicSize, halfW = halfH * aspect();
        return t.position() + t.right() * (u * halfW) + t.up() * (v * halfH) +
               t.forward() * screen.z;
    }
    float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    // The bracketed direction is deliberately left unnormalised: its forward part is 1, so
    // screen.z acts as depth along forward, matching the z from worldToScreenPoint.
    return t.position() +
           (t.forward() + t.right() * (u * tanHalf * aspect()) + t.up() * (v * tanHalf)) * screen.z;
}

Picture Camera::render() const {
    Vec2 s = screenSize();
    return engine().backend().renderCamera(engine(), *this, static_cast<int>(s.x),
                                           static_cast<int>(s.y));
}

void Camera::configure(const nlohmann::json& p) {
    Component::configure(p);
    readProp(p, "orthographic", orthographic);
    readProp(p, "orthographicSize", orthographicSize);
    readProp(p, "fieldOfView", fieldOfView);
    readProp(p, "nearClip", nearClip);
    readProp(p, "farClip", farClip);
    readProp(p, "backgroundColor", backgroundColor);
}

}  // namespace domino::engine
