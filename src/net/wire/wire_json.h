#pragma once
// The JSON form shared by every game-server message, for the client and the
// server alike.
//
// Writing: every member of a record under its own name, in declaration
// order, absent text (and an absent list or record) as null, compact text.
// Texts that are not valid UTF-8 are written with U+FFFD in place of the bad
// bytes: a writer never throws.
//
// Reading is tolerant: members may come in any order, unknown members are
// ignored, and a member that is missing or whose JSON type does not fit
// (including one bad element of a list or map) keeps the value the record's
// constructor gives. Whether a member was present with the right type is a
// question for the received JSON itself: the checks of the dispatcher and of
// the round-state mapping ask it with the helpers at the end of this file.
//
// Received text is hostile: parseObject refuses a text larger than
// kMaxFrameBytes, nested deeper than kMaxDepth, not valid JSON, or not an
// object. It tokenizes with RapidJSON's reader, which is far quicker, and
// builds the tree nlohmann's own parser would build from the same text.
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ordered_map.h"
#include "platform/nullable.h"

namespace domino {

// Keeps members in the order they were written or received: the server's
// maps are ordered (its first team is the first one it names).
using Json = nlohmann::ordered_json;

inline constexpr std::size_t kMaxFrameBytes = 1u << 20;  // a whole message is a few KB
inline constexpr int kMaxDepth = 16;                     // a Container nests 5 deep

// Why parseObject refused a text.
enum class ParseRefusal { None, TooLarge, TooDeep, NotJson, NotObject };
const char* describe(ParseRefusal r);

// Whether the reader checks that every text is valid UTF-8 (Check), or the
// caller already knows it (Checked: a WebSocket text frame, whose every byte
// the listener validated on arrival, need not be walked twice).
enum class Utf8 { Check, Checked };

struct ParsedObject {
    std::optional<Json> value;  // set when the text is one JSON object
    ParseRefusal refusal = ParseRefusal::None;
};
// Texts over `maxBytes` are refused as TooLarge (web replies allow more
// than a frame).
ParsedObject parseObject(std::string_view text, std::size_t maxBytes = kMaxFrameBytes,
                         Utf8 utf8 = Utf8::Check);
// The same checks as parseObject, with the same refusals, without building a
// tree: only the members of the outermost object named in `names` are kept,
// each in the same place of `values` when its value is a text (a name given
// twice counts by its last value, as in the tree). Every value is reset
// first, and stays reset when the text is refused.
ParseRefusal scanObject(std::string_view text, std::span<const std::string_view> names,
                        std::span<std::optional<std::string>> values,
                        std::size_t maxBytes = kMaxFrameBytes, Utf8 utf8 = Utf8::Check);

// The shape of an object the scan took: its text, and where the texts of
// its outermost members lie in it. Another text that differs from it only
// inside those texts, and there only by printable ASCII other than a quote
// or a backslash, is one JSON object too, with the same members and those
// texts in place of the first one's: the scan of it needs no tokenizer,
// only a comparison. (Every client sends its acknowledgements in one
// envelope of some 5 KB, with its own names and a fresh ticket in it.)
class ObjectShape {
  public:
    // scanObject, and the shape of the text when it takes it.
    static ParseRefusal scan(std::string_view text, std::span<const std::string_view> names,
                             std::span<std::optional<std::string>> values,
                             std::optional<ObjectShape>& shape,
                             std::size_t maxBytes = kMaxFrameBytes, Utf8 utf8 = Utf8::Check);
    // True, with `values` as scanObject would give them, when `text` has
    // this shape; false (and `values` untouched) when it must be scanned.
    bool rescan(std::string_view text, std::span<const std::string_view> names,
                std::span<std::optional<std::string>> values,
                std::size_t maxBytes = kMaxFrameBytes) const;

    // An outermost member: its value is no text, a text that stays as it is,
    // or a text that may change (the bytes from..to of the text, inside the
    // quotes).
    struct Member {
        enum class Kind { Other, Fixed, Variable } kind = Kind::Other;
        std::string key;
        std::string value;  // a fixed text
        std::size_t from = 0, to = 0;
    };

