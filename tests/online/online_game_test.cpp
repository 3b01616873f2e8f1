// Whole online games between real clients: a dominod on loopback with a
// fresh data folder, and `domino online` processes (the client's table
// driver, connection and dispatchers, headless, the computer playing each
// local seat). What every client saw of each round must be what the server
// recorded; a dropped connection is taken up again; leaving a running game
// costs the abandon fine once, leaving a table that is still filling costs
// nothing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "../server/harness.h"
#include "../support/headless_client.h"
#include "../support/recorded_rounds.h"

extern char** environ;

namespace dominod::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The server for these games: guests play, computer seats and pauses take
// no time, and the message rate fits a fast client.
std::vector<std::string> serverArgs(const std::string& publicRules,
                                    const std::string& turnTime = "20000") {
    return {"--guests-play",
            "--public-tables",
            "1",
            "--public-rules",
            publicRules,
            "--computer-pacing",
            "0",
            "--leave-pause",
            "0",
            "--message-rate",
            "2000",
            "--turn-time",
            turnTime};
}

std::unique_ptr<Dominod> startServer(const std::string& publicRules,
                                     const std::string& turnTime = "20000") {
    return std::make_unique<Dominod>(freshDir(), serverArgs(publicRules, turnTime));
}

// The rounds a client printed, in order.
std::vector<RoundView> clientRounds(const std::string& out) {
    static const std::regex re(
        R"(round \d+: winner (\S+)( \(blocked\))?, points (\d+) to (\S+), totals \S+, line ([\d: ]*))");
    std::vector<RoundView> rounds;
    for (std::sregex_iterator it(out.begin(), out.end(), re), end; it != end; ++it) {
        const std::smatch& m = *it;
        RoundView r;
        r.blocked = m[2].matched;
        r.winner = r.blocked ? "" : m[1].str();
        r.points = std::stoi(m[3].str());
        r.team = m[4].str();
        r.line = m[5].str();
        rounds.push_back(r);
    }
    return rounds;
}

// The sum of a player's ledger rows of one reason.
int64_t ledgerSum(Store& store, const std::string& ddupit, const std::string& reason,
                  int* rows = nullptr) {
    int64_t sum = 0;
    for (const LedgerEntry& e : store.ledger(ddupit))
        if (e.posting.reason == reason) {
            sum += e.posting.amount;
            if (rows) ++*rows;
        }
    return sum;
}

// A player's ledger balance: every row the server booked for it.
int64_t ledgerBalance(Store& store, const std::string& ddupit) {
    int64_t sum = 0;
    for (const LedgerEntry& e : store.ledger(ddupit)) sum += e.posting.amount;
    return sum;
}

// The wallet a client's summary line shows once it left the table (after
// reading its own standing back from the web API).
std::optional<int64_t> finalCoins(const Client& c) {
    std::smatch m;
    const std::string out = c.out();
    if (!std::regex_search(out, m, std::regex(R"(games: \d+, rounds: \d+, coins: (-?\d+))")))
        return std::nullopt;
    return std::stoll(m[1].str());
}

std::string tableOf(Client& c) {
    const std::smatch m = c.waitFor(R"(table (t-[0-9a-f-]{36}))", 30);
    return m.empty() ? "" : m[1].str();
}

void expectSameRounds(Dominod& server, const std::string& table,
                      std::vector<std::unique_ptr<Client>>& clients) {
    EXPECT_EQ(server.terminate(), 0);
    auto store = openSqliteStore(server.dataDir() / "dominod.sqlite");
    const std::vector<RoundView> recorded = serverRounds(*store, table);
    ASSERT_FALSE(recorded.empty()) << server.log();
    for (auto& c : clients) {
        const std::vector<RoundView> seen = clientRounds(c->out());
        ASSERT_EQ(seen.size(), recorded.size()) << c->name() << ":\n" << c->out();
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i], recorded[i]) << c->name() << ", round " << i + 1;
        }
    }
    EXPECT_TRUE(store->ledgerMismatches().empty());
}

