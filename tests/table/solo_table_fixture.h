#pragma once
// The "Table" scene loaded headless with a throwaway profile (the interface's
// fixture) and the round driver running from its own start: the table opens
// in the lobby, and a test enters solo play and presses the game button as a
// player does. A recorder
// notes every move, pass and round with the engine time it happened at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../ui/table_ui_fixture.h"
#include "table/game_controller.h"
#include "table/table_observer.h"
#include "table/tile_controller.h"

namespace domino::solo_test {

struct Recorded {
    std::string kind;  // "deal", "play", "pass", "round", "gameover"
    double at = 0;
    int seat = -1;
    std::string tile;
    std::vector<std::string> hand;
    bool localAutoPlay = false;  // the local seat's clock had run out
};

class Recorder : public TableObserver {
  public:
    engine::Engine* e = nullptr;
    GameController* table = nullptr;
    std::vector<Recorded> events;
    int gamesOver = 0;

    void onDeal(const std::vector<std::vector<std::string>>&) override { add("deal", -1); }
    void onPlay(int seat, const std::string& tile, const std::string&,
                const std::vector<std::string>& hand, int, int) override {
        add("play", seat, tile, hand);
    }
    void onPass(int seat, const std::vector<std::string>& hand, int, int) override {
        add("pass", seat, "", hand);
    }
    void onRound(int winner, const std::string&, bool, int, const std::string&, int, int) override {
        add("round", winner);
    }
    void onGameOver(const std::string&, bool, int, int) override {
        ++gamesOver;
        add("gameover", -1);
    }

  private:
    void add(const std::string& kind, int seat, const std::string& tile = "",
             const std::vector<std::string>& hand = {}) {
        events.push_back({kind, e->time(), seat, tile, hand, table->GetLocalAutoPlay()});
    }
};

class SoloTableTest : public domino::testing::TableUiTest {
  protected:
    static constexpr const char* kGameButton = "/Canvas/GameButton";
    static constexpr const char* kBanner = "/Canvas/Banner/Winner Text";

    bool holdDriver() const override { return false; }

    void SetUp() override {
        TableUiTest::SetUp();
        recorder.e = e.get();
        recorder.table = driver;
        driver->observer = &recorder;
        ASSERT_TRUE(e->runUntil([&] { return driver->inLobby() && !driver->waiting; }, 30));
    }

    // Solo play from the rank bar, then the game button once it shows.
    void startSoloGame() {
        ASSERT_TRUE(e->press("/Canvas/RankBar/Solo Button"));
        ASSERT_TRUE(e->runUntil(
            [&] { return textOf(kGameButton + std::string("/Text")) == T("start"); }, 10));
        ASSERT_TRUE(e->press(kGameButton));
    }

    // Runs frame by frame until `done`, calling `each` after every frame.
    bool runWatching(const std::function<bool()>& done, const std::function<void()>& each,
                     double maxSeconds) {
        const double until = e->time() + maxSeconds;
        while (e->time() < until) {
            e->runFrame();
            each();
            if (done()) return true;
        }
        return false;
    }

    Recorder recorder;
};

}  // namespace domino::solo_test
