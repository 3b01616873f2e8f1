// Reading a received text reads it exactly as nlohmann's own parser does:
// the same texts refused, and of those taken the same tree, down to whether
// a number is unsigned, signed or a float. Only the bounds differ, and they
// are tested with the records.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "net/wire/container.h"
#include "net/wire/wire_json.h"
#include "text_edits.h"

namespace domino {
namespace {

// Same JSON type at every node and the same values.
::testing::AssertionResult sameTree(const Json& a, const Json& b, const std::string& at = "") {
    // The types are compared first because nlohmann's == converts between kinds of number: 1 and
    // 1.0 are equal to it, and so are a signed and an unsigned 1.
    if (a.type() != b.type())
        return ::testing::AssertionFailure()
               << "at '" << at << "': " << a.type_name() << " against " << b.type_name();
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "at '" << at << "': size";
        // Both objects are walked in step, which the equal sizes make possible without running
        // past the end of b. The keys must therefore also come in the same order.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key())
                return ::testing::AssertionFailure() << "at '" << at << "': key " << ia.key();
            // The path grows with each level, so a difference in the second element of "n" is
            // reported at '/n/1'.
            if (auto r = sameTree(ia.value(), ib.value(), at + "/" + ia.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "at '" << at << "': size";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = sameTree(a[i], b[i], at + "/" + std::to_string(i)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    // Only leaves get here, with equal types. A float -0.0 equals 0.0 in this comparison, so a
    // lost sign would not show in the trees.
    if (a != b) return ::testing::AssertionFailure() << "at '" << at << "': value";
    return ::testing::AssertionSuccess();
}

// The tokens of the hand-written tokenizer against those of RapidJSON's
// reader: the same refusal, and the same tokens down to their bits.
::testing::AssertionResult sameTokens(const std::string& text, Utf8 utf8) {
    WireTokens a, b;
    const ParseRefusal ra = tokenizeObject(text, a, kMaxFrameBytes, utf8);
    const ParseRefusal rb = tokenizeWithRapidJson(text, b, kMaxFrameBytes, utf8);
    // The reason for the refusal must match too, not just the fact that both refused.
    if (ra != rb)
        return ::testing::AssertionFailure() << "tokens refused as '" << describe(ra)
                                             << "', RapidJSON's as '" << describe(rb) << "'";
    // Once both have refused for the same reason, whatever tokens they had gathered by then are
    // not compared.
    if (ra != ParseRefusal::None) return ::testing::AssertionSuccess();
    if (a.tokens.size() != b.tokens.size())
        return ::testing::AssertionFailure() << "a number of tokens of " << a.tokens.size()
                                             << ", RapidJSON's " << b.tokens.size();
    for (std::size_t i = 0; i < a.tokens.size(); ++i) {
        const WireToken &x = a.tokens[i], &y = b.tokens[i];
        // Which fields of a token are compared depends on its kind: keys and texts by their
        // characters, objects and arrays by size, and the others, numbers among them, by u.
        const bool textual = x.kind == WireToken::Kind::Text || x.kind == WireToken::Kind::Key;
        const bool nested = x.kind == WireToken::Kind::Object || x.kind == WireToken::Kind::Array;
        // Texts are compared through the slices they point to, not by their offsets, so the two
        // tokenizers may lay out their text storage differently. The kinds are compared first,
        // since the other conditions look only at the kind of x.
        const bool same =
            x.kind == y.kind && (!nested || x.size == y.size) &&
            (nested || textual || x.u == y.u) &&
            (!textual || a.texts.substr(x.from, x.size) == b.texts.substr(y.from, y.size));
        if (!same) return ::testing::AssertionFailure() << "token " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// What nlohmann's parser makes of a text, in parseObject's terms.
::testing::AssertionResult readsAsNlohmannDoes(const std::string& text) {
    // The two tokenizers must agree in both modes, so also on broken UTF-8 that goes unchecked.
    for (const Utf8 utf8 : {Utf8::Check, Utf8::Checked})
        if (auto r = sameTokens(text, utf8); !r) return r;
    const ParsedObject ours = parseObject(text);
    const Json theirs = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    // nlohmann takes any JSON value, while parseObject wants an object. So "{,}" is expected to be
    // NotJson, and "[]" or "3", which are good JSON, NotObject.
    const ParseRefusal expected = theirs.is_discarded() ? ParseRefusal::NotJson
                                  : !theirs.is_object() ? ParseRefusal::NotObject
                                                        : ParseRefusal::None;
    if (ours.refusal != expected)
        return ::testing::AssertionFailure() << "refusal '" << describe(ours.refusal)
                                             << "', nlohmann: '" << describe(expected) << "'";
    if (expected == ParseRefusal::None) {
        if (auto r = sameTree(*ours.value, theirs); !r) return r;
        // A text already known to be valid UTF-8 reads the same without the
        // reader's own check.
        const ParsedObject unchecked = parseObject(text, kMaxFrameBytes, Utf8::Checked);
        if (!unchecked.value) return ::testing::AssertionFailure() << "refused unchecked";
        return sameTree(*unchecked.value, theirs);
    }
    // Only NotObject gets past the first condition here, as None has returned above. NotJson is
    // left out because a text may be refused just for its UTF-8, and without the check such a text
    // can be taken.
    if (expected != ParseRefusal::NotJson &&
        parseObject(text, kMaxFrameBytes, Utf8::Checked).refusal != expected)
        return ::testing::AssertionFailure() << "refused otherwise unchecked";
    return ::testing::AssertionSuccess();
}

TEST(WireParse, TheEdgesOfTheGrammarReadAsNlohmannReadsThem) {
    // Many entries sit on either side of a border. 18446744073709551615 is the largest unsigned
    // 64-bit number and the next one becomes a float, as does the one below -9223372036854775808.
    // In UTF-8, ED 9F BF is the last character before the surrogates and ED A0 80 the first
    // surrogate, while F4 8F BF BF is U+10FFFF and F4 90 80 80 lies beyond it. The texts with a
    // NUL byte are given a length, since a plain literal would end there.
    const std::vector<std::string> texts = {
        // numbers
        R"({"a":0,"b":-0,"c":7,"d":-7,"e":0.0,"f":-0.0,"g":1.5E+2,"h":2e-3})",
        R"({"a":18446744073709551615,"b":18446744073709551616})",
        R"({"a":-9223372036854775808,"b":-9223372036854775809})",
        R"({"a":123456789012345678901234567890})", R"({"a":1e400})", R"({"a":-1e400})",
        R"({"a":1e-400})", R"({"a":01})", R"({"a":.5})", R"({"a":1.})", R"({"a":1e})",
        R"({"a":+1})", R"({"a":-})", R"({"a":NaN})", R"({"a":Infinity})", R"({"a":0x10})",
        // strings and escapes
        R"({"a":"\uD83D\uDE00","b":"\u00e9\n\t\"\\\/","c":"\u0000"})", R"({"a":"\uDC00"})",
        R"({"a":"\uD800"})", R"({"a":"\uD800\u0041"})", R"({"a":"\uD800\uD800"})", R"({"a":"\x"})",
        R"({"a":"\u12"})", R"({"\uDC00":1})", "{\"a\":\"\xC3\xA9\xF0\x9F\x98\x80\"}",
        "{\"a\":\"\xC0\x80\"}", "{\"a\":\"\xC1\xBF\"}", "{\"a\":\"\xE0\x80\x80\"}",
        "{\"a\":\"\xED\xA0\x80\"}", "{\"a\":\"\xED\x9F\xBF\"}", "{\"a\":\"\xF0\x80\x80\x80\"}",
        "{\"a\":\"\xF4\x8F\xBF\xBF\"}", "{\"a\":\"\xF4\x90\x80\x80\"}",
        "{\"a\":\"\xF5\x80\x80\x80\"}", "{\"a\":\"\xFF\"}", "{\"a\":\"\xC3\"}", "{\"a\":\"\x7F\"}",
        "{\"a\":\"\x01\"}", "{\"a\":\"\t\"}", "{\"\xFF\":1}",
        // structure
        R"({"a":1,"b":2,"a":3})", R"({})", R"( { "a" : [ ] , "b" : { } } )", "{}\n\r\t ", "{} x",
        std::string("{}\0", 3), std::string("{}\0x", 4), std::string("{\"a\":\0}", 7), "{,}",
        R"({"a":1,})", R"({"a":[1,]})", R"({"a" 1})", R"({"a":1 "b":2})", R"({a:1})", R"({'a':1})",
        "/*c*/{}", "{}//c", R"({"a":tru})", R"({"a":nul})", R"({"a":true,"b":false,"c":null})",
        "\xEF\xBB\xBF{}", "\xEF\xBB{}", "[]", "3", "\"x\"", "null", "", " ", "{", "}", "{}{}",
        "{}]"};
    // EXPECT lets the loop go on, so one run lists every text that is read differently. The index
    // helps to find those whose bytes don't print.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(readsAsNlohmannDoes(texts[i])) << "text " << i << ": " << texts[i];
}

// Where RapidJSON's reader has bounds of its own (large numbers, exponents)
// and where a text's bytes go unchecked, the hand-written tokenizer follows
// it.
TEST(WireParse, TheHandWrittenTokenizerTakesAndRefusesWhatRapidJsonDoes) {
    // No entry states an outcome, since only agreement with RapidJSON counts. The numbers lie
    // around the largest double, about 1.8e308: 1e308 fits and 1e309 doesn't, while 0.0001e310 has
    // a larger exponent but is only 1e306. Others have more digits than a 64-bit integer or a
    // double can hold.
    const std::vector<std::string> texts = {
        R"({"a":0e400})",
        R"({"a":1e309})",
        R"({"a":1e308})",
        R"({"a":0.0001e310})",
        R"({"a":1.5e-400})",
        R"({"a":1e-2147483649})",
        R"({"a":123456789012345678})",
        R"({"a":1234567890123456789})",
        R"({"a":-1234567890123456789})",
        R"({"a":9223372036854775807,"b":-9223372036854775808,"c":-9223372036854775809})",
        R"({"a":18446744073709551615,"b":18446744073709551616,"c":99999999999999999999})",
        "{\"a\":" + std::string(309, '9') + "}",
        "{\"a\":" + std::string(310, '9') + ".5}",
        "{\"a\":0." + std::string(80, '1') + "}",
        "{\"a\":-0." + std::string(40, '0') + "1}",
        R"({"a":123456789012345678.25})",
        R"({"a":1E+2,"b":1e-0,"c":-0e0,"d":0.5E5})",
        R"({"a":-0,"b":[-0.0,0,1,-1]})",
        R"({"a":1e})",
        R"({"a":1e+})",
        R"({"a":-.5})",
        R"({"a":"\uD800\u0041"})",
        R"({"a":"\uDBFF\uDFFF","b":"\uD7FF\uE000"})",
        R"({"a":"\ud83d\ude00\u00E9\u0000"})",
        R"({"a":"\uD800\"})",
        R"({"a":"\uD800)",
        "{\"a\":\"\xED\\u00e9\"}",
        "{\"a\":\"\xED\xA0\x80\"}",
        "{\"a\":\"\xED\x9F\x80\"}",
        "{\"a\":\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"}",
        "{\"a\":\"\xE0\xA0\"}",
        "{\"a\":\"\x80\"}",
        "{\"\xED\xB0\x80\":1}",
        std::string("{\"a\":\"\0\"}", 8),
        std::string("{\"a\":1\0}", 8),
        std::string("{\"a\":1}\0}", 9),
        std::string("{\"a\":tr\0ue}", 11),
        R"({"a":truex})",
        R"({"a":nulll})",
        R"({"a":[1 2]})",
        R"({"a":[,1]})",
        R"({"a":{"b"}})",
        R"({"a":{"b":}})",
        "\xEF\xBB\xBF[]",
        "\xEF\xBB\xBF",
        " \t\r\n{ \t\r\n} \t\r\n",
        "\x0B{}",
        "{}\x0C"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (const Utf8 utf8 : {Utf8::Check, Utf8::Checked})
            EXPECT_TRUE(sameTokens(texts[i], utf8)) << "text " << i << ": " << texts[i];
}

TEST(WireParse, MutatedMessagesReadAsNlohmannReadsThem) {
    Container c;
    c.reset();
    c.cmd = "gUpdate";
    // The two-byte character gives the edits a chance to break the UTF-8 by changing or dropping
    // half of it.
    c.player = "Ana \xC3\xA9";
    c.hand = std::vector<int32_t>{3, -1, 27};
    const std::vector<std::string> seeds = {
        c.write(),
        R"({"cmd":"pAlert","message":"\u00e9 \uD83D\uDE00","n":[-0,1e5,2.5,18446744073709551615]})"};
    // Mostly bytes that mean something to a JSON reader, with a few that start, continue or spoil
    // a UTF-8 sequence, so that an edit is likely to hit a rule of the grammar.
    const char interesting[] = {'{', '}', '[', ']', '"',  '\\',   ',',    ':',    '0',    '-', 'e',
                                '.', 'u', 'D', 'C', '\0', '\xED', '\xA0', '\xC0', '\xFF', ' '};
    // The seed is fixed and the standard defines the output of mt19937, so a mutation number in a
    // failure names the same text on the next run, as long as the seed messages stay the same.
    std::mt19937 rng(20251225);
    for (int i = 0; i < 1500; ++i) {
        std::string t = seeds[i % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 3);
        // The drops can empty a short text, and the remainder by its size below would then divide
        // by zero.
        for (int k = 0; k < edits && !t.empty(); ++k) {
            // Always below the size, as edit() needs: it writes to or erases the byte at this
            // position, and inserts before it.
            const std::size_t at = rng() % t.size();
            const char b = interesting[rng() % sizeof interesting];
            edit(t, at, b, rng);
        }
        ASSERT_TRUE(readsAsNlohmannDoes(t)) << "mutation " << i << ": " << t;
    }
}

// The scan without a tree refuses what the tree refuses, and of a text it
// takes gives each named member of the outermost object exactly when the
// tree holds a text there.
::testing::AssertionResult scansAsTheTreeReads(const std::string& text) {
    static constexpr std::string_view kNames[] = {"cmd", "csrf", "a"};
    std::array<std::optional<std::string>, 3> got;
    // A value from an earlier use must not survive. When the text is refused or has no "cmd" text,
    // the comparison at the end expects an empty slot here.
    got[0] = "left over";
    const ParseRefusal r = scanObject(text, kNames, got);
    const ParsedObject tree = parseObject(text);
    if (r != tree.refusal)
        return ::testing::AssertionFailure()
               << "refusal '" << describe(r) << "', the tree's '" << describe(tree.refusal) << "'";
    // A text the check takes reads the same without it.
    std::array<std::optional<std::string>, 3> unchecked;
    // As with the tree, NotJson is left out because the UTF-8 check alone may have caused it. Any
    // other outcome must be the same without the check, values included.
    if (tree.refusal != ParseRefusal::NotJson &&
        (scanObject(text, kNames, unchecked, kMaxFrameBytes, Utf8::Checked) != r ||
         unchecked != got))
        return ::testing::AssertionFailure() << "scanned otherwise unchecked";
    // The scan that keeps the text's shape scans alike, and has a shape
    // exactly when it takes the text.
    std::array<std::optional<std::string>, 3> shaped;
    std::optional<ObjectShape> shape;
    if (ObjectShape::scan(text, kNames, shaped, shape) != r || shaped != got ||
        shape.has_value() != (r == ParseRefusal::None))
        return ::testing::AssertionFailure() << "scanned otherwise with its shape";
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Stays empty when the tree was refused, the member is missing or its value is no text.
        // For {"cmd":"pAck","cmd":5} the tree holds 5, so the scan must give nothing although it
        // passed "pAck" on the way.
        std::optional<std::string> want;
        if (tree.value)
            if (const Json* m = member(*tree.value, kNames[i]); m && m->is_string())
                want = m->get<std::string>();
        if (got[i] != want)
            return ::testing::AssertionFailure()
                   << kNames[i] << ": '" << got[i].value_or("(none)") << "', the tree's '"
                   << want.value_or("(none)") << "'";
    }
    return ::testing::AssertionSuccess();
}

TEST(WireScan, ReadsTheNamedTextsAsTheTreeHoldsThem) {
    // Inside the outermost object these reach 16 and 17 levels of nesting, so a scan that counted
    // depth differently from the tree would show up here.
    const std::string deep15 = std::string(15, '[') + std::string(15, ']');
    const std::string deep16 = std::string(16, '[') + std::string(16, ']');
    const std::vector<std::string> texts = {
        R"({"cmd":"pAck","csrf":"t1","a":"x"})",
        R"({"cmd":"pAck","cmd":"gUpdate"})",  // the last one counts
        R"({"cmd":"pAck","cmd":5})",          // ... also when it is no text
        R"({"cmd":5,"cmd":"pAck"})",
        R"({"x":{"cmd":"pAck","csrf":"inner"}})",  // only the outermost object's
        R"({"x":[{"cmd":"pAck"}],"cmd":"pPong"})",
        R"({"cmd":["pAck"],"a":{"a":"b"}})",
        R"({"a":null,"cmd":true,"csrf":1.5})",
        R"({"a":"\u00e9\n\"q\"","csrf":"\uD83D\uDE00"})",
        R"({"a":"\uDC00"})",
        "{\"a\":\"\xC3\"}",
        "{\"a\":\"\xFF\"}",
        R"({"cmd":"pAck","n":1e400})",
        R"({"cmd":"pAck","n":18446744073709551616})",
        R"({"cmd":"pAck","n":-0.5E-3,"m":[1.25e2,-7]})",
        "{\"cmd\":\"pAck\",\"n\":" + std::string(299, '9') + "}",
        "{\"cmd\":\"pAck\",\"n\":" + std::string(299, '9') + ".5}",
        "{\"cmd\":\"pAck\",\"n\":-" + std::string(400, '9') + "}",  // beyond a double
        "{\"cmd\":\"pAck\",\"n\":" + std::string(400, '9') + ".0}",
        R"({"cmd":"pAck",})",
        R"(["cmd","pAck"])",
        R"("pAck")",
        "",
        "{} x",
        "\xEF\xBB\xBF{\"cmd\":\"pAck\"}",
        "{\"cmd\":\"pAck\",\"x\":" + deep15 + "}",
        "{\"cmd\":\"pAck\",\"x\":" + deep16 + "}",
        "{\"cmd\":\"pAck\",\"x\":" + deep16 + ",\"csrf\":\"t\"}"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(scansAsTheTreeReads(texts[i])) << "text " << i << ": " << texts[i];
    std::array<std::optional<std::string>, 1> one;
    static constexpr std::string_view kCmd[] = {"cmd"};
    // The text has 14 bytes and the limit is 8. The refusal must be TooLarge, and no value may be
    // given.
    EXPECT_EQ(scanObject(R"({"cmd":"pAck"})", kCmd, one, 8), ParseRefusal::TooLarge);
    EXPECT_FALSE(one[0]);
}

TEST(WireScan, MutatedAcknowledgementsScanAsTheTreeReadsThem) {
    Container c;
    c.reset();
    c.cmd = "pAck";
    c.csrf = "m1.123.abc";
    c.player = "Ana \xC3\xA9";
    const std::string seed = c.write();
    const char interesting[] = {'{', '}', '[', ']', '"', '\\', ',', ':', '0', 'e', '\xFF', ' '};
    std::mt19937 rng(20261225);
    for (int i = 0; i < 1000; ++i) {
        std::string t = seed;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < edits && !t.empty(); ++k) {
            const std::size_t at = rng() % t.size();
            const char b = interesting[rng() % sizeof interesting];
            // Replaces or drops a byte and never inserts one, so these texts are at most as long
            // as the seed.
            if (rng() % 2)
                t[at] = b;
            else
                t.erase(at, 1);
        }
        ASSERT_TRUE(scansAsTheTreeReads(t)) << "mutation " << i << ": " << t;
    }
}

// A player's acknowledgement, as every client sends it.
std::string acknowledgement(const std::string& player, const std::string& csrf) {
    Container c;
    // The fields not set below keep what reset() gives them, so two acknowledgements differ only
    // in the texts made from the arguments.
    c.reset();
    c.cmd = "pAck";
    c.player = player;
    // Made from the player, so another player changes two texts at once: "ana" gives "dana" here.
    c.ddupit = "d" + player;
    c.utidt = "t-0123";
    c.csrf = csrf;
    return c.write();
}

// Of a text with the shape of one scanned before, the names read as the scan
// reads them; a text of another shape is left to the scan.
TEST(WireScan, ATextOfAKnownShapeReadsAsItsScanWithoutTheTokenizer) {
    // acknowledgement() sets no "rules", so the comparisons also cover a name that was given no
    // value.
    static constexpr std::string_view kNames[] = {"cmd", "csrf", "ddupit", "player", "rules"};
    std::array<std::optional<std::string>, 5> first;
    std::optional<ObjectShape> shape;
    ASSERT_EQ(ObjectShape::scan(acknowledgement("ana", "m1.42.abc"), kNames, first, shape),
              ParseRefusal::None);
    // An ASSERT, since the shape is dereferenced for every case below.
    ASSERT_TRUE(shape);
    Container placed;
    placed.reset();
    placed.cmd = "pAck";
    // The command stays pAck and only a flag of the round state changes, so this text differs from
    // the known shape outside its texts.
    placed.gdata->tiles->at(3).placed = true;
    const std::string ack = acknowledgement("bob", "m1.43.def");
    struct Case {
        const char* what;
        std::string text;
        bool known;  // has the shape
    };
    // Texts may change in content and length, down to empty, and still have the shape. An escape,
    // a control character or a byte beyond ASCII inside a text rules it out, as does any change to
    // what stands between the texts.
    const Case cases[] = {
        {"another player and ticket", acknowledgement("bob", "m1.43.def"), true},
        {"longer texts", acknowledgement(std::string(40, 'b'), std::string(300, 'x')), true},
        {"empty texts", acknowledgement("", ""), true},
        {"a command that is no acknowledgement",
         [&] {
             std::string t = ack;
             // The command is a text like the others, so a longer one in its place keeps the
             // shape. It is for the caller to look at the command it gets.
             t.replace(t.find("pAck"), 4, "gUpdate");
             return t;
         }(),
         true},
        {"a text with an escape", acknowledgement("b\"ob", "t"), false},
        {"a text with a control character", acknowledgement("b\nob", "t"), false},
        {"a text beyond ASCII", acknowledgement("Jos\xC3\xA9", "t"), false},
        {"another round state", placed.write(), false},
        {"one byte less", ack.substr(0, ack.size() - 1), false},
        {"one member more", ack.substr(0, ack.size() - 1) + ",\"x\":1}", false},
        {"a quote opened inside a text",
         [&] {
             std::string t = ack;
             // Turns "csrf":"m1.43.def" into "csrf":"m1","x", with the old closing quote now
             // ending x. A rescan that only looked for the next quote would take m1 as the whole
             // value.
             t.replace(t.find("m1.43.def"), 9, "m1\",\"x");
             return t;
         }(),
         false},
        {"the same text twice", ack + ack, false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<std::optional<std::string>, 5> fast, scanned;
        // Shows what rescan does to its output: a text of another shape must leave it as it was,
        // and a text of the known shape must overwrite it.
        fast[0] = "untouched";
        const bool known = shape->rescan(c.text, kNames, fast);
        EXPECT_EQ(known, c.known);
        if (!known) {
            EXPECT_EQ(fast[0], "untouched");
            continue;
        }
        // The full scan is the measure here: it must take the text as well and give the same
        // values, with the same names left empty.
        ASSERT_EQ(scanObject(c.text, kNames, scanned), ParseRefusal::None);
        EXPECT_EQ(fast, scanned);
    }
    // The same text passes as the first case above, so only the limit, one byte too small, can be
    // the reason for the refusal.
    std::array<std::optional<std::string>, 5> small;
    EXPECT_FALSE(shape->rescan(ack, kNames, small, ack.size() - 1));  // over the limit
}

// Whatever a text that passes for the known shape holds, the scan takes it
// and reads the same texts from it.
TEST(WireScan, MutatedTextsThatPassForAKnownShapeScanAlike) {
    static constexpr std::string_view kNames[] = {"cmd", "csrf", "player"};
    const std::string seed = acknowledgement("ana", "m1.42.abc");
    std::array<std::optional<std::string>, 3> values;
    std::optional<ObjectShape> shape;
    ASSERT_EQ(ObjectShape::scan(seed, kNames, values, shape), ParseRefusal::None);
    // The plain 'a' is here so that some edits inside a text leave the shape intact. The newline
    // and the FF byte, put in the same place, must not pass.
    const char interesting[] = {'{', '}', '[', ']',    '"', '\\', ',',
                                ':', '0', 'e', '\xFF', ' ', 'a',  '\n'};
    // Edits near the texts that may change and anywhere else.
    const std::size_t near = seed.find("m1.42.abc");
    std::mt19937 rng(20261226);
    int passed = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string t = seed;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < edits && !t.empty(); ++k) {
            // Half of the edits fall between 3 bytes before the ticket and 12 after its start. The
            // ticket is 9 bytes long, so that takes in both of its quotes. The minimum keeps the
            // position inside a text that earlier edits have shortened.
            const std::size_t at =
                rng() % 2 ? std::min(t.size() - 1, near - 3 + rng() % 16) : rng() % t.size();
            const char b = interesting[rng() % sizeof interesting];
            edit(t, at, b, rng);
        }
        std::array<std::optional<std::string>, 3> fast, scanned;
        // A text that rescan turns down is no failure even if the scan would take it, since rescan
        // may leave any text to the scan. Only a text it wrongly lets pass does harm.
        if (!shape->rescan(t, kNames, fast)) continue;
        ++passed;
        ASSERT_EQ(scanObject(t, kNames, scanned), ParseRefusal::None)
            << "mutation " << i << ": " << t;
        ASSERT_EQ(fast, scanned) << "mutation " << i << ": " << t;
    }
    // Without this the test would also succeed if rescan turned down every text, as the loop would
    // then compare nothing.
    EXPECT_GT(passed, 100);  // the edits inside the texts that may change
}

}  // namespace
}  // namespace domino
