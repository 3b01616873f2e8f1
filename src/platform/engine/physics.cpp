/*
 * Loads physics settings from JSON and finds where a ray enters a turned or scaled box. Each
 * configure passes the same JSON to its base class before reading its own keys. The ray test
 * narrows an interval of t across the box's three axes in local space, then measures the hit in
 * world space.
 */
#include "platform/engine/physics.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/engine/json_props.h"

namespace domino::engine {

void Rigidbody::configure(const nlohmann::json& p) {
    Component::configure(p);
    readProp(p, "isKinematic", isKinematic);
    readProp(p, "useGravity", useGravity);
    bool sleeping = sleeping_;
    readProp(p, "sleeping", sleeping);
    sleeping_ = sleeping;
}

void Collider::configure(const nlohmann::json& p) {
    Component::configure(p);
    readProp(p, "isTrigger", isTrigger);
}

void BoxCollider::configure(const nlohmann::json& p) {
    Collider::configure(p);
    readProp(p, "center", center);
    readProp(p, "size", size);
}

std::optional<float> BoxCollider::raycast(const Ray& ray, float maxDistance) const {
    // Into the box's local space, where it is axis-aligned; distances are
    // measured back in world space.
    Mat4 toLocal = transform().worldToLocal();
    Vec3 o = toLocal.transformPoint(ray.origin);
    Vec3 d = toLocal.transformVector(ray.direction);
    Vec3 lo = center - size * 0.5f;
    Vec3 hi = center + size * 0.5f;
    // Starting tmin at 0 ignores faces behind the origin, so a ray that starts inside the box hits
    // at distance 0.
    float tmin = 0, tmax = std::numeric_limits<float>::infinity();
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, so only its origin decides, and
        // the division below is avoided.
        if (std::abs(ds[i]) < 1e-12f) {
            if (os[i] < los[i] || os[i] > his[i]) return std::nullopt;
            continue;
        }
        // With faces at -0.5 and 0.5, origin -3 and direction 1, t1 is 2.5 and t2 is 3.5.
        float t1 = (los[i] - os[i]) / ds[i];
        float t2 = (his[i] - os[i]) / ds[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    Vec3 hitWorld = transform().localToWorld().transformPoint(o + d * tmin);
    float dist = distance(ray.origin, hitWorld);
    if (dist > maxDistance) return std::nullopt;
    return dist;
}

}  // namespace domino::engine
