/*
 * Turns a configuration record into ordered JSON by expanding the field list once, with a show
 * function chosen for each field. Absent values become null, so a reader can tell them from empty
 * ones.
 */
#include "profile/profile_json.h"

#include <algorithm>
#include <exception>
#include <string>
#include <type_traits>

namespace domino {

namespace {
nlohmann::ordered_json showPlain(const NullableString& s) {
    return s ? nlohmann::ordered_json(*s) : nlohmann::ordered_json(nullptr);
}
nlohmann::ordered_json showSecret(const NullableString& s) {
    return s ? nlohmann::ordered_json(kMaskedSecret) : nlohmann::ordered_json(nullptr);
}
// A picture stored as Base64 is shown by its size and the first characters,
// not whole.
nlohmann::ordered_json showPicture(const NullableString& s) {
    if (!s) return nullptr;
    std::string size = "not a picture";
    try {
        // A string that throws while decoding, or decodes to an empty image, keeps the text "not a
        // picture".
        const Image image = ClientConfig::textureDecode(*s);
        if (!image.empty()) size = std::to_string(image.width) + "x" + std::to_string(image.height);
    } catch (const std::exception&) {
    }
    // A string of 24 characters is shown whole, one of 25 as its first 24 followed by "...".
    const std::size_t shown = std::min<std::size_t>(s->size(), kPicturePrefix);
    return size + " picture, " + std::to_string(s->size()) +
           " characters of Base64: " + s->substr(0, shown) + (shown < s->size() ? "..." : "");
}

template <typename T>
nlohmann::ordered_json showPlain(const std::optional<T>& r) {
    if (!r) return nullptr;
    nlohmann::json j = *r;
    // Invalid UTF-8 would make a default dump() throw; the replace handler substitutes U+FFFD.
    // Nested members come out sorted by key, the order of plain nlohmann::json.
    return nlohmann::ordered_json::parse(
        j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
// Numbers and flags as they are.
template <typename T>
requires std::is_arithmetic_v<T> nlohmann::ordered_json showPlain(T v) {
    return v;
}
}  // namespace

nlohmann::ordered_json describeConfig(const ClientConfig& c) {
    nlohmann::ordered_json j;
// The last field argument completes the function's name: Secret calls showSecret.
#define DOMINO_CONFIG_SHOW(type, name, init, file, back, shown) j[#name] = show##shown(c.name);
    DOMINO_CONFIG_FIELDS(DOMINO_CONFIG_SHOW)
#undef DOMINO_CONFIG_SHOW
    return j;
}

}  // namespace domino
