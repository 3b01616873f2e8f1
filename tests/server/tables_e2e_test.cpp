// Whole games against a real dominod on loopback: four test clients built on
// the wire records sign in at the web API, sit down at a public table over
// WebSocket and play by the messages alone; one drops and comes back; a
// hostile client is turned away; the ledger holds exactly the rewards the
// clients were told of.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include "game/rules.h"
#include "harness.h"
#include "net/wire/container.h"
#include "table_harness.h"

namespace dominod::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;
using testing::Outlet;
using testing::TestPlayer;

// A device at the table: its messages are whole Containers as a client
// writes them, each received message is acknowledged with "pAck", and the
// ticket of the last message received goes with the next one sent.
class WsPlayer final : public Outlet {
  public:
    TestPlayer p;
    std::string ddupit, csrf, utidt, team;
    int maxPoints = 49;  // the public tables play "UN"
    int closeCode = -1;
    bool open = false;

    WsPlayer(asio::io_context& io, const std::string& base, const std::string& name)
        : p(name), io_(io) {
        const json reg = registerGuest(base, name);
        ddupit = reg.value("ddupit", "");
        csrf = reg.value("wanato", "");
        p.who.ddupit = ddupit;
    }

    void connect(int port) {
        // Each connection has its own stream and buffer: the read still
        // pending on a cut connection may complete later with part of a
        // frame in its buffer, and must neither feed the new connection's
        // reads nor mark it closed.
        conn_ = std::make_shared<Connection>(io_);
        ws_ = &conn_->ws;
        ws_->next_layer().connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        ws_->handshake("127.0.0.1", "/");
        open = true;
        read();
    }
    // The connection dies without a closing handshake.
    void cut() {
        open = false;
        boost::system::error_code ec;
        ws_->next_layer().shutdown(tcp::socket::shutdown_both, ec);
        ws_->next_layer().close(ec);
    }

    domino::Container message(const std::string& cmd) const {
        domino::Container c;
        c.reset();
        c.cmd = cmd;
        c.ddupit = ddupit;
        c.player = p.who.player;
        c.team = team;
        c.utidt = utidt;
        c.csrf = csrf;
        return c;
    }
    void sendText(const std::string& text) {
        if (!open) return;
        boost::system::error_code ec;
        ws_->write(asio::buffer(text), ec);
    }
    void send(const domino::Container& c) { sendText(c.write()); }

    bool ready() override {
        send(message("pReady"));
        return true;
    }
    void update(const json& g) override {
        domino::Json j = domino::toWire(message("gUpdate"));
        j["gdata"] = domino::Json::parse(g.dump());
        sendText(domino::dumpCompact(j));
    }
    void pass() override { send(message("pPass")); }
    bool gameOver() override {
        if (lastWin_.is_null()) return false;
        for (auto& [team, pts] : lastWin_["gdata"]["points"].items()) {
            int sum = 0;
            for (int v : pts) sum += v;
            if (sum > maxPoints) return true;
        }
        return false;
    }
    bool done() { return gameOver() && p.roundOver; }

    // Coins the server said it paid: each round's and the game's.
    int64_t told = 0;
    std::vector<std::string> alerts;

  private:
    void read() {
        auto conn = conn_;
        ws_->async_read(conn->buf, [this, conn](boost::system::error_code ec, std::size_t) {
            if (conn != conn_) return;  // a connection cut earlier
            beast::flat_buffer& buf_ = conn->buf;
            if (ec) {
                open = false;
                closeCode = ws_->reason().code;
                return;
            }
            const std::string text = beast::buffers_to_string(buf_.data());
            buf_.consume(buf_.size());
            json m = json::parse(text);
            const std::string cmd = m.value("cmd", "");
            if (m.contains("csrf") && m["csrf"].is_string() &&
                !m["csrf"].get<std::string>().empty())
                csrf = m["csrf"];
            if (cmd == "pJoined") {
                utidt = m["utidt"];
                team = m["team"];
            }
            if (cmd == "pWin") {
                lastWin_ = m;
                told += m["reward"]["coins_balance"].get<int64_t>();
                if (gameOver()) told += m["reward"]["win_game_coins_balance"].get<int64_t>();
            }
            if (cmd == "pAlert") alerts.push_back(m["message"]);
            p.session->inbox.push_back(m);
            send(message("pAck"));
            read();
        });
    }