  private:
    friend class ShapeSink;
    std::string text_;
    std::vector<Member> members_;
};

// Compact text; invalid UTF-8 is replaced, never thrown on.
std::string dumpCompact(const Json& j);
// The same members indented by two (the diagnostic dump of a log line).
std::string dumpIndented(const Json& j);

// --- writing -------------------------------------------------------------------------

inline Json toWire(const std::string& v) {
    return v;
}
inline Json toWire(const char* v) {
    return std::string(v);
}
inline Json toWire(const NullableString& v) {
    return v ? Json(*v) : Json(nullptr);
}
inline Json toWire(bool v) {
    return v;
}
inline Json toWire(int32_t v) {
    return v;
}
inline Json toWire(int64_t v) {
    return v;
}
inline Json toWire(float v) {
    return v;
}
inline Json toWire(double v) {
    return v;
}

template <typename T>
Json toWire(const std::optional<T>& v);
template <typename T>
Json toWire(const std::vector<T>& v);
template <typename T>
Json toWire(const std::map<std::string, T>& v);
template <typename T>
Json toWire(const OrderedMap<std::string, T>& v);

template <typename T>
Json toWire(const std::optional<T>& v) {
    return v ? toWire(*v) : Json(nullptr);
}
template <typename T>
Json toWire(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(toWire(e));
    return out;
}
template <typename Map>
Json writeMap(const Map& v) {
    Json out = Json::object();
    for (const auto& [k, e] : v) out[k] = toWire(e);
    return out;
}
template <typename T>
Json toWire(const std::map<std::string, T>& v) {
    return writeMap(v);
}
template <typename T>
Json toWire(const OrderedMap<std::string, T>& v) {
    return writeMap(v);
}

// --- writing straight to text -----------------------------------------------------------
// appendWire(out, v) appends exactly what dumpCompact(toWire(v)) writes,
// without building the tree (a server writes a round state per move).

// A JSON text as dumpCompact writes it.
void appendText(std::string& out, std::string_view s);
inline void appendWire(std::string& out, const std::string& v) {
    appendText(out, v);
}
inline void appendWire(std::string& out, const NullableString& v) {
    if (v)
        appendText(out, *v);
    else
        out += "null";
}
inline void appendWire(std::string& out, bool v) {
    out += v ? "true" : "false";
}
void appendWire(std::string& out, int64_t v);
inline void appendWire(std::string& out, int32_t v) {
    appendWire(out, static_cast<int64_t>(v));
}
// Floats as the tree prints them.
inline void appendWire(std::string& out, float v) {
    out += dumpCompact(toWire(v));
}
inline void appendWire(std::string& out, double v) {
    out += dumpCompact(toWire(v));
}
template <typename T>
void appendWire(std::string& out, const std::optional<T>& v);
template <typename T>
void appendWire(std::string& out, const std::vector<T>& v);
template <typename T>
void appendWire(std::string& out, const std::map<std::string, T>& v);
template <typename T>
void appendWire(std::string& out, const OrderedMap<std::string, T>& v);

template <typename T>
void appendWire(std::string& out, const std::optional<T>& v) {
    if (v)
        appendWire(out, *v);
    else
        out += "null";
}
template <typename T>
void appendWire(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        appendWire(out, v[i]);
    }
    out += ']';
}
template <typename Map>
void appendMap(std::string& out, const Map& v) {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : v) {
        if (!first) out += ',';
        first = false;
        appendText(out, k);
        out += ':';
        appendWire(out, e);
    }
    out += '}';
}
template <typename T>
void appendWire(std::string& out, const std::map<std::string, T>& v) {
    appendMap(out, v);
}
template <typename T>
void appendWire(std::string& out, const OrderedMap<std::string, T>& v) {
    appendMap(out, v);
}
// One member of a record: its name (a plain identifier) and value.
template <typename T>
void appendMember(std::string& out, bool& first, const char* name, const T& v) {
    out += first ? "\"" : ",\"";
    first = false;
    out += name;
    out += "\":";
    appendWire(out, v);
}

