// Switching the table between the lobby and solo play through the rank bar's
// buttons, leaving a running game through its dialog, and the next round's
// set-up.
#include "table/tile_controller.h"
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

constexpr const char* kBar = "/Canvas/RankBar";

class ModeTest : public TableUiTest {
  protected:
    bool entryShown(const std::string& name) {
        auto* o = child(kBar, name + " Button");
        return o && o->activeSelf();
    }
    bool dialogOpen() { return ui->IsNotificationDialogActive; }
    void putPiecesOnTable() {
        auto h = driver->startRoutine(driver->newTiles(false));
        e->runUntil([&] { return !h.running(); }, 10);
        ASSERT_TRUE(driver->piecesOnTable());
    }
};

TEST_F(ModeTest, SoloButtonSeatsTheComputerPlayersAndOffersAGame) {
    ASSERT_TRUE(entryShown("Solo"));
    ASSERT_TRUE(e->press("/Canvas/RankBar/Solo Button"));
    e->runFor(driver->WAIT1 * 4);

    EXPECT_TRUE(driver->inSolo());
    EXPECT_FALSE(driver->inLobby());
    EXPECT_EQ(das().table, "Corvalix");
    EXPECT_EQ(das().team, T("Gold"));
    const std::vector<std::string> players = {*das().player, T("eP"), T("nP"), T("wP")};
    EXPECT_EQ(driver->wholeG->players, players);
    const std::vector<std::string> teams = {T("Gold"), T("Blue")};
    EXPECT_EQ(driver->wholeG->teams, teams);

    // The solo rank bar, and the game button offering the first game.
    for (const char* name : {"Rules", "Score", "Wallet", "Lobby"})
        EXPECT_TRUE(entryShown(name)) << name;
    for (const char* name : {"Solo", "Tables", "MyTable", "Invitation", "Watchers"})
        EXPECT_FALSE(entryShown(name)) << name;
    EXPECT_EQ(textOf("/Canvas/RankBar/Lobby Button/Text"), T("goToLobby"));
    EXPECT_TRUE(shown("/Canvas/GameButton"));
    EXPECT_EQ(textOf("/Canvas/GameButton/Text"), T("start"));
}

TEST_F(ModeTest, SoloButtonIsIgnoredWhileAModeChangeIsUnderWay) {
    driver->waiting = true;
    ASSERT_TRUE(e->press("/Canvas/RankBar/Solo Button"));
    e->runFor(driver->WAIT1 * 4);
    EXPECT_TRUE(driver->inLobby());
    EXPECT_FALSE(driver->inSolo());
    EXPECT_TRUE(entryShown("Solo"));
    EXPECT_FALSE(shown("/Canvas/GameButton"));
}

TEST_F(ModeTest, LobbyButtonWithoutPiecesLeavesAtOnceAndGivesTheOwnRulesBack) {
    das().oldRules = "MX";
    driver->toggleMode(TableMode::Solo);
    das().rules = "VE";  // as a table with rules of its own would leave them
    ASSERT_TRUE(e->press("/Canvas/RankBar/Lobby Button"));
    e->runFor(driver->WAIT1 * 2);

    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(driver->inLobby());
    EXPECT_FALSE(driver->inSolo());
    EXPECT_TRUE(driver->EndOfGame);
    EXPECT_EQ(das().rules, "MX");
    EXPECT_EQ(das().team, T("Gold"));
    EXPECT_EQ(das().entry_bet, 0);
    EXPECT_TRUE(entryShown("Solo"));
    EXPECT_FALSE(entryShown("Wallet"));
    // The rules drop-down shows the restored set and may be changed again.
    EXPECT_EQ(ui->RulesDropDown->value(), 1);
    EXPECT_TRUE(ui->RulesDropDown->interactable);
}

