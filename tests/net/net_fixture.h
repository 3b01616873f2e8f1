#pragma once
// A client's connection without a scene: the configuration, a table driver
// that is never started, and its GameNet; plus the server's side of the
// messages (texts as the game server writes them).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/game_net.h"
#include "net/wire/container.h"
#include "net/wire/round_mapping.h"
#include "profile/client_config.h"
#include "table/game_controller.h"

namespace domino::net_test {

inline const std::string kTable = "0123456789abcdef0123456789abcdef012345";  // 38 characters

class NetFixture : public ::testing::Test {
  protected:
    ClientConfig das;
    GameController driver;
    std::unique_ptr<GameNet> net;
    int serial = 0;

    void SetUp() override {
        das.player = "Ana";
        das.name = "Ana Full";
        das.ddupit = "u-ana";
        das.team = "Gold";
        das.csrf = "ticket-0";
        das.rules = "FID";
        das.online = false;
        driver.das = &das;
        net = std::make_unique<GameNet>(das, driver);
    }

    // A server message: a reset Container with the command, the table and a
    // fresh ticket, edited as JSON by the caller.
    Json serverMessage(const std::string& cmd) {
        Container c;
        c.reset();
        c.cmd = cmd;
        c.utidt = kTable;
        c.csrf = "ticket-" + std::to_string(++serial);
        c.rules = "FID";
        return toWire(c);
    }
    // The payload of "pJoined", "pOrder", "pHand" under "data".
    Json withData(const std::string& cmd, Json data) {
        Json j = serverMessage(cmd);
        j["data"] = std::move(data);
        return j;
    }
    static Json teamsOf(std::initializer_list<std::pair<const char*, std::vector<std::string>>> t) {
        Json out = Json::object();
        for (const auto& [name, members] : t) out[name] = members;
        return out;
    }

    // A round state as the server sends it: the client's round with edits.
    Json roundState(const std::function<void(RoundControl&)>& edit) {
        RoundControl r = *driver.G;
        r.tiles = std::make_shared<TileList>(*driver.G->tiles);
        r.teams = std::make_shared<TeamMembers>(
            TeamMembers{{"Gold", {"Ana", "Carla"}}, {"Blue", {"Beto", "Dani"}}});
        r.passed_at = std::make_shared<PassRecord>();
        edit(r);
        return toWire(G2Container(r, *driver.wholeG));
    }
    static void place(RoundControl& r, int tile, const std::string& who, int position) {
        Tile& t = (*r.tiles)[tile];
        t.placed = true;
        t.who = who;
        t.place_position = position;
    }

    // Beto has opened the round with 6:6; `next` is to move, `prev` moved last.
    static void afterOpening(RoundControl& r, const std::string& next, const std::string& prev) {
        r.TileCount = 1;
        r.LValue = r.RValue = 6;
        r.LTile = r.RTile = r.FirstTile = r.LastTile = "6:6";
        r.NextPlayer = next;
        r.PrevPlayer = prev;
        place(r, 27, "Beto", 0);
    }

    // Commands queued for sending, oldest first (the queue is emptied).
    std::vector<std::string> drainSent() {
        std::vector<std::string> out;
        while (auto t = net->sendQueue.tryPop()) out.push_back(Json::parse(*t)["cmd"]);
        return out;
    }

    // The seated table of four, as four "pJoined" and a "pOrder" leave it.
    void seatFour() {
        driver.wholeG->players = driver.wholeG->playersOrder = {"Ana", "Beto", "Carla", "Dani"};
        driver.wholeG->teams = {"Gold", "Blue"};
    }
};

}  // namespace domino::net_test
