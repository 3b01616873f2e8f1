#pragma once
// The server's storage: players and their statistics, device credentials,
// tickets, the coin ledger, tables with their finished games, advertisement
// counts. Every caller goes through this interface; SQLite is the one
// backend today, and the interface keeps to what any SQL database offers
// (rows by key, ordered lists, one transaction per call) so another one can
// follow without touching the callers.
//
// Every method is safe to call from any thread. Failures of the database
// itself throw StoreError; a lookup that finds nothing returns nullopt.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dominod {

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Seconds since the epoch.
using Seconds = std::int64_t;

struct PlayerStats {
    std::int32_t played_sessions = 0, rounds_won = 0, rounds_lost = 0, rounds_tie = 0,
                 games_won = 0, games_lost = 0, zapatos_won = 0, zapatos_lost = 0,
                 games_abandoned = 0;
    float average_play_time = 0;  // minutes
};

struct PlayerRow {
    std::string ddupit;
    std::string auth_type;  // "FB", "GO" or "AN"
    std::string external_id;
    std::string name;
    std::string fullname;
    std::string country;
    std::string color;
    std::string picture;      // path on the web host, "" while none was uploaded
    std::int64_t wallet = 0;  // kept equal to the sum of the player's ledger
    std::int32_t experience = 0;
    std::int32_t level = 0;
    float rank = 0;  // 0: not ranked yet
    std::int32_t position = -1, prev_position = -1;
    PlayerStats stats;
    Seconds created = 0;
    Seconds last_seen = 0;
};

// One coin movement to post. `amount` is positive for a credit, negative for
// a charge; `reason` says why ("entry_bet", "round_win", "abandon_fine", ...).
struct LedgerPosting {
    std::string ddupit;
    std::int64_t amount = 0;
    std::string reason;
    std::string table_id;  // "" when the movement belongs to no table
    std::optional<std::int64_t> game_id;
    std::optional<std::int32_t> round;
};

struct LedgerEntry {
    std::int64_t id = 0;
    LedgerPosting posting;
    std::int64_t balance_after = 0;
    Seconds time = 0;
};

struct LedgerTotals {
    std::int64_t credits = 0;  // sum of the positive amounts
    std::int64_t debits = 0;   // sum of the charges, as a positive number
    std::int64_t entries = 0;
};

// A table the server keeps. Text members are as the board shows them.
struct TableRow {
    std::string id;  // utidt
    std::string name;
    std::string rules;         // rule-set key or "CUSTOM"
    std::string custom_rules;  // JSON of the custom rule set, "" otherwise
    std::string team1, team2;
    std::int32_t maxpoints = 0;
    std::int32_t entry_bet = 0;
    bool is_public = true;
    bool standing = false;  // a table of the server that is always listed
    std::string picture;
    Seconds created = 0;
    Seconds closed = 0;  // 0 while the table lives
};

// A finished game of a table, with its transcript (JSON Lines, one event a
// line, as `domino sim --transcript` writes them).
struct GameRow {
    std::int64_t id = 0;  // given by the store
    std::string table_id;
    std::string rules;
    std::string team1, team2;
    std::vector<std::string> players;  // ddupit by seat
    std::int32_t points1 = 0, points2 = 0;
    std::int32_t rounds = 0;
    std::string winner_team;
    bool zapato = false;
    Seconds started = 0, ended = 0;
    std::string transcript;
};

// A player's counts and experience to add after a round or a game.
struct StandingChange {
    std::string ddupit;
    PlayerStats delta;  // average_play_time is not added
    std::int32_t experience = 0;
};

// One event of a live table, written as one transaction: its ledger rows,
// its players' standings, its transcript lines and its state.
struct TableCommitRow {
    std::string table_id;
    std::vector<LedgerPosting> postings;
    std::vector<StandingChange> standings;
    // The level and rank that go with an experience total and a count of
    // games played to their end (the server's rule); null leaves both.
    struct Rating {
        std::int32_t level = 0;
        float rank = 0;
    };
    Rating (*rate)(std::int32_t experience, std::int32_t played) = nullptr;
    std::string log;                   // lines added to the running game's transcript
    std::optional<GameRow> finished;   // the running game ended: stored with its lines
    std::string log_after;             // lines that begin the next game
    std::optional<std::string> state;  // the state to resume from; nullopt keeps the last
    bool close = false;                // the table went away: closed, state and log dropped
    Seconds when = 0;
};

class Store {
  public:
    virtual ~Store() = default;

    // Players.
    virtual void createPlayer(const PlayerRow& player) = 0;
    virtual std::optional<PlayerRow> player(const std::string& ddupit) = 0;
    // The player a provider's verified identity belongs to ("FB" or "GO"
    // and the provider's id for the person).
    virtual std::optional<PlayerRow> playerByIdentity(const std::string& auth_type,
                                                      const std::string& external_id) = 0;
    // Makes the guest `ddupit` that identity, keeping its coins and
    // statistics. False (and nothing changes) unless `ddupit` is a guest
    // and no player holds the identity yet.
    virtual bool bindIdentity(const std::string& ddupit, const std::string& auth_type,
                              const std::string& external_id) = 0;
    // Name, full name, country and colour, and the time last seen.
    virtual void updatePlayerIdentity(const PlayerRow& player) = 0;
    virtual void setPicture(const std::string& ddupit, const std::string& path) = 0;
    // Experience, level, rank and statistics after a game (not the wallet).
    virtual void updatePlayerRecord(const PlayerRow& player) = 0;
    // Every player, in ranking order (ranked ones by position, then the rest).
    virtual std::vector<PlayerRow> players() = 0;
    // Gives positions 1, 2, ... by rank, highest first, to ranked players
    // (rank above 0); a position that changes becomes the previous one.
    virtual void rerank() = 0;

