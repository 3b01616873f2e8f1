// A whole solo game played the way a player does it: the rank bar's solo
// button, then the game button pressed by its path, and every banner and
// score text read by name until the game is over and the next one begins.
#include <string>
#include <vector>

#include "table/table_observer.h"
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

constexpr const char* kRounds = "/Canvas/TabsPanel/ScorePanel/PanelContent/";
constexpr const char* kGames = "/Canvas/TabsPanel/GlobalScorePanel/PanelContent/";
constexpr const char* kBanner = "/Canvas/Banner/Winner Text";
constexpr const char* kGameButton = "/Canvas/GameButton";

struct RoundSeen {
    std::string lastWinner;
    bool blocked = false;
    int points = 0;
    std::string team;
    int total0 = 0, total1 = 0;
    std::string banner;  // the banner when the round was settled
};

// Writes down each round's result and the banner shown with it.
class Recorder : public TableObserver {
  public:
    explicit Recorder(engine::Engine& e) : e_(e) {}
    std::vector<RoundSeen> rounds;
    bool gameOver = false;
    std::string winnerTeam;
    int total0 = 0, total1 = 0;

    void onRound(int, const std::string& lastWinner, bool blocked, int points,
                 const std::string& team, int t0, int t1) override {
        auto banner = e_.textAt(kBanner);
        rounds.push_back({lastWinner, blocked, points, team, t0, t1, banner ? *banner : ""});
    }
    void onGameOver(const std::string& team, bool, int t0, int t1) override {
        gameOver = true;
        winnerTeam = team;
        total0 = t0;
        total1 = t1;
    }

  private:
    engine::Engine& e_;
};

class WholeGameTest : public TableUiTest {
  protected:
    bool holdDriver() const override { return false; }
    double frameStep() const override { return 0.1; }

    std::string rounds(const std::string& rel) { return textOf(kRounds + rel); }
    std::string scoreEntry(const char* name) {
        return textOf(std::string("/Canvas/RankBar/Score Button/") + name);
    }
    bool buttonOffered() { return e->find(kGameButton) != nullptr; }
};

