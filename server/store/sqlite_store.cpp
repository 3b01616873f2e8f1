// The SQLite backend of the store: one connection in WAL mode with foreign
// keys on and synchronous=FULL, so a commit that returned is on disk before
// the caller acknowledges anything (coins above all); StoreOptions may ask
// for synchronous=NORMAL instead. Calls are serialised by one mutex;
// SQLite's own locking keeps other processes out. A second, read-only
// connection answers the reads made on the tables' and the listeners'
// threads (a player, a ticket), which WAL lets run beside a write, and a
// third one checkpoints the WAL on a thread of its own, off the commits.
#include <pthread.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/store/migrations.h"
#include "server/store/store.h"

namespace dominod {
namespace {

class Statement {
  public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    Statement& bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
    Statement& bind(int i, double v) {
        check(sqlite3_bind_double(stmt_, i, v));
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Text and blobs SQLite reads in place, without a copy: `v` must outlive
    // this Statement (which clears its bindings when it goes). An empty one
    // is bound as empty, never as NULL (which a null pointer would bind).
    Statement& bindInPlace(int i, std::string_view v) {
        check(sqlite3_bind_text(stmt_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()),
                                SQLITE_STATIC));
        return *this;
    }
    Statement& bindBlobInPlace(int i, std::string_view v) {
        check(sqlite3_bind_blob(stmt_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()),
                                SQLITE_STATIC));
        return *this;
    }
    Statement& bindBlob(int i, const std::string& v) {
        check(sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindNull(int i) {
        check(sqlite3_bind_null(stmt_, i));
        return *this;
    }
    // True while a row is there to read.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("database: ") + sqlite3_errmsg(db_));
    }
    void run() {
        while (step()) {
        }
    }
    std::int64_t i64(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::int32_t i32(int col) const { return sqlite3_column_int(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string text(int col) const {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("database: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// The database's page and a WAL frame's header, in bytes.
constexpr sqlite3_int64 kPageBytes = 4096, kFrameHeaderBytes = 24;

// A table's log tail moves into table_log once the state row, its state and
// its tail, would pass this: the row still fits one 4 KiB page (SQLite keeps
// up to 4,061 bytes of a row in its page), so a move writes that one page,
// and with a state of some 1.6 kB the tail gathers some 1.9 kB, the lines
// of several moves, before it costs a row and an index entry of table_log.
constexpr std::int64_t kStateRowBytes = 3584;

// The WAL is checkpointed by the checkpoint thread once it holds this many
// pages (16 MiB), and by the writer itself past kWalCapPages (64 MiB).
constexpr int kCheckpointPages = 4096;
constexpr int kWalCapPages = 4 * kCheckpointPages;
// What the writer copies itself so that the WAL may start over.
constexpr int kCheckpointTail = 256;

constexpr const char* kPlayerColumns =
    "ddupit, auth_type, external_id, name, fullname, country, color, picture, wallet, "
    "experience, level, rank, position, prev_position, played_sessions, rounds_won, "
    "rounds_lost, rounds_tie, games_won, games_lost, zapatos_won, zapatos_lost, "
    "games_abandoned, average_play_time, created, last_seen";

PlayerRow readPlayer(const Statement& s) {
    PlayerRow p;
    p.ddupit = s.text(0);
    p.auth_type = s.text(1);
    p.external_id = s.text(2);
    p.name = s.text(3);
    p.fullname = s.text(4);
    p.country = s.text(5);
    p.color = s.text(6);
    p.picture = s.text(7);
    p.wallet = s.i64(8);
    p.experience = s.i32(9);
    p.level = s.i32(10);
    p.rank = static_cast<float>(s.real(11));
    p.position = s.i32(12);
    p.prev_position = s.i32(13);
    auto& st = p.stats;
    st.played_sessions = s.i32(14);
    st.rounds_won = s.i32(15);
    st.rounds_lost = s.i32(16);
    st.rounds_tie = s.i32(17);
    st.games_won = s.i32(18);
    st.games_lost = s.i32(19);
    st.zapatos_won = s.i32(20);
    st.zapatos_lost = s.i32(21);
    st.games_abandoned = s.i32(22);
    st.average_play_time = static_cast<float>(s.real(23));
    p.created = s.i64(24);
    p.last_seen = s.i64(25);
    return p;
}

constexpr const char* kTableColumns =
    "id, name, rules, custom_rules, team1, team2, maxpoints, entry_bet, is_public, standing, "
    "picture, created, closed";

TableRow readTable(const Statement& s) {
    TableRow t;
    t.id = s.text(0);
    t.name = s.text(1);
    t.rules = s.text(2);
    t.custom_rules = s.text(3);
    t.team1 = s.text(4);
    t.team2 = s.text(5);
    t.maxpoints = s.i32(6);
    t.entry_bet = s.i32(7);
    t.is_public = s.i32(8) != 0;
    t.standing = s.i32(9) != 0;
    t.picture = s.text(10);
    t.created = s.i64(11);
    t.closed = s.i64(12);
    return t;
}

constexpr const char* kGameColumns =
    "id, table_id, rules, team1, team2, players, points1, points2, rounds, winner_team, zapato, "
    "started, ended, transcript";

GameRow readGame(const Statement& s) {
    GameRow g;
    g.id = s.i64(0);
    g.table_id = s.text(1);
    g.rules = s.text(2);
    g.team1 = s.text(3);
    g.team2 = s.text(4);
    g.players = nlohmann::json::parse(s.text(5)).get<std::vector<std::string>>();
    g.points1 = s.i32(6);
    g.points2 = s.i32(7);
    g.rounds = s.i32(8);
    g.winner_team = s.text(9);
    g.zapato = s.i32(10) != 0;
    g.started = s.i64(11);
    g.ended = s.i64(12);
    g.transcript = s.text(13);
    return g;
}

class SqliteStore final : public Store {
  public:
    SqliteStore(const std::filesystem::path& file, const StoreOptions& options) {
        int rc = sqlite3_open_v2(file.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open the database " + file.string() + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 5000);
        try {
            exec("PRAGMA journal_mode=WAL");
            exec(options.syncEachCommit ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
            exec("PRAGMA foreign_keys=ON");
            // A WAL that passed this is truncated back to it when it starts over.
            exec("PRAGMA journal_size_limit=" + std::to_string(kWalCapPages * 4096));
            sqlite3_wal_hook(db_, &SqliteStore::walCommitted, this);  // no automatic checkpoints
            migrate();
            if (options.walLayoutPages > 0) layOutWal(options.walLayoutPages);
            openReader(file);
            openCheckpointer(file);
        } catch (...) {
            release();  // no destructor runs for a constructor that throws
            throw;
        }
    }
    ~SqliteStore() override { release(); }

    // Writes zeros over the WAL's first `pages` frames while it holds none,
    // so that commits overwrite blocks the file already has: a sync of a
    // file that grew writes the file's metadata too (on a file system
    // without a journal, synchronously), which made a sync up to a third
    // dearer while the WAL filled for the first time. SQLite reads a WAL
    // only up to its last valid frame, as after every restart of the WAL.
    void layOutWal(int pages) {
        sqlite3_busy_timeout(db_, 0);  // another process at the database: leave it as it is
        int log = -1, copied = -1;
        const int rc =
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &copied);
        sqlite3_busy_timeout(db_, 5000);
        if (rc != SQLITE_OK || log != 0) return;
        Transaction tx(*this);  // the write lock: nobody appends a frame meanwhile
        sqlite3_file* wal = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK ||
            !wal || !wal->pMethods)
            return;
        sqlite3_int64 size = -1;
        if (wal->pMethods->xFileSize(wal, &size) != SQLITE_OK || size != 0) return;
        const std::vector<char> zeros(std::size_t(64) << 10);  // SQLite writes 128 KiB at most
        const sqlite3_int64 bytes = sqlite3_int64(pages) * (kPageBytes + kFrameHeaderBytes);
        for (sqlite3_int64 at = 0; at < bytes; at += sqlite3_int64(zeros.size()))
            if (wal->pMethods->xWrite(wal, zeros.data(), int(zeros.size()), at) != SQLITE_OK)
                return;
        wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
        tx.commit();
    }

    void createPlayer(const PlayerRow& p) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(
            "INSERT INTO players (ddupit, auth_type, external_id, name, fullname, country, color, "
            "picture, created, last_seen) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)");
        s.bind(1, p.ddupit).bind(2, p.auth_type).bind(3, p.external_id).bind(4, p.name);
        s.bind(5, p.fullname).bind(6, p.country).bind(7, p.color).bind(8, p.picture);
        s.bind(9, p.created).run();
        changed();
    }

    // Read by the tables' and the listeners' threads: on the reading
    // connection, so it never waits for a write's sync.
    std::optional<PlayerRow> player(const std::string& ddupit) override {
        std::lock_guard lock(readMutex_);
        Statement s = prepareRead(std::string("SELECT ") + kPlayerColumns +
                                  " FROM players WHERE ddupit = ?1");
        s.bind(1, ddupit);
        if (!s.step()) return std::nullopt;
        return readPlayer(s);
    }

    std::optional<PlayerRow> playerByIdentity(const std::string& auth_type,
                                              const std::string& external_id) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(std::string("SELECT ") + kPlayerColumns +
                              " FROM players WHERE auth_type = ?1 AND external_id = ?2 "
                              "AND auth_type IN ('FB', 'GO') AND external_id != ''");
        s.bind(1, auth_type).bind(2, external_id);
        if (!s.step()) return std::nullopt;
        return readPlayer(s);
    }

    bool bindIdentity(const std::string& ddupit, const std::string& auth_type,
                      const std::string& external_id) override {
        std::lock_guard lock(mutex_);
        if (auth_type != "FB" && auth_type != "GO") return false;
        // The unique index on verified identities refuses a second holder;
        // OR IGNORE turns that into "nothing changed".
        Statement s = prepare(
            "UPDATE OR IGNORE players SET auth_type = ?2, external_id = ?3 "
            "WHERE ddupit = ?1 AND auth_type = 'AN'");
        s.bind(1, ddupit).bind(2, auth_type).bind(3, external_id).run();
        const bool bound = sqlite3_changes(db_) > 0;
        if (bound) changed();
        return bound;
    }

    void updatePlayerIdentity(const PlayerRow& p) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(
            "UPDATE players SET name = ?2, fullname = ?3, country = ?4, color = ?5, "
            "last_seen = ?6 WHERE ddupit = ?1");
        s.bind(1, p.ddupit).bind(2, p.name).bind(3, p.fullname).bind(4, p.country);
        s.bind(5, p.color).bind(6, p.last_seen).run();
        changed();
    }

    void setPicture(const std::string& ddupit, const std::string& path) override {
        std::lock_guard lock(mutex_);
        prepare("UPDATE players SET picture = ?2 WHERE ddupit = ?1")
            .bind(1, ddupit)
            .bind(2, path)
            .run();
        changed();
    }

    void updatePlayerRecord(const PlayerRow& p) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(
            "UPDATE players SET experience = ?2, level = ?3, rank = ?4, played_sessions = ?5, "
            "rounds_won = ?6, rounds_lost = ?7, rounds_tie = ?8, games_won = ?9, games_lost = ?10, "
            "zapatos_won = ?11, zapatos_lost = ?12, games_abandoned = ?13, "
            "average_play_time = ?14 WHERE ddupit = ?1");
        const auto& st = p.stats;
        s.bind(1, p.ddupit).bind(2, p.experience).bind(3, p.level).bind(4, double(p.rank));
        s.bind(5, st.played_sessions).bind(6, st.rounds_won).bind(7, st.rounds_lost);
        s.bind(8, st.rounds_tie).bind(9, st.games_won).bind(10, st.games_lost);
        s.bind(11, st.zapatos_won).bind(12, st.zapatos_lost).bind(13, st.games_abandoned);
        s.bind(14, double(st.average_play_time)).run();
        changed();
    }

    std::vector<PlayerRow> players() override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(std::string("SELECT ") + kPlayerColumns +
                              " FROM players ORDER BY position < 0, position, created, ddupit");
        std::vector<PlayerRow> out;
        while (s.step()) out.push_back(readPlayer(s));
        return out;
    }

    void rerank() override {
        std::lock_guard lock(mutex_);
        Transaction tx(*this);
        // Window functions order the ranked players; everybody else has no
        // position.
        prepare(
            "WITH ranked AS (SELECT ddupit, CASE WHEN rank > 0 THEN ROW_NUMBER() OVER "
            "(ORDER BY rank > 0 DESC, rank DESC, created, ddupit) ELSE -1 END AS pos FROM players) "
            "UPDATE players SET prev_position = position, position = ranked.pos FROM ranked "
            "WHERE players.ddupit = ranked.ddupit AND players.position <> ranked.pos")
            .run();
        tx.commit();
        changed();
    }

    void addDeviceCredential(const std::string& ddupit, const std::string& hash,
                             Seconds now) override {
        std::lock_guard lock(mutex_);
        prepare("INSERT INTO device_credentials (hash, ddupit, created) VALUES (?1, ?2, ?3)")
            .bind(1, hash)
            .bind(2, ddupit)
            .bind(3, now)
            .run();
    }

    bool deviceCredentialMatches(const std::string& ddupit, const std::string& hash) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare("SELECT 1 FROM device_credentials WHERE hash = ?1 AND ddupit = ?2");
        s.bind(1, hash).bind(2, ddupit);
        return s.step();
    }

    void addTicket(const std::string& hash, const std::string& ddupit, Seconds expires) override {
        std::lock_guard lock(mutex_);
        prepare("INSERT INTO tickets (hash, ddupit, expires) VALUES (?1, ?2, ?3)")
            .bind(1, hash)
            .bind(2, ddupit)
            .bind(3, expires)
            .run();
    }

    std::optional<std::string> ticketOwner(const std::string& hash, Seconds now) override {
        std::lock_guard lock(readMutex_);
        Statement s = prepareRead("SELECT ddupit FROM tickets WHERE hash = ?1 AND expires > ?2");
        s.bind(1, hash).bind(2, now);
        if (!s.step()) return std::nullopt;
        return s.text(0);
    }

    void dropExpiredTickets(Seconds now) override {
        std::lock_guard lock(mutex_);
        prepare("DELETE FROM tickets WHERE expires <= ?1").bind(1, now).run();
    }

    std::vector<LedgerEntry> post(const std::vector<LedgerPosting>& postings) override {
        std::lock_guard lock(mutex_);
        Transaction tx(*this);
        std::vector<LedgerEntry> out = postLocked(postings);
        tx.commit();
        changed();
        return out;
    }

    // The ledger rows of `postings`, inside the caller's transaction.
    std::vector<LedgerEntry> postLocked(const std::vector<LedgerPosting>& postings) {
        std::vector<LedgerEntry> out;
        for (const auto& p : postings) {
            if (p.amount == 0)
                throw StoreError("a ledger row moves coins: amount 0 for " + p.ddupit);
            // The wallet read, then moved (RETURNING would build a temporary
            // table for its one value); both in this one write transaction.
            Statement wallet = prepare("SELECT wallet FROM players WHERE ddupit = ?1");
            wallet.bindInPlace(1, p.ddupit);
            if (!wallet.step()) throw StoreError("no such player: " + p.ddupit);
            LedgerEntry e;
            e.balance_after = wallet.i64(0) + p.amount;
            wallet.run();
            prepare("UPDATE players SET wallet = wallet + ?2 WHERE ddupit = ?1")
                .bindInPlace(1, p.ddupit)
                .bind(2, p.amount)
                .run();
            e.posting = p;
            e.time = nowSeconds();
            Statement ins = prepare(
                "INSERT INTO ledger (ddupit, amount, reason, table_id, game_id, round, "
                "balance_after, time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
            ins.bind(1, p.ddupit).bind(2, p.amount).bind(3, p.reason);
            if (p.table_id.empty())
                ins.bindNull(4);
            else
                ins.bind(4, p.table_id);
            if (p.game_id)
                ins.bind(5, *p.game_id);
            else
                ins.bindNull(5);
            if (p.round)
                ins.bind(6, *p.round);
            else
                ins.bindNull(6);
            ins.bind(7, e.balance_after).bind(8, e.time).run();
            e.id = sqlite3_last_insert_rowid(db_);
            out.push_back(std::move(e));
        }
        return out;
    }

    std::vector<LedgerEntry> ledger(const std::string& ddupit) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(
            "SELECT id, ddupit, amount, reason, table_id, game_id, round, balance_after, time "
            "FROM ledger WHERE ddupit = ?1 ORDER BY id");
        s.bind(1, ddupit);
        std::vector<LedgerEntry> out;
        while (s.step()) {
            LedgerEntry e;
            e.id = s.i64(0);
            e.posting.ddupit = s.text(1);
            e.posting.amount = s.i64(2);
            e.posting.reason = s.text(3);
            e.posting.table_id = s.text(4);
            if (!s.isNull(5)) e.posting.game_id = s.i64(5);
            if (!s.isNull(6)) e.posting.round = s.i32(6);
            e.balance_after = s.i64(7);
            e.time = s.i64(8);
            out.push_back(std::move(e));
        }
        return out;
    }

    std::vector<std::string> ledgerMismatches() override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(
            "SELECT p.ddupit FROM players p LEFT JOIN (SELECT ddupit, SUM(amount) AS total "
            "FROM ledger GROUP BY ddupit) l ON l.ddupit = p.ddupit "
            "WHERE p.wallet <> COALESCE(l.total, 0) ORDER BY p.ddupit");
        std::vector<std::string> out;
        while (s.step()) out.push_back(s.text(0));
        return out;
    }

