// What lasting a table costs per move: the state blob of a table in the
// middle of a round, built (Table::snapshot) and written with the move's
// transcript line in one store transaction (Store::commitTable), on a real
// SQLite file with synchronous=FULL. Reported: the time per move and the
// blob's size; and events per second through one store when 1, 100 or
// 1,000 tables write at once, each table one event at a time, either each
// in its own transaction from the tables' threads (commitTable) or through
// the one writer that gathers what waits (StoreWriter, group commit).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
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

// A store on a fresh file with `tables` live tables, and the event each of
// them writes: a move's transcript line and the state blob after it.
struct ManyTables {
    fs::path dir;
    std::unique_ptr<Store> store;
    std::vector<TableCommitRow> events;
    explicit ManyTables(int tables) {
        dir = fs::temp_directory_path() /
              ("dominod-group-bench-" + std::to_string(getpid()) + "-" + std::to_string(tables));
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = openSqliteStore(dir / "db.sqlite");
        NoClock clock;
        NoAccounts accounts;
        const std::string blob = midRound(clock, accounts)->snapshot();
        for (int t = 0; t < tables; ++t) {
            TableRow row;
            row.id = "t-" + std::to_string(t);
            row.name = "Table-" + std::to_string(t);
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
};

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
                for (int t = th; t < tables; t += threads) m.store->commitTable(m.events[t]);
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
// writes what waits in one transaction. An iteration is one event of every
// table.
void BM_EventsThroughTheGroupCommit(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    ManyTables m(tables);
    StoreWriter writer(*m.store);
    std::mutex mutex;
    std::condition_variable cv;
    for (auto _ : state) {
        int left = tables;
        for (int t = 0; t < tables; ++t)
            writer.submit(m.events[t], [&](const Store::BatchResult&) {
                std::lock_guard lock(mutex);
                if (--left == 0) cv.notify_one();
            });
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return left == 0; });
    }
    const StoreWriter::Figures f = writer.figures();
    state.counters["events_per_s"] =
        benchmark::Counter(double(state.iterations()) * tables, benchmark::Counter::kIsRate);
    state.counters["events_per_batch"] = f.batches ? double(f.events) / double(f.batches) : 0.0;
}
BENCHMARK(BM_EventsThroughTheGroupCommit)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
