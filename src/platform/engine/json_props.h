/*
 * Gives each supported property type its own readProp overload, so the type of the output variable
 * picks the JSON shape that is accepted. An overload looks the key up with find, tests the value
 * and only then assigns, which makes the variable's current value the default. Arrays of numbers
 * go through readVec, and colours are handed to parseColor.
 */
#pragma once
// Reading component properties out of a scene description. A key that is
// missing or of the wrong shape leaves the value as it was.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"

namespace domino::engine {

inline bool readNumber(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    out = j.get<float>();
    return true;
}

inline void readProp(const nlohmann::json& p, const char* key, bool& out) {
    if (auto it = p.find(key); it != p.end() && it->is_boolean()) out = it->get<bool>();
}
// Accepts a JSON float too; the conversion drops the fraction, so 2.7 is read as 2.
inline void readProp(const nlohmann::json& p, const char* key, int& out) {
    if (auto it = p.find(key); it != p.end() && it->is_number()) out = it->get<int>();
}
inline void readProp(const nlohmann::json& p, const char* key, float& out) {
    if (auto it = p.find(key); it != p.end()) readNumber(*it, out);
}
inline void readProp(const nlohmann::json& p, const char* key, double& out) {
    if (auto it = p.find(key); it != p.end() && it->is_number()) out = it->get<double>();
}
inline void readProp(const nlohmann::json& p, const char* key, std::string& out) {
    if (auto it = p.find(key); it != p.end() && it->is_string()) out = it->get<std::string>();
}
// Extra elements are ignored: with n = 2, [1, 2, 3] gives 1 and 2, while [1] is refused.
inline bool readVec(const nlohmann::json& j, float* out, std::size_t n) {
    if (!j.is_array() || j.size() < n) return false;
    // A separate pass, so that a bad later element cannot leave out half written.
    for (std::size_t i = 0; i < n; ++i)
        if (!j[i].is_number()) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
    return true;
}
inline void readProp(const nlohmann::json& p, const char* key, Vec2& out) {
    float v[2];
    if (auto it = p.find(key); it != p.end() && readVec(*it, v, 2)) out = {v[0], v[1]};
}
inline void readProp(const nlohmann::json& p, const char* key, Vec3& out) {
    float v[3];
    if (auto it = p.find(key); it != p.end() && readVec(*it, v, 3)) out = {v[0], v[1], v[2]};
}
// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
bool parseColor(const nlohmann::json& j, Color& out);
inline void readProp(const nlohmann::json& p, const char* key, Color& out) {
    if (auto it = p.find(key); it != p.end()) parseColor(*it, out);
}

}  // namespace domino::engine