TEST_F(ModeTest, LeavingBeforeTheGameButtonShowsKeepsItOffTheLobby) {
    // The solo table offers its first game after a short wait; the player is
    // back in the lobby before that.
    ASSERT_TRUE(e->press("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(e->press("/Canvas/RankBar/Lobby Button"));
    e->runFor(driver->WAIT1 * 4);
    EXPECT_TRUE(driver->inLobby());
    EXPECT_FALSE(shown("/Canvas/GameButton"));
}

TEST_F(ModeTest, LeavingARunningGameAsksFirstAndContinuingResumes) {
    driver->toggleMode(TableMode::Solo);
    putPiecesOnTable();
    driver->Continue = true;
    ASSERT_TRUE(e->press("/Canvas/RankBar/Lobby Button"));
    e->runFor(driver->WAIT1 * 5);

    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Title"), T("cancel_answer3"));
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Message"), T("cancel_question"));
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Answer1/Text"), T("cancel_answer1"));
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Answer2/Text"), T("cancel_answer2"));
    // Play is held while the question is open, and a tap beside it does nothing.
    EXPECT_FALSE(driver->Continue);
    ASSERT_TRUE(e->press("/Canvas/NotificationDialog"));
    EXPECT_TRUE(dialogOpen());

    ASSERT_TRUE(e->press("/Canvas/NotificationDialog/Answer2"));
    e->runFor(driver->WAIT1);
    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(driver->inSolo());
    EXPECT_FALSE(driver->inLobby());
}

TEST_F(ModeTest, ConfirmingTheLeaveClearsTheTableAndReturnsToTheLobby) {
    driver->toggleMode(TableMode::Solo);
    putPiecesOnTable();
    for (int seat = 0; seat < 4; ++seat)
        ui->startRoutine(ui->togglePlayerLabel(seat, true, "fin", 0));
    ui->setHaloPlayer(2, true, "green");
    ASSERT_TRUE(e->press("/Canvas/RankBar/Lobby Button"));
    e->runFor(driver->WAIT1 * 5);
    ASSERT_TRUE(e->press("/Canvas/NotificationDialog/Answer1"));
    e->runFor(driver->WAIT1);
    EXPECT_EQ(textOf("/Canvas/Banner/Winner Text"), T("cancel"));
    // The pieces go one by one, then the table returns to the lobby.
    e->runUntil([&] { return driver->inLobby(); }, 10);
    e->runFor(driver->WAIT1);

    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(driver->inLobby());
    EXPECT_EQ(driver->G->NextPlayer, "none");
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_FALSE(ui->AvatarLabel[seat]->activeSelf()) << seat;
        EXPECT_FALSE(ui->HaloImages[seat]->enabled()) << seat;
    }
    EXPECT_EQ(e->findWithTag("Current Player")->getComponent<engine::Text>()->text, "");
    EXPECT_TRUE(entryShown("Solo"));
}

TEST_F(ModeTest, NextRoundSetUpMakesThePiecesAndHidesTheLabels) {
    driver->toggleMode(TableMode::Solo);
    driver->EndOfGame = false;
    driver->waiting = true;
    ui->setHaloPlayer(1, true, "gold");
    ui->startRoutine(ui->togglePlayerLabel(1, true, "fin", 0));
    e->runFor(1);
    ASSERT_FALSE(driver->piecesOnTable());

    auto h = driver->startRoutine(driver->setupNextRound());
    e->runUntil([&] { return !h.running(); }, 30);
    EXPECT_TRUE(driver->piecesOnTable());
    for (const auto& id : driver->wholeG->dominoes) EXPECT_NE(driver->findTile(id), nullptr) << id;
    EXPECT_FALSE(ui->HaloImages[1]->enabled());
    EXPECT_FALSE(ui->AvatarLabel[1]->activeSelf());
    EXPECT_FALSE(driver->waiting);
}

TEST_F(ModeTest, AWatchedRoundAfterAGameEndedCountsItsRoundsAgain) {
    // The watched table's previous game ended in its seventh round; the next
    // game's third round is being set up.
    driver->EndOfGame = true;
    driver->wholeG->RoundsCount = 2;
    driver->wholeG->GamesCount = 10;
    auto h = driver->startRoutine(driver->setupWatchRound(false));
    e->runUntil([&] { return !h.running(); }, 30);
    EXPECT_FALSE(driver->EndOfGame);
    ui->setRankBar("watch");  // fills the score entry
    EXPECT_EQ(textOf("/Canvas/RankBar/Score Button/Round Number"), "3");
    EXPECT_EQ(textOf("/Canvas/RankBar/Score Button/Game Number"), "10");
}

TEST_F(ModeTest, NoNextRoundOnceTheGameHasEnded) {
    driver->toggleMode(TableMode::Solo);
    driver->EndOfGame = true;
    driver->waiting = true;
    auto h = driver->startRoutine(driver->setupNextRound());
    e->runUntil([&] { return !h.running(); }, 30);
    EXPECT_FALSE(driver->piecesOnTable());
    EXPECT_FALSE(driver->waiting);
}

}  // namespace
}  // namespace domino::testing

namespace domino::testing {
namespace {

TEST_F(ModeTest, GameButtonStartsAGameOnlyWhenItOffersOne) {
    struct Case {
        const char* key;
        bool watching;
        bool starts;
    };
    const Case cases[] = {
        {"start", false, true},
        {"gameBtnImage_restart", false, true},
        {"next", false, false},  // turns the placed tiles instead
        {"start", true, false},  // a watched table only turns its tiles
    };
    for (const auto& c : cases) {
        driver->waiting = false;
        driver->EndOfGame = true;
        driver->watchingBehaviour = c.watching;
        ui->startRoutine(ui->ShowGameButton(c.key));
        e->runFor(driver->WAIT1 + 0.1);
        ASSERT_TRUE(shown("/Canvas/GameButton")) << c.key;
        ASSERT_TRUE(e->press("/Canvas/GameButton"));
        EXPECT_EQ(driver->waiting, c.starts) << c.key << " " << c.watching;
        EXPECT_FALSE(shown("/Canvas/GameButton")) << c.key;
        e->runFor(driver->WAIT1 * 2);
    }
}

}  // namespace
}  // namespace domino::testing
