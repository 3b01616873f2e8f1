/*
 * Checks rotations and transforms against numbers worked out by hand: Euler angles to quaternions
 * and back, world and local placement under a parent, and slerp. The conventions held to are
 * left-handed axes with y up, angles in degrees, and turns about z, then x, then y. Comparisons
 * allow a small tolerance, because the trigonometry does not land on exact values.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

using namespace domino::engine;

namespace {
void expectNear(Vec3 actual, Vec3 expected, float eps = 1e-3f) {
    EXPECT_TRUE(approxEqual(actual, expected, eps)) << "got " << actual << " want " << expected;
}
}  // namespace

TEST(Euler, TurnsZThenXThenY) {
    // (180, 270, 90): right, up and forward worked out by hand, one axis at a time.
    Quat q = Quat::euler(180, 270, 90);
    // The z turn takes right to (0, 1, 0), the 180 about x to (0, -1, 0), and the y turn leaves it
    // there. Forward is untouched by z, becomes (0, 0, -1) by x and (1, 0, 0) by the 270 about y.
    expectNear(q * Vec3::right(), {0, -1, 0});
    expectNear(q * Vec3::up(), {0, 0, -1});
    expectNear(q * Vec3::forward(), {1, 0, 0});
}

TEST(Euler, PositiveYawTurnsForwardToTheRight) {
    expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), {1, 0, 0});
    expectNear(Quat::euler(90, 0, 0) * Vec3::forward(), {0, -1, 0});
    expectNear(Quat::euler(0, 0, 90) * Vec3::right(), {0, 1, 0});
}

TEST(Euler, ReadsBackInZeroTo360) {
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{180, 270, 90}, {0, 90, 270}},   {{-90, 0, 0}, {270, 0, 0}},
        {{10, -20, -30}, {10, 340, 330}}, {{0, 720, 0}, {0, 0, 0}},
        {{30, 45, 60}, {30, 45, 60}},
    };
    // The first case comes back as another triple for the same rotation: 180 - 180 = 0, 270 + 180
    // = 450 or 90, and 90 + 180 = 270. That is why the loop also compares the quaternions built
    // from both triples.
    for (const auto& c : cases) {
        Vec3 e = Quat::euler(c.in).eulerAngles();
        expectNear(e, c.out, 2e-3f);
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0);
            EXPECT_LT(a, 360);
        }
        EXPECT_TRUE(approxEqual(Quat::euler(e), Quat::euler(c.in)));
    }
}

TEST(Euler, StraightDownStillReadsBackTheSameRotation) {
    // At a pitch of 90, yaw and roll turn about the same line, so 30 and 40 cannot be told apart
    // when read back. The rotation is compared instead, with a wider tolerance.
    Quat q = Quat::euler(90, 30, 40);
    EXPECT_TRUE(approxEqual(Quat::euler(q.eulerAngles()), q, 0.05f));
}

TEST(Transform, AttachKeepingWorldPositionUnderAMovedTurnedParent) {
    Engine engine;
    GameObject* board = engine.createObject("Board");
    board->transform().setPosition({1, 2, 3});
    board->transform().setEulerAngles({0, 90, 0});
    GameObject* piece = engine.createObject("Piece");
    piece->transform().setPosition({5.67f, 1.45f, -20});
    piece->transform().setEulerAngles({180, 270, 90});

    ASSERT_TRUE(piece->setParent(board, true));
    expectNear(piece->transform().position(), {5.67f, 1.45f, -20});
    // The offset from the board is (4.67, -0.55, -23); undoing the yaw of 90 gives x = 23 and z =
    // 4.67. The piece's own yaw reads back as 90, which leaves 0 relative to the board.
    expectNear(piece->transform().localPosition(), {23, -0.55f, 4.67f});
    expectNear(piece->transform().localEulerAngles(), {0, 0, 270});
    expectNear(piece->transform().eulerAngles(), {0, 90, 270});

    // Moving the board carries the piece.
    board->transform().setPosition({2, 2, 3});
    board->transform().setEulerAngles({0, 180, 0});
    // A yaw of 180 negates local x and z: 2 - 23 = -21 and 3 - 4.67 = -1.67.
    expectNear(piece->transform().position(), {-21, 1.45f, -1.67f});
    expectNear(piece->transform().eulerAngles(), {0, 180, 270});
}

TEST(Transform, AttachWithoutKeepingUsesTheLocalValues) {
    Engine engine;
    GameObject* parent = engine.createObject("P");
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setLocalScale({2, 2, 2});
    GameObject* child = engine.createObject("C");
    child->transform().setPosition({1, 1, 1});
    child->setParent(parent, false);
    expectNear(child->transform().localPosition(), {1, 1, 1});
    // Local 1 times the parent's scale 2, plus its position: 10 + 2 = 12.
    expectNear(child->transform().position(), {12, 2, 2});
    // And back to the root keeping the world place (and the scale it shows).
    child->setParent(nullptr, true);
    expectNear(child->transform().position(), {12, 2, 2});
    expectNear(child->transform().localScale(), {2, 2, 2});
}

TEST(Transform, WorldLocalConversionRoundTrips) {
    Engine engine;
    GameObject* a = engine.createObject("A");
    a->transform().setPosition({3, -1, 2});
    a->transform().setEulerAngles({20, 40, 60});
    a->transform().setLocalScale({1, 2, 0.5f});
    Vec3 p{0.3f, -7, 11};
    expectNear(a->transform().inverseTransformPoint(a->transform().transformPoint(p)), p);
    expectNear(a->transform().transformPoint({0, 0, 0}), {3, -1, 2});
}

TEST(Transform, RotateAroundMovesAndTurns) {
    Engine engine;
    GameObject* o = engine.createObject("O");
    o->transform().setPosition({1, 0, 0});
    o->transform().rotateAround({0, 0, 0}, Vec3::up(), 90);
    // Left-handed, y up: +90 about y takes +x to -z.
    expectNear(o->transform().position(), {0, 0, -1});
    expectNear(o->transform().eulerAngles(), {0, 90, 0});
}

TEST(Slerp, FollowsTheShorterArcAndClamps) {
    Quat a = Quat::euler(0, 10, 0), b = Quat::euler(0, 350, 0);
    // 10 and 350 are 20 degrees apart through 0; the long way round would have its middle at 180.
    expectNear(slerp(a, b, 0.5f).eulerAngles(), {0, 0, 0});
    EXPECT_TRUE(approxEqual(slerp(a, b, 2.0f), b));
    EXPECT_TRUE(approxEqual(slerp(a, b, -1.0f), a));
    EXPECT_NEAR(angle(Quat::identity(), Quat::euler(0, 0, 120)), 120, 1e-2);
}

TEST(Transform, RefusesToAttachBelowItself) {
    Engine engine;
    GameObject* a = engine.createObject("A");
    GameObject* b = engine.createObject("B", a);
    LogCapture quiet;
    // b hangs below a, so accepting this would close a loop in the tree. A refused call leaves
    // both parents as they were.
    EXPECT_FALSE(a->setParent(b));
    EXPECT_FALSE(a->setParent(a));
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(a->parent(), nullptr);
}
