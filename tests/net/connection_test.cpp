// The connection against a scripted game server on a loopback port: a seated
// round played to the client, acknowledgements in order, resend answers, the
// queue across a reopen, the reconnect flag, frame limits and TLS.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "net_fixture.h"
#include "platform/engine/log.h"
#include "profile/server_address.h"
#include "scripted_peer.h"

namespace domino::net_test {
namespace {

// Drives the client's connection frame by frame against a scripted peer and checks the state it
// leaves in das, in the driver and in the queues. usePeer creates the peer and writes its address
// into das, which has to happen before open() connects. After that deliver() sends one message,
// waits for its acknowledgement and passes what was queued to the dispatcher; tests that examine
// the receive queue itself call peer->send instead. Waiting goes through until(), which runs
// frames, so nothing moves between client and peer unless a test pumps.
class Connection : public NetFixture {
  protected:
    std::unique_ptr<ScriptedPeer> peer;

    void SetUp() override {
        NetFixture::SetUp();
        usePeer(std::nullopt, "127.0.0.1", "ws://");
    }
    void TearDown() override {
        // The peer is a member of this class and would be destroyed before the members of the
        // base, so the connection is closed here while its peer still exists.
        net.reset();
        clearServerAddressOverrides();
    }
    // A new peer has its own port, so the address in das is rewritten along with it.
    void usePeer(std::optional<PeerTls> tls, const char* host, const char* scheme) {
        peer = std::make_unique<ScriptedPeer>(tls);
        das.wsproto = scheme;
        das.host = host;
        das.wsport = std::to_string(peer->port());
    }