// --- reading: true when the value had the expected type and was stored ---------------

inline bool fromWire(const Json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get_ref<const std::string&>();
    return true;
}
inline bool fromWire(const Json& j, NullableString& out) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_string()) return false;
    out = j.get_ref<const std::string&>();
    return true;
}
inline bool fromWire(const Json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}
// An integer member: a JSON integer within the type's range (a fraction or
// an out-of-range number does not fit).
template <typename I>
bool readInteger(const Json& j, I& out) {
    if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<I>::max())) return false;
        out = static_cast<I>(v);
        return true;
    }
    if (!j.is_number_integer()) return false;
    auto v = j.get<int64_t>();
    if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) return false;
    out = static_cast<I>(v);
    return true;
}
inline bool fromWire(const Json& j, int32_t& out) {
    return readInteger(j, out);
}
inline bool fromWire(const Json& j, int64_t& out) {
    return readInteger(j, out);
}
// A float accepts any JSON number, integers included.
inline bool fromWire(const Json& j, float& out) {
    if (!j.is_number()) return false;
    out = j.get<float>();
    return true;
}
inline bool fromWire(const Json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return true;
}

template <typename T>
bool fromWire(const Json& j, std::optional<T>& out);
template <typename T>
bool fromWire(const Json& j, std::vector<T>& out);
template <typename T>
bool fromWire(const Json& j, std::map<std::string, T>& out);
template <typename T>
bool fromWire(const Json& j, OrderedMap<std::string, T>& out);

template <typename T>
bool fromWire(const Json& j, std::optional<T>& out) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    T v{};
    if (!fromWire(j, v)) return false;
    out = std::move(v);
    return true;
}
template <typename T>
bool fromWire(const Json& j, std::vector<T>& out) {
    if (!j.is_array()) return false;
    std::vector<T> v;
    v.reserve(j.size());
    for (const auto& e : j) {
        T item{};
        if (!fromWire(e, item)) return false;
        v.push_back(std::move(item));
    }
    out = std::move(v);
    return true;
}
// A JSON object into a map keyed by text (sorted, or in arrival order).
template <typename Map>
bool readMap(const Json& j, Map& out) {
    if (!j.is_object()) return false;
    Map v;
    for (auto it = j.begin(); it != j.end(); ++it) {
        typename Map::mapped_type item{};
        if (!fromWire(it.value(), item)) return false;
        v[it.key()] = std::move(item);
    }
    out = std::move(v);
    return true;
}
template <typename T>
bool fromWire(const Json& j, std::map<std::string, T>& out) {
    return readMap(j, out);
}
template <typename T>
bool fromWire(const Json& j, OrderedMap<std::string, T>& out) {
    return readMap(j, out);
}

// One member of an object: stored when present with a fitting type, else the
// target keeps its value.
template <typename T>
void readMember(const Json& obj, const char* name, T& target) {
    auto it = obj.find(name);
    if (it == obj.end()) return;
    T v = target;
    if (fromWire(*it, v)) target = std::move(v);
}

// --- reading straight from the text -------------------------------------------------------
// readObject(text, record) reads a received text into a record exactly as
// parseObject and fromWire read it (the same refusals, the same values kept
// and dropped), without building the tree: the tokenizer's output is kept
// as a flat list of tokens, and each record reads its members from it. A
// text that names a member of a record, or a key of a map, twice (where the
// tree's merging decides what counts) is read through the tree instead.

// One token of a text: a value, a key, the start of an object or an array
// (with the place of its end), or an end.
struct WireToken {
    enum class Kind : std::uint8_t {
        Null,
        False,
        True,
        Unsigned,
        Signed,
        Float,
        Text,
        Key,
        Object,
        Array,
        End
    };
    Kind kind = Kind::Null;
    std::uint32_t from = 0;  // a text or key: its bytes in WireTokens::texts
    std::uint32_t size = 0;  // ... and their number; an object or array: the index of its end
    union {
        std::uint64_t u;
        std::int64_t i;
        double d;
    };
    WireToken() : u(0) {}
};
struct WireTokens {
    std::vector<WireToken> tokens;
    std::string texts;  // every text and key, unescaped, one after the other
};
// Tokenizes `text` with parseObject's checks and refusals.
ParseRefusal tokenizeObject(std::string_view text, WireTokens& out,
                            std::size_t maxBytes = kMaxFrameBytes, Utf8 utf8 = Utf8::Check);
