#include "sim/solo_sim.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ai/dominoist.h"
#include "game/transcript.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "scenes/art/register_art.h"
#include "scenes/table_objects.h"
#include "table/game_controller.h"
#include "table/table_layout.h"
#include "table/table_observer.h"
#include "table/tile_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

// The simulated frame: a tenth of a second keeps every wait of the table
// (multiples of half a second) exact while a game runs in few frames.
constexpr double kSimStep = 0.1;
// A game that has not ended after this much simulated time is stuck: a few
// simulated minutes a point of the target (a round takes about three and
// scores a dozen points or more, but a tie nobody wins scores nothing).
double maxGameSeconds(int maxPoints) {
    return 6 * 3600.0 + 180.0 * std::max(maxPoints, 0);
}
constexpr const char* kGameButton = "/Canvas/GameButton";

class SimObserver : public TableObserver {
  public:
    GameController* table = nullptr;
    TranscriptWriter* out = nullptr;
    SimSummary* summary = nullptr;
    std::string rulesKey;
    Rule rule;
    int levels[2] = {2, 2};
    int game = 0;
    int round = 0;
    bool gameOver = false;
    int roundsWon[2] = {0, 0};

    void onGameStart() override {
        game += 1;
        round = 0;
        gameOver = false;
        roundsWon[0] = roundsWon[1] = 0;
        out->game(game, rulesKey, rule, levels, table->wholeG->players, table->wholeG->teams);
    }
    void onDeal(const std::vector<std::vector<std::string>>& hands) override {
        round += 1;
        out->deal(game, round, hands);
    }
    void onLead(int seat) override { out->lead(game, round, seat); }
    void onPlay(int seat, const std::string& tile, const std::string& end,
                const std::vector<std::string>& hand, int l, int r) override {
        out->play(game, round, seat, tile, end, hand, l, r);
    }
    void onPass(int seat, const std::vector<std::string>& hand, int l, int r) override {
        out->pass(game, round, seat, hand, l, r);
    }
    void onRound(int winner, const std::string& lastWinner, bool blocked, int points,
                 const std::string& team, int total0, int total1) override {
        summary->rounds += 1;
        if (blocked) summary->blockedRounds += 1;
        if (winner >= 0) roundsWon[winner % 2] += 1;
        out->round(game, round, winner, lastWinner, blocked, points, team, total0, total1,
                   table->das->offline_coins_balance);
    }
    void onGameOver(const std::string& winnerTeam, bool zapato, int total0, int total1) override {
        gameOver = true;
        SimGameResult r;
        r.winnerTeam = winnerTeam;
        r.zapato = zapato;
        r.total0 = total0;
        r.total1 = total1;
        r.rounds = round;
        r.maxPoints = rule.maxPoints;
        r.roundsWon0 = roundsWon[0];
        r.roundsWon1 = roundsWon[1];
        count(*summary, r, summary->teams);
        out->gameover(game, winnerTeam, zapato, total0, total1, table->das->offline_coins_balance);
    }

    // Adds a finished game to the summary.
    static void count(SimSummary& s, const SimGameResult& r,
                      const std::vector<std::string>& teams) {
        s.results.push_back(r);
        s.games += 1;
        if (r.zapato) s.zapatos += 1;
        if (!teams.empty() && r.winnerTeam == teams[0])
            s.winsTeam0 += 1;
        else
            s.winsTeam1 += 1;
        s.roundsWonTeam0 += r.roundsWon0;
        s.roundsWonTeam1 += r.roundsWon1;
    }
};

}  // namespace

bool loadTableScene(engine::Engine& engine, std::string& error) {
    registerTableBehaviours();
    registerInterfaceBehaviours();
    // The game's own pictures and sounds: without them every piece made
    // would look its pictures and sounds up among the asset files.
    art::registerArt(engine.resources());
    art::registerSounds(engine.resources());
    registerTableTemplates(engine.resources());
    if (engine.loadScene("Table")) return true;
    error = "the table scene could not be loaded";
    return false;
}

