// When a table goes away: a private table all its members left, a game
// over that nobody goes on with in time, a table whose every seat went to
// the computer once nobody watches it. An open public table stays.
#include <gtest/gtest.h>

#include "table_harness.h"

namespace dominod::testing {
namespace {

using std::chrono::milliseconds;

TableSetup setupOf(bool isPrivate) {
    TableSetup s = setupFor("UN", 9);
    s.isPrivate = isPrivate;
    return s;
}

struct Rig : TableRig {
    TestPlayer a{"ana"}, b{"bob"}, c{"cid"}, d{"dee"};
    std::vector<TestPlayer*> all{&a, &b, &c, &d};
    explicit Rig(bool isPrivate, TableSettings settings = quick())
        : TableRig(setupOf(isPrivate), std::move(settings)) {}
    void seatAll() {
        for (TestPlayer* p : all) ASSERT_TRUE(p->join(table));
        settle(work, all, table, 3);
    }
    bool closedInStore() const {
        return !accounts.commits.empty() && accounts.commits.back().closed;
    }
};

bool told(const TestPlayer& p, const std::string& key) {
    for (const json& m : p.session->named("pAlert"))
        if (m["message"] == key) return true;
    return false;
}

TEST(TableRemoval, WhoLeavingMakesATableGoAway) {
    const struct {
        const char* what;
        bool isPrivate;
        bool seatEveryone;  // else only ana sits
        bool removed;
    } cases[] = {
        {"a private table all its members left while it filled", true, false, true},
        {"a private table all its members left mid-game", true, true, true},
        {"a public table everybody left mid-game, nobody watching", false, true, true},
        {"an open public table its one player left", false, false, false},
    };
    for (const auto& k : cases) {
        Rig rig(k.isPrivate);
        if (k.seatEveryone)
            rig.seatAll();
        else
            ASSERT_TRUE(rig.a.join(rig.table));
        for (TestPlayer* p : rig.all)
            if (rig.table.seatOf(p->session) >= 0) rig.table.leave(p->session, false);
        rig.work.run();
        EXPECT_EQ(rig.table.closed(), k.removed) << k.what;
        EXPECT_EQ(rig.closedInStore(), k.removed) << k.what;
        // A table that went away takes nobody new.
        TestPlayer eve("eve");
        EXPECT_EQ(eve.join(rig.table), !k.removed) << k.what;
    }
}

TEST(TableRemoval, ComputersPlayOnForAWatcherAndTheTableGoesWhenNobodyWatches) {
    TableSettings s = quick();
    s.computerPacing = milliseconds(500);
    Rig rig(false, s);
    rig.seatAll();
    auto watcher = std::make_shared<FakeSession>();
    rig.table.watch(watcher);
    for (TestPlayer* p : rig.all) rig.table.leave(p->session, false);
    rig.work.run();
    ASSERT_FALSE(rig.table.closed());
    const std::size_t seen = watcher->named("gUpdateW").size();
    rig.clock.advance(milliseconds(5000));
    EXPECT_GT(watcher->named("gUpdateW").size(), seen);  // the game went on
    rig.table.stopWatch(watcher);
    rig.work.run();
    EXPECT_TRUE(rig.table.closed());
    EXPECT_TRUE(rig.closedInStore());
}

TEST(TableRemoval, AFinishedGameNobodyGoesOnWithGoesAwayAfterTheWait) {
    for (bool goOn : {false, true}) {
        TableSettings s = quick();
        s.finishedWait = milliseconds(120000);
        Rig rig(true, s);
        for (TestPlayer* p : rig.all) p->wantsNextRound = false;
        rig.seatAll();
        for (int i = 0; i < 4000 && !rig.table.gameOver(); ++i) {
            // Each round's "pReady" by hand, as the players stop at the game's end.
            settle(rig.work, rig.all, rig.table, 1);
            if (rig.table.phase() == TablePhase::RoundOver && !rig.table.gameOver())
                for (TestPlayer* p : rig.all) p->join(rig.table);
        }
        ASSERT_TRUE(rig.table.gameOver());
        rig.clock.advance(milliseconds(119000));
        EXPECT_FALSE(rig.table.closed());
        if (goOn)
            for (TestPlayer* p : rig.all) p->join(rig.table);
        rig.clock.advance(milliseconds(1000));
        rig.work.run();
        EXPECT_EQ(rig.table.closed(), !goOn);
        EXPECT_EQ(told(rig.a, "m11"), !goOn);
        if (goOn) {
            EXPECT_EQ(rig.table.gamesPlayed(), 2);
        }
    }
}

}  // namespace
}  // namespace dominod::testing

namespace dominod::testing {
namespace {

TEST(ComputerTables, FourComputersPlayGameAfterGameForAWatcherAndNothingTouchesTheLedger) {
    TableSetup setup = setupFor("UN", 21);
    setup.computerOnly = true;
    TableSettings s = quick();
    s.computerPacing = milliseconds(500);
    s.computerRoundPause = milliseconds(2000);
    s.computerGamePause = milliseconds(10000);
    TableRig rig(setup, s);
    rig.table.playByItself();
    EXPECT_EQ(rig.table.phase(), TablePhase::Playing);
    auto watcher = std::make_shared<FakeSession>();
    rig.table.watch(watcher);
    // Nobody may sit at it.
    TestPlayer eve("eve");
    EXPECT_FALSE(eve.join(rig.table));

    for (int i = 0; i < 20000 && rig.table.gamesPlayed() < 2; ++i) {
        rig.work.run();
        rig.clock.advance(milliseconds(500));
    }
    EXPECT_EQ(rig.table.gamesPlayed(), 2);
    // The watcher followed it: every change, and the hands only at a round's end.
    int rounds = 0;
    for (const json& m : watcher->named("gUpdateW")) {
        const bool over = m["gdata"]["next_player"] == "none";
        rounds += over && !m["P"].empty();
        if (!over) {
            EXPECT_TRUE(m["P"].empty());
        }
    }
    EXPECT_GE(rounds, rig.table.roundsPlayed());
    // No player behind it: no coins, no standings, nothing kept.
    EXPECT_TRUE(rig.accounts.commits.empty());
    EXPECT_FALSE(rig.table.closed());
    rig.table.stopWatch(watcher);
    EXPECT_FALSE(rig.table.closed());
}

}  // namespace
}  // namespace dominod::testing
