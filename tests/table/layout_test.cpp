// Hand slots, the line's geometry and the leader choice as plain functions.
#include <gtest/gtest.h>

#include <cmath>

#include "game/leader_choice.h"
#include "table/line_geometry.h"
#include "table/table_layout.h"

namespace domino {
namespace {

struct SlotCase {
    int seat;
    bool watch;
    int N;
    float x, z, turn;
};

TEST(HandSlots, DealSlotsFollowTheSeatTable) {
    const float b28 = 28 / 2.3f;  // 12.174
    const float b4 = 4 / 2.3f;    // 1.739
    const SlotCase cases[] = {
        {0, false, 28, b28 - 6.5f, -20, 270},
        {0, false, 4, b4 - 6.5f, -20, 270},
        {0, true, 28, b28 - 6.5f, -20, 270},
        {1, false, 28, 23 - 0.3f * b28, b28 - 6, 161},
        {1, true, 28, 23, b28 - 6, 180},
        {2, false, 12, 12 / 2.3f - 6.5f, 20, 90},
        {3, false, 28, 0.3f * b28 - 23, b28 - 6, 19},
        {3, true, 4, -23, b4 - 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "seat " << c.seat << " watch " << c.watch << " N " << c.N);
        const HandSlot s = dealSlot(c.seat, c.N, c.watch);
        EXPECT_NEAR(s.x, c.x, 1e-4);
        EXPECT_NEAR(s.z, c.z, 1e-4);
        EXPECT_FLOAT_EQ(s.turn, c.turn);
    }
    // The local hand of seven runs from about 5.67 down to about -4.76.
    EXPECT_NEAR(dealSlot(0, 28, false).x, 5.674f, 1e-3);
    EXPECT_NEAR(dealSlot(0, 4, false).x, -4.761f, 1e-3);
}

TEST(HandSlots, PackedSlotsAfterOnePieceLeft) {
    // Six pieces left: f = 6 - 2.1 k, g = 0.75 (6 - k).
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const float f = 6 - 2.1f * k, g = 0.75f * (6 - k);
        const HandSlot s0 = packSlot(0, 6, k, false);
        EXPECT_NEAR(s0.x, f, 1e-5);
        EXPECT_FLOAT_EQ(s0.z, -20);
        const HandSlot s1 = packSlot(1, 6, k, false);
        EXPECT_NEAR(s1.x, 23 - g, 1e-5);
        EXPECT_NEAR(s1.z, f, 1e-5);
        EXPECT_FLOAT_EQ(s1.turn, 161);
        const HandSlot s1w = packSlot(1, 6, k, true);
        EXPECT_FLOAT_EQ(s1w.x, 23);
        EXPECT_FLOAT_EQ(s1w.turn, 180);
        const HandSlot s2 = packSlot(2, 6, k, false);
        EXPECT_NEAR(s2.x, f, 1e-5);
        EXPECT_FLOAT_EQ(s2.z, 20);
        EXPECT_FLOAT_EQ(s2.turn, 90);
        const HandSlot s3 = packSlot(3, 6, k, false);
        EXPECT_NEAR(s3.x, g - 23, 1e-5);
        EXPECT_FLOAT_EQ(s3.turn, 19);
        const HandSlot s3w = packSlot(3, 6, k, true);
        EXPECT_FLOAT_EQ(s3w.x, -23);
        EXPECT_FLOAT_EQ(s3w.turn, 0);
    }
}

TEST(HandSlots, HandObjectNames) {
    EXPECT_EQ(handObjectName(0), "localPlayer");
    EXPECT_EQ(handObjectName(1), "ePlayer");
    EXPECT_EQ(handObjectName(2), "nPlayer");
    EXPECT_EQ(handObjectName(3), "wPlayer");
    EXPECT_EQ(handObjectName(-1), "");
    EXPECT_EQ(handObjectName(4), "");
}

TEST(LineGeometry, OpeningOrientationBySeat) {
    // "3:5" made left 3, right 5. Seats 1 and 2 put the larger value (5) on the
    // left end, seats 0 and 3 the smaller one.
    struct Case {
        int seat;
        bool vertical;
        bool exchange;
        float turn;
    } cases[] = {
        {0, true, false, 90},
        {1, false, true, 0},
        {2, true, true, -90},
        {3, false, false, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seat);
        const Opening o = localOpening(c.seat, 3, 5, c.vertical);
        EXPECT_EQ(o.exchange, c.exchange);
        EXPECT_FLOAT_EQ(o.turn, c.turn);
    }
    // Seat 2 keeps a piece whose left value is already the larger.
    EXPECT_FALSE(localOpening(2, 5, 3, true).exchange);
    // A double keeps the base turn whoever plays it.
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_FALSE(localOpening(seat, 6, 6, false).exchange);
        EXPECT_FLOAT_EQ(localOpening(seat, 6, 6, false).turn, 90);
        EXPECT_FLOAT_EQ(localOpening(seat, 6, 6, true).turn, 0);
    }
    // Replays keep pieces made left < right for every seat.
    EXPECT_FALSE(replayedOpening(1, 3, 5, true).exchange);
    EXPECT_TRUE(replayedOpening(2, 5, 3, true).exchange);
    EXPECT_FALSE(replayedOpening(3, 5, 3, true).exchange);
}