    LedgerTotals ledgerTotals() override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(
            "SELECT COALESCE(SUM(CASE WHEN amount > 0 THEN amount END), 0), "
            "COALESCE(-SUM(CASE WHEN amount < 0 THEN amount END), 0), COUNT(*) FROM ledger");
        s.step();
        return {s.i64(0), s.i64(1), s.i64(2)};
    }

    void saveTable(const TableRow& t) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(
            "INSERT INTO tables (id, name, rules, custom_rules, team1, team2, maxpoints, "
            "entry_bet, "
            "is_public, standing, picture, created, closed) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) ON CONFLICT(id) DO UPDATE "
            "SET name = ?2, rules = ?3, custom_rules = ?4, team1 = ?5, team2 = ?6, "
            "maxpoints = ?7, entry_bet = ?8, is_public = ?9, standing = ?10, picture = ?11, "
            "closed = ?13");
        s.bind(1, t.id).bind(2, t.name).bind(3, t.rules).bind(4, t.custom_rules);
        s.bind(5, t.team1).bind(6, t.team2).bind(7, t.maxpoints).bind(8, t.entry_bet);
        s.bind(9, t.is_public ? 1 : 0).bind(10, t.standing ? 1 : 0).bind(11, t.picture);
        s.bind(12, t.created).bind(13, t.closed).run();
        changed();
    }

    void closeTable(const std::string& id, Seconds when) override {
        std::lock_guard lock(mutex_);
        prepare("UPDATE tables SET closed = ?2 WHERE id = ?1").bind(1, id).bind(2, when).run();
        changed();
    }

    std::optional<TableRow> table(const std::string& id) override {
        std::lock_guard lock(mutex_);
        Statement s =
            prepare(std::string("SELECT ") + kTableColumns + " FROM tables WHERE id = ?1");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        return readTable(s);
    }

    std::vector<TableRow> liveTables() override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(std::string("SELECT ") + kTableColumns +
                              " FROM tables WHERE closed = 0 ORDER BY created, id");
        std::vector<TableRow> out;
        while (s.step()) out.push_back(readTable(s));
        return out;
    }

    void saveTableState(const std::string& tableId, const std::string& state,
                        Seconds when) override {
        std::lock_guard lock(mutex_);
        prepare(
            "INSERT INTO table_state (table_id, state, updated) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(table_id) DO UPDATE SET state = ?2, updated = ?3")
            .bind(1, tableId)
            .bind(2, state)
            .bind(3, when)
            .run();
    }

    std::optional<std::string> tableState(const std::string& tableId) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare("SELECT state FROM table_state WHERE table_id = ?1");
        s.bind(1, tableId);
        if (!s.step()) return std::nullopt;
        return s.text(0);
    }

    std::int64_t recordGame(const GameRow& g) override {
        std::lock_guard lock(mutex_);
        const std::int64_t id = recordGameLocked(g);
        changed();
        return id;
    }

    std::int64_t recordGameLocked(const GameRow& g) {
        Statement s = prepare(
            "INSERT INTO games (table_id, rules, team1, team2, players, points1, points2, rounds, "
            "winner_team, zapato, started, ended, transcript) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        s.bind(1, g.table_id).bind(2, g.rules).bind(3, g.team1).bind(4, g.team2);
        s.bind(5, nlohmann::json(g.players).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace))
            .bind(6, g.points1)
            .bind(7, g.points2);
        s.bind(8, g.rounds).bind(9, g.winner_team).bind(10, g.zapato ? 1 : 0);
        s.bind(11, g.started).bind(12, g.ended).bind(13, g.transcript).run();
        return sqlite3_last_insert_rowid(db_);
    }

    Committed commitTable(const TableCommitRow& c) override {
        std::lock_guard lock(mutex_);
        Transaction tx(*this);
        Committed out = commitLocked(c);
        tx.commit();
        if (touchesOthers(c)) changed();
        return out;
    }

    std::vector<BatchResult> commitTables(const std::vector<TableCommitRow>& batch) override {
        std::lock_guard lock(mutex_);
        std::vector<BatchResult> out(batch.size());
        if (batch.empty()) return out;
        bool touched = false;
        try {
            // The whole batch in one transaction, without a savepoint per
            // event: events rarely fail, and a savepoint makes SQLite keep a
            // copy of every page it touches again.
            if (!writeBatch(batch, out, touched)) {
                // One failed: again, each event in a savepoint of its own, so
                // the failing one is undone alone.
                out.assign(batch.size(), BatchResult{});
                touched = false;
                writeBatchEventByEvent(batch, out, touched);
            }
        } catch (const StoreError& e) {
            for (BatchResult& r : out) {
                if (r.ok) r.error = e.what();
                r.ok = false;
                r.committed = {};
            }
            return out;
        }
        if (touched) changed();
        return out;
    }

    // False, with nothing written, when an event of the batch fails.
    bool writeBatch(const std::vector<TableCommitRow>& batch, std::vector<BatchResult>& out,
                    bool& touched) {
        Transaction tx(*this);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            try {
                out[i].committed = commitLocked(batch[i]);
            } catch (const StoreError&) {
                return false;  // the transaction rolls back
            }
            out[i].ok = true;
            touched = touched || touchesOthers(batch[i]);
        }
        tx.commit();
        return true;
    }

    void writeBatchEventByEvent(const std::vector<TableCommitRow>& batch,
                                std::vector<BatchResult>& out, bool& touched) {
        Transaction tx(*this);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            prepare("SAVEPOINT event").run();
            try {
                out[i].committed = commitLocked(batch[i]);
                out[i].ok = true;
                touched = touched || touchesOthers(batch[i]);
            } catch (const StoreError& e) {
                out[i].error = e.what();
                prepare("ROLLBACK TO event").run();
            }
            prepare("RELEASE event").run();
        }
        tx.commit();
    }

    // Whether an event changed what readers outside its table see.
    static bool touchesOthers(const TableCommitRow& c) {
        return !c.postings.empty() || !c.standings.empty() || c.finished || c.close;
    }

    // One event's rows, inside the caller's transaction.
    Committed commitLocked(const TableCommitRow& c) {
        Committed out;
        out.ledger = postLocked(c.postings);
        for (const StandingChange& ch : c.standings) {
            const PlayerStats& d = ch.delta;
            // The totals read first, so the level and rank that go with the
            // new ones are written by the same statement as the counts.
            Statement now =
                prepare("SELECT experience, played_sessions FROM players WHERE ddupit = ?1");
            now.bindInPlace(1, ch.ddupit);
            if (!now.step()) throw StoreError("no such player: " + ch.ddupit);
            const std::int32_t experience = now.i32(0) + ch.experience,
                               played = now.i32(1) + d.played_sessions;
            now.run();
            Statement up = prepare(
                "UPDATE players SET experience = experience + ?2, played_sessions = "
                "played_sessions + ?3, rounds_won = rounds_won + ?4, rounds_lost = rounds_lost + "
                "?5, rounds_tie = rounds_tie + ?6, games_won = games_won + ?7, games_lost = "
                "games_lost + ?8, zapatos_won = zapatos_won + ?9, zapatos_lost = zapatos_lost + "
                "?10, games_abandoned = games_abandoned + ?11, level = coalesce(?12, level), "
                "rank = coalesce(?13, rank) WHERE ddupit = ?1");
            up.bindInPlace(1, ch.ddupit).bind(2, ch.experience).bind(3, d.played_sessions);
            up.bind(4, d.rounds_won).bind(5, d.rounds_lost).bind(6, d.rounds_tie);
            up.bind(7, d.games_won).bind(8, d.games_lost).bind(9, d.zapatos_won);
            up.bind(10, d.zapatos_lost).bind(11, d.games_abandoned);
            if (c.rate) {
                const TableCommitRow::Rating r = c.rate(experience, played);
                up.bind(12, r.level).bind(13, static_cast<double>(r.rank));
            } else {
                up.bindNull(12).bindNull(13);
            }
            up.run();
        }
        // The event's transcript lines join the log tail in the table's state
        // row, which the event rewrites anyway, so a move writes one page;
        // a tail that would take the row past kStateRowBytes moves into
        // table_log as one row.
        std::string_view lines = c.log;
        std::string joined;  // only when the event also begins the next game
        if (c.finished) {
            GameRow g = *c.finished;
            g.table_id = c.table_id;
            g.transcript = logLocked(c.table_id) + c.log;
            out.game_id = recordGameLocked(g);
            prepare("DELETE FROM table_log WHERE table_id = ?1").bind(1, c.table_id).run();
            prepare("UPDATE table_state SET log_tail = '' WHERE table_id = ?1")
                .bind(1, c.table_id)
                .run();
            lines = {};
        }
        if (!c.log_after.empty()) {
            joined.assign(lines).append(c.log_after);
            lines = joined;
        }
        // The tail's length first (the row's page is then at hand for the
        // write): a statement with RETURNING would build a temporary table
        // for its one value on every event.
        Statement len = prepare(
            "SELECT length(CAST(log_tail AS BLOB)), length(state) FROM table_state "
            "WHERE table_id = ?1");
        len.bindInPlace(1, c.table_id);
        const bool hasRow = len.step();
        const std::int64_t tail = hasRow ? len.i64(0) : 0;
        const std::int64_t state = c.state  ? static_cast<std::int64_t>(c.state->size())
                                   : hasRow ? len.i64(1)
                                            : 0;
        len.run();
        const auto lineBytes = static_cast<std::int64_t>(lines.size());
        if (!hasRow) {
            // A table's first state, or lines of a table without one.
            if (c.state) {
                prepare(
                    "INSERT INTO table_state (table_id, state, updated, log_tail) "
                    "VALUES (?1, ?2, ?3, ?4)")
                    .bindInPlace(1, c.table_id)
                    .bindBlobInPlace(2, *c.state)
                    .bind(3, c.when)
                    .bindInPlace(4, lines)
                    .run();
                if (state + lineBytes > kStateRowBytes) moveTail(c.table_id);
            } else if (!lines.empty()) {
                prepare("INSERT INTO table_log (table_id, lines) VALUES (?1, ?2)")
                    .bindInPlace(1, c.table_id)
                    .bindInPlace(2, lines)
                    .run();
            }
        } else if (c.state || !lines.empty()) {
            // A tail that these lines take past kStateRowBytes moves into
            // table_log with them, as one chunk.
            const bool move = state + tail + lineBytes > kStateRowBytes;
            if (move)
                prepare(
                    "INSERT INTO table_log (table_id, lines) SELECT table_id, log_tail || ?2 "
                    "FROM table_state WHERE table_id = ?1")
                    .bindInPlace(1, c.table_id)
                    .bindInPlace(2, lines)
                    .run();
            Statement up = prepare(
                "UPDATE table_state SET state = coalesce(?2, state), updated = coalesce(?3, "
                "updated), log_tail = CASE WHEN ?5 THEN '' ELSE log_tail || ?4 END "
                "WHERE table_id = ?1");
            up.bindInPlace(1, c.table_id);
            if (c.state)
                up.bindBlobInPlace(2, *c.state).bind(3, c.when);
            else
                up.bindNull(2).bindNull(3);
            up.bindInPlace(4, lines).bind(5, move ? 1 : 0).run();
        }
        if (c.close) retireLocked(c.table_id, c.when);
        return out;
    }

    // A table's whole log tail into table_log as one chunk.
    void moveTail(const std::string& tableId) {
        prepare(
            "INSERT INTO table_log (table_id, lines) SELECT table_id, log_tail "
            "FROM table_state WHERE table_id = ?1")
            .bind(1, tableId)
            .run();
        prepare("UPDATE table_state SET log_tail = '' WHERE table_id = ?1").bind(1, tableId).run();
    }

    std::string tableLog(const std::string& tableId) override {
        std::lock_guard lock(mutex_);
        return logLocked(tableId);
    }

    // The chunks moved to table_log, then the tail still in the state row.
    std::string logLocked(const std::string& tableId) {
        Statement s = prepare("SELECT lines FROM table_log WHERE table_id = ?1 ORDER BY id");
        s.bind(1, tableId);
        std::string out;
        while (s.step()) out += s.text(0);
        Statement t = prepare("SELECT log_tail FROM table_state WHERE table_id = ?1");
        t.bind(1, tableId);
        if (t.step()) out += t.text(0);
        return out;
    }

    void retireTable(const std::string& id, Seconds when) override {
        std::lock_guard lock(mutex_);
        Transaction tx(*this);
        retireLocked(id, when);
        tx.commit();
        changed();
    }

    void retireLocked(const std::string& id, Seconds when) {
        prepare("UPDATE tables SET closed = ?2 WHERE id = ?1 AND closed = 0")
            .bind(1, id)
            .bind(2, when)
            .run();
        prepare("DELETE FROM table_state WHERE table_id = ?1").bind(1, id).run();
        prepare("DELETE FROM table_log WHERE table_id = ?1").bind(1, id).run();
    }

    std::optional<GameRow> game(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(std::string("SELECT ") + kGameColumns + " FROM games WHERE id = ?1");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        return readGame(s);
    }

    std::vector<GameRow> games(const std::string& tableId) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(std::string("SELECT ") + kGameColumns +
                              " FROM games WHERE table_id = ?1 ORDER BY id");
        s.bind(1, tableId);
        std::vector<GameRow> out;
        while (s.step()) out.push_back(readGame(s));
        return out;
    }

    void countAd(const std::string& ddupit, const std::string& type, const std::string& network,
                 Seconds now) override {
        std::lock_guard lock(mutex_);
        prepare(
            "INSERT INTO ad_counts (ddupit, type, network, day, count) VALUES (?1, ?2, ?3, ?4, 1) "
            "ON CONFLICT(ddupit, type, network, day) DO UPDATE SET count = count + 1")
            .bind(1, ddupit)
            .bind(2, type)
            .bind(3, network)
            .bind(4, now / 86400)
            .run();
    }

    std::int64_t adCount(const std::string& ddupit, const std::string& type) override {
        std::lock_guard lock(mutex_);
        Statement s = prepare(
            "SELECT COALESCE(SUM(count), 0) FROM ad_counts WHERE ddupit = ?1 AND type = ?2");
        s.bind(1, ddupit).bind(2, type);
        s.step();
        return s.i64(0);
    }

    bool ping() override {
        try {
            std::lock_guard lock(mutex_);
            Statement s = prepare("SELECT COUNT(*) FROM schema_migrations");
            return s.step();
        } catch (const StoreError&) {
            return false;
        }
    }

    std::uint64_t generation() const override { return generation_.load(); }

    WriteFigures writeFigures() const override {
        WriteFigures f;
        f.commits = commits_.load();
        f.pages = pages_.load();
        f.checkpoints = checkpoints_.load();
        return f;
    }

    int schemaVersion() override {
        std::lock_guard lock(mutex_);
        return currentVersion();
    }

  private:
    // BEGIN IMMEDIATE takes the write lock at once, so two writers never
    // deadlock upgrading a read; rolled back unless committed.
    class Transaction {
      public:
        explicit Transaction(SqliteStore& s) : s_(s) { s_.prepare("BEGIN IMMEDIATE").run(); }
        ~Transaction() {
            if (!done_) sqlite3_exec(s_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        void commit() {
            s_.prepare("COMMIT").run();
            done_ = true;
        }

      private:
        SqliteStore& s_;
        bool done_ = false;
    };

    static Seconds nowSeconds() {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    void changed() { generation_.fetch_add(1); }

    // Called by SQLite after each commit of the writing connection with the
    // WAL's length in pages. Checkpoints (copying the WAL back into the
    // database, with syncs of both) run on a thread of their own, so the
    // commits go on while one copies. The WAL starts over from its
    // beginning only at a write that finds all of it copied, which a writer
    // that never pauses may not; so once the checkpoint thread has copied
    // all but the last few pages, the writer copies those itself (small
    // work, once per WAL), and past kWalCapPages whatever is left.
    static int walCommitted(void* self, sqlite3* db, const char* name, int frames) {
        auto& s = *static_cast<SqliteStore*>(self);
        const auto now = static_cast<std::uint64_t>(frames);
        if (now < s.walFrames_) s.copied_ = 0;  // the WAL started over
        s.pages_ += now >= s.walFrames_ ? now - s.walFrames_ : now;
        s.walFrames_ = now;
        ++s.commits_;
        if (frames < kCheckpointPages || s.checkpointing_) return SQLITE_OK;
        const std::int64_t left = frames - s.copied_.load();
        if (left > kCheckpointTail && frames < kWalCapPages) {
            s.wantCheckpoint();
        } else {
            int wal = 0, copied = 0;
            if (sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, &wal, &copied) ==
                SQLITE_OK) {
                ++s.checkpoints_;
                s.copied_ = copied;
            }
        }
        return SQLITE_OK;
    }

    void wantCheckpoint() {
        {
            std::lock_guard lock(checkpointMutex_);
            checkpointWanted_ = true;
            checkpointing_ = true;
        }
        checkpointWake_.notify_one();
    }

    void openCheckpointer(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &checkpointDb_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::string msg = checkpointDb_ ? sqlite3_errmsg(checkpointDb_) : "out of memory";
            throw StoreError("cannot open the database " + file.string() + ": " + msg);
        }
        sqlite3_exec(checkpointDb_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        checkpointer_ = std::thread([this] { checkpoints(); });
    }

    // The checkpoint thread: a passive checkpoint whenever the writer asks.
    // It copies what no reader still needs while the writer goes on.
    void checkpoints() {
        pthread_setname_np(pthread_self(), "store-checkpt");
        std::unique_lock lock(checkpointMutex_);
        for (;;) {
            checkpointWake_.wait(lock, [&] { return checkpointStop_ || checkpointWanted_; });
            if (checkpointStop_) return;
            checkpointWanted_ = false;
            lock.unlock();
            int wal = 0, copied = 0;
            if (sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &wal,
                                          &copied) == SQLITE_OK) {
                ++checkpoints_;
                copied_ = copied;
            }
            lock.lock();
            checkpointing_ = false;
        }
    }

    void release() {
        if (checkpointer_.joinable()) {
            {
                std::lock_guard lock(checkpointMutex_);
                checkpointStop_ = true;
            }
            checkpointWake_.notify_one();
            checkpointer_.join();
        }
        sqlite3_close(checkpointDb_);
        checkpointDb_ = nullptr;
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        statements_.clear();
        for (auto& [sql, stmt] : readStatements_) sqlite3_finalize(stmt);
        readStatements_.clear();
        sqlite3_close(reader_);
        reader_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }

    // A second connection for the reads that must not queue behind a write:
    // in WAL mode it reads the last committed state while a write runs.
    void openReader(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &reader_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string msg = reader_ ? sqlite3_errmsg(reader_) : "out of memory";
            throw StoreError("cannot open the database " + file.string() + " to read: " + msg);
        }
        sqlite3_busy_timeout(reader_, 5000);
    }

    Statement prepareRead(std::string_view sql) { return prepareOn(reader_, readStatements_, sql); }

    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw StoreError("database: " + msg);
        }
    }

    Statement prepare(std::string_view sql) { return prepareOn(db_, statements_, sql); }

    // A statement of a connection, prepared once and kept.
    static Statement prepareOn(sqlite3* db,
                               std::map<std::string, sqlite3_stmt*, std::less<>>& cache,
                               std::string_view sql) {
        auto it = cache.find(sql);
        if (it == cache.end()) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                   SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
                throw StoreError(std::string("database: ") + sqlite3_errmsg(db));
            it = cache.emplace(std::string(sql), stmt).first;
        }
        return Statement(db, it->second);
    }

    int currentVersion() {
        Statement s = prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        s.step();
        return s.i32(0);
    }

    void migrate() {
        exec(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
            "applied INTEGER NOT NULL)");
        const auto& steps = migrations();
        int have = currentVersion();
        if (have > static_cast<int>(steps.size()))
            throw StoreError("the database has schema version " + std::to_string(have) +
                             ", newer than this program's " + std::to_string(steps.size()));
        for (int v = have + 1; v <= static_cast<int>(steps.size()); ++v) {
            Transaction tx(*this);
            exec(steps[v - 1]);
            prepare("INSERT INTO schema_migrations (version, applied) VALUES (?1, ?2)")
                .bind(1, v)
                .bind(2, nowSeconds())
                .run();
            tx.commit();
        }
    }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
    sqlite3* reader_ = nullptr;
    std::mutex readMutex_;
    std::map<std::string, sqlite3_stmt*, std::less<>> readStatements_;
    std::atomic<std::uint64_t> generation_{0};
    std::uint64_t walFrames_ = 0;  // under mutex_, as every write
    sqlite3* checkpointDb_ = nullptr;
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool checkpointWanted_ = false, checkpointStop_ = false;  // under checkpointMutex_
    std::atomic<bool> checkpointing_{false};                  // asked for and not finished
    std::atomic<std::int64_t> copied_{0};  // WAL pages the last checkpoint had copied
    std::atomic<std::uint64_t> commits_{0}, pages_{0}, checkpoints_{0};
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file,
                                       const StoreOptions& options) {
    // SQLite counts every allocation under a global mutex for its memory
    // statistics, which nothing here reads. This only takes before SQLite's
    // first use in the process; later it is refused and changes nothing.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    return std::make_unique<SqliteStore>(file, options);
}

}  // namespace dominod