namespace {

long maxRssKb(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

// The table once solo play has been chosen: every game starts from here.
class SimTable {
  public:
    bool open(const SimOptions& options, SimSummary& summary, std::string& error) {
        engine::EngineOptions eo;
        eo.backend = std::make_unique<engine::HeadlessBackend>();
        eo.clock = engine::makeSimulatedClock(kSimStep, options.skipIdleFrames);
        eo.seed = options.seed;
        engine_ = std::make_unique<engine::Engine>(std::move(eo));
        engine::Engine& engine = *engine_;

        // The player's profile of this data folder, read afresh for every
        // run; a new guest's name is drawn from the run's seed.
        DasController::Instance = nullptr;
        std::mt19937_64 names(options.seed);
        holder_ = &DasController::ensureInstance([&names](int min, int max) {
            return max <= min ? min : std::uniform_int_distribution<int>(min, max - 1)(names);
        });
        ClientConfig& das = holder_->das;
        das.rules = options.rules;
        if (options.custom) das.customRules = *options.custom;
        das.online = false;
        das.ads_enabled = 0;
        summary.initialOfflineCoins = das.offline_coins_balance;

        if (!loadTableScene(engine, error)) return false;
        engine::GameObject* driver = engine.findWithTag("GameController");
        if (!driver) {
            // A scene without the board: the board and the four hands as the
            // table needs them.
            driver = engine.createObject("Board");
            driver->setTag("GameController");
            driver->addComponent<GameController>();
            for (int s = 0; s < 4; ++s) engine.createObject(handObjectName(s));
        }
        engine.runFrame();
        table_ = driver ? driver->getComponent<GameController>() : nullptr;
        if (!table_) {
            error = "the table scene has no table driver";
            return false;
        }
        table_->finalScoreShot = false;
        observer.table = table_;
        observer.rulesKey = options.rules;
        observer.levels[0] = options.levels[0];
        observer.levels[1] = options.levels[1];
        observer.summary = &summary;
        table_->observer = &observer;

        // The table opens in the lobby; then the player picks solo play.
        engine.runUntil([&] { return !table_->waiting; }, 30);
        table_->enterSoloMode();
        table_->wholeG->strategyLevel = options.levels[0];
        table_->D->seatLevels = {options.levels[0], options.levels[1], options.levels[0],
                                 options.levels[1]};
        if (const Rule* r = table_->wholeG->Rules.find(options.rules)) observer.rule = *r;
        summary.teams = table_->wholeG->teams;
        openingProfile_ = das;
        openingBoard_ = table_->transform().position();
        openingBoardTurn_ = table_->transform().rotation();
        openingDestination_ = table_->destination;
        openingRotation_ = table_->rotation;
        openingGame_ = *table_->wholeG;
        openingRound_ = *table_->G;
        return true;
    }

    // Takes the table back to where it stood before its first game, as far
    // as a game reads it: the pieces a game leaves on the table are made
    // afresh (their making draws from the game's random sequence), the
    // hands' records start empty, the board stands where it stood (its
    // slides' lengths follow from it), the whole game's record forgets the
    // games before (the score tab lists them) and the profile (the solo
    // wallet, the experience) holds what it held. The rest a game sets up
    // again when it starts.
    void clearForNextGame() {
        for (const auto& id : table_->wholeG->dominoes)
            if (TileController* piece = table_->findTile(id))
                engine_->destroy(&piece->gameObject());
        for (int seat = 0; seat < 4; ++seat)
            if (Hand* hand = table_->handOfSeat(seat)) hand->reset();
        table_->transform().setPosition(openingBoard_);
        table_->transform().setRotation(openingBoardTurn_);
        table_->destination = openingDestination_;
        table_->rotation = openingRotation_;
        *table_->wholeG = openingGame_;
        *table_->G = openingRound_;
        holder_->das = openingProfile_;
    }

    // Plays game `g` to its end.
    bool play(int g, std::string& error) {
        engine::Engine& engine = *engine_;
        // The player presses the game button once it shows; a table without
        // the interface is told directly.
        auto offered = [&] {
            return table_->nextGameOffered && (!table_->UIPanel || engine.find(kGameButton));
        };
        if (!engine.runUntil(offered, 60)) {
            error = "the table never offered game " + std::to_string(g);
            return false;
        }
        pressedAtFrame = engine.frameCount();
        pressedAt = engine.time();
        if (table_->UIPanel) {
            table_->nextGameOffered = false;
            engine.press(kGameButton);
        } else {
            table_->pressGameButton();
        }
        const double started = engine.time();
        if (!engine.runUntil([&] { return observer.game == g && observer.gameOver; },
                             maxGameSeconds(observer.rule.maxPoints))) {
            error = "game " + std::to_string(g) + " did not end after " +
                    std::to_string(static_cast<int>(engine.time() - started)) +
                    " simulated seconds";
            return false;
        }
        return true;
    }

    engine::Engine& engine() { return *engine_; }
    DasController& holder() { return *holder_; }
    SimObserver observer;
    // The frame and time at which the last game's button was pressed.
    uint64_t pressedAtFrame = 0;
    double pressedAt = 0;

  private:
    std::unique_ptr<engine::Engine> engine_;
    DasController* holder_ = nullptr;
    GameController* table_ = nullptr;
    ClientConfig openingProfile_;
    engine::Vec3 openingBoard_, openingDestination_;
    engine::Quat openingBoardTurn_, openingRotation_;
    GameControl openingGame_;
    RoundControl openingRound_;
};

std::string clockText(double seconds) {
    const long s = std::lround(std::max(seconds, 0.0));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

// The progress line of a finished game.
class Progress {
  public:
    Progress(std::ostream& out, int games) : out_(out), games_(games) {}
    void game(int g, const SimGameResult& r, const std::vector<std::string>& teams) {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double rate = wall > 0 ? g / wall : 0;
        char line[300];
        std::snprintf(line, sizeof line,
                      "game %d/%d: %s %d - %d %s, %d rounds%s [%d done, %.1f games/s, %s left]\n",
                      g, games_, teams.size() > 0 ? teams[0].c_str() : "", r.total0, r.total1,
                      teams.size() > 1 ? teams[1].c_str() : "", r.rounds,
                      r.zapato ? ", zapato" : "", g, rate,
                      clockText(rate > 0 ? (games_ - g) / rate : 0).c_str());
        out_ << line << std::flush;
    }

  private:
    std::ostream& out_;
    int games_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// --- games in processes of their own ---------------------------------------------

// What a game's process sends back: a first line of JSON with the result,
// then the game's transcript lines.
struct GameReport {
    bool ok = false;
    std::string error;
    SimGameResult result;
    int rounds = 0, blocked = 0;
    int64_t balance = 0;  // the solo wallet at the game's end
    double seconds = 0;   // simulated
    uint64_t frames = 0;  // run
    std::string transcript;
};

std::string encodeReport(const GameReport& g) {
    nlohmann::json j;
    j["ok"] = g.ok;
    j["error"] = g.error;
    j["winner"] = g.result.winnerTeam;
    j["zapato"] = g.result.zapato;
    j["totals"] = {g.result.total0, g.result.total1};
    j["rounds"] = g.result.rounds;
    j["won"] = {g.result.roundsWon0, g.result.roundsWon1};
    j["max"] = g.result.maxPoints;
    j["blocked"] = g.blocked;
    j["balance"] = g.balance;
    j["seconds"] = g.seconds;
    j["frames"] = g.frames;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n" + g.transcript;
}

bool decodeReport(const std::string& bytes, GameReport& g) {
    const auto nl = bytes.find('\n');
    if (nl == std::string::npos) return false;
    const nlohmann::json j = nlohmann::json::parse(bytes.substr(0, nl), nullptr, false);
    if (!j.is_object()) return false;
    try {
        g.ok = j.at("ok");
        g.error = j.at("error");
        g.result.winnerTeam = j.at("winner");
        g.result.zapato = j.at("zapato");
        g.result.total0 = j.at("totals").at(0);
        g.result.total1 = j.at("totals").at(1);
        g.result.rounds = j.at("rounds");
        g.result.roundsWon0 = j.at("won").at(0);
        g.result.roundsWon1 = j.at("won").at(1);
        g.result.maxPoints = j.at("max");
        g.rounds = g.result.rounds;
        g.blocked = j.at("blocked");
        g.balance = j.at("balance");
        g.seconds = j.at("seconds");
        g.frames = j.at("frames");
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    g.transcript = bytes.substr(nl + 1);
    return true;
}

// Each game starts with the wallet the profile held; in the transcript the
// wallet runs on from game to game as if they had been played one after
// another: `offset` is what the earlier games won or lost.
std::string shiftWallet(const std::string& text, int64_t offset) {
    if (offset == 0) return text;
    static const std::string key = "\"offline_coins_balance\":";
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (auto k = line.rfind(key); k != std::string::npos) {
            const std::size_t at = k + key.size();
            const std::size_t stop = line.find('}', at);
            long long value = 0;
            auto [p, ec] = std::from_chars(line.data() + at, line.data() + stop, value);
            if (ec == std::errc() && p == line.data() + stop)
                line = line.substr(0, at) + std::to_string(value + offset) + line.substr(stop);
        }
        out += line;
        if (end < text.size()) out += '\n';
        from = end + 1;
    }
    return out;
}

// Sends all of `bytes` to `fd`; false when the other end is gone.
bool sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A report travels as its length (eight bytes) and its bytes.
std::string framed(const std::string& bytes) {
    uint64_t n = bytes.size();
    std::string out(reinterpret_cast<const char*>(&n), sizeof n);
    return out + bytes;
}

// Takes the first whole report off `buffer` into `report`; false while
// none is whole yet.
bool takeFramed(std::string& buffer, std::string& report) {
    uint64_t n = 0;
    if (buffer.size() < sizeof n) return false;
    std::memcpy(&n, buffer.data(), sizeof n);
    if (buffer.size() - sizeof n < n) return false;
    report = buffer.substr(sizeof n, n);
    buffer.erase(0, sizeof n + n);
    return true;
}

// A worker: a process forked from the opened table that plays the games the
// parent names on `commands` (a game number each, 0 to stop) one after
// another and sends each game's report to `reports`. Each game starts from
// the table as it stood when the worker was forked (SimTable::clearForNextGame),
// so a game's transcript and simulated time are those of a process of its
// own, whichever worker plays it and whatever it played before. Its frames
// may be a few fewer (about 4 of 2,000 a FID game): the seat labels, which
// slide in when solo play is chosen, already stand in place.
[[noreturn]] void workInChild(SimTable& t, const SimOptions& options, int commands, int reports) {
    namespace fs = std::filesystem;
    // The games' profile writes go to a folder of their own.
    std::string tmpl = (fs::temp_directory_path() / "domino-sim-game-XXXXXX").string();
    const bool ownDir = mkdtemp(tmpl.data()) != nullptr;
    if (ownDir) setDataDirOverride(tmpl);
    // The folder goes unread: the games' profile writes are dropped.
    setWritesKept(false);

    const std::vector<std::string> teams = t.observer.summary->teams;
    bool first = true;
    // What each game's process waited, from the fresh table to its button.
    uint64_t waitFrames = 0;
    double waitSeconds = 0;
    int exitCode = 0;
    for (;;) {
        int32_t g = 0;
        ssize_t n = 0;
        do n = ::read(commands, &g, sizeof g);
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(sizeof g) || g <= 0) break;

        if (!first) t.clearForNextGame();
        GameReport report;
        SimSummary counts;
        counts.teams = teams;
        std::ostringstream text;
        TranscriptWriter writer(text);
        t.observer.out = &writer;
        t.observer.summary = &counts;
        t.observer.game = g - 1;
        t.engine().random().setSeed(simGameSeed(options.seed, g));
        const double started = t.engine().time();
        const uint64_t framesBefore = t.engine().frameCount();
        report.ok = t.play(g, report.error);
        if (first) {
            waitFrames = t.pressedAtFrame - framesBefore;
            waitSeconds = t.pressedAt - started;
            first = false;
        }
        report.frames = waitFrames + (t.engine().frameCount() - t.pressedAtFrame);
        report.seconds = waitSeconds + (t.engine().time() - t.pressedAt);
        if (report.ok && !counts.results.empty()) report.result = counts.results.back();
        report.blocked = counts.blockedRounds;
        report.balance = t.holder().das.offline_coins_balance;
        report.transcript = text.str();
        if (!sendAll(reports, framed(encodeReport(report))) || !report.ok) {
            exitCode = 1;
            break;
        }
    }
    ::close(reports);
    std::error_code ec;
    if (ownDir) fs::remove_all(tmpl, ec);
    _exit(exitCode);
}

struct Worker {
    pid_t pid = -1;
    int commands = -1;  // the game numbers it is to play
    int reports = -1;   // its reports
    int game = 0;       // the game it plays, 0 when idle
    std::string bytes;
};

bool playInProcesses(SimTable& t, const SimOptions& options, TranscriptWriter& transcript,
                     Progress& progress, SimSummary& summary, std::string& error) {
    const int jobs = std::max(1, std::min(options.jobs, options.games));
    std::vector<Worker> workers;
    std::map<int, GameReport> finished;
    int next = 1, toWrite = 1;
    int64_t walletShift = 0;
    auto stopAll = [&] {
        for (Worker& w : workers) {
            ::close(w.commands);
            if (w.reports >= 0) ::close(w.reports);
            if (w.pid < 0) continue;
            ::kill(w.pid, SIGKILL);
            ::waitpid(w.pid, nullptr, 0);
        }
        workers.clear();
    };
    auto fail = [&](std::string message) {
        stopAll();
        error = std::move(message);
        return false;
    };
    // A worker whose end of the command pipe is gone must not kill us.
    struct IgnorePipe {
        struct sigaction old {};
        IgnorePipe() {
            struct sigaction ign {};
            ign.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ign, &old);
        }
        ~IgnorePipe() { ::sigaction(SIGPIPE, &old, nullptr); }
    } ignorePipe;

    for (int i = 0; i < jobs; ++i) {
        int commands[2], reports[2];
        if (::pipe(commands) != 0)
            return fail(std::string("cannot make a pipe: ") + std::strerror(errno));
        if (::pipe(reports) != 0) {
            ::close(commands[0]);
            ::close(commands[1]);
            return fail(std::string("cannot make a pipe: ") + std::strerror(errno));
        }
        transcript.flush();
        std::cout.flush();
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) {
            for (int fd : {commands[0], commands[1], reports[0], reports[1]}) ::close(fd);
            return fail(std::string("cannot start a game process: ") + std::strerror(errno));
        }
        if (pid == 0) {
            ::close(commands[1]);
            ::close(reports[0]);
            for (Worker& w : workers) {
                ::close(w.commands);
                ::close(w.reports);
            }
            workInChild(t, options, commands[0], reports[1]);
        }
        ::close(commands[0]);
        ::close(reports[1]);
        workers.push_back({pid, commands[1], reports[0], 0, {}});
    }

    // Gives an idle worker the next game; false when it cannot be told.
    auto give = [&](Worker& w) {
        if (next > options.games) return true;
        const int32_t g = next;
        if (!sendAll(w.commands, std::string(reinterpret_cast<const char*>(&g), sizeof g)))
            return false;
        w.game = next++;
        return true;
    };
    for (Worker& w : workers)
        if (!give(w)) return fail("game " + std::to_string(next) + ": its process is gone");

    while (toWrite <= options.games) {
        std::vector<pollfd> polls;
        for (const Worker& w : workers) polls.push_back({w.reports, POLLIN, 0});
        if (std::none_of(workers.begin(), workers.end(),
                         [](const Worker& w) { return w.reports >= 0; }))
            return fail("game " + std::to_string(toWrite) + ": no game process is left");
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("cannot wait for the games: ") + std::strerror(errno));
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = workers[i];
            char buf[65536];
            const ssize_t n = ::read(w.reports, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                int status = 0;
                ::waitpid(w.pid, &status, 0);
                ::close(w.reports);
                w.reports = -1;  // no longer polled
                w.pid = -1;
                // Gone idle, with no game left to give it: the others go on.
                if (w.game == 0) continue;
                // Gone before it reported the game it played.
                const int g = w.game;
                return fail(WIFSIGNALED(status)
                                ? "game " + std::to_string(g) + ": its process ended with signal " +
                                      std::to_string(WTERMSIG(status))
                                : "game " + std::to_string(g) + ": its process sent no result");
            }
            w.bytes.append(buf, static_cast<std::size_t>(n));
            std::string bytes;
            while (takeFramed(w.bytes, bytes)) {
                GameReport report;
                const int g = w.game;
                if (!decodeReport(bytes, report))
                    return fail("game " + std::to_string(g) + ": its process sent no result");
                if (!report.ok) return fail(report.error);
                finished[g] = std::move(report);
                w.game = 0;
                if (!give(w)) return fail("game " + std::to_string(next) + ": its process is gone");
            }
        }
        // What is finished goes out in game order.
        for (auto it = finished.find(toWrite); it != finished.end(); it = finished.find(toWrite)) {
            GameReport& g = it->second;
            transcript.raw(shiftWallet(g.transcript, walletShift));
            walletShift += g.balance - summary.initialOfflineCoins;
            summary.rounds += g.rounds;
            summary.blockedRounds += g.blocked;
            summary.simulatedSeconds += g.seconds;
            summary.frames += g.frames;
            SimObserver::count(summary, g.result, summary.teams);
            progress.game(toWrite, g.result, summary.teams);
            finished.erase(it);
            ++toWrite;
        }
    }
    // Every game is in: the workers are told to stop and waited for.
    for (Worker& w : workers) {
        const int32_t stop = 0;
        sendAll(w.commands, std::string(reinterpret_cast<const char*>(&stop), sizeof stop));
        ::close(w.commands);
        if (w.reports >= 0) ::close(w.reports);
        if (w.pid >= 0) ::waitpid(w.pid, nullptr, 0);
    }
    workers.clear();
    summary.finalOfflineCoins = summary.initialOfflineCoins + walletShift;
    return true;
}

}  // namespace

