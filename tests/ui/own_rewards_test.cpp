// retrieveOwnRewards: the wallet and rank read back from the web API's
// board, the server's balance taken only when higher, and one more try
// later when the server has not ranked the player yet.
#include <thread>

#include "../support/scripted_http.h"
#include "net/game_web.h"
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

using namespace std::chrono_literals;

// Gives each test a known profile: player "me" with 300 coins, position 2 and level 1. The
// expected values in the tests are read against these numbers.
class OwnRewardsTest : public TableUiTest {
  protected:
    void SetUp() override {
        TableUiTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the scene is used.
        if (HasFatalFailure()) return;
        ASSERT_NE(GameWeb::Instance(), nullptr) << "the scene brings the web client";
        pointWebAt(http.base());
        das().ddupit = "me";
        das().coins_balance = 300;
        das().position = 2;
        das().current_level = 1;
        das().experience_points = 10;
        // The first test detects an unwanted retry by waiting 300 ms, which works only while the
        // driver's delays stay well below that.
        driver->WAIT1 = 0.02f;
        driver->WAIT3 = 0.06f;
    }
    // A board holding the player "me" and somebody else.
    void serveBoard(int coins, int position) {
        // The level is fixed at 7 against the starting 1, so a test can see whether the rank was
        // taken over. The other player's 99999 coins would show up if the wrong entry were read.
        const std::string me = R"({"ddupit":"me","coins_balance":)" + std::to_string(coins) +
                               R"(,"position":)" + std::to_string(position) +
                               R"(,"current_level":7,"global_rank":3.5,"experience_points":900})";
        http.answer("pBoard", {200, R"({"tables":{},"players":{"a":{"ddupit":"other",)"
                                    R"("coins_balance":99999,"position":1},"b":)" +
                                        me + "}}"});
    }
    bool runUntil(const std::function<bool()>& done) { return runInRealTimeUntil(done); }
    // Lives as long as the fixture object, so its request count carries on when a test calls
    // TearDown and SetUp again.
    ScriptedHttp http;
};

TEST_F(OwnRewardsTest, TheBoardsEntryUpdatesTheWalletAndTheRank) {
    struct Case {
        const char* what;
        int serverCoins, serverPosition;
        bool trytwice;
        int coins, position, level, requests;
    };
    // With position 2 at the start, a served 4 or an equal 2 is accepted and the level becomes 7.
    // A served 1 leaves position 2 and level 1 in place, although the 500 coins are still taken
    // because they exceed 300. Only then, and only with trytwice set, does a second request
    // follow.
    const Case cases[] = {
        {"a higher balance and a later position", 500, 4, true, 500, 4, 7, 1},
        {"a lower balance is ignored", 100, 2, true, 300, 2, 7, 1},
        {"an earlier position: one more try", 500, 1, true, 500, 2, 1, 2},
        {"an earlier position, second try: no more", 500, 1, false, 500, 2, 1, 1},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) {  // a fresh table and profile for each case
            TearDown();
            SetUp();
            if (HasFatalFailure()) return;
        }
        first = false;
        serveBoard(c.serverCoins, c.serverPosition);
        // The server object outlives the restart between cases, so requests are counted from here.
        const int before = http.requests();
        driver->startRoutine(driver->retrieveOwnRewards(c.trytwice));
        // Waits for at least the expected number; the exact count is checked after the quiet
        // period, when a surplus request would have shown.
        ASSERT_TRUE(runUntil([&] { return http.requests() - before >= c.requests; }));
        ASSERT_TRUE(runUntil([&] { return GameWeb::Instance()->pending() == 0; }));
        // Long enough for a retry that should not come.
        const auto quiet = std::chrono::steady_clock::now() + 300ms;
        runUntil([&] { return std::chrono::steady_clock::now() > quiet; });
        EXPECT_EQ(http.requests() - before, c.requests);
        EXPECT_EQ(das().coins_balance, c.coins);
        EXPECT_EQ(das().position, c.position);
        EXPECT_EQ(das().current_level, c.level);
    }
}

// Even with trytwice set, a board without "me" and a 503 each cost one request. The counts 1 and 2
// are cumulative over both halves.
TEST_F(OwnRewardsTest, ABoardWithoutThePlayerOrNoBoardChangesNothing) {
    http.answer("pBoard", {200, R"({"tables":{},"players":{"a":{"ddupit":"other",)"
                                R"("coins_balance":99999,"position":9}}})"});
    driver->startRoutine(driver->retrieveOwnRewards(true));
    ASSERT_TRUE(
        runUntil([&] { return http.requests() == 1 && GameWeb::Instance()->pending() == 0; }));
    http.answer("pBoard", {503, R"({"error":"database"})"});
    driver->startRoutine(driver->retrieveOwnRewards(true));
    ASSERT_TRUE(
        runUntil([&] { return http.requests() == 2 && GameWeb::Instance()->pending() == 0; }));
    e->runFrames(3);
    EXPECT_EQ(das().coins_balance, 300);
    EXPECT_EQ(das().position, 2);
    EXPECT_EQ(das().current_level, 1);
}

}  // namespace
}  // namespace domino::testing
