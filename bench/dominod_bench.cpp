// The web API under load: "pBoard" with 1,000 players and 250 tables, over
// loopback HTTP, served by one I/O thread and by one per core. Clients keep
// their connections alive and each waits for its answer before asking
// again. Reported: requests per second and the 99th percentile latency.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/net/dispatcher.h"
#include "server/net/log.h"
#include "server/net/metrics.h"
#include "server/net/server.h"
#include "server/store/store.h"
#include "server/web/web_api.h"

namespace {

using namespace dominod;
namespace fs = std::filesystem;

// Measures pBoard end to end: raw-socket client threads ask a Server running on a background
// thread, which answers from a SQLite store filled by Board. BM_pBoard shares one Board between
// its runs but builds metrics, web layer and server afresh for each. It listens first, then starts
// the runner, then times batches of clients, and at the end stops the server and joins the runner
// before computing percentiles.
struct Board {
    fs::path dir = fs::temp_directory_path() / ("dominod-bench-" + std::to_string(getpid()));
    std::unique_ptr<Store> store;
    Board() {
        // A directory left under the same process id would still hold old rows, so it is emptied
        // before the store opens.
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = openSqliteStore(dir / "db.sqlite");
        const Seconds now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        for (int i = 0; i < 1000; ++i) {
            PlayerRow p;
            char id[33];
            // Pads to 32 hex digits, which with the terminator fill the 33 bytes; player 0 gets
            // the id ending in 1 that askBoard sends.
            std::snprintf(id, sizeof id, "%032x", i + 1);
            p.ddupit = id;
            p.auth_type = i % 10 == 0 ? "AN" : "FB";
            p.name = "Player " + std::to_string(i);
            p.fullname = p.name + " Surname";
            p.country = "VE";
            p.color = "Gold";
            p.picture = "img/spool/" + p.ddupit + ".jpg";
            p.created = p.last_seen = now;
            store->createPlayer(p);
            // These fields are set after createPlayer and go in through updatePlayerRecord; player
            // 100 gets rank 3, experience 1300, level 10 and no wins.
            p.rank = static_cast<float>(i % 97);
            p.experience = i * 13;
            p.level = i % 30;
            p.stats.games_won = i % 50;
            store->updatePlayerRecord(p);
        }
        store->rerank();
        for (int t = 0; t < 250; ++t) {
            TableRow row;
            row.id = "{bench-table-" + std::to_string(t) + "}";
            row.name = "Table " + std::to_string(t);
            row.rules = "FID";
            row.team1 = "Gold";
            row.team2 = "Blue";
            row.maxpoints = 200;
            row.standing = t % 2 == 0;
            row.created = now;
            store->saveTable(row);
        }
    }
    ~Board() {
        // Members are destroyed only after this body, so without the reset the directory would be
        // deleted while the store was still open.
        store.reset();
        fs::remove_all(dir);
    }
};

// Returns a connected blocking socket that the caller must close.
int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect");
    int one = 1;
    // Turns off Nagle's algorithm, so a small request is not held back waiting for an
    // acknowledgement.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// One request and its whole answer on a kept-alive connection.
void askBoard(int fd, std::string& buf) {
    static const std::string body =
        R"({"ddupit":"00000000000000000000000000000001","player":"Player 0","full_name":null,)"
        R"("color":"Gold","country":"VE","picture":null,"location":null,"browser":null,"fb":null})";
    // Built once and shared by the client threads; the length comes from body.size(), so editing
    // the body keeps the header right.
    static const std::string request =
        "POST /pBoard HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
        throw std::runtime_error("write failed");
    buf.clear();
    // npos means the headers are not complete yet; afterwards this holds the full size of the
    // answer, headers included.
    std::size_t need = std::string::npos;
    char chunk[65536];
    while (need == std::string::npos || buf.size() < need) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error("connection closed");
        buf.append(chunk, static_cast<std::size_t>(n));
        if (need == std::string::npos) {
            auto end = buf.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            auto cl = buf.find("Content-Length: ");
            // The status code sits at offset 9, just after "HTTP/1.1 ". An answer without a
            // Content-Length is refused, since its end could not be found.
            if (cl == std::string::npos || buf.compare(9, 3, "200") != 0)
                throw std::runtime_error("unexpected answer: " + buf.substr(0, 200));
            // With the blank line found at 120 and a length of 5000, need is 120 + 4 + 5000 =
            // 5124; 16 is the length of "Content-Length: ".
            need = end + 4 + std::stoul(buf.substr(cl + 16));
        }
    }
}

void BM_pBoard(benchmark::State& state) {
    setLogLevel(LogLevel::Error);
    // Static, so the rows are written once for both argument pairs and the directory goes at
    // process exit.
    static Board board;
    const int serverThreads = static_cast<int>(state.range(0));
    const int clients = static_cast<int>(state.range(1));
    Metrics metrics;
    WebOptions options;
    options.spool = board.dir / "spool";
    WebApi web(*board.store, metrics, options);
    IdleDispatcher game;
    ServerOptions so;
    // Port 0 lets the system pick a free port, which the clients then learn from httpPort().
    so.http_port = 0;
    so.ws_port = 0;
    so.threads = serverThreads;
    Server server(so, web, game, metrics);
    server.listen();
    std::thread runner([&] { server.run(false); });

    const int perClient = 200;
    std::size_t bytes = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        // Sized before the threads start and not resized while they run, so each client appends to
        // its own vector without a lock.
        std::vector<std::vector<double>> perThread(clients);
        std::vector<std::thread> pool;
        std::atomic<std::size_t> received{0};
        auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < clients; ++c)
            pool.emplace_back([&, c] {
                // Connecting counts towards the batch time but not towards the request latencies.
                int fd = connectTo(server.httpPort());
                std::string buf;
                for (int i = 0; i < perClient; ++i) {
                    auto t0 = std::chrono::steady_clock::now();
                    askBoard(fd, buf);
                    perThread[c].push_back(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
                            .count());
                    received += buf.size();
                }
                close(fd);
            });
        for (auto& t : pool) t.join();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        for (auto& v : perThread) latencies.insert(latencies.end(), v.begin(), v.end());
        bytes += received;
    }
    // The stop comes before the join, and both before the locals that the runner captured by
    // reference are destroyed.
    server.stop();
    runner.join();
    std::sort(latencies.begin(), latencies.end());
    const double total = static_cast<double>(latencies.size());
    // The rate divides the requests by the manual time set above, so set-up and shutdown do not
    // lower it.
    state.counters["requests_per_s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    // Needs the sorted order; 4 clients with 200 requests over 3 iterations give 2400 samples, and
    // index 2376 is read. The factor 1000 turns seconds into milliseconds.
    state.counters["p99_ms"] = latencies[static_cast<std::size_t>(total * 0.99)] * 1000;
    state.counters["p50_ms"] = latencies[static_cast<std::size_t>(total * 0.50)] * 1000;
    state.counters["answer_kB"] = static_cast<double>(bytes) / total / 1024;
    state.SetLabel(std::to_string(serverThreads) + " server thread(s), " + std::to_string(clients) +
                   " clients");
}

void Args(benchmark::internal::Benchmark* b) {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. Eight
    // cores give 8 server threads and 16 clients.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    b->Args({1, 4});
    b->Args({cores, std::max(4, cores * 2)});
}

// Three iterations are three whole batches, each with new connections.
BENCHMARK(BM_pBoard)->Apply(Args)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
