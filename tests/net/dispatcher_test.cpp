// The command dispatcher and the message builder, without a socket: which
// messages concern the client, the state numbers, the checks with their
// resend codes and aborts, and what each command takes over.
#include <gtest/gtest.h>

#include "net_fixture.h"
#include "platform/engine/log.h"

namespace domino::net_test {
namespace {

using Dispatcher = NetFixture;

// A refused message is not an error: every row expects the dispatcher to return true, so the state
// is what tells taken from ignored. An empty utidt in the message passes even when the client has
// a table, a missing one does not. While the client has no table yet, a message for another table
// or without the member passes too. A non-empty player must be the client's own.
TEST_F(Dispatcher, OnlyMessagesOfThisTableAndPlayerAreTaken) {
    struct Case {
        NullableString ours;  // ClientConfig::utidt
        const char* theirs;   // the message's utidt; nullptr: member missing
        const char* player;   // the message's player
        bool taken;
    };
    const Case cases[] = {
        {kTable, kTable.c_str(), "", true},
        {kTable, "another-table", "", false},
        {kTable, nullptr, "", false},
        {kTable, "", "", true},
        {std::nullopt, "another-table", "", true},
        {std::nullopt, nullptr, "", true},
        {kTable, kTable.c_str(), "Ana", true},
        {kTable, kTable.c_str(), "Beto", false},
    };
    for (const auto& k : cases) {
        das.utidt = k.ours;
        // Each row starts at 1 because the wait moves the state to 30. A 30 left over from the row
        // before would make an ignored message look taken.
        das.state = 1;
        Json m = serverMessage("pWait");
        m["nextCmd"] = "pHand";
        m["player"] = k.player;
        // The member is erased, not set to null or to an empty text, because the empty text is a
        // row of its own with the opposite outcome.
        if (k.theirs)
            m["utidt"] = k.theirs;
        else
            m.erase("utidt");
        EXPECT_TRUE(net->Command_dispatcher(m.dump()));
        EXPECT_EQ(das.state == 30, k.taken)
            << (k.theirs ? k.theirs : "(missing)") << " " << k.player;
    }
}

// A pWait names the command to repeat. It is checked before anything is stored: a value that is
// not a text ends with code 80, a text that is no known command with 81, and both leave state 6
// and the empty nextCmd as they were.
TEST_F(Dispatcher, WaitRemembersTheCommandToSendAgain) {
    struct Case {
        Json nextCmd;
        bool accepted;
        const char* log;
    };
    const Case cases[] = {
        {"pHand", true, ""},
        {"pPass", false, "Ana:: received unknown command: (81)"},
        {5, false, "Ana:: received invalid command: (80)"},
    };
    for (const auto& k : cases) {
        das.state = 6;
        driver.nextCmd = "";
        Json m = serverMessage("pWait");
        m["nextCmd"] = k.nextCmd;
        engine::LogCapture log;
        EXPECT_EQ(net->Command_dispatcher(m.dump()), k.accepted);
        EXPECT_EQ(das.state, k.accepted ? 30 : 6);
        // The conditional matters: get<std::string>() throws on the number 5, so it must be
        // evaluated for accepted rows alone.
        EXPECT_EQ(driver.nextCmd, k.accepted ? k.nextCmd.get<std::string>() : "");
        // An empty log text means that the row makes no claim about the log, not that the log has
        // to be silent.
        if (*k.log) {
            EXPECT_TRUE(log.contains(k.log)) << k.log;
        }
    }
}

// A join moves state 4 to 1 but leaves 8 alone. A table id cut to 36 characters queues one pReady,
// yet the id is still adopted and the players are still seated, so the request for a repeat does
// not undo the join.
TEST_F(Dispatcher, JoinedSeatsThePlayersAndAdoptsTheTable) {
    struct Case {
        int stateBefore;
        std::string utidt;
        int stateAfter;
        std::vector<std::string> resends;
    };
    const Case cases[] = {
        {4, kTable, 1, {}},
        {8, kTable, 8, {}},
        {1, kTable.substr(0, 36), 1, {"pReady"}},
    };
    for (const auto& k : cases) {
        das.state = k.stateBefore;
        // Without a table of its own the client takes a message for any table. With the id of the
        // previous row still set, the shortened id of the last row would count as another table's
        // and be ignored.
        das.utidt.reset();
        Json m = withData("pJoined", teamsOf({{"Gold", {"Ana"}}, {"Blue", {"Beto", "Dani"}}}));
        m["utidt"] = k.utidt;
        // The null stands for an empty seat. It becomes an empty name in driver.seats, so Dani
        // keeps index 3, while playersOrder lists just the three real players.
        m["names"] = {"Ana", "Beto", nullptr, "Dani"};
        m["pictures"] = {{"Beto", "img/spool/beto.jpg"}};
        m["stats"] = {{"Ana", {{"games_won", 4}}}};
        m["rewardSystem"]["gameWin"] = 300;
        EXPECT_TRUE(net->Command_dispatcher(m.dump()));
        EXPECT_EQ(das.state, k.stateAfter);
        EXPECT_EQ(drainSent(), k.resends);
        EXPECT_EQ(das.utidt, k.utidt) << "adopted even when it is the wrong length";
        EXPECT_EQ(das.csrf, m["csrf"].get<std::string>());
    }
    // The records are read after three joins with the same teams, so these checks also show that a
    // repeated join replaces the lists and does not append each name again.
    const GameControl& g = *driver.wholeG;
    EXPECT_EQ(g.teams, (std::vector<std::string>{"Gold", "Blue"}));
    EXPECT_EQ(g.playersOrder, (std::vector<std::string>{"Ana", "Beto", "Dani"}));
    EXPECT_EQ(g.pictures.at("Beto"), "img/spool/beto.jpg");
    EXPECT_FALSE(g.pictures.count("Dani")) << "no picture given, none added";
    EXPECT_TRUE(g.textures.count("Dani"));
    EXPECT_EQ(g.rewardSystem.gameWin, 300);
    // Gold comes first although Blue sorts before it: the teams keep the order in which they were
    // given, not the alphabetical one.
    EXPECT_EQ(g.onlineTeams.begin()->first, "Gold");
    EXPECT_EQ(driver.seats, (std::vector<std::string>{"Ana", "Beto", "", "Dani"}));
    ASSERT_TRUE(das.stats);
    EXPECT_EQ(das.stats->games_won, 4);
    EXPECT_TRUE(driver.G->passed_at->count("Dani"));
}

// Each row spoils one thing in a message that is otherwise valid, and the first row proves that
// the unspoiled message asks for nothing. One fault must queue exactly one pReady, since a second
// request would show up in the count.
TEST_F(Dispatcher, JoinedChecksAskForTheSeatAgain) {
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        int retries;  // "pReady" requests queued
    };
    // The limits behind the rows are four seats, two teams and two players per team. Five order
    // entries, five full names, a third team and a third player in Gold each go one past their
    // limit.
    const Case cases[] = {
        {"valid", [](Json&) {}, 0},
        {"order of five",
         [](Json& m) {
             m["order"] = {"a", "b", "c", "d", "e"};
         },
         1},
        {"order missing", [](Json& m) { m.erase("order"); }, 1},
        {"teams not a map", [](Json& m) { m["data"] = Json::array(); }, 1},
        {"five full names",
         [](Json& m) {
             for (const char* n : {"a", "b", "c", "d", "e"}) m["fullnames"][n] = n;
         },
         1},
        {"reward system of texts", [](Json& m) { m["rewardSystem"]["gameWin"] = "x"; }, 1},
        {"unknown rules", [](Json& m) { m["rules"] = "XX"; }, 1},
        {"custom without rules", [](Json& m) { m["rules"] = "CUSTOM"; }, 1},
        {"three teams", [](Json& m) { m["data"]["Red"] = Json::array(); }, 1},
        {"team of three",
         [](Json& m) {
             m["data"]["Gold"] = {"Ana", "x", "y"};
         },
         1},
    };
    for (const auto& k : cases) {
        Json m = withData("pJoined", teamsOf({{"Gold", {"Ana", "Carla"}}, {"Blue", {"Beto"}}}));
        k.edit(m);
        net->Command_dispatcher(m.dump());
        const auto sent = drainSent();
        // Just the pReady entries are counted, so another command queued by the same message would
        // not fail the row.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "pReady"), k.retries) << k.what;
    }
    EXPECT_LE(driver.wholeG->players.size(), 5u) << "nothing beyond two teams of two is taken";
}

// Installing custom rules shifts the previous set into oldCustomRules before the new one takes its
// place. The new set is also stored in the game's rule table under "CUSTOM", so both places must
// agree on 300 points.
TEST_F(Dispatcher, JoinedInstallsCustomRules) {
    Json m = withData("pJoined", teamsOf({{"Gold", {"Ana"}}}));
    m["rules"] = "CUSTOM";
    m["customRules"] = toWire(Rule{300, false, true, false, true, false});
    // A default rule is put in place first, so that there is a previous set to shift and its
    // maxPoints can be recognised afterwards.
    das.customRules = Rule{};
    net->Command_dispatcher(m.dump());
    EXPECT_TRUE(drainSent().empty());
    ASSERT_TRUE(das.customRules && das.oldCustomRules);
    EXPECT_EQ(das.customRules->maxPoints, 300);
    EXPECT_EQ(das.oldCustomRules->maxPoints, Rule{}.maxPoints);
    EXPECT_EQ(driver.wholeG->Rules.find("CUSTOM")->maxPoints, 300);
    EXPECT_EQ(das.rules, "CUSTOM");
}

// The server's order is the same for the whole table, and each client turns it until its own
// player comes first. Ana stands at index 2 of Beto, Dani, Ana, Carla, so the seats read Ana,
// Carla, Beto, Dani. playersOrder keeps the order as received.
TEST_F(Dispatcher, OrderSeatsTheTableFromTheLocalPlayer) {
    seatFour();
    net->Command_dispatcher(withData("pOrder", {"Beto", "Dani", "Ana", "Carla"}).dump());
    EXPECT_EQ(das.state, 4);
    EXPECT_EQ(driver.wholeG->players, (std::vector<std::string>{"Ana", "Carla", "Beto", "Dani"}));
    EXPECT_EQ(driver.wholeG->playersOrder,
              (std::vector<std::string>{"Beto", "Dani", "Ana", "Carla"}));
    EXPECT_TRUE(drainSent().empty());

    // An order without the local player, or of three, is asked again; the seats stay.
    net->Command_dispatcher(withData("pOrder", {"Beto", "Dani", "Zoe", "Carla"}).dump());
    net->Command_dispatcher(withData("pOrder", {"Beto", "Dani", "Ana"}).dump());
    // Both bad orders are sent before the queue is drained, and together they leave a single
    // pOrder in it.
    EXPECT_EQ(drainSent(), (std::vector<std::string>{"pOrder"}));
    EXPECT_EQ(driver.wholeG->players, (std::vector<std::string>{"Ana", "Carla", "Beto", "Dani"}));
}

// Every failed check queues its own reqHand, so the number of requests tells how many checks
// failed. The state becomes 2 even for a faulty hand.
TEST_F(Dispatcher, HandChecksEveryEntry) {
    struct Case {
        Json hand;
        std::vector<std::string> resends;
        std::vector<int32_t> kept;
    };
    // A hand of eight or six tiles costs one request and is kept as it came. In 0, 1, 28, -1, 4,
    // 5, 6 the length is right, but two entries lie outside 0 to 27: two requests, and the other
    // five tiles stay. A text among the numbers empties the whole hand.
    const Case cases[] = {
        {{0, 5, 9, 13, 20, 22, 27}, {}, {0, 5, 9, 13, 20, 22, 27}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, {"reqHand"}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{0, 1, 2, 3, 4, 5}, {"reqHand"}, {0, 1, 2, 3, 4, 5}},
        {{0, 1, 28, -1, 4, 5, 6}, {"reqHand", "reqHand"}, {0, 1, 4, 5, 6}},
        {{0, "1", 2, 3, 4, 5, 6}, {"reqHand", "reqHand"}, {}},
        {nullptr, std::vector<std::string>(8, "reqHand"), {}},
    };
    for (const auto& k : cases) {
        // A tile left over from the round before. Every new hand must clear it, the refused ones
        // included.
        driver.localP.playing_at[2] = {3, 4};
        net->Command_dispatcher(withData("pHand", k.hand).dump());
        EXPECT_EQ(das.state, 2);
        EXPECT_EQ(drainSent(), k.resends) << k.hand.dump();
        EXPECT_EQ(driver.localP.tiles, k.kept) << k.hand.dump();
        EXPECT_TRUE(driver.localP.playing_at[2].empty());
    }
    Json m = withData("pHand", {0, 1, 2, 3, 4, 5, 6});
    m["noupdate"] = true;
    net->Command_dispatcher(m.dump());
    EXPECT_TRUE(net->noupdate);
}

// The same message goes in twice and then once more with a fault, to show three outcomes: taken
// over, recognised as a repeat, and refused. The sub-state moves on for the repeat as well, from 7
// to 8.
TEST_F(Dispatcher, UpdateTakesTheRoundOverOnceAndAsksAgainWhenInvalid) {
    seatFour();
    das.state = 2;
    driver.subState = 6;
    Json m = serverMessage("gUpdate");
    m["gdata"] = roundState([&](RoundControl& r) { afterOpening(r, "Carla", "Beto"); });
    m["watchers"] = 3;
    EXPECT_TRUE(net->Command_dispatcher(m.dump()));
    EXPECT_EQ(das.state, 6);
    EXPECT_EQ(driver.subState, 7);
    EXPECT_EQ(driver.G->TileCount, 1);
    EXPECT_EQ(driver.G->LTile, "6:6");
    // playing_at is indexed by the seat as seen from the local player, so Beto's opening 6:6 shows
    // up at index 1 as its two ends.
    EXPECT_EQ(driver.localP.playing_at[1], (std::vector<int32_t>{6, 6})) << "Beto sits at 1";
    EXPECT_EQ(das.partner, "Carla");
    EXPECT_EQ(driver.watchers, 3);

    // The same state again: nothing changes but the sub-state.
    driver.watchers = 0;
    net->Command_dispatcher(m.dump());
    EXPECT_EQ(driver.subState, 8);
    EXPECT_EQ(driver.watchers, 0);
    EXPECT_TRUE(drainSent().empty());

    // An invalid one is asked for again and leaves the round as it was.
    m["gdata"]["tile_counter"] = 27;
    engine::LogCapture log;
    net->Command_dispatcher(m.dump());
    EXPECT_EQ(drainSent(), (std::vector<std::string>{"gUpdate"}));
    EXPECT_TRUE(log.contains("Ana:: Container2G failed: bad tile counter (8)"));
    EXPECT_TRUE(log.contains("Ana:: retry: 40 gUpdate"));
    EXPECT_EQ(driver.G->TileCount, 1);
}

// A win takes over the final state, the reward and the opened hands. A tile outside the set is
// dropped from its hand without asking again: of 3 and 99 just the 3 remains.
TEST_F(Dispatcher, WinRevealsTheHandsAndTheReward) {
    seatFour();
    Json m = serverMessage("pWin");
    m["gdata"] = roundState([&](RoundControl& r) { afterOpening(r, "none", "Beto"); });
    m["reward"]["coins_balance"] = 750;
    m["P"] = {{"Beto", {{"id", "Beto"}, {"tiles_left", 2}, {"tiles", {3, 99}}}}};
    EXPECT_TRUE(net->Command_dispatcher(m.dump()));
    EXPECT_EQ(das.state, 8);
    EXPECT_EQ(driver.onlineReward.coins_balance, 750);
    // Stops the test here if Beto's hand is missing, because at() on the next line would throw.
    ASSERT_TRUE(driver.G->P->count("Beto"));
    EXPECT_EQ(driver.G->P->at("Beto").tiles, std::vector<int32_t>{3}) << "no tile outside the set";
    EXPECT_TRUE(drainSent().empty());

    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        std::vector<std::string> resends;
    };
    // The rows differ in what a fault costs. Five hands or a bad state ask for the state with
    // gUpdate, whereas a negative balance queues nothing.
    const Case cases[] = {
        {"five hands",
         [](Json& w) {
             for (const char* n : {"a", "b", "c", "d", "e"}) w["P"][n] = Json::object();
         },
         {"gUpdate"}},
        {"negative coins send nothing", [](Json& w) { w["reward"]["coins_balance"] = -1; }, {}},
        {"bad state", [](Json& w) { w["gdata"]["id"] = "x"; }, {"gUpdate"}},
    };
    for (const auto& k : cases) {
        Json w = m;
        w["gdata"]["tile_counter"] = 2;  // a new state each time
        k.edit(w);
        net->Command_dispatcher(w.dump());
        EXPECT_EQ(drainSent(), k.resends) << k.what;
    }
    // Without a reward the round ends and nothing is taken over.
    driver.onlineReward = {};
    Json w = m;
    w["reward"] = nullptr;
    net->Command_dispatcher(w.dump());
    EXPECT_EQ(das.state, 8);
    EXPECT_EQ(driver.onlineReward.coins_balance, 0);
}

