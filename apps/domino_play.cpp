// "domino play" (the default command): starts the client in its window, or
// without one (--headless). --screenshot writes what the window shows after
// --after seconds of game time and exits; --demo plays solo games with the
// computer at the local seat; --demo --online plays at a table of a server;
// --watch follows a public table of the configured server.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "apps/domino_commands.h"
#include "platform/data_dir.h"
#include "platform/engine/engine.h"
#include "profile/das_controller.h"
#include "profile/server_address.h"
#include "scenes/art/register_art.h"
#include "scenes/auth_controller.h"
#include "scenes/demo_player.h"
#include "scenes/dialog_keys.h"
#include "scenes/table_objects.h"
#include "scenes/web_auth_services.h"
#include "sim/online_client.h"
#include "sim/online_seat.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"
#ifdef DOMINO_HAVE_WINDOW
#include "platform/sdl/sdl_backend.h"
#endif

namespace {

// How long a screenshot run waits for the object it counts from.
constexpr double kLongestWait = 3 * 3600.0;
// A control to press that cannot be pressed by then never will be.
constexpr double kLongestPressWait = 60.0;

struct PlayOptions {
    bool headless = false;
    bool demo = false;
    bool watch = false;      // watch a public table of the configured server
    std::string watchTable;  // its name ("": the first with four players)
    std::optional<std::string> screenshot;
    double after = 3.0;
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::optional<double> quitAfter;  // headless: stop after this much game time
    // A screenshot's moment counted from when this object first shows.
    std::string afterShown;
    // An interface control pressed as soon as it can be; --after counts
    // from the press.
    std::string press;
    double pressAfter = 0;  // game time before which the press waits
    std::string scene;
    // --demo --online: the table to sit at, from the `online` command's
    // table options.
    bool online = false;
    std::vector<std::string> onlineArgs;
    domino::OnlineOptions onlineOptions;
};

void usage() {
    std::printf(
        "usage: domino [play] [options]\n\n"
        "Starts the game client.\n\n"
        "  --headless            run without a window (no display, no sound)\n"
        "  --demo                solo mode: the computer plays the local seat, game after game\n"
        "  --online              with --demo: play at a table of the configured server\n"
        "                        instead; takes the table options of `domino online`\n"
        "                        (--name, --table, --rules, --custom, --join, --seat,\n"
        "                        --invite, --entry-bet, --wait1, --link)\n"
        "  --watch               watch the first public table with four players of the\n"
        "                        configured server (--server-host ...); real time\n"
        "  --table NAME          with --watch, the public table of this name\n"
        "  --screenshot FILE.png write what the window shows, then exit\n"
        "  --after SECONDS       game time before the screenshot (default 3)\n"
        "  --after-shown PATH    count --after from when the object at PATH shows\n"
        "  --press PATH          press the control at PATH as soon as the table has started\n"
        "                        and it can be pressed, and count --after from then (it\n"
        "                        must be pressable within 60 s)\n"
        "  --press-after SECONDS press no earlier than this much game time (default 0)\n"
        "  --size WIDTHxHEIGHT   window size in pixels (default 1280x720)\n"
        "  --fullscreen          start in full screen (F11 switches)\n"
        "  --scene NAME          start in this scene (default: Entrance, the sign-in; Table\n"
        "                        with --demo)\n"
        "  --quit-after SECONDS  stop after this much game time\n"
        "%s",
        domino::configOptionsHelp());
}

// The table is past its start-up (or there is none): a press now does what
// it would for the player.
bool tableReady(domino::engine::Engine& engine) {
    domino::engine::GameObject* o = engine.findWithTag("GameController");
    auto* table = o ? o->getComponent<domino::GameController>() : nullptr;
    return !table || (table->started() && !table->waiting);
}

// Parses the options; returns an exit code when the program should stop.
std::optional<int> parse(const std::vector<std::string>& args, PlayOptions& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "domino: %s needs %s\n", a.c_str(), what);
                return std::nullopt;
            }
            return args[++i];
        };
        auto number = [&](const std::string& text, double& out) {
            char* end = nullptr;
            out = std::strtod(text.c_str(), &end);
            return end && *end == '\0' && !text.empty() && out >= 0;
        };
        std::string configError;
        if (domino::takeConfigOption(args, i, configError)) {
            if (!configError.empty()) {
                std::fprintf(stderr, "domino: %s (see domino play --help)\n", configError.c_str());
                return 2;
            }
            --i;  // the loop steps past the option itself
            continue;
        }
        if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--online") {
            o.online = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--screenshot") {
            auto v = value("a file name");
            if (!v) return 2;
            o.screenshot = *v;
        } else if (a == "--after" || a == "--quit-after" || a == "--press-after") {
            auto v = value("a number of seconds");
            double s = 0;
            if (!v || !number(*v, s)) {
                std::fprintf(stderr, "domino: %s takes a number of seconds (0 or more)\n",
                             a.c_str());
                return 2;
            }
            if (a == "--after")
                o.after = s;
            else if (a == "--press-after")
                o.pressAfter = s;
            else
                o.quitAfter = s;
        } else if (a == "--size") {
            auto v = value("WIDTHxHEIGHT");
            int w = 0, h = 0;
            char extra = 0;
            if (!v || std::sscanf(v->c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 320 ||
                h < 180 || w > 8192 || h > 8192) {
                std::fprintf(stderr, "domino: --size takes WIDTHxHEIGHT, e.g. 1280x720\n");
                return 2;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--after-shown" || a == "--press") {
            auto v = value("an object path");
            if (!v) return 2;
            (a == "--press" ? o.press : o.afterShown) = *v;
        } else if (a == "--scene") {
            auto v = value("a scene name");
            if (!v) return 2;
            o.scene = *v;
        } else {
            // The online table's options, or a mistake (told below).
            o.onlineArgs.push_back(a);
        }
    }
    // Watching takes one table option of its own: the table's name.
    if (o.watch && !o.online && !o.onlineArgs.empty() && o.onlineArgs.front() == "--table") {
        if (o.onlineArgs.size() < 2) {
            std::fprintf(stderr, "domino: --table needs a table name\n");
            return 2;
        }
        o.watchTable = o.onlineArgs[1];
        o.onlineArgs.erase(o.onlineArgs.begin(), o.onlineArgs.begin() + 2);
    }
    if (o.online) {
        std::string error;
        if (!o.demo) {
            std::fprintf(stderr, "domino: --online goes with --demo\n");
            return 2;
        }
        if (!domino::parseOnlineOptions(o.onlineArgs, o.onlineOptions, error)) {
            std::fprintf(stderr, "domino: %s (see domino play --help)\n", error.c_str());
            return 2;
        }
        if (!domino::serverHostConfigured()) {
            std::fprintf(stderr, "domino: --online needs a server (--server-host and the ports)\n");
            return 2;
        }
    } else if (!o.onlineArgs.empty()) {
        std::fprintf(stderr, "domino: unknown option '%s' (see domino play --help)\n",
                     o.onlineArgs.front().c_str());
        return 2;
    }
    if ((!o.afterShown.empty() || !o.press.empty()) && !o.screenshot) {
        std::fprintf(stderr, "domino: --after-shown and --press go with --screenshot\n");
        return 2;
    }
    if (!o.watchTable.empty() && !o.watch) {
        std::fprintf(stderr, "domino: --table goes with --watch\n");
        return 2;
    }
    if (o.watch && o.demo) {
        std::fprintf(stderr, "domino: --watch and --demo do not go together\n");
        return 2;
    }
    if (o.watch && !domino::serverHostConfigured()) {
        std::fprintf(stderr, "domino: --watch needs a server (--server-host and its ports)\n");
        return 2;
    }
    if (o.headless && o.screenshot) {
        std::fprintf(stderr, "domino: --screenshot needs the window (drop --headless)\n");
        return 2;
    }
    return std::nullopt;
}

