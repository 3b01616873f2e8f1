#include "net/wire/wire_json.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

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

// RapidJSON's tokenizer (far quicker than nlohmann's) feeding a sink: the
// tree as nlohmann's own parser builds it, or a scan that keeps only a few
// members. Numbers come as their text and are read as nlohmann reads them:
// an integer without a sign is unsigned, one with a minus signed, either one
// too large for 64 bits a float; a float must be finite.
class TreeSink {
  public:
    static constexpr bool kKeepsNumbers = true;
    explicit TreeSink(TreeBuilder& tree) : tree_(tree) {}
    bool null() { return tree_.value(Json(nullptr)); }
    bool boolean(bool b) { return tree_.value(Json(b)); }
    bool signedNumber(std::int64_t v) { return tree_.value(Json(v)); }
    bool unsignedNumber(std::uint64_t v) { return tree_.value(Json(v)); }
    bool floatNumber(double v) { return tree_.value(Json(v)); }
    bool text(const char* s, std::size_t n) { return tree_.value(Json(std::string(s, n))); }
    bool key(const char* s, std::size_t n) { return tree_.key(std::string(s, n)); }
    bool startObject() { return tree_.startObject(); }
    bool endObject() { return tree_.endObject(); }
    bool startArray() { return tree_.startArray(); }
    bool endArray() { return tree_.endArray(); }

  private:
    TreeBuilder& tree_;
};

template <class Sink>
class Tokens : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Tokens<Sink>> {
  public:
    explicit Tokens(Sink& sink) : sink_(sink) {}
    bool Null() { return sink_.null(); }
    bool Bool(bool b) { return sink_.boolean(b); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        // A sink that drops numbers needs only the refusal of one that is
        // not finite, and a number without an exponent of fewer than 300
        // digits always is (at most some 1e300).
        if constexpr (!Sink::kKeepsNumbers)
            if (n < 300 && std::memchr(s, 'e', n) == nullptr && std::memchr(s, 'E', n) == nullptr)
                return sink_.floatNumber(0);
        text_.assign(s, n);
        const bool integral = text_.find_first_of(".eE") == std::string::npos;
        if (integral) {
            errno = 0;
            char* end = nullptr;
            if (text_[0] == '-') {
                const long long v = std::strtoll(text_.c_str(), &end, 10);
                if (errno == 0) return sink_.signedNumber(static_cast<std::int64_t>(v));
            } else {
                const unsigned long long v = std::strtoull(text_.c_str(), &end, 10);
                if (errno == 0) return sink_.unsignedNumber(static_cast<std::uint64_t>(v));
            }
        }
        const double v = std::strtod(text_.c_str(), nullptr);
        if (!std::isfinite(v)) return false;
        return sink_.floatNumber(v);
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (holdsSurrogate(s, n)) return false;
        return sink_.text(s, n);
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (holdsSurrogate(s, n)) return false;
        return sink_.key(s, n);
    }
    bool StartObject() { return sink_.startObject(); }
    bool EndObject(rapidjson::SizeType) { return sink_.endObject(); }
    bool StartArray() { return sink_.startArray(); }
    bool EndArray(rapidjson::SizeType) { return sink_.endArray(); }

  private:
    Sink& sink_;
    std::string text_;
};

// The scan: the nesting bounded as the tree bounds it, and the texts of the
// wanted members of the outermost object (a name given twice: its last
// value, as in the tree, and nothing when that one is not a text).
class ScanSink {
  public:
    ScanSink(std::span<const std::string_view> names, std::span<std::optional<std::string>> values)
        : names_(names), values_(values) {}
    static constexpr bool kKeepsNumbers = false;  // numbers are dropped
    bool tooDeep = false;
    bool rootIsObject = false;

    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool signedNumber(std::int64_t) { return scalar(); }
    bool unsignedNumber(std::uint64_t) { return scalar(); }
    bool floatNumber(double) { return scalar(); }
    bool text(const char* s, std::size_t n) {
        if (depth_ == 1 && wanted_ >= 0) values_[static_cast<std::size_t>(wanted_)].emplace(s, n);
        wanted_ = -1;
        return true;
    }
    bool key(const char* s, std::size_t n) {
        wanted_ = -1;
        if (depth_ != 1) return true;
        const std::string_view k(s, n);
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == k) {
                wanted_ = static_cast<int>(i);
                values_[i].reset();
            }
        return true;
    }
    bool startObject() {
        if (depth_ == 0) rootIsObject = true;
        return enter();
    }
    int depth() const { return depth_; }
    bool endObject() { return leave(); }
    bool startArray() { return enter(); }
    bool endArray() { return leave(); }

  private:
    bool scalar() {
        wanted_ = -1;
        return true;
    }
    bool enter() {
        wanted_ = -1;
        if (depth_ >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        ++depth_;
        return true;
    }
    bool leave() {
        --depth_;
        wanted_ = -1;
        return true;
    }
    std::span<const std::string_view> names_;
    std::span<std::optional<std::string>> values_;
    int depth_ = 0;
    int wanted_ = -1;  // the wanted member whose value comes next
};

