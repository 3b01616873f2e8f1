// Marks between moves, as the window draws them: the piece played last lit
// until the next piece is placed, and a short "Pass" at the seat that passed.
#include "frame_probe.h"
#include "profile/lang_controller.h"
#include "table/table_observer.h"

namespace domino::testing {
namespace {

class Passes : public TableObserver {
  public:
    std::vector<int> seats;
    void onPass(int seat, const std::vector<std::string>&, int, int) override {
        seats.push_back(seat);
    }
};

class TableMarksWindowTest : public ProbedTableTest {
  protected:
    void SetUp() override {
        ProbedTableTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(pressSoloAndPlay());
    }
    void TearDown() override {
        if (driver) driver->observer = nullptr;
        WindowTableTest::TearDown();
    }
    template <class Done>
    bool playUntil(Done done, double seconds) {
        return e->runUntil(
            [&] {
                driver->SetLocalAutoPlay(true);
                return done();
            },
            seconds);
    }
    // The share of a piece's top face in a gold tint rather than ivory
    // (blue well below red and green), pips aside.
    double gold(const TileController& t) {
        engine::Rect f = probe.footprint(t);
        const engine::Rect face{f.x + f.width * 0.25f, f.y + f.height * 0.25f, f.width * 0.5f,
                                f.height * 0.5f};
        return probe.share(face, [](engine::Rgba8 c) {
            return c.r > 150 && c.g > 120 && c.b + 60 < std::min(c.r, c.g);
        });
    }
    TileController* placedPiece(const std::string& id) {
        TileController* t = driver->findTile(id);
        return t && t->GetPlaced() && t->given ? t : nullptr;
    }
};

TEST_F(TableMarksWindowTest, ThePiecePlayedLastStaysLitUntilTheNextIsPlaced) {
    std::string previous;
    int checked = 0;
    for (int move = 0; move < 6; ++move) {
        const int count = driver->G->TileCount;
        // Placed, arrived and past its placement's own glow, before the
        // next seat moves.
        ASSERT_TRUE(playUntil(
            [&] {
                TileController* t = placedPiece(driver->G->LastTile);
                return driver->G->TileCount > count && t && e->time() > t->GlowEndTime + 0.1;
            },
            60));
        if (driver->G->Winner >= 0) break;
        const std::string last = driver->G->LastTile;
        TileController* lit = placedPiece(last);
        ASSERT_NE(lit, nullptr);
        probe.capture(0);
        EXPECT_GT(gold(*lit), 0.4) << last << " is not marked";
        // The others placed, the one before among them, are not.
        for (const auto& id : driver->wholeG->dominoes)
            if (TileController* t = placedPiece(id); t && id != last) {
                EXPECT_LT(gold(*t), 0.05) << id << " is marked besides " << last;
            }
        if (!previous.empty() && previous != last) ++checked;
        previous = last;
        w->backend->setDrawing(false);
    }
    EXPECT_GT(checked, 0);
}

TEST_F(TableMarksWindowTest, ASeatThatPassesShowsAShortPass) {
    Passes passes;
    driver->observer = &passes;
    ASSERT_TRUE(playUntil([&] { return !passes.seats.empty(); }, 1200)) << "nobody passed";
    const int seat = passes.seats.front();
    const char* names[] = {"localP", "eP", "nP", "wP"};
    const std::string mark = std::string("/Canvas/") + names[seat] + "Label/Pass";
    e->runFor(0.3);
    ASSERT_NE(e->find(mark), nullptr);
    EXPECT_EQ(e->textAt(mark).value_or(""), LangController::Instance().Translate("pass_short"));
    probe.capture(0);
    const engine::Rect r = probe.rectOf(mark);
    const engine::Vec2 screen = w->backend->screenSize();
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= screen.x && r.y + r.height <= screen.y)
        << FrameProbe::str(r);
    // Drawn, on its plate, and clear of the seat's avatar and name.
    EXPECT_EQ(probe.litBands(r, probe.at({r.x + 2, r.y + r.height / 2}), 60).size(), 1u);
    const std::string label = std::string("/Canvas/") + names[seat] + "Label/";
    for (const std::string part : {"Avatar ", "Avatar Text "})
        EXPECT_FALSE(FrameProbe::overlap(r, probe.rectOf(label + part + names[seat]))) << part;
    // It goes after a moment.
    e->runFor(driver->WAIT3 + 0.2);
    EXPECT_EQ(e->textAt(mark).value_or(""), "");
}

TEST_F(TableMarksWindowTest, APassNearTheTopOfTheScreenStaysClearOfTheRankBar) {
    // North's label moved up to just under the rank bar, as a watched table
    // puts its upper seats: the mark above the avatar would lie under the bar.
    ASSERT_TRUE(e->runUntil([&] { return driver->handPieces(2).size() == 7; }, 20));
    e->runFor(4);
    engine::GameObject* label = e->find("/Canvas/nPLabel");
    ASSERT_NE(label, nullptr);
    const std::string avatar = "/Canvas/nPLabel/Avatar nP";
    const float barBottom = probe.rectOf("/Canvas/RankBar").y;
    const engine::Rect before = probe.rectOf(avatar);
    ASSERT_GT(before.height, 0);
    const float k = label->parent()->transform().localScale().y;
    ASSERT_NE(k, 0);
    engine::Vec3 at = label->transform().localPosition();
    at.y += (barBottom - 6 - (before.y + before.height)) / k;
    label->transform().setLocalPosition(at);
    driver->startRoutine(driver->showPassAt(2));
    e->runFrames(2);
    const engine::Rect mark = probe.rectOf("/Canvas/nPLabel/Pass");
    const engine::Rect shown = probe.rectOf(avatar);
    ASSERT_GT(mark.height, 0);
    EXPECT_LE(mark.y + mark.height, barBottom) << FrameProbe::str(mark);
    EXPECT_FALSE(FrameProbe::overlap(mark, shown)) << FrameProbe::str(mark);
    EXPECT_GE(mark.y, 0);
}

}  // namespace
}  // namespace domino::testing
