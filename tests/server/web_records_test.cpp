// The web records' JSON form, which client and server share.
#include <gtest/gtest.h>

#include "net/wire/web_records.h"

namespace domino {
namespace {

using nlohmann::json;

TEST(WebRecords, EveryMemberIsWrittenAndNullTextTravelsAsNull) {
    json j = corvalixReg{};
    EXPECT_TRUE(j["ddupit"].is_null());
    EXPECT_TRUE(j["AuthToken"].is_null());
    EXPECT_EQ(j.size(), 10u);
    json p = playerProfileData{};
    EXPECT_TRUE(p["location"].is_null());
    EXPECT_TRUE(p["browser"].is_null());
    EXPECT_TRUE(p["fb"].is_null());
    EXPECT_EQ(p["coins_balance"], 0);
    EXPECT_TRUE(p["global_points"].is_array());
}

TEST(WebRecords, ReadingKeepsDefaultsIgnoresUnknownMembersAndRefusesWrongTypes) {
    auto w = json::parse(R"({"ddupit":"abc","wanato":"t","surprise":[1,2],"needPic":true})")
                 .get<Wanato>();
    EXPECT_EQ(w.ddupit, "abc");
    EXPECT_TRUE(w.needPic);
    EXPECT_TRUE(w.may_play);
    EXPECT_FALSE(w.device_credential);
    EXPECT_THROW(json::parse(R"({"ads_enabled":"lots"})").get<Wanato>(), json::exception);
    EXPECT_THROW(json::parse(R"([1])").get<Wanato>(), json::exception);
    // Floats accept integers.
    auto pd = json::parse(R"({"global_rank": 3, "position": 2})").get<playerData>();
    EXPECT_FLOAT_EQ(pd.global_rank, 3.0f);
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
    auto back = json::parse(json(b).dump()).get<pBoardData>();
    EXPECT_EQ(back.tables["k"].id, "{x}");
    EXPECT_TRUE(back.tables["k"].perms.publica);
    EXPECT_FALSE(back.tables["k"].name);
    EXPECT_EQ(back.players["d"].coins_balance, -20);
    EXPECT_FLOAT_EQ(back.players["d"].global_rank, 1.5f);
}

}  // namespace
}  // namespace domino