// The tokens of the text, flat, for the records' own readers: the nesting
// bounded as the tree bounds it.
class TokenSink {
  public:
    static constexpr bool kKeepsNumbers = true;
    explicit TokenSink(WireTokens& out) : out_(out) {}
    bool tooDeep = false;
    bool rootIsObject = false;

    bool null() { return add(WireToken::Kind::Null); }
    bool boolean(bool b) { return add(b ? WireToken::Kind::True : WireToken::Kind::False); }
    bool signedNumber(std::int64_t v) {
        out_.tokens.emplace_back().kind = WireToken::Kind::Signed;
        out_.tokens.back().i = v;
        return true;
    }
    bool unsignedNumber(std::uint64_t v) {
        out_.tokens.emplace_back().kind = WireToken::Kind::Unsigned;
        out_.tokens.back().u = v;
        return true;
    }
    bool floatNumber(double v) {
        out_.tokens.emplace_back().kind = WireToken::Kind::Float;
        out_.tokens.back().d = v;
        return true;
    }
    bool text(const char* s, std::size_t n) { return textual(WireToken::Kind::Text, s, n); }
    bool key(const char* s, std::size_t n) { return textual(WireToken::Kind::Key, s, n); }
    bool startObject() {
        if (out_.tokens.empty()) rootIsObject = true;
        return enter(WireToken::Kind::Object);
    }
    bool endObject() { return leave(); }
    bool startArray() { return enter(WireToken::Kind::Array); }
    bool endArray() { return leave(); }

  private:
    bool add(WireToken::Kind k) {
        out_.tokens.emplace_back().kind = k;
        return true;
    }
    bool textual(WireToken::Kind k, const char* s, std::size_t n) {
        WireToken& t = out_.tokens.emplace_back();
        t.kind = k;
        t.from = static_cast<std::uint32_t>(out_.texts.size());
        t.size = static_cast<std::uint32_t>(n);
        out_.texts.append(s, n);
        return true;
    }
    bool enter(WireToken::Kind k) {
        if (open_.size() >= static_cast<std::size_t>(kMaxDepth)) {
            tooDeep = true;
            return false;
        }
        open_.push_back(static_cast<std::uint32_t>(out_.tokens.size()));
        return add(k);
    }
    bool leave() {
        out_.tokens[open_.back()].size = static_cast<std::uint32_t>(out_.tokens.size());
        open_.pop_back();
        return add(WireToken::Kind::End);
    }
    WireTokens& out_;
    std::vector<std::uint32_t> open_;
};

// Runs the tokenizer over `text` as parseObject reads it; a sink that
// wants to know where it is in the text is told the stream.
template <class Sink>
bool tokenize(std::string_view text, Sink& sink, Utf8 utf8) {
    Tokens<Sink> tokens(sink);
    // A byte-order mark may lead the text, as nlohmann's reader allows.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    rapidjson::MemoryStream bytes(text.data(), text.size());
    if constexpr (requires { sink.stream; }) sink.stream = &bytes;
    rapidjson::Reader reader;
    constexpr unsigned kFlags =
        rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    // A NUL byte outside a text ends the input, for both tokenizers.
    if (utf8 == Utf8::Checked) return !reader.Parse<kFlags>(bytes, tokens).IsError();
    return !reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(bytes, tokens).IsError();
}

