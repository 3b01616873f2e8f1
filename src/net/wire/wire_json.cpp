#include "net/wire/wire_json.h"

#include <charconv>

namespace domino {

namespace {

// Builds the tree in the same pass as it bounds the nesting: the parse
// stops at the first level beyond the bound, before it is built.
class BoundedDom {
  public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit BoundedDom(Json& out) : dom_(out, /*allow_exceptions=*/false) {}
    bool tooDeep = false;

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
    bool string(string_t& v) { return dom_.string(v); }
    bool binary(binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool key(string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t pos, const std::string& token, const Exception& e) {
        return dom_.parse_error(pos, token, e);
    }
    bool failed() const { return dom_.is_errored(); }

  private:
    bool enter() {
        if (++depth_ > kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
};

}  // namespace

const char* describe(ParseRefusal r) {
    switch (r) {
        case ParseRefusal::None:
            return "accepted";
        case ParseRefusal::TooLarge:
            return "text larger than the frame limit";
        case ParseRefusal::TooDeep:
            return "JSON nested too deep";
        case ParseRefusal::NotJson:
            return "not JSON";
        case ParseRefusal::NotObject:
            return "not a JSON object";
    }
    return "refused";
}

ParsedObject parseObject(std::string_view text, std::size_t maxBytes) {
    ParsedObject out;
    if (text.size() > maxBytes) {
        out.refusal = ParseRefusal::TooLarge;
        return out;
    }
    Json j;
    BoundedDom builder(j);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                    nlohmann::json::input_format_t::json, /*strict=*/true);
    if (builder.tooDeep) {
        out.refusal = ParseRefusal::TooDeep;
    } else if (!ok || builder.failed()) {
        out.refusal = ParseRefusal::NotJson;
    } else if (!j.is_object()) {
        out.refusal = ParseRefusal::NotObject;
    } else {
        out.value = std::move(j);
    }
    return out;
}

std::string dumpCompact(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpIndented(const Json& j) {
    return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

const Json* member(const Json& obj, std::string_view name) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(name);
    return it == obj.end() ? nullptr : &*it;
}

bool isText(const Json* j) {
    return j && j->is_string();
}

std::optional<int32_t> int32Of(const Json* j) {
    int32_t v = 0;
    if (!j || !fromWire(*j, v)) return std::nullopt;
    return v;
}

bool isInt32(const Json* j) {
    return int32Of(j).has_value();
}
bool isFlag(const Json* j) {
    return j && j->is_boolean();
}
bool isList(const Json* j) {
    return j && j->is_array();
}
bool isMap(const Json* j) {
    return j && j->is_object();
}

bool isTextList(const Json* j) {
    if (!isList(j)) return false;
    for (const auto& e : *j)
        if (!e.is_string()) return false;
    return true;
}

bool isIntList(const Json* j) {
    if (!isList(j)) return false;
    for (const auto& e : *j)
        if (!isInt32(&e)) return false;
    return true;
}

std::optional<int32_t> decimalOf(const Json* j) {
    if (!isText(j)) return std::nullopt;
    return parseDecimal(j->get_ref<const std::string&>());
}

std::optional<int32_t> parseDecimal(std::string_view s) {
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace domino
