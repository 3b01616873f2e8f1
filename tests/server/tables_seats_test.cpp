// Seats that change hands: computer players at a private table, the turn
// clock, a dropped connection and its return, leaving and abandoning, entry
// bets, and watchers who never see a hand before the round ends.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "table_harness.h"

namespace dominod::testing {
namespace {

using std::chrono::milliseconds;

struct Rig : TableRig {
    using TableRig::TableRig;

    // Plays on, moving the clock by `step` whenever nothing else moves,
    // until the first game is over.
    bool finish(std::vector<TestPlayer*> players, milliseconds step, int rounds = 4000) {
        for (int i = 0; i < rounds && !table.gameOver(); ++i) {
            settle(work, players, table, 1);
            if (!work.run()) clock.advance(step);
        }
        return table.gameOver();
    }
};

std::vector<std::string> alerts(const TestPlayer& p) {
    std::vector<std::string> out;
    for (const json& m : p.session->named("pAlert")) out.push_back(m["message"]);
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(ComputerSeats, ThePrivateTablesCreatorFillsTheSeatsAndTheComputersPlayAtTheirPace) {
    TableSetup setup = setupFor("UN", 5);
    setup.isPrivate = true;
    TableSettings settings = quick();
    settings.computerPacing = milliseconds(800);
    Rig rig(setup, settings);
    TestPlayer host("ana", "Gold"), guest("bob");
    ASSERT_TRUE(host.join(rig.table));
    // Only a seated player of a private table that is filling may do it.
    EXPECT_FALSE(rig.table.inviteComputer(guest.session, 1));
    EXPECT_FALSE(rig.table.inviteComputer(host.session, 0));
    for (int seat : {1, 2, 3}) ASSERT_TRUE(rig.table.inviteComputer(host.session, seat));
    EXPECT_FALSE(rig.table.inviteComputer(host.session, 2));
    EXPECT_EQ(rig.table.phase(), TablePhase::Playing);
    // The computers' joining was announced, and the table told who sits.
    EXPECT_TRUE(has(alerts(host), "m10 CPU1"));
    const json joined = host.session->named("pJoined").back();
    EXPECT_EQ(joined["order"].size(), 4u);
    EXPECT_EQ(joined["data"]["Gold"], json({"ana", "CPU2"}));

    // A computer does not move before its pace has passed.
    rig.work.run();
    host.act(rig.table);
    const std::string state = rig.table.stateText();
    if (!host.myTurn()) {
        rig.clock.advance(milliseconds(799));
        rig.work.run();
        EXPECT_EQ(rig.table.stateText(), state);
        rig.clock.advance(milliseconds(1));
        rig.work.run();
        EXPECT_NE(rig.table.stateText(), state);
    }
    host.force66First = setup.rule.force66OnFirstMatch;
    ASSERT_TRUE(rig.finish({&host}, milliseconds(800)));
    expectRefereeHappy(rig.table, true);
    EXPECT_EQ(rig.accounts.balance(host.who.ddupit), rig.table.coinsMoved(0));
    for (const auto& f : host.clientFaults) ADD_FAILURE() << f;
}

TEST(ComputerSeats, WhenTheTurnClockRunsOutTheComputerPlaysForThePlayer) {
    TableSettings settings = quick();
    settings.turnTime = milliseconds(45000);
    Rig rig(setupFor("UN", 9), settings);
    TestPlayer a("ana"), b("bob"), c("cid"), d("dee");
    for (TestPlayer* p : {&a, &b, &c, &d}) ASSERT_TRUE(p->join(rig.table));
    b.autoplay = false;  // never moves by itself
    ASSERT_TRUE(rig.finish({&a, &b, &c, &d}, milliseconds(45000)));
    EXPECT_EQ(rig.table.seatKind(rig.table.seatOf(b.session)), SeatKind::Human);
    // The silent player's seat played: its tiles went down all the same.
    EXPECT_NE(
        rig.table.transcript().find("\"seat\":" + std::to_string(rig.table.seatOf(b.session))),
        std::string::npos);
    expectRefereeHappy(rig.table, false);
}

TEST(Reconnection, ADroppedPlayerComesBackWithinTheGraceAndGetsTheWholeState) {
    TableSettings settings = quick();
    settings.reconnectGrace = milliseconds(600000);
    Rig rig(setupFor("UN", 4), settings);
    TestPlayer a("ana"), b("bob"), c("cid"), d("dee");
    std::vector<TestPlayer*> all{&a, &b, &c, &d};
    for (TestPlayer* p : all) ASSERT_TRUE(p->join(rig.table));
    for (int i = 0; i < 6; ++i) settle(rig.work, all, rig.table, 1);
    ASSERT_EQ(rig.table.phase(), TablePhase::Playing);

    const int seat = rig.table.seatOf(b.session);
    rig.table.dropped(b.session);
    // The others play on; the dropped seat's turns fall to the turn clock.
    for (int i = 0; i < 3; ++i) {
        settle(rig.work, {&a, &c, &d}, rig.table, 2);
        rig.clock.advance(milliseconds(45000));
    }
    EXPECT_EQ(rig.table.seatKind(seat), SeatKind::Human);

    auto fresh = std::make_shared<FakeSession>();
    ASSERT_TRUE(rig.table.reconnect(fresh, b.who.ddupit));
    EXPECT_EQ(rig.table.seatOf(fresh), seat);
    std::vector<std::string> cmds;
    for (const json& m : fresh->inbox) cmds.push_back(m["cmd"]);
    if (rig.table.phase() == TablePhase::Playing) {
        ASSERT_EQ(cmds, (std::vector<std::string>{"pJoined", "pOrder", "pHand", "gUpdate"}));
        EXPECT_EQ(fresh->inbox[2]["noupdate"], true);
        EXPECT_EQ(fresh->inbox[2]["data"].size(), 7u);
        EXPECT_EQ(fresh->inbox[3]["gdata"], json::parse(rig.table.stateText()));
    }
    for (TestPlayer* p : {&a, &c, &d}) EXPECT_TRUE(has(alerts(*p), "m03 bob"));

    // It plays on from the new connection.
    b.session = fresh;
    b.seen = 0;
    ASSERT_TRUE(rig.finish(all, milliseconds(45000)));
    expectRefereeHappy(rig.table, false);
}

TEST(Reconnection, AfterTheGraceTheComputerHasTheSeatAndTheOthersAreTold) {
    TableSettings settings = quick();
    settings.reconnectGrace = milliseconds(60000);
    Rig rig(setupFor("UN", 4), settings);
    TestPlayer a("ana"), b("bob"), c("cid"), d("dee");
    for (TestPlayer* p : {&a, &b, &c, &d}) ASSERT_TRUE(p->join(rig.table));
    const int seat = rig.table.seatOf(b.session);
    rig.table.dropped(b.session);
    rig.clock.advance(milliseconds(59999));
    EXPECT_EQ(rig.table.seatKind(seat), SeatKind::Human);
    rig.clock.advance(milliseconds(1));
    EXPECT_EQ(rig.table.seatKind(seat), SeatKind::Computer);
    for (TestPlayer* p : {&a, &c, &d}) EXPECT_TRUE(has(alerts(*p), "m01 bob"));
    ASSERT_TRUE(rig.finish({&a, &c, &d}, milliseconds(45000)));
    expectRefereeHappy(rig.table, false);
}

TEST(Leaving, AbandoningARunningTableCostsTheFineAndTheGameGoesOnAfterThePause) {
    TableSettings settings = quick();
    settings.leavePause = milliseconds(60000);
    Rig rig(setupFor("UN", 6), settings);
    TestPlayer a("ana"), b("bob"), c("cid"), d("dee");
    for (TestPlayer* p : {&a, &b, &c, &d}) ASSERT_TRUE(p->join(rig.table));
    const int seat = rig.table.seatOf(b.session);
    rig.table.leave(b.session, true);
    EXPECT_EQ(rig.accounts.balance(b.who.ddupit), -500);
    EXPECT_EQ(rig.accounts.ledger.back().reason, "abandon fine");
    EXPECT_EQ(rig.table.seatKind(seat), SeatKind::Computer);
    for (TestPlayer* p : {&a, &c, &d}) EXPECT_TRUE(has(alerts(*p), "m01 bob"));
    // Nothing moves while the clients pause for the notice.
    const std::string state = rig.table.stateText();
    for (TestPlayer* p : {&a, &c, &d}) p->autoplay = false;
    settle(rig.work, {&a, &c, &d}, rig.table);
    rig.clock.advance(milliseconds(59000));
    rig.work.run();
    EXPECT_EQ(rig.table.stateText(), state);
    for (TestPlayer* p : {&a, &c, &d}) p->autoplay = true;
    ASSERT_TRUE(rig.finish({&a, &c, &d}, milliseconds(1000)));
    // A player who left does not come back.
    EXPECT_FALSE(rig.table.reconnect(std::make_shared<FakeSession>(), b.who.ddupit));
}

TEST(Leaving, LeavingATableThatIsFillingFreesTheSeatWithoutAFine) {
    Rig rig(setupFor("UN", 6), quick());
    TestPlayer a("ana"), b("bob");
    ASSERT_TRUE(a.join(rig.table));
    ASSERT_TRUE(b.join(rig.table));
    rig.table.leave(b.session, true);
    EXPECT_TRUE(rig.accounts.ledger.empty());
    EXPECT_EQ(rig.table.seatedCount(), 1);
    const json last = a.session->named("pJoined").back();
    EXPECT_EQ(last["order"], json({"ana"}));
    EXPECT_TRUE(has(alerts(a), "m01 bob"));
}

TEST(Seating, TeamsAndSeatsFollowTheRequestAndAFullTableTurnsNewcomersAway) {
    TableSetup setup = setupFor("UN", 6);
    setup.teams = {"Red", "Green"};
    Rig rig(setup, quick());
    TestPlayer a("ana", "Green"), b("bob", "Green"), c("cid", "Green"), d("dee"), e("eve");
    ASSERT_TRUE(a.join(rig.table));
    ASSERT_TRUE(b.join(rig.table));
    EXPECT_EQ(rig.table.seatOf(a.session) % 2, 1);
    EXPECT_EQ(rig.table.seatOf(b.session) % 2, 1);
    // The team is full: the next one sits where there is room.
    ASSERT_TRUE(c.join(rig.table));
    EXPECT_EQ(rig.table.seatOf(c.session) % 2, 0);
    // The same name twice is refused: clients tell players apart by name.
    TestPlayer twin("ana");
    twin.who.ddupit = "id-other";
    EXPECT_FALSE(twin.join(rig.table));
    ASSERT_TRUE(d.join(rig.table));
    EXPECT_FALSE(e.join(rig.table));
    // The client is told its team in the first pJoined.
    EXPECT_EQ(c.session->named("pJoined").front()["team"], "Red");
}

// The hands four players are dealt at a fresh table of `seed`.
std::vector<std::vector<int>> firstDeal(uint32_t seed) {
    Rig rig(setupFor("UN", seed), quick());
    TestPlayer a("ana"), b("bob"), c("cid"), d("dee");
    for (TestPlayer* p : {&a, &b, &c, &d}) EXPECT_TRUE(p->join(rig.table));
    rig.work.run();
    EXPECT_EQ(rig.table.phase(), TablePhase::Playing);
    std::vector<std::vector<int>> hands;
    for (int seat = 0; seat < 4; ++seat) hands.push_back(rig.table.held(seat));
    return hands;
}

TEST(Dealing, ASeededTableDealsAgainAlikeAndUnseededTablesDealEveryTileOnceAndApart) {
    EXPECT_EQ(firstDeal(11), firstDeal(11));
    std::set<std::vector<std::vector<int>>> deals;
    for (int i = 0; i < 3; ++i) {
        const auto hands = firstDeal(0);
        std::vector<int> all;
        for (const auto& h : hands) {
            EXPECT_EQ(h.size(), 7u);
            all.insert(all.end(), h.begin(), h.end());
        }
        std::sort(all.begin(), all.end());
        std::vector<int> every(28);
        std::iota(every.begin(), every.end(), 0);
        EXPECT_EQ(all, every);
        deals.insert(hands);
    }
    // Three deals drawn from the system's generator: alike only if it were
    // not drawn at all (one chance in about 10^15 each).
    EXPECT_EQ(deals.size(), 3u);
}

TEST(EntryBets, EveryPlayerStakesTheBetAndTheWinnersTakeThePot) {
    TableSetup setup = setupFor("UN", 8);
    setup.entryBet = 100;
    Rig rig(setup, quick());
    TestPlayer a("ana"), b("bob"), c("cid"), d("dee");
    std::vector<TestPlayer*> all{&a, &b, &c, &d};
    for (TestPlayer* p : all) ASSERT_TRUE(p->join(rig.table));
    ASSERT_FALSE(rig.accounts.ledger.empty());
    EXPECT_EQ(rig.accounts.ledger[0].reason, "entry bet");
    int64_t bets = 0, pot = 0;
    ASSERT_TRUE(rig.finish(all, milliseconds(1000)));
    for (const auto& row : rig.accounts.ledger) {
        if (row.reason == "entry bet") bets += row.amount;
        if (row.reason == "pot won") pot += row.amount;
    }
    EXPECT_EQ(bets, -400);
    EXPECT_EQ(pot, 400);
    // Every wallet is the sum of its rows, and the table paid what it says.
    for (TestPlayer* p : all)
        EXPECT_EQ(rig.accounts.balance(p->who.ddupit),
                  rig.table.coinsMoved(rig.table.seatOf(p->session)));
}

TEST(Watchers, AWatcherFollowsTheGameAndSeesNoHandBeforeTheRoundEnds) {
    Rig rig(setupFor("UN", 12), quick());
    TestPlayer a("ana"), b("bob"), c("cid"), d("dee");
    auto watcher = std::make_shared<FakeSession>();
    rig.table.watch(watcher);
    EXPECT_EQ(rig.table.watcherCount(), 1);
    for (TestPlayer* p : {&a, &b, &c, &d}) ASSERT_TRUE(p->join(rig.table));
    ASSERT_TRUE(rig.finish({&a, &b, &c, &d}, milliseconds(1000)));
    int withHands = 0, snapshots = 0;
    for (const json& m : watcher->inbox) {
        if (m["cmd"] != "gUpdateW") continue;
        ++snapshots;
        EXPECT_EQ(m["watchers"], 1);
        if (!m["P"].empty()) {
            // Only once a round is over, with its result in the state.
            ++withHands;
            EXPECT_EQ(m["gdata"]["next_player"], "none");
            EXPECT_EQ(m["P"].size(), 4u);
        }
    }
    EXPECT_GE(withHands, rig.table.roundsPlayed());
    EXPECT_GT(snapshots, 20);
    rig.table.stopWatch(watcher);
    EXPECT_EQ(rig.table.watcherCount(), 0);

    // A private table has no watchers.
    TableSetup priv = setupFor("UN", 1);
    priv.isPrivate = true;
    Rig other(priv, quick());
    other.table.watch(watcher);
    EXPECT_EQ(other.table.watcherCount(), 0);
}

}  // namespace
}  // namespace dominod::testing