// Alerts and chat share the dispatcher but not their checks. An alert needs no sender, but the
// name inside its text must belong to someone at the table: "bye Beto" is shown, "bye Zoe" ends
// with code 72. Chat checks the sender (50 missing, 51 not at the table) and the text (60 missing,
// 61 refused by the filter).
TEST_F(Dispatcher, AlertsAndChatFollowTheirRules) {
    seatFour();
    // Dani alone is relayed. Beto sends the same text and queues nothing, so the relay depends on
    // the sender and not on the message.
    net->relayHandles = {"Dani"};
    struct Case {
        const char* cmd;
        Json who;
        Json message;
        bool accepted;
        const char* log;
        bool alertSet;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"pAlert", nullptr, "m01 Beto", true, "", true, {}},
        {"pAlert", nullptr, "bye Beto", true, "", true, {}},
        {"pAlert", nullptr, "bye Zoe", false, "Ana:: received message aborted: (72)", false, {}},
        {"pAlert", nullptr, 7, false, "Ana:: received message aborted: (70)", false, {}},
        {"pTalk", "Beto", "hello there", true, "Ana:: pTalk: Beto: hello there", false, {}},
        {"pTalk", "Dani", "hello there", true, "", false, {"pTalk"}},
        {"pTalk", nullptr, "hi", false, "Ana:: received message aborted: (50)", false, {}},
        {"pTalk", "Zoe", "hi", false, "Ana:: received message aborted: (51)", false, {}},
        {"pTalk", "Beto", nullptr, false, "Ana:: received message aborted: (60)", false, {}},
        {"pTalk", "Beto", "a;b", false, "Ana:: received message aborted: (61)", false, {}},
    };
    for (const auto& k : cases) {
        // An alert stays set until it is cleared, so one from an earlier row would otherwise count
        // for the rows after it.
        das.alert = "";
        Json m = serverMessage(k.cmd);
        m["who"] = k.who;
        m["message"] = k.message;
        engine::LogCapture log;
        EXPECT_EQ(net->Command_dispatcher(m.dump()), k.accepted) << k.message.dump();
        if (*k.log) {
            EXPECT_TRUE(log.contains(k.log)) << k.log;
        }
        EXPECT_EQ(das.alert != "", k.alertSet) << k.message.dump();
        EXPECT_EQ(drainSent(), k.sent) << k.message.dump();
    }
}

