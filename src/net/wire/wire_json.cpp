#include "net/wire/wire_json.h"

#include <charconv>

namespace domino {

namespace {

// Counts nesting without building anything, and stops at the first level
// beyond the bound, so a hostile text never reaches the tree builder.
class DepthProbe : public nlohmann::json_sax<Json> {
  public:
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool enter() {
        if (++depth_ > kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }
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

ParsedObject parseObject(std::string_view text) {
    ParsedObject out;
    if (text.size() > kMaxFrameBytes) {
        out.refusal = ParseRefusal::TooLarge;
        return out;
    }
    DepthProbe probe;
    bool ok =
        Json::sax_parse(text.begin(), text.end(), &probe, nlohmann::json::input_format_t::json,
                        /*strict=*/true);
    if (probe.tooDeep) {
        out.refusal = ParseRefusal::TooDeep;
        return out;
    }
    if (!ok) {
        out.refusal = ParseRefusal::NotJson;
        return out;
    }
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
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
