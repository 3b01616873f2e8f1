// A client that lies about the game: every such move is refused, answered
// to that client alone with the current state, leaves the table's state and
// every wallet as they were, and the others' game goes on to its end.
#include <functional>

#include <gtest/gtest.h>

#include "table_harness.h"

namespace dominod::testing {
namespace {

// A table in the middle of its first round: the first tile lies on the line
// and the player to move holds a tile that fits and one that does not.
struct Position {
    // Members are destroyed in reverse order, so the table goes before the clock, accounts and
    // queue it was built on. Keep it declared after them.
    FakeClock clock;
    FakeAccounts accounts;
    WorkQueue work;
    std::unique_ptr<Table> table;
    TestPlayer a{"ana", "Gold"}, b{"bob", "Blue"}, c{"cid", "Gold"}, d{"dee", "Blue"};
    // Points at this object's own players, in the order they join, so a Position has to stay where
    // it was constructed.
    std::vector<TestPlayer*> all{&a, &b, &c, &d};
    json before;  // the round state before the last move

    // Tries the deals of seeds 1 to 199 and keeps the first that is usable() after one move. The
    // accounts are shared by all tries, so a test compares the ledger with its size after
    // construction, not with zero.
    explicit Position(TableSettings settings = quick()) {
        for (uint32_t seed = 1; seed < 200; ++seed) {
            table = std::make_unique<Table>(setupFor("UN", seed), settings, clock, accounts,
                                            work.defer());
            // A new TestPlayer drops the session and state left from the previous seed's table. It
            // also resets autoplay, which therefore has to be switched off again before read()
            // lets the players act.
            for (TestPlayer* p : all) {
                *p = TestPlayer(p->who.player, p->team);
                p->autoplay = false;
                p->join(*table);
            }
            read();
            before = json::parse(table->stateText());
            mover().play(*table);
            read();
            if (usable()) return;
        }
        ADD_FAILURE() << "no seed gives the position";
    }
    // The queue runs first, so that what the table deferred has reached the sessions before the
    // players take in their messages.
    void read() {
        work.run();
        for (TestPlayer* p : all) p->act(*table);
    }
    // Relies on what the players have received, so read() has to follow a move before this is
    // asked again. Falls back to ana when nobody believes it is their turn.
    TestPlayer& mover() {
        for (TestPlayer* p : all)
            if (p->myTurn()) return *p;
        return a;
    }
    // Somebody other than the mover: bob when ana is to move, ana in every other case.
    TestPlayer& idle() { return mover().who.player == "ana" ? b : a; }
    // A held tile that matches neither end of the line, or -1 if each one fits somewhere. With
    // ends 3 and 5, the tile 6-6 would do.
    int notFitting() {
        for (int t : mover().held())
            if (!mover().fits(t, true) && !mover().fits(t, false)) return t;
        return -1;
    }
    // What the attacks take for granted without checking: the mover can make a good move, holds a
    // misfit and has a second tile to add, and the idle player holds a tile that would fit.
    bool usable() {
        return mover().firstFitting().first >= 0 && notFitting() >= 0 &&
               idle().firstFitting().first >= 0 && mover().held().size() >= 2;
    }
    // A move the mover may make, as its round state.
    json good() {
        const auto [tile, left] = mover().firstFitting();
        return mover().proposal(tile, left);
    }
    // The tests and the table use different JSON types, so the state crosses over as text.
    void send(TestPlayer& p, const json& g) {
        table->update(p.session, domino::Json::parse(g.dump()));
    }
};

// Each run makes exactly one request to the table, because the test expects exactly one answer in
// the offender's inbox.
struct Attack {
    const char* name;
    bool byIdle;  // sent by a player whose turn it is not
    std::function<void(Position&, TestPlayer& offender)> run;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the struct's raw bytes. It has to stay in the namespace of Attack.
void PrintTo(const Attack& a, std::ostream* os) {
    *os << a.name;
}

// Most cases start from good() and falsify one aspect of it, so that a refusal can be put down to
// that lie.
const Attack kAttacks[] = {
    {"MoveOutOfTurn", true,
     [](Position& p, TestPlayer& o) {
         // The tile is the sender's own and fits the line; the turn is all that is wrong.
         const auto [tile, left] = o.firstFitting();
         p.send(o, o.proposal(tile, left));
     }},
    {"TileNotHeld", false,
     [](Position& p, TestPlayer& o) {
         // The tile fits, but it lies in the idle player's hand.
         const auto [tile, left] = p.idle().firstFitting();
         p.send(o, o.proposal(tile, left));
     }},
    {"TileThatDoesNotFit", false,
     [](Position& p, TestPlayer& o) { p.send(o, o.proposal(p.notFitting(), true)); }},
    {"TwoTilesAtOnce", false,
     [](Position& p, TestPlayer& o) {
         // proposal() builds on the player's gdata, so the state with the first tile placed is
         // swapped in while the second is added, then the real one is put back for the play that
         // follows. usable() guarantees two held tiles, so `second` does not stay -1.
         const json first = p.good();
         const int placed = std::stoi(first["last_tile"].get<std::string>());
         int second = -1;
         for (int t : o.held())
             if (t != placed) second = t;
         const json was = o.gdata;
         o.gdata = first;
         json both = o.proposal(second, false);
         o.gdata = was;
         p.send(o, both);
     }},
    {"PassHoldingATileThatFits", false,
     [](Position& p, TestPlayer& o) { p.table->pass(o.session); }},
    {"PassOutOfTurn", true, [](Position& p, TestPlayer& o) { p.table->pass(o.session); }},
    {"ChangedBranchCounter", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         g["left_counter"] = g["left_counter"].get<int>() + 1;
         p.send(o, g);
     }},
    {"ChangedTileCounter", false,
     [](Position& p, TestPlayer& o) {
         // A proposal already counts one tile more than the table's state; this one claims two
         // more.
         json g = p.good();
         g["tile_counter"] = g["tile_counter"].get<int>() + 1;
         p.send(o, g);
     }},
    {"ChangedScore", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         // The braces make one-element arrays, here claiming a finished round with points and a
         // winner.
         g["points"]["Gold"] = {40};
         g["points"]["Blue"] = {0};
         g["winners"] = {o.who.player};
         g["elapsed_time"] = {"01:00"};
         p.send(o, g);
     }},
    {"AnotherPlayersNameOnTheTile", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         const int t = std::stoi(g["last_tile"].get<std::string>());
         g["tiles"][t]["who"] = p.idle().who.player;
         p.send(o, g);
     }},
    {"SkippedTurn", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         // Picks a name that differs from the honest one: if the idle player really is next, the
         // sender names itself, otherwise it names the idle player.
         g["next_player"] =
             p.idle().who.player == g["next_player"] ? o.who.player : p.idle().who.player;
         p.send(o, g);
     }},
    {"EarlierTileMoved", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         const int first = std::stoi(g["first_tile"].get<std::string>());
         g["tiles"][first]["place_position"] = 5;
         p.send(o, g);
     }},
    {"EndValueLiedAbout", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         // The remainder keeps the lie within 0 to 6 and different from the truth: 3 becomes 4,
         // and 6 becomes 0.
         g["left_value"] = std::to_string((std::stoi(g["left_value"].get<std::string>()) + 1) % 7);
         p.send(o, g);
     }},
    {"PartnersSwappedInTheTeams", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         std::swap(g["teams"]["Gold"][0], g["teams"]["Blue"][0]);
         p.send(o, g);
     }},
    {"APassMadeUp", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         g["passed_at"][p.idle().who.player] = {3};
         p.send(o, g);
     }},
    {"TheNeighbourLinkedElsewhere", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         const int t = std::stoi(g["last_tile"].get<std::string>());
         // The new tile lies at an end of the line, so one of its sides is -1 and the other names
         // its neighbour. The neighbour's link back is then cut, whichever side holds it, while
         // the new tile's own link stays.
         const json& mine = g["tiles"][t];
         const int nb =
             mine["left_tile"] == -1 ? mine["right_tile"].get<int>() : mine["left_tile"].get<int>();
         for (const char* side : {"left_tile", "right_tile"})
             if (g["tiles"][nb][side] == t) g["tiles"][nb][side] = -1;
         p.send(o, g);
     }},
    {"AnotherPlayerNamedThePrevious", false,
     [](Position& p, TestPlayer& o) {
         json g = p.good();
         g["prev_player"] =
             p.idle().who.player == g["prev_player"] ? g["next_player"] : json(p.idle().who.player);
         p.send(o, g);
     }},
    {"NotARoundState", false,
     [](Position& p, TestPlayer& o) {
         // Valid JSON of the wrong shape, so it gets past the parser and the table itself has to
         // turn it down.
         p.table->update(o.session, domino::Json::parse(R"({"tiles":"everything"})"));
     }},
};

