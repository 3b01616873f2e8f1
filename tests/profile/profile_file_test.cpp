// The profile file: what is written, what is read back, and what happens to
// files that hold no usable profile.
#include <gtest/gtest.h>

#include "profile/corvalix_config_data.h"
#include "profile_fixture.h"

namespace domino::testing {
namespace {

// A record with every member away from its default.
ClientConfig fullConfig() {
    // The ticket, the token, oldCustomRules and the server address are not set here. The tests
    // that need them add them, because saving or copying treats these members in a special way.
    ClientConfig c;
    c.utidt = "t-0123456789";
    c.name = "Marta";
    c.player = "Marta";
    c.partner = "Luis";
    c.team = "Blue";
    c.oldTeam = "Red";
    c.table = "Table 9";
    c.oldTable = "Corvalix";
    c.color = "green";
    c.country = "CO";
    c.ddupit = "d-42";
    // rules and oldRules are equal on purpose. An offline save copies the one into the other, and
    // a difference would make the comparison after reading fail.
    c.rules = "UN";
    c.oldRules = "UN";
    c.remote_picture = "img/spool/d-42.jpg";
    c.local_picture = "AAAA";
    c.tblid = "tb-1";
    c.asplayer = "Marta2";
    c.state = 17;
    c.loop = true;
    c.position = 12;
    // This fraction and the one in the statistics are exact in binary, so the float members can be
    // compared with plain equality.
    c.global_rank = 81.75f;
    c.experience_points = 2500;
    c.current_level = 6;
    c.coins_balance = -40;
    c.offline_coins_balance = 123456;
    c.alert = "pending alert";
    c.online = false;
    c.music = false;
    c.sound = false;
    c.matcolor = "Purple";
    c.language = "pt";
    c.otherteam = "Yellow";
    c.entry_bet = 200;
    c.privategame = true;
    c.seat = 3;
    // The flags alternate, so swapping two neighbours on the way to the file or back would show.
    c.customRules = Rule{77, false, true, false, true, false};
    // Ten different values, so that no two members can be exchanged unnoticed.
    c.stats = Stats{1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5f};
    c.externalId = "ext-9";
    c.auth_type = "GO";
    c.version = "v2.3.4";
    c.needUpdate = true;
    c.ads_enabled = 3;
    c.device = "linux";
    // Unicode travels as UTF-8.
    c.partner = "Jos\xc3\xa9 \xe2\x9c\x93";
    return c;
}

TEST_F(ProfileTest, FormatterRoundTripKeepsEveryMember) {
    corvalixConfig original(fullConfig());
    // These three are set on the corvalixConfig itself, because building one from a ClientConfig
    // drops oldCustomRules. The formatter must keep them all; leaving out the credentials is the
    // task of saveData.
    original.csrf = "ticket";
    original.AuthToken = "{\"IdToken\":\"tok\"}";
    original.oldCustomRules = Rule{5, true, true, true, true, true};
    const auto bytes = corvalixConfigData::formatter.serialize(original);
    const auto back = corvalixConfigData::formatter.deserialize(bytes);
    ASSERT_TRUE(back.has_value());
    // Compares the record as a whole. The nested records are checked again below, so that a
    // failure names the one that differs.
    EXPECT_TRUE(*back == original);
    EXPECT_EQ(back->customRules, original.customRules);
    EXPECT_EQ(back->oldCustomRules, original.oldCustomRules);
    EXPECT_EQ(back->stats, original.stats);
}

TEST_F(ProfileTest, SaveAndReadKeepEveryMemberButTheCredentials) {
    ClientConfig c = fullConfig();
    c.csrf = "ticket";
    c.AuthToken = "{\"IdToken\":\"tok\"}";
    c.oldCustomRules = Rule{5, true, true, true, true, true};
    // The conversion already drops oldCustomRules, so it is missing from the written record as
    // well as from the file.
    corvalixConfig written(c);
    corvalixConfigData::saveData(written);
    auto back = corvalixConfigData::readData();
    ASSERT_TRUE(back.has_value());
    // Starts from the record handed to saveData and clears what must not come back. All other
    // members have to be equal.
    corvalixConfig expected = written;
    expected.csrf.reset();
    expected.AuthToken.reset();
    expected.oldCustomRules.reset();
    EXPECT_TRUE(*back == expected);
    EXPECT_TRUE(log.empty());
}

TEST_F(ProfileTest, CopyTakesConfiguredAddressAndDropsOldCustomRules) {
    // Only the host is overridden. The protocols and ports expected below are therefore the
    // configured defaults, not the values in the source record.
    setServerAddressOverride("host", "games.example.org");
    ClientConfig c = fullConfig();
    c.host = "elsewhere";
    c.proto = "http://";
    c.port = "1";
    c.wsproto = "ws://";
    c.wsport = "2";
    c.oldCustomRules = Rule{};
    corvalixConfig copy(c);
    EXPECT_EQ(copy.host, "games.example.org");
    EXPECT_EQ(copy.proto, "https://");
    EXPECT_EQ(copy.port, "4200");
    EXPECT_EQ(copy.wsproto, "wss://");
    EXPECT_EQ(copy.wsport, "4201");
    EXPECT_FALSE(copy.oldCustomRules.has_value());
    // The current custom rules survive the copy that drops the old ones.
    EXPECT_EQ(copy.customRules, c.customRules);
}

TEST_F(ProfileTest, SavingKeepsThePlayersOwnRuleChoice) {
    struct Case {
        bool online;
        const char* rules;
        const char* oldRules;
        const char* wantRules;
        const char* wantOldRules;
    };
    // Online, "MX" belongs to the table and the player's own "FID" is in oldRules, so both members
    // are saved as "FID". Offline, "MX" is the player's own choice and replaces the older "FID" in
    // both.
    for (const Case& k :
         {Case{true, "MX", "FID", "FID", "FID"}, Case{false, "MX", "FID", "MX", "MX"}}) {
        ClientConfig c = fullConfig();
        c.online = k.online;
        c.rules = k.rules;
        c.oldRules = k.oldRules;
        corvalixConfigData::saveData(corvalixConfig(c));
        auto back = corvalixConfigData::readData();
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->rules, k.wantRules) << "online " << k.online;
        EXPECT_EQ(back->oldRules, k.wantOldRules) << "online " << k.online;
    }
}

TEST_F(ProfileTest, FileNeverHoldsTicketOrToken) {
    ClientConfig c = fullConfig();
    c.csrf = "ticket-SECRET-1";
    c.AuthToken = "{\"IdToken\":\"token-SECRET-2\"}";
    corvalixConfigData::saveData(corvalixConfig(c));
    const auto bytes = fileBytes();
    // The word stands in both the ticket and the token, so one search covers the two.
    EXPECT_FALSE(contains(bytes, "SECRET"));
    // The token is not lost by being left out of the file: saving puts it into the credential
    // store under this key.
    EXPECT_EQ(store->get(corvalixConfigData::kAuthTokenKey), *c.AuthToken);
    // Signing out clears the stored token with the next write.
    c.AuthToken.reset();
    corvalixConfigData::saveData(corvalixConfig(c));
    EXPECT_FALSE(store->get(corvalixConfigData::kAuthTokenKey).has_value());
}

TEST_F(ProfileTest, WriterLaysOutRecordsAsReadersExpect) {
    // A class with two null texts, an int and a nested object.
    nrbf::Graph g;
    nrbf::ClassObject top;
    top.className = "Top";
    top.libraryName = "lib";
    top.members = {{"a", nrbf::MemberType::string(), nrbf::Null{}},
                   {"b", nrbf::MemberType::string(), nrbf::Null{}},
                   {"c", nrbf::MemberType::string(), std::string("hi")},
                   {"n", nrbf::MemberType::primitiveOf(nrbf::PrimitiveType::Int32), 258},
                   {"r", nrbf::MemberType::classOf("Inner", "lib"), nrbf::Reference{2}}};
    nrbf::ClassObject inner;
    inner.className = "Inner";
    inner.libraryName = "lib";
    inner.members = {{"f", nrbf::MemberType::primitiveOf(nrbf::PrimitiveType::Boolean), true}};
    // The ids 1 and 2 are taken by objects, so the ids the writer hands out itself start at 3.
    g.nodes.emplace(1, top);
    g.nodes.emplace(2, inner);

    Bytes want;
    want.u8(0).i32(1).i32(-1).i32(1).i32(0);
    // The library gets id 3 and is written before the first class that names it.
    want.u8(12).i32(3).str("lib");
    // Record 5 gives the object id, the class name, the member count and then all the names.
    want.u8(5).i32(1).str("Top").i32(5).str("a").str("b").str("c").str("n").str("r");
    // One type byte per member: 1 for each of the three strings, 0 for the primitive and 4 for a
    // class with a library.
    want.u8(1).u8(1).u8(1).u8(0).u8(4);
    // Extra information follows only for the members that need it: 8 stands for Int32, and the
    // class member gives its class name and library id. Strings add nothing.
    want.u8(8).str("Inner").i32(3);
    want.i32(3);
    want.u8(10).u8(10);           // one ObjectNull per null member
    // The string takes 4, the next id after the library's 3.
    want.u8(6).i32(4).str("hi");  // the string in place
    // The number stands without a record type, because its type was already given above.
    want.i32(258);
    want.u8(9).i32(2);  // the nested object by reference...
    // A full class record again, since Inner has its own layout: one member of primitive type 1,
    // Boolean, in library 3, with the value 1.
    want.u8(5).i32(2).str("Inner").i32(1).str("f").u8(0).u8(1).i32(3).u8(1);  // ...after the top
    want.u8(11);
    // The comparison is byte for byte, so a change in record order or in the way ids are handed
    // out fails here even if this project's reader would accept it.
    EXPECT_EQ(nrbf::write(g), want.b);
}

TEST_F(ProfileTest, WrittenProfileHasTheClassesMembersAndTypesInOrder) {
    corvalixConfigData::saveData(corvalixConfig(fullConfig()));
    // Read with the plain NRBF reader and not with readData, so that names, order and types are
    // seen before the profile mapping touches them.
    const nrbf::Graph g = nrbf::read(fileBytes());
    const nrbf::ClassObject* root = g.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className, "corvalixConfig");
    std::vector<std::string> names;
    for (const auto& m : root->members) names.push_back(m.name);
    const std::vector<std::string> want = {"utidt",         "name",
                                           "player",        "partner",
                                           "team",          "oldTeam",
                                           "table",         "oldTable",
                                           "color",         "country",
                                           "ddupit",        "rules",
                                           "oldRules",      "remote_picture",
                                           "local_picture", "tblid",
                                           "asplayer",      "state",
                                           "csrf",          "loop",
                                           "position",      "experience_points",
                                           "current_level", "coins_balance",
                                           "global_rank",   "offline_coins_balance",
                                           "alert",         "online",
                                           "music",         "sound",
                                           "matcolor",      "language",
                                           "otherteam",     "entry_bet",
                                           "privategame",   "seat",
                                           "customRules",   "oldCustomRules",
                                           "stats",         "AuthToken",
                                           "externalId",    "auth_type",
                                           "version",       "needUpdate",
                                           "ads_enabled",   "device",
                                           "host",          "proto",
                                           "port",          "wsproto",
                                           "wsport"};
    // The order counts as well as the names: adding, removing or moving a member in the file
    // changes this list.
    EXPECT_EQ(names, want);
    using nrbf::BinaryType;
    using nrbf::PrimitiveType;
    // The result of find is used without a check, so pass only names that are in the list above.
    auto typeOf = [&](const char* n) { return root->find(n)->type; };
    EXPECT_EQ(typeOf("utidt").binary, BinaryType::String);
    EXPECT_EQ(typeOf("state"), nrbf::MemberType::primitiveOf(PrimitiveType::Int32));
    EXPECT_EQ(typeOf("loop"), nrbf::MemberType::primitiveOf(PrimitiveType::Boolean));
    EXPECT_EQ(typeOf("global_rank"), nrbf::MemberType::primitiveOf(PrimitiveType::Single));
    EXPECT_EQ(typeOf("customRules"), nrbf::MemberType::classOf("Rule", kProfileLibrary));
    EXPECT_EQ(typeOf("stats"), nrbf::MemberType::classOf("Stats", kProfileLibrary));
    // The member holds a reference, and classOf follows it to the object in the graph.
    const nrbf::ClassObject* rule = g.classOf(root->find("customRules")->value);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->className, "Rule");
    EXPECT_EQ(rule->libraryName, kProfileLibrary);
    const nrbf::ClassObject* stats = g.classOf(root->find("stats")->value);
    ASSERT_NE(stats, nullptr);
    // The last of the statistics is the one fullConfig fills with 10.5, so it has to be stored as
    // a float.
    EXPECT_EQ(stats->members.back().type, nrbf::MemberType::primitiveOf(PrimitiveType::Single));
}

