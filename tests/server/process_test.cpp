// dominod as a process: the game listener's frames, a clean stop, TLS, and
// what survives SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "harness.h"
#include "server/store/store.h"
#include "server/store/store_writer.h"

namespace dominod::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

struct WsClient {
    asio::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};
    explicit WsClient(int port) {
        tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
        ws.next_layer().connect(ep);
        timeval tv{10, 0};
        setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ws.handshake("127.0.0.1", "/");
    }
    // The next text, or "" once the server closed (the code is then in closeCode).
    std::string read() {
        beast::flat_buffer buf;
        beast::error_code ec;
        ws.read(buf, ec);
        if (ec) {
            closeCode = ws.reason().code;
            return "";
        }
        return beast::buffers_to_string(buf.data());
    }
    int closeCode = -1;
};

TEST(GameListener, FramesAreOneJsonObjectEachUnderTheLimit) {
    Dominod server(freshDir());
    {
        WsClient c(server.wsPort());
        // A well-formed message is answered: without a valid ticket, by the
        // notice that sends the player to sign in again.
        c.ws.write(asio::buffer(std::string(R"({"cmd":"pReady","ddupit":"x"})")));
        const json answer = json::parse(c.read());
        EXPECT_EQ(answer["cmd"], "pAlert");
        EXPECT_EQ(answer["message"], "m16");
    }
    struct Case {
        const char* what;
        std::string payload;
        bool binary;
        int code;
    };
    const Case cases[] = {
        {"binary frame", "{}", true, 1003},
        {"not JSON", "hello", false, 1007},
        {"a JSON array", "[1]", false, 1007},
        // Text that is not UTF-8: the listener refuses it before any JSON
        // reader, which therefore does not check it again.
        {"a byte that is no UTF-8", "{\"cmd\":\"pAck\",\"a\":\"\xFF\"}", false, 1007},
        {"an encoded surrogate", "{\"cmd\":\"pReady\",\"a\":\"\xED\xA0\x80\"}", false, 1007},
        {"an overlong form", "{\"cmd\":\"pReady\",\"a\":\"\xC0\x80\"}", false, 1007},
        {"over the size limit", "\"" + std::string(70 * 1024, 'x') + "\"", false, 1009},
    };
    for (const auto& c : cases) {
        WsClient client(server.wsPort());
        client.ws.binary(c.binary);
        client.ws.write(asio::buffer(c.payload));
        EXPECT_EQ(client.read(), "") << c.what;
        EXPECT_EQ(client.closeCode, c.code) << c.what;
    }
    EXPECT_EQ(httpGet(server.base() + "/healthz").status, 200);
}

// A client frame as it goes on the wire: masked with a key of zeros (so the
// payload stands as it is), `fin` false for a fragment to be continued.
std::string clientFrame(int opcode, const std::string& payload, bool fin = true) {
    std::string f;
    f += static_cast<char>((fin ? 0x80 : 0) | opcode);
    if (payload.size() < 126) {
        f += static_cast<char>(0x80 | payload.size());
    } else {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>(payload.size() >> 8);
        f += static_cast<char>(payload.size() & 0xff);
    }
    f += std::string(4, '\0');
    return f + payload;
}

