// The ranking tab as the window draws it, at two sizes and in two languages:
// ten rows of the board's best players, every text on the screen and none
// drawn over another (pictures kept with DOMINO_PICTURE_DIR).
#include "net/wire/web_records.h"
#include "picture_fixture.h"

namespace domino::testing {
namespace {

struct Look {
    int width, height;
    const char* language;
};

void PrintTo(const Look& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " " << c.language;
}

class RankingPictureTest : public PictureTest, public ::testing::WithParamInterface<Look> {
  protected:
    RankingPictureTest() {
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
    }
    void beforeTable() override { profile->holder->das.language = GetParam().language; }
};

TEST_P(RankingPictureTest, TenRowsReadWell) {
    const char* names[] = {"Ana",    "Beto",    "Carla", "Dario",  "Elena", "Fermin",
                           "Gloria", "Horacio", "Ines",  "Julian", "Karen"};
    const char* flags[] = {"MX", "VE", "CO", "ES", "US", "BR", "CL", "PA", "CU", "DO", "PR"};
    pBoardData board;
    for (int i = 0; i < 11; ++i) {
        playerData p;
        p.ddupit = std::string("id-") + names[i];
        p.name = names[i];
        p.gcmins = "-1";
        p.global_rank = 10.0f - i;
        p.position = i + 1;
        p.prev_position = i % 3 == 0 ? i + 3 : i % 3 == 1 ? i : i + 1;
        p.country = flags[i];
        p.current_level = 20 - i;
        p.experience_points = 98000 - 7000 * i;
        p.coins_balance = i == 9 ? -1250 : 125000 - 11000 * i;
        p.games_won = std::to_string(310 - 20 * i);
        p.games_lost = std::to_string(120 + i);
        p.games_abandoned = std::to_string(i);
        p.zapatos_won = std::to_string(14 - i);
        p.zapatos_lost = std::to_string(i / 2);
        p.average_play_time = 6.5f + i;
        board.players["k" + std::to_string(i)] = p;
    }
    driver->pBoard = board;
    ui->populateRankingPrefab();
    ui->toggleRanking();
    e->runFor(0.5);
    picture();
    const std::string root = "/Canvas/TabsPanel/RankingPanel/PanelContent";
    EXPECT_EQ(ui->selectedTab, "RankingPanel");
    // The title, six headers and ten rows of at least eleven texts.
    expectReadable(root, 100);
    EXPECT_EQ(*e->textAt(root + "/Ribbon2/Text"),
              LangController::Instance().Translate("statistics_ranking_title"));
}

INSTANTIATE_TEST_SUITE_P(Looks, RankingPictureTest,
                         ::testing::Values(Look{1280, 720, "en"}, Look{1024, 768, "es"}),
                         [](const ::testing::TestParamInfo<Look>& i) {
                             return std::to_string(i.param.width) + "x" +
                                    std::to_string(i.param.height) + "_" + i.param.language;
                         });

}  // namespace
}  // namespace domino::testing