    // One frame of the main loop: the connection's events, then one send.
    void frame() {
        // Events are taken in before the send, so a message queued while handling them can leave
        // in the same frame.
        net->pollEvents();
        net->actualSend();
    }
    bool until(const std::function<bool()>& done) {
        return pumpUntil([&] { frame(); }, done);
    }
    // Counts over the peer's whole life, across reconnects, so callers compare with a total or
    // with an earlier count.
    std::size_t countOf(const std::string& cmd) const {
        auto c = peer->receivedCommands();
        return static_cast<std::size_t>(std::count(c.begin(), c.end(), cmd));
    }
    void open(const std::string& how = "connect") {
        // das.online may still be true from before, so the peer's count must grow as well: on a
        // reopen it goes from 1 to 2.
        const int before = peer->connections();
        net->Connect(how);
        ASSERT_TRUE(until([&] { return das.online && peer->connections() > before; }));
    }
    // The server sends; the client acknowledges at once, and the round driver's
    // intake hands the message to the dispatcher.
    void deliver(const Json& m) {
        // Counted before sending, so an acknowledgement of an earlier message cannot pass for this
        // one: after two messages the third waits for a count of 3.
        const std::size_t acks = countOf("pAck");
        peer->send(m.dump());
        ASSERT_TRUE(until([&] { return countOf("pAck") == acks + 1; })) << m["cmd"];
        while (auto t = driver.wholeG->recvQueue.tryPop()) net->Command_dispatcher(*t);
    }
};

// Ten messages take the client from the first join to the win: four joins, the order, the hand,
// three updates and the win. das.state is checked along the way, as it shows which step the client
// believes it is in.
TEST_F(Connection, ASeatedRoundIsPlayedToTheClient) {
    das.online = false;
    open();
    EXPECT_EQ(das.state, 1);
    EXPECT_FALSE(das.asplayer.has_value());

    // Players join one by one.
    const std::vector<std::pair<const char*, std::vector<std::string>>> joins[] = {
        {{"Gold", {"Ana"}}},
        {{"Gold", {"Ana"}}, {"Blue", {"Beto"}}},
        {{"Gold", {"Ana", "Carla"}}, {"Blue", {"Beto"}}},
        {{"Gold", {"Ana", "Carla"}}, {"Blue", {"Beto", "Dani"}}},
    };
    // Each message repeats the full teams, yet the player list must grow by one, from 1 to 4.
    // Names already known are not added twice.
    std::size_t seated = 0;
    for (const auto& teams : joins) {
        Json data = Json::object();
        for (const auto& [t, members] : teams) data[t] = members;
        deliver(withData("pJoined", data));
        EXPECT_EQ(das.state, 1);
        EXPECT_EQ(das.utidt, kTable);
        EXPECT_EQ(driver.wholeG->players.size(), ++seated);
    }
    EXPECT_EQ(driver.wholeG->teams, (std::vector<std::string>{"Gold", "Blue"}));

    deliver(withData("pOrder", {"Beto", "Dani", "Ana", "Carla"}));
    EXPECT_EQ(das.state, 4);
    // The server's order is turned so that the local player comes first: Beto, Dani, Ana, Carla
    // becomes Ana, Carla, Beto, Dani. Who follows whom is unchanged.
    EXPECT_EQ(driver.wholeG->players, (std::vector<std::string>{"Ana", "Carla", "Beto", "Dani"}));

    deliver(withData("pHand", {0, 5, 9, 13, 20, 22, 26}));
    EXPECT_EQ(das.state, 2);
    EXPECT_EQ(driver.localP.tiles, (std::vector<int32_t>{0, 5, 9, 13, 20, 22, 26}));

    // Beto opens with 6:6, Dani passes, Ana plays 2:6 (index 17 would be 2:6;
    // 26 is 5:6): the client takes each state over.
    Json up = serverMessage("gUpdate");
    up["gdata"] = roundState([&](RoundControl& r) { afterOpening(r, "Dani", "Beto"); });
    deliver(up);
    EXPECT_EQ(das.state, 6);
    EXPECT_EQ(driver.G->LastTile, "6:6");
    EXPECT_EQ(driver.localP.playing_at[2], (std::vector<int32_t>{6, 6}));

    up = serverMessage("gUpdate");
    up["gdata"] = roundState([&](RoundControl& r) {
        afterOpening(r, "Ana", "Dani");
        (*r.passed_at)["Dani"] = {6};
    });
    deliver(up);
    EXPECT_EQ(driver.G->NextPlayer, "Ana");
    EXPECT_EQ(driver.G->passed_at->at("Dani"), std::vector<int32_t>{6});

    up = serverMessage("gUpdate");
    up["gdata"] = roundState([&](RoundControl& r) {
        // Two tiles lie on the table: 6:6, index 27, and 5:6, index 26, to its left. The open ends
        // are therefore 5 on the left and 6 on the right, and left_counter is 1.
        r.TileCount = 2;
        r.left_counter = 1;
        r.LValue = 5;
        r.RValue = 6;
        r.LTile = "5:6";
        r.RTile = r.FirstTile = "6:6";
        r.LastTile = "5:6";
        r.NextPlayer = "Carla";
        r.PrevPlayer = "Ana";
        place(r, 27, "Beto", 0);
        place(r, 26, "Ana", 1);
    });
    deliver(up);
    EXPECT_EQ(driver.G->TileCount, 2);
    EXPECT_EQ(driver.G->LTile, "5:6");

    Json win = serverMessage("pWin");
    // The win carries the table of the last update, with just the next and previous player
    // changed.
    win["gdata"] = up["gdata"];
    win["gdata"]["next_player"] = "none";
    win["gdata"]["prev_player"] = "Carla";
    win["reward"]["coins_balance"] = 900;
    win["P"] = {{"Beto", {{"id", "Beto"}, {"tiles_left", 6}, {"tiles", {1, 2, 3, 4, 6, 7}}}}};
    deliver(win);
    EXPECT_EQ(das.state, 8);
    EXPECT_EQ(driver.onlineReward.coins_balance, 900);
    EXPECT_EQ(driver.G->P->at("Beto").tiles.size(), 6u);
    EXPECT_EQ(das.csrf, win["csrf"].get<std::string>()) << "the fresh ticket is kept";

    // Ten messages, ten acknowledgements, each before the next message left
    // the server (deliver waits for it), and nothing else was sent.
    EXPECT_EQ(peer->receivedCommands(), std::vector<std::string>(10, "pAck"));
    // The last acknowledgement stands for the rest: it names the local player and the table.
    Json ack = Json::parse(peer->received().back());
    EXPECT_EQ(ack["player"], "Ana");
    EXPECT_EQ(ack["localstate"], 0);
    EXPECT_EQ(ack["utidt"], kTable);
}

TEST_F(Connection, ABadHandOrStateIsAnsweredWithItsResend) {
    open();
    // Eight tiles where the round above dealt seven. The hand is still stored, and a new one is
    // asked for.
    deliver(withData("pHand", {0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(until([&] { return countOf("reqHand") == 1; }));
    EXPECT_EQ(driver.localP.tiles.size(), 8u);

    Json bad = serverMessage("gUpdate");
    // This counter makes the client reject the state and answer with a gUpdate of its own, so the
    // command is counted on the peer's side.
    bad["gdata"]["tile_counter"] = 27;
    deliver(bad);
    ASSERT_TRUE(until([&] { return countOf("gUpdate") == 1; }));
    // The resend carries the client's own state.
    for (const auto& t : peer->received()) {
        // Acknowledgements are in this list too, so the command is checked before gdata is read. A
        // double-six set has 28 tiles.
        Json j = Json::parse(t);
        if (j["cmd"] == "gUpdate") {
            EXPECT_EQ(j["gdata"]["tiles"].size(), 28u);
        }
    }
}

TEST_F(Connection, AnAlertIsHandledOnArrivalAndStillAcknowledged) {
    driver.wholeG->playersOrder = {"Ana", "Beto"};
    open();
    // Written as literal text because the position of "cmd" matters here, and a dumped Json would
    // choose the key order itself. deliver() is not used, since it would empty the receive queue
    // that is checked below.
    peer->send(R"({"cmd":"pAlert","message":"m02 Beto","utidt":""})");
    ASSERT_TRUE(until([&] { return countOf("pAck") == 1; }));
    EXPECT_EQ(das.alert, "m02 Beto");
    EXPECT_TRUE(driver.wholeG->recvQueue.empty());

    // Written with "cmd" last, the same notice waits in the receive queue.
    das.alert = "";
    // das.alert was cleared first, so the old text cannot hide whether this notice was handled.
    peer->send(R"({"message":"m02 Beto","utidt":"","cmd":"pAlert"})");
    ASSERT_TRUE(until([&] { return countOf("pAck") == 2; }));
    EXPECT_EQ(das.alert, "");
    EXPECT_EQ(driver.wholeG->recvQueue.size(), 1u);
}

TEST_F(Connection, QueuedMessagesWaitForTheReopenedSocketOldestFirst) {
    open();
    peer->drop();
    ASSERT_TRUE(until([&] { return das.reconnect; })) << "an abnormal close (1006)";
    EXPECT_FALSE(net->isConnectionAlive());

    net->Do_send("pPass");
    net->Do_send("reqHand");
    // Each frame tries to send, so twenty of them would have emptied the queue if a closed socket
    // let anything through.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(net->sendQueue.size(), 2u) << "nothing leaves while the socket is closed";

    // Connecting again adds pReconnect behind the two waiting messages, which is why it arrives
    // third.
    open("reconnect");
    EXPECT_EQ(das.asplayer, "Ana");
    ASSERT_TRUE(until([&] { return peer->received().size() == 3; }));
    EXPECT_EQ(peer->receivedCommands(),
              (std::vector<std::string>{"pPass", "reqHand", "pReconnect"}));

    net->Disconnect();
    EXPECT_FALSE(das.reconnect);
    ASSERT_TRUE(until([&] { return !net->isConnectionAlive(); }));
    // More frames after the close, so that a late event would have the chance to raise the flag.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(das.reconnect) << "our own close is a normal one";
}

TEST_F(Connection, OnlyANormalCloseLeavesTheReconnectFlagDown) {
    struct Case {
        int code;  // 0: the TCP connection drops
        bool reconnect;
    };
    for (const Case k : {Case{1000, false}, Case{1001, true}, Case{4000, true}, Case{0, true}}) {
        // The flag is left raised by an abnormal case, so it is lowered before the next one.
        das.reconnect = false;
        open();
        if (k.code)
            peer->closeWith(static_cast<uint16_t>(k.code));
        else
            peer->drop();
        ASSERT_TRUE(until([&] { return !net->isConnectionAlive(); })) << k.code;
        // The flag may follow the close a little later. The wait is entered only while the flag
        // differs from the expected value, so it costs nothing once they agree.
        for (int i = 0; i < 10 && das.reconnect != k.reconnect; ++i) until([] { return false; });
        EXPECT_EQ(das.reconnect, k.reconnect) << k.code;
    }
}

TEST_F(Connection, WhileReconnectingIsCancelledNothingOpens) {
    net->cancelReconnect = true;
    // Connect is called directly: open() would wait for a connection that must not come.
    net->Connect("reconnect");
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_FALSE(net->isConnectionAlive());
    EXPECT_EQ(peer->connections(), 0);
    EXPECT_FALSE(das.online);
}

TEST_F(Connection, AWatchingConnectionAsksToWatch) {
    // A state other than 0 is set beforehand, so that the reset by watching can be seen.
    das.state = 6;
    open("watch");
    EXPECT_EQ(das.state, 0);
    ASSERT_TRUE(until([&] { return countOf("pWatch") == 1; }));
}

TEST_F(Connection, AFrameOverTheLimitClosesTheConnection) {
    open();
    engine::LogCapture log;
    // The text around the filler adds 10 bytes, which puts the frame at kMaxFrameBytes + 10.
    peer->send("{\"cmd\":\"" + std::string(kMaxFrameBytes, 'x') + "\"}");
    ASSERT_TRUE(until([&] { return das.reconnect; }));
    EXPECT_FALSE(net->isConnectionAlive());
    EXPECT_TRUE(log.contains("Ana:: Connection error: a frame larger than"));
    EXPECT_TRUE(driver.wholeG->recvQueue.empty());
}

class SecureConnection : public Connection {
  protected:
    TestCertificates certs;
    void SetUp() override {
        // Skips Connection::SetUp, which would start a plain peer, and creates the TLS one once
        // its certificate exists. The process id in the folder name keeps test processes running
        // at the same time apart.
        NetFixture::SetUp();
        const auto dir = std::filesystem::temp_directory_path() /
                         ("domino-net-tls-" + std::to_string(::getpid()));
        certs = makeTestCertificates(dir.string());
        if (certs.caFile.empty()) GTEST_SKIP() << "openssl could not make the test CA";
        usePeer(PeerTls{certs.certFile, certs.keyFile}, "localhost", "wss://");
    }
    void TearDown() override {
        // The connection closes first, then the peer that was given the certificate files, and the
        // folder goes last. TearDown also runs after a skipped SetUp, so nothing is removed when
        // no certificates were made.
        Connection::TearDown();
        peer.reset();
        std::error_code ec;
        if (!certs.caFile.empty())
            std::filesystem::remove_all(std::filesystem::path(certs.caFile).parent_path(), ec);
    }
};

TEST_F(SecureConnection, TheServerOfATestCaIsReachedWhenThatCaIsConfigured) {
    // Set before open(), because the test CA is unknown to the system and the handshake would fail
    // without it.
    ASSERT_TRUE(setServerAddressOverride("cafile", certs.caFile));
    open();
    peer->send(serverMessage("pPong").dump());
    ASSERT_TRUE(until([&] { return countOf("pAck") == 1; }));
}

TEST_F(SecureConnection, AnUntrustedCertificateIsAClearConnectionError) {
    engine::LogCapture log;
    net->Connect("connect");
    ASSERT_TRUE(until([&] { return das.reconnect; }));
    EXPECT_FALSE(das.online);
    EXPECT_EQ(peer->connections(), 0) << "no WebSocket was opened, plain or otherwise";
    EXPECT_TRUE(log.contains("Ana:: Connection error: TLS handshake with localhost failed"));

    // A CA file that cannot be read is an error too, never a reason to trust anything.
    das.reconnect = false;
    // The flag was lowered just before, or the wait below would end at once on the first failure's
    // value.
    ASSERT_TRUE(setServerAddressOverride("cafile", certs.caFile + ".missing"));
    net->Connect("connect");
    ASSERT_TRUE(until([&] { return das.reconnect; }));
    EXPECT_TRUE(log.contains("cannot read the CA file"));
    EXPECT_FALSE(das.online);
}

}  // namespace
}  // namespace domino::net_test
