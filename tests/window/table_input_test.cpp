// A solo game played with the mouse in the real window: the rank bar's solo
// button and the game button are clicked, the local player's pieces are
// tapped where they show, and a piece that fits both ends waits for an
// arrow.
#include <algorithm>

#include "table/tile_controller.h"
#include "scenes/dialog_keys.h"
#include "sdl_events.h"
#include "table_fixture.h"

namespace domino::testing {
namespace {

// Plays solo rounds through SDL clicks and reads the outcome from the round state in driver->G.
// choices() sorts the local hand by how its pieces fit the two open ends, and the first test uses
// that to pick its next click until it has seen both a direct placement and one through an arrow.
// The second test clicks where nothing may happen. The Escape test uses the base fixture directly,
// so drawing stays on there.
class WindowPlayTest : public WindowTableTest {
  protected:
    bool shown(const char* tag) {
        engine::GameObject* o = e->findWithTag(tag);
        return o && o->activeInHierarchy();
    }
    // The local pieces that fit: both ends at once (ambiguous) or one.
    struct Choice {
        TileController* both = nullptr;
        TileController* one = nullptr;
    };
    Choice choices() {
        const RoundControl& g = *driver->G;
        Choice c;
        for (TileController* t : driver->handPieces(0)) {
            if (t->placed) continue;
            int a = t->GetLValue(), b = t->GetRValue();
            // On an empty table the end values are not consulted: the first unplaced piece counts
            // as a single fit.
            if (g.TileCount == 0) {
                c.one = c.one ? c.one : t;
                continue;
            }
            bool left = a == g.LValue || b == g.LValue;
            bool right = a == g.RValue || b == g.RValue;
            // With ends 3 and 5, a 3-5 goes to both, while 3-6 and 5-5 go to one. With both ends
            // 4, a 4-6 matches left and right alike and goes to neither. In each group the first
            // piece found is kept.
            if (g.LValue != g.RValue && left && right && a != b)
                c.both = c.both ? c.both : t;
            else if (left != right)
                c.one = c.one ? c.one : t;
        }
        return c;
    }
    void SetUp() override {
        WindowTableTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            // Input needs no drawing; the software renderer would spend
            // minutes drawing every frame of a game.
            w->backend->setDrawing(false);
    }
    bool placedSoon(TileController* t) {
        return e->runUntil([&] { return t->placed; }, 1.0);
    }
};

TEST_F(WindowPlayTest, TapsPlaceFittingPiecesAndAnArrowPicksTheEnd) {
    ASSERT_TRUE(pressSoloAndPlay());

    bool tapped = false, arrowed = false;
    // The deal decides when a piece fitting both ends turns up, so the search is bounded in engine
    // time. Running out ends the loop and leaves the checks after it to report what was not seen.
    const double until = e->time() + 1800;
    while (!(tapped && arrowed) && e->time() < until) {
        e->runFrame();
        // Between rounds no turn comes up, so the offered game has to be started for the search to
        // go on.
        if (driver->nextGameOffered && e->find("/Canvas/GameButton")) {
            clickObject("/Canvas/GameButton");
            continue;
        }
        if (!localTurn()) continue;
        Choice c = choices();
        // An ambiguous piece goes first until the arrows have been tested; after that single fits
        // are preferred.
        if (c.both && !arrowed) {
            const std::string tile = c.both->gameObject().tag();
            click(screenPointOf(c.both->gameObject()));
            ASSERT_TRUE(e->runUntil([&] { return shown("LeftArrow") && shown("RightArrow"); }, 1))
                << "a piece fitting both ends shows the arrows: " << tile;
            // The tap alone must not place the piece; the arrow click decides the end.
            EXPECT_FALSE(c.both->placed);
            click(centreOf(*e->findWithTag("LeftArrow")));
            ASSERT_TRUE(placedSoon(c.both)) << tile;
            EXPECT_EQ(driver->G->LTile, tile);
            EXPECT_FALSE(shown("LeftArrow"));
            EXPECT_FALSE(shown("RightArrow"));
            arrowed = true;
        } else if (c.one) {
            // This branch also runs after tapped is set, which keeps the game moving until an
            // ambiguous piece comes up.
            const std::string tile = c.one->gameObject().tag();
            click(screenPointOf(c.one->gameObject()));
            ASSERT_TRUE(placedSoon(c.one)) << "a tap on " << tile << " places it";
            EXPECT_EQ(driver->G->LastTile, tile);
            EXPECT_FALSE(shown("LeftArrow"));
            tapped = true;
        } else if (c.both) {
            // Already tested: take the right end with the other arrow.
            click(screenPointOf(c.both->gameObject()));
            ASSERT_TRUE(e->runUntil([&] { return shown("RightArrow"); }, 1));
            click(centreOf(*e->findWithTag("RightArrow")));
            ASSERT_TRUE(placedSoon(c.both));
        }
    }
    EXPECT_TRUE(tapped);
    EXPECT_TRUE(arrowed) << "no piece fitting both ends came up";
}

TEST_F(WindowPlayTest, ATapBesideThePiecesOrOnAnotherSeatsPieceChangesNothing) {
    ASSERT_TRUE(pressSoloAndPlay());
    // Waiting for a playable piece on an open turn means a tap could take effect, so an unchanged
    // table says something about where the clicks landed.
    ASSERT_TRUE(e->runUntil([&] { return localTurn() && choices().one; }, 600));

    const int count = driver->G->TileCount;
    click({w->backend->screenSize().x * 0.1f, w->backend->screenSize().y * 0.5f});  // the bare mat
    auto east = driver->handPieces(1);
    ASSERT_FALSE(east.empty());
    click(screenPointOf(east.front()->gameObject()));
    e->runFrames(5);
    EXPECT_EQ(driver->G->TileCount, count);
    EXPECT_FALSE(east.front()->placed);
    EXPECT_TRUE(localTurn());
}

TEST_F(WindowTableTest, EscapeClosesTheOpenPanelAndOnlyThat) {
    addDialogKeys(*e);
    auto* tabs = e->find("/Canvas/TabsPanel")->getComponent<engine::Animator>();
    auto escape = [&] {
        pushKey(SDLK_ESCAPE);
        // The pushed key only waits in SDL's queue; running frames lets the engine pick it up and
        // act.
        e->runFrames(3);
    };
    escape();  // nothing open: nothing happens
    EXPECT_FALSE(tabs->getBool("open"));
    EXPECT_TRUE(driver->inLobby());

    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(e->runUntil([&] { return driver->nextGameOffered; }, 10));
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Score Button"));
    e->runFrames(3);
    // Without this check, a panel that never opened would pass the closing test below.
    ASSERT_TRUE(tabs->getBool("open"));
    escape();
    EXPECT_FALSE(tabs->getBool("open"));
    EXPECT_TRUE(driver->inSolo()) << "Escape closes the panel, it does not leave the table";
}

}  // namespace
}  // namespace domino::testing
