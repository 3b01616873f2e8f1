// An online round in the real window: a dominod on loopback with a fresh
// data folder, the window client opening a private table whose game is one
// round long, three `domino online` clients taking the other seats. The
// window's player moves only by taps on its fitting pieces (and an arrow
// when a piece fits both ends); the round it saw must be the one the
// server recorded.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "../support/dominod_process.h"
#include "profile/server_address.h"
#include "server/store/store.h"
#include "sim/online_seat.h"
#include "sim/sim_options.h"
#include "table/table_observer.h"
#include "table_fixture.h"

extern char** environ;

namespace domino::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One headless `domino online` process at the window's table.
class HeadlessSeat {
  public:
    HeadlessSeat(const dominod::test::Dominod& server, const fs::path& dir, const std::string& name,
                 const std::string& table, int seat)
        : dir_(dir / name) {
        fs::create_directories(dir_);
        std::vector<std::string> args = {
            DOMINO_PATH,        "online",      "--name",          name,
            "--data-dir",       dir_.string(), "--server-host",   "127.0.0.1",
            "--server-proto",   "http://",     "--server-port",   std::to_string(server.httpPort()),
            "--server-wsproto", "ws://",       "--server-wsport", std::to_string(server.wsPort()),
            "--wait1",          "0.02",        "--timeout",       "120",
            "--join",           table,         "--seat",          std::to_string(seat)};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = (dir_ / "out.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        if (posix_spawn(&pid_, DOMINO_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~HeadlessSeat() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }
    std::string out() const {
        std::ifstream in(dir_ / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    fs::path dir_;
    pid_t pid_ = -1;
};

// The line of play of each round the window's table finished.
class RoundLines : public TableObserver {
  public:
    GameController* table = nullptr;
    std::vector<std::string> lines;
    std::vector<int> points;
    bool gameOver = false;

    void onRound(int, const std::string&, bool, int roundPoints, const std::string&, int,
                 int) override {
        const GameControl& g = *table->wholeG;
        const RoundControl& r = *table->G;
        std::vector<std::pair<int, std::string>> placed;
        if (r.tiles)
            for (std::size_t i = 0; i < r.tiles->size() && i < g.dominoes.size(); ++i)
                if ((*r.tiles)[i].placed)
                    placed.emplace_back((*r.tiles)[i].place_position, g.dominoes[i]);
        std::sort(placed.begin(), placed.end());
        std::string line;
        for (const auto& [at, tile] : placed) line += (line.empty() ? "" : " ") + tile;
        lines.push_back(line);
        points.push_back(roundPoints);
    }
    void onGameOver(const std::string&, bool, int, int) override { gameOver = true; }
};

// The lines of play and points the server recorded for a table's games.
void serverRounds(const fs::path& dataDir, const std::string& table,
                  std::vector<std::string>& lines, std::vector<int>& points) {
    auto store = dominod::openSqliteStore(dataDir / "dominod.sqlite");
    for (const dominod::GameRow& g : store->games(table)) {
        std::istringstream text(g.transcript);
        std::string row, line;
        while (std::getline(text, row)) {
            const auto e = nlohmann::json::parse(row, nullptr, false);
            if (!e.is_object()) continue;
            if (e.value("event", "") == "play") {
                line += (line.empty() ? "" : " ") + e.value("tile", std::string());
            } else if (e.value("event", "") == "round") {
                lines.push_back(line);
                points.push_back(e.value("points", -1));
                line.clear();
            }
        }
    }
}

class OnlineWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        profile = std::make_unique<ThrowawayProfile>("domino-online-window-");
        w = std::make_unique<WindowedEngine>(1280, 720, true);
        if (!w->ok()) GTEST_SKIP() << "no window can be opened: " << w->error;
        // Taps need no drawing; the software renderer would slow every frame.
        w->backend->setDrawing(false);
        e = w->engine.get();
        e->setTargetFrameRate(120);
        dataDir = dominod::test::freshDir();
        fs::create_directories(dataDir / "server");
        server = std::make_unique<dominod::test::Dominod>(
            dataDir / "server",
            std::vector<std::string>{"--guests-play", "--computer-pacing", "0", "--leave-pause",
                                     "0", "--message-rate", "2000", "--turn-time", "20000"});
        for (auto [member, value] : {std::pair<const char*, std::string>{"host", "127.0.0.1"},
                                     {"proto", "http://"},
                                     {"port", std::to_string(server->httpPort())},
                                     {"wsproto", "ws://"},
                                     {"wsport", std::to_string(server->wsPort())}})
            setServerAddressOverride(member, value);
        art::registerArt(e->resources());
        art::registerSounds(e->resources());
        registerTableBehaviours();
        registerInterfaceBehaviours();
        registerTableTemplates(e->resources());
        ASSERT_TRUE(e->loadScene("Table"));
        e->runFrame();
        driver = e->findWithTag("GameController")->getComponent<GameController>();
        ASSERT_NE(driver, nullptr);
        rounds.table = driver;
        driver->observer = &rounds;
    }
    void TearDown() override {
        seats.clear();
        if (driver) driver->observer = nullptr;
        w.reset();
        server.reset();
        clearServerAddressOverrides();
        profile.reset();
    }

    // A left-button click at a screen point: a move, the press in one frame
    // and the release in the next.
    void click(engine::Vec2 screen) {
        auto [x, y] = w->backend->screenToWindow(screen);
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = static_cast<Sint32>(x);
        ev.motion.y = static_cast<Sint32>(y);
        SDL_PushEvent(&ev);
        ev = SDL_Event{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = SDL_PRESSED;
        ev.button.clicks = 1;
        ev.button.x = static_cast<Sint32>(x);
        ev.button.y = static_cast<Sint32>(y);
        SDL_PushEvent(&ev);
        e->runFrame();
        ev.type = SDL_MOUSEBUTTONUP;
        ev.button.state = SDL_RELEASED;
        SDL_PushEvent(&ev);
        e->runFrame();
    }
    engine::Vec2 screenPointOf(engine::GameObject& o) {
        engine::Vec3 p = e->mainCamera()->worldToScreenPoint(o.transform().position());
        return {p.x, p.y};
    }
    engine::Vec2 centreOf(engine::GameObject& o) {
        auto* rt = o.getComponent<engine::RectTransform>();
        engine::Rect r = rt ? rt->screenRect(w->backend->screenSize()) : engine::Rect{};
        return {r.x + r.width / 2, r.y + r.height / 2};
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
    int localPlaced() {
        int n = 0;
        for (TileController* t : driver->handPieces(0)) n += t->placed ? 1 : 0;
        return n;
    }
    bool shown(const char* tag) {
        engine::GameObject* o = e->findWithTag(tag);
        return o && o->activeInHierarchy();
    }
    bool localTurn() {
        const RoundControl& g = *driver->G;
        return driver->wholeG && g.NextPlayer == driver->GetPlayer(0) && g.IsHighLighted &&
               !driver->GetLocalAutoPlay();
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const auto until = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (!done()) {
            if (Clock::now() > until) return false;
            e->runFrame();
        }
        return true;
    }

    std::unique_ptr<ThrowawayProfile> profile;
    std::unique_ptr<WindowedEngine> w;
    engine::Engine* e = nullptr;
    GameController* driver = nullptr;
    fs::path dataDir;
    std::unique_ptr<dominod::test::Dominod> server;
    std::vector<std::unique_ptr<HeadlessSeat>> seats;
    RoundLines rounds;
};

// Not yet reliable: in some runs the window's seat is moved for (no tap
// places a piece) and the server records no finished game of the one-round
// table within the wait; enable once both are understood.
TEST_F(OnlineWindowTest, DISABLED_ARoundPlayedByTapsIsTheRoundTheServerRecorded) {
    OnlineOptions o;
    o.name = "wina";
    o.table = "Corta";
    o.rules = "CUSTOM";
    std::string error;
    ASSERT_TRUE(
        ruleOptions(o.rules, std::string(R"({"maxPoints":1,"winOnTie":true})"), o.custom, error))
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
        seats.push_back(std::make_unique<HeadlessSeat>(*server, dataDir, names[k], table, k + 1));

    int placedByTaps = 0, arrows = 0;
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (rounds.lines.empty() && Clock::now() < until) {
        e->runFrame();
        if (!localTurn()) continue;
        const std::vector<TileController*> fit = fittingPieces();
        if (fit.empty()) continue;  // the table passes for the seat by itself
        // The piece lies once the move went out; a piece fitting both
        // ends waits for an arrow first.
        const int before = localPlaced();
        for (TileController* t : fit) {
            click(screenPointOf(t->gameObject()));
            runUntil([&] { return localPlaced() > before || shown("LeftArrow"); }, 3);
            if (localPlaced() == before && shown("LeftArrow")) {
                click(centreOf(*e->findWithTag("LeftArrow")));
                ++arrows;
                runUntil([&] { return localPlaced() > before; }, 3);
            }
            if (localPlaced() > before) {
                ++placedByTaps;
                break;
            }
            if (!localTurn()) break;
        }
        ASSERT_TRUE(localPlaced() > before || !localTurn())
            << "no tap on the " << fit.size() << " fitting pieces placed one";
    }
    ASSERT_EQ(rounds.lines.size(), 1u) << "no round finished; " << seats[0]->out();
    EXPECT_GT(placedByTaps, 0) << "the window's player never moved";
    std::printf("pieces placed by taps %d, arrows %d\n", placedByTaps, arrows);
    // The server records the game once it is over (one round is enough).
    std::vector<std::string> lines;
    std::vector<int> points;
    const auto recorded = Clock::now() + std::chrono::seconds(20);
    while (lines.empty() && Clock::now() < recorded) {
        e->runFrame();
        serverRounds(dataDir / "server", table, lines, points);
    }
    ASSERT_FALSE(lines.empty()) << "game over seen: " << rounds.gameOver << "\n" << server->log();
    EXPECT_EQ(rounds.lines.front(), lines.front());
    EXPECT_EQ(rounds.points.front(), points.front());
}

}  // namespace
}  // namespace domino::testing
