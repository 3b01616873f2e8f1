// The solo table's turns as a player sees them: the local turn clock by
// level, automatic passes and the clock running out into a computer move.
#include <cmath>
#include <map>
#include <set>

#include "solo_table_fixture.h"

namespace domino::solo_test {
namespace {

constexpr double kStep = 1.0 / 30;  // a frame at the table's frame-rate target

struct ClockCase {
    int level;
    const char* first;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class ClockByLevel : public SoloTableTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockByLevel, LocalClockStartsAtTheTurnTimeLessTheLevel) {
    das().current_level = GetParam().level;
    startSoloGame();
    const std::string local = *das().player;
    ASSERT_TRUE(runWatching(
        [&] { return driver->wholeG->Chrono && driver->GetNextPlayer() == local; }, [] {}, 600));
    engine::GameObject* clock = e->findWithTag("Chrono");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getComponent<engine::Text>()->text, GetParam().first);
    EXPECT_TRUE(clock->getComponent<engine::Text>()->enabled());
}

INSTANTIATE_TEST_SUITE_P(Levels, ClockByLevel,
                         ::testing::Values(ClockCase{0, "00:30"}, ClockCase{5, "00:25"},
                                           ClockCase{20, "00:10"}, ClockCase{40, "00:10"}));

TEST_F(SoloTableTest, ClockRunsOutIntoAComputerMoveForTheLocalSeat) {
    das().current_level = 40;
    startSoloGame();
    const std::string local = *das().player;
    double clockStarted = -1;
    bool wasOn = false, sawZero = false;
    std::size_t seen = 0;
    const Recorded* move = nullptr;
    ASSERT_TRUE(runWatching(
        [&] { return move != nullptr; },
        [&] {
            const bool on = driver->wholeG->Chrono && driver->GetNextPlayer() == local;
            if (on && !wasOn) clockStarted = e->time();
            wasOn = on;
            if (on && e->findWithTag("Chrono")->getComponent<engine::Text>()->text == "00:00")
                sawZero = true;
            for (; seen < recorder.events.size(); ++seen)
                if (recorder.events[seen].kind == "play" && recorder.events[seen].seat == 0)
                    move = &recorder.events[seen];
        },
        3600));
    // Ten seconds run out one tick per WAIT1 (each next tick starts on the
    // frame after the last), then the computer moves at once.
    EXPECT_TRUE(move->localAutoPlay);
    EXPECT_TRUE(sawZero);
    EXPECT_GE(move->at - clockStarted, 11 * driver->WAIT1);
    EXPECT_LE(move->at - clockStarted, 11 * (driver->WAIT1 + 2 * kStep));
    EXPECT_FALSE(driver->wholeG->Chrono);
}

TEST_F(SoloTableTest, ASeatWithNoTilePassesAfterWait1AndTheTurnMovesOnWait1Later) {
    startSoloGame();
    double openedAt = -1;
    bool wasOpen = false;
    std::size_t seen = 0;
    std::string lastNext;
    std::map<int, int> passes;
    double pendingPassAt = -1;
    std::vector<std::string> faults;
    ASSERT_TRUE(runWatching(
        [&] { return recorder.gamesOver == 1; },
        [&] {
            // A turn opens when the driver lets play proceed for the seat to move.
            const bool open = driver->Continue && driver->GetNextPlayer() != "none";
            if (open && !wasOpen) openedAt = e->time();
            wasOpen = open;
            for (; seen < recorder.events.size(); ++seen) {
                const Recorded& ev = recorder.events[seen];
                if (ev.kind != "pass") continue;
                ++passes[ev.seat];
                if (std::fabs(ev.at - openedAt - driver->WAIT1) > 3 * kStep)
                    faults.push_back("seat " + std::to_string(ev.seat) + " passed " +
                                     std::to_string(ev.at - openedAt) + " s after its turn opened");
                pendingPassAt = ev.at;
                lastNext = driver->GetNextPlayer();
            }
            if (pendingPassAt >= 0 && driver->GetNextPlayer() != lastNext) {
                if (std::fabs(e->time() - pendingPassAt - driver->WAIT1) > 3 * kStep)
                    faults.push_back("the turn moved on " +
                                     std::to_string(e->time() - pendingPassAt) + " s after a pass");
                pendingPassAt = -1;
            }
        },
        4 * 3600));
    for (const auto& f : faults) ADD_FAILURE() << f;
    EXPECT_GT(passes[0], 0) << "the local seat never had to pass in this game";
    EXPECT_GT(passes[1] + passes[2] + passes[3], 0);
    // The local seat's passes came with its clock running and time left.
    for (const Recorded& ev : recorder.events)
        if (ev.kind == "pass" && ev.seat == 0) {
            EXPECT_FALSE(ev.localAutoPlay);
        }
}

TEST_F(SoloTableTest, ATapOnAFittingPieceMakesTheLocalMoveAndStopsTheClock) {
    startSoloGame();
    const std::string local = *das().player;
    // The local seat's turn, open to taps, with a piece that fits.
    TileController* fits = nullptr;
    auto fitting = [&]() -> TileController* {
        if (driver->GetNextPlayer() != local || !driver->GetIsHighLighted()) return nullptr;
        const RoundControl& G = *driver->G;
        for (TileController* t : driver->heldPieces(0))
            if (G.TileCount == 0 || t->LValue == G.LValue || t->RValue == G.LValue ||
                t->LValue == G.RValue || t->RValue == G.RValue)
                return t;
        return nullptr;
    };
    ASSERT_TRUE(runWatching([&] { return (fits = fitting()) != nullptr; }, [] {}, 3600));
    ASSERT_TRUE(driver->wholeG->Chrono);
    const std::string id = fits->id();
    const int placedBefore = driver->G->TileCount;
    // Away from the interface's controls, held for a tap.
    e->input().push(engine::PointerMove{{400, 300}});
    e->runFrame();
    e->runFor(1.1);  // past the drag guard of any earlier press
    if (!driver->GetIsHighLighted() || driver->GetNextPlayer() != local) GTEST_SKIP();
    // The closed notification dialog covers the screen but is put away.
    EXPECT_EQ(e->interfaceObjectAt(e->inputState().pointerPosition), nullptr);
    fits->onPointerDown();
    e->runFor(0.1);
    fits->onPointerUp();
    e->runFrames(2);
    EXPECT_FALSE(driver->wholeG->Chrono);
    // Either the piece is placed, or both ends take it and the arrows ask.
    const bool arrows = e->findWithTag("LeftArrow") != nullptr;
    if (!arrows) {
        EXPECT_TRUE(fits->GetPlaced()) << id;
        EXPECT_EQ(driver->G->TileCount, placedBefore + 1);
        // The turn moves on to east.
        EXPECT_TRUE(
            e->runUntil([&] { return driver->GetNextPlayer() == driver->GetPlayer(1); }, 10));
    }
}

}  // namespace
}  // namespace domino::solo_test