// Each client's wallet, once it left and read its standing back, is what
// the server's ledger holds for that player.
void expectWalletsMatchTheLedger(Dominod& server, std::vector<std::unique_ptr<Client>>& clients) {
    auto store = openSqliteStore(server.dataDir() / "dominod.sqlite");
    for (auto& c : clients) {
        const std::optional<int64_t> coins = finalCoins(*c);
        ASSERT_TRUE(coins) << c->name() << ":\n" << c->out();
        std::string rows;
        for (const LedgerEntry& e : store->ledger(c->ddupit()))
            rows += "  " + e.posting.reason + " " + std::to_string(e.posting.amount) + "\n";
        EXPECT_EQ(*coins, ledgerBalance(*store, c->ddupit())) << c->name() << ":\n"
                                                              << c->out() << "ledger:\n"
                                                              << rows;
    }
}

// The lines of a client's log that report an error about `topic`: at
// warning level or above, or calling it an error at any level.
std::string failureLines(const std::string& log, const std::string& topic) {
    std::istringstream in(log);
    std::string line, found;
    while (std::getline(in, line))
        if ((line.rfind("[warning]", 0) == 0 || line.rfind("[error]", 0) == 0 ||
             line.find("Error") != std::string::npos) &&
            line.find(topic) != std::string::npos)
            found += line + "\n";
    return found;
}

struct GameCase {
    const char* name;
    std::string publicRules;          // the public table's rules
    std::vector<std::string> opener;  // the first client's options ({} for the public table)
};

