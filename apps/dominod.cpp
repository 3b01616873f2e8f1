// dominod: the game server and its web API.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf(
                "usage: dominod --data-dir DIR\n\nThe domino game server (WebSocket) and web "
                "API.\n");
            return 0;
        }
    }
    std::fprintf(stderr, "dominod: the server is not built yet\n");
    return 1;
}
