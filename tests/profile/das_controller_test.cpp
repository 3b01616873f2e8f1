// The holder: first start, restoring a profile, the guest rule, duplicates
// and the sign-in token's move into the credential store.
#include <gtest/gtest.h>

#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "profile_fixture.h"

namespace domino::testing {
namespace {

// Each test puts a chosen state on disk, calls Awake on a DasController and compares the holder's
// das, its Guest flag, the file and the credential store with what that start should leave. Files
// are prepared through saveData, through raw bytes, or by an earlier holder's saveProfile, so a
// restart is played by a second holder reading what the first one left. The static Instance
// outlives a single holder, which is why some tests clear it before the next Awake. The helper
// below recognises the random names given to new guests.
bool isGuestName(const std::string& s) {
    // The six characters of "Guest " plus three letters make nine. "Guest.xyz" is also nine long
    // but fails the prefix test, because rfind from position 0 can match only at the start.
    if (s.size() != 9 || s.rfind("Guest ", 0) != 0) return false;
    // The cast matters because std::isalpha is undefined for a negative char, which a byte of 0x80
    // or above can be.
    for (char c : s.substr(6))
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

TEST_F(ProfileTest, FirstStartWritesAGuestProfile) {
    DasController holder;
    holder.Awake();
    EXPECT_EQ(DasController::Instance, &holder);
    const ClientConfig& d = holder.das;
    // Both optionals are dereferenced or compared below, so the test stops here if either is
    // empty.
    ASSERT_TRUE(d.name && d.player);
    EXPECT_TRUE(isGuestName(*d.name)) << *d.name;
    EXPECT_EQ(d.player, d.name);
    // A new guest's name has a space after "Guest", while the flag belongs to names with a full
    // stop, so it stays false.
    EXPECT_FALSE(holder.Guest);
    EXPECT_EQ(d.team, "Glod");
    EXPECT_EQ(d.table, "Corvalix");
    EXPECT_EQ(d.color, "purple");
    EXPECT_EQ(d.country, "MX");
    EXPECT_EQ(d.partner, "");
    EXPECT_EQ(d.remote_picture, "img/spool/genericP30.jpg");
    EXPECT_EQ(d.version, "v1.0.0");
    // The platform the client runs on.
    EXPECT_EQ(d.device, ClientConfig::runningPlatform());
#ifdef __linux__
    // The line above compares the function with itself in effect, so on Linux the literal value is
    // pinned as well.
    EXPECT_EQ(d.device, "linux");
#endif
    EXPECT_FALSE(d.online);
    EXPECT_FALSE(d.utidt.has_value());
    ASSERT_TRUE(d.local_picture.has_value());
    EXPECT_FALSE(ClientConfig::textureDecode(*d.local_picture).empty());

    // Awake alone must have saved the profile, since the test never calls saveProfile.
    auto file = corvalixConfigData::readData();
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->name, d.name);
    EXPECT_EQ(file->rules, "FID");
    EXPECT_EQ(file->matcolor, "Green");
    EXPECT_EQ(file->language, "en");
    EXPECT_EQ(file->local_picture, d.local_picture);
}

TEST_F(ProfileTest, GuestNameDrawsThreeOfTheFiftyTwoLetters) {
    std::vector<std::pair<int, int>> calls;
    int next = 0;
    // The picks are the first, 26th and last index of a range of 52: 0 gives "a", 25 gives "z" and
    // 51 gives "Z", so lower case comes before upper case. The upper bound passed to the draw is
    // exclusive.
    const int picks[] = {0, 25, 51};
    const std::string name = DasController::makeGuestName([&](int lo, int hi) {
        calls.emplace_back(lo, hi);
        return picks[next++];
    });
    EXPECT_EQ(name, "Guest azZ");
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 52}, {0, 52}, {0, 52}}));
}

TEST_F(ProfileTest, SecondStartRestoresAndResetsTheSession) {
    // A file as another writer left it: online, with a state, a ticket,
    // statistics, a seat and another server address.
    writeFile(handMadeProfile());
    DasController holder;
    holder.Awake();
    const ClientConfig& d = holder.das;
    EXPECT_EQ(d.name, "Ana");
    // The file is marked online with "MX" in oldRules, so that is the choice to restore. Reading
    // alone keeps online, state, ticket and seat as the file has them; clearing them is part of
    // Awake.
    EXPECT_EQ(d.rules, "MX");
    EXPECT_EQ(d.coins_balance, 950);
    EXPECT_EQ(d.customRules, (Rule{150, false, true, false, true, false}));
    EXPECT_FALSE(d.online);
    EXPECT_EQ(d.state, 0);
    EXPECT_FALSE(d.csrf.has_value());
    EXPECT_FALSE(d.stats.has_value());
    EXPECT_EQ(d.seat, 0);
    EXPECT_FALSE(d.reconnect);
    EXPECT_FALSE(d.oldCustomRules.has_value());
    EXPECT_EQ(d.host, configuredServerAddress().host);
    EXPECT_EQ(d.proto, "https://");
    EXPECT_EQ(d.port, "4200");
    EXPECT_EQ(d.wsproto, "wss://");
    EXPECT_EQ(d.wsport, "4201");
    // Whatever device the file names (older clients wrote "android"), the
    // client reports its own.
    EXPECT_EQ(d.device, ClientConfig::runningPlatform());
    EXPECT_FALSE(holder.Guest);
    EXPECT_TRUE(std::filesystem::exists(profilePath()));
}