TEST_F(Dispatcher, NoRelayUnlessConfigured) {
    seatFour();
    Json m = serverMessage("pTalk");
    m["who"] = "Dani";
    m["message"] = "say this";
    // The fixture is built anew for each test, so the handle set in the previous test is gone and
    // this checks the default.
    EXPECT_TRUE(net->relayHandles.empty());
    net->Command_dispatcher(m.dump());
    EXPECT_TRUE(drainSent().empty());
}

TEST_F(Dispatcher, UnreadableTextIsDroppedAndLogged) {
    // The first two texts are valid JSON but not objects, the third is cut off and the last opens
    // twenty braces without closing one. All must be refused before a command is looked up.
    const std::string texts[] = {"[1,2]", "\"gUpdate\"", "{\"cmd\":", std::string(20, '{')};
    for (const auto& t : texts) {
        engine::LogCapture log;
        EXPECT_FALSE(net->Command_dispatcher(t));
        EXPECT_TRUE(log.contains("Ana:: dropped a received text")) << t;
    }
    engine::LogCapture log;
    // A readable message with an unknown command is a different case from an unreadable text: the
    // dispatcher returns true and merely logs it.
    EXPECT_TRUE(net->Command_dispatcher(serverMessage("pBogus").dump()));
    EXPECT_TRUE(log.contains("Ana:: Unknown command. Doing nothing"));
}

