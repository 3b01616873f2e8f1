// Whole games at one table driven by test clients that know only the
// messages, under every named rule set and a custom one, checked by the same
// referee as the solo simulator's games, with the coins of the results in
// the ledger.
#include <sstream>

#include <gtest/gtest.h>

#include "../support/referee.h"
#include "table_harness.h"

namespace dominod::testing {
namespace {

struct RuleCase {
    const char* key;
    domino::Rule rule;
};
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.key;
}

domino::Rule custom() {
    domino::Rule r;
    r.maxPoints = 60;
    r.accOwnPoints = false;
    r.force66OnFirstMatch = true;
    r.winOnTie = true;
    r.firstTeamWins = true;
    r.RoundRobinStart = false;
    return r;
}

class WholeTableGames : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WholeTableGames, FourClientsPlayAGameTheRefereeAndTheLedgerAgreeWith) {
    for (uint32_t seed : {3u}) {
        TableSetup setup = setupFor(GetParam().key, seed);
        if (std::string(GetParam().key) == "CUSTOM") setup.rule = GetParam().rule;
        FakeClock clock;
        FakeAccounts accounts;
        WorkQueue work;
        Table t(setup, quick(), clock, accounts, work.defer());
        TestPlayer a("ana", "Gold"), b("bob", "Blue"), c("cid", "Gold"), d("dee");
        std::vector<TestPlayer*> all{&a, &b, &c, &d};
        for (TestPlayer* p : all) {
            p->force66First = setup.rule.force66OnFirstMatch;
            p->wantsNextRound = true;
        }
        for (TestPlayer* p : all) ASSERT_TRUE(p->join(t));
        // Partners sit opposite, in the teams they asked for.
        EXPECT_EQ(t.seatOf(a.session) % 2, t.seatOf(c.session) % 2);
        EXPECT_NE(t.seatOf(a.session) % 2, t.seatOf(b.session) % 2);
        // Stop once the first game is over: nobody asks for the next.
        for (int i = 0; i < 200 && !t.gameOver(); ++i) {
            settle(work, all, t, 1);
        }
        ASSERT_TRUE(t.gameOver()) << "seed " << seed;
        expectRefereeHappy(t, t.seatOf(a.session) == 0);

        for (TestPlayer* p : all) {
            const int seat = t.seatOf(p->session);
            EXPECT_EQ(accounts.balance(p->who.ddupit), t.coinsMoved(seat));
            for (const json& m : p->session->inbox) {
                // Hands travel only to their owner, and all four only in pWin.
                if (m["cmd"] != "pWin" && m.contains("P")) {
                    EXPECT_TRUE(m["P"].empty());
                }
                if (m["cmd"] == "pHand") {
                    EXPECT_EQ(m["data"].size(), 7u);
                }
                EXPECT_EQ(m["utidt"], setup.utidt);
                if (m["cmd"] == "pJoined") {
                    EXPECT_EQ(m["utidt"].get<std::string>().size(), 38u);
                    EXPECT_TRUE(m["order"].is_array());
                    EXPECT_TRUE(m["fullnames"].is_object());
                }
            }
            // Every round state passes the device's own checks.
            for (const auto& f : p->clientFaults) ADD_FAILURE() << p->who.player << ": " << f;
            // A fresh ticket in every message.
            EXPECT_EQ(p->session->tickets.size(), p->session->inbox.size());
            const auto wins = p->session->named("pWin");
            ASSERT_EQ(static_cast<int>(wins.size()), t.roundsPlayed());
            EXPECT_EQ(wins.back()["gdata"]["next_player"], "none");
            EXPECT_EQ(wins.back()["P"].size(), 4u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RuleSets, WholeTableGames,
                         ::testing::Values(RuleCase{"FID", {}}, RuleCase{"MX", {}},
                                           RuleCase{"VE", {}}, RuleCase{"CO", {}},
                                           RuleCase{"UN", {}}, RuleCase{"CUSTOM", custom()}),
                         [](const auto& info) { return std::string(info.param.key); });

// Every update, whose envelope is shared by the table's seats, is its own
// seat's: its name, its team, its own fresh ticket and its tiles in hand.
TEST(TableUpdates, EachSeatsUpdateCarriesItsOwnNameTeamTicketAndTiles) {
    const TableSetup setup = setupFor("FID", 5);
    FakeClock clock;
    FakeAccounts accounts;
    WorkQueue work;
    Table t(setup, quick(), clock, accounts, work.defer());
    TestPlayer a("ana", "Gold"), b("bob \"b\"", "Blue"), c("cid\xC3\xA9", "Gold"), d("dee");
    std::vector<TestPlayer*> all{&a, &b, &c, &d};
    for (TestPlayer* p : all) ASSERT_TRUE(p->join(t));
    for (int i = 0; i < 40 && t.roundsPlayed() == 0; ++i) settle(work, all, t, 1);
    ASSERT_GE(t.roundsPlayed(), 1);
    for (TestPlayer* p : all) {
        const int seat = t.seatOf(p->session);
        const std::string team = setup.teams[seat & 1];
        std::vector<int> dealt;
        int updates = 0;
        for (std::size_t i = 0; i < p->session->inbox.size(); ++i) {
            const json& m = p->session->inbox[i];
            EXPECT_EQ(m["csrf"], p->session->tickets[i]) << p->who.player << " message " << i;
            if (m["cmd"] == "pHand") dealt = m["data"].get<std::vector<int>>();
            if (m["cmd"] != "gUpdate") continue;
            ++updates;
            EXPECT_EQ(m["player"], p->who.player);
            EXPECT_EQ(m["team"], team);
            EXPECT_EQ(m["watchers"], 0);
            EXPECT_EQ(m["utidt"], setup.utidt);
            int inHand = 0;
            for (int tile : dealt) inHand += m["gdata"]["tiles"][tile]["placed"] != true;
            EXPECT_EQ(m["tiles_left"], inHand) << p->who.player << " message " << i;
        }
        EXPECT_GT(updates, 4) << p->who.player;
    }
}

}  // namespace
}  // namespace dominod::testing
