// The end of a round and of a game as the window draws them: the counted
// points and the banner readable over the pieces, the game-over panel with
// the final score and the next game's button in sight, nothing left on the
// table, and the finished game's row with each total under its own team.
#include "frame_probe.h"
#include "profile/lang_controller.h"

namespace domino::testing {
namespace {

constexpr const char* kRounds = "/Canvas/TabsPanel/ScorePanel/PanelContent/";
constexpr const char* kGames = "/Canvas/TabsPanel/GlobalScorePanel/PanelContent/";
constexpr const char* kPanel = "/VegasPanel/Canvas/Panel";
// The texts drawn over the table at the end of a round.
constexpr const char* kTableTexts[] = {
    "/Canvas/Banner/Winner Text",           "/Canvas/PointTexts/Points Text",
    "/Canvas/PointTexts/Sum Text",          "/Canvas/PointTexts/Team0 Text",
    "/Canvas/PointTexts/Team1 Text",        "/Canvas/PointTexts/Points Team0 Text",
    "/Canvas/PointTexts/Points Team1 Text", "/Canvas/PointTexts/Sum Team0 Text",
    "/Canvas/PointTexts/Sum Team1 Text"};

class GameOverWindowTest : public ProbedTableTest {
  protected:
    void SetUp() override {
        ProbedTableTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(pressSoloAndPlay());
        ASSERT_TRUE(e->runUntil([&] { return driver->handPieces(0).size() == 7; }, 20));
    }

    std::string T(std::string_view key) { return LangController::Instance().Translate(key); }
    std::string textOf(const std::string& path) { return e->textAt(path).value_or(""); }

    // Plays on, the computer moving for the local seat too, until `done`.
    template <class Done>
    bool playUntil(Done done, double seconds) {
        return e->runUntil(
            [&] {
                driver->SetLocalAutoPlay(true);
                return done();
            },
            seconds);
    }
    // Both teams close to the target: the next round won ends the game.
    void nearTheEnd() {
        *driver->G->LostRounds = {Loosers("Blue", 190, "05:00"),
                                  Loosers(driver->wholeG->teams[0], 185, "04:00")};
    }
    bool gameOverShown() { return e->find(kPanel) != nullptr; }

