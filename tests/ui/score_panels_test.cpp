// The score tabs: records written into rows, their colours and scroll
// positions, clearing and rebuilding, and the tab in front.
#include "presentation/score_panels_format.h"
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

constexpr const char* kRounds = "/Canvas/TabsPanel/ScorePanel/PanelContent/";
constexpr const char* kGames = "/Canvas/TabsPanel/GlobalScorePanel/PanelContent/";

class ScorePanelsTest : public TableUiTest {
  protected:
    std::string rounds(const std::string& rel) { return textOf(kRounds + rel); }
    std::string games(const std::string& rel) { return textOf(kGames + rel); }
    float scroll(const char* root) {
        return e->find(std::string(root) + "Scroll View")
            ->getComponent<engine::ScrollRect>()
            ->verticalNormalizedPosition();
    }
    std::size_t listRows(const char* root) {
        std::size_t n = 0;
        for (auto* c : e->find(std::string(root) + "Scroll View/Viewport/Content")->children())
            if (!c->destroyed()) ++n;
        return n;
    }
    // Runs a routine of the round driver to its end.
    void runDriver(engine::Routine r) {
        auto h = ui->startRoutine(std::move(r));
        e->runUntil([&] { return !h.running(); }, 60);
        e->runFrame();
    }
};

TEST_F(ScorePanelsTest, RoundRowGoesToItsNamedRowAndScrolls) {
    ui->addRowToScore("3.-|0|-|25|12|-|40|" + *das().player + "|01 : 15", "Score");
    const std::string row = "Scroll View/Viewport/Content/ScoreRow3/";
    EXPECT_EQ(rounds(row + "Round"), "3.-");
    EXPECT_EQ(rounds(row + "Team0Points"), "0");
    EXPECT_EQ(rounds(row + "Team0Acum"), "25");
    EXPECT_EQ(rounds(row + "Team1Points"), "12");
    EXPECT_EQ(rounds(row + "Team1Acum"), "40");
    EXPECT_EQ(rounds(row + "Winner"), *das().player);
    EXPECT_EQ(rounds(row + "Time"), "01 : 15");
    // The local player's team is the first: gold.
    EXPECT_TRUE(sameColour(colourOf(kRounds + row + "Winner"), ui::TEAM4_COLOR));
    // (24 - 3) x 0.05 is past the top: the list shows its top.
    EXPECT_FLOAT_EQ(scroll(kRounds), 1.0f);

    ui->addRowToScore("24.-|0|-|1|0|-|2|East|", "Score");
    EXPECT_FLOAT_EQ(scroll(kRounds), 0.0f);
    ui->addRowToScore("20.-|0|-|1|0|-|2|East|", "Score");
    EXPECT_FLOAT_EQ(scroll(kRounds), 0.2f);
    EXPECT_TRUE(sameColour(
        colourOf(std::string(kRounds) + "Scroll View/Viewport/Content/ScoreRow20/Winner"),
        ui::TEAM1_COLOR));
}

TEST_F(ScorePanelsTest, WinnerColourOfClosedAndUnseatedWinners) {
    ui->addRowToScore("1.-|0|-|0|9|-|9|closed|", "Score");
    // "closed" keeps the template's colour (white in the template).
    EXPECT_TRUE(
        sameColour(colourOf(std::string(kRounds) + "Scroll View/Viewport/Content/ScoreRow1/Winner"),
                   ui::WHITE));
    // Off-line a name that holds no seat counts as an odd seat: the second team.
    ui->addRowToScore("2.-|0|-|0|9|-|18|----|", "Score");
    EXPECT_TRUE(
        sameColour(colourOf(std::string(kRounds) + "Scroll View/Viewport/Content/ScoreRow2/Winner"),
                   ui::TEAM1_COLOR));
}

TEST_F(ScorePanelsTest, WritingARowAgainReplacesIt) {
    ui->addRowToScore("1.-|5|-|5|0|-|0|East|", "Score");
    ui->addRowToScore("1.-|7|-|7|0|-|0|East|", "Score");
    e->runFrame();
    EXPECT_EQ(listRows(kRounds), 1u);
    EXPECT_EQ(rounds("Scroll View/Viewport/Content/ScoreRow1/Team0Points"), "7");
}