TEST(LineGeometry, LegalityAndNewEnd) {
    EXPECT_TRUE(fits(3, 3, 5));
    EXPECT_TRUE(fits(5, 3, 5));
    EXPECT_FALSE(fits(4, 3, 5));
    EXPECT_EQ(endAfter(3, 3, 5), 5);
    EXPECT_EQ(endAfter(5, 3, 5), 3);
    EXPECT_EQ(endAfter(4, 4, 4), 4);
}

ArmMove straightMove(LineEnd end, TablePoint nb, int l, int r) {
    ArmMove m;
    m.end = end;
    m.verticalGame = false;
    m.neighbour = nb;
    m.pieceLeft = l;
    m.pieceRight = r;
    m.endValue = end == LineEnd::Left ? l : r;  // joins with its near half
    m.neighbourLeft = 1;
    m.neighbourRight = 2;
    return m;
}

TEST(LineGeometry, StepSizes) {
    // Ordinary piece 3.1 beyond its neighbour, a double 2.4, anything after a double 2.3.
    ArmMove m = straightMove(LineEnd::Right, {3.1f, 0}, 2, 4);
    EXPECT_NEAR(placeOnArm(m).at.x, 6.2f, 1e-5);
    m.pieceLeft = m.pieceRight = m.endValue = 2;
    EXPECT_NEAR(placeOnArm(m).at.x, 5.5f, 1e-5);
    m = straightMove(LineEnd::Right, {3.1f, 0}, 2, 4);
    m.neighbourDouble = true;
    EXPECT_NEAR(placeOnArm(m).at.x, 5.4f, 1e-5);
    // The left arm grows toward negative x.
    m = straightMove(LineEnd::Left, {-3.1f, 0}, 2, 4);
    EXPECT_NEAR(placeOnArm(m).at.x, -6.2f, 1e-5);
}

TEST(LineGeometry, DoubleLiesAcrossTheArm) {
    ArmMove m = straightMove(LineEnd::Right, {3.1f, 0}, 4, 4);
    const ArmPlacement across = placeOnArm(m);
    m = straightMove(LineEnd::Right, {3.1f, 0}, 2, 4);
    const ArmPlacement along = placeOnArm(m);
    // Turns 90 apart (mod 180): the double crosses the arm.
    EXPECT_FLOAT_EQ(std::fmod(across.turn - along.turn + 360.0f, 180.0f), 90.0f);
}

