#include <gtest/gtest.h>

#include "platform/engine.h"
#include "ui/player_label_controller.h"

namespace domino {
namespace {

TEST(PlayerLabelController, ClosesInThenJumpsTheLastStretch) {
    engine::Engine e;
    auto* label = e.createObject("ePLabel");
    auto* mover = label->addComponent<PlayerLabelController>();
    e.runFrame();
    mover->moveTo({34.5f, 0, -26.2f}, engine::Quat::euler({0, 0, 90}));
    e.runFrame();
    // One frame moves a fraction speed x frame time of the way, not all of it.
    engine::Vec3 first = label->transform().localPosition();
    EXPECT_GT(first.x, 0.0f);
    EXPECT_LT(first.x, 34.5f);
    EXPECT_TRUE(mover->moving());

    EXPECT_TRUE(e.runUntil([&] { return !mover->moving(); }, 30));
    engine::Vec3 at = label->transform().localPosition();
    EXPECT_FLOAT_EQ(at.x, 34.5f);
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    EXPECT_FLOAT_EQ(at.z, -26.2f);
    EXPECT_NEAR(label->transform().localEulerAngles().z, 90.0f, 1e-2);
}

}  // namespace
}  // namespace domino
