// An online game in the real window: a dominod on loopback with a fresh
// data folder, the window client opening a private table whose game is
// short (50 points, a round or two), three `domino online` clients taking
// the other seats. The window's player moves only by taps on its fitting
// pieces (and an arrow when a piece fits both ends) and answers the notices
// as a player does; every round it saw must be the one the server recorded.
#include <chrono>
#include <cstdio>
#include <functional>

#include "../support/headless_client.h"
#include "../support/recorded_rounds.h"
#include "game/round_rules.h"
#include "profile/server_address.h"
#include "sdl_events.h"
#include "sim/online_seat.h"
#include "sim/sim_options.h"
#include "table/table_observer.h"
#include "table_fixture.h"

namespace domino::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using dominod::test::RoundView;

// Each round the window's table finished, as it showed it.
class RoundsSeen : public TableObserver {
  public:
    GameController* table = nullptr;
    std::vector<RoundView> rounds;
    bool gameOver = false;

    void onRound(int, const std::string& lastWinner, bool blocked, int points,
                 const std::string& team, int, int) override {
        RoundView v;
        v.line = lineInPlayOrder(*table->wholeG, *table->G);
        v.points = points;
        v.team = team;
        v.blocked = blocked;
        v.winner = blocked ? "" : lastWinner;
        rounds.push_back(v);
    }
    void onGameOver(const std::string&, bool, int, int) override { gameOver = true; }
};

// The tiles a seat played in a table's recorded games.
int playsOfSeat(dominod::Store& store, const std::string& table, int seat) {
    int n = 0;
    for (const dominod::GameRow& g : store.games(table)) {
        std::istringstream lines(g.transcript);
        std::string text;
        while (std::getline(lines, text)) {
            const nlohmann::json e = nlohmann::json::parse(text, nullptr, false);
            n += e.is_object() && e.value("event", "") == "play" && e.value("seat", -1) == seat;
        }
    }
    return n;
}

class OnlineWindowTest : public WindowTableTest {
  protected:
    OnlineWindowTest() { realClock = true; }

    // Only taps move the window's seat: the server's turn clock is long.
    void beforeTable() override {
        server = std::make_unique<dominod::test::Dominod>(
            dominod::test::freshDir(),
            std::vector<std::string>{"--guests-play", "--computer-pacing", "0", "--leave-pause",
                                     "0", "--message-rate", "2000", "--turn-time", "600000"});
    }
    void SetUp() override {
        WindowTableTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The seat takes the server's address when it sits down. The lobby
        // has started without one, so it keeps its own table list closed:
        // the seat goes to the table directly, as `--demo --online` does.
        for (auto [member, value] : {std::pair<const char*, std::string>{"host", "127.0.0.1"},
                                     {"proto", "http://"},
                                     {"port", std::to_string(server->httpPort())},
                                     {"wsproto", "ws://"},
                                     {"wsport", std::to_string(server->wsPort())}})
            setServerAddressOverride(member, value);
        // Taps need no drawing; the software renderer would slow every frame.
        w->backend->setDrawing(false);
        seen.table = driver;
        driver->observer = &seen;
    }
    void TearDown() override {
        seats.clear();
        if (driver) driver->observer = nullptr;
        WindowTableTest::TearDown();
        server.reset();
        clearServerAddressOverrides();
    }