TEST(LineGeometry, ArmBendsAtTheEdgeButNotNextToADouble) {
    // Horizontal arm, right end: the piece at 9.3 reaches past 9.6 with 12.4.
    ArmMove m = straightMove(LineEnd::Right, {9.3f, 0}, 2, 4);
    ArmPlacement p = placeOnArm(m);
    EXPECT_TRUE(p.bends);
    EXPECT_NEAR(p.at.x, 11.7f, 1e-5);
    EXPECT_NEAR(p.at.z, 0.76f, 1e-5);
    EXPECT_FLOAT_EQ(p.turn, -90.0f);
    // Not bending before the edge.
    m.neighbour = {6.2f, 0};
    EXPECT_FALSE(placeOnArm(m).bends);
    // A double neighbour or a double piece never bends an arm that has not slid the board.
    m = straightMove(LineEnd::Right, {9.3f, 0}, 2, 4);
    m.neighbourDouble = true;
    EXPECT_FALSE(placeOnArm(m).bends);
    m = straightMove(LineEnd::Right, {9.3f, 0}, 4, 4);
    EXPECT_FALSE(placeOnArm(m).bends);
    // After the end slid the board only the new piece matters.
    m = straightMove(LineEnd::Right, {9.3f, 0}, 2, 4);
    m.neighbourDouble = true;
    m.adjustedThisEnd = true;
    p = placeOnArm(m);
    EXPECT_TRUE(p.bends);
    EXPECT_NEAR(p.at.z, 3.1f, 1e-5);                       // C += S x 3.1
    EXPECT_NEAR(p.at.x, 9.3f + 2.3f - 1.6f - 0.7f, 1e-5);  // X -= 1.6 S, X -= 0.7 S
}

