#include "net/wire/wire_json.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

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

    explicit BoundedDom(Json& out) : dom_(out, /*allow_exceptions=*/false) {}
    bool tooDeep = false;

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
    bool string(string_t& v) { return dom_.string(v); }
    bool start_object() { return enter() && dom_.start_object(std::size_t(-1)); }
    bool key(string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array() { return enter() && dom_.start_array(std::size_t(-1)); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }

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

// A UTF-16 surrogate written in UTF-8 (0xED 0xA0..0xBF): not a character. The
// tokenizer lets an escaped lone low surrogate through as one.
bool holdsSurrogate(const char* s, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (static_cast<unsigned char>(s[i]) == 0xED &&
            static_cast<unsigned char>(s[i + 1]) >= 0xA0)
            return true;
    return false;
}

// RapidJSON's tokenizer (far quicker than nlohmann's) feeding the tree as
// nlohmann's own parser builds it. Numbers come as their text and are read
// as nlohmann reads them: an integer without a sign is unsigned, one with a
// minus signed, either one too large for 64 bits a float; a float must be
// finite.
class Tokens : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Tokens> {
  public:
    explicit Tokens(BoundedDom& dom) : dom_(dom) {}
    bool Null() { return dom_.null(); }
    bool Bool(bool b) { return dom_.boolean(b); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        text_.assign(s, n);
        const bool integral = text_.find_first_of(".eE") == std::string::npos;
        if (integral) {
            errno = 0;
            char* end = nullptr;
            if (text_[0] == '-') {
                const long long v = std::strtoll(text_.c_str(), &end, 10);
                if (errno == 0) return dom_.number_integer(v);
            } else {
                const unsigned long long v = std::strtoull(text_.c_str(), &end, 10);
                if (errno == 0) return dom_.number_unsigned(v);
            }
        }
        const double v = std::strtod(text_.c_str(), nullptr);
        if (!std::isfinite(v)) return false;
        return dom_.number_float(v, text_);
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (holdsSurrogate(s, n)) return false;
        text_.assign(s, n);
        return dom_.string(text_);
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (holdsSurrogate(s, n)) return false;
        text_.assign(s, n);
        return dom_.key(text_);
    }
    bool StartObject() { return dom_.start_object(); }
    bool EndObject(rapidjson::SizeType) { return dom_.end_object(); }
    bool StartArray() { return dom_.start_array(); }
    bool EndArray(rapidjson::SizeType) { return dom_.end_array(); }

  private:
    BoundedDom& dom_;
    std::string text_;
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
    Json j;
    BoundedDom builder(j);
    Tokens tokens(builder);
    // A byte-order mark may lead the text, as nlohmann's reader allows.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    rapidjson::MemoryStream bytes(text.data(), text.size());
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseIterativeFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    // A NUL byte outside a text ends the input, for both tokenizers.
    const bool ok = !reader.Parse<kFlags>(bytes, tokens).IsError();
    if (builder.tooDeep) {
        out.refusal = ParseRefusal::TooDeep;
    } else if (!ok) {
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
