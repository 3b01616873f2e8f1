// A table's lasting copy: every event is one commit holding its coins and
// the state after it; a table made again from any commit is the same table,
// and its players come back to it and finish the game, or the computer
// takes the seats nobody reclaims.
#include <gtest/gtest.h>

#include "table_harness.h"

namespace dominod::testing {
namespace {

using std::chrono::milliseconds;

std::vector<json> events(const std::string& lines) {
    std::vector<json> out;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(json::parse(line));
    return out;
}

struct Played {
    FakeClock clock;
    FakeAccounts accounts;
    WorkQueue work;
    std::unique_ptr<Table> table;
    TestPlayer a{"ana"}, b{"bob"}, c{"cid"}, d{"dee"};
    std::vector<TestPlayer*> all{&a, &b, &c, &d};

    explicit Played(TableSettings settings = quick()) {
        TableSetup setup = setupFor("UN", 11);
        setup.entryBet = 40;
        table = std::make_unique<Table>(setup, settings, clock, accounts, work.defer());
        for (TestPlayer* p : all) EXPECT_TRUE(p->join(*table));
    }
    // Plays until `stop` says so or the first game is over.
    void playUntil(const std::function<bool()>& stop) {
        for (int i = 0; i < 4000 && !table->gameOver() && !stop(); ++i) {
            settle(work, all, *table, 1);
            if (!work.run()) clock.advance(milliseconds(45000));
        }
    }
};

TEST(LastingTables, EveryEventIsOneCommitOfItsCoinsAndTheStateThatResumesAsItWas) {
    Played g;
    g.playUntil([] { return false; });
    ASSERT_TRUE(g.table->gameOver());
    ASSERT_FALSE(g.accounts.commits.empty());

    std::map<std::string, int64_t> ledger;
    int moves = 0;
    bool sawFinished = false;
    for (const TableCommit& c : g.accounts.commits) {
        ASSERT_FALSE(c.state.empty());
        int movesHere = 0;
        for (const json& e : events(c.log))
            movesHere += e["event"] == "play" || e["event"] == "pass";
        // One move or pass per commit, never several turns in one.
        EXPECT_LE(movesHere, 1);
        moves += movesHere;
        for (const TablePosting& p : c.postings) ledger[p.ddupit] += p.amount;
        sawFinished = sawFinished || c.finished.has_value();

        // The same table made again from this commit ...
        FakeClock clock;
        FakeAccounts accounts;
        WorkQueue work;
        std::string error;
        auto again = Table::resume(c.state, quick(), clock, accounts, work.defer(), &error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->state(), json::from_msgpack(c.state));
        // ... has moved exactly the coins the ledger holds so far.
        for (int seat = 0; seat < 4; ++seat) {
            const std::string id = json::from_msgpack(c.state)["seats"][seat]["who"][0];
            EXPECT_EQ(again->coinsMoved(seat), ledger[id]) << "seat " << seat;
        }
    }
    EXPECT_TRUE(sawFinished);
    // Every move of the game is in one commit.
    int played = 0;
    for (const json& e : events(g.table->transcript()))
        played += e["event"] == "play" || e["event"] == "pass";
    EXPECT_EQ(moves, played);
}

// The snapshot is written without a tree: at every step of a whole game
// (seating, deals, moves, passes, round ends with their coins, the game's
// end) it is byte for byte the MessagePack of the state's tree, so what the
// store keeps reads back as before.
TEST(LastingTables, TheSnapshotIsTheTreesMessagePackThroughAWholeGame) {
    Played g;
    int steps = 0;
    auto same = [&] {
        const std::vector<std::uint8_t> tree = json::to_msgpack(g.table->state());
        EXPECT_EQ(g.table->snapshot(), std::string(tree.begin(), tree.end())) << "step " << steps;
        ++steps;
        return false;
    };
    same();
    g.playUntil(same);
    ASSERT_TRUE(g.table->gameOver());
    same();
    EXPECT_GE(steps, 10);
}

// Accounts whose writes end only when the test says so, as a store writer
// busy with other tables' events would end them.
struct LaterAccounts : FakeAccounts {
    struct Held {
        TableCommit c;
        OnTable onTable;
        std::function<void(bool)> done;
    };
    std::deque<Held> held;
    void commitLater(TableCommit c, const OnTable& onTable,
                     std::function<void(bool)> done) override {
        held.push_back({std::move(c), onTable, std::move(done)});
    }
    // Ends the oldest write; a failed one writes nothing.
    void release(bool ok) {
        Held h = std::move(held.front());
        held.pop_front();
        if (ok) ok = commit(h.c);
        h.onTable([done = std::move(h.done), ok] { done(ok); });
    }
};

// A game on accounts that may hold their writes: the players act on what
// they received, the clock moves on only when nothing else can.
struct HeldGame {
    FakeClock clock;
    LaterAccounts accounts;
    WorkQueue work;
    std::vector<std::string> logged;
    std::unique_ptr<Table> table;
    TestPlayer a{"ana"}, b{"bob"}, c{"cid"}, d{"dee"};
    std::vector<TestPlayer*> all{&a, &b, &c, &d};
    bool hold = true;  // false: every write ends at once, as commit() does

