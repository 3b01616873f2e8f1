// The server's rule for level and rank from experience.
#include <gtest/gtest.h>

#include "server/tables/standing.h"

namespace dominod {
namespace {

TEST(Standing, LevelFollowsExperienceAndRankWaitsForAFinishedGame) {
    const struct {
        std::int32_t experience, played;
        std::int32_t level;
        float rank;
    } cases[] = {
        {0, 0, 0, 0},        // a new player
        {30, 0, 0, 0},       // rounds won in a game not yet finished: not ranked
        {20, 1, 0, 20},      // one game played to its end and lost
        {249, 2, 0, 249},    // just below a level
        {250, 2, 1, 250},    // a level reached
        {1010, 9, 4, 1010},  // later
    };
    for (const auto& c : cases) {
        const Rating r = ratingFor(c.experience, c.played);
        EXPECT_EQ(r.level, c.level) << c.experience;
        EXPECT_EQ(r.rank, c.rank) << c.experience << " after " << c.played;
    }
}

}  // namespace
}  // namespace dominod