TEST_F(ProfileTest, RestartKeepsTheGuestsProfile) {
    std::string first;
    {
        DasController holder;
        holder.Awake();
        first = *holder.das.name;
        // These values are set after Awake has written its first file, so the second holder can
        // see them only if saveProfile wrote again.
        holder.das.offline_coins_balance = 4321;
        holder.das.rules = "VE";
        holder.saveProfile();
    }
    DasController again;
    again.Awake();
    EXPECT_EQ(again.das.name, first);
    EXPECT_EQ(again.das.offline_coins_balance, 4321);
    EXPECT_EQ(again.das.rules, "VE");
    // A save made offline copies rules into oldRules, so both come back as "VE".
    EXPECT_EQ(again.das.oldRules, "VE");
}

TEST_F(ProfileTest, RestoredRulesAreTheOfflineChoiceNotTheLastTables) {
    {
        DasController holder;
        holder.Awake();
        holder.das.online = true;
        // Saving while online writes oldRules in place of rules: "CO" is dropped and "FID" is
        // found after the restart.
        holder.das.oldRules = "FID";
        holder.das.rules = "CO";  // imposed by the table
        holder.saveProfile();
    }
    DasController again;
    again.Awake();
    EXPECT_EQ(again.das.rules, "FID");
}

TEST_F(ProfileTest, GuestPatternNeedsAFullStop) {
    struct Case {
        const char* player;
        bool guest;
    };
    // The match is case-sensitive, starts at the first character and needs the stop directly after
    // "Guest". What follows the stop is free: nothing at all, or bytes that are not valid UTF-8,
    // still match.
    for (const Case& k :
         {Case{"Guest.abc", true}, Case{"Guest.", true}, Case{"Guest abc", false},
          Case{"guest.abc", false}, Case{"xGuest.abc", false}, Case{"Guestabc", false},
          Case{"Guest.\xff\xfe", true}, Case{"Guest\n.abc", false}}) {
        EXPECT_EQ(DasController::matchesGuestPattern(k.player), k.guest) << k.player;
    }
}

TEST_F(ProfileTest, RestoredGuestSessionDeletesTheFile) {
    for (const bool dot : {true, false}) {
        // Without this a holder from the round before could make this one count as a duplicate.
        DasController::Instance = nullptr;
        ClientConfig c;
        c.applyGuestDefaults();
        c.name = c.player = dot ? "Guest.xyz" : "Guest xyz";
        corvalixConfigData::saveData(corvalixConfig(c));
        DasController holder;
        holder.Awake();
        EXPECT_EQ(holder.Guest, dot);
        // The running session keeps the restored player even in the round where the file is
        // deleted.
        EXPECT_EQ(holder.das.player, c.player);
        EXPECT_EQ(std::filesystem::exists(profilePath()), !dot);
    }
}

TEST_F(ProfileTest, DuplicateHolderIsDroppedButItsFileWriteRemains) {
    DasController first;
    first.Awake();
    const std::string firstName = *first.das.name;
    // Removes the file the first holder wrote, so the second one has to create its own.
    corvalixConfigData::deleteData();

    bool destroyed = false;
    DasController second;
    // The hook only records the request. The second holder stays alive, and its das can be
    // compared with the file at the end.
    second.destroyObject = [&] { destroyed = true; };
    second.Awake();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(DasController::Instance, &first);
    EXPECT_EQ(first.das.name, firstName);
    // The duplicate found no profile and wrote its own guest.
    auto file = corvalixConfigData::readData();
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->name, second.das.name);
}

TEST_F(ProfileTest, TokenComesFromTheStoreAndAnOldFilesTokenMovesThere) {
    // An older file that still holds the token.
    nrbf::Graph g = corvalixConfig([] {
                        ClientConfig c;
                        c.applyGuestDefaults();
                        c.name = c.player = "Rosa";
                        c.AuthToken = "{\"IdToken\":\"old-token\"}";
                        return c;
                    }())
                        .toGraph();
    // Written as a raw graph because saveData would strip the token from the file.
    writeFile(nrbf::write(g));
    {
        DasController holder;
        holder.Awake();
        EXPECT_EQ(holder.das.AuthToken, "{\"IdToken\":\"old-token\"}");
    }
    EXPECT_EQ(store->get(corvalixConfigData::kAuthTokenKey), "{\"IdToken\":\"old-token\"}");
    EXPECT_FALSE(contains(fileBytes(), "old-token"));

    // The file no longer has the token at this point, so the next holder can get it only from the
    // store.
    DasController::Instance = nullptr;
    DasController again;
    again.Awake();
    EXPECT_EQ(again.das.AuthToken, "{\"IdToken\":\"old-token\"}");
}

TEST_F(ProfileTest, DamagedFileGivesANewGuestProfile) {
    auto bytes = handMadeProfile();
    bytes.resize(bytes.size() / 2);
    writeFile(bytes);
    DasController holder;
    holder.Awake();
    ASSERT_TRUE(holder.das.name.has_value());
    EXPECT_TRUE(isGuestName(*holder.das.name));
    // The damage is reported once, and the unreadable file is then replaced by one that reads.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Exception: ", 0), 0u);
    EXPECT_TRUE(corvalixConfigData::readData().has_value());
}

TEST_F(ProfileTest, UnwritableDataFolderStillStartsAGuestSession) {
    // A plain file takes the folder's place, so the save inside Awake fails. saveData throws in
    // this case, but Awake must log the failure and carry on.
    std::filesystem::remove_all(dir);
    { std::ofstream(dir.string()) << "x"; }
    DasController holder;
    holder.Awake();
    EXPECT_TRUE(holder.das.name.has_value());
    EXPECT_FALSE(log.empty());
    std::filesystem::remove(dir);
}

}  // namespace
}  // namespace domino::testing