// The same tokens through the RapidJSON reader that parseObject uses (the
// tests hold the two against each other).
ParseRefusal tokenizeWithRapidJson(std::string_view text, WireTokens& out,
                                   std::size_t maxBytes = kMaxFrameBytes, Utf8 utf8 = Utf8::Check);

// Walks the tokens; every read takes exactly one value, whether it fits or
// not.
class WireCursor {
  public:
    explicit WireCursor(const WireTokens& t) : t_(t) {}
    const WireToken& peek() const { return t_.tokens[at_]; }
    WireToken::Kind kind() const { return t_.tokens[at_].kind; }
    void next() { ++at_; }
    // Past the value that starts here.
    void skip() { at_ = endOfValue(); }
    // Where the value that starts here ends (past it), and a jump there.
    std::size_t endOfValue() const {
        const WireToken& k = peek();
        return (k.kind == WireToken::Kind::Object || k.kind == WireToken::Kind::Array) ? k.size + 1
                                                                                       : at_ + 1;
    }
    void jump(std::size_t to) { at_ = to; }
    std::size_t at() const { return at_; }
    // Whether the object that starts here names a key twice.
    bool keysRepeat() const {
        std::vector<std::string_view> keys;
        for (std::size_t i = at_ + 1; t_.tokens[i].kind != WireToken::Kind::End;) {
            keys.push_back(text(t_.tokens[i]));
            const WireToken& v = t_.tokens[i + 1];
            i = (v.kind == WireToken::Kind::Object || v.kind == WireToken::Kind::Array) ? v.size + 1
                                                                                        : i + 2;
        }
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    }
    std::string_view text(const WireToken& k) const {
        return std::string_view(t_.texts).substr(k.from, k.size);
    }
    // A member or key came twice: the read does not count.
    bool twice = false;

  private:
    const WireTokens& t_;
    std::size_t at_ = 0;
};

// Each reads one value into `out` when its type fits, as fromWire does, and
// leaves `out` as it was when it does not.
inline bool readWire(WireCursor& c, std::string& out) {
    if (c.kind() != WireToken::Kind::Text) {
        c.skip();
        return false;
    }
    out.assign(c.text(c.peek()));
    c.next();
    return true;
}
inline bool readWire(WireCursor& c, NullableString& out) {
    if (c.kind() == WireToken::Kind::Null) {
        out.reset();
        c.next();
        return true;
    }
    if (c.kind() != WireToken::Kind::Text) {
        c.skip();
        return false;
    }
    out = std::string(c.text(c.peek()));
    c.next();
    return true;
}
inline bool readWire(WireCursor& c, bool& out) {
    const WireToken::Kind k = c.kind();
    if (k != WireToken::Kind::True && k != WireToken::Kind::False) {
        c.skip();
        return false;
    }
    out = k == WireToken::Kind::True;
    c.next();
    return true;
}
template <typename I>
bool readWireInteger(WireCursor& c, I& out) {
    const WireToken& k = c.peek();
    bool fits = false;
    if (k.kind == WireToken::Kind::Unsigned) {
        fits = k.u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max());
        if (fits) out = static_cast<I>(k.u);
    } else if (k.kind == WireToken::Kind::Signed) {
        fits = k.i >= std::numeric_limits<I>::min() && k.i <= std::numeric_limits<I>::max();
        if (fits) out = static_cast<I>(k.i);
    }
    c.skip();
    return fits;
}
inline bool readWire(WireCursor& c, int32_t& out) {
    return readWireInteger(c, out);
}
inline bool readWire(WireCursor& c, int64_t& out) {
    return readWireInteger(c, out);
}
template <typename F>
bool readWireFloat(WireCursor& c, F& out) {
    const WireToken& k = c.peek();
    bool fits = true;
    if (k.kind == WireToken::Kind::Unsigned)
        out = static_cast<F>(k.u);
    else if (k.kind == WireToken::Kind::Signed)
        out = static_cast<F>(k.i);
    else if (k.kind == WireToken::Kind::Float)
        out = static_cast<F>(k.d);
    else
        fits = false;
    c.skip();
    return fits;
}
inline bool readWire(WireCursor& c, float& out) {
    return readWireFloat(c, out);
}
inline bool readWire(WireCursor& c, double& out) {
    return readWireFloat(c, out);
}

