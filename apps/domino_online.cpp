// "domino online": the client at an online table without a window, the
// computer playing the local seat (src/sim/online_client.h).
#include <cstdio>
#include <iostream>

#include "apps/domino_commands.h"
#include "profile/server_address.h"
#include "sim/online_client.h"

namespace {

// Plays at an online table from the terminal, splitting the arguments between two parsers.
// runOnline lets takeConfigOption pick out the options it knows, gathers the rest for
// parseOnlineOptions and hands the result to runOnlineClient, whose return value becomes the exit
// code. A bad option ends the command with 2 before the client starts.
int runOnline(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::printf("%s%s", domino::onlineUsage(), domino::configOptionsHelp());
            return 0;
        }
        std::string error;
        if (domino::takeConfigOption(args, i, error)) {
            if (!error.empty()) {
                std::fprintf(stderr, "domino online: %s (see domino online --help)\n",
                             error.c_str());
                return 2;
            }
            // takeConfigOption leaves i on the next unread argument, so this offsets the loop's
            // ++i; without it the argument after a config option would be skipped.
            --i;
            continue;
        }
        rest.push_back(args[i]);
    }
    domino::OnlineOptions o;
    std::string error;
    if (!domino::parseOnlineOptions(rest, o, error)) {
        std::fprintf(stderr, "domino online: %s (see domino online --help)\n", error.c_str());
        return 2;
    }
    return domino::runOnlineClient(o, std::cout, std::cerr);
}

const domino::app::DominoCommand command{"online", "play at an online table without a window",
                                         runOnline};

}  // namespace
