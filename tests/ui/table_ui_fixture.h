#pragma once
// The "Table" scene loaded headless with a throwaway profile. The round
// driver's object is there with its records, but its own start is held back,
// so each test sets the table up exactly as it needs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "../support/throwaway_profile.h"
#include "table/game_controller.h"
#include "platform/credential_store.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "scenes/table_objects.h"
#include "ui/ui_controller.h"

namespace domino::testing {

class TableUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        profile = std::make_unique<ThrowawayProfile>("domino-ui-test-");
        holder = profile->holder.get();
        dir = profile->dir;

        registerTableBehaviours();
        registerInterfaceBehaviours();
        engine::EngineOptions options;
        if (frameStep() > 0) options.clock = engine::makeSimulatedClock(frameStep());
        e = std::make_unique<engine::Engine>(std::move(options));
        registerTableTemplates(e->resources());
        // Every picture and sound the interface names exists (a plain square,
        // a one-second clip), so the tests can read which one is shown.
        for (const char* prefix : {"ColorfulButtons/", "Images/", "IMages/"})
            e->resources().registerPictureMaker(prefix, [](const std::string&) {
                return engine::Picture(2, 2, {255, 255, 255, 255});
            });
        for (const char* sound : {"Sounds/dialog", "Sounds/button", "Sounds/arrow", "Sounds/music",
                                  "Sounds/playerLabel", "Sounds/cancel"}) {
            engine::SoundClip clip;
            clip.duration = 1.0;
            e->resources().registerSound(sound, clip);
        }
        ASSERT_TRUE(e->loadScene("Table"));
        engine::GameObject* driverObject = e->findWithTag("GameController");
        ASSERT_NE(driverObject, nullptr);
        driver = driverObject->getComponent<GameController>();
        ASSERT_NE(driver, nullptr);
        if (holdDriver()) {
            driver->setEnabled(false);
            driver->das = &das();
            driver->Lang = &LangController::Instance();
            driver->wholeG = std::make_unique<GameControl>();
            driver->G = std::make_unique<RoundControl>(dominoTileNames());
            driver->wholeG->players = {*das().player, "East", "North", "West"};
            driver->wholeG->teams = {"Gold", "Blue"};
        }
        ui = e->findWithTag("UI Canvas")->getComponent<UIController>();
        ASSERT_NE(ui, nullptr);
        if (holdDriver()) driver->UIPanel = ui;
        e->runFrames(2);
    }

    void TearDown() override {
        e.reset();
        profile.reset();
    }

    // Whether the round driver's start is held back (the default).
    virtual bool holdDriver() const { return true; }
    // The simulated frame in seconds; 0 for the engine's own.
    virtual double frameStep() const { return 0; }

    ClientConfig& das() { return holder->das; }
    std::string T(std::string_view key) { return LangController::Instance().Translate(key); }
    // Points the web API at a local test server ("http://127.0.0.1:PORT/").
    void pointWebAt(const std::string& base) {
        das().proto = "http://";
        das().host = "127.0.0.1";
        das().port = base.substr(17, base.size() - 18);
    }
    // Frames, in real time (the web client answers on its own thread),
    // until `done` or 5 s.
    bool runInRealTimeUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            e->runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::string textOf(const std::string& path) {
        auto t = e->textAt(path);
        return t ? *t : std::string("<missing " + path + ">");
    }
    engine::Text* textComponent(const std::string& path) {
        auto* o = e->find(path);
        return o ? o->getComponent<engine::Text>() : nullptr;
    }
    engine::Color colourOf(const std::string& path) {
        auto* t = textComponent(path);
        return t ? t->color : engine::Color::clear();
    }
    bool shown(const std::string& path) {
        auto* o = e->find(path);
        return o && o->activeInHierarchy();
    }
    // An object hidden or shown, found from its parent (hidden objects are
    // not found by path).
    engine::GameObject* child(const std::string& parentPath, const std::string& name) {
        auto* p = e->find(parentPath);
        return p ? p->find(name) : nullptr;
    }

    std::filesystem::path dir;
    std::unique_ptr<ThrowawayProfile> profile;
    DasController* holder = nullptr;
    std::unique_ptr<engine::Engine> e;
    GameController* driver = nullptr;
    UIController* ui = nullptr;
};

inline bool sameColour(engine::Color a, ui::Rgba b) {
    engine::Color c = toColor(b);
    auto near = [](float x, float y) { return std::abs(x - y) < 1e-3f; };
    return near(a.r, c.r) && near(a.g, c.g) && near(a.b, c.b) && near(a.a, c.a);
}

}  // namespace domino::testing