    // One frame of the window. Its local turn clock ticks at the window's
    // short base delay and would move the seat for the player within a
    // second: it is held long, so only taps move it.
    void frame() {
        if (driver->wholeG) driver->wholeG->Timer = 1000000;
        e->runFrame();
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const auto until = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (!done()) {
            if (Clock::now() > until) return false;
            frame();
        }
        return true;
    }
    // A left-button click as SDL delivers it (the press in one frame, the
    // release in the next), the turn clock held in both.
    void tap(engine::Vec2 screen) {
        pushMouse(*w->backend, screen, SDL_MOUSEMOTION);
        pushMouse(*w->backend, screen, SDL_MOUSEBUTTONDOWN);
        frame();
        pushMouse(*w->backend, screen, SDL_MOUSEBUTTONUP);
        frame();
    }
    // The local pieces that fit an end (any piece on an empty table: the
    // rules may still ask for one of them).
    std::vector<TileController*> fittingPieces() {
        const RoundControl& g = *driver->G;
        std::vector<TileController*> fit;
        for (TileController* t : driver->handPieces(0)) {
            if (t->placed) continue;
            const int a = t->GetLValue(), b = t->GetRValue();
            if (g.TileCount == 0 || a == g.LValue || b == g.LValue || a == g.RValue ||
                b == g.RValue)
                fit.push_back(t);
        }
        return fit;
    }
    // The local player's pieces on the line (a placed piece leaves the hand).
    int localPlaced() {
        int n = 0;
        for (TileController* t : e->findObjectsOfType<TileController>())
            n += t->placed && t->GetOwner() == driver->GetPlayer(0) ? 1 : 0;
        return n;
    }
    bool shown(const char* tag) {
        engine::GameObject* o = e->findWithTag(tag);
        return o && o->activeInHierarchy();
    }
    // A notice over the table (a player joined, ...) is answered as a
    // player answers it: its first answer, else its background. Panels
    // slide into place only while the window draws, and this one draws
    // nothing, so the answer is pressed as a tap on it would press it.
    bool answerNotice() {
        UIController* ui = driver->UIPanel;
        if (!ui || !ui->IsNotificationDialogActive) return false;
        engine::GameObject* answer = ui->NotificationButton1;
        engine::GameObject* target =
            answer && answer->activeSelf() ? answer : ui->NotificationPanel;
        auto* button = target ? target->getComponent<engine::Button>() : nullptr;
        if (button) button->click();
        frame();
        ++notices;
        return true;
    }
    // Why no tap placed a piece: where each fitting piece is and what a tap
    // there reaches.
    std::string missedTaps() {
        std::ostringstream why;
        for (TileController* t : fittingPieces()) {
            const engine::Vec2 p = screenPointOf(t->gameObject());
            engine::GameObject* at = e->objectAt(p);
            why << t->gameObject().tag() << " at (" << p.x << ", " << p.y << ") reaches "
                << (at ? at->name() : std::string("nothing")) << "\n";
        }
        return why.str();
    }

    std::unique_ptr<dominod::test::Dominod> server;
    std::vector<std::unique_ptr<dominod::test::Client>> seats;
    RoundsSeen seen;
    int notices = 0;
};

