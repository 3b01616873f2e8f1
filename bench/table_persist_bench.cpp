// What lasting a table costs per move: the state blob of a table in the
// middle of a round, built (Table::snapshot) and written with the move's
// transcript line in one store transaction (Store::commitTable), on a real
// SQLite file with synchronous=FULL. Reported: the time per move and the
// blob's size; and events per second through one store when 1, 100 or
// 1,000 tables write at once, each table one event at a time, either each
// in its own transaction from the tables' threads (commitTable) or through
// the one writer that gathers what waits (StoreWriter, group commit); and
// 100 to 10,000 tables at a player's pace (one event a table a second).
// Each reports the time from an event handed over until its write is
// through (p50, p99), the pages it appended to the WAL, the events per
// commit, the checkpoints and the CPU per event (the process's; the
// writer thread's alone).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/store.h"
#include "server/store/store_writer.h"
#include "server/tables/table.h"

namespace {

using namespace dominod;
namespace fs = std::filesystem;

struct NoClock final : TableClock {
    Id after(std::chrono::milliseconds, std::function<void()>) override { return ++n; }
    void cancel(Id) override {}
    Id n = 0;
};

struct NoAccounts final : TableAccounts {
    domino::Reward standing(const std::string&) override { return {}; }
    bool commit(const TableCommit& c) override {
        last = c.state;
        return true;
    }
    std::string last;
};

struct NoSession final : SeatSession {
    std::string freshTicket() override { return "t"; }
    void send(std::string) override {}
    void close() override {}
};

// A table of four players a few tiles into its first round.
std::unique_ptr<Table> midRound(NoClock& clock, NoAccounts& accounts) {
    TableSetup setup;
    setup.utidt = std::string(38, 'a');
    setup.name = "Table-1";
    setup.rulesKey = "FID";
    setup.rule = *domino::RuleSets::named().find("FID");
    setup.seed = 7;
    TableSettings settings;
    settings.computerPacing = std::chrono::milliseconds(0);
    settings.log = [](const std::string&) {};
    std::vector<std::function<void()>> later;
    auto t = std::make_unique<Table>(setup, settings, clock, accounts,
                                     [&](std::function<void()> f) { later.push_back(f); });
    for (int i = 0; i < 4; ++i) {
        JoinRequest j;
        j.who.ddupit = "p" + std::to_string(i);
        j.who.player = "player" + std::to_string(i);
        j.who.fullname = "Player " + std::to_string(i);
        t->ready(std::make_shared<NoSession>(), j);
    }
    return t;
}

void BM_SnapshotOfATable(benchmark::State& state) {
    NoClock clock;
    NoAccounts accounts;
    auto t = midRound(clock, accounts);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string blob = t->snapshot();
        bytes = blob.size();
        benchmark::DoNotOptimize(blob);
    }
    state.counters["blob_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotOfATable);

void BM_CommitOfAMove(benchmark::State& state) {
    const fs::path dir =
        fs::temp_directory_path() / ("dominod-persist-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        auto store = openSqliteStore(dir / "db.sqlite");
        TableRow row;
        row.id = std::string(38, 'a');
        row.name = "Table-1";
        row.rules = "FID";
        row.team1 = "Gold";
        row.team2 = "Blue";
        store->saveTable(row);
        NoClock clock;
        NoAccounts accounts;
        auto t = midRound(clock, accounts);
        TableCommitRow c;
        c.table_id = row.id;
        c.log = R"({"event":"play","game":1,"round":1,"seat":2,"tile":"3:5","end":"left",)"
                R"("hand":["0:1","2:2","4:6","5:5","1:6","0:0"],"lvalue":5,"rvalue":3})"
                "\n";
        for (auto _ : state) {
            c.state = t->snapshot();
            store->commitTable(c);
        }
        state.counters["blob_bytes"] = static_cast<double>(c.state->size());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_CommitOfAMove)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A store on a fresh file with `tables` live tables, and the events they
// write: a move's transcript line and the state blob after it, and every
// kRoundEvents-th event of a table a round's end (the winners' coins, the
// four players' standings, a longer line), as a table at play writes them.
struct ManyTables {
    static constexpr int kRoundEvents = 24;
    static constexpr int kPlayers = 1000;  // shared by the tables, four a table
    fs::path dir;
    std::unique_ptr<Store> store;
    std::vector<TableCommitRow> events;
    std::vector<int> made;  // events made per table
    explicit ManyTables(int tables) : made(static_cast<std::size_t>(tables)) {
        dir = fs::temp_directory_path() /
              ("dominod-group-bench-" + std::to_string(getpid()) + "-" + std::to_string(tables));
        fs::remove_all(dir);
        fs::create_directories(dir);
        StoreOptions options;
        options.walLayoutPages = kWalLayoutPages;  // as dominod opens it
        store = openSqliteStore(dir / "db.sqlite", options);
        NoClock clock;
        NoAccounts accounts;
        const std::string blob = midRound(clock, accounts)->snapshot();
        for (int p = 0; p < std::min(kPlayers, 4 * tables); ++p) {
            PlayerRow row;
            row.ddupit = playerId(p);
            row.auth_type = "AN";
            store->createPlayer(row);
        }
        for (int t = 0; t < tables; ++t) {
            TableRow row;
            std::string n = std::to_string(t);
            row.id = "t-" + std::string(36 - n.size(), '0') + n;  // a utidt's length
            row.name = "Table-" + n;
            row.rules = "FID";
            store->saveTable(row);
            TableCommitRow c;
            c.table_id = row.id;
            c.log = R"({"event":"play","game":1,"round":1,"seat":2,"tile":"3:5","end":"left"})"
                    "\n";
            c.state = blob;
            events.push_back(std::move(c));
        }
    }
    ~ManyTables() {
        store.reset();
        fs::remove_all(dir);
    }
    static std::string playerId(int p) { return "player-" + std::to_string(p); }
    // Table t's next event: its state changes with every event, as a real
    // table's does (SQLite leaves a page alone that a write would not change).
    TableCommitRow next(std::size_t t) {
        TableCommitRow c = events[t];
        const std::uint64_t n = ++count;
        std::memcpy(c.state->data() + c.state->size() - sizeof n, &n, sizeof n);
        c.when = static_cast<Seconds>(n);
        if (++made[t] % kRoundEvents == 0) {
            const int players = std::min(kPlayers, 4 * int(events.size()));
            for (int seat = 0; seat < 4; ++seat) {
                const std::string who = playerId(int(4 * t + seat) % players);
                const bool won = seat % 2 == 0;
                if (won) c.postings.push_back({who, 25, "round_win", c.table_id, {}, made[t]});
                StandingChange ch;
                ch.ddupit = who;
                (won ? ch.delta.rounds_won : ch.delta.rounds_lost) = 1;
                ch.experience = won ? 30 : 10;
                c.standings.push_back(ch);
            }
            c.rate = [](std::int32_t experience, std::int32_t) {
                return TableCommitRow::Rating{experience / 250, float(experience)};
            };
            c.log = std::string(600, 'w') + "\n";  // the round's end and its hands
        }
        return c;
    }
    std::atomic<std::uint64_t> count{0};
};

// The process's CPU time (user and system), in microseconds.
double cpuMicros() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// What the store's writes cost per event between two points: pages
// appended to the WAL, commits, checkpoints, the process's CPU and the
// writer thread's.
struct WriteCost {
    Store& store;
    StoreWriter* writer = nullptr;
    Store::WriteFigures before = store.writeFigures();
    double cpuBefore = cpuMicros();
    double writerBefore = writer ? double(writer->figures().cpuMicros) : 0;
    void report(benchmark::State& state, double events) const {
        const Store::WriteFigures after = store.writeFigures();
        if (events <= 0) return;
        if (writer)
            state.counters["writer_cpu_us_per_event"] =
                (double(writer->figures().cpuMicros) - writerBefore) / events;
        state.counters["pages_per_event"] = double(after.pages - before.pages) / events;
        state.counters["events_per_commit"] =
            after.commits > before.commits ? events / double(after.commits - before.commits) : 0;
        state.counters["checkpoints"] = double(after.checkpoints - before.checkpoints);
        state.counters["cpu_us_per_event"] = (cpuMicros() - cpuBefore) / events;
    }
};

// The p50 and p99 of a set of latencies, in milliseconds.
void reportLatency(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

using Clock = std::chrono::steady_clock;
double millisSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Each table commits its own event from the tables' threads (at most eight,
// as a server's pool), one transaction and one sync each. An iteration is
// one event of every table.
void BM_EventsEachInItsOwnCommit(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    ManyTables m(tables);
    const int threads = std::min(tables, 8);
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int th = 0; th < threads; ++th)
            pool.emplace_back([&, th] {
                for (int t = th; t < tables; t += threads) m.store->commitTable(m.next(t));
            });
        for (auto& th : pool) th.join();
    }
    state.counters["events_per_s"] =
        benchmark::Counter(double(state.iterations()) * tables, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventsEachInItsOwnCommit)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each table hands its event to the one writer and its next one only once
// the last is through (as a table sends its messages only then); the writer
// writes what waits in one transaction (gather_us: how long after the last
// batch began the next one waits once the writer is behind; 0, at once).
// An iteration is one event of every table.
void BM_EventsThroughTheGroupCommit(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    ManyTables m(tables);
    StoreWriter writer(*m.store, std::chrono::microseconds(state.range(1)));
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<double> latency;
    const WriteCost cost{*m.store, &writer};
    for (auto _ : state) {
        int left = tables;
        for (int t = 0; t < tables; ++t)
            writer.submit(m.next(t), [&, sent = Clock::now()](const Store::BatchResult&) {
                std::lock_guard lock(mutex);
                latency.push_back(millisSince(sent));
                if (--left == 0) cv.notify_one();
            });
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return left == 0; });
    }
    writer.drain();
    cost.report(state, double(state.iterations()) * tables);
    reportLatency(state, latency);
    const StoreWriter::Figures f = writer.figures();
    state.counters["events_per_s"] =
        benchmark::Counter(double(state.iterations()) * tables, benchmark::Counter::kIsRate);
    state.counters["events_per_batch"] = f.batches ? double(f.events) / double(f.batches) : 0.0;
}
BENCHMARK(BM_EventsThroughTheGroupCommit)
    ->ArgNames({"tables", "gather_us"})
    ->ArgsProduct({{1, 100, 1000}, {0, StoreWriter::kGather.count()}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Tables at a player's pace: `tables` tables each write one event a second,
// evenly spread, for two seconds (gather_us as above); reported is the time from an event handed
// to the writer until its end came back (what a move waits for before its
// relay), and what the store spent per event.
void BM_EventsAtAPlayersPace(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    ManyTables m(tables);
    StoreWriter writer(*m.store, std::chrono::microseconds(state.range(1)));
    std::mutex mutex;
    std::vector<double> latency;
    constexpr int kSeconds = 2;
    // Some events of every table first, so the rows have their running size.
    for (int k = 0; k < 16; ++k) {
        for (int t = 0; t < tables; ++t) writer.submit(m.next(t), nullptr);
        writer.drain();
    }
    for (auto _ : state) {
        latency.clear();
        const WriteCost cost{*m.store, &writer};
        const auto start = Clock::now();
        const auto gap = std::chrono::duration<double>(1.0 / tables);
        for (long i = 0; i < long(tables) * kSeconds; ++i) {
            std::this_thread::sleep_until(start +
                                          std::chrono::duration_cast<Clock::duration>(gap * i));
            writer.submit(m.next(i % tables), [&, sent = Clock::now()](const Store::BatchResult&) {
                std::lock_guard lock(mutex);
                latency.push_back(millisSince(sent));
            });
        }
        writer.drain();
        cost.report(state, double(tables) * kSeconds);
    }
    reportLatency(state, latency);
}
BENCHMARK(BM_EventsAtAPlayersPace)
    ->ArgNames({"tables", "gather_us"})
    ->ArgsProduct({{100, 1000, 10000}, {0, StoreWriter::kGather.count()}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