uint64_t simGameSeed(uint64_t seed, int game) {
    // splitmix64 of the seed and the game's number: neighbouring seeds and
    // games give unrelated sequences.
    uint64_t z = seed * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(game);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

Share shareWithInterval(int wins, int n) {
    Share s;
    if (n <= 0) return s;
    const double z = 1.959963984540054;  // the normal quantile of 97.5%
    const double p = static_cast<double>(wins) / n;
    const double z2n = z * z / n;
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2n / (4.0 * n)) / (1 + z2n);
    s.share = p;
    s.low = std::max(0.0, centre - half);
    s.high = std::min(1.0, centre + half);
    return s;
}

bool runSoloSimulation(const SimOptions& options, std::ostream& progress, SimSummary& summary,
                       std::string& error) {
    namespace fs = std::filesystem;
    const auto wallStart = std::chrono::steady_clock::now();
    summary = SimSummary{};
    summary.levels[0] = options.levels[0];
    summary.levels[1] = options.levels[1];
    summary.jobs = options.oneTable ? 1 : std::max(1, std::min(options.jobs, options.games));

    // The profile lives in the given folder, or in a folder of our own that
    // is removed afterwards.
    fs::path dataDir = options.dataDir;
    bool ownDataDir = false;
    if (dataDir.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "domino-sim-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            error = "cannot make a temporary data folder";
            return false;
        }
        dataDir = tmpl;
        ownDataDir = true;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir, ec)) {
        error = "cannot make the data folder '" + dataDir.string() + "'";
        return false;
    }
    setDataDirOverride(dataDir);
    // A throwaway folder needs no profile writes at all.
    setWritesKept(!ownDataDir);
    struct Cleanup {
        fs::path dir;
        bool remove;
        ~Cleanup() {
            setWritesKept(true);
            setDataDirOverride({});
            std::error_code e;
            if (remove) fs::remove_all(dir, e);
        }
    } cleanup{dataDir, ownDataDir};

    TranscriptWriter transcript;
    if (!options.transcript.empty() && !transcript.open(options.transcript, error)) return false;

    SimTable t;
    t.observer.out = &transcript;
    if (!t.open(options, summary, error)) return false;
    Progress lines(progress, options.games);
    ClientConfig& das = t.holder().das;

    if (options.oneTable) {
        const double setUp = t.engine().time();
        const uint64_t framesBefore = t.engine().frameCount();
        for (int g = 1; g <= options.games; ++g) {
            if (!t.play(g, error)) return false;
            lines.game(g, summary.results.back(), summary.teams);
        }
        summary.simulatedSeconds = t.engine().time() - setUp;
        summary.frames = t.engine().frameCount() - framesBefore;
        summary.finalOfflineCoins = das.offline_coins_balance;
    } else {
        if (!playInProcesses(t, options, transcript, lines, summary, error)) return false;
        das.offline_coins_balance = summary.finalOfflineCoins;
    }
    transcript.flush();
    // The rank bar saves the solo wallet when it next looks at it; the last
    // game's coins must not wait for a frame that never comes.
    t.holder().saveProfile();
    summary.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    summary.maxRssKb = std::max(maxRssKb(RUSAGE_SELF), maxRssKb(RUSAGE_CHILDREN));
    return true;
}