namespace domino::solo_test {
namespace {

// A tap on the shown clock stops it: the computer does not move for the local
// seat when the time would have run out, and the turn stays the player's.
TEST_F(SoloTableTest, ATapOnTheShownClockStopsItAndTheTurnWaitsForThePlayer) {
    das().current_level = 20;  // ten seconds
    startSoloGame();
    const std::string local = *das().player;
    // The local seat's turn with the clock still running after the automatic
    // pass would have come: the seat holds a fitting piece.
    double since = -1;
    ASSERT_TRUE(runWatching(
        [&] {
            const bool on = driver->wholeG->Chrono && driver->GetNextPlayer() == local;
            if (!on) since = -1;
            if (on && since < 0) since = e->time();
            return on && e->time() - since > 3 * driver->WAIT1;
        },
        [] {}, 3600));
    engine::GameObject* clock = e->findWithTag("Chrono");
    ASSERT_NE(clock, nullptr);
    auto* rect = clock->getComponent<engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    const engine::Vec2 at = rect->screenRect(e->backend().screenSize()).center();
    ASSERT_EQ(e->interfaceObjectAt(at), clock);
    e->tap(at);
    e->runFrames(2);
    EXPECT_FALSE(driver->wholeG->Chrono);
    EXPECT_FALSE(clock->getComponent<engine::Text>()->enabled());
    // Well past the ten seconds: nobody moved for the local seat.
    const std::size_t before = recorder.events.size();
    e->runFor(20 * driver->WAIT1 + 5);
    for (std::size_t i = before; i < recorder.events.size(); ++i)
        EXPECT_NE(recorder.events[i].kind, "play") << "seat " << recorder.events[i].seat;
    EXPECT_EQ(driver->GetNextPlayer(), local);
    EXPECT_FALSE(driver->GetLocalAutoPlay());
    // A hidden clock catches no pointer.
    EXPECT_NE(e->interfaceObjectAt(at), clock);
}

}  // namespace
}  // namespace domino::solo_test