// Later legs of an arm, worked out by hand from the bend rules: after the
// first bend the arm runs along the other axis, its second bend brings it
// back toward the centre, and a third leg keeps the direction of the first.
TEST(LineGeometry, LaterLegsOfAnArm) {
    struct Case {
        const char* name;
        LineEnd end;
        bool verticalGame;
        int turns;
        TablePoint neighbour;
        bool neighbourDouble, adjusted;
        bool bends, vertical;  // vertical: the leg the piece lies in runs along the depth
        TablePoint at;
    } cases[] = {
        // clang-format off
        // Second leg, across game: runs along the depth, bends again at 8.0.
        {"second leg, before the edge", LineEnd::Right, false, 1, {11.7f, 0.76f}, false, false, false, true, {11.7f, 3.86f}},
        {"second leg bends, within 9.6", LineEnd::Right, false, 1, {11.7f, 5.0f}, false, false, true, true, {10.94f, 7.4f}},
        {"second leg bends, past 9.6", LineEnd::Left, false, 1, {-10.2f, -6.96f}, false, false, true, true, {-7.84f, -7.76f}},
        // Third leg: back toward the centre, the edge is on the far side.
        {"third leg runs back", LineEnd::Left, false, 2, {-7.84f, -7.76f}, false, false, false, false, {-4.74f, -7.76f}},
        {"third leg bends past the far edge", LineEnd::Left, false, 2, {7.66f, -7.76f}, false, false, true, false, {8.46f, -10.12f}},
        // Fourth leg: its limit is negated, so it runs on outward without bending.
        {"fourth leg", LineEnd::Left, false, 3, {8.46f, -10.12f}, false, false, false, true, {8.46f, -13.22f}},
        // An end that made the board slide bends with the wider offsets.
        {"slid end, second leg", LineEnd::Right, false, 1, {13.3f, 7.8f}, false, true, true, true, {10.94f, 8.6f}},
        {"slid end, second leg after a double", LineEnd::Right, false, 1, {13.3f, 7.8f}, true, true, true, true, {10.24f, 7.8f}},
        // Along the depth the second leg runs across, with its edge at 9.6.
        {"along, second leg bends", LineEnd::Right, true, 1, {6.96f, 8.6f}, false, false, true, false, {7.76f, 6.24f}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArmMove m = straightMove(c.end, c.neighbour, 2, 4);
        m.verticalGame = c.verticalGame;
        m.turns = c.turns;
        m.neighbourDouble = c.neighbourDouble;
        m.adjustedThisEnd = c.adjusted;
        const ArmPlacement p = placeOnArm(m);
        EXPECT_EQ(p.bends, c.bends);
        EXPECT_EQ(p.vertical, c.vertical);
        EXPECT_NEAR(p.at.x, c.at.x, 1e-4);
        EXPECT_NEAR(p.at.z, c.at.z, 1e-4);
    }
}

TEST(LineGeometry, NeighbourDoubleSpreadsTheAdjustedFlag) {
    ArmMove m = straightMove(LineEnd::Left, {-3.1f, 0}, 2, 4);
    m.neighbourDouble = true;
    m.adjustedOtherEnd = true;
    EXPECT_TRUE(placeOnArm(m).setBothAdjusted);
    m.adjustedOtherEnd = false;
    EXPECT_FALSE(placeOnArm(m).setBothAdjusted);
}

TEST(LineGeometry, BoardShiftKeepsTheLineOnTheTable) {
    BoardShift s = boardShift(-3, 14.0f, -1, 2);
    EXPECT_NEAR(s.dx, 1.2f, 1e-5);
    EXPECT_FLOAT_EQ(s.dz, 0);
    EXPECT_TRUE(s.adjustsRight);
    EXPECT_FALSE(s.adjustsLeft);
    s = boardShift(-13.8f, 3, -12.2f, 0);
    EXPECT_NEAR(s.dx, -1.0f, 1e-5);
    EXPECT_NEAR(s.dz, -1.0f, 1e-5);
    EXPECT_TRUE(s.adjustsLeft);
    // Past both edges in x, the near edge wins.
    s = boardShift(-13.8f, 13.8f, 0, 0);
    EXPECT_NEAR(s.dx, -1.0f, 1e-5);
    s = boardShift(-12.8f, 12.8f, -11.2f, 11.2f);
    EXPECT_FALSE(s.adjustsLeft || s.adjustsRight);
    EXPECT_FLOAT_EQ(boardStepFraction(2.5f, 1.0f / 30), 2.5f / 30);
    EXPECT_FLOAT_EQ(boardStepFraction(2.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(boardStepFraction(2.5f, -1.0f), 0.0f);
}

TEST(LeaderChoice, Cases) {
    int draws = 0;
    auto random = [&] {
        ++draws;
        return 2;
    };
    struct Case {
        const char* name;
        LeaderQuery q;
        int seat;
        bool clock;
        int draws;
    };
    auto q = [](auto f) {
        LeaderQuery x;
        f(x);
        return x;
    };
    const Case cases[] = {
        {"forced 6:6 holder", q([](LeaderQuery& x) {
             x.roundsCount = 0;
             x.force66 = true;
             x.seat = 3;
             x.handHas66 = true;
         }),
         3, true, 0},
        {"forced, other seat", q([](LeaderQuery& x) {
             x.roundsCount = 0;
             x.force66 = true;
             x.seat = 1;
         }),
         -1, true, 0},
        {"forced online", q([](LeaderQuery& x) {
             x.roundsCount = 0;
             x.force66 = true;
             x.online = true;
             x.seat = 1;
             x.handHas66 = true;
         }),
         -1, true, 0},
        {"first round random", q([](LeaderQuery& x) { x.roundsCount = -1; }), 2, true, 1},
        {"first round online", q([](LeaderQuery& x) {
             x.roundsCount = 0;
             x.online = true;
         }),
         -1, true, 0},
        {"round robin after 3", q([](LeaderQuery& x) {
             x.roundsCount = 1;
             x.lastStarterSeat = 3;
         }),
         0, false, 0},
        {"round robin after 1", q([](LeaderQuery& x) {
             x.roundsCount = 4;
             x.lastStarterSeat = 1;
         }),
         2, false, 0},
        {"winner leads", q([](LeaderQuery& x) {
             x.roundsCount = 2;
             x.roundRobin = false;
             x.lastStarterSeat = 3;
             x.lastWinnerSeat = 1;
         }),
         1, false, 0},
        {"tie: last starter again", q([](LeaderQuery& x) {
             x.roundsCount = 2;
             x.roundRobin = false;
             x.lastStarterSeat = 3;
             x.lastWinnerSeat = -1;
             x.lastWinnerNone = true;
         }),
         3, false, 0},
        {"later round online", q([](LeaderQuery& x) {
             x.roundsCount = 2;
             x.online = true;
             x.lastStarterSeat = 3;
         }),
         -1, false, 0},
        {"unknown last starter", q([](LeaderQuery& x) {
             x.roundsCount = 2;
             x.lastStarterSeat = -1;
         }),
         2, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        draws = 0;
        const LeaderChoice r = chooseLeader(c.q, random);
        EXPECT_EQ(r.seat, c.seat);
        EXPECT_EQ(r.startsGameClock, c.clock);
        EXPECT_EQ(draws, c.draws);
    }
}

}  // namespace
}  // namespace domino
