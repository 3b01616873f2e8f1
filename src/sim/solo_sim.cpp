#include "sim/solo_sim.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "table/game_controller.h"
#include "table/table_layout.h"
#include "table/table_observer.h"
#include "sim/transcript.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "scenes/art/register_art.h"
#include "scenes/table_objects.h"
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
    SimObserver(TranscriptWriter& out, SimSummary& summary) : out_(out), summary_(summary) {}

    GameController* table = nullptr;
    std::string rulesKey;
    Rule rule;
    int level = 2;
    int game = 0;
    int round = 0;
    bool gameOver = false;

    void onGameStart() override {
        game += 1;
        round = 0;
        gameOver = false;
        out_.game(game, rulesKey, rule, level, table->wholeG->players, table->wholeG->teams);
    }
    void onDeal(const std::vector<std::vector<std::string>>& hands) override {
        round += 1;
        out_.deal(game, round, hands);
    }
    void onLead(int seat) override { out_.lead(game, round, seat); }
    void onPlay(int seat, const std::string& tile, const std::string& end,
                const std::vector<std::string>& hand, int l, int r) override {
        out_.play(game, round, seat, tile, end, hand, l, r);
    }
    void onPass(int seat, const std::vector<std::string>& hand, int l, int r) override {
        out_.pass(game, round, seat, hand, l, r);
    }
    void onRound(int winner, const std::string& lastWinner, bool blocked, int points,
                 const std::string& team, int total0, int total1) override {
        summary_.rounds += 1;
        if (blocked) summary_.blockedRounds += 1;
        out_.round(game, round, winner, lastWinner, blocked, points, team, total0, total1,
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
        summary_.results.push_back(r);
        summary_.games += 1;
        if (zapato) summary_.zapatos += 1;
        const auto& teams = table->wholeG->teams;
        if (!teams.empty() && winnerTeam == teams[0])
            summary_.winsTeam0 += 1;
        else
            summary_.winsTeam1 += 1;
        out_.gameover(game, winnerTeam, zapato, total0, total1, table->das->offline_coins_balance);
    }

  private:
    TranscriptWriter& out_;
    SimSummary& summary_;
};

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

bool runSoloSimulation(const SimOptions& options, std::ostream& progress, SimSummary& summary,
                       std::string& error) {
    namespace fs = std::filesystem;
    const auto wallStart = std::chrono::steady_clock::now();
    summary = SimSummary{};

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
    // A throwaway folder need not wait for the disk on every profile write.
    setDurableWrites(!ownDataDir);
    struct Cleanup {
        fs::path dir;
        bool remove;
        ~Cleanup() {
            setDurableWrites(true);
            setDataDirOverride({});
            std::error_code e;
            if (remove) fs::remove_all(dir, e);
        }
    } cleanup{dataDir, ownDataDir};

    TranscriptWriter transcript;
    if (!options.transcript.empty() && !transcript.open(options.transcript, error)) return false;

    engine::EngineOptions eo;
    eo.backend = std::make_unique<engine::HeadlessBackend>();
    eo.clock = engine::makeSimulatedClock(kSimStep, options.skipIdleFrames);
    eo.seed = options.seed;
    engine::Engine engine(std::move(eo));

    // The player's profile of this data folder, read afresh for every run.
    DasController::Instance = nullptr;
    DasController& holder = DasController::ensureInstance();
    ClientConfig& das = holder.das;
    das.rules = options.rules;
    if (options.custom) das.customRules = *options.custom;
    das.online = false;
    das.ads_enabled = 0;
    summary.initialOfflineCoins = das.offline_coins_balance;

    registerTableBehaviours();
    registerInterfaceBehaviours();
    // The game's own pictures and sounds: without them every piece made
    // would look its pictures and sounds up among the asset files.
    art::registerArt(engine.resources());
    art::registerSounds(engine.resources());
    registerTableTemplates(engine.resources());
    if (!engine.loadScene("Table")) {
        error = "the table scene could not be loaded";
        return false;
    }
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
    GameController* table = driver ? driver->getComponent<GameController>() : nullptr;
    if (!table) {
        error = "the table scene has no table driver";
        return false;
    }
    table->finalScoreShot = false;
    SimObserver observer(transcript, summary);
    observer.table = table;
    observer.rulesKey = options.rules;
    observer.level = options.level;
    table->observer = &observer;

    // The table opens in the lobby; then the player picks solo play.
    engine.runUntil([&] { return !table->waiting; }, 30);
    table->enterSoloMode();
    table->wholeG->strategyLevel = options.level;
    if (const Rule* r = table->wholeG->Rules.find(options.rules)) observer.rule = *r;
    summary.teams = table->wholeG->teams;

    for (int g = 1; g <= options.games; ++g) {
        // The player presses the game button once it shows; a table without
        // the interface is told directly.
        auto offered = [&] {
            return table->nextGameOffered && (!table->UIPanel || engine.find(kGameButton));
        };
        if (!engine.runUntil(offered, 60)) {
            error = "the table never offered game " + std::to_string(g);
            return false;
        }
        if (table->UIPanel) {
            table->nextGameOffered = false;
            engine.press(kGameButton);
        } else {
            table->pressGameButton();
        }
        const double started = engine.time();
        if (!engine.runUntil([&] { return observer.game == g && observer.gameOver; },
                             maxGameSeconds(observer.rule.maxPoints))) {
            error = "game " + std::to_string(g) + " did not end after " +
                    std::to_string(static_cast<int>(engine.time() - started)) +
                    " simulated seconds";
            return false;
        }
        const SimGameResult& r = summary.results.back();
        char line[200];
        std::snprintf(line, sizeof line, "game %d/%d: %s %d - %d %s, %d rounds%s\n", g,
                      options.games, summary.teams.size() > 0 ? summary.teams[0].c_str() : "",
                      r.total0, r.total1, summary.teams.size() > 1 ? summary.teams[1].c_str() : "",
                      r.rounds, r.zapato ? ", zapato" : "");
        progress << line << std::flush;
    }
    transcript.flush();
    // The rank bar saves the solo wallet when it next looks at it; the last
    // game's coins must not wait for a frame that never comes.
    holder.saveProfile();
    summary.simulatedSeconds = engine.time();
    summary.finalOfflineCoins = das.offline_coins_balance;
    summary.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    summary.maxRssKb = maxRssKb();
    return true;
}

std::string formatSimSummary(const SimSummary& s) {
    char buf[600];
    const double gps = s.wallSeconds > 0 ? s.games / s.wallSeconds : 0;
    std::snprintf(buf, sizeof buf,
                  "games: %d\nrounds: %d\nwins %s: %d\nwins %s: %d\nzapatos: %d\n"
                  "blocked rounds: %d\nsimulated time: %.1f s\nwall time: %.3f s\n"
                  "games per wall second: %.2f\nmax RSS: %ld kB\n",
                  s.games, s.rounds, s.teams.size() > 0 ? s.teams[0].c_str() : "team 0",
                  s.winsTeam0, s.teams.size() > 1 ? s.teams[1].c_str() : "team 1", s.winsTeam1,
                  s.zapatos, s.blockedRounds, s.simulatedSeconds, s.wallSeconds, gps, s.maxRssKb);
    return buf;
}

}  // namespace domino
