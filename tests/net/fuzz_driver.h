#pragma once
// Hostile input for the dispatcher and the round-state mapping: seeds taken
// from the messages of a seated game and of a watcher, mutations at the byte
// and at the JSON level, and a table that takes one text at a time. Used by
// the bounded mutation loop of the tests and by the libFuzzer target
// (fuzz/net_fuzz.cpp).
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "net/game_net.h"
#include "net/wire/container.h"
#include "net/wire/round_mapping.h"
#include "platform/engine/log.h"
#include "profile/client_config.h"
#include "table/game_controller.h"

namespace domino::net_test {

inline const char* const kFuzzTable = "0123456789abcdef0123456789abcdef012345";

// The messages a seated client and a watcher receive in one round.
inline std::vector<std::string> seedMessages() {
    auto base = [](const char* cmd) {
        Container c;
        c.reset();
        c.cmd = cmd;
        c.utidt = kFuzzTable;
        c.csrf = "t";
        c.rules = "FID";
        return toWire(c);
    };
    const Json teams = {{"Gold", {"Ana", "Carla"}}, {"Blue", {"Beto", "Dani"}}};
    std::vector<Json> out;
    Json j = base("pJoined");
    j["data"] = teams;
    j["names"] = {"Ana", "Beto", "Carla", "Dani"};
    j["pictures"] = {{"Beto", "img/spool/b.jpg"}};
    out.push_back(j);
    j = base("pOrder");
    j["data"] = {"Beto", "Dani", "Ana", "Carla"};
    out.push_back(j);
    j = base("pHand");
    j["data"] = {0, 5, 9, 13, 20, 22, 26};
    out.push_back(j);

    GameControl game;
    game.playersOrder = {"Beto", "Dani", "Ana", "Carla"};
    RoundControl r(game.dominoes);
    r.reset(game.dominoes);
    (*r.teams)["Gold"] = {"Ana", "Carla"};
    (*r.teams)["Blue"] = {"Beto", "Dani"};
    r.TileCount = 1;
    r.LValue = r.RValue = 6;
    r.LTile = r.RTile = r.FirstTile = r.LastTile = "6:6";
    r.NextPlayer = "Dani";
    r.PrevPlayer = "Beto";
    (*r.tiles)[27].placed = true;
    (*r.tiles)[27].who = "Beto";
    (*r.tiles)[27].place_position = 0;
    (*r.passed_at)["Dani"] = {};
    (*r.winners) = {"Beto"};
    (*r.elapsed_time) = {"03:10"};
    (*r.points)["Blue"] = {35};
    (*r.points)["Gold"] = {0};
    game.global_winners = {{"Ana"}};
    game.global_elapsed = {{"05:00"}};
    game.global_rules = {"FID"};
    game.global_points = {TeamPoints{{"Gold", {200}}, {"Blue", {10}}}};
    game.global_score = {GlobalScoreEntry("FID", 200, 1, "Gold", "Gold", "Blue", 200, 10, "5")};
    const Json state = toWire(G2Container(r, game));
    j = base("gUpdate");
    j["gdata"] = state;
    out.push_back(j);
    j = base("pWin");
    j["gdata"] = state;
    j["gdata"]["next_player"] = "none";
    j["reward"]["coins_balance"] = 900;
    j["P"] = {{"Beto", {{"id", "Beto"}, {"tiles_left", 2}, {"tiles", {1, 2}}}}};
    out.push_back(j);
    j = base("gUpdateW");
    j["gdata"] = state;
    j["order"] = game.playersOrder;
    out.push_back(j);
    j = base("pWait");
    j["nextCmd"] = "pHand";
    out.push_back(j);
    std::vector<std::string> texts;
    for (const auto& m : out) texts.push_back(dumpCompact(m));
    texts.push_back(R"({"cmd":"pAlert","message":"m01 Beto","utidt":""})");
    texts.push_back(R"({"cmd":"pTalk","who":"Beto","message":"hola","utidt":""})");
    return texts;
}

namespace fuzz_detail {

inline Json randomValue(std::mt19937& rng) {
    switch (rng() % 20) {
        case 0:
            return nullptr;
        case 1:
            return true;
        case 2:
            return -1;
        case 3:
            return 0;
        case 4:
            return 27;
        case 5:
            return 28;
        case 6:
            return 99;
        case 7:
            return 2147483648LL;
        case 8:
            return -2147483649LL;
        case 9:
            return 1.5;
        case 10:
            return "";
        case 11:
            return "-1";
        case 12:
            return "27";
        case 13:
            return "game_control";
        case 14:
            return Json::array();
        case 15:
            return Json::object();
        case 16:
            return Json::array({0, 27, 28, -1, 99999});
        case 17:
            return "Ana";
        case 18:
            return Json::object({{"Ana", Json::array({1, 2, 3, 4, 5, 6})}});
        default:
            return std::string(1 + rng() % 40, char('a' + rng() % 26));
    }
}

// A value somewhere inside `j`, walking down at random.
inline Json* randomSpot(Json& j, std::mt19937& rng) {
    Json* at = &j;
    for (int depth = 0; depth < 6 && (at->is_object() || at->is_array()) && !at->empty(); ++depth) {
        if (depth > 0 && rng() % 3 == 0) break;
        auto it = at->begin();
        std::advance(it, static_cast<long>(rng() % at->size()));
        at = &*it;
    }
    return at;
}

}  // namespace fuzz_detail

// One mutation of a text: at the JSON level when it parses, else (and at
// random) at the byte level; now and then a member of another seed.
inline std::string mutate(const std::string& text, std::mt19937& rng,
                          const std::vector<std::string>& seeds) {
    using namespace fuzz_detail;
    std::string s = text;
    const unsigned kind = rng() % 10;
    if (kind < 6) {
        Json j = Json::parse(s, nullptr, false);
        if (j.is_object() && !j.empty()) {
            Json* spot = randomSpot(j, rng);
            switch (rng() % 4) {
                case 0:
                    *spot = randomValue(rng);
                    break;
                case 1:
                    if (spot->is_array() && !spot->empty())
                        spot->erase(rng() % spot->size());
                    else
                        *spot = randomValue(rng);
                    break;
                case 2:
                    if (spot->is_array() && !spot->empty())
                        spot->push_back((*spot)[rng() % spot->size()]);
                    else if (spot->is_object())
                        (*spot)["x" + std::to_string(rng() % 4)] = randomValue(rng);
                    break;
                default: {
                    Json other = Json::parse(seeds[rng() % seeds.size()], nullptr, false);
                    if (other.is_object() && !other.empty()) *spot = *randomSpot(other, rng);
                }
            }
            return dumpCompact(j);
        }
    }
    if (s.empty()) return "{";
    const std::size_t at = rng() % s.size();
    switch (rng() % 5) {
        case 0:
            s[at] = char(rng());
            break;
        case 1:
            s.insert(at, 1, "{}[]\",:0-9e"[rng() % 11]);
            break;
        case 2:
            s.erase(at, 1 + rng() % 16);
            break;
        case 3:
            s.insert(at, s.substr(at, 1 + rng() % 32));
            break;
        default:
            s.resize(at);
    }
    return s;
}

// A client at a table of four that takes one received text at a time, as
// the round driver's intake would, and checks the state mapping directly.
class FuzzTable {
  public:
    FuzzTable() {
        das.player = "Ana";
        das.team = "Gold";
        das.rules = "FID";
        das.utidt = kFuzzTable;
        driver.das = &das;
        driver.wholeG->players = driver.wholeG->playersOrder = {"Ana", "Carla", "Beto", "Dani"};
        net = std::make_unique<GameNet>(das, driver);
        net->relayHandles = {"Beto"};
    }

    void feed(std::string_view text) {
        const std::string t(text);
        net->Command_dispatcher(t);
        ParsedObject p = parseObject(t);
        if (p.value) {
            RoundControl round(driver.wholeG->dominoes);
            GameControl game;
            game.playersOrder = driver.wholeG->playersOrder;
            Container2G(member(*p.value, "gdata"), round, game, false, true);
        }
        // What the client would send, and the alert it would show, go.
        net->sendQueue.clear();
        driver.wholeG->recvQueue.clear();
        das.alert = "";
    }

    ClientConfig das;
    GameController driver;
    std::unique_ptr<GameNet> net;
};

}  // namespace domino::net_test