class HostileMoves : public ::testing::TestWithParam<Attack> {};

TEST_P(HostileMoves, AreRefusedToTheSenderAloneAndChangeNothing) {
    Position p;
    TestPlayer& offender = GetParam().byIdle ? p.idle() : p.mover();
    // Taken after the position is set up and before the attack, so the comparisons below cover the
    // attack alone.
    const std::string state = p.table->stateText();
    const std::size_t rows = p.accounts.ledger.size();
    std::map<std::string, std::size_t> inbox;
    for (TestPlayer* q : p.all) inbox[q->who.player] = q->session->inbox.size();

    GetParam().run(p, offender);
    p.work.run();

    EXPECT_EQ(p.table->stateText(), state);
    EXPECT_EQ(p.accounts.ledger.size(), rows);
    for (TestPlayer* q : p.all) {
        const auto& box = q->session->inbox;
        if (q == &offender) {
            // The current state, which the client takes over.
            ASSERT_EQ(box.size(), inbox[q->who.player] + 1);
            EXPECT_EQ(box.back()["cmd"], "gUpdate");
            EXPECT_EQ(box.back()["gdata"], json::parse(state));
        } else {
            EXPECT_EQ(box.size(), inbox[q->who.player]) << q->who.player;
        }
    }

    // The game goes on to its end.
    for (TestPlayer* q : p.all) q->autoplay = true;
    // The bound makes a stuck game fail the next check instead of hanging the test.
    for (int i = 0; i < 200 && !p.table->gameOver(); ++i) settle(p.work, p.all, *p.table, 1);
    EXPECT_TRUE(p.table->gameOver());
    expectRefereeHappy(*p.table, false);
}