// The ticket travels in the csrf member of both received and sent messages, so the log is searched
// after each direction.
TEST_F(Dispatcher, NoLogLineHoldsTheTicket) {
    seatFour();
    engine::LogCapture log;
    for (const char* cmd : {"gUpdate", "pWin", "pAlert", "pTalk", "pHand", "pJoined", "pWait"}) {
        Json m = serverMessage(cmd);
        m["csrf"] = "SECRET-TICKET";
        // The invalid id drives the commands that read the state into their refusal, where log
        // lines are written about the message.
        m["gdata"]["id"] = "x";
        net->Command_dispatcher(m.dump());
        // Sending comes after receiving because a join adopts the ticket it carries, and from then
        // on the client puts it into its own messages.
        net->Do_send("gUpdate");
    }
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find("SECRET-TICKET"), std::string::npos) << line.text;
        // rfind with start position 0 can match nowhere but at the very beginning, so this tests
        // for the prefix.
        EXPECT_EQ(line.text.rfind("Ana::", 0), 0u) << line.text;
    }
}

// The watcher is called Beto, like a seated player, so the view is turned to that seat: Beto
// stands at index 2 of Carla, Dani, Beto, Ana, which gives Beto, Ana, Carla, Dani. The turn is
// left as the client has it, Dani, although the state names Carla.
TEST_F(Dispatcher, WatchedStateIsShownForTheWatchedTableOnly) {
    das.utidt = kTable;
    das.player = "Beto";
    Json m = serverMessage("gUpdateW");
    m["order"] = {"Carla", "Dani", "Beto", "Ana"};
    m["watchers"] = 2;
    m["pictures"] = {{"Carla", "img/spool/c.jpg"}};
    // Carla is to move in the state; the watcher's own animation moves the turn on.
    driver.wholeG->playersOrder = {"Carla", "Dani", "Beto", "Ana"};
    m["gdata"] = roundState([&](RoundControl& r) {
        r.NextPlayer = "Carla";
        r.PrevPlayer = "Ana";
    });
    driver.G->NextPlayer = "Dani";
    net->Command_dispatcher(m.dump());
    EXPECT_EQ(das.state, 40);
    EXPECT_TRUE(driver.tocayo) << "a seated player bears the watcher's name";
    EXPECT_EQ(driver.wholeG->players, (std::vector<std::string>{"Beto", "Ana", "Carla", "Dani"}));
    EXPECT_EQ(driver.G->NextPlayer, "Dani");
    EXPECT_EQ(driver.wholeG->teams, (std::vector<std::string>{"Gold", "Blue"}));
    EXPECT_EQ(das.team, "Gold");
    EXPECT_EQ(driver.watchers, 2);
    EXPECT_EQ(driver.wholeG->pictures.at("Carla"), "img/spool/c.jpg");
    EXPECT_TRUE(drainSent().empty()) << "a watcher asks for nothing again";

    // Taking a state sets 40, so starting from 41 shows that the message for another table changed
    // nothing.
    das.state = 41;
    m["utidt"] = "other";
    net->Command_dispatcher(m.dump());
    EXPECT_EQ(das.state, 41);
}