    HeldGame() {
        TableSettings settings = quick();
        settings.log = [this](const std::string& line) { logged.push_back(line); };
        TableSetup setup = setupFor("UN", 11);
        setup.entryBet = 40;
        table = std::make_unique<Table>(setup, settings, clock, accounts, work.defer());
    }
    // Plays the first game to its end; writes end a few events late.
    void play() {
        for (int i = 0; i < 20000 && !table->gameOver(); ++i) {
            while (accounts.held.size() > (hold ? 2u : 0u)) accounts.release(true);
            const bool ran = work.run();
            bool moved = false;
            for (TestPlayer* p : all) moved = p->act(*table) || moved;
            if (ran || moved) continue;
            if (!accounts.held.empty())
                accounts.release(true);
            else
                clock.advance(milliseconds(45000));
        }
        while (!accounts.held.empty()) accounts.release(true);
        work.run();
    }
};

// While an event's write is not through, its messages wait, and the table
// takes the next events meanwhile; each event's messages go out when its
// own write ends, in the events' order, also when the write failed (the
// table logs that its changes were not written).
TEST(LastingTables, MessagesWaitForTheirEventsWriteAndKeepTheirOrder) {
    HeldGame g;
    for (TestPlayer* p : g.all) EXPECT_TRUE(p->join(*g.table));
    ASSERT_EQ(g.accounts.held.size(), 4u);
    for (TestPlayer* p : g.all) EXPECT_TRUE(p->session->inbox.empty()) << p->who.player;
    // The first write ends: what the first join sent, and nothing later.
    g.accounts.release(true);
    g.work.run();
    EXPECT_FALSE(g.a.session->inbox.empty());
    EXPECT_TRUE(g.b.session->inbox.empty());
    const std::size_t afterFirst = g.a.session->inbox.size();
    // The second one fails: its messages still go out, and it is logged.
    g.accounts.release(false);
    g.work.run();
    EXPECT_FALSE(g.b.session->inbox.empty());
    EXPECT_GT(g.a.session->inbox.size(), afterFirst);
    EXPECT_TRUE(g.c.session->inbox.empty());
    EXPECT_EQ(std::count_if(
                  g.logged.begin(), g.logged.end(),
                  [](const std::string& l) { return l.find("not written") != std::string::npos; }),
              1);
    g.play();
    ASSERT_TRUE(g.table->gameOver());

    // The same game with every write ending at once.
    HeldGame now;
    now.hold = false;
    for (TestPlayer* p : now.all) {
        EXPECT_TRUE(p->join(*now.table));
        now.accounts.release(true);
        now.work.run();
    }
    now.play();
    ASSERT_TRUE(now.table->gameOver());
    // Every player got the same messages in the same order (but for the
    // clock's readings).
    auto timeless = [](json m) {
        if (m.contains("gdata") && m["gdata"].is_object())
            for (const char* k : {"elapsed_time", "endTime", "iniTime", "global_elapsed"})
                m["gdata"].erase(k);
        return m;
    };
    for (std::size_t i = 0; i < g.all.size(); ++i) {
        const auto& got = g.all[i]->session->inbox;
        const auto& want = now.all[i]->session->inbox;
        ASSERT_EQ(got.size(), want.size()) << g.all[i]->who.player;
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(timeless(got[k]), timeless(want[k]))
                << g.all[i]->who.player << " message " << k;
    }
    std::vector<json> got = events(g.table->transcript()), want = events(now.table->transcript());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        for (json* e : {&got[k], &want[k]})
            for (const char* t : {"time", "started", "ended", "elapsed"}) e->erase(t);
        EXPECT_EQ(got[k], want[k]) << "transcript line " << k;
    }
}

TEST(LastingTables, PlayersComeBackToAResumedTableAndFinishTheGame) {
    Played g;
    // Mid-round of the second round or so: a few tiles down.
    g.playUntil([&] {
        return g.table->roundsPlayed() >= 1 && g.table->phase() == TablePhase::Playing &&
               g.table->round().TileCount >= 5;
    });
    ASSERT_FALSE(g.table->gameOver());
    const std::string before = g.table->transcript();
    const std::string state = g.accounts.state;
    const json was = g.table->state();
    g.table.reset();  // the server is gone

    FakeClock clock;
    WorkQueue work;
    std::string error;
    TableSettings settings = quick();
    auto t = Table::resume(state, settings, clock, g.accounts, work.defer(), &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->state(), was);
    // Everybody reconnects on a new connection and gets the round as it stood.
    for (TestPlayer* p : g.all) {
        p->session = std::make_shared<FakeSession>();
        p->seen = 0;
        ASSERT_TRUE(t->reconnect(p->session, p->who.ddupit)) << p->who.player;
        std::vector<std::string> cmds;
        for (const json& m : p->session->inbox) cmds.push_back(m["cmd"]);
        EXPECT_EQ(cmds.front(), "pJoined");
        EXPECT_EQ(p->session->named("pHand").at(0)["data"].size(), 7u);
        EXPECT_EQ(p->session->named("gUpdate").back()["gdata"], json::parse(t->stateText()));
    }
    for (int i = 0; i < 4000 && !t->gameOver(); ++i) {
        settle(work, g.all, *t, 1);
        if (!work.run()) clock.advance(milliseconds(45000));
    }
    ASSERT_TRUE(t->gameOver());
    for (TestPlayer* p : g.all) {
        EXPECT_EQ(g.accounts.balance(p->who.ddupit), t->coinsMoved(t->seatOfPlayer(p->who.ddupit)));
        for (const auto& f : p->clientFaults) ADD_FAILURE() << p->who.player << ": " << f;
    }
    // The game's lines before and after the restart make one transcript the
    // referee accepts: no move lost or doubled.
    std::istringstream in(before + t->transcript());
    domino::testing::Referee ref;
    ref.checkWallet = false;
    ref.replay(in);
    EXPECT_EQ(ref.games, 1);
    for (const auto& f : ref.faults) ADD_FAILURE() << f;
}

TEST(LastingTables, SeatsNobodyReclaimsAfterARestartGoToTheComputer) {
    Played g;
    g.playUntil([&] { return g.table->round().TileCount >= 3; });
    const std::string state = g.accounts.state;
    g.table.reset();

    FakeClock clock;
    WorkQueue work;
    TableSettings settings = quick();
    settings.reconnectGrace = milliseconds(60000);
    auto t = Table::resume(state, settings, clock, g.accounts, work.defer());
    ASSERT_TRUE(t);
    // Only ana comes back.
    g.a.session = std::make_shared<FakeSession>();
    g.a.seen = 0;
    ASSERT_TRUE(t->reconnect(g.a.session, g.a.who.ddupit));
    clock.advance(milliseconds(59000));
    for (TestPlayer* p : {&g.b, &g.c, &g.d})
        EXPECT_EQ(t->seatKind(t->seatOfPlayer(p->who.ddupit)), SeatKind::Human);
    clock.advance(milliseconds(1000));
    work.run();
    for (TestPlayer* p : {&g.b, &g.c, &g.d})
        EXPECT_EQ(t->seatKind(t->seatOfPlayer(p->who.ddupit)), SeatKind::Computer);
    int left = 0;
    for (const json& m : g.a.session->named("pAlert"))
        left += m["message"].get<std::string>().rfind("m01 ", 0) == 0;
    EXPECT_EQ(left, 3);
    for (int i = 0; i < 4000 && !t->gameOver(); ++i) {
        settle(work, {&g.a}, *t, 1);
        if (!work.run()) clock.advance(milliseconds(45000));
    }
    EXPECT_TRUE(t->gameOver());
}

TEST(LastingTables, ABadSnapshotIsRefusedWithAReason) {
    Played g;
    g.playUntil([&] { return g.table->round().TileCount >= 2; });
    json broken = json::from_msgpack(g.accounts.state);
    broken["seats"][1]["dealt"][0] = 40;
    json newer = json::from_msgpack(g.accounts.state);
    newer["v"] = 99;
    for (const std::string& blob : {std::string("not a blob"), std::string(),
                                    [&] {
                                        auto b = json::to_msgpack(broken);
                                        return std::string(b.begin(), b.end());
                                    }(),
                                    [&] {
                                        auto b = json::to_msgpack(newer);
                                        return std::string(b.begin(), b.end());
                                    }()}) {
        FakeClock clock;
        WorkQueue work;
        std::string error;
        EXPECT_FALSE(Table::resume(blob, quick(), clock, g.accounts, work.defer(), &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace dominod::testing
