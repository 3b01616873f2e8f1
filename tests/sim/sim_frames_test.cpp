// The frames a run of domino sim reports: those its games ran, counted the
// same whether the games run at one table or in processes of their own.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sim_options.h"
#include "sim/solo_sim.h"

namespace domino {
namespace {

SimSummary run(const std::vector<std::string>& args, bool everyFrame = false) {
    SimOptions options;
    std::string error;
    EXPECT_TRUE(parseSimOptions(args, options, error)) << error;
    options.skipIdleFrames = !everyFrame;
    SimSummary summary;
    std::ostringstream progress;
    EXPECT_TRUE(runSoloSimulation(options, progress, summary, error)) << error;
    return summary;
}

TEST(SimFrames, TheFramesOfTheGamesAreCountedAndShown) {
    const std::vector<std::string> args = {"--games", "2", "--seed", "5", "--rules", "UN"};
    std::vector<std::string> jobs = args, table = args;
    jobs.insert(jobs.end(), {"--jobs", "2"});
    table.push_back("--one-table");
    const SimSummary inProcesses = run(jobs), stepped = run(jobs, /*everyFrame=*/true);
    // Every frame of 0.1 s stepped: as many frames as tenths of a second.
    EXPECT_NEAR(static_cast<double>(stepped.frames), stepped.simulatedSeconds * 10, 2.0);
    // Skipping: the same games in far fewer frames.
    EXPECT_GT(inProcesses.frames, 0u);
    EXPECT_LT(inProcesses.frames * 4, stepped.frames);
    // At one table the games (each its own first game in a process) differ,
    // but their frames are counted all the same: from each button press on.
    const SimSummary atOneTable = run(table);
    EXPECT_GT(atOneTable.frames, 0u);
    EXPECT_LT(atOneTable.frames * 4, static_cast<uint64_t>(atOneTable.simulatedSeconds * 10));
    const std::string shown = formatSimSummary(inProcesses);
    EXPECT_NE(shown.find("frames run: " + std::to_string(inProcesses.frames) + " ("),
              std::string::npos)
        << shown;
}

}  // namespace
}  // namespace domino