// A watched round shown to its end; the server answers the next "pWatch"
// with its table as it stands, which is that round until the next deal. The
// table, set up for the next round, does not take it back: the next round's
// first state (no tile down, "-1" at both ends) is taken, not refused.
TEST_F(Dispatcher, AWatcherTakesTheNextRoundsStartNotTheRoundItHasShown) {
    das.utidt = kTable;
    das.player = "Eve";
    const std::vector<std::string> order = {"Ana", "Beto", "Carla", "Dani"};
    driver.wholeG->playersOrder = order;
    Json m = serverMessage("gUpdateW");
    m["order"] = order;
    // The game's record once its first round is over.
    auto oneRoundWon = [](RoundControl& r) {
        r.winners = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"Beto"});
        r.elapsed_time =
            std::make_shared<std::vector<std::string>>(std::vector<std::string>{"00:03"});
        r.points = std::make_shared<TeamPoints>(TeamPoints{{"Gold", {0}}, {"Blue", {12}}});
    };
    const Json shown = roundState([&](RoundControl& r) {
        afterOpening(r, "none", "Beto");
        oneRoundWon(r);
    });
    m["gdata"] = shown;
    net->Command_dispatcher(m.dump());
    // The rest of the test relies on this round having been shown, so it stops here if the state
    // was not taken.
    ASSERT_EQ(das.state, 40);
    ASSERT_EQ(driver.G->TileCount, 1);

    // The end of the shown round: the table is reset for the next one.
    driver.shownWatchedTiles = *driver.G->tiles;
    driver.G->reset(driver.wholeG->dominoes);
    // With the seats emptied, a table wrongly set up on the old round would show as a filled list.
    driver.wholeG->players.clear();
    das.state = 41;

    net->Command_dispatcher(m.dump());
    EXPECT_EQ(das.state, 41) << "the round shown was taken again";
    EXPECT_EQ(driver.G->TileCount, 0);
    EXPECT_TRUE(driver.wholeG->players.empty()) << "the table would be set up on the old round";

    m["gdata"] = roundState([&](RoundControl& r) {
        // The reset comes first, so that the next player and the record assigned after it stand.
        r.reset(driver.wholeG->dominoes);
        r.NextPlayer = "Carla";
        oneRoundWon(r);
    });
    // Makes sure the state really has the form of an undealt table, with "-1" at its ends, before
    // its acceptance is tested.
    ASSERT_EQ(m["gdata"]["left_value"], "-1");
    das.state = 41;  // whatever came was taken up
    net->Command_dispatcher(m.dump());
    EXPECT_EQ(das.state, 40) << "the next round's start was refused";
    EXPECT_EQ(driver.wholeG->players, order);
    EXPECT_FALSE(driver.shownWatchedTiles) << "another round was taken";
}

