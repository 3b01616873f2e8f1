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
// stops at the first level beyond the bound, before it is built. An
// object's members are gathered first and stored at once, so its member
// list is never grown (growing it copies every member, nested ones and all,
// since a member's name is const); a name given twice keeps its first place
// and its last value, as in nlohmann's own tree.
class TreeBuilder {
  public:
    Json root;
    bool tooDeep = false;

    bool value(Json&& v) {
        if (frames_.empty()) {
            root = std::move(v);
        } else if (Frame& f = frames_.back(); f.object) {
            f.members.emplace_back(std::move(f.key), std::move(v));
        } else {
            f.array.push_back(std::move(v));
        }
        return true;
    }
    bool startObject() { return enter(true); }
    bool key(std::string k) {
        frames_.back().key = std::move(k);
        return true;
    }
    bool endObject() {
        Frame f = leave();
        Json obj(Json::value_t::object);
        auto& members = obj.get_ref<Json::object_t&>();
        members.reserve(f.members.size());
        for (auto& [k, v] : f.members)
            if (auto [at, added] = members.emplace(k, std::move(v)); !added)
                at->second = std::move(v);
        return value(std::move(obj));
    }
    bool startArray() { return enter(false); }
    bool endArray() { return value(std::move(leave().array)); }

  private:
    struct Frame {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        Json array;  // an array once an array's frame is entered
    };
    bool enter(bool object) {
        if (frames_.size() >= static_cast<std::size_t>(kMaxDepth)) {
            tooDeep = true;
            return false;
        }
        Frame& f = frames_.emplace_back();
        f.object = object;
        if (!object) f.array = Json::array();
        return true;
    }
    Frame leave() {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        return f;
    }
    std::vector<Frame> frames_;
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
    explicit Tokens(TreeBuilder& tree) : tree_(tree) {}
    bool Null() { return tree_.value(Json(nullptr)); }
    bool Bool(bool b) { return tree_.value(Json(b)); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        text_.assign(s, n);
        const bool integral = text_.find_first_of(".eE") == std::string::npos;
        if (integral) {
            errno = 0;
            char* end = nullptr;
            if (text_[0] == '-') {
                const long long v = std::strtoll(text_.c_str(), &end, 10);
                if (errno == 0) return tree_.value(Json(static_cast<std::int64_t>(v)));
            } else {
                const unsigned long long v = std::strtoull(text_.c_str(), &end, 10);
                if (errno == 0) return tree_.value(Json(static_cast<std::uint64_t>(v)));
            }
        }
        const double v = std::strtod(text_.c_str(), nullptr);
        if (!std::isfinite(v)) return false;
        return tree_.value(Json(v));
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (holdsSurrogate(s, n)) return false;
        return tree_.value(Json(std::string(s, n)));
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (holdsSurrogate(s, n)) return false;
        return tree_.key(std::string(s, n));
    }
    bool StartObject() { return tree_.startObject(); }
    bool EndObject(rapidjson::SizeType) { return tree_.endObject(); }
    bool StartArray() { return tree_.startArray(); }
    bool EndArray(rapidjson::SizeType) { return tree_.endArray(); }

  private:
    TreeBuilder& tree_;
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

ParsedObject parseObject(std::string_view text, std::size_t maxBytes) {
    ParsedObject out;
    if (text.size() > maxBytes) {
        out.refusal = ParseRefusal::TooLarge;
        return out;
    }
    TreeBuilder builder;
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
    } else if (!builder.root.is_object()) {
        out.refusal = ParseRefusal::NotObject;
    } else {
        out.value = std::move(builder.root);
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
