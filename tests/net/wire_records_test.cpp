// The JSON form of the wire records: every member under its own name,
// reset and constructed values kept apart, tolerant reading, hostile text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/wire/container.h"

namespace domino {
namespace {

// Checks the JSON form of Container in both directions. Records are reset or only constructed,
// written with write(), and the text goes back through parseObject and Container::read, so each
// direction is tested against the other as well as against fixed values. parseObject hands over
// either a value or a refusal, and the tests look at the value before they read a record from it.
// The direct writer appendWire is held to the text of the tree that toWire builds, and
// liftDataPayload is tried on the parsed tree alone. Names are compared as sequences, which works
// because Json keeps its members in the order of the text.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(WireRecords, ResetContainerWritesEveryMemberInOrderWithTheFreshTiles) {
    Container c;
    c.reset();
    const std::string text = c.write();
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact text";
    Json j = Json::parse(text);
    // The list is not sorted and is compared as a sequence, so a member added, dropped, renamed or
    // moved in the written form fails here.
    const std::vector<std::string> expected{
        "cmd",         "localstate", "ddupit",     "player",   "team",         "table",
        "utidt",       "csrf",       "asplayer",   "rules",    "customRules",  "mano",
        "tiles_left",  "color",      "country",    "message",  "nextCmd",      "who",
        "name",        "picture",    "names",      "colors",   "fullnames",    "countries",
        "pictures",    "noupdate",   "reward",     "watchers", "otherteam",    "entry_bet",
        "privategame", "seat",       "invitation", "platform", "teams",        "stats",
        "hand",        "order",      "gdata",      "P",        "rewardSystem", "rewards"};
    EXPECT_EQ(keysOf(j), expected);
    EXPECT_EQ(j["cmd"], "");
    EXPECT_TRUE(j["customRules"].is_null());
    EXPECT_EQ(j["reward"]["coins_balance"], 0);
    EXPECT_EQ(j["rewardSystem"]["abandonGame"], -500) << "the default amounts";
    EXPECT_TRUE(j["invitation"]["otherid"].is_null()) << "a new invitation has null texts";
    const Json& tiles = j["gdata"]["tiles"];
    // The size is asserted, not just expected, because indexing a const array past its end is
    // undefined.
    ASSERT_EQ(tiles.size(), 28u);
    // Tile 7 must be 1-1, which fits a set where 0-0 to 0-6 take the ids 0 to 6.
    const Json& t7 = tiles[7];
    EXPECT_EQ(keysOf(t7),
              (std::vector<std::string>{"id", "left_value", "right_value", "left_tile",
                                        "right_tile", "placed", "who", "place_position"}));
    // The id and the two values are texts while left_tile and place_position are numbers. Json
    // never finds a text equal to a number, so these lines pin the types too.
    EXPECT_EQ(t7["id"], "7");
    EXPECT_EQ(t7["left_value"], "1");
    EXPECT_EQ(t7["right_value"], "1");
    EXPECT_EQ(t7["place_position"], 99);
    EXPECT_EQ(t7["who"], " ");
    EXPECT_EQ(t7["left_tile"], -1);
    EXPECT_FALSE(t7["placed"].get<bool>());
    EXPECT_EQ(j["gdata"]["id"], "");
    EXPECT_EQ(j["gdata"]["winners"], Json::array());
}

TEST(WireRecords, ConstructedValuesAreWhatAMissingMemberReadsAs) {
    auto parsed = parseObject(R"({"cmd":"pPong"})");
    ASSERT_TRUE(parsed.value);
    // read() starts from the constructed state, not the reset one: gdata stays absent here,
    // whereas after reset() it exists and holds 28 tiles.
    Container c = Container::read(*parsed.value);
    EXPECT_EQ(c.cmd, "pPong");
    EXPECT_TRUE(c.fullnames.empty());
    EXPECT_FALSE(c.order.has_value());
    EXPECT_FALSE(c.hand.has_value());
    EXPECT_FALSE(c.gdata.has_value());
    EXPECT_FALSE(c.player.has_value()) << "absent text is null, not empty";
    EXPECT_FALSE(c.reward.has_value());
    // Written back, absent texts and records are null.
    Json j = Json::parse(c.write());
    EXPECT_TRUE(j["player"].is_null());
    EXPECT_TRUE(j["gdata"].is_null());
    // A map has no absent state, so an empty one is written as {} and not as null.
    EXPECT_EQ(j["fullnames"], Json::object());
}

// A reset Container with a member of every kind filled in.
Container filledContainer() {
    Container c;
    // reset() has to come first: it creates reward, gdata with its lists, and rewards, which the
    // lines below dereference without a check.
    c.reset();
    c.cmd = "pJoined";
    c.player = "Ana";
    c.localstate = 6;
    c.customRules = Rule{200, false, true, false, true, false};
    c.names = std::vector<NullableString>{"Ana", std::nullopt, "Beto"};
    // Gold goes in before Blue on purpose. A sorted map would put Blue first, and the round trip
    // test looks for Gold at the front.
    c.teams["Gold"] = {"Ana", "Carla"};
    c.teams["Blue"] = {"Beto", "Dani"};
    c.stats["Ana"].games_won = 3;
    c.stats["Ana"].average_play_time = 12.5f;
    c.hand = std::vector<int32_t>{0, 27, 13};
    c.P["Beto"] = Player{"Beto", 2, {4, 5}};
    c.gdata->points["Gold"] = {10, 0};
    c.gdata->global_score->push_back(
        GlobalScoreEntry("FID", 200, 3, "Gold", "Gold", "Blue", 200, 35, "12:04"));
    c.gdata->tiles->at(3).placed = true;
    c.gdata->tiles->at(3).who = "Ana";
    c.rewards->push_back(RewardSystem{});
    c.message = "ol\xc3\xa1";
    return c;
}

TEST(WireRecords, AFilledContainerSurvivesWritingAndReading) {
    const Container c = filledContainer();
    const std::string text = c.write();
    auto parsed = parseObject(text);
    ASSERT_TRUE(parsed.value);
    Container back = Container::read(*parsed.value);
    // Equal texts cannot show a member that writing itself loses, so some members are also
    // compared directly below.
    EXPECT_EQ(back.write(), text);
    // Team maps keep the order they were given in, not sorted.
    ASSERT_EQ(back.teams.size(), 2u);
    EXPECT_EQ(back.teams.begin()->first, "Gold");
    EXPECT_EQ(back.customRules, c.customRules);
    EXPECT_EQ(back.stats.at("Ana"), c.stats.at("Ana"));
}

// Written straight to text, a record is the very text its tree dumps: reset,
// filled, with every kind of text a name may hold, and a round under way.
TEST(WireRecords, WritingWithoutATreeWritesTheTreesText) {
    auto same = [](const auto& record) {
        std::string direct;
        // appendWire adds to the end of the string, so the string starts empty for each
        // comparison.
        appendWire(direct, record);
        return direct == dumpCompact(toWire(record));
    };
    Container reset;
    reset.reset();
    EXPECT_TRUE(same(reset));
    Container constructed;
    EXPECT_TRUE(same(constructed));
    Container c = filledContainer();
    c.localstate = -6;
    // A third has no exact binary form, so both writers must choose the same digits for it.
    c.stats["Beto"].average_play_time = 1.0f / 3.0f;
    c.reward->global_rank = 1234.25f;
    c.hand->push_back(-1);
    // The lowest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
    // a long long before the minus applies.
    c.gdata->iniTime = -9223372036854775807LL - 1;
    c.gdata->endTime = 9223372036854775807LL;
    c.gdata->passed_at->operator[]("Dani") = {3, 5};
    c.gdata->global_points->push_back(c.gdata->points);
    c.gdata->global_elapsed->push_back({"01:02", "03:04"});
    // The texts cover two-byte UTF-8, quotes and backslashes, control characters, stray bytes, an
    // encoded surrogate and the empty text. The last gives its length of 3, or it would end at the
    // zero byte.
    for (const std::string& text :
         {std::string("ol\xc3\xa1"), std::string("q\"b\\s/"), std::string("\b\f\n\r\t\x01\x1f\x7f"),
          std::string("bad \xff\xc3 bytes"), std::string("\xed\xa0\x80"), std::string(),
          std::string("a\0b", 3)}) {
        c.message = text;
        // The text serves as a key as well as a value, so keys must be escaped and repaired like
        // values. The entries pile up from one pass to the next.
        c.fullnames[text] = text;
        c.gdata->tiles->at(5).who = text;
        EXPECT_TRUE(same(c)) << text;
    }
    EXPECT_TRUE(same(*c.gdata));
}

// A member missing, of the wrong JSON type, or with one bad element keeps its
// constructed value; unknown members and member order do not matter.
TEST(WireRecords, ReadingIsTolerant) {
    struct Case {
        const char* text;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        bool (*check)(const Container&);
    };
    // One bad element drops its whole list: [1,"2",3] leaves hand absent, not [1,3]. A bad member
    // inside a record costs only that member, so reward is still present with coins_balance 0.
    // Numbers are not rounded or taken for booleans: 6.5 leaves localstate at 0.
    const Case cases[] = {
        {R"({"zzz":1,"player":"Ana","cmd":"gUpdate"})",
         [](const Container& c) { return c.cmd == "gUpdate" && c.player == "Ana"; }},
        {R"({"player":7})", [](const Container& c) { return !c.player.has_value(); }},
        {R"({"localstate":"6"})", [](const Container& c) { return c.localstate == 0; }},
        {R"({"localstate":6.5})", [](const Container& c) { return c.localstate == 0; }},
        {R"({"localstate":4294967296})", [](const Container& c) { return c.localstate == 0; }},
        {R"({"hand":[1,"2",3]})", [](const Container& c) { return !c.hand.has_value(); }},
        {R"({"order":{"a":1}})", [](const Container& c) { return !c.order.has_value(); }},
        {R"({"fullnames":[]})", [](const Container& c) { return c.fullnames.empty(); }},
        {R"({"reward":{"coins_balance":5,"global_rank":3}})",
         [](const Container& c) {
             return c.reward && c.reward->coins_balance == 5 && c.reward->global_rank == 3.0f;
         }},
        {R"({"reward":{"coins_balance":"many"}})",
         [](const Container& c) { return c.reward && c.reward->coins_balance == 0; }},
        {R"({"gdata":{"tiles":[{"id":"0","placed":true,"who":" "}]}})",
         [](const Container& c) {
             // Read as it stands: whether it is valid is the mapping's question.
             return c.gdata && c.gdata->tiles && c.gdata->tiles->size() == 1 &&
                    c.gdata->tiles->at(0).placed && c.gdata->tiles->at(0).who == " " &&
                    !c.gdata->id.has_value();
         }},
        {R"({"mano":1})", [](const Container& c) { return !c.mano; }},
    };
    for (const auto& k : cases) {
        auto parsed = parseObject(k.text);
        ASSERT_TRUE(parsed.value) << k.text;
        EXPECT_TRUE(k.check(Container::read(*parsed.value))) << k.text;
    }
}

TEST(WireRecords, HostileTextIsRefusedBeforeItIsBuilt) {
    // With the object put in front, the nesting is kMaxDepth + 2 levels. The closing brackets are
    // added in the table, so that depth is the only fault of the text.
    std::string deep(kMaxDepth + 1, '[');
    deep.insert(0, "{\"a\":");
    // Eight bytes surround the x's, so the text is kMaxFrameBytes + 8 long and otherwise valid
    // JSON.
    std::string large = "{\"a\":\"" + std::string(kMaxFrameBytes, 'x') + "\"}";
    struct Case {
        std::string text;
        ParseRefusal refusal;
    };
    const Case cases[] = {
        {R"({"cmd":"pPong"})", ParseRefusal::None},
        {large, ParseRefusal::TooLarge},
        {deep + std::string(kMaxDepth + 1, ']') + "}", ParseRefusal::TooDeep},
        {"{\"cmd\":", ParseRefusal::NotJson},
        {"[1,2]", ParseRefusal::NotObject},
        {"\"pAlert\"", ParseRefusal::NotObject},
        {"", ParseRefusal::NotJson},
        {"{\"cmd\":\"\xff\"}", ParseRefusal::NotJson},
    };
    for (const auto& k : cases) {
        auto p = parseObject(k.text);
        // Only the first 40 characters are shown, since one of the texts is longer than a whole
        // frame.
        EXPECT_EQ(p.refusal, k.refusal) << k.text.substr(0, 40);
        EXPECT_EQ(p.value.has_value(), k.refusal == ParseRefusal::None);
    }
}

TEST(WireRecords, WritingInvalidUtf8ReplacesInsteadOfThrowing) {
    Container c;
    c.reset();
    // 0xE9 opens a three-byte sequence that 0xC3 cannot continue, and 0xC3 itself lacks its second
    // byte. Each therefore becomes its own U+FFFD, the bytes EF BF BD.
    c.name = std::string("Jo\xe9") + "\xc3";
    std::string text;
    ASSERT_NO_THROW(text = c.write());
    auto parsed = parseObject(text);
    ASSERT_TRUE(parsed.value);
    EXPECT_EQ(Container::read(*parsed.value).name, "Jo\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(WireRecords, TheDataMemberCarriesThePayloadOfThreeCommands) {
    struct Case {
        const char* text;
        const char* target;
        const char* expected;  // the target member after lifting, "" for missing
    };
    // For pHand, data replaces hand, and without data the hand is removed altogether. gUpdate is
    // not one of the three commands, so its hand stays [1] although data is there.
    const Case cases[] = {
        {R"({"cmd":"pHand","hand":[1],"data":[2,3]})", "hand", "[2,3]"},
        {R"({"cmd":"pOrder","data":["a","b","c","d"]})", "order", R"(["a","b","c","d"])"},
        {R"({"cmd":"pJoined","teams":{},"data":{"T":["a"]}})", "teams", R"({"T":["a"]})"},
        {R"({"cmd":"pHand","hand":[1]})", "hand", ""},
        {R"({"cmd":"gUpdate","hand":[1],"data":[2]})", "hand", "[1]"},
    };
    for (const auto& k : cases) {
        // Lifting changes the tree in place, so each case works on its own. The value is
        // dereferenced unchecked: every text in the table must be a valid object.
        Json j = *parseObject(k.text).value;
        liftDataPayload(j);
        // Looked up only after lifting, since the pointer leads into the tree that lifting
        // changes.
        const Json* m = member(j, k.target);
        if (*k.expected)
            ASSERT_TRUE(m && *m == Json::parse(k.expected)) << k.text;
        else
            EXPECT_EQ(m, nullptr) << k.text;
    }
}

}  // namespace
}  // namespace domino
