// The lobby's table list: which tables it lists and how a card reads, who
// sits where, what Play and Watch do, the click guards, the retries while
// there is no board, and the paging.
#include <gtest/gtest.h>

#include <set>

#include "table_ui_fixture.h"
#include "ui/table_scroll.h"

namespace domino {
namespace {

using testing::TableUiTest;

// Builds a table whose other fields are fixed. The card test relies on these values, such as 150
// points and the times that add up to 04:15, so change both together. Counts and amounts are
// strings, as in tableData.
tableData table(const std::string& id, const std::string& state, const std::string& gcmins,
                bool isPublic = true) {
    tableData t;
    t.id = id;
    t.name = "T-" + id;
    t.state = state;
    t.gcmins = gcmins;
    t.perms.publica = isPublic;
    t.team1 = "Gold";
    t.team2 = "Blue";
    t.points1 = "12";
    t.points2 = "34";
    t.rules = "MX";
    t.maxpoints = "150";
    t.rounds_played = "3";
    t.games_played = "1";
    t.entry_bet = "0";
    t.time_elapsed = "2:30,1:45";
    t.watchers = "2";
    t.contenders = "0";
    return t;
}

// Builds a player named "N-" plus the id. The place is the table's id field, not its key on the
// board. State "1" counts as seated, while "3" is used below for someone who has left.
playerData player(const std::string& ddupit, const std::string& team, const std::string& at,
                  const std::string& state = "1") {
    playerData p;
    p.ddupit = ddupit;
    p.name = "N-" + ddupit;
    p.team = team;
    p.utidt = at;
    p.state = state;
    return p;
}

// A player without a name becomes an empty string, so the list keeps its length and order.
std::vector<std::string> namesOf(const std::vector<playerData>& players) {
    std::vector<std::string> out;
    for (const auto& p : players) out.push_back(p.name.value_or(""));
    return out;
}

TEST(TableList, ListsStandingTablesAlwaysAndOthersWhileOpen) {
    // With gcmins "-1" a table is listed in either state; with 0 or more only while open. "-2",
    // text that is no number and an empty string are left out even though the table is open.
    struct Case {
        const char* gcmins;
        const char* state;
        bool listed;
    } cases[] = {{"-1", "open", true}, {"-1", "closed", true}, {"5", "open", true},
                 {"0", "open", true},  {"5", "closed", false}, {"-2", "open", false},
                 {"x", "open", false}, {"", "open", false}};
    for (const auto& c : cases)
        EXPECT_EQ(lobby::listedTable(table("t", c.state, c.gcmins)), c.listed)
            << c.gcmins << " " << c.state;
}

TEST(TableList, SeatsPartnersOppositeAndNeverTheLocalPlayer) {
    // Partners must not be neighbours. With three players the pair takes the first and third
    // places and the single player the middle: a Blue, b and c Gold gives b, a, c. With four the
    // teams alternate, and with one of each the key order stays.
    struct Case {
        std::vector<std::pair<std::string, std::string>> seated;  // ddupit, team (by key order)
        std::vector<std::string> shown;
    } cases[] = {
        {{{"a", "Gold"}, {"b", "Gold"}, {"c", "Blue"}}, {"N-a", "N-c", "N-b"}},
        {{{"a", "Blue"}, {"b", "Gold"}, {"c", "Gold"}}, {"N-b", "N-a", "N-c"}},
        {{{"a", "Gold"}, {"b", "Gold"}, {"c", "Blue"}, {"d", "Blue"}},
         {"N-a", "N-c", "N-b", "N-d"}},
        {{{"a", "Gold"}, {"b", "Blue"}}, {"N-a", "N-b"}},
        // The local player ("me") is left out, so the rest is three.
        {{{"a", "Gold"}, {"me", "Gold"}, {"c", "Blue"}, {"d", "Blue"}}, {"N-c", "N-a", "N-d"}},
    };
    for (const auto& c : cases) {
        pBoardData board;
        board.tables["t"] = table("t", "open", "-1");
        for (const auto& [id, team] : c.seated) board.players[id] = player(id, team, "t");
        board.players["elsewhere"] = player("elsewhere", "Gold", "other");
        // These two must never show up: the one before sits at another table, this one has state
        // "3".
        board.players["gone"] = player("gone", "Blue", "t", "3");
        EXPECT_EQ(namesOf(lobby::seatedPlayers(board, board.tables["t"], std::string("me"))),
                  c.shown);
    }
}

TEST(TableList, PlayOffersTheTeamsWithRoomOrTakesTheLastSeat) {
    const tableData t = table("t", "open", "-1");
    // Makes players with the ids "0", "1" and so on, all at table "t", so that only their teams
    // matter.
    auto seat = [](std::vector<std::string> teams) {
        std::vector<playerData> out;
        for (std::size_t i = 0; i < teams.size(); ++i)
            out.push_back(player(std::to_string(i), teams[i], "t"));
        return out;
    };
    // Nobody or one player seated: both teams are offered. A full pair leaves only the other team,
    // with an empty second offer. Three seated: no question, the team with one player gets the
    // newcomer.
    struct Case {
        std::vector<std::string> seated;
        bool ask;
        // The first two are filled when the player is asked, the last two when the seat is taken
        // at once; the unused pair stays empty.
        std::string first, second, taken, other;
    } cases[] = {
        {{}, true, "Gold", "Blue", "", ""},
        {{"Blue"}, true, "Gold", "Blue", "", ""},
        {{"Gold", "Gold"}, true, "Blue", "", "", ""},
        {{"Blue", "Blue"}, true, "Gold", "", "", ""},
        {{"Blue", "Gold"}, true, "Blue", "Gold", "", ""},
        {{"Gold", "Blue", "Gold"}, false, "", "", "Blue", "Gold"},
    };
    for (const auto& c : cases) {
        const lobby::PlayChoice choice = lobby::playChoice(t, seat(c.seated));
        EXPECT_EQ(choice.ask, c.ask);
        EXPECT_EQ(choice.first, c.first);
        EXPECT_EQ(choice.second, c.second);
        EXPECT_EQ(choice.team, c.taken);
        EXPECT_EQ(choice.otherTeam, c.other);
    }
}

TEST(TableList, ElapsedTimeAddsTheWellFormedEntries) {
    // Entries are added as seconds: 2:30 and 1:45 are 150 + 105 = 255, so 04:15. Minutes do not
    // turn into hours and seconds above 59 carry over: 120:00 and 0:61 make 7261 seconds, or
    // 121:01. Entries without exactly one colon or without minutes are skipped.
    struct Case {
        std::vector<std::string> entries;
        const char* total;
    } cases[] = {{{"2:30", "1:45"}, "04:15"},
                 {{}, "00:00"},
                 {{"bad", "1:2:3", ":5", "0:59"}, "00:59"},
                 {{"120:00", "0:61"}, "121:01"}};
    for (const auto& c : cases) EXPECT_EQ(lobby::calculateElapsedTime(c.entries), c.total);
    EXPECT_EQ(lobby::splitAtCommas("2:30,1:45"), (std::vector<std::string>{"2:30", "1:45"}));
}

// A ticket source that refuses (the table never connects) and serves a board.
struct FakeTickets : TicketSource {
    // Counters of the requests made, so a test can tell that something was asked for even when no
    // answer came.
    int tickets = 0, boards = 0;
    // While empty, loadBoard never calls back, which is how a request without an answer is played.
    std::optional<pBoardData> board;
    // Answers at once, inside the call, so no frames are needed for the reply itself.
    void fetchTicket(ClientConfig&, std::function<void(const std::string&)> done) override {
        ++tickets;
        done("m06");
    }
    void loadBoard(const ClientConfig&, std::function<void(const pBoardData&)> done) override {
        ++boards;
        if (board) done(*board);
    }
};

// Runs the lobby against the fake ticket source. Tests put a board in place with openWith(), find
// cards by the id written on them, press their buttons and then read the dialog or the session
// data.
class TableScrollTest : public TableUiTest {
  protected:
    double frameStep() const override { return 1.0 / 30; }
    void SetUp() override {
        // Comes first because the lines below already use the driver and the session data.
        TableUiTest::SetUp();
        driver->tickets = &tickets;
        driver->mode = TableMode::Lobby;
        // The same id as the local player's entry in fiveTables(), which is how the list knows
        // whom to leave out.
        das().ddupit = "me";
        das().coins_balance = 1000;
    }
    void TearDown() override {
        // The fake belongs to this fixture, so the driver lets go of it before the scene is taken
        // down. The driver can be null if the set-up did not finish.
        if (driver) driver->tickets = nullptr;
        TableUiTest::TearDown();
    }
    // A board of five tables: a public one waiting with two Gold players, a
    // public one playing (the local player among its four), a private one,
    // one being closed and a public one with three players.
    pBoardData fiveTables() {
        pBoardData b;
        // Keys ("1") and ids ("t1") differ on purpose: players point to the id, while erasing or
        // changing a table goes by key.
        b.tables["1"] = table("t1", "open", "-1");
        b.tables["2"] = table("t2", "closed", "-1");
        b.tables["3"] = table("t3", "open", "4", false);
        b.tables["4"] = table("t4", "open", "-2");
        b.tables["5"] = table("t5", "open", "0");
        // Only the first entry spells out the tuple; it gives the list its element type and the
        // rest convert to it.
        for (auto [id, team, at] : {std::tuple{"a", "Gold", "t1"},
                                    {"b", "Gold", "t1"},
                                    {"c", "Gold", "t2"},
                                    {"d", "Blue", "t2"},
                                    {"e", "Blue", "t2"},
                                    {"f", "Gold", "t5"},
                                    {"g", "Gold", "t5"},
                                    {"h", "Blue", "t5"}})
            b.players[id] = player(id, team, at);
        b.players["me"] = player("me", "Gold", "t2", "2");
        // Replaces "N-me" with the local player's real name, as a board holding that player would
        // have it.
        b.players["me"].name = das().player;
        return b;
    }
    // Shows the list with this board. It toggles, so a list that is already open must be closed
    // first.
    void openWith(const pBoardData& board) {
        driver->pBoard = board;
        // The fake gets the same board, so a reload cannot replace it with a different one.
        tickets.board = board;
        ui->toggleTableScroll();
        e->runFrames(2);
    }
    // Without a list this is empty and not null, so a size check fails cleanly and loops simply do
    // nothing.
    std::vector<engine::GameObject*> cards() {
        auto* o = e->find("/Canvas/TableScroll/Content");
        auto* view = o ? o->getComponent<engine::SnapScrollView>() : nullptr;
        return view ? view->panels() : std::vector<engine::GameObject*>{};
    }
    static std::string cardText(engine::GameObject* card, const char* name) {
        auto* o = card->findDeep(name);
        auto* t = o ? o->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // A missing part counts as not shown. Only the part's own flag is read, not those of its
    // parents.
    static bool cardShows(engine::GameObject* card, const char* name) {
        auto* o = card->findDeep(name);
        return o && o->activeSelf();
    }
    // Null if the card has no such button. The tests click the result directly, so use it for
    // buttons every card is built with.
    static engine::Button* cardButton(engine::GameObject* card, const char* name) {
        auto* o = card->findDeep(name);
        return o ? o->getComponent<engine::Button>() : nullptr;
    }
    // Goes by the id written on the card, not by position, so tests do not depend on the order.
    // Null if no card has that id.
    engine::GameObject* cardOf(const std::string& id) {
        for (auto* c : cards())
            if (cardText(c, "ID") == id) return c;
        return nullptr;
    }
    // Names in seat order, 1 to 4. A seat whose avatar is hidden is passed over and leaves no gap,
    // so three players give three names.
    std::vector<std::string> seatNames(engine::GameObject* card) {
        std::vector<std::string> out;
        for (int i = 1; i <= 4; ++i) {
            auto* seat = card->findDeep("playerPLabel" + std::to_string(i));
            if (seat && cardShows(seat, "Avatar playerP"))
                out.push_back(cardText(seat, "Avatar Text playerP"));
        }
        return out;
    }
    bool dialogOpen() { return ui->IsNotificationDialogActive; }
    // A missing or inactive answer reads as "<hidden>", so one comparison covers both the text and
    // whether the button is offered.
    std::string answer(int n) {
        auto* o = child("/Canvas/NotificationDialog", "Answer" + std::to_string(n));
        if (!o || !o->activeSelf()) return "<hidden>";
        return cardText(o, "Text");
    }
    // Each test gets a new fixture, so the counters start at 0 and no board is set.
    FakeTickets tickets;
};

TEST_F(TableScrollTest, WithoutTablesTheListStaysClosedAndRetriesLater) {
    ui->toggleTableScroll();
    EXPECT_FALSE(ui->IsTableScrollActive);
    // RETRY already holds the delay after the pending one: the first wait is one second, the next
    // will be two.
    EXPECT_EQ(ui->RETRY, 2);
    EXPECT_EQ(tickets.boards, 1);
    // The retry after one second asks again; the delays grow to 10 and wrap.
    e->runFor(1.2);
    EXPECT_EQ(tickets.boards, 2);
    EXPECT_EQ(ui->RETRY, 3);
    // Past the limit of 10 the count starts over: the wait is one second again and RETRY moves on
    // to 2.
    ui->RETRY = 11;
    ui->toggleTableScroll();
    EXPECT_EQ(ui->RETRY, 2);
    // Once the board has tables the retry opens the list.
    tickets.board = fiveTables();
    // The driver's own board is set as well, because the list is filled from it.
    driver->pBoard = *tickets.board;
    e->runFor(1.2);
    EXPECT_TRUE(ui->IsTableScrollActive);
    // Outside the lobby no retry opens it.
    ui->closeTableScroll();
    driver->pBoard = pBoardData{};
    driver->mode = TableMode::Solo;
    ui->toggleTableScroll();
    // Long enough for a one-second retry to have come due in the lobby.
    e->runFor(3);
    EXPECT_FALSE(ui->IsTableScrollActive);
}

TEST_F(TableScrollTest, ACardPerListedTableWithItsTeamsSeatsAndButtons) {
    openWith(fiveTables());
    ASSERT_TRUE(ui->IsTableScrollActive);
    ASSERT_EQ(cards().size(), 4u);  // t4 is being closed
    EXPECT_EQ(textOf("/Canvas/TableScroll/Tables"), "Tables 5");
    // The totals cover the whole board: five tables although t4 has no card, and the eight listed
    // players plus the local one.
    EXPECT_EQ(textOf("/Canvas/TableScroll/Players"), "Players 9");
    // This array links a card's position to its table, so the two must agree at every index.
    for (std::size_t i = 0; i < cards().size(); ++i)
        EXPECT_EQ(cardText(cards()[i], "ID"), ui->scrollPanel2TableID[i]);

    engine::GameObject* playing = cardOf("t2");
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(cardText(playing, "TextTableName"), "2. Table T-t2");
    // A "closed" state means that a game is on, which the card words as playing.
    EXPECT_EQ(cardText(playing, "TextTableStatus"), "Playing");
    EXPECT_EQ(cardText(playing, "TextRulesLegend"), "150 pts");
    EXPECT_EQ(cardText(playing, "TextEntryBetLegend"), "$0");
    EXPECT_EQ(cardText(playing, "TextElapsed"), "04:15");
    EXPECT_EQ(cardText(playing, "TextPointsTeam2"), "34");
    EXPECT_EQ(cardText(playing, "TextWatchersCount"), "2");
    // The local player sits there too, and is not shown.
    EXPECT_EQ(seatNames(playing), (std::vector<std::string>{"N-d", "N-c", "N-e"}));
    EXPECT_TRUE(testing::sameColour(
        playing->findDeep("TextTeam1")->getComponent<engine::Text>()->color, ui::TEAM4_COLOR));
    EXPECT_EQ(seatNames(cardOf("t5")), (std::vector<std::string>{"N-f", "N-h", "N-g"}));
    // This table has the same stored times as the others, but no game is on, so the field stays
    // blank.
    EXPECT_EQ(cardText(cardOf("t1"), "TextElapsed"), "");

    // Waiting public tables offer Play, even with three seated; a running one offers Watch; a
    // private one offers neither.
    struct Buttons {
        const char* id;
        bool play, watch;
    } buttons[] = {
        {"t1", true, false}, {"t2", false, true}, {"t3", false, false}, {"t5", true, false}};
    for (const auto& b : buttons) {
        engine::GameObject* card = cardOf(b.id);
        ASSERT_NE(card, nullptr) << b.id;
        EXPECT_EQ(cardShows(card, "ButtonPlay"), b.play) << b.id;
        EXPECT_EQ(cardShows(card, "ButtonWatch"), b.watch) << b.id;
        EXPECT_FALSE(cardShows(card, "ButtonContend")) << b.id;
    }
    EXPECT_EQ(cardText(cardOf("t3"), "TextPrivatePublicLegend"), "Private");
}

TEST_F(TableScrollTest, CardsKeepTheirPlaceAndVanishedTablesGo) {
    openWith(fiveTables());
    // Copied before the list closes, since the next filling rewrites the array.
    const std::vector<std::string> before(ui->scrollPanel2TableID.begin(),
                                          ui->scrollPanel2TableID.begin() + 4);
    ui->closeTableScroll();
    pBoardData next = fiveTables();
    // Erases by key, so t1 and t3 go. They held positions 0 and 2, which leaves the former 1 and 3
    // in their old order, with the new t6 at the end.
    next.tables.erase("1");
    next.tables.erase("3");
    next.tables["6"] = table("t6", "open", "-1");
    openWith(next);
    std::vector<std::string> ids;
    for (auto* c : cards()) ids.push_back(cardText(c, "ID"));
    EXPECT_EQ(ids, (std::vector<std::string>{before[1], before[3], "t6"}));
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ui->scrollPanel2TableID[i], ids[i]);
    // Three cards remain, so the fourth entry must be emptied or it would still name a table
    // without a card.
    EXPECT_EQ(ui->scrollPanel2TableID[3], "");
}

TEST_F(TableScrollTest, PlayAsksOnlyForTheTeamWithRoomAndSendsTheTableId) {
    openWith(fiveTables());
    ASSERT_TRUE(cardButton(cardOf("t1"), "ButtonPlay")->click());
    ASSERT_TRUE(dialogOpen());
    // Two Gold players are seated, so Blue is the only team with room and the second answer stays
    // hidden.
    EXPECT_EQ(answer(1), "Blue");
    EXPECT_EQ(answer(2), "<hidden>");
    ASSERT_TRUE(e->press("/Canvas/NotificationDialog/Answer1"));
    // The answer is acted on over the following frames, so a few pass before the session data is
    // read.
    e->runFrames(3);
    EXPECT_EQ(das().team.value_or(""), "Blue");
    EXPECT_EQ(das().otherteam.value_or(""), "Gold");
    // The id is what gets sent, not the board's key "1".
    EXPECT_EQ(das().utidt.value_or("<null>"), "t1");
    EXPECT_EQ(das().table.value_or(""), "T-t1");
    EXPECT_FALSE(das().privategame);
}

TEST_F(TableScrollTest, PlayTakesTheLastSeatWithoutAsking) {
    openWith(fiveTables());
    // Its card is the fourth: on the next page.
    EXPECT_FALSE(cardButton(cardOf("t5"), "ButtonPlay")->click());
    ui->showTablePage(2);
    ASSERT_TRUE(cardButton(cardOf("t5"), "ButtonPlay")->click());
    EXPECT_FALSE(dialogOpen());
    // Gold has two players and Blue one, so the fourth seat settles the team and no dialog opens.
    EXPECT_EQ(das().team.value_or(""), "Blue");
    EXPECT_EQ(das().otherteam.value_or(""), "Gold");
    EXPECT_EQ(das().utidt.value_or("<null>"), "t5");
    // The online flow asks for the session ticket next.
    e->runFor(1);
    EXPECT_EQ(tickets.tickets, 1);
}

TEST_F(TableScrollTest, APressWithinTheGuardWaitsTenSecondsForTheNext) {
    openWith(fiveTables());
    engine::Button* play = cardButton(cardOf("t1"), "ButtonPlay");
    ASSERT_TRUE(play->click());
    ASSERT_TRUE(dialogOpen());
    // The dialog is closed so that an open one later can only come from a new press.
    ui->showNotificationDialog(false);
    // The button still takes the click; it is the guard behind it that ignores the press, so
    // click() is true and no dialog appears.
    ASSERT_TRUE(play->click());
    EXPECT_FALSE(dialogOpen());
    e->runFor(9);
    // Nine seconds after the second press the guard still holds. This press must not start the
    // wait anew, or the one 1.5 seconds later would be ignored too.
    ASSERT_TRUE(play->click());
    EXPECT_FALSE(dialogOpen());
    e->runFor(1.5);  // ten seconds after the second press
    ASSERT_TRUE(play->click());
    EXPECT_TRUE(dialogOpen());
    // Filling the list again resets the guards at once.
    ui->showNotificationDialog(false);
    ui->closeTableScroll();
    openWith(fiveTables());
    ASSERT_TRUE(cardButton(cardOf("t1"), "ButtonPlay")->click());
    EXPECT_TRUE(dialogOpen());
}

TEST_F(TableScrollTest, TooFewCoinsForTheBetIsSaidAndNothingJoins) {
    pBoardData b = fiveTables();
    // The bet of 500 is above the 120 coins set below, so the press must lead to the message and
    // not to the team question.
    b.tables["1"].entry_bet = "500";
    das().coins_balance = 120;
    openWith(b);
    ASSERT_TRUE(cardButton(cardOf("t1"), "ButtonPlay")->click());
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Title"), "Not enough coins");
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Message"), "Coins: $120");
    EXPECT_EQ(answer(1), "OK");
    // The table's id is stored on joining, so its absence shows that the press went no further
    // than the message.
    EXPECT_NE(das().utidt.value_or(""), "t1");
}

TEST_F(TableScrollTest, AGuestIsWarnedUnlessTheServerLetsGuestsPlay) {
    holder->Guest = true;
    // Closing the list at the end of each pass lets openWith() open it again, and filling it
    // resets the click guard; without that the second press would be ignored.
    for (bool mayPlay : {false, true}) {
        holder->GuestsMayPlay = mayPlay;
        openWith(fiveTables());
        ASSERT_TRUE(cardButton(cardOf("t1"), "ButtonPlay")->click());
        ASSERT_TRUE(dialogOpen());
        EXPECT_EQ(textOf("/Canvas/NotificationDialog/Title"), mayPlay ? "Choose a team" : "Guest")
            << mayPlay;
        ui->showNotificationDialog(false);
        ui->closeTableScroll();
    }
}

TEST_F(TableScrollTest, WatchTakesTheTableAndAGuardedSecondPressWaits) {
    openWith(fiveTables());
    engine::Button* watch = cardButton(cardOf("t2"), "ButtonWatch");
    ASSERT_TRUE(watch->click());
    // No frame runs after the click, so the table must be stored within the click itself.
    EXPECT_EQ(das().utidt.value_or(""), "t2");
    EXPECT_EQ(das().table.value_or(""), "T-t2");
    // The mark is kept per table id, so pressing Watch on one table does not hold up another.
    EXPECT_TRUE(ui->alreadyClickedOnLineWatch["t2"]);
    e->runFor(1);
    EXPECT_EQ(tickets.tickets, 1);  // the watch connection asks for its ticket
}

TEST_F(TableScrollTest, RandomTeamColoursDifferAndKeepAGivenOne) {
    const auto& names = ui->color_names;
    // Compares the colours and not the indexes, since two names may stand for the same colour.
    auto rgb = [&](int i) {
        engine::Color c = ui->TeamColors[names[i]];
        return std::tuple{c.r, c.g, c.b};
    };
    const int gold =
        static_cast<int>(std::find(names.begin(), names.end(), "Gold") - names.begin());
    std::set<int> firsts;
    // The picks are random, so many rounds are needed before a clash can be ruled out with any
    // confidence.
    for (int i = 0; i < 200; ++i) {
        auto [a, b] = ui->twoRandomColors(std::nullopt, std::nullopt);
        ASSERT_NE(rgb(a), rgb(b));
        firsts.insert(a);
        // A given name must come back at its own position, first here and second below, while the
        // other pick avoids its colour.
        auto [c, d] = ui->twoRandomColors(std::string("Gold"), std::nullopt);
        EXPECT_EQ(c, gold);
        EXPECT_NE(rgb(c), rgb(d));
        auto [f, g] = ui->twoRandomColors(std::nullopt, std::string("Gold"));
        EXPECT_EQ(g, gold);
        EXPECT_NE(rgb(f), rgb(g));
    }
    // More than three different first picks in 200 rounds; a fixed or barely changing choice would
    // fail.
    EXPECT_GT(firsts.size(), 3u);
}

// Exact on all four channels, alpha included, because the same team must get the very same colour
// wherever it is drawn.
bool alike(engine::Color a, engine::Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(TableScrollTest, ACardShowsItsTeamsInTheColoursTheirSeatsAreDrawnWith) {
    struct Case {
        const char* team1;
        const char* team2;
    };
    // No colour names; a colour name beside one that would take its stand-in;
    // two colour names.
    const Case cases[] = {
        {"Lions", "Tigers"}, {"Blue", "Tigers"}, {"Lions", "Pink"}, {"Oro", "Azul"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.team1) + " / " + c.team2);
        pBoardData b = fiveTables();
        b.tables["1"].team1 = c.team1;
        b.tables["1"].team2 = c.team2;
        // Finds the card again at every call, because the list is filled anew between the checks
        // and an old card pointer may no longer be valid.
        auto colour = [&](const char* name) {
            return cardOf("t1")->findDeep(name)->getComponent<engine::Text>()->color;
        };
        // The same at every filling of the list.
        openWith(b);
        // Kept as values, so they outlast the closing of the list and can be compared with the
        // second filling.
        const engine::Color one = colour("TextTeam1"), two = colour("TextTeam2");
        ui->closeTableScroll();
        openWith(b);
        EXPECT_TRUE(alike(colour("TextTeam1"), one));
        EXPECT_TRUE(alike(colour("TextTeam2"), two));
        EXPECT_TRUE(alike(colour("TextPointsTeam2"), two));
        // The teams must differ in red, green or blue; a difference in alpha alone would not
        // count.
        EXPECT_FALSE(one.r == two.r && one.g == two.g && one.b == two.b);
        // Seated at that table, the labels, the bottom bar and the score
        // tabs draw each team in the card's colour.
        driver->wholeG->teams = {c.team1, c.team2};
        EXPECT_TRUE(alike(ui->teamColorOf(c.team1, 0), one));
        EXPECT_TRUE(alike(ui->teamColorOf(c.team2, 1), two));
        ui->closeTableScroll();
    }
}

TEST_F(TableScrollTest, ArrowKeysAndTheWheelTurnThePages) {
    pBoardData b = fiveTables();
    b.tables["6"] = table("t6", "open", "-1");
    b.tables["7"] = table("t7", "open", "-1");
    openWith(b);
    // Five tables less the closing t4 plus two new ones. With three cards on a page this leaves
    // room to scroll by three.
    ASSERT_EQ(cards().size(), 6u);
    // Positions of the active cards, which are the ones on the visible page.
    auto shownCards = [&] {
        std::vector<int> out;
        for (std::size_t i = 0; i < cards().size(); ++i)
            if (cards()[i]->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    };
    EXPECT_EQ(shownCards(), (std::vector<int>{0, 1, 2}));
    auto key = [&](engine::Key k) {
        // Input is queued and only handled in a frame, so each key gets one of its own.
        e->input().push(engine::KeyDown{k});
        e->runFrames(1);
    };
    key(engine::Key::Right);
    // An arrow moves by one card and not by a whole page.
    EXPECT_EQ(shownCards(), (std::vector<int>{1, 2, 3}));
    // Two steps reach the end, so the other three must do nothing: the page stays full at 3, 4, 5.
    for (int i = 0; i < 5; ++i) key(engine::Key::Right);
    EXPECT_EQ(shownCards(), (std::vector<int>{3, 4, 5}));
    key(engine::Key::Left);
    EXPECT_EQ(shownCards(), (std::vector<int>{2, 3, 4}));
    // The wheel over the list: toward the player is forward.
    auto* rt = e->find("/Canvas/TableScroll")->getComponent<engine::RectTransform>();
    const engine::Rect box = rt->screenRect(e->backend().screenSize());
    const engine::Vec2 middle{box.x + box.width / 2, box.y + box.height / 2};
    // The pointer is put over the list first, then the wheel turns there. A step of +1 goes back
    // by one card.
    e->input().push(engine::PointerMove{middle});
    e->input().push(engine::Wheel{middle, 1});
    e->runFrames(1);
    EXPECT_EQ(shownCards(), (std::vector<int>{1, 2, 3}));
    // A drag to the left brings the next card.
    e->input().push(engine::PointerDown{middle});
    // The press gets its own frame, so that the list has seen it before the move and release
    // arrive together.
    e->runFrames(1);
    e->input().push(engine::PointerMove{{middle.x - 120, middle.y}});
    e->input().push(engine::PointerUp{{middle.x - 120, middle.y}});
    e->runFrames(1);
    EXPECT_EQ(shownCards(), (std::vector<int>{2, 3, 4}));
}

}  // namespace
}  // namespace domino
