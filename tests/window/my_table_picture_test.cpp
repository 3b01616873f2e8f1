// The my-table form, the invite dialog and the paste dialog as the window draws them, at two
// sizes and in two languages: every text of the panel on the screen, none
// drawn over another, and the panels' own pictures (for a person to look at
// with DOMINO_PICTURE_DIR).
#include <set>

#include "picture_fixture.h"
#include "profile/client_config.h"
#include "profile/server_address.h"

namespace domino::testing {
namespace {

struct Look {
    int width, height;
    const char* language;
};

class MyTablePictureTest : public PictureTest, public ::testing::WithParamInterface<Look> {
  protected:
    void SetUp() override {
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
        // A game server to go to makes the entries usable.
        setServerAddressOverride("host", "127.0.0.1");
        PictureTest::SetUp();
    }
    void TearDown() override {
        PictureTest::TearDown();
        clearServerAddressOverrides();
    }
    void beforeTable() override { profile->holder->das.language = GetParam().language; }

    // The texts under `root` that say something.
    std::set<std::string> textsOf(const std::string& root) {
        std::set<std::string> out;
        if (engine::GameObject* o = e->find(root))
            for (engine::Text* t : o->getComponentsInChildren<engine::Text>(false))
                if (!t->text.empty()) out.insert(t->text);
        return out;
    }
    // The drawn texts of `root`: each on the screen, none over another.
    void expectReadable(const std::string& root, std::size_t atLeast) {
        const auto mine = textsOf(root);
        std::vector<std::pair<std::string, engine::Rect>> drawn;
        for (const auto& d : w->backend->drawnTexts())
            if (mine.count(d.first)) drawn.push_back(d);
        EXPECT_GE(drawn.size(), atLeast) << root;
        const auto [width, height] = w->backend->window().drawableSize();
        for (const auto& [text, r] : drawn) {
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height)
                << "\"" << text << "\" off the screen at " << str(r);
        }
        for (std::size_t i = 0; i < drawn.size(); ++i)
            for (std::size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_FALSE(overlap(drawn[i].second, drawn[j].second))
                    << "\"" << drawn[i].first << "\" " << str(drawn[i].second) << " and \""
                    << drawn[j].first << "\" " << str(drawn[j].second);
    }
};

TEST_P(MyTablePictureTest, TheFormAndTheInviteDialogReadWell) {
    ClientConfig& das = profile->holder->das;
    ASSERT_TRUE(clickObject("/Canvas/RankBar/MyTable Button"));
    e->runFor(0.5);
    picture();
    expectReadable("/Canvas/TabsPanel/MyTablePanel/PanelContent/MyTable", 20);
    EXPECT_EQ(*e->textAt("/Canvas/TabsPanel/MyTablePanel/PanelContent/MyTable/MainTitle"),
              LangController::Instance().Translate("sbrdmenubar_signin_table_icon"));

    // The dialog as its creator sees it once the server has the table.
    ui->closeMyTable();
    das.utidt = "t-0123abcd-0123-4567-89ab-0123456789ab";
    das.table = "Mesa-7";
    das.team = "Gold";
    das.otherteam = "Blue";
    das.entry_bet = 50;
    das.online = true;
    driver->NewTable = true;
    ui->openDoInviteDialog();
    driver->NewTable = false;
    ui->populateDoInviteDialog();
    ui->disableSeat(3, "player", "Ana");
    e->runFor(0.5);
    picture();
    expectReadable("/Canvas/DoInviteDialog", 18);

    // The paste dialog.
    ui->closeDoInviteDialog();
    das.online = false;
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Invitation Button"));
    e->runFor(0.5);
    picture();
    expectReadable("/Canvas/InvitationPaste", 4);
}

INSTANTIATE_TEST_SUITE_P(Looks, MyTablePictureTest,
                         ::testing::Values(Look{1280, 720, "en"}, Look{1024, 768, "es"},
                                           Look{1024, 768, "en"}, Look{1280, 720, "pt"}),
                         [](const ::testing::TestParamInfo<Look>& i) {
                             return std::to_string(i.param.width) + "x" +
                                    std::to_string(i.param.height) + "_" + i.param.language;
                         });

}  // namespace
}  // namespace domino::testing