// The scan of `text` through `sink`: why it refuses it (the values reset
// then), or None.
template <class Sink>
ParseRefusal scanWith(std::string_view text, Sink& sink,
                      std::span<std::optional<std::string>> values, Utf8 utf8) {
    const bool ok = tokenize(text, sink, utf8);
    ParseRefusal r = ParseRefusal::None;
    if (sink.tooDeep)
        r = ParseRefusal::TooDeep;
    else if (!ok)
        r = ParseRefusal::NotJson;
    else if (!sink.rootIsObject)
        r = ParseRefusal::NotObject;
    if (r != ParseRefusal::None)
        for (auto& v : values) v.reset();
    return r;
}

}  // namespace

// The scan, and the outermost members as they lie in the text: told the
// stream, it knows where a text value ended (its closing quote was the last
// byte read).
class ShapeSink : public ScanSink {
  public:
    ShapeSink(std::string_view text, std::span<const std::string_view> names,
              std::span<std::optional<std::string>> values, ObjectShape& shape)
        : ScanSink(names, values), base_(text.data()), shape_(shape) {}
    const rapidjson::MemoryStream* stream = nullptr;

    bool null() { return other() && ScanSink::null(); }
    bool boolean(bool b) { return other() && ScanSink::boolean(b); }
    bool signedNumber(std::int64_t v) { return other() && ScanSink::signedNumber(v); }
    bool unsignedNumber(std::uint64_t v) { return other() && ScanSink::unsignedNumber(v); }
    bool floatNumber(double v) { return other() && ScanSink::floatNumber(v); }
    bool text(const char* s, std::size_t n) {
        if (pending_) {
            pending_ = false;
            ObjectShape::Member& m = shape_.members_.back();
            // The raw bytes end before the closing quote; they are the text
            // itself when they hold no escape.
            const std::size_t end = stream->Tell() - 1;
            bool plain =
                end > n && base_[end - n - 1] == '"' && std::memcmp(base_ + end - n, s, n) == 0;
            for (std::size_t i = 0; plain && i < n; ++i)
                plain = s[i] >= 0x20 && s[i] < 0x7f && s[i] != '"' && s[i] != '\\';
            if (plain) {
                m.kind = ObjectShape::Member::Kind::Variable;
                m.from = end - n;
                m.to = end;
            } else {
                m.kind = ObjectShape::Member::Kind::Fixed;
                m.value.assign(s, n);
            }
        }
        return ScanSink::text(s, n);
    }
    bool key(const char* s, std::size_t n) {
        if (depth() == 1) {
            shape_.members_.emplace_back().key.assign(s, n);
            pending_ = true;
        }
        return ScanSink::key(s, n);
    }
    bool startObject() { return other() && ScanSink::startObject(); }
    bool startArray() { return other() && ScanSink::startArray(); }

  private:
    bool other() {
        pending_ = false;
        return true;
    }
    const char* base_;
    ObjectShape& shape_;
    bool pending_ = false;  // the last outermost key's value comes next
};

ParseRefusal ObjectShape::scan(std::string_view text, std::span<const std::string_view> names,
                               std::span<std::optional<std::string>> values,
                               std::optional<ObjectShape>& shape, std::size_t maxBytes, Utf8 utf8) {
    shape.reset();
    for (auto& v : values) v.reset();
    if (text.size() > maxBytes) return ParseRefusal::TooLarge;
    ObjectShape made;
    // The positions count from the text as the tokenizer reads it, without
    // a leading byte-order mark.
    const std::size_t mark = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    ShapeSink sink(text.substr(mark), names, values, made);
    const ParseRefusal r = scanWith(text, sink, values, utf8);
    if (r != ParseRefusal::None) return r;
    for (Member& m : made.members_) {
        m.from += mark;
        m.to += mark;
    }
    made.text_ = std::string(text);
    shape = std::move(made);
    return r;
}