TEST_F(ProfileTest, HandMadeFileFromAnotherWriterReads) {
    writeFile(handMadeProfile());
    auto p = corvalixConfigData::readData();
    // On failure the message shows the first log line, which tells why the file was refused.
    ASSERT_TRUE(p.has_value()) << (log.empty() ? "" : log.front());
    EXPECT_FALSE(p->utidt.has_value());
    EXPECT_EQ(p->name, "Ana");
    EXPECT_EQ(p->player, "Ana");  // a reference to the string written for name
    EXPECT_EQ(p->partner, "");
    EXPECT_EQ(p->oldTeam, "Red");
    EXPECT_EQ(p->oldTable, "Corvalix");
    EXPECT_EQ(p->country, "VE");
    EXPECT_EQ(p->oldRules, "MX");
    EXPECT_EQ(p->remote_picture, "img/spool/p-77.jpg");
    EXPECT_FALSE(p->local_picture.has_value());  // the null run
    EXPECT_FALSE(p->tblid.has_value());
    EXPECT_FALSE(p->asplayer.has_value());
    // The state, the ticket, the online flag and the seat come back just as the file has them.
    // Clearing them for a new session is left to the holder's Awake.
    EXPECT_EQ(p->state, 5);
    EXPECT_EQ(p->csrf, "ticket-123");
    EXPECT_TRUE(p->loop);
    EXPECT_EQ(p->coins_balance, 950);
    EXPECT_FLOAT_EQ(p->global_rank, 3.5f);
    EXPECT_EQ(p->offline_coins_balance, 3000);
    EXPECT_EQ(p->alert, "");
    EXPECT_TRUE(p->online);
    EXPECT_FALSE(p->music);
    EXPECT_EQ(p->language, "es");
    EXPECT_EQ(p->otherteam, "");
    EXPECT_EQ(p->seat, 2);
    EXPECT_EQ(p->customRules, (Rule{150, false, true, false, true, false}));
    EXPECT_EQ(p->oldCustomRules, (Rule{75, true, true, true, true, true}));  // ClassWithId
    EXPECT_EQ(p->stats, (Stats{1, 2, 3, 4, 5, 6, 7, 8, 9, 12.25f}));
    EXPECT_FALSE(p->externalId.has_value());
    EXPECT_FALSE(p->auth_type.has_value());
    EXPECT_EQ(p->ads_enabled, 2);
    // readData also keeps the address from the file; the configured one replaces it when the
    // record is copied.
    EXPECT_EQ(p->host, "old.example");
    EXPECT_EQ(p->wsport, "81");
    EXPECT_TRUE(log.empty());
}