// The prefix makes this suite "Cases/HostileMoves", apart from the plain tests below. Case names
// become test names, so they have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostileMoves, ::testing::ValuesIn(kAttacks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileMoves, AnOldStateIsAnsweredWithTheCurrentOneAndCountsForNothing) {
    Position p;
    TestPlayer& m = p.mover();
    const std::string state = p.table->stateText();
    for (int i = 0; i < 5; ++i) p.send(m, p.before);  // the state before the last move
    p.work.run();
    EXPECT_EQ(p.table->stateText(), state);
    EXPECT_EQ(m.session->inbox.back()["gdata"], json::parse(state));
    EXPECT_EQ(p.table->seatKind(p.table->seatOf(m.session)), SeatKind::Human);
    EXPECT_FALSE(m.session->closed);
}

TEST(HostileMoves, RepeatedRefusalsGiveTheSeatToTheComputerAndTheGameGoesOn) {
    TableSettings s = quick();
    s.maxRefusals = 3;
    Position p(s);
    TestPlayer& cheat = p.mover();
    const int seat = p.table->seatOf(cheat.session);
    const auto session = cheat.session;
    // The mover holds a tile that fits, so each pass is refused, and the third reaches
    // maxRefusals.
    for (int i = 0; i < 3; ++i) p.table->pass(session);
    p.work.run();
    EXPECT_TRUE(session->closed);
    EXPECT_EQ(session->named("pAlert").back()["message"], "m14 " + cheat.who.player);
    EXPECT_EQ(p.table->seatKind(seat), SeatKind::Computer);
    for (TestPlayer* q : p.all) {
        if (q == &cheat) continue;
        EXPECT_EQ(q->session->named("pAlert").back()["message"], "m01 " + cheat.who.player);
    }
    // The removed player cannot come back on a new connection.
    auto again = std::make_shared<FakeSession>();
    EXPECT_FALSE(p.table->reconnect(again, cheat.who.ddupit));

    // The removed player is left out, as the computer now plays that seat.
    std::vector<TestPlayer*> rest;
    for (TestPlayer* q : p.all)
        if (q != &cheat) {
            q->autoplay = true;
            rest.push_back(q);
        }
    for (int i = 0; i < 400 && !p.table->gameOver(); ++i) settle(p.work, rest, *p.table, 1);
    EXPECT_TRUE(p.table->gameOver());
    expectRefereeHappy(*p.table, false);
}

