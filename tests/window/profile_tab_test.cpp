// The profile and ranking tabs of a registered player: with a game server
// they open (from the tab buttons and the avatar) and show the player's
// numbers and the board's ranking; without one they stay dimmed with
// "needs a server". The profile's selectors change the flag and the avatar.
#include <ostream>
#include <string>

#include "picture_fixture.h"
#include "profile/client_config.h"
#include "profile/lang_controller.h"
#include "profile/server_address.h"

namespace domino::testing {
namespace {

// Runs the same tabs under four settings of server, window size and language. The setting becomes
// an address override before the base SetUp and player data in beforeTable, so the controls come
// up in the state to be tested. The first test then splits on whether a server is configured, and
// the second runs in one setting only. The lookup helpers return a plain fallback for a missing
// object, so a wrong path shows as a failed comparison and not as a crash.
constexpr const char* kProfileTab = "/Canvas/TabsPanel/ProfilePanel/PanelTab";
constexpr const char* kRankingTab = "/Canvas/TabsPanel/RankingPanel/PanelTab";
constexpr const char* kProfile = "/Canvas/TabsPanel/ProfilePanel/PanelContent/Profile/Canvas";

struct Setting {
    bool server;
    int width, height;
    const char* language;
};

// Names the setting in test listings instead of a dump of its bytes.
void PrintTo(const Setting& s, std::ostream* os) {
    *os << (s.server ? "server " : "no server ") << s.width << "x" << s.height << " " << s.language;
}

class ProfileTabTest : public PictureTest, public ::testing::WithParamInterface<Setting> {
  protected:
    bool withServer() const { return GetParam().server; }
    void SetUp() override {
        // Must come before the base SetUp, so that the address is there when the window comes up.
        // No server is started: a configured host is enough for the tabs to open.
        if (withServer()) setServerAddressOverride("host", "127.0.0.1");
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
        PictureTest::SetUp();
    }
    void TearDown() override {
        PictureTest::TearDown();
        // The override outlives a single test, so it is removed here; otherwise a following
        // setting without a server would find one.
        clearServerAddressOverrides();
    }
    void beforeTable() override {
        DasController& holder = *profile->holder;
        holder.Guest = false;
        holder.das.language = GetParam().language;
        holder.das.player = holder.das.name = "Ana";
        // The profile shows only the last ten characters of this id as the reference,
        // "6789abcdef".
        holder.das.ddupit = "d-0123456789abcdef";
        holder.das.country = "VE";
        holder.das.position = 7;
        holder.das.current_level = 3;
        holder.das.experience_points = 12500;
        holder.das.coins_balance = 2300;
        // zapatos_lost is left unset on purpose of the table below, which expects it to be shown
        // as 0.
        Stats stats;
        stats.played_sessions = 12;
        stats.games_won = 5;
        stats.games_lost = 6;
        stats.games_abandoned = 1;
        stats.zapatos_won = 2;
        // In seconds: 754 is 12 * 60 + 34 and is shown as "12:34".
        stats.average_play_time = 754;
        holder.das.stats = stats;
    }
    // Expected texts go through the same translation as the window, so one check serves English,
    // Spanish and Portuguese.
    std::string T(const char* key) { return LangController::Instance().Translate(key); }
    // Gives an empty string both for an empty reason and for a missing object, so a tab without a
    // Reason child counts as giving none.
    std::string reasonOf(const char* path) {
        engine::GameObject* o = e->find(path);
        engine::GameObject* reason = o ? o->find("Reason") : nullptr;
        auto* t = reason ? reason->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "";
    }
    // A missing object or button counts as not pressable.
    bool pressable(const char* path) {
        engine::GameObject* o = e->find(path);
        auto* b = o ? o->getComponent<engine::Button>() : nullptr;
        return b && b->interactable;
    }
    std::string profileText(const std::string& name) {
        engine::GameObject* root = e->find(kProfile);
        engine::GameObject* o = root ? root->findDeep(name) : nullptr;
        auto* t = o ? o->getComponent<engine::Text>() : nullptr;
        // Differs from an empty text, so a label that is missing cannot match an expected value.
        return t ? t->text : "<none>";
    }
};

TEST_P(ProfileTabTest, TheTabsShowWithAServerAndWaitForOneWithout) {
    if (!withServer()) {
        for (const char* tab : {kProfileTab, kRankingTab}) {
            SCOPED_TRACE(tab);
            EXPECT_FALSE(pressable(tab));
            EXPECT_EQ(reasonOf(tab), T("needs_server"));
        }
        // The avatar, which opens the profile, only shows the name.
        EXPECT_FALSE(pressable("/Canvas/RankBar/Avatar Button"));
        // The click only has to land on the object; that it does nothing is shown by the panel
        // staying closed a few frames later.
        ASSERT_TRUE(clickObject("/Canvas/RankBar/Avatar Button"));
        e->runFrames(3);
        EXPECT_FALSE(ui->IsTabsPanelActive);
        return;
    }
    for (const char* tab : {kProfileTab, kRankingTab}) {
        SCOPED_TRACE(tab);
        EXPECT_TRUE(pressable(tab));
        EXPECT_EQ(reasonOf(tab), "");
    }
    // The avatar opens the profile with the player's numbers.
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Avatar Button"));
    e->runFor(0.5);
    ASSERT_TRUE(ui->IsTabsPanelActive);
    EXPECT_EQ(ui->selectedTab, "ProfilePanel");
    picture();
    expectReadable(kProfile, 20);
    // Pairs each text object with what it should show for the player set up in beforeTable,
    // formatting included: 12500 points become "12,500" and 2300 coins "$2,300".
    const struct {
        const char* name;
        std::string shown;
    } values[] = {
        {"TextName", "Ana"},
        {"TextGlobalRanking", "7"},
        {"TextGameLevel", "3"},
        {"TextXperience", "12,500"},
        {"TextWallet", "$2,300"},
        {"GamesPlayedText", "12"},
        {"GamesWonText", "5"},
        {"GamesLostText", "6"},
        {"GamesAbandonedText", "1"},
        {"ZapatosWonText", "2"},
        {"ZapatosLostText", "0"},
        {"AverageTimeText", "12:34"},
        {"TextReference", "6789abcdef"},
        {"GamesWonLabel", T("statistics_games_won")},
        {"NicknameLabel", T("signin_dasname")},
    };
    for (const auto& v : values) EXPECT_EQ(profileText(v.name), v.shown) << v.name;

    // The flag selector opens from the flag and sets the country.
    ASSERT_TRUE(clickObject(std::string(kProfile) + "/Bottom/Ranking/Flag"));
    EXPECT_TRUE(ui->IsFlagSelectorActive);
    picture(0.6);
    ASSERT_TRUE(clickObject(std::string(kProfile) + "/FlagSelector/Flag9"));
    e->runFrames(3);
    // The player started with VE, so MX can only come from the flag just chosen.
    EXPECT_EQ(profile->holder->das.country.value_or(""), "MX");
    EXPECT_FALSE(ui->IsFlagSelectorActive);

    // The avatar selector offers the twenty generic avatars; one chosen
    // becomes the player's picture.
    const std::string before = profile->holder->das.local_picture.value_or("");
    ASSERT_TRUE(clickObject(std::string(kProfile) + "/Bottom/Ranking/Avatar"));
    ASSERT_TRUE(ui->IsAvatarSelectorActive);
    EXPECT_EQ(e->find(std::string(kProfile) + "/AvatarSelector")->children().size(), 20u);
    picture(0.6);
    ASSERT_TRUE(clickObject(std::string(kProfile) + "/AvatarSelector/genericP04"));
    e->runFrames(3);
    EXPECT_FALSE(ui->IsAvatarSelectorActive);
    EXPECT_FALSE(profile->holder->das.local_picture.value_or("").empty());
    EXPECT_NE(profile->holder->das.local_picture.value_or(""), before);

    // The ranking tab opens beside it, headed even before the board.
    ASSERT_TRUE(clickObject(kRankingTab));
    e->runFor(0.3);
    EXPECT_EQ(ui->selectedTab, "RankingPanel");
    EXPECT_EQ(*e->textAt("/Canvas/TabsPanel/RankingPanel/PanelContent/Ribbon2/Text"),
              T("statistics_ranking_title"));
}

// Calls updateName directly instead of typing, and covers its three outcomes in order: a new name
// is taken, an empty one is refused, and one given during a game is refused. Each refusal is
// checked against the name left by the step before.
TEST_P(ProfileTabTest, TheNameFieldRenamesThePlayerBetweenGames) {
    if (!withServer() || GetParam().width != 1280)
        GTEST_SKIP() << "the same in every setting: once, with a server";
    ui->updateName("Bea");
    EXPECT_EQ(profile->holder->das.player.value_or(""), "Bea");
    EXPECT_EQ(profileText("TextName"), "Bea");
    // An emptied field keeps the name.
    ui->updateName("");
    EXPECT_EQ(profile->holder->das.player.value_or(""), "Bea");
    // During a game the name stays.
    startSoloGame();
    ui->updateName("Cleo");
    EXPECT_EQ(profile->holder->das.player.value_or(""), "Bea");
}

INSTANTIATE_TEST_SUITE_P(Server, ProfileTabTest,
                         ::testing::Values(Setting{false, 1280, 720, "en"},
                                           Setting{true, 1280, 720, "en"},
                                           Setting{true, 1024, 768, "es"},
                                           Setting{true, 1024, 768, "pt"}),
                         [](const ::testing::TestParamInfo<Setting>& i) {
                             // GoogleTest wants unique names of letters, digits and underscores.
                             // The server part is needed because the first two settings differ in
                             // nothing else: "none_1280x720_en" and "configured_1280x720_en".
                             return std::string(i.param.server ? "configured" : "none") + "_" +
                                    std::to_string(i.param.width) + "x" +
                                    std::to_string(i.param.height) + "_" + i.param.language;
                         });

}  // namespace
}  // namespace domino::testing