void PrintTo(const GameCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeGame : public testing::TestWithParam<GameCase> {};

TEST_P(WholeGame, EveryClientSeesEachRoundAsTheServerRecordedIt) {
    const GameCase& c = GetParam();
    auto started = startServer(c.publicRules);
    Dominod& server = *started;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::string> first = c.opener;
    first.insert(first.end(), {"--games", "1"});
    clients.push_back(std::make_unique<Client>(server, "ana", first));
    std::string table;
    const bool isPrivate = !c.opener.empty();
    if (isPrivate) {
        table = tableOf(*clients[0]);
        ASSERT_EQ(table.size(), 38u) << clients[0]->out() << clients[0]->err();
    }
    const char* names[] = {"bob", "cid", "dee"};
    for (int k = 0; k < 3; ++k) {
        std::vector<std::string> args = {"--games", "1"};
        if (isPrivate) args.insert(args.end(), {"--join", table, "--seat", std::to_string(k + 1)});
        clients.push_back(std::make_unique<Client>(server, names[k], args));
    }
    for (auto& cl : clients)
        ASSERT_EQ(cl->wait(240), 0) << cl->name() << ":\n" << cl->out() << cl->err();
    if (!isPrivate) table = tableOf(*clients[0]);
    for (auto& cl : clients) EXPECT_EQ(tableOf(*cl), table) << cl->name();
    // Players without a picture are normal: the generic one shows, no error.
    for (auto& cl : clients) EXPECT_EQ(failureLines(cl->err(), "picture"), "") << cl->name();
    expectSameRounds(server, table, clients);
    expectWalletsMatchTheLedger(server, clients);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WholeGame,
    testing::Values(GameCase{"FID", "FID", {}},
                    GameCase{"Custom",
                             "UN",
                             {"--table", "Corta", "--rules", "CUSTOM", "--custom",
                              R"({"maxPoints":50,"accOwnPoints":false,"winOnTie":true})"}}),
    [](const testing::TestParamInfo<GameCase>& i) { return i.param.name; });

// What a watcher replayed of each round: the tiles its own table placed, in
// the order it placed them, and the passes it showed.
struct Replay {
    std::string line, replayed;
    int passes = 0;
};
std::vector<Replay> watcherReplays(const std::string& out) {
    static const std::regex re(R"(line ([\d: ]*), replayed ([\d: ]*), passes (\d+))");
    std::vector<Replay> replays;
    for (std::sregex_iterator it(out.begin(), out.end(), re), end; it != end; ++it)
        replays.push_back({(*it)[1].str(), (*it)[2].str(), std::stoi((*it)[3].str())});
    return replays;
}

// The passes before a tile in each of a table's recorded rounds, in order
// (the passes that block a round come after its last tile).
std::vector<int> serverPasses(Store& store, const std::string& table) {
    std::vector<int> passes;
    int count = 0, pending = 0;
    for (const GameRow& g : store.games(table)) {
        std::istringstream lines(g.transcript);
        std::string text;
        while (std::getline(lines, text)) {
            const json e = json::parse(text, nullptr, false);
            if (!e.is_object()) continue;
            const std::string event = e.value("event", "");
            if (event == "pass") ++pending;
            if (event == "play") {
                count += pending;
                pending = 0;
            }
            if (event == "round") {
                passes.push_back(count);
                count = pending = 0;
            }
        }
    }
    return passes;
}

// A watcher that subscribed to the public table before anybody sat down
// follows the whole game four clients play there: every round it replayed
// tile by tile is the round the server recorded, and no hand but at a
// round's end ever reached it.
TEST(OnlineWatching, AWatcherReplaysEveryRoundOfAWholeGameAsTheServerRecordedIt) {
    auto started = startServer("UN");
    Dominod& server = *started;
    Client watcher(server, "eve", {"--watch", "--table", "Table-1", "--games", "1"});
    ASSERT_FALSE(tableOf(watcher).empty()) << watcher.out() << watcher.err();
    std::vector<std::unique_ptr<Client>> players;
    for (const char* name : {"ana", "bob", "cid", "dee"}) {
        std::vector<std::string> args = {"--games", "1"};
        if (name == std::string("ana")) args.push_back("--figures");
        players.push_back(std::make_unique<Client>(server, name, args));
    }
    for (auto& p : players)
        ASSERT_EQ(p->wait(240), 0) << p->name() << ":\n" << p->out() << p->err();
    ASSERT_EQ(watcher.wait(60), 0) << watcher.out() << watcher.err();
    // The figures of a player: every other player's move it replayed was
    // timed from its arrival (how long that takes is the bench's business).
    std::smatch timed;
    const std::string anaOut = players[0]->out();
    ASSERT_TRUE(std::regex_search(anaOut, timed, std::regex(R"(arrival to replay, (\d+) replays)")))
        << anaOut;
    EXPECT_GT(std::stoi(timed[1].str()), 0) << anaOut;
    EXPECT_TRUE(std::regex_search(anaOut, std::regex(R"(figures: online .* frames .* ms a frame)")))
        << anaOut;
    const std::string table = tableOf(*players[0]);
    EXPECT_EQ(tableOf(watcher), table);
    EXPECT_NE(watcher.out().find("hands seen before a round ended: 0"), std::string::npos)
        << watcher.out();
    // Every snapshot is one the watcher can take: a round's start (no tile
    // down) is not refused because the round before was still on its table.
    EXPECT_EQ(watcher.err().find("Container2G failed"), std::string::npos) << watcher.err();

    EXPECT_EQ(server.terminate(), 0);
    auto store = openSqliteStore(server.dataDir() / "dominod.sqlite");
    const std::vector<RoundView> recorded = serverRounds(*store, table);
    const std::vector<int> passes = serverPasses(*store, table);
    ASSERT_FALSE(recorded.empty()) << server.log();
    const std::vector<RoundView> watched = clientRounds(watcher.out());
    const std::vector<Replay> replays = watcherReplays(watcher.out());
    ASSERT_EQ(watched.size(), recorded.size()) << watcher.out();
    ASSERT_EQ(replays.size(), recorded.size()) << watcher.out();
    ASSERT_EQ(passes.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(watched[i], recorded[i]) << "round " << i + 1;
        EXPECT_EQ(replays[i].replayed, recorded[i].line) << "round " << i + 1;
        EXPECT_EQ(replays[i].passes, passes[i]) << "round " << i + 1;
    }
}

// A watcher that comes to a table of four computer seats in the middle of
// its game, and that table moves faster than the watcher replays: the
// watcher's table starts on a round already under way or just over, and the
// snapshots of a round's end and of the next round's start come together.
// Every snapshot is taken (none refused against a round no longer shown),
// and each round the watcher shows is replayed whole, in the order of play.
TEST(OnlineWatching, AWatcherBehindAFasterTableReplaysEachRoundItShowsWhole) {
    Dominod server(freshDir(),
                   {"--public-tables", "0", "--computer-tables", "1", "--computer-pacing", "60",
                    "--leave-pause", "0", "--message-rate", "2000"});
    // Two rounds: the one under way when it came, and the next.
    Client watcher(server, "eve", {"--watch", "--rounds", "2", "--wait1", "0.04"});
    ASSERT_EQ(watcher.wait(120), 0) << watcher.out() << watcher.err();
    EXPECT_EQ(watcher.err().find("Container2G failed"), std::string::npos) << watcher.err();
    const std::vector<Replay> replays = watcherReplays(watcher.out());
    ASSERT_FALSE(replays.empty()) << watcher.out();
    for (std::size_t i = 0; i < replays.size(); ++i)
        EXPECT_EQ(replays[i].replayed, replays[i].line) << "round " << i + 1 << "\n"
                                                        << watcher.out();
}

// A loopback forwarder in front of the game port: cut() ends every
// connection it carries at once, without a closing handshake.
class CuttableLink {
  public:
    explicit CuttableLink(int target) : target_(target) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 8);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~CuttableLink() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        cut();
        acceptor_.join();
        for (auto& t : pumps_) t.join();
    }
    int port() const { return port_; }
    // Bytes the server sent through the link so far.
    long fromServer() const { return fromServer_.load(); }
    int connections() const { return connections_.load(); }
    void cut() {
        std::lock_guard lock(mutex_);
        for (int fd : open_) shutdown(fd, SHUT_RDWR);
    }
    // While refusing, every new connection is closed as soon as it comes:
    // the server cannot be reached through the link.
    void refuse(bool on) { refusing_ = on; }

  private:
    void acceptLoop() {
        while (!stop_) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            if (refusing_) {
                close(client);
                continue;
            }
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(target_));
            if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(client);
                close(server);
                continue;
            }
            ++connections_;
            {
                std::lock_guard lock(mutex_);
                open_.push_back(client);
                open_.push_back(server);
            }
            pumps_.emplace_back([this, client, server] { pump(client, server, nullptr); });
            pumps_.emplace_back([this, client, server] { pump(server, client, &fromServer_); });
        }
    }
    void pump(int from, int to, std::atomic<long>* count) {
        char buf[16384];
        while (true) {
            const ssize_t n = read(from, buf, sizeof buf);
            if (n <= 0) break;
            if (count) *count += n;
            // A side already cut must not kill the test with SIGPIPE.
            if (send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        shutdown(to, SHUT_RDWR);
        shutdown(from, SHUT_RDWR);
    }
    int target_, listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false}, refusing_{false};
    std::atomic<long> fromServer_{0};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<int> open_;
    std::thread acceptor_;
    std::vector<std::thread> pumps_;
};

