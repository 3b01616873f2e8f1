// "domino play" (the default command): starts the client.
#include <cstdio>

#include "apps/domino_commands.h"
#include "profile/server_address.h"

namespace {
int runPlay(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a == "--help" || a == "-h") {
            std::printf("usage: domino [--headless] [options]\n\nStarts the game client.\n\n%s",
                        domino::configOptionsHelp());
            return 0;
        }
        std::string error;
        if (domino::takeConfigOption(args, i, error)) {
            if (!error.empty()) {
                std::fprintf(stderr, "domino: %s (see domino play --help)\n", error.c_str());
                return 2;
            }
            --i;  // the loop steps past the option itself
            continue;
        }
        if (a != "--headless") {
            std::fprintf(stderr, "domino: unknown option '%s' (see domino play --help)\n", a.c_str());
            return 2;
        }
    }
    std::printf("domino: the table scene is not built yet; nothing to show.\n");
    return 0;
}

const domino::app::DominoCommand command{"play", "start the game (the default)", runPlay};
}  // namespace