TEST(GameListener, MessagesAreReadWholeHoweverTheirFramesArrive) {
    // A connection waits for the start of a message before it reads it, so
    // what arrives together, split or between messages must still come out
    // as the same messages.
    Dominod server(freshDir());
    const std::string ready = R"({"cmd":"pReady","ddupit":"x"})";
    const std::string large =
        R"({"cmd":"pReady","ddupit":"x","pad":")" + std::string(3000, 'p') + R"("})";
    struct Case {
        const char* what;
        std::vector<std::string> writes;  // each in one write on the socket
        int answers;                      // "m16" notices expected
        int closeCode;                    // -1: stays open
    };
    const Case cases[] = {
        {"two messages in one write", {clientFrame(1, ready) + clientFrame(1, ready)}, 2, -1},
        {"a message in two fragments",
         {clientFrame(1, ready.substr(0, 9), false) + clientFrame(0, ready.substr(9))},
         1,
         -1},
        {"fragments in separate writes",
         {clientFrame(1, ready.substr(0, 5), false), clientFrame(0, ready.substr(5, 7), false),
          clientFrame(0, ready.substr(12))},
         1,
         -1},
        {"a ping between two messages",
         {clientFrame(1, ready) + clientFrame(9, "hi") + clientFrame(1, ready)},
         2,
         -1},
        {"a ping inside a fragmented message",
         {clientFrame(1, ready.substr(0, 9), false) + clientFrame(9, "hi") +
          clientFrame(0, ready.substr(9))},
         1,
         -1},
        {"a message larger than one read, its header alone first",
         {clientFrame(1, large).substr(0, 8), clientFrame(1, large).substr(8)},
         1,
         -1},
        {"a message after a large one in the same write",
         {clientFrame(1, large) + clientFrame(1, ready)},
         2,
         -1},
        {"an empty message", {clientFrame(1, "")}, 0, 1007},
        {"an empty message after a good one",
         {clientFrame(1, ready) + clientFrame(1, "")},
         1,
         1007},
    };
    for (const auto& c : cases) {
        WsClient client(server.wsPort());
        for (const auto& bytes : c.writes) {
            asio::write(client.ws.next_layer(), asio::buffer(bytes));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int i = 0; i < c.answers; ++i) {
            const std::string text = client.read();
            ASSERT_FALSE(text.empty()) << c.what << ": answer " << i;
            EXPECT_EQ(json::parse(text).value("message", ""), "m16") << c.what;
        }
        if (c.closeCode >= 0) {
            EXPECT_EQ(client.read(), "") << c.what;
            EXPECT_EQ(client.closeCode, c.closeCode) << c.what;
        } else {
            // Still open and reading: one more message is answered.
            client.ws.write(asio::buffer(ready));
            EXPECT_NE(client.read(), "") << c.what;
        }
    }
}

// The next frame the server sends on a raw socket: its opcode, or -1 once
// the socket is closed.
int nextServerOpcode(tcp::socket& socket) {
    unsigned char head[2];
    boost::system::error_code ec;
    asio::read(socket, asio::buffer(head), ec);
    if (ec) return -1;
    std::size_t length = head[1] & 0x7f;
    if (length == 126) {
        unsigned char ext[2];
        asio::read(socket, asio::buffer(ext), ec);
        length = (std::size_t{ext[0]} << 8) | ext[1];
    }
    std::string payload(length, '\0');
    if (length > 0) asio::read(socket, asio::buffer(payload), ec);
    return ec ? -1 : head[0] & 0x0f;
}

