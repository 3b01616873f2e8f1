#pragma once
// A text that may be null. The game tells null from empty: "" is a value,
// null is "not set" (and travels as JSON null). Every field that may be null
// uses this type; an empty string is never a stand-in for null.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace domino {

using NullableString = std::optional<std::string>;

}  // namespace domino

// JSON: null <-> std::nullopt, string <-> value.
NLOHMANN_JSON_NAMESPACE_BEGIN
template <>
struct adl_serializer<domino::NullableString> {
    static void to_json(json& j, const domino::NullableString& s) {
        if (s)
            j = *s;
        else
            j = nullptr;
    }
    static void from_json(const json& j, domino::NullableString& s) {
        if (j.is_null())
            s.reset();
        else
            s = j.get<std::string>();
    }
};
NLOHMANN_JSON_NAMESPACE_END
