// scripts/play.sh as a newcomer runs it, on the binaries already built: it
// starts a local dominod, the lobby lists that server's tables, and the
// server stops when the client exits.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/dominod_process.h"
#include "platform/engine/picture.h"

namespace domino {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string output;
};

Outcome run(const std::string& command) {
    Outcome r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Pixels within a few steps of `c`.
int pixelsLike(const engine::Picture& p, engine::Rgba8 c) {
    int n = 0;
    for (int y = 0; y < p.height(); y += 2)
        for (int x = 0; x < p.width(); x += 2) {
            const engine::Rgba8 q = p.pixel(x, y);
            n += std::abs(q.r - c.r) < 12 && std::abs(q.g - c.g) < 12 && std::abs(q.b - c.b) < 12;
        }
    return n;
}

TEST(PlayScript, StartsALocalServerWhoseTablesTheLobbyLists) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    const fs::path home = dominod::test::freshDir();
    const fs::path shot = home / "lobby.png";
    const std::string command =
        "cd " DOMINO_SOURCE_DIR
        " && env -u DOMINO_DATA_DIR -u DOMINO_SERVER_HOST "
        "SDL_AUDIODRIVER=dummy DOMINO_SKIP_BUILD=1 DOMINO_BIN_DIR=" DOMINO_BINARY_DIR
        "/apps XDG_DATA_HOME=" +
        home.string() + " HOME=" + home.string() +
        " timeout 120 bash scripts/play.sh --scene Table --screenshot " + shot.string() +
        " --after-shown /Canvas/TableScroll/Content/GameObjectTableElemet --after 1";
    const Outcome r = run(command);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("local game server on 127.0.0.1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("screenshot of Table"), std::string::npos) << r.output;

    // The server kept its data under the user's data folder and is gone.
    const fs::path server = home / "domino" / "server";
    EXPECT_TRUE(fs::exists(server / "dominod.log"));
    EXPECT_FALSE(fs::exists(server / "ports.json")) << "the server did not stop";

    // The list holds the server's tables, waiting for players: their Play
    // buttons show (the computers' table may be on the next page).
    std::ifstream in(shot, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const engine::Picture picture = engine::Picture::decode(bytes);
    ASSERT_GT(picture.width(), 0);
    EXPECT_GT(pixelsLike(picture, {31, 140, 64, 255}), 2 * 300) << "no Play buttons in " << shot;
}

}  // namespace
}  // namespace domino