bool ObjectShape::rescan(std::string_view text, std::span<const std::string_view> names,
                         std::span<std::optional<std::string>> values, std::size_t maxBytes) const {
    if (text.size() > maxBytes) return false;
    // The changing texts in order, each as it lies in `text`.
    std::array<std::string_view, 64> found;
    std::size_t at = 0, was = 0, k = 0;
    for (const Member& m : members_) {
        if (m.kind != Member::Kind::Variable) continue;
        if (k == found.size()) return false;
        const std::size_t same = m.from - was;
        if (text.size() - at < same || std::memcmp(text.data() + at, text_.data() + was, same) != 0)
            return false;
        at += same;
        const std::size_t start = at;
        for (; at < text.size() && text[at] != '"'; ++at) {
            const char c = text[at];
            if (c < 0x20 || c >= 0x7f || c == '\\') return false;
        }
        if (at == text.size()) return false;
        found[k++] = text.substr(start, at - start);
        was = m.to;
    }
    const std::size_t rest = text_.size() - was;
    if (text.size() - at != rest || std::memcmp(text.data() + at, text_.data() + was, rest) != 0)
        return false;
    for (auto& v : values) v.reset();
    k = 0;
    for (const Member& m : members_) {
        const std::string_view value =
            m.kind == Member::Kind::Variable ? found[k++] : std::string_view(m.value);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == m.key) {
                if (m.kind == Member::Kind::Other)
                    values[i].reset();
                else
                    values[i].emplace(value);
            }
    }
    return true;
}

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