TEST_F(OnlineWindowTest, EveryRoundPlayedByTapsIsTheRoundTheServerRecorded) {
    OnlineOptions o;
    o.name = "wina";
    o.table = "Corta";
    o.rules = "CUSTOM";
    std::string error;
    ASSERT_TRUE(
        ruleOptions(o.rules, std::string(R"({"maxPoints":50,"winOnTie":true})"), o.custom, error))
        << error;
    o.wait1 = 0.02;
    OnlineSeat* seat = addOnlineSeat(*e, o, false);
    ASSERT_TRUE(runUntil([&] { return seat->asked(); }, 30));
    ASSERT_EQ(seat->failure, "");
    ASSERT_TRUE(
        runUntil([&] { return driver->das->utidt && driver->das->utidt->size() == 38; }, 20))
        << "the server named no table; " << server->log();
    const std::string table = *driver->das->utidt;
    const char* names[] = {"bob", "cid", "dee"};
    for (int k = 0; k < 3; ++k)
        seats.push_back(std::make_unique<dominod::test::Client>(
            *server, names[k],
            std::vector<std::string>{"--join", table, "--seat", std::to_string(k + 1)}));

    // The hands are dealt once the table is full.
    ASSERT_TRUE(runUntil(
        [&] {
            answerNotice();
            return driver->das->state >= 2 || seen.gameOver;
        },
        30))
        << "no hand came; state " << driver->das->state << ", labels "
        << driver->PlayerLabels.size() << ", players " << driver->wholeG->players.size()
        << ", connected " << driver->connected() << ", notice open "
        << driver->UIPanel->IsNotificationDialogActive << "\n"
        << server->log();
    int placedByTaps = 0, arrows = 0;
    Clock::time_point emptyHandSince{};
    const auto until = Clock::now() + std::chrono::seconds(180);
    while (!seen.gameOver && Clock::now() < until) {
        frame();
        if (answerNotice() || !localTurn()) continue;
        // The local turn with no piece in the local hand: the round was
        // never dealt here (nothing to tap, and the table cannot pass).
        if (driver->handPieces(0).empty() && driver->G->TileCount > 0) {
            if (emptyHandSince == Clock::time_point{}) emptyHandSince = Clock::now();
            ASSERT_LT(Clock::now() - emptyHandSince, std::chrono::seconds(10))
                << "the local turn opened with no piece in the local hand; " << seats[0]->out();
            continue;
        }
        emptyHandSince = {};
        const std::vector<TileController*> fit = fittingPieces();
        if (fit.empty()) continue;  // the table passes for the seat by itself
        // The piece lies once the move went out; a piece fitting both
        // ends waits for an arrow first. A refused tap (the piece shakes)
        // is tried again, as a player would, for a few seconds.
        const int before = localPlaced();
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (localPlaced() == before && localTurn() && Clock::now() < giveUp &&
               !driver->UIPanel->IsNotificationDialogActive) {
            for (TileController* t : fittingPieces()) {
                tap(screenPointOf(t->gameObject()));
                runUntil([&] { return localPlaced() > before || shown("LeftArrow"); }, 1);
                if (localPlaced() == before && shown("LeftArrow")) {
                    tap(centreOf(*e->findWithTag("LeftArrow")));
                    ++arrows;
                    runUntil([&] { return localPlaced() > before; }, 1);
                }
                if (localPlaced() > before || !localTurn()) break;
            }
        }
        if (localPlaced() > before) ++placedByTaps;
        // A notice that came up meanwhile took the taps: answer it and try again.
        if (driver->UIPanel->IsNotificationDialogActive) continue;
        ASSERT_TRUE(localPlaced() > before || !localTurn())
            << "no tap on the " << fit.size() << " fitting pieces placed one:\n"
            << missedTaps();
    }
    ASSERT_TRUE(seen.gameOver) << "the game did not end; " << seen.rounds.size() << " rounds seen; "
                               << "state " << driver->das->state << ", next "
                               << driver->G->NextPlayer << ", lit " << driver->G->IsHighLighted
                               << ", auto " << driver->GetLocalAutoPlay() << ", continue "
                               << driver->Continue << ", tiles " << driver->G->TileCount
                               << ", hand " << driver->handPieces(0).size() << ", notices "
                               << notices << " (open "
                               << driver->UIPanel->IsNotificationDialogActive << "); "
                               << seats[0]->out() << "\n"
                               << server->log();
    EXPECT_GT(placedByTaps, 0) << "the window's player never moved";
    std::printf("rounds %zu, pieces placed by taps %d, arrows %d, notices answered %d\n",
                seen.rounds.size(), placedByTaps, arrows, notices);
    // The three others leave once the game is over (the window's table goes
    // on answering the server meanwhile); the server, stopped, has written
    // all it holds.
    for (auto& s : seats) {
        int rc = -1;
        runUntil(
            [&] {
                answerNotice();
                return (rc = s->wait(0.001)) != -1;
            },
            60);
        EXPECT_EQ(rc, 0) << s->name() << ":\n" << s->out() << s->err() << "\n" << server->log();
    }
    EXPECT_EQ(server->terminate(), 0);
    auto store = dominod::openSqliteStore(server->dataDir() / "dominod.sqlite");
    const std::vector<RoundView> recorded = dominod::test::serverRounds(*store, table);
    ASSERT_EQ(recorded.size(), seen.rounds.size()) << server->log();
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        RoundView want = recorded[i];
        // A tied blocked round pays nobody: the team beside its 0 points means nothing.
        if (want.blocked && want.points == 0 && seen.rounds[i].points == 0)
            want.team = seen.rounds[i].team;
        EXPECT_EQ(seen.rounds[i], want) << "round " << i + 1;
    }
    // Every tile of the window's seat (the server's seat 0) went down by a tap.
    EXPECT_EQ(playsOfSeat(*store, table, 0), placedByTaps);
}

}  // namespace
}  // namespace domino::testing
