// A private table made in the window against a real dominod: the my-table
// form with a custom rule set (target 150, the winners' own pips not
// counted), the partner's seat link copied from the invite dialog and
// followed by a `domino online --link` client through the paste dialog's
// checks, the two other seats given to the computer from the dialog, and the
// game played to its end under those rules, as the server recorded it.
#include <curl/curl.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "../support/online_client_process.h"
#include "profile/client_config.h"
#include "profile/server_address.h"
#include "sdl_events.h"
#include "table/table_observer.h"
#include "table_fixture.h"

#if defined(DOMINOD_PATH) && defined(DOMINO_PATH)

namespace domino::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Plays one four-seat table across three processes: the window under test, stepped frame by frame,
// a real server the fixture starts, and a command-line client that joins by the copied link. Waits
// on the server or the other client go through runUntilReal, which keeps running frames while they
// answer on their own clocks. The outcome is then checked from outside the window: over HTTP while
// the table is open, and in the server's SQLite store once it has been stopped, where the
// transcript is replayed round by round.
constexpr const char* kForm = "/Canvas/TabsPanel/MyTablePanel/PanelContent/MyTable/Canvas/";
constexpr const char* kInvite = "/Canvas/DoInviteDialog/Invitation/Canvas/";

// libcurl may deliver one body in several pieces, so each is appended. The return value must equal
// the bytes offered, as any other count makes libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Blocks the test, with no frames running, for up to ten seconds. A transfer that fails leaves the
// reply empty or cut short, and the parse then gives a discarded value instead of throwing.
json postJson(const std::string& url, const json& body) {
    std::string reply;
    const std::string text = body.dump();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl keeps this pointer without copying the text, so the dumped body has to stay alive
    // until the transfer is done.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, text.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return json::parse(reply, nullptr, false);
}

// Keeps the result of the game for the test, which polls the flag between frames and reads the
// totals afterwards.
class GameEnd : public TableObserver {
  public:
    bool over = false;
    std::string winner;
    int totals[2] = {0, 0};
    void onGameOver(const std::string& winnerTeam, bool, int total0, int total1) override {
        over = true;
        winner = winnerTeam;
        totals[0] = total0;
        totals[1] = total1;
    }
};

// Rows of one query on the server's store, each as column texts.
std::vector<std::vector<std::string>> query(const fs::path& file, const std::string& sql,
                                            const std::string& arg) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // Read-only, so a check can neither change the store nor create an empty one where none
    // exists.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it has to be closed too;
        // closing a null one does nothing.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    // A statement that does not compile leaves st null, which finalize accepts, and the caller
    // gets no rows. That is why the callers assert the row count before indexing.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Numbers come back as text as well, so a stored 150 is compared as "150"; an SQL
                // NULL has no text and becomes an empty string.
                const auto* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Reads the digits at both ends of a three-character tile and ignores the character between them:
// a tile with 6 and 4 gives 10. Text of another length counts as 0.
int pips(const std::string& tile) {
    return tile.size() == 3 ? (tile[0] - '0') + (tile[2] - '0') : 0;
}

// Points the window at a server of its own for each test. The server is started first because its
// ports are known only from the running object.
class PrivateTableWindowTest : public WindowTableTest {
  protected:
    void beforeTable() override {
        server = std::make_unique<dominod::test::Dominod>(
            dominod::test::freshDir(),
            std::vector<std::string>{"--guests-play", "--public-tables", "0", "--computer-pacing",
                                     "300", "--leave-pause", "0", "--message-rate", "2000",
                                     "--turn-time", "20000"});
        const std::pair<const char*, std::string> address[] = {
            {"host", "127.0.0.1"},
            {"proto", "http://"},
            {"port", std::to_string(server->httpPort())},
            {"wsproto", "ws://"},
            {"wsport", std::to_string(server->wsPort())}};
        // The same five values go into the overrides and into the player's config below, so the
        // two agree whichever is read.
        for (const auto& [member, value] : address) setServerAddressOverride(member, value);
        ClientConfig& das = profile->holder->das;
        das.host = "127.0.0.1";
        das.proto = "http://";
        das.port = std::to_string(server->httpPort());
        das.wsproto = "ws://";
        das.wsport = std::to_string(server->wsPort());
        das.auth_type = "AN";                   // a guest, as the sign-in scene leaves it
        profile->holder->GuestsMayPlay = true;  // what the sign-in learns of this server
    }
    void TearDown() override {
        WindowTableTest::TearDown();
        // Cleared after the base teardown, so the window closes with its address still in place
        // and later tests in this process do not inherit it.
        clearServerAddressOverrides();
    }
    // Frames until `done`, each 1/30 s of game time in about 1/120 s (the
    // server and the other clients answer in real time: much faster and
    // the table outruns the other client's replay of its rounds).
    bool runUntilReal(const std::function<bool()>& done, double seconds) {
        // The limit is wall-clock time: 20 seconds allow about 2500 frames, some 83 seconds of
        // game time. The condition is tested before the limit, so one that comes true in the last
        // frame still counts.
        const auto until = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        auto next = Clock::now();
        while (!done()) {
            if (Clock::now() > until) return false;
            e->runFrame();
            // Steps from the previous target, not from the present time, so a slow frame is made
            // up: after one of 12 ms, the next has only 4 ms for its work and sleep.
            next += std::chrono::milliseconds(8);
            std::this_thread::sleep_until(next);
        }
        return true;
    }
    void type(const std::string& text) {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        // Sends the whole text as one event, cut to fit SDL's fixed buffer and still terminated.
        // It goes to the field that has the focus, so click the field first.
        std::snprintf(ev.text.text, sizeof ev.text.text, "%s", text.c_str());
        SDL_PushEvent(&ev);
        e->runFrame();
    }
    void key(SDL_Keycode k) {
        pushKey(k);
        e->runFrame();
    }

