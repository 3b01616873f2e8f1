// The store: the ledger's rules, migrations, tables and games.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "harness.h"
#include "server/store/migrations.h"
#include "server/store/store.h"
#include "server/store/store_writer.h"

namespace dominod::test {
namespace {

PlayerRow player(const std::string& id) {
    PlayerRow p;
    p.ddupit = id;
    p.auth_type = "FB";
    p.name = id;
    p.created = p.last_seen = 100;
    return p;
}

std::int64_t ledgerSum(Store& s, const std::string& id) {
    std::int64_t sum = 0;
    for (const auto& e : s.ledger(id)) sum += e.posting.amount;
    return sum;
}

TEST(Store, EveryCoinIsOneLedgerRowAndTheWalletIsTheirSum) {
    auto dir = freshDir();
    auto s = openSqliteStore(dir / "db.sqlite");
    s->createPlayer(player("a"));
    s->createPlayer(player("b"));
    s->saveTable(tableRow("{t}", "T", "FID", "", "Gold", "Blue", 200, 50, true, false));
    GameRow g;
    g.table_id = "{t}";
    g.rules = "FID";
    g.players = {"a", "b", "", ""};
    g.transcript = "{\"event\":\"game\",\"game\":1}\n";
    auto gameId = s->recordGame(g);

    auto rows = s->post({posting("a", -50, "entry_bet", "{t}", gameId, std::nullopt),
                         posting("b", -50, "entry_bet", "{t}", gameId, std::nullopt),
                         posting("a", 150, "game_win", "{t}", gameId, 7)});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].balance_after, 100);
    auto la = s->ledger("a");
    ASSERT_EQ(la.size(), 2u);
    EXPECT_EQ(la[1].posting.table_id, "{t}");
    EXPECT_EQ(la[1].posting.game_id, gameId);
    EXPECT_EQ(la[1].posting.round, 7);
    EXPECT_EQ(la[1].posting.reason, "game_win");

    // A batch naming an unknown player, or moving nothing, changes nothing.
    EXPECT_THROW(s->post({posting("a", 10, "x"), posting("nobody", 10, "x")}), StoreError);
    EXPECT_THROW(s->post({posting("b", 0, "x")}), StoreError);
    for (const char* id : {"a", "b"}) EXPECT_EQ(s->player(id)->wallet, ledgerSum(*s, id)) << id;
    EXPECT_EQ(s->player("a")->wallet, 100);
    EXPECT_TRUE(s->ledgerMismatches().empty());
    auto totals = s->ledgerTotals();
    EXPECT_EQ(totals.credits, 150);
    EXPECT_EQ(totals.debits, 100);
    EXPECT_EQ(totals.entries, 3);

    // The rows cannot be rewritten behind the store's back either.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "db.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 2000);
    for (const char* sql : {"UPDATE ledger SET amount = 1000000", "DELETE FROM ledger"})
        EXPECT_NE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_exec(db, "UPDATE players SET wallet = wallet + 1 WHERE ddupit = 'b'", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    EXPECT_EQ(s->ledgerMismatches(), std::vector<std::string>{"b"});
}

TEST(Store, AVerifiedIdentityHasOnePlayerAndOnlyGuestsTakeOne) {
    auto dir = freshDir();
    auto s = openSqliteStore(dir / "db.sqlite");
    for (const char* id : {"g1", "g2", "f1"}) {
        PlayerRow p = player(id);
        if (id[0] == 'g') p.auth_type = "AN";
        if (id[0] == 'f') p.external_id = "fb-1";
        s->createPlayer(p);
    }
    s->post({posting("g1", 70, "round_win")});
    struct Case {
        const char* ddupit;
        const char* auth;
        const char* external;
        bool bound;
    };
    for (const auto& c : {Case{"g1", "GO", "sub-1", true},   // a guest takes a free identity
                          Case{"g2", "GO", "sub-1", false},  // ... but not one that is held
                          Case{"g2", "FB", "fb-1", false},   // held by a provider's player
                          Case{"f1", "GO", "sub-2", false},  // not a guest
                          Case{"g2", "AN", "sub-3", false},  // not a provider
                          Case{"nobody", "GO", "sub-4", false}})
        EXPECT_EQ(s->bindIdentity(c.ddupit, c.auth, c.external), c.bound)
            << c.ddupit << " " << c.auth << " " << c.external;
    auto bound = s->playerByIdentity("GO", "sub-1");
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->ddupit, "g1");
    EXPECT_EQ(bound->wallet, 70);
    EXPECT_EQ(s->player("g2")->auth_type, "AN");
    EXPECT_EQ(s->playerByIdentity("FB", "fb-1")->ddupit, "f1");
    EXPECT_FALSE(s->playerByIdentity("FB", "sub-1"));
    EXPECT_FALSE(s->playerByIdentity("AN", "")) << "guests are nobody's identity";
}

