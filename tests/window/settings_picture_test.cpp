// The settings menu as the window draws it, at two sizes and in the three
// languages: every entry's texts (the dimmed entries' reasons among them)
// end inside the entry's own box, none drawn over another.
#include <string>
#include <vector>

#include "picture_fixture.h"
#include "profile/client_config.h"
#include "profile/lang_controller.h"
#include "profile/server_address.h"

namespace domino::testing {
namespace {

struct Look {
    int width, height;
    const char* language;
};

void PrintTo(const Look& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " " << c.language;
}

constexpr const char* kSettings = "/Canvas/RankBar/SettingsButton/Settings";
constexpr const char* kEntries[] = {"LanguageButton", "SoundButton", "ColorButton", "MusicButton",
                                    "InviteButton"};

class SettingsPictureTest : public PictureTest, public ::testing::WithParamInterface<Look> {
  protected:
    void SetUp() override {
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
        PictureTest::SetUp();
    }
    void TearDown() override {
        PictureTest::TearDown();
        clearServerAddressOverrides();
    }
    void beforeTable() override { profile->holder->das.language = GetParam().language; }

    // Opens the menu, draws it and checks each entry's drawn texts.
    void expectEntriesReadable(const char* reasonKey) {
        ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton"));
        e->runFor(0.5);
        picture();
        const std::string reason = LangController::Instance().Translate(reasonKey);
        bool reasonSeen = false;
        const float k = w->backend->uiScale();
        for (const char* entry : kEntries) {
            const std::string path = std::string(kSettings) + "/" + entry;
            SCOPED_TRACE(path);
            engine::Rect box = rectOf(path);
            ASSERT_GT(box.width, 0);
            box = {box.x * k, box.y * k, box.width * k, box.height * k};
            const auto mine = textsOf(path);
            int drawn = 0;
            for (const auto& [text, r] : w->backend->drawnTexts()) {
                // The entry's own texts (the same words elsewhere aside).
                if (!mine.count(text) || !overlap(r, box)) continue;
                ++drawn;
                reasonSeen = reasonSeen || text == reason;
                // A pixel of rounding either side.
                EXPECT_TRUE(r.x >= box.x - 1 && r.x + r.width <= box.x + box.width + 1 &&
                            r.y >= box.y - 1 && r.y + r.height <= box.y + box.height + 1)
                    << "\"" << text << "\" " << str(r) << " leaves its entry " << str(box);
            }
            EXPECT_GE(drawn, 1);
        }
        EXPECT_TRUE(reasonSeen) << "no \"" << reason << "\" drawn";
        expectReadable(kSettings, 6);
        ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton"));
        e->runFor(0.5);
    }
};

TEST_P(SettingsPictureTest, EveryEntryKeepsItsTextsInside) {
    // Without a server the invite entry says it needs one.
    {
        SCOPED_TRACE("lobby, no server");
        expectEntriesReadable("needs_server");
    }
    // With one, at a solo table, it says where it can be used.
    setServerAddressOverride("host", "127.0.0.1");
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(e->runUntil([&] { return driver->nextGameOffered; }, 10));
    SCOPED_TRACE("solo table, a server");
    expectEntriesReadable("at_online_table");
}

INSTANTIATE_TEST_SUITE_P(Looks, SettingsPictureTest,
                         ::testing::Values(Look{1280, 720, "en"}, Look{1280, 720, "es"},
                                           Look{1280, 720, "pt"}, Look{1024, 768, "en"},
                                           Look{1024, 768, "es"}, Look{1024, 768, "pt"}),
                         [](const ::testing::TestParamInfo<Look>& i) {
                             return std::to_string(i.param.width) + "x" +
                                    std::to_string(i.param.height) + "_" + i.param.language;
                         });

}  // namespace
}  // namespace domino::testing