    UIController* ui() { return driver->UIPanel; }
    // Answers the notices on the screen (a player sat down, ...) with OK.
    void dismissNotices() {
        // A condition that is never true makes this a plain wait, giving a notice still on its way
        // time to appear.
        runUntilReal([] { return false; }, 0.3);
        while (ui()->IsNotificationDialogActive) {
            // A failed click returns from this helper, so the loop cannot spin on a notice it is
            // unable to close.
            ASSERT_TRUE(clickObject("/Canvas/NotificationDialog/Answer1"));
            runUntilReal([] { return false; }, 0.2);
        }
    }

    std::unique_ptr<dominod::test::Dominod> server;
};

TEST_F(PrivateTableWindowTest, ACustomTableFilledByALinkAndTheComputerPlaysToItsEnd) {
    ClientConfig& das = profile->holder->das;
    w->backend->setDrawing(false);
    driver->WAIT1 = 0.1f;
    GameEnd end;
    driver->observer = &end;

    // The form, with the mouse and the keyboard.
    ASSERT_TRUE(clickObject("/Canvas/RankBar/MyTable Button"));
    e->runFor(0.5);
    ASSERT_TRUE(clickObject(std::string(kForm) + "LeftPanel/Rules Button"));
    auto* rules =
        e->find(std::string(kForm) + "LeftPanel/Rules Button")->getComponent<engine::Dropdown>();
    ASSERT_TRUE(rules->expanded());
    // Chosen by position, as the last option; that it is the custom set is confirmed when the
    // server reports CUSTOM for the table.
    ASSERT_TRUE(rules->choose(static_cast<int>(rules->options().size()) - 1));
    e->runFrame();
    ASSERT_TRUE(clickObject(std::string(kForm) + "RightPanel/Canvas/maxPoints/maxPoints"));
    type("150");
    key(SDLK_RETURN);
    // Stops the test before the lines below dereference an empty optional.
    ASSERT_TRUE(das.customRules.has_value()) << "the target was not taken";
    EXPECT_EQ(das.customRules->maxPoints, 150);
    ASSERT_TRUE(clickObject(std::string(kForm) + "RightPanel/Canvas/accOwnPoints"));
    EXPECT_FALSE(das.customRules->accOwnPoints);
    ASSERT_TRUE(clickObject(std::string(kForm) + "RightPanel/Private"));
    ASSERT_TRUE(clickObject(std::string(kForm) + "LeftPanel/EntryBet"));
    // Empties the field of up to six characters, so that the 0 typed next is not added to an older
    // bet.
    for (int i = 0; i < 6; ++i) key(SDLK_BACKSPACE);
    type("0");
    key(SDLK_RETURN);
    // Read before the table is created, to be compared later with the server's table, the link and
    // Bob's team.
    const std::string team1 =
        e->find(std::string(kForm) + "LeftPanel/Team1")->getComponent<engine::InputField>()->text();
    ASSERT_TRUE(clickObject(std::string(kForm) + "RightPanel/Create"));

    // The server has the table: the invite dialog opens.
    ASSERT_TRUE(runUntilReal(
        [&] { return ui()->IsDoInviteDialogActive && das.utidt && das.utidt->size() == 38; }, 20))
        << server->log();
    // A copy, since this id is the key for the link and both store queries long after the window
    // may have moved on.
    const std::string utidt = *das.utidt;
    const json mine = postJson(server->base() + "/pBoard", {{"ddupit", das.ddupit.value_or("")}});
    ASSERT_TRUE(mine["tables"].contains(utidt)) << mine.dump();
    const json& table = mine["tables"][utidt];
    EXPECT_EQ(table["rules"], "CUSTOM");
    EXPECT_EQ(table["maxpoints"], "150");
    EXPECT_EQ(table["team1"], team1);
    // The default is true, so a reply without the flag fails instead of passing as private.
    EXPECT_FALSE(table["perms"].value("publica", true));

    // The partner's link, copied through the clipboard, followed elsewhere.
    ASSERT_TRUE(clickObject(std::string(kInvite) + "Player3Link"));
    const std::string link = w->backend->clipboard();
    // Seats in the link count from zero: the dialog's third player is seat 2, the same index as in
    // driver->seats below.
    EXPECT_EQ(link, server->base() + "/pInvitation?tid=" + utidt + "&seat=2&team=" + team1);
    dominod::test::OnlineClient bob(*server, "Bob",
                                    {"--link", link, "--games", "1", "--wait1", "0.02", "--trace"});
    ASSERT_TRUE(
        runUntilReal([&] { return driver->seats.size() == 4 && driver->seats[2] == "Bob"; }, 30))
        << (bob.out() + bob.err());
    const json after = postJson(server->base() + "/pBoard", {{"ddupit", das.ddupit.value_or("")}});
    for (const auto& [id, p] : after["players"].items())
        if (p.value("name", "") == "Bob") {
            EXPECT_EQ(p.value("team", ""), team1) << after.dump();
        }
    EXPECT_EQ(*e->textAt(std::string(kInvite) + "TableImage/playerPLabel3/Avatar Text playerP"),
              "Bob");

    // The opponents' seats go to the computer, from the dialog, each
    // arrival's notice answered first.
    for (const char* robot : {"Player2Robot", "Player4Robot"}) {
        // A notice left open would satisfy the wait below at once, before the computer player had
        // arrived.
        dismissNotices();
        ASSERT_TRUE(clickObject(std::string(kInvite) + robot));
        ASSERT_TRUE(runUntilReal([&] { return ui()->IsNotificationDialogActive; }, 10))
            << robot << " brought no notice of the computer player\n"
            << server->log();
        EXPECT_NE(e->textAt("/Canvas/NotificationDialog/Message")->find("CPU"), std::string::npos);
    }
    dismissNotices();
    const bool played = runUntilReal(
        [&] {
            // Set again before each frame, so the local seat goes on playing by itself even if
            // something switches it off during the game.
            driver->SetLocalAutoPlay(true);
            return end.over;
        },
        240);
    ASSERT_TRUE(played) << "state " << das.state << "\n"
                        << (bob.out() + bob.err()) << server->log();
    EXPECT_FALSE(ui()->IsDoInviteDialogActive) << "four seated: the dialog is closed";
    EXPECT_GT(std::max(end.totals[0], end.totals[1]), 150);
    // Bob was started for one game, so his process should end by itself; a negative value is taken
    // as still running.
    ASSERT_TRUE(runUntilReal([&] { return bob.exited() >= 0; }, 60)) << (bob.out() + bob.err());
    EXPECT_EQ(bob.exited(), 0) << (bob.out() + bob.err());

    // What the server recorded: the table's rules and the game under them.
    ASSERT_EQ(server->terminate(), 0);
    // The server has stopped by this point, so the store is read after its last write.
    const fs::path store = server->dataDir() / "dominod.sqlite";
    const auto tables =
        query(store, "SELECT rules, maxpoints, is_public FROM tables WHERE id = ?", utidt);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0][0], "CUSTOM");
    EXPECT_EQ(tables[0][1], "150");
    EXPECT_EQ(tables[0][2], "0");
    const auto games =
        query(store, "SELECT points1, points2, transcript FROM games WHERE table_id = ?", utidt);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_GT(std::max(std::stoi(games[0][0]), std::stoi(games[0][1])), 150);
    // Each round won by emptying a hand is worth the losers' pips alone.
    std::istringstream lines(games[0][2]);
    std::string text;
    // The tiles still held by each seat: filled by a deal, reduced by each play and counted when a
    // round ends. It is empty until the first deal, hence the size checks.
    std::vector<std::vector<std::string>> hands;
    int checked = 0;
    bool ruled = false;
    while (std::getline(lines, text)) {
        const json ev = json::parse(text, nullptr, false);
        if (!ev.is_object()) continue;
        const std::string kind = ev.value("event", "");
        if (kind == "game") {
            ruled = true;
            EXPECT_EQ(ev["rule"].value("maxPoints", 0), 150);
            EXPECT_FALSE(ev["rule"].value("accOwnPoints", true));
        } else if (kind == "deal") {
            hands = ev["hands"].get<std::vector<std::vector<std::string>>>();
        } else if (kind == "play" && hands.size() == 4) {
            auto& hand = hands[ev.value("seat", 0)];
            // Matches the exact text, so a tile must be written in a play as it was in the deal;
            // otherwise it would stay in the hand and raise the count.
            std::erase(hand, ev.value("tile", std::string()));
        } else if (kind == "round" && !ev.value("blocked", true) && hands.size() == 4) {
            const int winner = ev.value("winner", -1);
            ASSERT_GE(winner, 0);
            int losers = 0;
            // Partners sit at seats of equal parity. If seat 2 wins while seat 1 holds 6-4 and
            // seat 3 holds 0-3, the round is worth 10 + 3 = 13, and whatever seat 0 holds is left
            // out.
            for (int seat = 0; seat < 4; ++seat)
                if (seat % 2 != winner % 2)
                    for (const auto& tile : hands[seat]) losers += pips(tile);
            EXPECT_EQ(ev.value("points", -1), losers) << text;
            ++checked;
        }
    }
    EXPECT_TRUE(ruled) << games[0][2];
    // Without a round won outright, the points check above would never have run and the test would
    // pass having proved nothing.
    EXPECT_GT(checked, 0) << games[0][2];
}

}  // namespace
}  // namespace domino::testing

#endif  // DOMINOD_PATH && DOMINO_PATH
