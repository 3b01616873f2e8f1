// The score tabs as the window draws them: every row of a list on a line of
// its own, and only the tab in front showing, on opaque tab buttons.
#include "frame_probe.h"
#include "game/round_scoring.h"

namespace domino::testing {
namespace {

constexpr const char* kRounds = "/Canvas/TabsPanel/ScorePanel/PanelContent";
constexpr const char* kGames = "/Canvas/TabsPanel/GlobalScorePanel/PanelContent";
// A part of a tab with nothing in it: the ranking's list before any board
// (the tab's title and headings stand above it).
constexpr const char* kEmptyTab = "/Canvas/TabsPanel/RankingPanel/PanelContent/Scroll View";
// The tabs' background, as the scene gives it.
constexpr engine::Rgba8 kTabBackground{20, 26, 41, 255};

class ScoreTabsWindowTest : public ProbedTableTest {
  protected:
    void SetUp() override {
        ProbedTableTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ui = driver->UIPanel;
        ASSERT_NE(ui, nullptr);
        ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
        ASSERT_TRUE(e->runUntil(
            [&] { return driver->nextGameOffered && e->find("/Canvas/GameButton"); }, 10));
    }

    // Rows as the scoring writes them: `rounds` rounds, then `games` games.
    void fillRows(int rounds, int games) {
        std::vector<Loosers> lost;
        for (int n = 1; n <= rounds; ++n) {
            lost.emplace_back(n % 2 ? "Blue" : driver->wholeG->teams[0], 7 * n + 3,
                              "0" + std::to_string(n) + ":1" + std::to_string(n));
            ui->addRowToScore(roundScoreRow(lost, driver->wholeG->teams, "East"), "Score");
        }
        for (int i = 1; i <= games; ++i)
            ui->addRowToGlobalScore(std::to_string(i) + ".-|" + std::to_string(i + 5) +
                                        "|200|Blue|" + std::to_string(100 + i) + "|" +
                                        std::to_string(201 + i) + "|2" + std::to_string(i) +
                                        " : 4" + std::to_string(i) + "||",
                                    "Score");
    }
    // Opens the tabs panel on a tab and lets it slide into place.
    void show(const std::string& tab) {
        ui->IsTabsPanelActive = false;
        ui->toggleTabsPanel(tab);
        e->runFor(0.5);
    }
    engine::Rect listBox(const char* root) {
        return probe.rectOf(std::string(root) + "/Scroll View");
    }

    UIController* ui = nullptr;
};

TEST_F(ScoreTabsWindowTest, EveryRowOfAListStandsOnItsOwnLine) {
    fillRows(8, 6);
    struct Case {
        const char* tab;
        const char* root;
        int rows;
    };
    for (const Case& c : {Case{"Score", kRounds, 8}, Case{"GlobalScore", kGames, 6}}) {
        SCOPED_TRACE(c.tab);
        show(c.tab);
        probe.capture();
        const engine::Rect box = listBox(c.root);
        ASSERT_GT(box.height, 0);
        const auto bands = probe.litBands(box, kTabBackground);
        // One line of text per row, each below the one before.
        ASSERT_EQ(static_cast<int>(bands.size()), c.rows);
        for (std::size_t i = 1; i < bands.size(); ++i) {
            EXPECT_LT(bands[i].first, bands[i - 1].second) << "row " << i + 1;
            EXPECT_GT(bands[i - 1].second - bands[i].first, 4) << "row " << i + 1;
        }
        // The first row starts at the top of the list.
        EXPECT_GT(bands.front().first, box.y + box.height - 30);
    }
}

TEST_F(ScoreTabsWindowTest, OnlyTheTabInFrontShowsItsContent) {
    fillRows(8, 6);
    // The empty tab in front: nothing of the filled tabs behind shows
    // through. The score tabs: each shows its own rows only, so below its
    // last row the list is bare.
    show("Ranking");
    probe.capture();
    const engine::Rect all = probe.rectOf(kEmptyTab);
    ASSERT_GT(all.width, 0);
    const auto seen = [&](engine::Rgba8 c) { return FrameProbe::differs(c, kTabBackground, 5); };
    EXPECT_EQ(probe.share(all, seen), 0.0);

    fillRows(2, 0);  // the rounds tab keeps two rows, the games tab six
    for (int n = 3; n <= 8; ++n) ui->delRowToScore("ScoreRow" + std::to_string(n));
    show("Score");
    probe.capture();
    engine::Rect lower = listBox(kRounds);
    lower.height -= 2 * 28 + 8;  // under the two rows
    EXPECT_EQ(probe.share(lower, seen), 0.0);
}

TEST_F(ScoreTabsWindowTest, TabButtonsHideWhatLiesUnderThem) {
    ASSERT_TRUE(clickObject("/Canvas/GameButton"));
    ASSERT_TRUE(e->runUntil([&] { return driver->handPieces(2).size() == 7; }, 20));
    e->runFor(4);  // the pieces reach North's hand, under the tab buttons
    show("Score");
    const char* tabs[] = {"ProfilePanel", "MyTablePanel", "RankingPanel",
                          "RewardsPanel", "ScorePanel",   "GlobalScorePanel"};
    auto tabPixels = [&] {
        probe.capture();
        std::vector<engine::Rgba8> out;
        for (const char* t : tabs) {
            engine::Rect r = probe.rectOf(std::string("/Canvas/TabsPanel/") + t + "/PanelTab");
            // inside the rounded corners
            for (float y = r.y + 1; y < r.y + r.height - 1; y += 2)
                for (float x = r.x + 13; x < r.x + r.width - 13; x += 2)
                    out.push_back(probe.at({x, y}));
        }
        return out;
    };
    // North's hand is under the buttons: the buttons look the same with it
    // and without it.
    bool under = false;
    probe.capture();  // the pieces have arrived
    for (TileController* t : driver->handPieces(2))
        for (const char* tab : tabs)
            under |= FrameProbe::overlap(
                probe.footprint(*t),
                probe.rectOf(std::string("/Canvas/TabsPanel/") + tab + "/PanelTab"));
    ASSERT_TRUE(under) << "North's hand does not lie under the tab buttons";
    const auto with = tabPixels();
    for (TileController* t : driver->handPieces(2)) t->gameObject().setActive(false);
    const auto without = tabPixels();
    ASSERT_EQ(with.size(), without.size());
    int differing = 0;
    for (std::size_t i = 0; i < with.size(); ++i)
        differing += FrameProbe::differs(with[i], without[i], 3) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace domino::testing