    // Device credentials and tickets, both by the SHA-256 of the secret.
    virtual void addDeviceCredential(const std::string& ddupit, const std::string& hash,
                                     Seconds now) = 0;
    virtual bool deviceCredentialMatches(const std::string& ddupit, const std::string& hash) = 0;
    virtual void addTicket(const std::string& hash, const std::string& ddupit, Seconds expires) = 0;
    // The player a ticket acts for, when it exists and has not expired.
    virtual std::optional<std::string> ticketOwner(const std::string& hash, Seconds now) = 0;
    virtual void dropExpiredTickets(Seconds now) = 0;

    // The coin ledger. Each call is one transaction: every posting becomes
    // one row and moves its player's wallet, or nothing happens at all (an
    // unknown player throws StoreError). Returns the rows written.
    virtual std::vector<LedgerEntry> post(const std::vector<LedgerPosting>& postings) = 0;
    virtual std::vector<LedgerEntry> ledger(const std::string& ddupit) = 0;
    // Players whose wallet is not the sum of their ledger ("" when none).
    virtual std::vector<std::string> ledgerMismatches() = 0;
    virtual LedgerTotals ledgerTotals() = 0;

    // Tables and finished games.
    virtual void saveTable(const TableRow& table) = 0;
    virtual void closeTable(const std::string& id, Seconds when) = 0;
    virtual std::optional<TableRow> table(const std::string& id) = 0;
    virtual std::vector<TableRow> liveTables() = 0;
    // A live table's state (the table service's own JSON), kept after each
    // accepted move; closing the table does not drop it.
    virtual void saveTableState(const std::string& tableId, const std::string& state,
                                Seconds when) = 0;
    virtual std::optional<std::string> tableState(const std::string& tableId) = 0;
    // Everything one event of a live table changed, or nothing of it (an
    // unknown player or a database failure throws StoreError). Returns the
    // ledger rows written and the id of the finished game (0 when none).
    struct Committed {
        std::vector<LedgerEntry> ledger;
        std::int64_t game_id = 0;
    };
    virtual Committed commitTable(const TableCommitRow& commit) = 0;
    // Several tables' events in one transaction and one sync to disk. Each
    // event is still whole or absent: one that fails (an unknown player) is
    // left out alone and the others are written; when the transaction
    // itself fails, none is. One result per event, in the batch's order.
    struct BatchResult {
        bool ok = false;
        Committed committed;
        std::string error;  // why it was not written
    };
    virtual std::vector<BatchResult> commitTables(const std::vector<TableCommitRow>& batch) = 0;
    // The transcript lines of a table's running game, as written so far.
    virtual std::string tableLog(const std::string& tableId) = 0;
    // Closes a table for good and drops its state and running log.
    virtual void retireTable(const std::string& id, Seconds when) = 0;
    virtual std::int64_t recordGame(const GameRow& game) = 0;
    virtual std::optional<GameRow> game(std::int64_t id) = 0;
    virtual std::vector<GameRow> games(const std::string& tableId) = 0;

    // Advertisements seen, counted per player, kind and day.
    virtual void countAd(const std::string& ddupit, const std::string& type,
                         const std::string& network, Seconds now) = 0;
    virtual std::int64_t adCount(const std::string& ddupit, const std::string& type) = 0;

    // A cheap query that proves the database answers.
    virtual bool ping() = 0;
    // Grows with every change, so readers can cache what they built.
    virtual std::uint64_t generation() const = 0;
    // Schema version after the migrations.
    virtual int schemaVersion() = 0;

    // What the writes cost the disk so far: transactions committed, pages
    // (WAL frames) they appended, and checkpoints that copied the WAL back
    // into the database.
    struct WriteFigures {
        std::uint64_t commits = 0;
        std::uint64_t pages = 0;
        std::uint64_t checkpoints = 0;
    };
    virtual WriteFigures writeFigures() const = 0;
};

struct StoreOptions {
    // When a write returns: true, once it is on disk (a sync per commit: an
    // acknowledged change survives a crash of the machine); false, once the
    // system holds it (it survives a crash or kill of the program, and the
    // database stays whole, but a power loss may undo the last commits
    // since the last checkpoint).
    bool syncEachCommit = true;
    // WAL frames laid out with zeros at start, so that commits overwrite
    // blocks the file has instead of growing it (0: none). Some 4 KiB each.
    int walLayoutPages = 0;
};

// What the WAL holds between two checkpoints (16 MiB) and a quarter more
// for the commits that come while one copies: about 20 MiB on disk.
inline constexpr int kWalLayoutPages = 5120;

// Opens (creating when needed) the SQLite database at `file` and applies the
// migrations it lacks. Throws StoreError when the file cannot be opened or
// holds a schema newer than this program knows.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file,
                                       const StoreOptions& options = {});

}  // namespace dominod