ParsedObject parseObject(std::string_view text, std::size_t maxBytes, Utf8 utf8) {
    ParsedObject out;
    if (text.size() > maxBytes) {
        out.refusal = ParseRefusal::TooLarge;
        return out;
    }
    TreeBuilder builder;
    TreeSink sink(builder);
    const bool ok = tokenize(text, sink, utf8);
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

ParseRefusal scanObject(std::string_view text, std::span<const std::string_view> names,
                        std::span<std::optional<std::string>> values, std::size_t maxBytes,
                        Utf8 utf8) {
    for (auto& v : values) v.reset();
    if (text.size() > maxBytes) return ParseRefusal::TooLarge;
    ScanSink sink(names, values);
    return scanWith(text, sink, values, utf8);
}

namespace {

// The tokens of a received text, read by hand: every text is scanned once
// and copied once, and most numbers are read as they are scanned, where
// RapidJSON's reader handles each byte through its own buffer. It takes and
// refuses exactly what the RapidJSON reader above takes and refuses (the
// tests hold the two against each other, and that one against nlohmann's):
// a NUL byte outside a text ends the input, a text holds no control
// character and no surrogate, and a number RapidJSON reads in a way of its
// own (an exponent, or more digits than 64 bits surely hold) is handed to it.
class Lexer {
  public:
    Lexer(std::string_view text, WireTokens& out, Utf8 utf8)
        : p_(text.data()),
          end_(text.data() + text.size()),
          out_(out),
          check_(utf8 == Utf8::Check),
          stops_(check_ ? kStops[1].data() : kStops[0].data()) {}

    ParseRefusal run() {
        ws();
        if (!value()) return refusal();
        for (;;) {
            if (open_.empty()) {
                ws();
                if (peek() != '\0') return ParseRefusal::NotJson;
                return out_.tokens.front().kind == WireToken::Kind::Object
                           ? ParseRefusal::None
                           : ParseRefusal::NotObject;
            }
            ws();
            const bool object = out_.tokens[open_.back()].kind == WireToken::Kind::Object;
            const char c = peek();
            if (c == (object ? '}' : ']')) {
                ++p_;
                close();
                continue;
            }
            if (c != ',') return ParseRefusal::NotJson;
            ++p_;
            ws();
            if (object && !member()) return refusal();
            if (!object && !value()) return refusal();
        }
    }

  private:
    ParseRefusal refusal() const {
        return tooDeep_ ? ParseRefusal::TooDeep : ParseRefusal::NotJson;
    }
    char peek() const { return p_ == end_ ? '\0' : *p_; }
    void ws() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    WireToken& add(WireToken::Kind k) {
        WireToken& t = out_.tokens.emplace_back();
        t.kind = k;
        return t;
    }
    // A key and its value; the key's quote is next.
    bool member() {
        if (peek() != '"' || !text(WireToken::Kind::Key)) return false;
        ws();
        if (peek() != ':') return false;
        ++p_;
        ws();
        return value();
    }
    // One value; an object or array is opened (with its first member or
    // element read) and left open.
    bool value() {
        switch (peek()) {
            case '{':
            case '[': {
                const bool object = *p_ == '{';
                ++p_;
                if (open_.size() >= static_cast<std::size_t>(kMaxDepth)) {
                    tooDeep_ = true;
                    return false;
                }
                open_.push_back(static_cast<std::uint32_t>(out_.tokens.size()));
                add(object ? WireToken::Kind::Object : WireToken::Kind::Array);
                ws();
                if (peek() == (object ? '}' : ']')) {
                    ++p_;
                    close();
                    return true;
                }
                return object ? member() : value();
            }
            case '"':
                return text(WireToken::Kind::Text);
            case 't':
                return word("true", WireToken::Kind::True);
            case 'f':
                return word("false", WireToken::Kind::False);
            case 'n':
                return word("null", WireToken::Kind::Null);
            default:
                return number();
        }
    }
    void close() {
        out_.tokens[open_.back()].size = static_cast<std::uint32_t>(out_.tokens.size());
        open_.pop_back();
        add(WireToken::Kind::End);
    }
    bool word(std::string_view w, WireToken::Kind k) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()))
            return false;
        p_ += w.size();
        add(k);
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    bool number() {
        const char* const start = p_;
        const char* q = p_;
        if (q != end_ && *q == '-') ++q;
        if (q == end_ || !digit(*q)) return false;
        const char* const digits = q;
        if (*q == '0')
            ++q;
        else
            while (q != end_ && digit(*q)) ++q;
        const std::size_t intDigits = static_cast<std::size_t>(q - digits);
        bool fraction = false, exponent = false;
        if (q != end_ && *q == '.') {
            ++q;
            if (q == end_ || !digit(*q)) return false;
            while (q != end_ && digit(*q)) ++q;
            fraction = true;
        }
        if (q != end_ && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q != end_ && (*q == '+' || *q == '-')) ++q;
            if (q == end_ || !digit(*q)) return false;
            while (q != end_ && digit(*q)) ++q;
            exponent = true;
        }
        p_ = q;
        if (exponent || intDigits > 18) {
            // RapidJSON's own bounds on large numbers and exponents decide.
            TokenSink sink(out_);
            return tokenize(std::string_view(start, static_cast<std::size_t>(q - start)), sink,
                            Utf8::Checked);
        }
        if (fraction) {
            char buf[64];
            const std::size_t n = static_cast<std::size_t>(q - start);
            if (n >= sizeof buf) {
                TokenSink sink(out_);
                return tokenize(std::string_view(start, n), sink, Utf8::Checked);
            }
            std::memcpy(buf, start, n);
            buf[n] = '\0';
            add(WireToken::Kind::Float).d = std::strtod(buf, nullptr);
            return true;
        }
        std::uint64_t v = 0;
        for (const char* d = digits; d != q; ++d) v = v * 10 + static_cast<std::uint64_t>(*d - '0');
        if (*start == '-')
            add(WireToken::Kind::Signed).i = -static_cast<std::int64_t>(v);
        else
            add(WireToken::Kind::Unsigned).u = v;
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Four hex digits after "\u"; -1 when they are not.
    int unit() {
        if (end_ - p_ < 4) return -1;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(p_[i]);
            if (h < 0) return -1;
            v = v * 16 + h;
        }
        p_ += 4;
        return v;
    }
    // The bytes of one character of UTF-8 at p_ (its first byte 0x80 or
    // more): how many, or 0 when they are no character.
    std::size_t character() const {
        const auto b = [&](std::ptrdiff_t i) {
            return p_ + i < end_ ? static_cast<unsigned char>(p_[i]) : 0u;
        };
        const unsigned c0 = b(0);
        const auto cont = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return b(i) >= lo && b(i) <= hi;
        };
        if (c0 >= 0xC2 && c0 <= 0xDF) return cont(1) ? 2 : 0;
        if (c0 == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
        if ((c0 >= 0xE1 && c0 <= 0xEC) || c0 == 0xEE || c0 == 0xEF)
            return cont(1) && cont(2) ? 3 : 0;
        if (c0 == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c0 == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        if (c0 >= 0xF1 && c0 <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (c0 == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }
    void put(std::string& o, std::uint32_t cp) {
        if (cp < 0x80) {
            o += static_cast<char>(cp);
        } else if (cp < 0x800) {
            o += static_cast<char>(0xC0 | (cp >> 6));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            o += static_cast<char>(0xE0 | (cp >> 12));
            o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            o += static_cast<char>(0xF0 | (cp >> 18));
            o += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // A text or key; its quote is next.
    bool text(WireToken::Kind k) {
        ++p_;
        std::string& o = out_.texts;
        const std::size_t from = o.size();
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && !stops_[static_cast<unsigned char>(*p_)]) ++p_;
            o.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                break;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const std::size_t n = character();
                if (n == 0) return false;
                o.append(p_, n);
                p_ += n;
                continue;
            }
            // An escape.
            ++p_;
            if (p_ == end_) return false;
            const char e = *p_++;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    o += e;
                    break;
                case 'b':
                    o += '\b';
                    break;
                case 'f':
                    o += '\f';
                    break;
                case 'n':
                    o += '\n';
                    break;
                case 'r':
                    o += '\r';
                    break;
                case 't':
                    o += '\t';
                    break;
                case 'u': {
                    int cp = unit();
                    if (cp < 0) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone low surrogate
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        const int low = unit();
                        if (low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    put(o, static_cast<std::uint32_t>(cp));
                    break;
                }
                default:
                    return false;
            }
        }
        const std::size_t n = o.size() - from;
        // Unchecked bytes may still hold a surrogate, as the other reader
        // finds it.
        if (!check_ && holdsSurrogate(o.data() + from, n)) return false;
        WireToken& t = add(k);
        t.from = static_cast<std::uint32_t>(from);
        t.size = static_cast<std::uint32_t>(n);
        return true;
    }

    // The bytes that end a plain run of a text: a control character, a
    // quote, a backslash, and where they are checked the bytes of UTF-8.
    static constexpr std::array<std::array<bool, 256>, 2> kStops = [] {
        std::array<std::array<bool, 256>, 2> t{};
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 256; ++c)
                t[k][c] = c < 0x20 || c == '"' || c == '\\' || (k && c >= 0x80);
        return t;
    }();

    const char* p_;
    const char* const end_;
    WireTokens& out_;
    const bool check_;
    const bool* const stops_;
    bool tooDeep_ = false;
    std::vector<std::uint32_t> open_;
};

}  // namespace