// A graph whose root is another class, or a corvalixConfig whose member has
// another type.
std::vector<std::uint8_t> foreignProfile(bool renameClass) {
    nrbf::Graph g = corvalixConfig(ClientConfig()).toGraph();
    // A reference into the graph, so the changes below alter what is written at the end.
    auto& root = std::get<nrbf::ClassObject>(g.nodes.at(g.rootId));
    if (renameClass) {
        root.className = "PlayerPrefs";
    } else {
        for (auto& m : root.members)
            if (m.name == "state") {
                // Type and value are changed together. The stream stays well formed, and only the
                // mapping to a profile can refuse it.
                m.type = nrbf::MemberType::string();
                m.value = std::string("zero");
            }
    }
    return nrbf::write(g);
}

TEST_F(ProfileTest, UnusableFilesAreNoProfile) {
    const auto good = handMadeProfile();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool logged;
    };
    std::vector<std::uint8_t> random(4096);
    // A fixed seed, so the random file is the same in each run.
    std::mt19937 rng(7);
    for (auto& b : random) b = std::uint8_t(rng());
    // The cases fall into two groups. Bytes that break the format, such as the 17 bytes of a bare
    // header, are logged; an empty file and a well-formed graph that is no profile give no profile
    // without a message.
    const std::vector<Case> cases = {
        {"zero length", {}, false},
        {"header only", {good.begin(), good.begin() + 17}, true},
        {"cut in a string", {good.begin(), good.begin() + 200}, true},
        {"cut before the end record", {good.begin(), good.end() - 1}, true},
        {"random bytes", random, true},
        {"text", {'h', 'e', 'l', 'l', 'o'}, true},
        {"foreign class", foreignProfile(true), false},
        {"member of another type", foreignProfile(false), false},
    };
    for (const auto& k : cases) {
        // The log belongs to the fixture and would otherwise still hold the message of the case
        // before.
        log.clear();
        writeFile(k.bytes);
        EXPECT_FALSE(corvalixConfigData::readData().has_value()) << k.what;
        if (k.logged) {
            // The first entry is read on the next line, so the count has to be certain.
            ASSERT_EQ(log.size(), 1u) << k.what;
            EXPECT_EQ(log[0].rfind("Exception: ", 0), 0u) << k.what << ": " << log[0];
        } else {
            EXPECT_TRUE(log.empty()) << k.what;
        }
    }
}