TEST(GameListener, ASilentPeerIsPingedAndClosedAtTheIdleLimitOneThatAnswersStays) {
    Dominod server(freshDir(), {"--ws-idle-timeout", "400"});
    const std::string ready = R"({"cmd":"pReady","ddupit":"x"})";
    // Answers every ping with a pong for three times the limit, then is
    // still answered.
    {
        WsClient c(server.wsPort());
        auto& socket = c.ws.next_layer();
        int pings = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        while (std::chrono::steady_clock::now() < until) {
            const int op = nextServerOpcode(socket);
            ASSERT_EQ(op, 9) << "a ping, not a close";
            ++pings;
            asio::write(socket, asio::buffer(clientFrame(10, "")));
        }
        EXPECT_GE(pings, 2);
        asio::write(socket, asio::buffer(clientFrame(1, ready)));
        EXPECT_EQ(nextServerOpcode(socket), 1);
    }
    // Never answers: pinged once, then closed.
    {
        WsClient c(server.wsPort());
        auto& socket = c.ws.next_layer();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(nextServerOpcode(socket), 9);
        EXPECT_EQ(nextServerOpcode(socket), -1);
        // Closed by the server at its limit, not by this socket's own 10 s
        // receive timeout.
        const auto after = std::chrono::steady_clock::now() - start;
        EXPECT_GE(after, std::chrono::milliseconds(350));
        EXPECT_LT(after, std::chrono::seconds(5));
    }
    // A message counts as heard too: one every 100 ms keeps it open without
    // a pong (a ping the server may still send on a slow machine is left
    // unanswered).
    {
        WsClient c(server.wsPort());
        auto& socket = c.ws.next_layer();
        for (int i = 0; i < 8; ++i) {
            asio::write(socket, asio::buffer(clientFrame(1, ready)));
            int op = nextServerOpcode(socket);
            while (op == 9) op = nextServerOpcode(socket);
            ASSERT_EQ(op, 1) << i;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

TEST(GameListener, ConnectionsBeyondTheConfiguredLimitAreDropped) {
    Dominod server(freshDir(), {"--max-connections", "2"});
    auto first = std::make_unique<WsClient>(server.wsPort());
    WsClient second(server.wsPort());
    EXPECT_THROW(WsClient third(server.wsPort()), boost::system::system_error);
    // Room again once the server has seen one of them go.
    first.reset();
    bool accepted = false;
    for (int i = 0; i < 100 && !accepted; ++i) {
        try {
            WsClient again(server.wsPort());
            accepted = true;
        } catch (const boost::system::system_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(accepted);
}

TEST(GameListener, TerminationClosesWebSocketsGoingAwayAndExitsCleanly) {
    // The tables on the listeners' threads (the default, whose context only
    // stops once the last connection is gone), and on a pool of their own,
    // asked for on the command line or in the config file.
    struct Wiring {
        const char* what;
        std::vector<std::string> args;
        const char* config;  // dominod.json, or none
        const char* logged;  // the start line's account of the threads
    };
    const Wiring wirings[] = {
        {"one pool, by default", {}, nullptr, " 2 threads\n"},
        {"one pool, asked for", {"--one-pool"}, nullptr, " 2 threads\n"},
        {"two pools", {"--two-pools"}, nullptr, "2 threads in each of two pools"},
        {"two pools from the file", {}, R"({"one-pool": false})", "in each of two pools"},
        {"the command line over the file",
         {"--one-pool"},
         R"({"two-pools": true})",
         " 2 threads\n"},
    };
    for (const auto& w : wirings) {
        SCOPED_TRACE(w.what);
        const auto dir = freshDir();
        if (w.config) std::ofstream(dir / "dominod.json") << w.config;
        Dominod server(dir, w.args);
        WsClient c(server.wsPort());
        c.ws.write(asio::buffer(std::string(R"({"cmd":"pReady"})")));
        ASSERT_EQ(json::parse(c.read())["cmd"], "pAlert");
        EXPECT_NE(server.log().find(w.logged), std::string::npos) << server.log();
        auto status = std::async(std::launch::async, [&] { return server.terminate(); });
        EXPECT_EQ(c.read(), "");
        EXPECT_EQ(c.closeCode, 1001);
        EXPECT_EQ(status.get(), 0);
        EXPECT_FALSE(std::filesystem::exists(server.dataDir() / "ports.json"));
    }
}

TEST(Dominod, RefusesBadArgumentsAndConfigWithAClearMessage) {
    auto dir = freshDir();
    std::ofstream(dir / "bad.json") << R"({"port": 1, "colour": "red"})";
    std::ofstream(dir / "broken.json") << "{";
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"--frobnicate", "unknown option --frobnicate"},
        {"--port", "--port needs a value"},
        {"--port 70000", "--port must be between 0 and 65535"},
        {"--port twelve", "--port needs a whole number"},
        {"--max-connections 0", "--max-connections must be between 1 and 1000000"},
        {"--tls-cert x.pem", "--tls-cert and --tls-key go together"},
        {"--one-pool --two-pools", "--one-pool and --two-pools go against each other"},
        {"--two-pools=yes", "--two-pools takes no value"},
        {"--commit-sync sometimes", "--commit-sync must be disk or os"},
        {"--config " + (dir / "bad.json").string(), "unknown option \"colour\""},
        {"--config " + (dir / "broken.json").string(), "is not a JSON object"},
        {"--config " + (dir / "none.json").string(), "no config file"},
    };
    for (const auto& c : cases) {
        const std::string err = (dir / "err.txt").string();
        int status = std::system(
            (std::string(DOMINOD_PATH) + " --data-dir " + dir.string() + " " + c.args + " 2>" + err)
                .c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.args;
        std::ifstream in(err);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.message), std::string::npos) << c.args << ": " << text;
    }
    EXPECT_EQ(std::system((std::string(DOMINOD_PATH) + " --help >/dev/null").c_str()), 0);
}

void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

TEST(Tls, WebApiOverHttpsWithATestAuthority) {
    auto dir = freshDir();
    const std::string d = dir.string();
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("openssl req -x509" + key + " -keyout " + d + "/ca.key -out " + d +
        "/ca.pem -days 2 -subj /CN=dominod-test-ca -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign");
    run("openssl req" + key + " -keyout " + d + "/server.key -out " + d +
        "/server.csr -subj /CN=127.0.0.1");
    std::ofstream(dir / "ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -out " + d + "/server.pem -days 2 -extfile " + d + "/ext");

    auto data = dir / "data";
    std::filesystem::create_directories(data);
    Dominod server(data, {"--tls-cert", d + "/server.pem", "--tls-key", d + "/server.key", "--bind",
                          "127.0.0.1"});
    ASSERT_EQ(server.base().rfind("https://", 0), 0u);
    CurlOptions trusted{d + "/ca.pem"};
    auto health = httpGet(server.base() + "/healthz", trusted);
    EXPECT_EQ(health.status, 200) << health.error;
    auto reg = httpPost(server.base() + "/wanato", R"({"auth_type":"AN","player":"Ana"})", trusted);
    EXPECT_EQ(reg.status, 200) << reg.error;
    // Without the authority the certificate is not trusted.
    auto untrusted = httpGet(server.base() + "/healthz");
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_FALSE(untrusted.error.empty());
    // The game listener speaks WSS with the same certificate.
    {
        asio::io_context ioc;
        asio::ssl::context ctx(asio::ssl::context::tls_client);
        ctx.load_verify_file(d + "/ca.pem");
        ctx.set_verify_mode(asio::ssl::verify_peer);
        websocket::stream<asio::ssl::stream<tcp::socket>> wss(ioc, ctx);
        beast::get_lowest_layer(wss).connect(tcp::endpoint(
            asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.wsPort())));
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(wss.next_layer().native_handle()),
                                      "127.0.0.1");
        boost::system::error_code hec;
        wss.next_layer().handshake(asio::ssl::stream_base::client, hec);
        ASSERT_FALSE(hec) << hec.message() << " verify: "
                          << X509_verify_cert_error_string(
                                 SSL_get_verify_result(wss.next_layer().native_handle()));
        wss.handshake("127.0.0.1", "/");
        wss.write(asio::buffer(std::string(R"({"cmd":"pReady"})")));
        beast::flat_buffer buf;
        wss.read(buf);
        // Answered over WSS: without a ticket, by the notice to sign in again.
        EXPECT_EQ(json::parse(beast::buffers_to_string(buf.data()))["cmd"], "pAlert");
    }
    // Plain HTTP on the TLS port gets nothing.
    EXPECT_NE(httpGet("http://127.0.0.1:" + std::to_string(server.httpPort()) + "/healthz").status,
              200);
}