template <typename T>
bool readWire(WireCursor& c, std::optional<T>& out);
template <typename T>
bool readWire(WireCursor& c, std::vector<T>& out);
template <typename T>
bool readWire(WireCursor& c, std::map<std::string, T>& out);
template <typename T>
bool readWire(WireCursor& c, OrderedMap<std::string, T>& out);

template <typename T>
bool readWire(WireCursor& c, std::optional<T>& out) {
    if (c.kind() == WireToken::Kind::Null) {
        out.reset();
        c.next();
        return true;
    }
    T v{};
    if (!readWire(c, v)) return false;
    out = std::move(v);
    return true;
}
template <typename T>
bool readWire(WireCursor& c, std::vector<T>& out) {
    if (c.kind() != WireToken::Kind::Array) {
        c.skip();
        return false;
    }
    const std::size_t end = c.endOfValue();
    c.next();
    std::vector<T> v;
    while (c.kind() != WireToken::Kind::End) {
        T item{};
        if (!readWire(c, item)) {
            c.jump(end);
            return false;
        }
        v.push_back(std::move(item));
    }
    c.next();
    out = std::move(v);
    return true;
}
template <typename Map>
bool readWireMap(WireCursor& c, Map& out) {
    if (c.kind() != WireToken::Kind::Object) {
        c.skip();
        return false;
    }
    const std::size_t start = c.at(), end = c.endOfValue();
    c.next();
    Map v;
    while (c.kind() != WireToken::Kind::End) {
        std::string key(c.text(c.peek()));
        c.next();
        typename Map::mapped_type item{};
        if (!readWire(c, item)) {
            // Whether the map fits may depend on which value of a key counts.
            c.jump(start);
            if (c.keysRepeat()) c.twice = true;
            c.jump(end);
            return false;
        }
        if (v.contains(key)) c.twice = true;
        v[key] = std::move(item);
    }
    c.next();
    out = std::move(v);
    return true;
}
template <typename T>
bool readWire(WireCursor& c, std::map<std::string, T>& out) {
    return readWireMap(c, out);
}
template <typename T>
bool readWire(WireCursor& c, OrderedMap<std::string, T>& out) {
    return readWireMap(c, out);
}

// Declares the JSON form of a record: toWire writes every listed member in
// this order, fromWire reads an object member by member (see readMember).
// Use once per record, in namespace domino, listing all its members.
#define DOMINO_WIRE_WRITE_MEMBER(m) out[#m] = ::domino::toWire(r.m);
#define DOMINO_WIRE_READ_MEMBER(m) ::domino::readMember(j, #m, r.m);
#define DOMINO_WIRE_APPEND_MEMBER(m) ::domino::appendMember(out, first, #m, r.m);
#define DOMINO_WIRE_MEMBER_NAME(m) std::string_view(#m),
#define DOMINO_WIRE_CURSOR_MEMBER(m)                \
    if (found == index) ::domino::readWire(c, r.m); \
    ++index;
