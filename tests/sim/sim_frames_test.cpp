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
    const std::vector<std::string> args = {"--games", "1", "--seed", "5", "--rules", "UN"};
    const SimSummary inProcess = run(args), stepped = run(args, /*everyFrame=*/true);
    // Every frame of 0.1 s stepped: as many frames as tenths of a second.
    EXPECT_NEAR(static_cast<double>(stepped.frames), stepped.simulatedSeconds * 10, 1.0);
    // Skipping: the same game in far fewer frames.
    EXPECT_GT(inProcess.frames, 0u);
    EXPECT_LT(inProcess.frames * 4, stepped.frames);
    // The same game as the first at a table seeded for it: the same frames.
    const SimSummary atOneTable = run({"--games", "1", "--seed", std::to_string(simGameSeed(5, 1)),
                                       "--rules", "UN", "--one-table"});
    EXPECT_EQ(atOneTable.frames, inProcess.frames);
    const std::string shown = formatSimSummary(inProcess);
    EXPECT_NE(shown.find("frames run: " + std::to_string(inProcess.frames) + " ("),
              std::string::npos)
        << shown;
}

}  // namespace
}  // namespace domino
