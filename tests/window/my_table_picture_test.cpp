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

void PrintTo(const Look& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " " << c.language;
}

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
