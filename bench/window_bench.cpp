// One frame of a mid-game solo table in the real window (update and draw),
// the way a player's machine runs it; under Xvfb that is Mesa's software
// renderer. Without a display the benchmark reports the error and skips.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "table/game_controller.h"
#include "platform/credential_store.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "platform/sdl/sdl_backend.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "scenes/art/register_art.h"
#include "scenes/demo_player.h"
#include "scenes/table_objects.h"
#include "ui/ui_controller.h"

namespace {

using namespace domino;

void BM_MidGameTableFrame(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    sdl::WindowOptions wo;
    wo.width = static_cast<int>(state.range(0));
    wo.height = static_cast<int>(state.range(1));
    auto backend = sdl::SdlBackend::create(wo, error);
    if (!backend) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    auto dir = std::filesystem::temp_directory_path() / "domino-window-bench";
    std::filesystem::create_directories(dir);
    setDataDirOverride(dir);
    corvalixConfigData::setCredentialStore(
        std::shared_ptr<CredentialStore>(makeMemoryCredentialStore()));
    corvalixConfigData::setLogSink([](const std::string&) {});
    {
        engine::EngineOptions eo;
        eo.backend = std::move(backend);
        eo.clock = std::make_unique<engine::SimulatedClock>(1.0 / 30);
        engine::Engine e(std::move(eo));
        DasController::ensureInstance();
        art::registerArt(e.resources());
        art::registerSounds(e.resources());
        registerTableBehaviours();
        registerInterfaceBehaviours();
        registerTableTemplates(e.resources());
        if (!e.loadScene("Table")) {
            state.SkipWithError("the Table scene is missing");
            return;
        }
        addDemoPlayer(e);
        e.runFrame();
        auto* table = e.findWithTag("GameController")->getComponent<GameController>();
        // Mid-game: a dozen pieces on the line, the hands half played.
        if (!e.runUntil([&] { return table->G && table->G->TileCount >= 12; }, 600)) {
            state.SkipWithError("the demo game did not get going");
            return;
        }
        for (auto _ : state) e.runFrame();
    }
    corvalixConfigData::setLogSink({});
    corvalixConfigData::setCredentialStore(nullptr);
    setDataDirOverride({});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
// The main thread's CPU time (the game and the GL calls) ...
BENCHMARK(BM_MidGameTableFrame)->Args({1280, 720})->Unit(benchmark::kMillisecond);
// ... and the whole process's with the wall time: the software renderer
// draws on threads of its own.
BENCHMARK(BM_MidGameTableFrame)
    ->Args({1280, 720})
    ->Args({2400, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