TEST(Store, ReopeningKeepsDataAndRefusesANewerSchema) {
    auto dir = freshDir();
    {
        auto s = openSqliteStore(dir / "db.sqlite");
        EXPECT_EQ(s->schemaVersion(), static_cast<int>(migrations().size()));
        s->createPlayer(player("a"));
        s->saveTable(tableRow("{t}", "T", "CUSTOM", R"({"maxPoints":150})", "Gold", "Blue", 150, 0,
                              false, false));
        GameRow g;
        g.table_id = "{t}";
        g.rules = "CUSTOM";
        g.team1 = "Gold";
        g.team2 = "Blue";
        g.players = {"a", "b", "c", "d"};
        g.points1 = 160;
        g.rounds = 9;
        g.winner_team = "Gold";
        g.zapato = true;
        g.transcript = "{\"event\":\"game\"}\n{\"event\":\"gameover\"}\n";
        s->recordGame(g);
    }
    {
        auto s = openSqliteStore(dir / "db.sqlite");
        EXPECT_TRUE(s->player("a"));
        auto t = s->table("{t}");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->custom_rules, R"({"maxPoints":150})");
        EXPECT_FALSE(t->is_public);
        auto games = s->games("{t}");
        ASSERT_EQ(games.size(), 1u);
        EXPECT_EQ(games[0].players[3], "d");
        EXPECT_TRUE(games[0].zapato);
        EXPECT_EQ(games[0].transcript, "{\"event\":\"game\"}\n{\"event\":\"gameover\"}\n");
        s->closeTable("{t}", 500);
        EXPECT_TRUE(s->liveTables().empty());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "db.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "INSERT INTO schema_migrations VALUES (99, 0)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_THROW(openSqliteStore(dir / "db.sqlite"), StoreError);
}