// --- the messages the client builds ------------------------------------------------------

TEST_F(Dispatcher, ChatTextPassesTheFilterOrNothingIsQueued) {
    struct Case {
        std::string text;
        bool queued;
    };
    // Sixty characters pass and sixty-one do not. The second row covers the punctuation that is
    // let through. The last text ends in a two-byte UTF-8 letter, which the filter refuses.
    const Case cases[] = {
        {std::string(60, 'a'), true},
        {"Hi, all - ready? yes!_ok.", true},
        {std::string(61, 'a'), false},
        {"a;b", false},
        {"", false},
        {"ol\xc3\xa1", false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(net->Do_send("pTalk", NullableString(k.text)), k.queued) << k.text;
        auto t = net->sendQueue.tryPop();
        // Stops at the first mismatch, because a message left in the queue would be popped by a
        // later row and blamed on it.
        ASSERT_EQ(t.has_value(), k.queued);
        if (t) {
            Json j = Json::parse(*t);
            EXPECT_EQ(j["who"], "Ana");
            EXPECT_EQ(j["message"], k.text);
        }
    }
    engine::LogCapture log;
    // No text at all is refused like an empty one, here with the same code 60 that a received chat
    // without a message gets.
    EXPECT_FALSE(net->Do_send("pTalk", std::nullopt));
    EXPECT_TRUE(log.contains("Ana:: send message aborted: (60)"));
}

// The tens of a code choose the command: 10 and 19 ask for the seat, 20 and 23 for the hand. The
// ranges are not all full, though, as 24 already asks for nothing. A code without a command leaves
// neither a message nor a log line.
TEST_F(Dispatcher, RetryQueuesTheResendOfItsCode) {
    struct Case {
        int code;
        const char* cmd;  // "" for none
    };
    const Case cases[] = {{10, "pReady"}, {19, "pReady"}, {20, "reqHand"}, {23, "reqHand"},
                          {24, ""},       {30, "pOrder"}, {40, "gUpdate"}, {50, "gUpdate"},
                          {60, ""},       {0, ""}};
    for (const auto& k : cases) {
        engine::LogCapture log;
        net->Retry(k.code);
        const auto sent = drainSent();
        if (*k.cmd) {
            EXPECT_EQ(sent, std::vector<std::string>{k.cmd}) << k.code;
            EXPECT_TRUE(log.contains("Ana:: retry: " + std::to_string(k.code) + " " + k.cmd));
        } else {
            EXPECT_TRUE(sent.empty()) << k.code;
            EXPECT_TRUE(log.lines().empty()) << k.code;
        }
    }
}

// The profile block is filled from the configuration at the moment of sending, so each change
// below shows in the next message and not in those already queued.
TEST_F(Dispatcher, SentMessagesCarryTheProfileBlock) {
    das.remote_picture = "";
    das.rules = "CUSTOM";
    das.customRules.reset();
    das.coins_balance = 1200;
    das.device = "linux";
    das.state = 8;
    net->Do_send("pReady");
    net->Do_send("pWatch");
    // The queue hands messages out in the order they were sent, so the first one is pReady and the
    // second pWatch. With no remote picture, pReady falls back to the local path while pWatch
    // sends an empty text.
    Json ready = Json::parse(*net->sendQueue.tryPop());
    Json watch = Json::parse(*net->sendQueue.tryPop());
    EXPECT_EQ(ready["picture"], "img/spool/u-ana.jpg");
    EXPECT_TRUE(ready["customRules"].is_null());
    EXPECT_EQ(ready["reward"]["coins_balance"], 1200);
    EXPECT_EQ(ready["platform"], "linux");
    EXPECT_EQ(ready["localstate"], 8);
    EXPECT_EQ(ready["csrf"], "ticket-0");
    EXPECT_EQ(watch["picture"], "");
    EXPECT_EQ(watch["name"], "Ana Full");

    // The rules are still "CUSTOM". What turns the null into an object is that a rule set now
    // exists.
    das.customRules = Rule{};
    net->Do_send("pReady");
    EXPECT_TRUE(Json::parse(*net->sendQueue.tryPop())["customRules"].is_object());

    // gUpdate carries the round state and the whole reset envelope.
    driver.localP.mano = true;
    net->Do_send("gUpdate");
    Json up = Json::parse(*net->sendQueue.tryPop());
    // All 28 tiles are sent whether they have been placed or not, so the receiver gets the whole
    // set each time.
    EXPECT_EQ(up["gdata"]["tiles"].size(), 28u);
    EXPECT_TRUE(up["mano"].get<bool>());
    EXPECT_EQ(up["rewardSystem"]["gameWin"], RewardSystem{}.gameWin);
}

}  // namespace
}  // namespace domino::net_test
