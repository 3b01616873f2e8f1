// "domino sim": plays whole solo games headless with the computer player in
// every seat and prints a summary (and, if asked, a transcript of every move).
#include <cstdio>
#include <iostream>

#include "apps/domino_commands.h"
#include "sim/sim_options.h"
#include "sim/solo_sim.h"

namespace {

int runSim(const std::vector<std::string>& args) {
    domino::SimOptions options;
    std::string error;
    if (!domino::parseSimOptions(args, options, error)) {
        std::fprintf(stderr, "domino sim: %s (see domino sim --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(domino::simUsage().c_str(), stdout);
        return 0;
    }
    domino::SimSummary summary;
    if (!domino::runSoloSimulation(options, std::cout, summary, error)) {
        std::fprintf(stderr, "domino sim: %s\n", error.c_str());
        return 1;
    }
    std::fputs(domino::formatSimSummary(summary).c_str(), stdout);
    return 0;
}

const domino::app::DominoCommand command{"sim", "play whole solo games headless (computer only)",
                                         runSim};

}  // namespace
