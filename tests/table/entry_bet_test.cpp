// The entry bet's coin stacks: one set down in front of each seat and held
// still for the game, then burst in turn and gone once played out.
#include <gtest/gtest.h>

#include <set>

#include "table_fixture.h"

namespace domino::table_test {
namespace {

class EntryBetTest : public TableTest {
  protected:
    std::vector<engine::ParticleEffect*> stacks() {
        std::vector<engine::ParticleEffect*> out;
        for (auto& bet : gc->playersBets)
            if (bet)
                if (auto* fx = bet->getComponent<engine::ParticleEffect>()) out.push_back(fx);
        return out;
    }
    void setDown() {
        for (int seat = 0; seat < 4; ++seat) gc->startRoutine(gc->entryBet(seat));
        eng.runFor(3 * gc->WAIT1 + 0.1);
    }
};

TEST_F(EntryBetTest, EachSeatGetsAStackThatStaysStillForTheGame) {
    setDown();
    const auto set = stacks();
    ASSERT_EQ(set.size(), 4u);
    std::set<std::pair<float, float>> places;
    for (engine::ParticleEffect* fx : set) {
        EXPECT_TRUE(fx->isPaused());
        EXPECT_EQ(fx->maxParticles, 1);
        const engine::Vec3 p = fx->transform().position();
        places.insert({p.x, p.z});
    }
    EXPECT_EQ(places.size(), 4u) << "two stacks lie in one place";
    // A game lasts minutes: the stacks neither die out nor go.
    eng.runFor(120);
    ASSERT_EQ(stacks().size(), 4u);
    for (engine::ParticleEffect* fx : stacks()) EXPECT_TRUE(fx->isPaused() && fx->isPlaying());
}

TEST_F(EntryBetTest, PlayedOutTheStacksBurstInTurnAndGo) {
    setDown();
    const auto set = stacks();
    ASSERT_EQ(set.size(), 4u);
    gc->startRoutine(gc->playOutEntryBets());
    eng.runFrame();
    EXPECT_TRUE(gc->playersBets.empty());
    // The first bursts at once, the others one base delay apart.
    EXPECT_TRUE(set[0]->isPlaying() && !set[0]->isPaused());
    EXPECT_TRUE(set[3]->isPaused());
    eng.runFor(4 * gc->WAIT1);
    for (engine::ParticleEffect* fx : set) EXPECT_FALSE(fx->isPaused());
    // Burst, each removes itself once its particles died out.
    eng.runFor(10);
    EXPECT_TRUE(eng.findObjectsOfType<engine::ParticleEffect>().empty());
}

}  // namespace
}  // namespace domino::table_test