// A slow client: the turn clock ran out, the computer moved for it, and
// its own move (or pass) for that turn arrives afterwards. That is late,
// not hostile: each is answered with the current state and none counts
// towards removal; once the seat moves again by itself, refusals count anew.
TEST(HostileMoves, AMoveTheTurnClockAlreadyPlayedIsLateAndCountsForNothing) {
    TableSettings s = quick();
    s.turnTime = std::chrono::milliseconds(500);
    s.maxRefusals = 2;
    Position p(s);
    TestPlayer& slow = p.mover();
    const int seat = p.table->seatOf(slow.session);
    const auto [tile, left] = slow.firstFitting();
    // Built before the clock advances, so it belongs to the turn the computer is about to play.
    const json stale = slow.proposal(tile, left);
    p.clock.advance(std::chrono::milliseconds(500));
    p.work.run();
    const std::string state = p.table->stateText();
    // The stale proposal's counter less one is the count before the turn. If it proposed tile 2, a
    // table still at 1 means the computer placed nothing.
    ASSERT_NE(json::parse(state)["tile_counter"], stale["tile_counter"].get<int>() - 1)
        << "the clock did not move for the slow seat";
    const std::size_t alerts = slow.session->named("pAlert").size();
    // Eight late requests in all, four times the limit of 2, so counting even some of them would
    // remove the player.
    for (int i = 0; i < 4; ++i) {
        p.send(slow, stale);
        p.table->pass(slow.session);
    }
    p.work.run();
    EXPECT_EQ(p.table->stateText(), state);
    EXPECT_EQ(slow.session->inbox.back()["cmd"], "gUpdate");
    EXPECT_EQ(slow.session->inbox.back()["gdata"], json::parse(state));
    EXPECT_EQ(p.table->seatKind(seat), SeatKind::Human);
    EXPECT_FALSE(slow.session->closed);
    EXPECT_EQ(slow.session->named("pAlert").size(), alerts);

    // The game goes on with the slow seat playing its own turns again; once
    // it did, a pass out of turn counts again.
    for (TestPlayer* q : p.all) q->autoplay = true;
    const int placedBefore = json::parse(state)["tile_counter"];
    auto placed = [&] { return json::parse(p.table->stateText())["tile_counter"].get<int>(); };
    // Four more tiles take at least four turns, enough for the slow seat to have had one of its
    // own. From 2 tiles, play goes on to at least 6, and then until another player is next, so
    // that the passes below are out of turn.
    for (int i = 0; i < 200 && p.table->phase() == TablePhase::Playing &&
                    (placed() < placedBefore + 4 || p.table->round().NextPlayer == slow.who.player);
         ++i)
        settle(p.work, p.all, *p.table, 1);
    ASSERT_EQ(p.table->phase(), TablePhase::Playing) << "the round ended too soon for the case";
    // Nobody may move on now, or the turn could come back to the slow seat before its passes.
    for (TestPlayer* q : p.all) q->autoplay = false;
    for (int i = 0; i < 2; ++i) p.table->pass(slow.session);
    p.work.run();
    EXPECT_TRUE(slow.session->closed);
    EXPECT_EQ(p.table->seatKind(seat), SeatKind::Computer);
}

}  // namespace
}  // namespace dominod::testing
