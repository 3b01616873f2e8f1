// What lasting a table costs per move: the state blob of a table in the
// middle of a round, built (Table::snapshot) and written with the move's
// transcript line in one store transaction (Store::commitTable), on a real
// SQLite file with synchronous=FULL. Reported: the time per move and the
// blob's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "server/store/store.h"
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

}  // namespace