std::string formatSimSummary(const SimSummary& s) {
    const std::string team0 = s.teams.size() > 0 ? s.teams[0] : "team 0";
    const std::string team1 = s.teams.size() > 1 ? s.teams[1] : "team 1";
    std::string out;
    char buf[300];
    auto add = [&](const char* format, auto... values) {
        std::snprintf(buf, sizeof buf, format, values...);
        out += buf;
    };
    // A share with its 95% interval, in percent.
    auto share = [&](const char* what, const std::string& team, int level, int wins, int n) {
        const Share sh = shareWithInterval(wins, n);
        add("%s %s (level %d): %.1f%% (95%%: %.1f%% to %.1f%%)\n", what, team.c_str(), level,
            100 * sh.share, 100 * sh.low, 100 * sh.high);
    };
    const double gps = s.wallSeconds > 0 ? s.games / s.wallSeconds : 0;
    add("games: %d\nrounds: %d\n", s.games, s.rounds);
    add("wins %s: %d\nwins %s: %d\n", team0.c_str(), s.winsTeam0, team1.c_str(), s.winsTeam1);
    share("games won", team0, s.levels[0], s.winsTeam0, s.games);
    share("games won", team1, s.levels[1], s.winsTeam1, s.games);
    const int decided = s.roundsWonTeam0 + s.roundsWonTeam1;
    share("rounds won", team0, s.levels[0], s.roundsWonTeam0, decided);
    share("rounds won", team1, s.levels[1], s.roundsWonTeam1, decided);
    add("zapatos: %d\nblocked rounds: %d\n", s.zapatos, s.blockedRounds);
    add("simulated time: %.1f s\n", s.simulatedSeconds);
    add("frames run: %llu (%.0f a game)\n", static_cast<unsigned long long>(s.frames),
        s.games > 0 ? static_cast<double>(s.frames) / s.games : 0.0);
    add("wall time: %.3f s\njobs: %d\n", s.wallSeconds, s.jobs);
    add("games per wall second: %.2f\nmax RSS: %ld kB\n", gps, s.maxRssKb);
    return out;
}

}  // namespace domino