TEST_F(WholeGameTest, GameButtonStartsAGameAndTheScoreTextsFollowItToTheEnd) {
    das().current_level = 40;  // the local clock runs 10 seconds, then the computer plays
    ASSERT_TRUE(e->runUntil([&] { return !driver->waiting && driver->inLobby(); }, 60));
    Recorder rec(*e);
    driver->observer = &rec;

    ASSERT_TRUE(e->press("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(e->runUntil([&] { return buttonOffered(); }, 30));
    EXPECT_EQ(textOf("/Canvas/GameButton/Text"), T("start"));
    EXPECT_EQ(textOf(kBanner), T("rules_select"));
    const std::string team0 = driver->wholeG->teams[0], team1 = driver->wholeG->teams[1];
    EXPECT_EQ(rounds("Subtitle/Team0"), team0);
    EXPECT_EQ(rounds("Subtitle/Team1"), team1);

    ASSERT_TRUE(e->press(kGameButton));
    EXPECT_FALSE(buttonOffered());
    // The deal names who leads.
    ASSERT_TRUE(e->runUntil(
        [&] { return textOf(kBanner) == driver->G->NextPlayer + " " + T("gamestart_next"); }, 30));
    // The rule set is locked while the game runs, and its arrow says so.
    const std::string arrow = "/Canvas/RankBar/Rules Button/Arrow";
    EXPECT_FALSE(ui->RulesDropDown->interactable);
    EXPECT_EQ(e->find(arrow)->getComponent<engine::Image>()->sprite.path,
              "ColorfulButtons/chevron-down-grey");

    std::size_t checked = 0;
    while (!rec.gameOver) {
        ASSERT_TRUE(e->runUntil([&] { return rec.rounds.size() > checked || rec.gameOver; }, 3600))
            << "round " << checked + 1 << " never ended";
        if (rec.rounds.size() == checked) break;
        const RoundSeen& r = rec.rounds[checked];
        ++checked;
        const std::string n = std::to_string(checked);
        if (!r.blocked)
            EXPECT_EQ(r.banner.rfind(T("notification_team") + "  " + r.team + " " + T("wins"), 0),
                      0u)
                << r.banner;
        else
            EXPECT_FALSE(r.banner.empty());

        // The round's row appears under its number with the running totals.
        const std::string row = "Scroll View/Viewport/Content/ScoreRow" + n + "/";
        ASSERT_TRUE(e->runUntil([&] { return e->find(kRounds + row + "Round") != nullptr; }, 5))
            << "no row " << n;
        EXPECT_EQ(rounds(row + "Round"), n + ".-");
        EXPECT_EQ(rounds(row + "Team0Acum"), std::to_string(r.total0)) << n;
        EXPECT_EQ(rounds(row + "Team1Acum"), std::to_string(r.total1)) << n;
        EXPECT_EQ(rounds(row + "Winner"), r.lastWinner) << n;
        if (r.team == team0) {
            EXPECT_EQ(rounds(row + "Team0Points"), std::to_string(r.points)) << n;
        } else if (r.team == team1) {
            EXPECT_EQ(rounds(row + "Team1Points"), std::to_string(r.points)) << n;
        }
        // The rank bar's score entry keeps the same totals.
        EXPECT_EQ(scoreEntry("Team0"), std::to_string(r.total0)) << n;
        EXPECT_EQ(scoreEntry("Team1"), std::to_string(r.total1)) << n;
    }
    ASSERT_TRUE(rec.gameOver);
    ASSERT_FALSE(rec.rounds.empty());
    EXPECT_EQ(rec.total0, rec.rounds.back().total0);
    EXPECT_EQ(rec.total1, rec.rounds.back().total1);
    EXPECT_GT(std::max(rec.total0, rec.total1), driver->GetMaxPoints());

    // The game's end: the total row, the finished game's row and the offer of
    // the next game.
    ASSERT_TRUE(e->runUntil([&] { return buttonOffered(); }, 120));
    EXPECT_EQ(textOf("/Canvas/GameButton/Text"), T("gameBtnImage_restart"));
    EXPECT_EQ(rounds("Total/Round"), "Total");
    EXPECT_EQ(rounds("Total/Team0"), std::to_string(rec.total0));
    EXPECT_EQ(rounds("Total/Team1"), std::to_string(rec.total1));
    EXPECT_EQ(rounds("Total/Winner"), rec.winnerTeam);
    const std::string game = std::string(kGames) + "Scroll View/Viewport/Content/GlobalScoreRow1/";
    EXPECT_EQ(textOf(game + "Game"), "1.-");
    EXPECT_EQ(textOf(game + "Rounds"), std::to_string(rec.rounds.size()));
    EXPECT_EQ(textOf(game + "Winner"), rec.winnerTeam);

    // While the next game is offered its rule set may be chosen, and the
    // game is played under it.
    ASSERT_TRUE(ui->RulesDropDown->interactable);
    EXPECT_EQ(e->find(arrow)->getComponent<engine::Image>()->sprite.path,
              "ColorfulButtons/chevron-down-white");
    const auto keys = driver->wholeG->Rules.keys();
    const int mx = static_cast<int>(std::find(keys.begin(), keys.end(), "MX") - keys.begin());
    ASSERT_LT(mx, static_cast<int>(keys.size()));
    ui->RulesDropDown->setValue(mx);
    EXPECT_EQ(driver->GetGameRules(), "MX");

    // The next game starts with an empty rounds list.
    ASSERT_TRUE(e->press(kGameButton));
    ASSERT_TRUE(e->runUntil(
        [&] {
            return e->find(std::string(kRounds) + "Scroll View/Viewport/Content/ScoreRow1") ==
                   nullptr;
        },
        30));
    EXPECT_EQ(rounds("Total/Round"), "");
    EXPECT_EQ(scoreEntry("Team0"), "0");
    EXPECT_EQ(scoreEntry("Team1"), "0");
    EXPECT_EQ(driver->GetGameRules(), "MX");
    EXPECT_NE(rounds("Title/TableRules").find("MX"), std::string::npos)
        << rounds("Title/TableRules");
    driver->observer = nullptr;
}

}  // namespace
}  // namespace domino::testing