#define DOMINO_WIRE_RECORD(Type, ...)                                                         \
    inline ::domino::Json toWire(const Type& r) {                                             \
        ::domino::Json out = ::domino::Json::object();                                        \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(DOMINO_WIRE_WRITE_MEMBER, __VA_ARGS__))      \
        return out;                                                                           \
    }                                                                                         \
    inline void appendWire(std::string& out, const Type& r) {                                 \
        out += '{';                                                                           \
        bool first = true;                                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(DOMINO_WIRE_APPEND_MEMBER, __VA_ARGS__))     \
        out += '}';                                                                           \
    }                                                                                         \
    inline bool fromWire(const ::domino::Json& j, Type& r) {                                  \
        if (!j.is_object()) return false;                                                     \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(DOMINO_WIRE_READ_MEMBER, __VA_ARGS__))       \
        return true;                                                                          \
    }                                                                                         \
    inline bool readWire(::domino::WireCursor& c, Type& r) {                                  \
        if (c.kind() != ::domino::WireToken::Kind::Object) {                                  \
            c.skip();                                                                         \
            return false;                                                                     \
        }                                                                                     \
        c.next();                                                                             \
        static constexpr std::string_view kNames[] = {                                        \
            NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(DOMINO_WIRE_MEMBER_NAME, __VA_ARGS__))}; \
        constexpr std::size_t kCount = std::size(kNames);                                     \
        std::bitset<kCount> seen;                                                             \
        std::size_t hint = 0; /* members mostly come in their order */                        \
        while (c.kind() != ::domino::WireToken::Kind::End) {                                  \
            const std::string_view key = c.text(c.peek());                                    \
            c.next();                                                                         \
            std::size_t found = hint < kCount && kNames[hint] == key ? hint : kCount;         \
            for (std::size_t i = 0; found == kCount && i < kCount; ++i)                       \
                if (kNames[i] == key) found = i;                                              \
            if (found == kCount) {                                                            \
                c.skip();                                                                     \
                continue;                                                                     \
            }                                                                                 \
            if (seen[found]) c.twice = true;                                                  \
            seen[found] = true;                                                               \
            hint = found + 1;                                                                 \
            std::size_t index = 0;                                                            \
            NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(DOMINO_WIRE_CURSOR_MEMBER, __VA_ARGS__)) \
        }                                                                                     \
        c.next();                                                                             \
        return true;                                                                          \
    }

// The tokens each thread reads with (kept between reads), and their release
// after a read when they grew large.
WireTokens& threadWireTokens();
void releaseLargeWireTokens(WireTokens& t);

// A received text read into `out`, made anew (constructed) first: the
// record holds what fromWire(parseObject(text)) would give it, and the
// refusals are parseObject's (`out` stays constructed on one).
template <typename T>
ParseRefusal readObject(std::string_view text, T& out, std::size_t maxBytes = kMaxFrameBytes,
                        Utf8 utf8 = Utf8::Check) {
    out = T{};
    WireTokens& tokens = threadWireTokens();
    const ParseRefusal r = tokenizeObject(text, tokens, maxBytes, utf8);
    bool twice = false;
    if (r == ParseRefusal::None) {
        WireCursor c(tokens);
        readWire(c, out);
        twice = c.twice;
    }
    releaseLargeWireTokens(tokens);
    if (!twice) return r;
    // Which of two values counts is the tree's to say.
    out = T{};
    ParsedObject parsed = parseObject(text, maxBytes, utf8);
    if (parsed.value) fromWire(*parsed.value, out);
    return parsed.refusal;
}

// --- checks on received JSON: "present with this type" --------------------------------

// The member, or null when the object lacks it (or is no object).
const Json* member(const Json& obj, std::string_view name);
bool isText(const Json* j);
// A JSON integer that fits 32 bits.
bool isInt32(const Json* j);
// The value of a 32-bit integer member, or nothing.
std::optional<int32_t> int32Of(const Json* j);
bool isFlag(const Json* j);
bool isList(const Json* j);
bool isMap(const Json* j);
// A list whose every entry is a text (true for an empty list).
bool isTextList(const Json* j);
// A list whose every entry is a 32-bit integer.
bool isIntList(const Json* j);
// A decimal integer written as text ("-1", "12"), or nothing.
std::optional<int32_t> parseDecimal(std::string_view s);
std::optional<int32_t> decimalOf(const Json* j);

}  // namespace domino