namespace {

// Empties `out` for the tokens of `text`; false when the text is too large.
bool startTokens(std::string_view text, WireTokens& out, std::size_t maxBytes) {
    out.tokens.clear();
    out.texts.clear();
    if (text.size() > maxBytes) return false;
    // Texts never take more bytes than they had in the text.
    out.texts.reserve(text.size());
    return true;
}

}  // namespace

ParseRefusal tokenizeObject(std::string_view text, WireTokens& out, std::size_t maxBytes,
                            Utf8 utf8) {
    if (!startTokens(text, out, maxBytes)) return ParseRefusal::TooLarge;
    // A byte-order mark may lead the text, as nlohmann's reader allows.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return Lexer(text, out, utf8).run();
}

ParseRefusal tokenizeWithRapidJson(std::string_view text, WireTokens& out, std::size_t maxBytes,
                                   Utf8 utf8) {
    if (!startTokens(text, out, maxBytes)) return ParseRefusal::TooLarge;
    TokenSink sink(out);
    const bool ok = tokenize(text, sink, utf8);
    if (sink.tooDeep) return ParseRefusal::TooDeep;
    if (!ok) return ParseRefusal::NotJson;
    if (!sink.rootIsObject) return ParseRefusal::NotObject;
    return ParseRefusal::None;
}

WireTokens& threadWireTokens() {
    thread_local WireTokens tokens;
    return tokens;
}

void releaseLargeWireTokens(WireTokens& t) {
    // A few thousand tokens make a message; a hostile megabyte is not kept.
    if (t.tokens.capacity() > 16384) std::vector<WireToken>().swap(t.tokens);
    if (t.texts.capacity() > 65536) std::string().swap(t.texts);
}

void appendText(std::string& out, std::string_view s) {
    for (unsigned char ch : s)
        if (ch < 0x20 || ch >= 0x7f || ch == '"' || ch == '\\') {
            // Escapes and the replacement of bad bytes as the tree writes them.
            out += dumpCompact(Json(std::string(s)));
            return;
        }
    out += '"';
    out += s;
    out += '"';
}

void appendWire(std::string& out, int64_t v) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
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
