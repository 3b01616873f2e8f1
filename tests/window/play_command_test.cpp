// The domino program itself, started as a child process: its screenshot of
// the demo table, and how it behaves without a display.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/engine/picture.h"
#include "window_fixture.h"

namespace domino {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// The game opens on the sign-in scene, whose tests are its own: these runs
// start on the table unless they name a scene or play the demo.
Outcome run(std::string arguments, const std::string& environment = "") {
    if (arguments.find("--scene") == std::string::npos &&
        arguments.find("--demo") == std::string::npos && arguments.rfind("--", 0) == 0 &&
        arguments.find("--version") == std::string::npos)
        arguments = "--scene Table " + arguments;
    std::string command =
        environment + " " + DOMINO_BINARY_DIR + "/apps/domino " + arguments + " 2>&1";
    Outcome r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::filesystem::path scratch(const std::string& name) {
    auto dir = std::filesystem::path(DOMINO_BINARY_DIR) / "test-data" / "window";
    std::filesystem::create_directories(dir);
    return dir / name;
}

engine::Picture readPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return engine::Picture::decode(bytes);
}

// The share of pixels in the box (fractions of the picture) for which `test` holds.
template <class Test>
double share(const engine::Picture& p, double x0, double y0, double x1, double y1, Test test) {
    int hits = 0, all = 0;
    for (int y = static_cast<int>(y0 * p.height()); y < static_cast<int>(y1 * p.height()); y += 2)
        for (int x = static_cast<int>(x0 * p.width()); x < static_cast<int>(x1 * p.width());
             x += 2) {
            ++all;
            hits += test(p.pixel(x, y)) ? 1 : 0;
        }
    return all ? static_cast<double>(hits) / all : 0;
}

bool matGreen(engine::Rgba8 c) {
    return c.g > 140 && c.r < 90 && c.b < 90;
}
bool bright(engine::Rgba8 c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

TEST(PlayCommand, WithoutADisplayItSaysSoAndPointsToHeadless) {
    // Asked for X11, and left to SDL, which would otherwise fall back to a
    // driver that draws nowhere.
    for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11",
                            "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"}) {
        Outcome r = run("--quit-after 1", env);
        EXPECT_EQ(r.exitCode, 1) << env << ": " << r.output;
        EXPECT_NE(r.output.find("window cannot open"), std::string::npos)
            << env << ": " << r.output;
        EXPECT_NE(r.output.find("--headless"), std::string::npos) << env << ": " << r.output;
    }
}

TEST(PlayCommand, HeadlessRunsWithoutAWindowAndBadOptionsAreRefused) {
    Outcome ok = run("--headless --demo --quit-after 2", "env -u DISPLAY");
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    struct Case {
        const char* args;
        const char* says;
    };
    const Case refused[] = {
        {"--after", "needs"},
        {"--after soon", "number of seconds"},
        {"--after -3", "number of seconds"},
        {"--size 12x", "WIDTHxHEIGHT"},
        {"--size 100000x100", "WIDTHxHEIGHT"},
        {"--headless --screenshot x.png", "needs the window"},
        {"--frobnicate", "unknown option"},
        {"--after-shown", "needs"},
        {"--press /Canvas/GameButton", "go with --screenshot"},
    };
    for (const auto& c : refused) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
    }
}

TEST(PlayCommand, TheDemoLeavesThePlayersProfileAlone) {
    // Without a data folder named, the player's own would be used.
    auto home = scratch("demo-home");
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    std::string env = "env -u DOMINO_DATA_DIR XDG_DATA_HOME=" + home.string();
    Outcome demo = run("--headless --demo --quit-after 30", env);
    ASSERT_EQ(demo.exitCode, 0) << demo.output;
    EXPECT_FALSE(std::filesystem::exists(home / "domino" / "profile.dat"));
    // A player's own run does keep its profile there.
    Outcome own = run("--headless --scene Table --quit-after 5", env);
    ASSERT_EQ(own.exitCode, 0) << own.output;
    EXPECT_TRUE(std::filesystem::exists(home / "domino" / "profile.dat"));
}