TEST_F(ScorePanelsTest, TotalRowColoursFollowTheCountingRule) {
    struct Case {
        bool negative;
        const char* row;
        ui::Rgba first, second;
    };
    const Case cases[] = {
        {false, "Total|||120|||80|Gold|10 : 00", ui::TOTAL_WINNER, ui::TOTAL_LOSER},
        {true, "Total|||120|||80|Blue|10 : 00", ui::TOTAL_LOSER, ui::TOTAL_WINNER},
        {false, "Total|||90|||90|Gold|", ui::TOTAL_WINNER, ui::TOTAL_LOSER},
    };
    for (const auto& c : cases) {
        driver->wholeG->useNegativePoints = c.negative;
        ui->addRowToScore(c.row, "Total");
        EXPECT_TRUE(sameColour(colourOf(std::string(kRounds) + "Total/Team0"), c.first)) << c.row;
        EXPECT_TRUE(sameColour(colourOf(std::string(kRounds) + "Total/Team1"), c.second)) << c.row;
        EXPECT_TRUE(sameColour(colourOf(std::string(kRounds) + "Total/Winner"), ui::TOTAL_WINNER));
    }
    EXPECT_EQ(rounds("Total/Round"), "Total");
    EXPECT_EQ(rounds("Total/Team0"), "90");
    // A record of another kind is not written; clearing empties the fixed row.
    ui->addRowToScore("x|y", "Footer");
    ui->delRowToScore("Total");
    EXPECT_EQ(rounds("Total/Round"), "");
    EXPECT_EQ(rounds("Total/Team1"), "");
}

TEST_F(ScorePanelsTest, HeadersNeedExactlyTwoTeams) {
    das().table = "Corvalix";
    ui->addScoreHeader();
    EXPECT_EQ(rounds("Title/TableID"), T("notification_table") + " Corvalix");
    EXPECT_EQ(rounds("Title/TableRules"), T("rules") + ": " + driver->GetGameRules() + " ( " +
                                              std::to_string(driver->GetMaxPoints()) + " " +
                                              T("points") + " )");
    EXPECT_EQ(rounds("Subtitle/Team0"), "Gold");
    EXPECT_EQ(rounds("Subtitle/Team1"), "Blue");
    EXPECT_TRUE(sameColour(colourOf(std::string(kRounds) + "Subtitle/Team0"), ui::TEAM4_COLOR));
    EXPECT_EQ(rounds("Subtitle/Winner"), T("winner"));

    ui->delRowToScore("Subtitle");
    driver->wholeG->teams = {"Gold"};
    ui->addScoreHeader();
    EXPECT_EQ(rounds("Subtitle/Team0"), "");
}

TEST_F(ScorePanelsTest, TheTitleSaysWhetherAServersTableIsPublicOrPrivate) {
    das().table = "Corvalix";
    das().utidt = "t-1";
    struct Case {
        TableMode mode;
        const char* listed;  // the board's table id; "" for none
        bool publica;
        const char* key;  // "" for no type
    };
    const Case cases[] = {
        {TableMode::Online, "t-1", true, "table_permissions2"},
        {TableMode::Online, "t-1", false, "table_permissions1"},
        {TableMode::Watch, "t-1", true, "table_permissions2"},
        {TableMode::Online, "t-2", true, ""},  // not on the board
        {TableMode::Solo, "t-1", true, ""},    // off-line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tableModeName(c.mode)) + " " + c.listed);
        driver->pBoard = pBoardData{};
        tableData table;
        table.id = c.listed;
        table.perms.publica = c.publica;
        driver->pBoard.tables["0"] = table;
        driver->mode = c.mode;
        ui->addScoreHeader();
        ui->addGlobalScoreHeader();
        const std::string want = *c.key ? T(c.key) : "";
        EXPECT_EQ(rounds("Title/TableType"), want);
        EXPECT_EQ(games("Title/TableType"), want);
    }
    driver->mode = TableMode::Lobby;
}

TEST_F(ScorePanelsTest, GameRowsComeFromTheFinishedGames) {
    auto& g = driver->wholeG->global_score;
    g.emplace_back("FID", 200, 7, "Gold", "Gold", "Blue", 210, 95, "12:04");
    g.emplace_back("MX", 100, 4, "Blue", "Gold", "Blue", 40, 101, "08:30");
    runDriver(driver->PopulateGlobalScore());

    EXPECT_EQ(games("Subtitle/Game"), T("tscore_leyend"));
    EXPECT_EQ(games("Subtitle/Team0Acum"), "Gold");
    const std::string first = "Scroll View/Viewport/Content/GlobalScoreRow1/";
    EXPECT_EQ(games(first + "Game"), "1.-");
    EXPECT_EQ(games(first + "Rounds"), "7");
    EXPECT_EQ(games(first + "Points"), "200");
    // Without negative points the first team's column holds points1.
    EXPECT_EQ(games(first + "Team0Acum"), "95");
    EXPECT_EQ(games(first + "Team1Acum"), "210");
    EXPECT_EQ(games(first + "Time"), "12 : 04");
    EXPECT_TRUE(sameColour(colourOf(kGames + first + "Winner"), ui::TEAM4_COLOR));
    EXPECT_EQ(games("Scroll View/Viewport/Content/GlobalScoreRow2/Winner"), "Blue");
    EXPECT_EQ(listRows(kGames), 2u);

    // Rebuilt from scratch: the same rows, not twice as many.
    runDriver(driver->PopulateGlobalScore());
    EXPECT_EQ(listRows(kGames), 2u);

    runDriver(driver->ResetGlobalScore());
    EXPECT_EQ(listRows(kGames), 0u);
    EXPECT_EQ(games("Subtitle/Game"), "");
}