    asio::io_context& io_;
    struct Connection {
        explicit Connection(asio::io_context& io) : ws(io) {}
        websocket::stream<tcp::socket> ws;
        beast::flat_buffer buf;
    };
    std::shared_ptr<Connection> conn_;
    websocket::stream<tcp::socket>* ws_ = nullptr;
    json lastWin_;
};

// A server for four quick players: one public "UN" table, computer seats and
// pauses without delay, a message rate a fast client fits.
std::vector<std::string> serverArgs(const std::vector<std::string>& extra) {
    std::vector<std::string> a{"--guests-play",
                               "--public-tables",
                               "1",
                               "--public-rules",
                               "UN",
                               "--computer-pacing",
                               "0",
                               "--leave-pause",
                               "0",
                               "--threads",
                               "2",
                               "--message-rate",
                               "2000"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

struct Game {
    Dominod server;
    asio::io_context io;
    std::vector<std::unique_ptr<WsPlayer>> players;

    explicit Game(std::vector<std::string> extra) : server(freshDir(), serverArgs(extra)) {
        for (const char* name : {"ana", "bob", "cid", "dee"}) {
            players.push_back(std::make_unique<WsPlayer>(io, server.base(), name));
            players.back()->connect(server.wsPort());
            players.back()->ready();
        }
    }
    void run(std::chrono::milliseconds d) {
        io.restart();
        io.run_for(d);
    }
    // Runs until every player saw the end of the game, `each` after every turn of the loop.
    bool play(const std::function<void(int)>& each = {}) {
        for (int i = 0; i < 20000; ++i) {
            run(std::chrono::milliseconds(2));
            bool all = true;
            for (auto& pl : players) {
                pl->p.act(*pl);
                all = all && pl->done();
            }
            if (each) each(i);
            if (all) return true;
        }
        for (auto& pl : players) {
            std::string cmds;
            for (const json& m : pl->p.session->inbox) cmds += m.value("cmd", "?") + " ";
            std::string al;
            for (auto& a : pl->alerts) al += a + "; ";
            ADD_FAILURE() << pl->p.who.player << " alerts " << al << " open " << pl->open
                          << " close " << pl->closeCode << ": "
                          << cmds.substr(cmds.size() > 600 ? cmds.size() - 600 : 0);
        }
        const std::string log = server.log();
        ADD_FAILURE() << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        return false;
    }
};

TEST(TablesOverWebSocket, FourClientsPlayAWholeGameAndTheLedgerHoldsWhatTheyWereTold) {
    Game g({});
    ASSERT_TRUE(g.play());
    for (auto& pl : g.players) {
        for (const auto& f : pl->p.clientFaults) ADD_FAILURE() << pl->p.who.player << ": " << f;
        // The table is the same for all, and its identifier has 38 characters.
        EXPECT_EQ(pl->utidt, g.players[0]->utidt);
        EXPECT_EQ(pl->utidt.size(), 38u);
    }
    for (auto& pl : g.players) pl->cut();
    EXPECT_EQ(g.server.terminate(), 0);
    auto store = openSqliteStore(g.server.dataDir() / "dominod.sqlite");
    EXPECT_TRUE(store->ledgerMismatches().empty());
    for (auto& pl : g.players) {
        int64_t sum = 0;
        for (const auto& row : store->ledger(pl->ddupit)) sum += row.posting.amount;
        EXPECT_EQ(sum, pl->told) << pl->p.who.player;
        EXPECT_EQ(store->player(pl->ddupit)->wallet, sum);
    }
}

TEST(TablesOverWebSocket, AClientCutOffMidRoundComesBackAndTheGameCompletes) {
    Game g({"--turn-time", "3000"});
    bool cut = false, back = false;
    WsPlayer& b = *g.players[1];
    ASSERT_TRUE(g.play([&](int) {
        if (!cut && b.p.gdata.is_object() && b.p.gdata["tile_counter"] >= 3) {
            cut = true;
            b.cut();
            // A new connection a moment later, as the client reconnects.
            g.run(std::chrono::milliseconds(50));
            b.connect(g.server.wsPort());
            domino::Container c = b.message("pReconnect");
            c.asplayer = b.p.who.player;
            b.send(c);
            back = true;
        }
    }));
    EXPECT_TRUE(cut && back);
    // After coming back: the order, the hand of seven without an answer asked, the state.
    bool sawHand = false;
    for (const json& m : b.p.session->named("pHand"))
        if (m["noupdate"] == true) {
            sawHand = true;
            EXPECT_EQ(m["data"].size(), 7u);
        }
    EXPECT_TRUE(sawHand);
    for (auto& pl : g.players)
        for (const auto& f : pl->p.clientFaults) ADD_FAILURE() << pl->p.who.player << ": " << f;
}

TEST(TablesOverWebSocket, AfterAKillAndARestartThePlayersComeBackAndFinishTheGame) {
    const auto dir = freshDir();
    const std::vector<std::string> args = serverArgs({"--turn-time", "3000"});
    auto server = std::make_unique<Dominod>(dir, args);
    asio::io_context io;
    std::vector<std::unique_ptr<WsPlayer>> players;
    for (const char* name : {"ana", "bob", "cid", "dee"}) {
        players.push_back(std::make_unique<WsPlayer>(io, server->base(), name));
        players.back()->connect(server->wsPort());
        players.back()->ready();
    }
    auto run = [&](std::chrono::milliseconds d) {
        io.restart();
        io.run_for(d);
    };
    // Plays until `stop`; false when it never came.
    auto playUntil = [&](const std::function<bool()>& stop) {
        for (int i = 0; i < 20000; ++i) {
            run(std::chrono::milliseconds(2));
            for (auto& pl : players) pl->p.act(*pl);
            if (stop()) return true;
        }
        return false;
    };
    WsPlayer& b = *players[1];
    ASSERT_TRUE(playUntil([&] { return b.p.gdata.is_object() && b.p.gdata["tile_counter"] >= 3; }));
    const std::string utidt = b.utidt;
    server->kill();
    for (int i = 0; i < 100; ++i) {
        run(std::chrono::milliseconds(2));
        if (std::none_of(players.begin(), players.end(), [](auto& pl) { return pl->open; })) break;
    }
    for (auto& pl : players) pl->cut();

    server = std::make_unique<Dominod>(dir, args);
    EXPECT_NE(server->log().find("resumed 1 tables"), std::string::npos) << server->log();
    for (auto& pl : players) {
        pl->connect(server->wsPort());
        domino::Container c = pl->message("pReconnect");
        c.asplayer = pl->p.who.player;
        pl->send(c);
        // The state comes again: a move it had sent may be lost with the server.
        pl->p.actedOn.clear();
    }
    const bool finished = playUntil([&] {
        return std::all_of(players.begin(), players.end(), [](auto& pl) { return pl->done(); });
    });
    if (!finished) {
        const std::string log = server->log();
        ADD_FAILURE() << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }
    ASSERT_TRUE(finished);
    for (auto& pl : players) {
        EXPECT_EQ(pl->utidt, utidt);
        for (const auto& f : pl->p.clientFaults) ADD_FAILURE() << pl->p.who.player << ": " << f;
    }
    for (auto& pl : players) pl->cut();
    EXPECT_EQ(server->terminate(), 0);

    auto store = openSqliteStore(dir / "dominod.sqlite");
    // The game's transcript, written before and after the restart, is one
    // game the referee accepts: no move lost or doubled.
    const std::vector<GameRow> games = store->games(utidt);
    ASSERT_EQ(games.size(), 1u);
    std::istringstream in(games[0].transcript);
    domino::testing::Referee ref;
    ref.checkWallet = false;
    ref.replay(in);
    EXPECT_EQ(ref.games, 1);
    for (const auto& f : ref.faults) ADD_FAILURE() << f;
    // The ledger holds exactly what the players were told, before and after.
    EXPECT_TRUE(store->ledgerMismatches().empty());
    for (auto& pl : players) {
        int64_t sum = 0;
        for (const auto& row : store->ledger(pl->ddupit)) sum += row.posting.amount;
        EXPECT_EQ(sum, pl->told) << pl->p.who.player;
    }
    // Experience, level and rank by the server's rule (docs/server.md), and
    // positions given by rank once the game ended.
    for (auto& pl : players) {
        const PlayerRow row = *store->player(pl->ddupit);
        const PlayerStats& st = row.stats;
        EXPECT_EQ(st.played_sessions, 1);
        EXPECT_EQ(st.games_won + st.games_lost, 1);
        EXPECT_EQ(row.experience, 10 * st.rounds_won + 20 + 50 * st.games_won + 50 * st.zapatos_won)
            << pl->p.who.player;
        EXPECT_EQ(row.level, row.experience / 250);
        EXPECT_EQ(row.rank, static_cast<float>(row.experience));
        EXPECT_GE(row.position, 1);
    }
}

TEST(TablesOverWebSocket, AComputerTableIsOnTheBoardAndAWatcherFollowsIt) {
    Dominod server(freshDir(), {"--computer-tables", "1", "--computer-pacing", "20",
                                "--public-tables", "1", "--public-rules", "UN"});
    const json board = httpPost(server.base() + "/pBoard", "{}").json();
    std::string id;
    for (auto& [key, t] : board["tables"].items())
        if (t["name"] == "Computers-1") id = key;
    ASSERT_FALSE(id.empty()) << board.dump();
    EXPECT_EQ(board["tables"][id]["players"], "4");
    EXPECT_EQ(board["tables"][id]["gcmins"], "-1");
    // Its four seats are on the board at that table, two in each team, and
    // none of them is ranked.
    std::map<std::string, int> teams;
    for (auto& [key, p] : board["players"].items()) {
        if (p["utidt"] != id) continue;
        EXPECT_TRUE(p["ddupit"].is_null()) << p.dump();
        EXPECT_EQ(p["gcmins"], "-2");
        EXPECT_TRUE(p["state"] == "1" || p["state"] == "2") << p.dump();
        EXPECT_EQ(p["name"].get<std::string>().rfind("CPU", 0), 0u) << p.dump();
        ++teams[p["team"].get<std::string>()];
    }
    EXPECT_EQ(teams, (std::map<std::string, int>{{board["tables"][id]["team1"], 2},
                                                 {board["tables"][id]["team2"], 2}}));

    asio::io_context io;
    WsPlayer watcher(io, server.base(), "wes");
    watcher.connect(server.wsPort());
    domino::Container w = watcher.message("pWatch");
    w.utidt = id;
    watcher.send(w);
    int tilesSeen = 0;
    bool roundEnd = false;
    for (int i = 0; i < 5000 && !roundEnd; ++i) {
        io.restart();
        io.run_for(std::chrono::milliseconds(2));
        for (const json& m : watcher.p.session->named("gUpdateW")) {
            EXPECT_EQ(m["utidt"], id);
            tilesSeen = std::max(tilesSeen, m["gdata"]["tile_counter"].get<int>());
            if (m["gdata"]["next_player"] == "none")
                roundEnd = true;
            else
                EXPECT_TRUE(m["P"].empty());  // no hand before the round ends
        }
    }
    EXPECT_TRUE(roundEnd);
    EXPECT_GT(tilesSeen, 4);
    watcher.cut();
    EXPECT_EQ(server.terminate(), 0);
    // Nothing of it in the ledger.
    auto store = openSqliteStore(server.dataDir() / "dominod.sqlite");
    EXPECT_EQ(store->ledgerTotals().entries, 0);
}

TEST(TablesOverWebSocket, APrivateTableIsOnTheBoardOfItsMembersOnly) {
    Dominod server(freshDir(), {"--guests-play", "--public-tables", "1"});
    asio::io_context io;
    WsPlayer host(io, server.base(), "ana"), other(io, server.base(), "bob");
    host.connect(server.wsPort());
    domino::Container c = host.message("pReady");
    c.privategame = true;
    c.table = "Secret";
    c.rules = "CUSTOM";
    domino::Rule custom = *domino::RuleSets::named().find("UN");
    custom.maxPoints = 999;  // more than a table may play to
    c.customRules = custom;
    host.send(c);
    for (int i = 0; i < 2000 && host.utidt.empty(); ++i) {
        io.restart();
        io.run_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(host.utidt.empty());
    auto boardFor = [&](const std::string& ddupit) {
        return httpPost(server.base() + "/pBoard", json{{"ddupit", ddupit}}.dump()).json();
    };
    const json mine = boardFor(host.ddupit);
    ASSERT_TRUE(mine["tables"].contains(host.utidt)) << mine.dump();
    EXPECT_EQ(mine["tables"][host.utidt]["name"], "Secret");
    EXPECT_EQ(mine["players"][host.ddupit]["utidt"], host.utidt);
    for (const std::string& asker : {other.ddupit, std::string()}) {
        const json theirs = boardFor(asker);
        EXPECT_FALSE(theirs["tables"].contains(host.utidt)) << asker;
        EXPECT_EQ(theirs.dump().find(host.utidt), std::string::npos) << asker;
        EXPECT_EQ(theirs["players"][host.ddupit]["state"], "1");  // busy, not where
    }
    // Whoever holds an invitation link sees the table it leads to, and only
    // that one; an id that names no table adds nothing.
    const json invited =
        httpPost(server.base() + "/pBoard?tid=" + host.utidt, json{{"ddupit", other.ddupit}}.dump())
            .json();
    ASSERT_TRUE(invited["tables"].contains(host.utidt)) << invited.dump();
    EXPECT_EQ(invited["tables"][host.utidt]["state"], "open");
    EXPECT_EQ(invited["tables"][host.utidt]["name"], "Secret");
    const std::string unknown = "t-00000000-0000-0000-0000-000000000000";
    const json nothing =
        httpPost(server.base() + "/pBoard?tid=" + unknown, json{{"ddupit", other.ddupit}}.dump())
            .json();
    EXPECT_FALSE(nothing["tables"].contains(unknown));
    EXPECT_EQ(nothing.dump().find(host.utidt), std::string::npos);

    // Its id without a seat link seats nobody ("m07"); a seat link does.
    other.connect(server.wsPort());
    domino::Container sit = other.message("pReady");
    sit.utidt = host.utidt;
    sit.seat = 0;
    other.send(sit);
    for (int i = 0; i < 2000 && other.alerts.empty(); ++i) {
        io.restart();
        io.run_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(other.alerts.empty());
    EXPECT_EQ(other.alerts.back(), "m07");
    sit.seat = 2;
    other.send(sit);
    for (int i = 0; i < 2000 && other.utidt.empty(); ++i) {
        io.restart();
        io.run_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(other.utidt, host.utidt);
    other.cut();
    host.cut();
    // The table's row keeps the custom rule set it plays, bounded.
    EXPECT_EQ(server.terminate(), 0);
    auto store = openSqliteStore(server.dataDir() / "dominod.sqlite");
    bool found = false;
    for (const TableRow& row : store->liveTables()) {
        if (row.id != host.utidt) continue;
        found = true;
        EXPECT_EQ(row.rules, "CUSTOM");
        ASSERT_FALSE(row.custom_rules.empty());
        EXPECT_EQ(json::parse(row.custom_rules).at("maxPoints"), 500);
        EXPECT_EQ(row.maxpoints, 500);
    }
    EXPECT_TRUE(found);
}

TEST(TablesOverWebSocket, HostileMessagesAreTurnedAwayAndTheGameGoesOn) {
    Game g({});
    // Let the game start.
    for (int i = 0; i < 200 && g.players[0]->p.hand.empty(); ++i) {
        g.run(std::chrono::milliseconds(2));
        for (auto& pl : g.players) pl->p.act(*pl);
    }
    WsPlayer& a = *g.players[0];
    const std::size_t before = a.alerts.size();

    // A forged ticket, another player's name, another table.
    domino::Container forged = a.message("pPass");
    forged.csrf = "m1.99999999999.0011223344556677.61.deadbeef";
    a.send(forged);
    domino::Container impostor = a.message("pPass");
    impostor.player = "bob";
    a.send(impostor);
    domino::Container elsewhere = a.message("pPass");
    elsewhere.utidt = "t-00000000-0000-0000-0000-000000000000";
    a.send(elsewhere);
    for (int i = 0; i < 50 && a.alerts.size() < before + 3; ++i)
        g.run(std::chrono::milliseconds(5));
    ASSERT_EQ(a.alerts.size(), before + 3);
    EXPECT_EQ(a.alerts[before], "m16");
    EXPECT_EQ(a.alerts[before + 1], "m13");
    EXPECT_EQ(a.alerts[before + 2], "m13");

    // Frames a listener closes on: too large, too deep, not JSON.
    struct Frame {
        const char* what;
        std::vector<std::string> texts;
        int code;
    };
    std::string deep = std::string(40, '[') + std::string(40, ']');
    deep = "{\"cmd\":" + deep + "}";
    const Frame frames[] = {
        {"too large", {"{\"cmd\":\"" + std::string(70 * 1024, 'x') + "\"}"}, 1009},
        {"too deep", {deep}, 1007},
        {"not JSON", {"{cmd"}, 1007},
    };
    // Kept to the end: their reads may still complete on the loop.
    std::vector<std::unique_ptr<WsPlayer>> strangers;
    for (const Frame& f : frames) {
        strangers.push_back(std::make_unique<WsPlayer>(
            g.io, g.server.base(), std::string("eve") + std::to_string(f.code)));
        WsPlayer& stranger = *strangers.back();
        stranger.connect(g.server.wsPort());
        for (const auto& t : f.texts) stranger.sendText(t);
        for (int i = 0; i < 5000 && stranger.open; ++i) g.run(std::chrono::milliseconds(2));
        EXPECT_FALSE(stranger.open) << f.what;
        EXPECT_EQ(stranger.closeCode, f.code) << f.what;
    }
    // The seated players' game goes on to its end.
    ASSERT_TRUE(g.play());
}

TEST(TablesOverWebSocket, AFloodOfMessagesClosesTheConnection) {
    Dominod server(freshDir(), {"--message-rate", "5"});
    asio::io_context io;
    WsPlayer flooder(io, server.base(), "eve");
    flooder.connect(server.wsPort());
    for (int i = 0; i < 100; ++i) flooder.send(flooder.message("pAck"));
    for (int i = 0; i < 5000 && flooder.open; ++i) {
        io.restart();
        io.run_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(flooder.open);
    EXPECT_EQ(flooder.closeCode, 1008);
}

}  // namespace
}  // namespace dominod::test
