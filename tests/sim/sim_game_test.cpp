// Whole solo games through the real table driver, checked against the
// referee of tests/support/referee.h that replays the transcript.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/referee.h"
#include "platform/data_dir.h"
#include "sim/sim_options.h"
#include "sim/solo_sim.h"

namespace domino {
namespace {

using nlohmann::json;
using testing::Referee;

// A folder of this test's own: other runs of the same tests may be going on.
std::filesystem::path freshDir(const std::string& name) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("domino-sim-test-" + name + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct RuleCase {
    const char* name;
    std::vector<std::string> args;
};

// Names the case in test listings, which would otherwise show its bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeGames : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WholeGames, EveryGameEndsAboveTheTargetUnderTheRules) {
    namespace fs = std::filesystem;
    const fs::path dir = freshDir(GetParam().name);
    const fs::path transcript = dir / "t.jsonl";

    std::vector<std::string> args = {"--games",      "20",
                                     "--seed",       "3",
                                     "--transcript", transcript.string(),
                                     "--data-dir",   (dir / "data").string()};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parseSimOptions(args, options, error)) << error;
    SimSummary summary;
    std::ostringstream progress;
    ASSERT_TRUE(runSoloSimulation(options, progress, summary, error)) << error;

    ASSERT_EQ(summary.games, 20);
    ASSERT_EQ(summary.results.size(), 20u);
    for (const SimGameResult& r : summary.results)
        EXPECT_GT(std::max(r.total0, r.total1), r.maxPoints);
    EXPECT_EQ(summary.winsTeam0 + summary.winsTeam1, 20);
    // One progress line per game.
    const std::string lines = progress.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 20);

