// The rewards tab as the window draws it: every line on a row of its own
// inside the panel, the amounts in their colours (red for what is charged).
#include "frame_probe.h"

namespace domino::testing {
namespace {

// Enters a solo table, opens the rewards tab with the wallet button and checks the drawn frame
// against the translated lines expected there. Each expected text is looked up among the texts the
// backend drew; its box is tested against the panel and the boxes already found, and its pixels
// are sampled for colour. The click and the capture come before these reads, and a second wallet
// click must close the tab again.
constexpr const char* kContent = "/Canvas/TabsPanel/RewardsPanel/PanelContent";

class RewardsTabWindowTest : public ProbedTableTest {
  protected:
    void SetUp() override {
        ProbedTableTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so without
        // this check the lines below could use a null engine or driver.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
        ASSERT_TRUE(e->runUntil(
            [&] { return driver->nextGameOffered && e->find("/Canvas/GameButton"); }, 10));
    }
    // The drawn texts, in interface units.
    std::vector<std::pair<std::string, engine::Rect>> drawn() {
        const float k = w->backend->uiScale();
        std::vector<std::pair<std::string, engine::Rect>> out;
        // Dividing by the scale makes these boxes comparable with the panel's: at scale 2, a drawn
        // x of 200 becomes 100.
        for (const auto& [text, r] : w->backend->drawnTexts())
            out.push_back({text, {r.x / k, r.y / k, r.width / k, r.height / k}});
        return out;
    }
};

bool inside(const engine::Rect& inner, const engine::Rect& outer) {
    // The half unit of slack applies to the far edges only: against an outer edge of 100, an end
    // at 100.4 passes, while a start below the outer start fails.
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width + 0.5f &&
           inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

TEST_F(RewardsTabWindowTest, TheWalletOpensTheTabWithEveryLineInsideItInItsColours) {
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Wallet Button"));
    probe.capture(0.6);
    UIController* ui = driver->UIPanel;
    ASSERT_TRUE(ui->IsTabsPanelActive);
    ASSERT_EQ(ui->selectedTab, "RewardsPanel");

    const auto& lang = LangController::Instance();
    auto plain = [&](const char* key, const char* amount) {
        std::string t = lang.Translate(key);
        // The translation must contain VALUE; without it find returns npos and replace throws
        // std::out_of_range.
        if (amount) t.replace(t.find("VALUE"), 5, amount);
        return t;
    };
    struct Line {
        std::string text;
        char colour;  // 'y' yellow amount, 'r' red amount, '-' none
    };
    const Line lines[] = {
        {plain("rewardsTitle", nullptr), '-'},   {plain("perRoundRewards", nullptr), '-'},
        {plain("placingDouble", "$10"), 'y'},    {plain("roundWin", "$50"), 'y'},
        {plain("roundWinByClose", "$75"), 'y'},  {plain("roundWinByCloseDouble", "$100"), 'y'},
        {plain("perGameRewards", nullptr), '-'}, {plain("gameWin", "$150"), 'y'},
        {plain("gameWinZapato", "$200"), 'y'},   {plain("gameLooseZapato", "-$200"), 'r'},
        {plain("maxEntryBet", "$1,000"), 'y'},   {plain("abandonGame", "-$500"), 'r'},
    };
    const engine::Rect panel = probe.rectOf(kContent);
    const auto texts = drawn();
    std::vector<engine::Rect> boxes;
    auto red = [](engine::Rgba8 c) { return c.r > 180 && c.g < 80 && c.b < 80; };
    auto yellow = [](engine::Rgba8 c) { return c.r > 180 && c.g > 160 && c.b < 80; };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        auto it = std::find_if(texts.begin(), texts.end(),
                               [&](const auto& t) { return t.first == line.text; });
        ASSERT_NE(it, texts.end()) << "not drawn";
        const engine::Rect box = it->second;
        EXPECT_TRUE(inside(box, panel)) << FrameProbe::str(box) << " in " << FrameProbe::str(panel);
        // Comparing with the earlier boxes only still covers each pair once.
        for (const auto& other : boxes) EXPECT_FALSE(FrameProbe::overlap(box, other));
        boxes.push_back(box);
        if (line.colour == 'r') {
            EXPECT_GT(probe.share(box, red), 0.0);
        }
        if (line.colour == 'y') {
            EXPECT_GT(probe.share(box, yellow), 0.0);
            // Yellow needs green above 160 and red needs it below 80, so no pixel counts as both.
            // A single red pixel fails a yellow line.
            EXPECT_EQ(probe.share(box, red), 0.0);
        }
    }

    // The wallet again closes the tab.
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Wallet Button"));
    e->runFor(0.3);
    EXPECT_FALSE(ui->IsTabsPanelActive);
}

}  // namespace
}  // namespace domino::testing
