// The web records' JSON form, which client and server share.
#include <gtest/gtest.h>

#include "net/wire/web_records.h"

namespace domino {
namespace {

// The result is dereferenced unchecked, so the text must be a valid JSON object; meant for the
// literals in these tests.
Json parse(const char* text) {
    return *parseObject(text).value;
}

TEST(WebRecords, EveryMemberIsWrittenInOrderAndNullTextTravelsAsNull) {
    Json j = toWire(corvalixReg{});
    EXPECT_TRUE(j["ddupit"].is_null());
    EXPECT_TRUE(j["AuthToken"].is_null());
    EXPECT_EQ(j.size(), 10u);
    // With keys sorted, "AuthToken" would come first, since capitals sort before small letters.
    // Finding "auth_type" there shows that the order of writing is kept.
    EXPECT_EQ(j.begin().key(), "auth_type");
    Json p = toWire(playerProfileData{});
    EXPECT_TRUE(p["location"].is_null());
    EXPECT_TRUE(p["browser"].is_null());
    EXPECT_TRUE(p["fb"].is_null());
    EXPECT_EQ(p["coins_balance"], 0);
    EXPECT_TRUE(p["global_points"].is_array());
}

TEST(WebRecords, ReadingKeepsDefaultsIgnoresUnknownMembersAndNamesAWrongType) {
    Wanato w;
    Json j = parse(R"({"ddupit":"abc","wanato":"t","surprise":[1,2],"needPic":true})");
    EXPECT_EQ(wrongMember(j, w), nullptr);
    ASSERT_TRUE(fromWire(j, w));
    EXPECT_EQ(w.ddupit, "abc");
    EXPECT_TRUE(w.needPic);
    // Not in the text, so this is the record's own default, left untouched by the reading.
    EXPECT_TRUE(w.may_play);
    EXPECT_FALSE(w.device_credential);
    struct Case {
        const char* text;
        const char* member;
    };
    // wrongMember returns the name of the offending member, or null when all fit. 1 does not pass
    // for a boolean, nor 1.5 for an integer.
    for (const auto& c :
         {Case{R"({"ads_enabled":"lots"})", "ads_enabled"}, Case{R"({"needPic":1})", "needPic"},
          Case{R"({"ticket_ttl":1.5})", "ticket_ttl"}}) {
        const char* bad = wrongMember(parse(c.text), Wanato{});
        ASSERT_NE(bad, nullptr) << c.text;
        EXPECT_STREQ(bad, c.member);
    }
    // Floats accept integers; 64-bit floats too.
    playerData pd;
    fromWire(parse(R"({"global_rank": 3, "position": 2})"), pd);
    EXPECT_FLOAT_EQ(pd.global_rank, 3.0f);
    playerProfileData req;
    // The stamp needs 64 bits: a 32-bit float holds about seven digits and would round it. The
    // list mixes a fraction with an integer, and both must be accepted.
    Json stamps = parse(R"({"ini_stamp": 1700000000123, "global_elapsed": [1.5, 2]})");
    EXPECT_EQ(wrongMember(stamps, req), nullptr);
    fromWire(stamps, req);
    EXPECT_DOUBLE_EQ(req.ini_stamp, 1700000000123.0);
    EXPECT_EQ(req.global_elapsed.size(), 2u);
}

TEST(WebRecords, BoardRoundTrips) {
    pBoardData b;
    tableData t;
    t.id = "{x}";
    t.perms.publica = true;
    t.gcmins = "-1";
    b.tables["k"] = t;
    playerData p;
    p.ddupit = "d";
    p.coins_balance = -20;
    p.global_rank = 1.5f;
    b.players["d"] = p;
    pBoardData back;
    // Goes through text, not just through the Json value, so writing and parsing are covered too.
    ASSERT_TRUE(fromWire(*parseObject(dumpCompact(toWire(b))).value, back));
    EXPECT_EQ(back.tables["k"].id, "{x}");
    EXPECT_TRUE(back.tables["k"].perms.publica);
    // The name was never set, so it must come back unset and not as an empty string.
    EXPECT_FALSE(back.tables["k"].name);
    EXPECT_EQ(back.players["d"].coins_balance, -20);
    EXPECT_FLOAT_EQ(back.players["d"].global_rank, 1.5f);
}

}  // namespace
}  // namespace domino