    std::ifstream in(transcript);
    Referee ref;
    ref.replay(in);
    EXPECT_EQ(ref.games, 20);
    EXPECT_EQ(ref.rounds, summary.rounds);
    EXPECT_EQ(ref.blocked, summary.blockedRounds);
    for (const auto& f : ref.faults) ADD_FAILURE() << f;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    RuleSets, WholeGames,
    ::testing::Values(RuleCase{"FID", {"--rules", "FID"}}, RuleCase{"MX", {"--rules", "MX"}},
                      RuleCase{"VE", {"--rules", "VE"}}, RuleCase{"CO", {"--rules", "CO"}},
                      RuleCase{"UN", {"--rules", "UN", "--level", "1"}},
                      RuleCase{"levels", {"--rules", "FID", "--levels", "2,0"}},
                      RuleCase{"oneTable", {"--rules", "MX", "--one-table"}},
                      RuleCase{
                          "CUSTOM",
                          {"--rules", "CUSTOM", "--custom",
                           R"({"maxPoints":60,"accOwnPoints":false,"force66OnFirstMatch":true,)"
                           R"("winOnTie":true,"firstTeamWins":true,"RoundRobinStart":false})"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WholeGames, SameSeedSameTranscript) {
    namespace fs = std::filesystem;
    const fs::path dir = freshDir("seed");
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path t = dir / ("t" + std::to_string(i) + ".jsonl");
        SimOptions options;
        std::string error;
        ASSERT_TRUE(parseSimOptions({"--games", "2", "--seed", "11", "--transcript", t.string()},
                                    options, error));
        SimSummary summary;
        std::ostringstream progress;
        ASSERT_TRUE(runSoloSimulation(options, progress, summary, error)) << error;
        std::ifstream in(t);
        std::stringstream ss;
        ss << in.rdbuf();
        texts[i] = ss.str();
    }
    EXPECT_FALSE(texts[0].empty());
    // The solo wallet carries over between runs in one process; the moves do not.
    auto moves = [](const std::string& s) {
        std::string out;
        std::istringstream in(s);
        std::string line;
        while (std::getline(in, line))
            if (line.find("\"event\":\"play\"") != std::string::npos) out += line + "\n";
        return out;
    };
    EXPECT_EQ(moves(texts[0]), moves(texts[1]));
    fs::remove_all(dir);
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Plays a run and returns its transcript; `everyFrame` steps every frame
// of the simulated clock instead of skipping the idle ones.
std::string transcriptOf(const std::vector<std::string>& extra, SimSummary* out = nullptr,
                         bool everyFrame = false) {
    const std::filesystem::path dir = freshDir("run");
    const auto t = dir / "t.jsonl";
    std::vector<std::string> args = {"--transcript", t.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    SimOptions options;
    std::string error;
    EXPECT_TRUE(parseSimOptions(args, options, error)) << error;
    if (everyFrame) options.skipIdleFrames = false;
    SimSummary summary;
    std::ostringstream progress;
    EXPECT_TRUE(runSoloSimulation(options, progress, summary, error)) << error;
    if (out) *out = summary;
    std::string text = readAll(t);
    std::filesystem::remove_all(dir);
    return text;
}

TEST(WholeGames, TheGamesAreTheSameWhateverTheNumberOfJobs) {
    SimSummary one, three;
    const std::string a = transcriptOf({"--games", "5", "--seed", "9", "--jobs", "1"}, &one);
    const std::string b = transcriptOf({"--games", "5", "--seed", "9", "--jobs", "3"}, &three);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(one.rounds, three.rounds);
    EXPECT_EQ(one.finalOfflineCoins, three.finalOfflineCoins);
    // A game played after others in the same process takes the time it
    // takes as the first (the board's slides start where they did).
    EXPECT_NEAR(one.simulatedSeconds, three.simulatedSeconds, 1e-6 * three.simulatedSeconds);
    // Each game is the first game of a table seeded for it.
    const std::string third =
        transcriptOf({"--games", "1", "--one-table", "--seed", std::to_string(simGameSeed(9, 3))});
    auto events = [](const std::string& text, int game) {
        std::string out, line;
        std::istringstream in(text);
        const std::string tag = "\"game\":" + std::to_string(game) + ",";
        while (std::getline(in, line))
            if (line.find(tag) != std::string::npos &&
                line.find("\"event\":\"game\"") == std::string::npos &&
                line.find("offline_coins_balance") == std::string::npos)
                out += line.substr(line.find(",\"", line.find(tag))) + "\n";
        return out;
    };
    EXPECT_FALSE(events(third, 1).empty());
    EXPECT_EQ(events(a, 3), events(third, 1));
}

// The first two games played one after another at one table, the events of
// each line but the game lines (the guest's name in the results made plain),
// as FNV-1a 64. The sums were taken of transcripts written with every frame
// stepped (the clock not skipping idle time), with the same options; the
// table's own changes to play (not the clock's) are what may change them.
uint64_t eventsChecksum(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    std::istringstream in(text);
    std::string line, local;
    while (std::getline(in, line)) {
        const json e = json::parse(line);
        if (e["event"] == "game") {
            local = e["players"][0];
            continue;
        }
        const std::string mine = "\"last_winner\":" + json(local).dump();
        if (auto at = line.find(mine); at != std::string::npos)
            line.replace(at, mine.size(), "\"last_winner\":\"P0\"");
        for (unsigned char c : line + "\n") {
            h ^= c;
            h *= 0x100000001b3ULL;
        }
    }
    return h;
}

TEST(WholeGames, TheClockThatSkipsIdleTimePlaysTheGamesItPlayedBefore) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        uint64_t checksum;
    } cases[] = {
        {"FID", {"--rules", "FID"}, 0x63faffe2fc1ca35aULL},
        {"UN", {"--rules", "UN"}, 0x1d6dd5ee79db0117ULL},
        {"CUSTOM",
         {"--rules", "CUSTOM", "--custom",
          R"({"maxPoints":150,"accOwnPoints":false,"force66OnFirstMatch":true,"firstTeamWins":true})"},
         0xab9cec79739e3750ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--games", "2", "--seed", "1", "--one-table"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(eventsChecksum(transcriptOf(args)), c.checksum);
    }
}

// Skipping the frames in which only the pieces move, the turn clock ticks or
// a computer seat waits for its move must change neither the games nor
// their simulated length: every wait and every motion ends on the frame it
// ends on when every frame runs.
TEST(WholeGames, SkippingIdleFramesKeepsTheGamesAndTheirSimulatedTime) {
    const std::vector<std::string> cases[] = {
        {"--games", "1", "--seed", "1", "--rules", "FID"},
        {"--games", "2", "--seed", "4", "--rules", "UN", "--one-table"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[5]);
        SimSummary skipping, stepping;
        const std::string a = transcriptOf(args, &skipping);
        const std::string b = transcriptOf(args, &stepping, /*everyFrame=*/true);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b);
        EXPECT_GT(skipping.simulatedSeconds, 60.0);
        EXPECT_NEAR(skipping.simulatedSeconds, stepping.simulatedSeconds, 1e-6);
    }
}

// A run in a throwaway folder drops its profile writes, and only while it
// lasts: what the process writes afterwards is written.
TEST(WholeGames, ARunInAThrowawayFolderLeavesLaterWritesAlone) {
    transcriptOf({"--games", "1", "--seed", "2", "--rules", "UN", "--one-table"});
    const std::filesystem::path dir = freshDir("after");
    writeFileAtomically(dir / "kept.txt", {'o', 'k'});
    EXPECT_TRUE(std::filesystem::exists(dir / "kept.txt"));
    std::filesystem::remove_all(dir);
}

TEST(WholeGames, SharesComeWithTheirNinetyFivePercentInterval) {
    struct Case {
        int wins, n;
        double share, low, high;
    } cases[] = {
        {50, 100, 0.5, 0.4038, 0.5962},     {0, 10, 0.0, 0.0, 0.2775}, {10, 10, 1.0, 0.7225, 1.0},
        {7000, 10000, 0.7, 0.6909, 0.7089}, {0, 0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const Share s = shareWithInterval(c.wins, c.n);
        EXPECT_NEAR(s.share, c.share, 1e-9) << c.wins << "/" << c.n;
        EXPECT_NEAR(s.low, c.low, 1e-4) << c.wins << "/" << c.n;
        EXPECT_NEAR(s.high, c.high, 1e-4) << c.wins << "/" << c.n;
    }
}

TEST(WholeGames, TheGameLineRecordsBothLevelsAndTheSummaryTheirShares) {
    SimSummary summary;
    const std::string text =
        transcriptOf({"--games", "4", "--seed", "2", "--levels", "1,0", "--jobs", "2"}, &summary);
    std::istringstream in(text);
    std::string line;
    int games = 0;
    while (std::getline(in, line)) {
        const json e = json::parse(line);
        if (e["event"] != "game") continue;
        ++games;
        EXPECT_EQ(e["levels"], json::array({1, 0}));
    }
    EXPECT_EQ(games, 4);
    const std::string shown = formatSimSummary(summary);
    EXPECT_NE(shown.find("games won " + summary.teams[0] + " (level 1): "), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("rounds won " + summary.teams[1] + " (level 0): "), std::string::npos)
        << shown;
    EXPECT_EQ(summary.roundsWonTeam0 + summary.roundsWonTeam1 <= summary.rounds, true);
}

TEST(WholeGames, TheSoloWalletIsKeptInTheProfileBetweenRuns) {
    const std::filesystem::path dir = freshDir("wallet");
    auto run = [&](int games, const char* seed) {
        SimOptions options;
        std::string error;
        EXPECT_TRUE(parseSimOptions(
            {"--games", std::to_string(games), "--seed", seed, "--data-dir", dir.string()}, options,
            error));
        SimSummary summary;
        std::ostringstream progress;
        EXPECT_TRUE(runSoloSimulation(options, progress, summary, error)) << error;
        return summary;
    };
    const SimSummary first = run(2, "4");
    EXPECT_NE(first.finalOfflineCoins, first.initialOfflineCoins);
    const SimSummary second = run(1, "5");
    EXPECT_EQ(second.initialOfflineCoins, first.finalOfflineCoins);
    const SimSummary third = run(1, "6");
    EXPECT_EQ(third.initialOfflineCoins, second.finalOfflineCoins);
    std::filesystem::remove_all(dir);
}

TEST(WholeGames, ADataFolderThatCannotBeMadeIsRefusedWithAMessage) {
    const std::filesystem::path dir = freshDir("nofolder");
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "a-file";
    std::ofstream(file) << "not a folder";
    for (const std::filesystem::path& bad : {file, file / "below"}) {
        SCOPED_TRACE(bad.string());
        SimOptions options;
        std::string error;
        ASSERT_TRUE(parseSimOptions({"--games", "1", "--data-dir", bad.string()}, options, error));
        SimSummary summary;
        std::ostringstream progress;
        EXPECT_FALSE(runSoloSimulation(options, progress, summary, error));
        EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
        EXPECT_EQ(summary.games, 0);
    }
    std::filesystem::remove_all(dir);
}

// The processes this one started that are still there.
std::vector<pid_t> childrenOfThisProcess() {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (command) state ppid ...: the command may hold spaces.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == ::getpid() && state != "Z")
            out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

TEST(WholeGames, AGameProcessKilledMidRunEndsTheRunWithItsGame) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parseSimOptions({"--games", "100", "--jobs", "2"}, options, error)) << error;
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        // The first worker found is killed, whatever it is doing.
        for (int i = 0; i < 5000 && !killed; ++i) {
            for (pid_t pid : childrenOfThisProcess())
                if (::kill(pid, SIGKILL) == 0) {
                    killed = true;
                    break;
                }
            if (!killed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    SimSummary summary;
    std::ostringstream progress;
    const bool ok = runSoloSimulation(options, progress, summary, error);
    killer.join();
    ASSERT_TRUE(killed);
    EXPECT_FALSE(ok);
    EXPECT_LT(summary.games, 100);
    // Told by the game it was playing (or was to be given).
    EXPECT_EQ(error.rfind("game ", 0), 0u) << error;
    EXPECT_TRUE(error.find("signal 9") != std::string::npos ||
                error.find("is gone") != std::string::npos)
        << error;
    // No worker is left behind.
    EXPECT_TRUE(childrenOfThisProcess().empty());
}

}  // namespace
}  // namespace domino