// A database of the first schema gains the later steps and keeps its rows.
TEST(Store, MigratesAnOlderDatabase) {
    auto dir = freshDir();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "db.sqlite").c_str(), &db), SQLITE_OK);
    const std::string v1 =
        "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied INTEGER NOT NULL);" +
        migrations()[0] +
        "INSERT INTO schema_migrations VALUES (1, 0);"
        "INSERT INTO players (ddupit, auth_type, created, last_seen) VALUES ('a', 'FB', 1, 1);"
        "INSERT INTO tables (id, name, rules, team1, team2, maxpoints, created) "
        "VALUES ('{t}', 'T', 'FID', 'Gold', 'Blue', 200, 1);";
    ASSERT_EQ(sqlite3_exec(db, v1.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto s = openSqliteStore(dir / "db.sqlite");
    EXPECT_EQ(s->schemaVersion(), static_cast<int>(migrations().size()));
    EXPECT_TRUE(s->player("a"));
    EXPECT_FALSE(s->tableState("{t}"));
    s->saveTableState("{t}", R"({"round":1})", 5);
    s->saveTableState("{t}", R"({"round":2})", 6);
    EXPECT_EQ(s->tableState("{t}"), R"({"round":2})");
}

// A database of the schema before the transcript's tail moved into the
// state row, with a table in the middle of a game: it opens with its state
// and running log as they were, goes on from there, and the game's
// transcript holds the lines written before and after the upgrade.
TEST(Store, ARunningTableOfTheSchemaBeforeGoesOnAfterTheUpgrade) {
    auto dir = freshDir();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "db.sqlite").c_str(), &db), SQLITE_OK);
    std::string before =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied INTEGER NOT NULL);";
    for (int v = 1; v <= 4; ++v)
        before += migrations()[v - 1] + "INSERT INTO schema_migrations VALUES (" +
                  std::to_string(v) + ", 0);";
    before +=
        "INSERT INTO players (ddupit, auth_type, created, last_seen) VALUES ('a', 'AN', 1, 1);"
        "INSERT INTO tables (id, name, rules, team1, team2, maxpoints, created) "
        "VALUES ('{t}', 'T', 'FID', 'Gold', 'Blue', 200, 1);"
        "INSERT INTO table_state (table_id, state, updated) VALUES ('{t}', x'81a17601', 3);"
        "INSERT INTO table_log (table_id, lines) VALUES ('{t}', 'one\n'), ('{t}', 'two\n');";
    ASSERT_EQ(sqlite3_exec(db, before.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    auto s = openSqliteStore(dir / "db.sqlite");
    EXPECT_EQ(s->schemaVersion(), static_cast<int>(migrations().size()));
    EXPECT_EQ(s->tableState("{t}"), std::string("\x81\xa1v\x01", 4));
    EXPECT_EQ(s->tableLog("{t}"), "one\ntwo\n");
    ASSERT_EQ(s->liveTables().size(), 1u);

    TableCommitRow move;
    move.table_id = "{t}";
    move.log = "three\n";
    move.state = "after";
    s->commitTable(move);
    EXPECT_EQ(s->tableState("{t}"), "after");
    EXPECT_EQ(s->tableLog("{t}"), "one\ntwo\nthree\n");

    TableCommitRow end;
    end.table_id = "{t}";
    end.log = "over\n";
    end.finished = GameRow{};
    end.finished->players = {"a", "", "", ""};
    end.state = "next game";
    const auto done = s->commitTable(end);
    EXPECT_EQ(s->game(done.game_id)->transcript, "one\ntwo\nthree\nover\n");
    EXPECT_EQ(s->tableLog("{t}"), "");
}

// A table's transcript, written by events with and without a state, long
// and short, across the ends of games: the running log always reads back as
// the lines in their order, and each game's row holds exactly its own.
TEST(Store, ARunningLogReadsBackInOrderHoweverItsEventsCome) {
    auto s = openSqliteStore(freshDir() / "db.sqlite");
    s->saveTable(tableRow("{t}", "T", "FID", "", "Gold", "Blue", 200, 0, true, false));
    s->saveTable(tableRow("{u}", "U", "FID", "", "Gold", "Blue", 200, 0, true, false));
    struct Step {
        std::size_t lineBytes;  // 0: no line
        bool state;
        bool gameEnds;
        bool nextGameLines = true;  // the end also writes the next game's first lines
    };
    // Before the table's first state, lines alone; then moves of every size
    // (a round's end writes a long line), events that keep the last state,
    // and two game ends.
    const std::vector<Step> steps = {
        {40, false, false},      {60, true, false},   {0, true, false},       {200, true, false},
        {300, false, false},     {700, true, false},  {1500, true, false},    {90, true, true},
        {50, false, false},      {4000, true, false}, {80, true, false},      {120, false, false},
        {10, true, false},       {100, true, true},   {30, true, false},      {2000, false, false},
        {600, true, false},      {600, true, false},  {600, true, false},     {5, false, false},
        {70, true, true, false}, {20, true, false},   {0, true, true, false}, {0, true, false},
        {40, false, false},
    };
    std::string running, other;
    std::vector<std::string> games;
    int n = 0;
    for (const Step& step : steps) {
        ++n;
        std::string line;
        if (step.lineBytes) line = std::to_string(n) + std::string(step.lineBytes, 'x') + "\n";
        TableCommitRow c;
        c.table_id = "{t}";
        c.log = line;
        if (step.state) c.state = "state " + std::to_string(n);
        running += line;
        if (step.gameEnds) {
            c.finished = GameRow{};
            c.finished->players = {"", "", "", ""};
            if (step.nextGameLines) c.log_after = "begin " + std::to_string(n) + "\n";
            games.push_back(running);
            running = c.log_after;
        }
        s->commitTable(c);
        // Another table writing between them keeps its own lines.
        TableCommitRow o;
        o.table_id = "{u}";
        o.log = "u" + std::to_string(n) + std::string(step.lineBytes / 2, 'y') + "\n";
        o.state = "u";
        other += o.log;
        s->commitTable(o);
        ASSERT_EQ(s->tableLog("{t}"), running) << "after step " << n;
    }
    EXPECT_EQ(s->tableLog("{u}"), other);
    const auto rows = s->games("{t}");
    ASSERT_EQ(rows.size(), games.size());
    for (std::size_t g = 0; g < games.size(); ++g) EXPECT_EQ(rows[g].transcript, games[g]) << g;
}

// A writer that never pauses (batch after batch) still has its WAL
// checkpointed and started over: the file stays bounded.
TEST(Store, TheWalStaysBoundedUnderWritesThatNeverPause) {
    const auto dir = freshDir();
    auto s = openSqliteStore(dir / "db.sqlite");
    constexpr int kTables = 1000;
    std::vector<TableCommitRow> batch;
    for (int t = 0; t < kTables; ++t) {
        TableCommitRow c;
        c.table_id = "{t" + std::to_string(t) + "}";
        s->saveTable(tableRow(c.table_id, "T", "FID", "", "Gold", "Blue", 200, 0, true, false));
        c.state = std::string(3000, 's');  // a page of its own
        batch.push_back(std::move(c));
    }
    std::uintmax_t largest = 0;
    for (int round = 0; round < 60; ++round) {
        for (auto& c : batch) (*c.state)[0] = char('a' + round % 26);
        for (const auto& r : s->commitTables(batch)) ASSERT_TRUE(r.ok) << r.error;
        std::error_code ec;
        largest = std::max(largest, std::filesystem::file_size(dir / "db.sqlite-wal", ec));
    }
    const Store::WriteFigures f = s->writeFigures();
    EXPECT_GE(f.pages, 60u * kTables) << "each state is a page";
    EXPECT_GT(f.checkpoints, 0u);
    // 60,000 pages went through a WAL that never held much more than its
    // checkpoints allow (64 MiB, and a batch over it).
    EXPECT_LT(largest, std::uintmax_t(72) << 20);
}

// A store whose WAL was laid out at start: commits overwrite the laid-out
// file instead of growing it, and the files as a kill leaves them (the WAL
// with its frames and the zeros after them) open with every event written.
TEST(Store, AWalLaidOutAtStartKeepsItsSizeAndReadsBackAfterAKill) {
    const auto dir = freshDir();
    StoreOptions options;
    options.walLayoutPages = 512;
    auto s = openSqliteStore(dir / "db.sqlite", options);
    const auto wal = dir / "db.sqlite-wal";
    const std::uintmax_t laidOut = std::filesystem::file_size(wal);
    EXPECT_GE(laidOut, 512u * 4096);
    s->createPlayer(player("a"));
    s->saveTable(tableRow("{t}", "T", "FID", "", "Gold", "Blue", 200, 0, true, false));
    std::string lines;
    for (int k = 1; k <= 20; ++k) {
        TableCommitRow c;
        c.table_id = "{t}";
        c.postings = {posting("a", k, "round won", "{t}")};
        c.log = std::to_string(k) + std::string(300, 'x') + "\n";
        c.state = "state " + std::to_string(k);
        lines += c.log;
        s->commitTable(c);
    }
    EXPECT_EQ(std::filesystem::file_size(wal), laidOut);
    // The files as they are on disk while the store is open.
    const auto copy = freshDir("copy");
    for (const char* f : {"db.sqlite", "db.sqlite-wal"})
        std::filesystem::copy_file(dir / f, copy / f);
    auto after = openSqliteStore(copy / "db.sqlite", options);
    EXPECT_EQ(after->tableState("{t}"), "state 20");
    EXPECT_EQ(after->tableLog("{t}"), lines);
    EXPECT_EQ(ledgerSum(*after, "a"), 20 * 21 / 2);
    EXPECT_TRUE(after->ledgerMismatches().empty());
}

TEST(Store, ATablesEventIsWrittenWholeOrNotAtAll) {
    auto s = openSqliteStore(freshDir() / "db.sqlite");
    s->createPlayer(player("a"));
    s->saveTable(tableRow("{t}", "T", "FID", "", "Gold", "Blue", 200, 0, true, false));
    TableCommitRow c;
    c.table_id = "{t}";
    c.postings = {posting("a", 50, "round won", "{t}")};
    StandingChange ch;
    ch.ddupit = "a";
    ch.delta.rounds_won = 1;
    ch.delta.played_sessions = 1;
    ch.experience = 260;
    c.standings = {ch};
    c.rate = [](std::int32_t experience, std::int32_t played) {
        return TableCommitRow::Rating{experience / 250, played > 0 ? float(experience) : 0.f};
    };
    c.log = "{\"event\":\"game\"}\n";
    c.state = std::string("\x81\xa1v\x01\x00", 5);  // a blob, with a zero byte
    s->commitTable(c);
    EXPECT_EQ(ledgerSum(*s, "a"), 50);
    EXPECT_EQ(s->player("a")->stats.rounds_won, 1);
    EXPECT_EQ(s->player("a")->experience, 260);
    EXPECT_EQ(s->player("a")->level, 1);
    EXPECT_EQ(s->player("a")->rank, 260.f);
    EXPECT_EQ(s->tableState("{t}"), *c.state);
    EXPECT_EQ(s->tableLog("{t}"), c.log);

    // One unknown player in it: none of it is written.
    TableCommitRow bad = c;
    bad.postings.push_back(posting("nobody", 10, "double", "{t}"));
    bad.state = "later";
    bad.log = "more\n";
    EXPECT_THROW(s->commitTable(bad), StoreError);
    EXPECT_EQ(ledgerSum(*s, "a"), 50);
    EXPECT_EQ(s->player("a")->experience, 260);
    EXPECT_EQ(s->tableState("{t}"), *c.state);
    EXPECT_EQ(s->tableLog("{t}"), c.log);

    // The game's end gathers its lines into the games row; the next game's
    // lines start a new log.
    TableCommitRow end;
    end.table_id = "{t}";
    end.log = "{\"event\":\"gameover\"}\n";
    end.finished = GameRow{};
    end.finished->rules = "FID";
    end.finished->players = {"a", "", "", ""};
    end.log_after = "{\"event\":\"game\",\"game\":2}\n";
    const auto done = s->commitTable(end);
    ASSERT_EQ(s->games("{t}").size(), 1u);
    EXPECT_EQ(s->game(done.game_id)->transcript, c.log + end.log);
    EXPECT_EQ(s->tableLog("{t}"), end.log_after);

    // Going away closes the table and drops its state and log.
    TableCommitRow gone;
    gone.table_id = "{t}";
    gone.close = true;
    gone.when = 900;
    s->commitTable(gone);
    EXPECT_EQ(s->table("{t}")->closed, 900);
    EXPECT_FALSE(s->tableState("{t}"));
    EXPECT_EQ(s->tableLog("{t}"), "");
    EXPECT_EQ(s->games("{t}").size(), 1u);
}

// Several tables' events in one transaction: one that fails is left out
// whole, the ones around it are written whole.
TEST(Store, ABatchLeavesOutOnlyTheEventThatFails) {
    auto s = openSqliteStore(freshDir() / "db.sqlite");
    for (const char* id : {"a", "b"}) s->createPlayer(player(id));
    for (const char* t : {"{t1}", "{t2}"})
        s->saveTable(tableRow(t, t, "FID", "", "Gold", "Blue", 200, 0, true, false));
    auto event = [](const std::string& table, const std::string& who, const std::string& state) {
        TableCommitRow c;
        c.table_id = table;
        c.postings = {posting(who, 5, "round won", table)};
        c.log = state + "\n";
        c.state = state;
        return c;
    };
    const std::vector<TableCommitRow> batch = {
        event("{t1}", "a", "t1-1"), event("{t2}", "nobody", "t2-1"), event("{t2}", "b", "t2-2"),
        event("{t1}", "a", "t1-2")};
    const auto results = s->commitTables(batch);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_FALSE(results[1].ok);
    EXPECT_NE(results[1].error.find("nobody"), std::string::npos) << results[1].error;
    EXPECT_TRUE(results[2].ok);
    EXPECT_TRUE(results[3].ok);
    ASSERT_EQ(results[3].committed.ledger.size(), 1u);
    EXPECT_EQ(results[3].committed.ledger[0].balance_after, 10);
    EXPECT_EQ(ledgerSum(*s, "a"), 10);
    EXPECT_EQ(ledgerSum(*s, "b"), 5);
    EXPECT_EQ(s->tableState("{t1}"), "t1-2");
    EXPECT_EQ(s->tableState("{t2}"), "t2-2");
    EXPECT_EQ(s->tableLog("{t1}"), "t1-1\nt1-2\n");
    EXPECT_EQ(s->tableLog("{t2}"), "t2-2\n");
    EXPECT_TRUE(s->ledgerMismatches().empty());
}

// Tables hand their events to the one writer from many threads at once:
// each table's events are written and reported in their order, batches
// gather what waits, and the writer writes all that is queued before it
// stops.
TEST(StoreWriter, KeepsEachTablesOrderAndWritesEverythingQueuedBeforeItStops) {
    const auto file = freshDir() / "db.sqlite";
    constexpr int kTables = 8, kEvents = 40;
    auto s = openSqliteStore(file);
    for (int t = 0; t < kTables; ++t) {
        s->createPlayer(player("p" + std::to_string(t)));
        s->saveTable(tableRow("{t" + std::to_string(t) + "}", "T", "FID", "", "Gold", "Blue", 200,
                              0, true, false));
    }
    std::mutex mutex;
    std::map<int, std::vector<int>> reported;  // by table, the events in the order reported
    std::atomic<int> failed{0};
    StoreWriter::Figures figures;
    {
        StoreWriter writer(*s);
        auto submit = [&](int t, int k) {
            TableCommitRow c;
            c.table_id = "{t" + std::to_string(t) + "}";
            c.postings = {posting("p" + std::to_string(t), k, "round won", c.table_id)};
            c.log = std::to_string(k) + "\n";
            c.state = std::to_string(k);
            writer.submit(std::move(c), [&, t, k](const Store::BatchResult& r) {
                if (!r.ok) ++failed;
                std::lock_guard lock(mutex);
                reported[t].push_back(k);
            });
        };
        std::vector<std::thread> tables;
        for (int t = 0; t < kTables; ++t)
            tables.emplace_back([&, t] {
                for (int k = 1; k < kEvents; ++k) submit(t, k);
            });
        for (auto& th : tables) th.join();
        writer.drain();
        figures = writer.figures();
        for (int t = 0; t < kTables; ++t) submit(t, kEvents);
    }  // the writer stops here, with the last events still queued
    EXPECT_EQ(failed, 0);
    std::string lines;
    std::vector<int> order;
    for (int k = 1; k <= kEvents; ++k) {
        lines += std::to_string(k) + "\n";
        order.push_back(k);
    }
    for (int t = 0; t < kTables; ++t) {
        const std::string id = "{t" + std::to_string(t) + "}";
        EXPECT_EQ(reported[t], order) << id;
        EXPECT_EQ(s->tableState(id), std::to_string(kEvents)) << id;
        EXPECT_EQ(s->tableLog(id), lines) << id;
        EXPECT_EQ(ledgerSum(*s, "p" + std::to_string(t)), kEvents * (kEvents + 1) / 2) << id;
    }
    EXPECT_EQ(figures.events, std::uint64_t(kTables * (kEvents - 1)));
    EXPECT_LT(figures.batches, figures.events) << "events waiting are written together";
    EXPECT_TRUE(s->ledgerMismatches().empty());
}

// The writer gathers only once it is behind: an event that finds it idle is
// written at once, however long the gather, and stopping writes what is
// queued without waiting for one. (The bounds are only there so that a
// writer that waited the gather fails instead of hanging.)
TEST(StoreWriter, WritesALoneEventAtOnceAndStopsWithoutWaitingForAGather) {
    auto s = openSqliteStore(freshDir() / "db.sqlite");
    s->saveTable(tableRow("{t}", "T", "FID", "", "Gold", "Blue", 200, 0, true, false));
    auto event = [](int k) {
        TableCommitRow c;
        c.table_id = "{t}";
        c.log = std::to_string(k) + "\n";
        c.state = std::to_string(k);
        return c;
    };
    constexpr auto kBound = std::chrono::seconds(20);
    std::optional<StoreWriter> writer(std::in_place, *s, std::chrono::minutes(10));
    for (int k = 1; k <= 3; ++k) {
        std::promise<bool> done;
        auto written = done.get_future();
        writer->submit(event(k), [&](const Store::BatchResult& r) { done.set_value(r.ok); });
        ASSERT_EQ(written.wait_for(kBound), std::future_status::ready) << "event " << k;
        EXPECT_TRUE(written.get());
    }
    // Behind: events queued faster than one at a time; the stop writes them.
    const auto stopped = std::async(std::launch::async, [&] {
        for (int k = 4; k <= 40; ++k) writer->submit(event(k), nullptr);
        writer.reset();
    });
    ASSERT_EQ(stopped.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(s->tableState("{t}"), "40");
}

TEST(Store, TicketsAndCredentialsAreFoundByTheirHashOnly) {
    auto s = openSqliteStore(freshDir() / "db.sqlite");
    s->createPlayer(player("a"));
    s->addDeviceCredential("a", "h1", 0);
    s->addTicket("t1", "a", 200);
    EXPECT_TRUE(s->deviceCredentialMatches("a", "h1"));
    EXPECT_FALSE(s->deviceCredentialMatches("b", "h1"));
    EXPECT_EQ(s->ticketOwner("t1", 199), "a");
    EXPECT_FALSE(s->ticketOwner("t1", 200));
    s->dropExpiredTickets(300);
    EXPECT_FALSE(s->ticketOwner("t1", 0));
}

}  // namespace
}  // namespace dominod::test