TEST_F(ProfileTest, NoFileIsNoProfileAndDeleteIsQuiet) {
    EXPECT_FALSE(corvalixConfigData::readData().has_value());
    // Deleting must accept a missing file: no exception here, and no log entry by the end of the
    // test.
    corvalixConfigData::deleteData();  // nothing to delete
    corvalixConfigData::saveData(corvalixConfig(fullConfig()));
    EXPECT_TRUE(std::filesystem::exists(profilePath()));
    corvalixConfigData::deleteData();
    EXPECT_FALSE(std::filesystem::exists(profilePath()));
    EXPECT_TRUE(log.empty());
}

TEST_F(ProfileTest, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    // If the new profile were written over the old bytes without shortening the file, a tail of
    // 0xAB would remain.
    writeFile(std::vector<std::uint8_t>(100000, 0xAB));  // longer than a profile
    corvalixConfigData::saveData(corvalixConfig(fullConfig()));
    EXPECT_TRUE(corvalixConfigData::readData().has_value());
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files.push_back(e.path().filename().string());
    // The exact list shows both that the profile has its expected name and that a file used during
    // the write is gone.
    EXPECT_EQ(files, std::vector<std::string>{"profile.dat"});
}

TEST_F(ProfileTest, WriteFailureReachesTheCaller) {
    // The data folder is a file: nothing can be written below it.
    std::filesystem::remove_all(dir);
    { std::ofstream(dir.string()) << "x"; }
    // saveData hands the error on instead of logging it, so each caller decides what a failed
    // write means. The holder's Awake, for one, carries on with its guest session.
    EXPECT_THROW(corvalixConfigData::saveData(corvalixConfig(fullConfig())),
                 std::filesystem::filesystem_error);
    // Takes away the plain file that stood in the folder's place.
    std::filesystem::remove(dir);
}

}  // namespace
}  // namespace domino::testing