struct CutCase {
    const char* name;
    // Reconnections that find nothing before the server answers again: 0,
    // or all the automatic attempts, so that the player is asked.
    bool unreachable;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class OnlineReconnection : public testing::TestWithParam<CutCase> {};

// The connection of one client is cut mid-round. Either the first attempt
// finds the server again, or nothing answers until the eleven automatic
// attempts ran out: the player is asked ("reconnect_title") and trying again
// ("reconnect_answer1") reconnects once the server answers. Either way the
// counter is back to 0 and the game completes as the server recorded it.
TEST_P(OnlineReconnection, AClientCutOffMidRoundReconnectsAndTheGameCompletes) {
    const CutCase& c = GetParam();
    auto started = startServer("UN");
    Dominod& server = *started;
    CuttableLink link(server.wsPort());
    std::vector<std::unique_ptr<Client>> clients;
    clients.push_back(std::make_unique<Client>(
        server, "ana", std::vector<std::string>{"--games", "1"}, link.port()));
    for (const char* n : {"bob", "cid", "dee"})
        clients.push_back(
            std::make_unique<Client>(server, n, std::vector<std::string>{"--games", "1"}));
    // Mid-round: the deal and a few moves have reached ana (a round state is
    // about 5 KB a message).
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (link.fromServer() < 80000 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(link.fromServer(), 80000);
    ASSERT_TRUE(clientRounds(clients[0]->out()).empty()) << "the cut comes too late";
    link.refuse(c.unreachable);
    link.cut();
    if (c.unreachable) {
        const std::smatch asked =
            clients[0]->waitFor(R"(asked: reconnect_title after (\d+) attempts)", 30);
        ASSERT_FALSE(asked.empty()) << clients[0]->out() << clients[0]->err();
        EXPECT_EQ(asked[1].str(), "11");
        EXPECT_EQ(link.connections(), 1) << "an attempt got through";
        link.refuse(false);
    }
    EXPECT_FALSE(clients[0]->waitFor("reconnected, attempts counted: 0", 30).empty())
        << clients[0]->out() << clients[0]->err();
    EXPECT_GE(link.connections(), 2);
    for (auto& cl : clients)
        ASSERT_EQ(cl->wait(240), 0) << cl->name() << ":\n" << cl->out() << cl->err();
    const std::string table = tableOf(*clients[0]);
    expectSameRounds(server, table, clients);
}

INSTANTIATE_TEST_SUITE_P(Cuts, OnlineReconnection,
                         testing::Values(CutCase{"TheServerAnswersAtOnce", false},
                                         CutCase{"NothingAnswersForElevenAttempts", true}),
                         [](const testing::TestParamInfo<CutCase>& i) { return i.param.name; });

// Clients slower than the server's turn clock: the server often moves for
// a seat before its client does, and the client's own move arrives late.
// Each late move is answered with the server's state, which the client takes
// over (the piece it placed goes back to its hand, a move the clock made for
// it is shown), nobody is removed, and every client still sees each round as
// the server recorded it. A client never moves out of turn or for another
// seat (its own clock stops when the turn leaves it, and it decides once per
// turn): the server refuses nothing.
TEST(OnlineSlowClients, MovesTheTurnClockMadeFirstAreTakenOverAndNobodyIsRemoved) {
    auto started = startServer("UN", "60");
    Dominod& server = *started;
    std::vector<std::unique_ptr<Client>> clients;
    for (const char* n : {"ana", "bob", "cid", "dee"})
        clients.push_back(
            std::make_unique<Client>(server, n, std::vector<std::string>{"--games", "1"}));
    for (auto& cl : clients)
        ASSERT_EQ(cl->wait(240), 0) << cl->name() << ":\n" << cl->out() << cl->err();
    for (auto& cl : clients) EXPECT_EQ(cl->out().find("m14"), std::string::npos) << cl->out();
    const std::string log = server.log();
    EXPECT_NE(log.find("the computer plays it"), std::string::npos)
        << "the turn clock never beat a client: the case is not shown";
    EXPECT_EQ(log.find("refused from"), std::string::npos) << log;
    const std::string table = tableOf(*clients[0]);
    expectSameRounds(server, table, clients);
}

// Four clients killed in the middle of a game: their seats are kept for the
// grace period, then go to the computer, and the table nobody watches is
// removed. The server stays up and serves the next table, logs no error, and
// its ledger adds up.
TEST(OnlineKilledClients, TheDesertedTableIsRemovedAndTheServerGoesOn) {
    std::vector<std::string> args = serverArgs("UN");
    args.insert(args.end(), {"--reconnect-grace", "300"});
    Dominod server(freshDir(), args);
    {
        std::vector<std::unique_ptr<Client>> clients;
        for (const char* n : {"ana", "bob", "cid", "dee"})
            clients.push_back(
                std::make_unique<Client>(server, n, std::vector<std::string>{"--games", "1"}));
        // Mid-game: the table is full and a few tiles are down.
        const auto until = Clock::now() + std::chrono::seconds(30);
        auto seated = [&] {
            const std::string log = server.log();
            std::ptrdiff_t n = 0;
            for (std::size_t at = log.find(" taken by "); at != std::string::npos;
                 at = log.find(" taken by ", at + 1))
                ++n;
            return n >= 4;
        };
        while (Clock::now() < until && !seated())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(seated()) << server.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ASSERT_EQ(server.log().find("game over"), std::string::npos) << "killed too late";
    }  // SIGKILL, all four
    const auto until = Clock::now() + std::chrono::seconds(30);
    const std::string removed = "removed: every seat went to the computer and nobody watches";
    while (Clock::now() < until && server.log().find(removed) == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(server.log().find(removed), std::string::npos) << server.log();

    // The next player gets a table at once.
    Client eve(server, "eve", {"--leave-at", "3"});
    ASSERT_EQ(eve.wait(60), 0) << eve.out() << eve.err();
    EXPECT_FALSE(tableOf(eve).empty());

    const std::string log = server.log();
    EXPECT_FALSE(std::regex_search(log, std::regex(R"(Z error )"))) << log;
    EXPECT_EQ(log.find("bad_alloc"), std::string::npos) << log;
    EXPECT_EQ(server.terminate(), 0) << log;
    auto store = openSqliteStore(server.dataDir() / "dominod.sqlite");
    EXPECT_TRUE(store->ledgerMismatches().empty());
}

TEST(OnlineLeaving, LeavingARunningFullTableCostsTheFineOnceOnBothSides) {
    auto started = startServer("UN");
    Dominod& server = *started;
    std::vector<std::unique_ptr<Client>> clients;
    clients.push_back(
        std::make_unique<Client>(server, "ana", std::vector<std::string>{"--leave-at", "6"}));
    for (const char* n : {"bob", "cid", "dee"})
        clients.push_back(
            std::make_unique<Client>(server, n, std::vector<std::string>{"--games", "1"}));
    Client& ana = *clients[0];
    ASSERT_EQ(ana.wait(60), 0) << ana.out() << ana.err();
    const std::string out = ana.out();
    EXPECT_NE(out.find("leaving: abandon"), std::string::npos) << out;
    EXPECT_NE(out.find("$500"), std::string::npos) << out;
    // Coins won by the game so far (a double placed) are the player's; the
    // fine comes off what the wallet holds when leaving.
    std::smatch wallet;
    ASSERT_TRUE(
        std::regex_search(out, wallet, std::regex(R"(wallet on leaving: (-?\d+) -> (-?\d+))")))
        << out;
    EXPECT_EQ(std::stoll(wallet[2].str()), std::stoll(wallet[1].str()) - 500) << out;
    const std::string ddupit = ana.ddupit();
    clients.clear();
    EXPECT_EQ(server.terminate(), 0);
    auto store = openSqliteStore(server.dataDir() / "dominod.sqlite");
    int rows = 0;
    EXPECT_EQ(ledgerSum(*store, ddupit, "abandon fine", &rows), -500);
    EXPECT_EQ(rows, 1);
}

TEST(OnlineLeaving, LeavingATableStillFillingIsDoneAndCostsNothing) {
    auto started = startServer("UN");
    Dominod& server = *started;
    Client ana(server, "ana", {"--leave-at", "3"});
    ASSERT_EQ(ana.wait(60), 0) << ana.out() << ana.err();
    const std::string out = ana.out();
    EXPECT_NE(out.find("leaving: done"), std::string::npos) << out;
    std::smatch start, end;
    ASSERT_TRUE(std::regex_search(out, start, std::regex(R"(\), coins (-?\d+))")));
    ASSERT_TRUE(
        std::regex_search(out, end, std::regex(R"(games: \d+, rounds: \d+, coins: (-?\d+))")));
    EXPECT_EQ(end[1].str(), start[1].str());
    EXPECT_EQ(server.terminate(), 0);
    auto store = openSqliteStore(server.dataDir() / "dominod.sqlite");
    int rows = 0;
    EXPECT_EQ(ledgerSum(*store, ana.ddupit(), "abandon fine", &rows), 0);
    EXPECT_EQ(rows, 0);
}

// A data folder that holds a profile and its device credential signs in as
// the same player on the next run; another folder is another guest.
TEST(OnlineClient, ASecondRunWithTheSameDataFolderIsTheSamePlayer) {
    auto started = startServer("UN");
    Dominod& server = *started;
    std::string first, second, other;
    {
        Client ana(server, "ana", {"--leave-at", "3"});
        ASSERT_EQ(ana.wait(60), 0) << ana.out() << ana.err();
        first = ana.ddupit();
    }
    {
        Client again(server, "ana", {"--leave-at", "3"});
        ASSERT_EQ(again.wait(60), 0) << again.out() << again.err();
        second = again.ddupit();
    }
    {
        Client bob(server, "bob", {"--leave-at", "3"});
        ASSERT_EQ(bob.wait(60), 0) << bob.out() << bob.err();
        other = bob.ddupit();
    }
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(second, first);
    EXPECT_NE(other, first);
    EXPECT_NE(server.log().find("welcome back " + first), std::string::npos) << server.log();
}

TEST(OnlineClient, AServerThatCannotBeReachedIsAClearFailure) {
    const fs::path dir = freshDir();
    // Nothing listens on these ports once the server is gone.
    int http = 0, ws = 0;
    {
        fs::create_directories(dir / "gone");
        Dominod gone(dir / "gone");
        http = gone.httpPort();
        ws = gone.wsPort();
        gone.terminate();
    }
    const std::string cmd =
        std::string(DOMINO_PATH) + " online --name ana --data-dir " + (dir / "ana").string() +
        " --server-host 127.0.0.1 --server-proto http:// --server-port " + std::to_string(http) +
        " --server-wsproto ws:// --server-wsport " + std::to_string(ws) + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) text += buf;
    const int status = pclose(p);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(text.find("cannot be reached"), std::string::npos) << text;
}

}  // namespace
}  // namespace dominod::test
