// A record read straight from the text holds exactly what the tree gives
// it: the same refusals, and of the texts taken the same value in every
// member, also where a member is missing, null, of another type, out of its
// range, given twice, or nested too deep.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "net/wire/container.h"
#include "net/wire/wire_json.h"
#include "text_edits.h"

namespace domino {
namespace {

template <typename T>
std::string written(const T& r) {
    return dumpCompact(toWire(r));
}

// The straight read of `text` against parseObject and fromWire, with and
// without the reader's own check of the bytes.
template <typename T>
::testing::AssertionResult readsAsTheTreeReads(const std::string& text) {
    const ParsedObject tree = parseObject(text);
    T viaTree;
    if (tree.value) fromWire(*tree.value, viaTree);
    for (const Utf8 utf8 : {Utf8::Check, Utf8::Checked}) {
        // A text that is not JSON may be taken once the check is left out.
        if (utf8 == Utf8::Checked && tree.refusal == ParseRefusal::NotJson) break;
        T straight;
        const ParseRefusal r = readObject(text, straight, kMaxFrameBytes, utf8);
        if (r != tree.refusal)
            return ::testing::AssertionFailure() << "refusal '" << describe(r) << "', the tree's '"
                                                 << describe(tree.refusal) << "'";
        if (written(straight) != written(viaTree))
            return ::testing::AssertionFailure() << "read\n"
                                                 << written(straight) << "\nthe tree's\n"
                                                 << written(viaTree);
    }
    return ::testing::AssertionSuccess();
}

// A round state in the middle of a game: tiles placed, passes, points,
// finished games, and the envelope around it with every kind of member set.
Container midGame() {
    Container c;
    c.reset();
    c.cmd = "gUpdate";
    c.ddupit = "0123456789abcdef0123456789abcdef";
    c.player = "Ana \xC3\xA9";
    c.utidt = "t-01234567-89ab-cdef-0123-456789abcdef";
    c.csrf = "m1.1767000000.abcdef";
    c.rules = "CUSTOM";
    c.customRules = Rule{};
    c.customRules->maxPoints = 150;
    c.tiles_left = 5;
    c.names = std::vector<NullableString>{std::string("Ana"), std::nullopt, std::string("Bo")};
    c.fullnames = {{"Ana", "Ana Smith"}, {"Bo", "Bo \"B\" Jones"}};
    c.stats["Ana"].games_won = 3;
    c.stats["Ana"].average_play_time = 12.5f;
    c.hand = std::vector<int32_t>{0, 7, 27};
    c.order = std::vector<std::string>{"Ana", "Bo", "Cy", "Di"};
    c.P["Ana"] = Player{};
    c.P["Ana"].id = "Ana";
    c.P["Ana"].tiles = {1, 2};
    c.reward->global_rank = 1.5f;
    c.invitation->seat = 2;
    Gdata& g = *c.gdata;
    g.id = "game_control";
    g.left_value = "3";
    g.right_value = "6";
    g.left_tile = "9";
    g.right_tile = "13";
    g.first_tile = "12";
    g.last_tile = "13";
    g.tile_counter = 3;
    g.left_counter = 1;
    g.right_counter = 1;
    g.next_player = "Bo";
    g.prev_player = "Ana";
    g.iniTime = 1767000000;
    g.endTime = 41;
    g.points["Gold"] = {12, 0};
    g.points["Blue"] = {0, 7};
    g.teams["Gold"] = {"Ana", "Cy"};
    g.teams["Blue"] = {"Bo", "Di"};
    g.winners->push_back("Ana");
    g.winners->push_back("closed");
    g.elapsed_time->push_back("01:10");
    g.elapsed_time->push_back("02:20");
    (*g.passed_at)["Bo"] = {2};
    g.global_winners->push_back({"Ana"});
    g.global_elapsed->push_back({"05:00"});
    g.global_rules->push_back("FID");
    g.global_points->push_back(TeamPoints{{"Gold", {100}}, {"Blue", {20}}});
    g.global_score->emplace_back();
    for (int i : {9, 12, 13}) {
        Tile& t = (*g.tiles)[static_cast<std::size_t>(i)];
        t.placed = true;
        t.who = i == 13 ? "Ana" : "Cy";
        t.place_position = i - 9;
    }
    (*g.tiles)[12].left_tile = 9;
    (*g.tiles)[12].right_tile = 13;
    return c;
}

TEST(WireStraight, EdgeCasesReadAsTheTreeReadsThem) {
    const std::string g = written(*midGame().gdata);
    const std::string deep15 = std::string(14, '[') + std::string(14, ']');
    const std::string deep16 = std::string(15, '[') + std::string(15, ']');
    const std::vector<std::string> texts = {
        midGame().write(), "{\"cmd\":\"gUpdate\",\"gdata\":" + g + "}",
        // types that do not fit, and null where it is allowed or not
        R"({"cmd":5,"localstate":"3","ddupit":null,"mano":1,"seat":true,"tiles_left":null})",
        R"({"cmd":"x","gdata":[],"hand":{},"order":"Ana","names":[null,"a",3]})",
        R"({"gdata":{"tiles":[{"placed":1}],"points":{"Gold":[1,"2"]},"teams":[]}})",
        R"({"gdata":{"tiles":[{"placed":true,"who":null,"left_tile":-1.0}]}})",
        R"({"gdata":null,"customRules":null,"reward":5,"P":{"a":{"tiles":[1,2.5]}}})",
        R"({"stats":{"a":{"average_play_time":3}},"reward":{"global_rank":-7}})",
        // ranges of the integers
        R"({"localstate":2147483647,"seat":2147483648,"tiles_left":-2147483648})",
        R"({"entry_bet":-2147483649,"gdata":{"iniTime":9223372036854775807}})",
        R"({"gdata":{"iniTime":9223372036854775808,"endTime":-9223372036854775808}})",
        R"({"gdata":{"endTime":18446744073709551616},"watchers":1e2})",
        R"({"stats":{"a":{"average_play_time":1e308}},"reward":{"global_rank":1e39}})",
        // members and keys given twice
        R"({"cmd":"pPass","cmd":"gUpdate"})", R"({"cmd":"gUpdate","cmd":5})",
        R"({"seat":1,"x":2,"seat":"3"})", R"({"gdata":{"tile_counter":1,"tile_counter":2}})",
        R"({"gdata":{"points":{"Gold":[1],"Gold":[2]}}})",
        R"({"gdata":{"points":{"Gold":["x"],"Gold":[2]}}})", R"({"P":{"a":{"id":"a"},"a":5}})",
        R"({"x":1,"x":{"y":2},"cmd":"pAck"})", R"({"gdata":{"tiles":[{"id":"0-0","id":"0-1"}]}})",
        // unknown members of every kind, nesting at the bound and beyond
        "{\"z\":" + deep15 + ",\"cmd\":\"a\"}", "{\"z\":" + deep16 + ",\"cmd\":\"a\"}",
        R"({"gdata":{"q":{"r":[1,{"s":null}]},"id":"game_control"}})",
        // texts, escapes and bytes
        R"({"cmd":"\u0067Update","player":"\uD83D\uDE00","who":"a\u0000b"})",
        R"({"c\u0000md":"x","cmd":"y"})", "{\"player\":\"\xFF\"}", "\xEF\xBB\xBF{\"cmd\":\"a\"}",
        // not an object, or not JSON
        "[]", "3", "", "{", R"({"cmd":"a"} x)", R"({"cmd":"a",})"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(readsAsTheTreeReads<Container>(texts[i])) << "text " << i << ": " << texts[i];
        EXPECT_TRUE(readsAsTheTreeReads<Gdata>(texts[i])) << "text " << i << ": " << texts[i];
    }
    Container c;
    EXPECT_EQ(readObject(R"({"cmd":"a"})", c, 8), ParseRefusal::TooLarge);
    EXPECT_FALSE(c.cmd);
}

// Where the value that starts at `at` ends.
std::size_t valueEnd(const std::string& t, std::size_t at) {
    if (at >= t.size()) return at;
    if (t[at] == '"') {
        for (std::size_t i = at + 1; i < t.size(); ++i) {
            if (t[i] == '\\')
                ++i;
            else if (t[i] == '"')
                return i + 1;
        }
        return t.size();
    }
    if (t[at] == '{' || t[at] == '[') {
        int depth = 0;
        for (std::size_t i = at; i < t.size(); ++i) {
            if (t[i] == '"') {
                i = valueEnd(t, i) - 1;
            } else if (t[i] == '{' || t[i] == '[') {
                ++depth;
            } else if (t[i] == '}' || t[i] == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return t.size();
    }
    std::size_t i = at;
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
    return i;
}

// A random occurrence of `what` in `t`, or npos.
std::size_t anyOf(const std::string& t, const std::string& what, std::mt19937& rng) {
    std::vector<std::size_t> at;
    for (std::size_t p = t.find(what); p != std::string::npos; p = t.find(what, p + 1))
        at.push_back(p);
    return at.empty() ? std::string::npos : at[rng() % at.size()];
}

// One random change of a message: a value of another type or range, a member
// given twice, a member dropped, or a byte changed, added or dropped.
void mutate(std::string& t, std::mt19937& rng) {
    static const char* const kValues[] = {"null",       "true",        "false",
                                          "0",          "-1",          "7",
                                          "2147483648", "-2147483649", "18446744073709551616",
                                          "1.5",        "-0.0",        "1e3",
                                          "\"\"",       "\"3\"",       "\"x\"",
                                          "[]",         "[1,\"a\"]",   "[\"a\",null]",
                                          "{}",         "{\"a\":[1]}", "{\"Gold\":[1,2]}",
                                          "[[\"a\"]]",  "[{}]",        "[{\"placed\":true}]"};
    const auto value = [&] { return std::string(kValues[rng() % std::size(kValues)]); };
    switch (rng() % 4) {
        case 0: {  // another value
            const std::size_t at = anyOf(t, "\":", rng);
            if (at == std::string::npos) return;
            const std::size_t from = at + 2;
            t.replace(from, valueEnd(t, from) - from, value());
            break;
        }
        case 1: {  // a member again, before itself, with another value
            std::size_t at = anyOf(t, rng() % 2 ? ",\"" : "{\"", rng);
            if (at == std::string::npos) return;
            const std::size_t close = t.find('"', at + 2);
            if (close == std::string::npos) return;
            const std::string key = t.substr(at + 1, close - at);
            t.insert(at + 1,
                     key + ":" +
                         (rng() % 3 ? value()
                                    : t.substr(close + 2, valueEnd(t, close + 2) - close - 2)) +
                         ",");
            break;
        }
        case 2: {  // a member dropped
            const std::size_t at = anyOf(t, ",\"", rng);
            if (at == std::string::npos) return;
            const std::size_t colon = t.find("\":", at + 2);
            if (colon == std::string::npos) return;
            t.erase(at, valueEnd(t, colon + 2) - at);
            break;
        }
        default: {
            static const char kBytes[] = {'{', '}', '[', ']', '"', '\\', ',',    ':',
                                          '0', '-', 'e', '.', 'n', '\0', '\xFF', ' '};
            edit(t, rng() % t.size(), kBytes[rng() % sizeof kBytes], rng);
        }
    }
}

TEST(WireStraight, MutatedMessagesReadAsTheTreeReadsThem) {
    const std::string seeds[] = {midGame().write(), written(*midGame().gdata)};
    std::mt19937 rng(20261225);
    int taken = 0;
    for (int i = 0; i < 1200; ++i) {
        std::string t = seeds[i % 2];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits && !t.empty(); ++k) mutate(t, rng);
        ASSERT_TRUE(readsAsTheTreeReads<Container>(t)) << "mutation " << i << ": " << t;
        ASSERT_TRUE(readsAsTheTreeReads<Gdata>(t)) << "mutation " << i << ": " << t;
        taken += parseObject(t).value.has_value();
    }
    EXPECT_GT(taken, 400);  // most changes leave JSON: the records' reading is what is compared
}

}  // namespace
}  // namespace domino
