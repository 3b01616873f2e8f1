// "domino play" (the default command): starts the client.
#include <cstdio>

#include "apps/domino_commands.h"

namespace {
int runPlay(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("usage: domino [--headless]\n\nStarts the game client.\n");
            return 0;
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
