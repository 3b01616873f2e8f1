// dominod as a process: the game listener's frames, a clean stop, TLS, and
// what survives SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

#include "harness.h"
#include "server/store/store.h"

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
    Dominod server(freshDir());
    WsClient c(server.wsPort());
    c.ws.write(asio::buffer(std::string(R"({"cmd":"pReady"})")));
    ASSERT_EQ(json::parse(c.read())["cmd"], "pAlert");
    auto status = std::async(std::launch::async, [&] { return server.terminate(); });
    EXPECT_EQ(c.read(), "");
    EXPECT_EQ(c.closeCode, 1001);
    EXPECT_EQ(status.get(), 0);
    EXPECT_FALSE(std::filesystem::exists(server.dataDir() / "ports.json"));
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

// A writer moves coins through the store while dominod serves the same
// database; both are killed mid-stream. Every change acknowledged before
// the kill is there after the restart, and every wallet is its ledger's sum.
TEST(CrashSafety, AcknowledgedWalletChangesSurviveSigkill) {
    auto dir = freshDir();
    auto server = std::make_unique<Dominod>(dir);
    std::vector<std::string> players;
    for (const char* name : {"Ana", "Bea", "Cid"})
        players.push_back(registerGuest(server->base(), name)["ddupit"]);

    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        try {
            auto store = openSqliteStore(dir / "dominod.sqlite");
            for (int i = 0; i < 100000; ++i) {
                auto amount = i % 4 == 3 ? -7 : 10;
                auto rows = store->post(
                    {posting(players[i % 3], amount, amount > 0 ? "round_win" : "abandon_fine", "",
                             std::nullopt, i)});
                std::int64_t id = rows.at(0).id;
                if (write(pipeFd[1], &id, sizeof id) != sizeof id) _exit(3);
            }
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    close(pipeFd[1]);
    std::set<std::int64_t> acknowledged;
    std::int64_t id;
    while (acknowledged.size() < 150 && read(pipeFd[0], &id, sizeof id) == sizeof id)
        acknowledged.insert(id);
    kill(child, SIGKILL);
    server->kill();
    int status = 0;
    waitpid(child, &status, 0);
    while (read(pipeFd[0], &id, sizeof id) == sizeof id) acknowledged.insert(id);
    close(pipeFd[0]);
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

}  // namespace
}  // namespace dominod::test