int run(const PlayOptions& o) {
    using namespace domino;
    engine::EngineOptions eo;
    // An online or watched table keeps the server's time: its clock is the
    // real one.
    bool simulated = (o.headless || o.screenshot.has_value()) && !o.online && !o.watch;
#ifdef DOMINO_HAVE_WINDOW
    sdl::SdlBackend* window = nullptr;
    if (!o.headless) {
        std::string error;
        sdl::WindowOptions wo;
        wo.width = o.width;
        wo.height = o.height;
        wo.fullscreen = o.fullscreen;
        auto backend = sdl::SdlBackend::create(wo, error);
        if (!backend) {
            std::fprintf(stderr,
                         "domino: the game window cannot open: %s.\n"
                         "domino: run it where a display is available, or use --headless.\n",
                         error.c_str());
            return 1;
        }
        window = backend.get();
        eo.backend = std::move(backend);
    }
#else
    if (!o.headless) {
        std::fprintf(stderr, "domino: this build has no window; use --headless.\n");
        return 1;
    }
#endif
    // Screenshots and headless runs use game time, so they see the same
    // moment of the game on a fast or a slow machine.
    if (simulated)
        eo.clock = std::make_unique<engine::SimulatedClock>(1.0 / 30);
    else
        eo.clock = std::make_unique<engine::RealClock>();
    engine::Engine engine(std::move(eo));
    art::registerArt(engine.resources());
    art::registerSounds(engine.resources());
    registerTableTemplates(engine.resources());
    registerTableBehaviours();
    registerInterfaceBehaviours();
    registerProfileBehaviours();
    registerAuthBehaviours();
    // The game opens on the sign-in scene, which makes the profile's holder
    // itself; the demo goes straight to the table. Without a configured
    // server the sign-in asks none and the guest plays solo.
    AuthController::setBuildId(DOMINO_BUILD_ID);
    if (serverHostConfigured()) AuthController::setServices(makeWebAuthServices());
    std::string scene = !o.scene.empty() ? o.scene : o.demo || o.watch ? "Table" : "Entrance";
    if (scene != "Entrance") DasController::ensureInstance();
    if (!engine.loadScene(scene)) {
        std::fprintf(stderr, "domino: the scene '%s' is missing from %s\n", scene.c_str(),
                     engine.resources().assetsFolder().string().c_str());
        return 1;
    }
    addDialogKeys(engine);
    OnlineSeat* seat = nullptr;
    if (o.online)
        seat = addOnlineSeat(engine, o.onlineOptions, true);
    else if (o.demo)
        addDemoPlayer(engine);

    // The screenshot's moment in game time, once known.
    std::optional<double> shotAt;
    if (o.screenshot && o.afterShown.empty() && o.press.empty()) shotAt = o.after;
    bool pressed = false;
    std::unique_ptr<TicketSource> watchTickets;
    while (!engine.quitRequested()) {
        if (seat && !seat->failure.empty()) {
            std::fprintf(stderr, "domino: %s\n", seat->failure.c_str());
            return 1;
        }
        if (o.watch && !watchTickets && tableReady(engine)) {
            engine::GameObject* driver = engine.findWithTag("GameController");
            auto* table = driver ? driver->getComponent<GameController>() : nullptr;
            std::string error = "the scene has no table";
            if (table) watchTickets = startWatching(*table, o.watchTable, error);
            if (!watchTickets) {
                std::fprintf(stderr, "domino: %s\n", error.c_str());
                return 1;
            }
        }
        if (o.quitAfter && engine.time() >= *o.quitAfter) break;
#ifdef DOMINO_HAVE_WINDOW
        if (window && o.screenshot) {
            if (!o.press.empty() && !pressed) {
                // Once the object to wait for shows (if any), the control is
                // pressed on the first frame it can be.
                const bool due = engine.time() >= o.pressAfter &&
                                 (o.afterShown.empty() || engine.find(o.afterShown));
                if (due && tableReady(engine) && engine.press(o.press)) {
                    pressed = true;
                    shotAt = engine.time() + o.after;
                    std::printf("domino: pressed %s after %.1f s\n", o.press.c_str(),
                                engine.time());
                } else if (due && engine.time() > o.pressAfter + kLongestPressWait) {
                    std::fprintf(stderr,
                                 "domino: nothing to press at %s (no such control, or it stayed "
                                 "hidden or disabled for %.0f s of game time)\n",
                                 o.press.c_str(), kLongestPressWait);
                    return 1;
                }
            } else if (!shotAt && engine.find(o.afterShown)) {
                shotAt = engine.time() + o.after;
            }
            if (!shotAt && engine.time() > kLongestWait) {
                std::fprintf(stderr, "domino: %s did not show in %.0f s of game time\n",
                             o.afterShown.c_str(), kLongestWait);
                return 1;
            }
            // Only the last half second is drawn: the game gets there at full
            // speed and the panels have settled when the picture is taken.
            window->setDrawing(shotAt && engine.time() >= *shotAt - 0.5);
        }
        if (window && shotAt && engine.time() >= *shotAt) {
            window->captureNextFrame();
            engine.runFrame();
            const auto& shot = window->capturedFrame();
            auto png = shot ? shot->encodePng() : std::vector<std::uint8_t>{};
            std::FILE* f = png.empty() ? nullptr : std::fopen(o.screenshot->c_str(), "wb");
            bool written = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
            if (f) written = std::fclose(f) == 0 && written;
            if (!written) {
                std::fprintf(stderr, "domino: could not write the screenshot to %s\n",
                             o.screenshot->c_str());
                return 1;
            }
            std::printf("domino: screenshot of %s after %.1f s written to %s\n",
                        engine.sceneName().c_str(), engine.time(), o.screenshot->c_str());
            return 0;
        }
#endif
        engine.runFrame();
    }
    return 0;
}

// The demo plays with a profile of its own, so the computer's games leave
// the player's wallet, level and keyring alone; a data folder given on the
// command line or in the environment is used as it is.
struct DemoProfile {
    std::filesystem::path dir;
    explicit DemoProfile(const std::vector<std::string>& args) {
        for (const std::string& a : args)
            if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) return;
        if (const char* env = std::getenv("DOMINO_DATA_DIR"); env && *env) return;
        std::string name = (std::filesystem::temp_directory_path() / "domino-demo-XXXXXX").string();
        if (!mkdtemp(name.data())) return;
        dir = name;
        domino::setDataDirOverride(dir);
        setenv("DOMINO_CREDENTIAL_STORE", "file", 1);
    }
    ~DemoProfile() {
        if (dir.empty()) return;
        domino::setDataDirOverride({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

int runPlay(const std::vector<std::string>& args) {
    PlayOptions o;
    if (auto code = parse(args, o)) return *code;
    std::optional<DemoProfile> demoProfile;
    if (o.demo || o.watch) demoProfile.emplace(args);
    return run(o);
}

const domino::app::DominoCommand command{"play", "start the game (the default)", runPlay};
}  // namespace
