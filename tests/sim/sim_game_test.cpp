// Whole solo games through the real table driver, checked against the
// referee of tests/support/referee.h that replays the transcript.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/referee.h"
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

}  // namespace
}  // namespace domino