TEST(PlayCommand, TheDemoScreenshotShowsTheMatTheLocalHandAndText) {
    if (!testing::displayNamed()) GTEST_SKIP() << "no display";
    auto file = scratch("demo.png");
    std::filesystem::remove(file);
    // Nine seconds in, the hands are dealt and the first piece is not laid.
    Outcome r = run("--demo --screenshot " + file.string() + " --after 9", "SDL_AUDIODRIVER=dummy");
    if (r.exitCode == 1 && r.output.find("window cannot open") != std::string::npos)
        GTEST_SKIP() << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    engine::Picture p = readPng(file);
    ASSERT_EQ(p.width(), 1280);
    ASSERT_EQ(p.height(), 720);
    // the table area, the middle of the screen, is the green mat
    EXPECT_GT(share(p, 0.3, 0.3, 0.7, 0.6, matGreen), 0.8);
    // texts of the bar along the top are drawn
    EXPECT_GT(share(p, 0.0, 0.0, 1.0, 0.08, bright), 0.002);
    // and along the bottom, right of the current player's picture, there is
    // nothing but text: the table's name and "Next" are white
    EXPECT_GT(share(p, 0.06, 0.945, 1.0, 0.99, bright), 0.003);

    // The local hand along the near edge: ivory faces side by side, seven
    // of them, with pips on them (faces, not backs).
    const int y0 = static_cast<int>(0.80 * p.height()), y1 = static_cast<int>(0.90 * p.height());
    auto ivory = [](engine::Rgba8 c) { return c.r > 170 && c.g > 170 && c.b > 150; };
    std::vector<bool> piece(p.width());
    for (int x = 0; x < p.width(); ++x) {
        int n = 0;
        for (int y = y0; y < y1; ++y) n += ivory(p.pixel(x, y)) ? 1 : 0;
        piece[x] = n >= (y1 - y0) * 2 / 5;
    }
    int first = -1, last = -1, narrowest = p.width();
    for (int x = 0; x < p.width();) {
        if (!piece[x]) {
            ++x;
            continue;
        }
        int start = x;
        while (x < p.width() && piece[x]) ++x;
        if (x - start < 8) continue;  // a sliver, not a piece
        if (first < 0) first = start;
        last = x;
        narrowest = std::min(narrowest, x - start);
    }
    ASSERT_GE(first, 0) << "no hand along the near edge";
    double pieces = static_cast<double>(last - first) / narrowest;
    EXPECT_GT(pieces, 6.3);
    EXPECT_LT(pieces, 8.0);
    int pips = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = first; x < last; ++x) {
            engine::Rgba8 c = p.pixel(x, y);
            pips += (c.r < 90 && c.g < 90 && c.b < 90) ? 1 : 0;
        }
    EXPECT_GT(pips, 60);
}

TEST(PlayCommand, VersionIsPrinted) {
    for (const char* args : {"--version", "-V"}) {
        Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 0) << args << ": " << r.output;
        EXPECT_EQ(r.output.rfind("domino ", 0), 0u) << args << ": " << r.output;
        EXPECT_NE(r.output.find('.'), std::string::npos) << args << ": " << r.output;
    }
}

TEST(PlayCommand, APressShowsWhatItLeadsToAndAPressOnNothingFails) {
    if (!testing::displayNamed()) GTEST_SKIP() << "no display";
    const std::string env = "SDL_AUDIODRIVER=dummy";
    Outcome missing = run(
        "--screenshot " + scratch("nothing.png").string() + " --press /Canvas/RankBar/NoSuchButton",
        env);
    if (missing.exitCode == 1 && missing.output.find("window cannot open") != std::string::npos)
        GTEST_SKIP() << missing.output;
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("nothing to press at /Canvas/RankBar/NoSuchButton"),
              std::string::npos)
        << missing.output;
    EXPECT_FALSE(std::filesystem::exists(scratch("nothing.png")));

    // The lobby five seconds in, and the Solo button pressed with the
    // default --after: the shot is taken three seconds after the press.
    auto lobby = scratch("lobby.png"), solo = scratch("solo.png");
    Outcome a = run("--screenshot " + lobby.string() + " --after 5", env);
    ASSERT_EQ(a.exitCode, 0) << a.output;
    Outcome b =
        run("--screenshot " + solo.string() + " --press '/Canvas/RankBar/Solo Button'", env);
    ASSERT_EQ(b.exitCode, 0) << b.output;
    EXPECT_NE(b.output.find("pressed /Canvas/RankBar/Solo Button"), std::string::npos) << b.output;
    const engine::Picture before = readPng(lobby), after = readPng(solo);
    ASSERT_EQ(before.width(), after.width());
    ASSERT_EQ(before.height(), after.height());
    int changed = 0, all = 0;
    for (int y = 0; y < after.height(); y += 4)
        for (int x = 0; x < after.width(); x += 4) {
            const engine::Rgba8 p = before.pixel(x, y), q = after.pixel(x, y);
            ++all;
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60;
        }
    // Solo play shows its table: much of the picture is not the lobby's.
    EXPECT_GT(static_cast<double>(changed) / all, 0.05) << changed << " of " << all;
}

}  // namespace
}  // namespace domino