    // The box where a table text's glyphs lie: its rect narrowed to about
    // its text's width.
    engine::Rect glyphBox(const std::string& path) {
        engine::Rect r = probe.rectOf(path);
        const std::string text = textOf(path);
        float width = std::min(r.width, static_cast<float>(text.size()) * 12.0f + 8);
        return {r.x + (r.width - width) / 2, r.y + 4, width, r.height - 8};
    }
    // Pixels of the boxes with the pieces shown and with them hidden.
    std::pair<std::vector<engine::Rgba8>, std::vector<engine::Rgba8>> withAndWithoutPieces(
        const std::vector<engine::Rect>& boxes) {
        auto grab = [&] {
            probe.capture(0);
            std::vector<engine::Rgba8> out;
            for (const auto& b : boxes) {
                auto p = probe.pixels(b);
                out.insert(out.end(), p.begin(), p.end());
            }
            return out;
        };
        auto with = grab();
        auto pieces = e->findObjectsOfType<TileController>();
        for (TileController* t : pieces) t->gameObject().setActive(false);
        auto without = grab();
        for (TileController* t : pieces) t->gameObject().setActive(true);
        w->backend->setDrawing(false);
        return {with, without};
    }
};

TEST_F(GameOverWindowTest, RoundEndTextsAreNeverDrawnOverPieces) {
    // The banner while the hands are laid down, then the counted points.
    auto shownTexts = [&] {
        std::vector<std::string> out;
        for (const char* path : kTableTexts)
            if (!textOf(path).empty()) out.push_back(path);
        return out;
    };
    int moments = 0, covering = 0;
    for (int round = 0; round < 3 && moments < 4; ++round) {
        ASSERT_TRUE(playUntil([&] { return driver->G->Winner >= 0; }, 600));
        for (int look = 0; look < 6; ++look) {
            e->runFor(look == 0 ? 1.5 : 1.0);
            const auto texts = shownTexts();
            if (texts.empty()) continue;
            std::vector<engine::Rect> boxes;
            for (const auto& path : texts) boxes.push_back(glyphBox(path));
            for (TileController* t : e->findObjectsOfType<TileController>())
                for (const auto& b : boxes) covering += FrameProbe::overlap(probe.footprint(*t), b);
            auto [with, without] = withAndWithoutPieces(boxes);
            ++moments;
            EXPECT_EQ(FrameProbe::differing(with, without, 24), 0)
                << "pieces show around " << texts.front() << " \"" << textOf(texts.front())
                << "\" in round " << round + 1;
        }
        ASSERT_TRUE(playUntil([&] { return driver->G->Winner < 0; }, 120));
    }
    EXPECT_GT(moments, 0);
    EXPECT_GT(covering, 0) << "no piece ever lay under a table text";
}

TEST_F(GameOverWindowTest, TheGameOverPanelShowsTheScoreAndLeavesTheNextGameInSight) {
    nearTheEnd();
    ASSERT_TRUE(playUntil([&] { return gameOverShown(); }, 900));
    ASSERT_TRUE(e->runUntil([&] { return e->find("/Canvas/GameButton") != nullptr; }, 5));
    probe.capture();

    // The final score on the panel, as the rounds tab's total row has it.
    const std::string score = textOf(std::string(kPanel) + "/Score");
    EXPECT_NE(
        score.find(driver->wholeG->teams[0] + " " + textOf(std::string(kRounds) + "Total/Team0")),
        std::string::npos)
        << score;
    EXPECT_NE(
        score.find(driver->wholeG->teams[1] + " " + textOf(std::string(kRounds) + "Total/Team1")),
        std::string::npos)
        << score;
    EXPECT_EQ(
        probe.litBands(probe.rectOf(std::string(kPanel) + "/Score"), {0, 0, 0, 255}, 60).size(),
        1u);

    // Around its texts the panel is plain: nothing behind shows through, no
    // picture lies over the texts.
    const engine::Rect panel = probe.rectOf(kPanel);
    std::vector<engine::Rect> parts;
    for (const char* part : {"Title", "Message", "Score", "FBLegend", "FBPost", "Watermark"})
        parts.push_back(probe.rectOf(std::string(kPanel) + "/" + part));
    const engine::Rgba8 plain = probe.at({panel.x + 20, panel.y + panel.height / 2});
    // Its own colour, not the table's mixed in.
    EXPECT_FALSE(FrameProbe::differs(plain, {10, 13, 20, 255}, 3))
        << int(plain.r) << "," << int(plain.g) << "," << int(plain.b);
    int stray = 0, all = 0;
    for (float y = panel.y + 14; y < panel.y + panel.height - 14; y += 3)
        for (float x = panel.x + 14; x < panel.x + panel.width - 14; x += 3) {
            bool inPart = false;
            for (const auto& r : parts)
                inPart |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            if (inPart) continue;
            ++all;
            stray += FrameProbe::differs(probe.at({x, y}), plain, 10) ? 1 : 0;
        }
    EXPECT_EQ(stray, 0) << "of " << all;
    for (const auto& r : parts)
        for (const auto& q : parts)
            if (&r != &q && r.width > 0 && q.width > 0) {
                const bool watermark = &r == &parts.back() || &q == &parts.back();
                if (watermark) {
                    EXPECT_FALSE(FrameProbe::overlap(r, q)) << FrameProbe::str(r);
                }
            }

    // No tab is opened over the table, and the next game's button shows.
    EXPECT_FALSE(driver->UIPanel->IsTabsPanelActive);
    const engine::Rect button = probe.rectOf("/Canvas/GameButton");
    const auto shown = probe.pixels(button);
    engine::GameObject* gameButton = e->find("/Canvas/GameButton");
    gameButton->setActive(false);
    probe.capture(0);
    const auto hidden = probe.pixels(button);
    gameButton->setActive(true);
    EXPECT_GT(FrameProbe::differing(shown, hidden, 30), static_cast<int>(shown.size() / 3));

    // Nothing of the last round's counting is left on the table.
    for (const char* path : kTableTexts) EXPECT_EQ(textOf(path), "") << path;
    const engine::Rect points = probe.rectOf("/Canvas/PointTexts");
    probe.capture(0);
    const auto withTexts = probe.pixels(points);
    engine::GameObject* pointTexts = e->find("/Canvas/PointTexts");
    pointTexts->setActive(false);
    probe.capture(0);
    EXPECT_EQ(FrameProbe::differing(withTexts, probe.pixels(points), 10), 0);
    pointTexts->setActive(true);

    // A tap puts the panel away; the offer of the next game stays.
    click({panel.x + panel.width / 2, panel.y + 20});
    e->runFrames(2);
    EXPECT_FALSE(gameOverShown());
    EXPECT_NE(e->find("/Canvas/GameButton"), nullptr);
    EXPECT_FALSE(driver->UIPanel->IsTabsPanelActive);
}

TEST_F(GameOverWindowTest, TheFinishedGamesRowShowsEachTotalUnderItsOwnTeam) {
    nearTheEnd();
    ASSERT_TRUE(playUntil([&] { return gameOverShown(); }, 900));
    e->runFor(3);
    // The score asked for comes in front of the panel, which goes.
    driver->UIPanel->openGlobalScore();
    EXPECT_FALSE(gameOverShown());
    probe.capture();
    const std::string row = std::string(kGames) + "Scroll View/Viewport/Content/GlobalScoreRow1/";
    ASSERT_NE(e->find(row + "Game"), nullptr);
    EXPECT_EQ(textOf(std::string(kGames) + "Subtitle/Team0Acum"), driver->wholeG->teams[0]);
    EXPECT_EQ(textOf(row + "Team0Acum"), textOf(std::string(kRounds) + "Total/Team0"));
    EXPECT_EQ(textOf(row + "Team1Acum"), textOf(std::string(kRounds) + "Total/Team1"));
    EXPECT_EQ(textOf(row + "Winner"), textOf(std::string(kRounds) + "Total/Winner"));
    // The game's own time, rule set and target, each under a heading saying so.
    EXPECT_EQ(textOf(row + "Time"), textOf(std::string(kRounds) + "Total/Time"));
    EXPECT_EQ(textOf(row + "Rules"), driver->GetGameRules());
    EXPECT_EQ(textOf(std::string(kGames) + "Subtitle/Rules"), T("rules"));
    EXPECT_EQ(textOf(row + "Points"), std::to_string(driver->GetMaxPoints()));
    EXPECT_EQ(textOf(std::string(kGames) + "Subtitle/Points"), T("score_target"));
    // And the row is drawn, with every text apart from the others.
    const engine::Rgba8 back{20, 26, 41, 255};
    EXPECT_EQ(probe.litBands(probe.rectOf(std::string(kGames) + "Scroll View"), back).size(), 1u);
    const char* cells[] = {"Game",   "Rounds",    "Rules",     "Points",
                           "Winner", "Team0Acum", "Team1Acum", "Time"};
    for (const char* a : cells)
        for (const char* b : cells)
            if (std::string(a) < b) {
                EXPECT_FALSE(FrameProbe::overlap(probe.rectOf(row + a), probe.rectOf(row + b)))
                    << a << " and " << b;
            }
}

}  // namespace
}  // namespace domino::testing
