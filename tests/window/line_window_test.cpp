// The line of play in the window through whole rounds: no placed piece ever
// lies over the local player's hand, nor leaves the mat between the bars.
#include "frame_probe.h"
#include "scenes/demo_player.h"

namespace domino::testing {
namespace {

class LineWindowTest : public ProbedTableTest {
  protected:
    void SetUp() override {
        ProbedTableTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The demo's own game, which `domino --demo` shows too.
        addDemoPlayer(*e);
    }
};

TEST_F(LineWindowTest, PlacedPiecesNeverLieOverTheLocalHand) {
    const engine::Rect top = probe.rectOf("/Canvas/RankBar/Avatar Button");
    const engine::Rect bottom = probe.rectOf("/Canvas/BottomBar/Current Player");
    int rounds = 0, alongTheDepth = 0, longest = 0, checked = 0;
    std::string seen;
    auto check = [&] {
        driver->SetLocalAutoPlay(true);
        if (driver->G->Winner >= 0 || driver->G->TileCount < 2) return;
        // Once a placed piece has arrived, wherever the board carries it.
        std::vector<engine::Rect> hand;
        for (TileController* t : driver->heldPieces(0)) hand.push_back(probe.footprint(*t));
        for (const auto& id : driver->wholeG->dominoes) {
            TileController* t = driver->findTile(id);
            if (!t || !t->GetPlaced() || !t->given) continue;
            ++checked;
            const engine::Rect f = probe.footprint(*t);
            for (const auto& h : hand)
                if (FrameProbe::overlap(f, h) && seen.empty())
                    seen = id + " at " + FrameProbe::str(f) + " over the hand at " +
                           FrameProbe::str(h) + ", turn " + std::to_string(driver->G->TileCount) +
                           ", line " + (driver->G->VerticalGame ? "along" : "across");
            if (seen.empty() && (f.y + f.height > top.y || f.y < bottom.y + bottom.height))
                seen = id + " at " + FrameProbe::str(f) + " under a bar";
        }
    };
    while (rounds < 8) {
        ASSERT_TRUE(e->runUntil(
            [&] {
                check();
                return driver->G->Winner >= 0;
            },
            900))
            << "round " << rounds + 1;
        ++rounds;
        alongTheDepth += driver->G->VerticalGame ? 1 : 0;
        longest = std::max(longest, driver->G->TileCount);
        ASSERT_TRUE(e->runUntil(
            [&] {
                driver->SetLocalAutoPlay(true);
                return driver->G->Winner < 0 && driver->G->TileCount == 0;
            },
            120));
    }
    EXPECT_GT(checked, 0);
    EXPECT_GT(alongTheDepth, 0);
    EXPECT_EQ(seen, "") << rounds << " rounds, the longest " << longest << " pieces";
}

}  // namespace
}  // namespace domino::testing