// Runs `body` in a child process that reports through a pipe; returns the
// child's id and the pipe's reading end. The child exits 2 on an exception.
std::pair<pid_t, int> forkReporter(const std::function<void(int fd)>& body) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return {-1, -1};
    pid_t child = fork();
    if (child == 0) {
        close(pipeFd[0]);
        try {
            body(pipeFd[1]);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    close(pipeFd[1]);
    return {child, pipeFd[0]};
}

// A writer moves coins through the store while dominod serves the same
// database; both are killed mid-stream. Every change acknowledged before
// the kill is there after the restart, and every wallet is its ledger's sum.
TEST(CrashSafety, AcknowledgedWalletChangesSurviveSigkill) {
    auto dir = freshDir();
    auto server = std::make_unique<Dominod>(dir);
    std::vector<std::string> players;
    for (const char* name : {"Ana", "Bea", "Cid"})
        players.push_back(registerGuest(server->base(), name)["ddupit"]);

    auto [child, readFd] = forkReporter([&](int fd) {
        auto store = openSqliteStore(dir / "dominod.sqlite");
        for (int i = 0; i < 100000; ++i) {
            auto amount = i % 4 == 3 ? -7 : 10;
            auto rows = store->post(
                {posting(players[i % 3], amount, amount > 0 ? "round_win" : "abandon_fine", "",
                         std::nullopt, i)});
            std::int64_t id = rows.at(0).id;
            if (write(fd, &id, sizeof id) != sizeof id) _exit(3);
        }
    });
    ASSERT_GE(child, 0);
    std::set<std::int64_t> acknowledged;
    std::int64_t id;
    while (acknowledged.size() < 150 && read(readFd, &id, sizeof id) == sizeof id)
        acknowledged.insert(id);
    kill(child, SIGKILL);
    server->kill();
    int status = 0;
    waitpid(child, &status, 0);
    while (read(readFd, &id, sizeof id) == sizeof id) acknowledged.insert(id);
    close(readFd);
    ASSERT_GE(acknowledged.size(), 150u);

    server = std::make_unique<Dominod>(dir);
    EXPECT_EQ(server->log().find("not the sum"), std::string::npos) << server->log();
    auto store = openSqliteStore(dir / "dominod.sqlite");
    std::set<std::int64_t> kept;
    auto board = httpPost(server->base() + "/pBoard", "{}").json();
    for (const auto& p : players) {
        std::int64_t sum = 0;
        for (const auto& e : store->ledger(p)) {
            kept.insert(e.id);
            sum += e.posting.amount;
        }
        EXPECT_EQ(store->player(p)->wallet, sum) << p;
        EXPECT_EQ(board["players"][p]["coins_balance"], sum) << p;
    }
    for (auto a : acknowledged)
        EXPECT_TRUE(kept.count(a)) << "acknowledged row " << a << " was lost";
    EXPECT_TRUE(store->ledgerMismatches().empty());
    EXPECT_EQ(server->terminate(), 0);
}

// Many tables hand their events to the one writer at once, each waiting
// for its event to be through before the next (as a table waits to send
// its messages); the process is killed in the middle. After the restart,
// each table's state is the count of its events that are there, its ledger
// and its log hold exactly those events, and every event acknowledged
// before the kill is among them.
TEST(CrashSafety, TablesCommittingTogetherStayInStepWithTheirLedgerThroughSigkill) {
    const auto dir = freshDir();
    const auto file = dir / "dominod.sqlite";
    constexpr int kTables = 64;
    auto id = [](int t) { return "{table-" + std::to_string(t) + "}"; };
    auto who = [](int t) { return "p" + std::to_string(t); };
    // A move's transcript line is about this long, so the log moves from a
    // table's state row into its own rows every few events.
    auto line = [](std::int64_t k) { return std::to_string(k) + std::string(120, '.') + "\n"; };
    {
        auto store = openSqliteStore(file);
        for (int t = 0; t < kTables; ++t) {
            PlayerRow p;
            p.ddupit = who(t);
            p.auth_type = "AN";
            p.name = p.ddupit;
            store->createPlayer(p);
            store->saveTable(tableRow(id(t), "T", "FID", "", "Gold", "Blue", 200, 0, true, false));
        }
    }
    auto [child, readFd] = forkReporter([&](int fd) {
        auto store = openSqliteStore(file);
        StoreWriter writer(*store);
        std::vector<std::thread> tables;
        for (int t = 0; t < kTables; ++t)
            tables.emplace_back([&, t] {
                for (int k = 1; k < 100000; ++k) {
                    TableCommitRow c;
                    c.table_id = id(t);
                    // Event k pays k coins: the ledger's sum tells which were kept.
                    c.postings = {posting(who(t), k, "round_win", id(t))};
                    c.log = line(k);
                    c.state = std::to_string(k);
                    std::promise<bool> through;
                    writer.submit(std::move(c),
                                  [&](const Store::BatchResult& r) { through.set_value(r.ok); });
                    if (!through.get_future().get()) _exit(2);
                    const std::int64_t ack[2] = {t, k};
                    if (write(fd, ack, sizeof ack) != sizeof ack) _exit(3);
                }
            });
        for (auto& th : tables) th.join();
    });
    ASSERT_GE(child, 0);
    std::map<int, std::int64_t> acknowledged;  // by table, the last event acknowledged
    std::int64_t ack[2];
    int acks = 0;
    while (acks < 2000 && read(readFd, ack, sizeof ack) == sizeof ack) {
        acknowledged[int(ack[0])] = std::max(acknowledged[int(ack[0])], ack[1]);
        ++acks;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(readFd, ack, sizeof ack) == sizeof ack)
        acknowledged[int(ack[0])] = std::max(acknowledged[int(ack[0])], ack[1]);
    close(readFd);
    ASSERT_GE(acks, 2000) << "the writer stopped early, status " << status;
    EXPECT_GT(acknowledged.size(), 1u) << "tables wrote together";

    auto store = openSqliteStore(file);
    EXPECT_TRUE(store->ledgerMismatches().empty());
    for (int t = 0; t < kTables; ++t) {
        const auto state = store->tableState(id(t));
        const std::int64_t kept = state ? std::stoll(*state) : 0;
        std::int64_t sum = 0, rows = 0;
        for (const auto& e : store->ledger(who(t))) {
            EXPECT_EQ(e.posting.table_id, id(t));
            sum += e.posting.amount;
            ++rows;
        }
        EXPECT_EQ(rows, kept) << id(t);
        EXPECT_EQ(sum, kept * (kept + 1) / 2) << id(t) << ": the ledger holds other events";
        std::string lines;
        for (std::int64_t k = 1; k <= kept; ++k) lines += line(k);
        EXPECT_EQ(store->tableLog(id(t)), lines) << id(t);
        EXPECT_GE(kept, acknowledged[t]) << id(t) << ": an acknowledged event was lost";
    }
}

}  // namespace
}  // namespace dominod::test