TEST_F(ScorePanelsTest, ResetScoreEmptiesTheRoundsAndTheTotal) {
    ui->addRowToScore("1.-|5|-|5|0|-|0|East|", "Score");
    ui->addRowToScore("2.-|0|-|5|9|-|9|North|", "Score");
    ui->addRowToScore("Total|||5|||9|Blue|", "Total");
    // A long game may list more rows than the list's 24: none stays behind.
    ui->addRowToScore("31.-|0|-|5|0|-|9|----|", "Score");
    runDriver(driver->ResetScore());
    EXPECT_EQ(listRows(kRounds), 0u);
    EXPECT_EQ(rounds("Total/Team1"), "");
}

TEST_F(ScorePanelsTest, TabsSwitchAndCloseWhicheverTabIsInFront) {
    auto* panel = e->find("/Canvas/TabsPanel")->getComponent<engine::Animator>();
    ui->openGlobalScore();
    EXPECT_TRUE(panel->getBool("open"));
    EXPECT_EQ(ui->selectedTab, "GlobalScorePanel");
    ui->openScore();
    EXPECT_TRUE(panel->getBool("open"));
    EXPECT_EQ(ui->selectedTab, "ScorePanel");
    // The tab in front is drawn last and its label is bright; the others dimmed.
    auto* tabs = e->find("/Canvas/TabsPanel");
    EXPECT_EQ(tabs->children().back()->name(), "ScorePanel");
    EXPECT_TRUE(sameColour(colourOf("/Canvas/TabsPanel/ScorePanel/PanelTab/TabText"), ui::WHITE));
    EXPECT_TRUE(
        sameColour(colourOf("/Canvas/TabsPanel/GlobalScorePanel/PanelTab/TabText"), ui::TAB_BACK));

    ui->closeGlobalScore();
    EXPECT_FALSE(panel->getBool("open"));

    // Pressing the rank bar's score entry opens the rounds tab; pressing a tab selects it.
    ui->setRankBar("solo");
    EXPECT_TRUE(e->press("/Canvas/RankBar/Score Button"));
    EXPECT_TRUE(panel->getBool("open"));
    EXPECT_EQ(ui->selectedTab, "ScorePanel");
    EXPECT_TRUE(e->press("/Canvas/TabsPanel/GlobalScorePanel/PanelTab"));
    EXPECT_EQ(ui->selectedTab, "GlobalScorePanel");
    // The profile tab waits for the server: pressing it changes nothing.
    EXPECT_FALSE(e->press("/Canvas/TabsPanel/ProfilePanel/PanelTab"));
    EXPECT_EQ(ui->selectedTab, "GlobalScorePanel");
    // A tap on the panel closes the tab in front.
    EXPECT_TRUE(e->press("/Canvas/TabsPanel"));
    EXPECT_FALSE(panel->getBool("open"));
}

TEST_F(ScorePanelsTest, PopulateScoreRebuildsRoundsFromTheServerLists) {
    *driver->G->points = {{"Red", {0, 15}}, {"Blue", {30, 0}}};
    *driver->G->elapsed_time = {"01:00", "02:00"};
    *driver->G->winners = {"North", "East"};
    driver->wholeG->teams = {"Red", "Blue"};
    runDriver(driver->PopulateScore());
    const auto& lost = *driver->G->LostRounds;
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0].team, "Red");
    EXPECT_EQ(lost[0].points, 30);
    EXPECT_EQ(lost[1].team, "Blue");
    EXPECT_EQ(lost[1].points, 15);
    EXPECT_EQ(rounds("Scroll View/Viewport/Content/ScoreRow1/Team0Points"), "30");
    EXPECT_EQ(rounds("Scroll View/Viewport/Content/ScoreRow2/Team1Points"), "15");
}

TEST_F(ScorePanelsTest, PopulateScoreWithAbsentServerListsRebuildsWhatThereIs) {
    // No points and no winners: the rounds are listed with no points.
    *driver->G->elapsed_time = {"01:00"};
    driver->G->points = nullptr;
    driver->G->winners = nullptr;
    runDriver(driver->PopulateScore());
    ASSERT_EQ(driver->G->LostRounds->size(), 1u);
    EXPECT_EQ(driver->G->LostRounds->front().points, 0);
    EXPECT_EQ(rounds("Scroll View/Viewport/Content/ScoreRow1/Round"), "1.-");

    // No durations: no rounds at all.
    driver->G->elapsed_time = nullptr;
    runDriver(driver->PopulateScore());
    EXPECT_TRUE(driver->G->LostRounds->empty());
}

}  // namespace
}  // namespace domino::testing
