// The game service: connections to tables, with every message checked.
#include "server/tables/game_service.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <unordered_map>

#include "net/wire/container.h"
#include "net/wire/records_json.h"
#include "server/net/log.h"
#include "server/store/store_writer.h"
#include "server/tables/standing.h"
#include "server/web/secrets.h"

namespace dominod {

namespace asio = boost::asio;
using Strand = asio::strand<asio::io_context::executor_type>;

namespace {

Seconds systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What runs a table: its strand, for the work that waits (timers, what the
// table defers, messages that found the table busy), and a lock that every
// piece of the table's work holds, so that a message that finds the table
// idle runs at once on the thread that read it instead of waking another.
struct TableRunner {
    explicit TableRunner(Strand s) : strand(std::move(s)) {}
    Strand strand;
    std::mutex work;
    // Posted to the strand and not yet run: while there are any, a new
    // message queues behind them, so a connection's messages keep their
    // order.
    std::atomic<int> queued{0};

    // Runs `fn` on the strand, under the lock.
    template <class Fn>
    void post(Fn fn) {
        queued.fetch_add(1, std::memory_order_relaxed);
        asio::post(strand, [this, fn = std::move(fn)]() mutable {
            std::lock_guard lock(work);
            queued.fetch_sub(1, std::memory_order_relaxed);
            fn();
        });
    }
    // Runs `fn` here when the table is idle with nothing queued, else
    // queues it. The caller keeps the runner alive until `fn` ran.
    template <class Fn>
    void run(Fn fn) {
        if (queued.load(std::memory_order_relaxed) == 0 && work.try_lock()) {
            std::unique_lock lock(work, std::adopt_lock);
            // Seen again under the lock: a handler that was posted meanwhile
            // comes first.
            if (queued.load(std::memory_order_relaxed) == 0) {
                fn();
                return;
            }
        }
        post(std::move(fn));
    }
};

// A table's timers on its strand, under the table's lock.
class StrandClock final : public TableClock {
  public:
    explicit StrandClock(TableRunner& runner) : runner_(runner), strand_(runner.strand) {}
    ~StrandClock() override {
        for (auto& [id, t] : timers_) t->cancel();
    }
    Id after(std::chrono::milliseconds delay, std::function<void()> fn) override {
        const Id id = ++next_;
        auto timer = std::make_shared<asio::steady_timer>(strand_, delay);
        timers_[id] = timer;
        timer->async_wait(asio::bind_executor(
            strand_, [this, id, timer, fn = std::move(fn)](boost::system::error_code ec) {
                if (ec) return;
                std::lock_guard lock(runner_.work);
                if (timers_.erase(id) == 0) return;
                fn();
            }));
        return id;
    }
    void cancel(Id id) override {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->cancel();
        timers_.erase(it);
    }

  private:
    TableRunner& runner_;
    Strand strand_;
    std::unordered_map<Id, std::shared_ptr<asio::steady_timer>> timers_;
    Id next_ = 0;
};

// Coins, standing, statistics and the table's state in the store: one
// event of a table is one transaction.
class StoreAccounts final : public TableAccounts {
  public:
    StoreAccounts(Store& store, std::chrono::microseconds gather)
        : store_(store), writer_(store, gather) {}
    domino::Reward standing(const std::string& ddupit) override {
        domino::Reward r;
        if (auto p = store_.player(ddupit)) {
            r.global_rank = p->rank;
            r.position = std::max(p->position, 0);
            r.experience_points = p->experience;
            r.current_level = p->level;
            r.coins_balance = static_cast<int32_t>(p->wallet);
        }
        return r;
    }
    bool commit(const TableCommit& c) override {
        try {
            store_.commitTable(toRow(c));
        } catch (const StoreError& e) {
            logLine(LogLevel::Error, c.utidt, "table commit: " + std::string(e.what()));
            return false;
        }
        if (c.finished) rerank(c.utidt);
        return true;
    }
    // Through the one writer, which gathers the events of every table
    // waiting into one transaction.
    void commitLater(TableCommit c, const OnTable& onTable,
                     std::function<void(bool)> done) override {
        const bool finished = c.finished.has_value();
        writer_.submit(toRow(c), [this, utidt = c.utidt, finished, onTable,
                                  done = std::move(done)](const Store::BatchResult& r) {
            if (!r.ok) logLine(LogLevel::Error, utidt, "table commit: " + r.error);
            if (r.ok && finished) rerank(utidt);
            onTable([done, ok = r.ok] { done(ok); });
        });
    }
    // Every event handed over so far is written.
    void drain() { writer_.drain(); }

  private:
    // Positions follow the ranks once a game is over.
    void rerank(const std::string& utidt) {
        try {
            store_.rerank();
        } catch (const StoreError& e) {
            logLine(LogLevel::Error, utidt, "rerank: " + std::string(e.what()));
        }
    }

    static TableCommitRow toRow(const TableCommit& c) {
        TableCommitRow row;
        row.table_id = c.utidt;
        for (const TablePosting& p : c.postings) {
            LedgerPosting lp;
            lp.ddupit = p.ddupit;
            lp.amount = p.amount;
            lp.reason = p.reason;
            lp.table_id = c.utidt;
            row.postings.push_back(std::move(lp));
        }
        for (const TableStanding& st : c.standings) {
            StandingChange ch;
            ch.ddupit = st.ddupit;
            const domino::Stats& d = st.delta;
            ch.delta.played_sessions = d.played_sessions;
            ch.delta.rounds_won = d.rounds_won;
            ch.delta.rounds_lost = d.rounds_lost;
            ch.delta.rounds_tie = d.rounds_tie;
            ch.delta.games_won = d.games_won;
            ch.delta.games_lost = d.games_lost;
            ch.delta.zapatos_won = d.zapatos_won;
            ch.delta.zapatos_lost = d.zapatos_lost;
            ch.delta.games_abandoned = d.games_abandoned;
            ch.experience = st.experience;
            row.standings.push_back(std::move(ch));
        }
        row.rate = [](std::int32_t experience, std::int32_t played) {
            const Rating r = ratingFor(experience, played);
            return TableCommitRow::Rating{r.level, r.rank};
        };
        row.log = c.log;
        row.log_after = c.logAfter;
        if (c.finished) {
            const FinishedGame& f = *c.finished;
            GameRow g;
            g.rules = f.rules;
            g.team1 = f.teams[0];
            g.team2 = f.teams[1];
            g.players.assign(f.players.begin(), f.players.end());
            g.points1 = f.points[0];
            g.points2 = f.points[1];
            g.rounds = f.rounds;
            g.winner_team = f.winnerTeam;
            g.zapato = f.zapato;
            g.started = f.started;
            g.ended = f.ended;
            row.finished = std::move(g);
        }
        if (!c.closed) row.state = c.state;
        row.close = c.closed;
        row.when = systemNow();
        return row;
    }

    Store& store_;
    StoreWriter writer_;
};

// One connection as its table sees it.
class ConnectionSession final : public SeatSession {
  public:
    ConnectionSession(std::weak_ptr<WsConnection> c, const TicketMint& mint, Seconds ttl,
                      std::function<Seconds()> clock)
        : conn_(std::move(c)), mint_(mint), ttl_(ttl), clock_(std::move(clock)) {}
    std::string ddupit;  // set once the first message proved it
    std::string freshTicket() override { return mint_.mint(ddupit, clock_() + ttl_); }
    void send(std::string text) override {
        if (auto c = conn_.lock()) c->send(std::move(text));
    }
    void sendShared(SharedFrame frame) override {
        if (auto c = conn_.lock()) c->sendShared(std::move(frame));
    }
    void close() override {
        if (auto c = conn_.lock()) c->close(1000, "removed from the table");
    }

  private:
    std::weak_ptr<WsConnection> conn_;
    const TicketMint& mint_;
    Seconds ttl_;
    std::function<Seconds()> clock_;
};

// The named rule sets, built once (a rule found in them stays valid).
const domino::RuleSets& namedRules() {
    static const domino::RuleSets sets = domino::RuleSets::named();
    return sets;
}

std::string newUtidt() {
    // 38 characters of [0-9a-f-]: the pattern of invitation links.
    std::string id = randomHex(16);
    return "t-" + id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" +
           id.substr(16, 4) + "-" + id.substr(20, 12);
}

}  // namespace

struct GameService::Impl {
    Store& store;
    const TicketMint& mint;
    GameServiceOptions options;
    StoreAccounts accounts;
    // One context run by `threads` threads, or `contexts` of one thread each.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    asio::io_context& io;  // the first
    std::atomic<std::size_t> nextContext{0};
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::vector<std::thread> threads;
    std::atomic<std::uint64_t> generation{1};

    struct Slot {
        TableRunner runner;
        std::unique_ptr<StrandClock> clock;
        std::unique_ptr<Table> table;
        bool isPublic = true;
        Table::Summary summary;  // under the service's lock
        // Off the list of tables: it went away.
        std::atomic<bool> gone{false};
        explicit Slot(Strand s) : runner(std::move(s)) {}
    };
    struct Conn {
        std::shared_ptr<ConnectionSession> session;
        std::string remote;
        std::string ddupit;  // proven by the first valid ticket
        std::string player;
        double tokens = 0;
        std::chrono::steady_clock::time_point last;

        // Where it sits or watches: read by its own messages and changed by
        // them and by its table's work, under its own lock rather than the
        // service's, so that a frame takes no lock that other connections
        // wait for.
        struct Place {
            std::string utidt;
            std::weak_ptr<Slot> slot;
            bool watching = false;
        };
        Place place() const {
            std::lock_guard lock(placeMutex);
            return place_;
        }
        void setPlace(Place p) {
            std::lock_guard lock(placeMutex);
            place_ = std::move(p);
        }
        // Leaves the table `utidt` (and no other it may have gone to since).
        void leave(const std::string& utidt) {
            std::lock_guard lock(placeMutex);
            if (place_.utidt == utidt) place_ = Place{};
        }

      private:
        mutable std::mutex placeMutex;
        Place place_;
    };

    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Slot>> tables;  // by utidt
    std::map<std::uint64_t, std::shared_ptr<Conn>> conns;
    std::map<std::string, int> perAddress;

    Impl(Store& s, const TicketMint& m, GameServiceOptions o)
        : store(s),
          mint(m),
          options(std::move(o)),
          accounts(s, options.commitGather),
          contexts(makeContexts(std::max(1, options.contexts))),
          io(*contexts.front()) {
        if (!options.clock) options.clock = systemNow;
    }

    static std::vector<std::unique_ptr<asio::io_context>> makeContexts(int n) {
        std::vector<std::unique_ptr<asio::io_context>> out;
        // Each of several is run by one thread, which spares them the
        // locks and wake-ups of a context that threads share.
        for (int i = 0; i < n; ++i)
            out.push_back(n == 1 ? std::make_unique<asio::io_context>()
                                 : std::make_unique<asio::io_context>(1));
        return out;
    }

    // Tables are spread over the contexts as they open.
    asio::io_context& nextTableContext() { return *contexts[nextContext++ % contexts.size()]; }

    Seconds now() const { return options.clock(); }

    // Puts a table on a strand of its own; the caller holds the lock.
    std::shared_ptr<Slot> place(
        bool isPublic,
        const std::function<std::unique_ptr<Table>(StrandClock&, Table::Defer)>& make) {
        auto slot = std::make_shared<Slot>(asio::make_strand(nextTableContext()));
        slot->clock = std::make_unique<StrandClock>(slot->runner);
        slot->isPublic = isPublic;
        std::weak_ptr<Slot> weak = slot;
        // What the table defers (a write's end above all) keeps it alive
        // until it ran; a slot already gone has nobody left to run it.
        slot->table = make(*slot->clock, [weak](std::function<void()> fn) {
            if (auto s = weak.lock()) {
                TableRunner& runner = s->runner;
                runner.post([s = std::move(s), fn = std::move(fn)] { fn(); });
            }
        });
        if (!slot->table) return nullptr;
        slot->table->setObserver([this, weak] {
            auto s = weak.lock();
            if (!s) return;
            Table::Summary sum = s->table->summary();
            // It stays listed until its last write is through, so the
            // write's end still finds it.
            const bool closed = s->table->closed() && !s->table->committing();
            bool seatsChanged = closed;
            {
                std::lock_guard lock(mutex);
                seatsChanged =
                    seatsChanged || sum.phase != s->summary.phase || sum.kinds != s->summary.kinds;
                s->summary = std::move(sum);
                // A table that went away leaves the list; what is queued
                // on its strand still finds it through its slot.
                if (closed) {
                    auto it = tables.find(s->table->utidt());
                    if (it != tables.end() && it->second == s) tables.erase(it);
                    s->gone = true;
                }
            }
            ++generation;
            // Moves change neither: the list of every table is walked only
            // when a table filled, emptied or changed phase.
            if (seatsChanged && s->isPublic) asio::post(io, [this] { keepPublicTablesOpen(); });
        });
        slot->summary = slot->table->summary();
        tables[slot->table->utidt()] = slot;
        ++generation;
        return slot;
    }

    // Opens a new table; the caller holds the lock.
    std::shared_ptr<Slot> openTable(TableSetup setup, bool isPublic) {
        auto slot = place(isPublic, [&](StrandClock& clock, Table::Defer defer) {
            return std::make_unique<Table>(setup, options.table, clock, accounts, std::move(defer));
        });
        TableRow row;
        row.id = setup.utidt;
        row.name = setup.name;
        row.rules = setup.rulesKey;
        // The custom rule set itself, so the table's row says what it plays.
        if (setup.rulesKey == "CUSTOM") row.custom_rules = nlohmann::json(setup.rule).dump();
        row.team1 = setup.teams[0];
        row.team2 = setup.teams[1];
        row.maxpoints = setup.rule.maxPoints;
        row.entry_bet = setup.entryBet;
        row.is_public = isPublic;
        row.standing = isPublic;
        row.created = now();
        try {
            store.saveTable(row);
        } catch (const StoreError& e) {
            logLine(LogLevel::Error, setup.utidt, e.what());
        }
        return slot;
    }

    // The live tables of the store, each where its last event left it; a
    // public table of the server's without a state (nobody sat down) or a
    // table with a state this program cannot read is closed. The caller
    // holds the lock.
    void resumeTables() {
        std::vector<TableRow> rows;
        try {
            rows = store.liveTables();
        } catch (const StoreError& e) {
            logLine(LogLevel::Error, "", "live tables: " + std::string(e.what()));
            return;
        }
        int resumed = 0;
        for (const TableRow& row : rows) {
            std::optional<std::string> state;
            try {
                state = store.tableState(row.id);
            } catch (const StoreError& e) {
                logLine(LogLevel::Error, row.id, e.what());
            }
            std::string error = "no state kept";
            std::shared_ptr<Slot> slot;
            if (state)
                slot = place(row.is_public, [&](StrandClock& clock, Table::Defer defer) {
                    return Table::resume(*state, options.table, clock, accounts, std::move(defer),
                                         &error);
                });
            if (slot) {
                ++resumed;
                continue;
            }
            if (state) logLine(LogLevel::Error, row.id, "cannot resume the table: " + error);
            // A table of the server's that nobody sat at gives way to a new
            // one; one made elsewhere is left as it is.
            else if (!row.standing)
                continue;
            try {
                store.retireTable(row.id, now());
            } catch (const StoreError& e) {
                logLine(LogLevel::Error, row.id, e.what());
            }
        }
        if (resumed > 0)
            logLine(LogLevel::Info, "", "resumed " + std::to_string(resumed) + " tables");
    }

    TableSetup publicSetup(int n) {
        TableSetup s;
        s.utidt = newUtidt();
        s.name = "Table-" + std::to_string(n);
        s.rulesKey = options.publicRules;
        if (const domino::Rule* r = namedRules().find(options.publicRules)) s.rule = *r;
        s.teams = options.publicTeams;
        return s;
    }

    // Tables of four computer seats that play for the watchers, made at
    // start; the caller holds the lock and seats the computers once it let
    // go of it (the table reports to the list under the same lock).
    std::vector<std::shared_ptr<Slot>> openComputerTables() {
        std::vector<std::shared_ptr<Slot>> out;
        for (int i = 0; i < options.computerTables; ++i) {
            TableSetup s = publicSetup(0);
            s.name = "Computers-" + std::to_string(i + 1);
            s.computerOnly = true;
            out.push_back(openTable(s, true));
        }
        return out;
    }

    // At least the configured number of public tables wait for players.
    void keepPublicTablesOpen() {
        std::lock_guard lock(mutex);
        int open = 0, all = 0;
        for (auto& [id, slot] : tables) {
            if (!slot->isPublic) continue;
            ++all;
            if (slot->summary.phase == TablePhase::Filling) {
                int seated = 0;
                for (auto k : slot->summary.kinds) seated += k != SeatKind::Empty;
                if (seated < 4) ++open;
            }
        }
        for (; open < options.publicTables; ++open) openTable(publicSetup(++all), true);
    }

    // Runs `fn` with the table: at once when it is idle, else on its strand.
    // Never called under the service's lock (the table's work takes it).
    template <class Fn>
    void onTable(const std::shared_ptr<Slot>& slot, Fn fn) {
        TableRunner& runner = slot->runner;
        runner.run([slot, fn = std::move(fn)]() mutable { fn(*slot->table); });
    }

    // The table a connection is at, unless it went away.
    static std::shared_ptr<Slot> tableOf(const Conn::Place& p) {
        auto slot = p.slot.lock();
        return slot && !slot->gone ? slot : nullptr;
    }

    std::shared_ptr<Slot> find(const std::string& utidt) {
        std::lock_guard lock(mutex);
        auto it = tables.find(utidt);
        return it == tables.end() ? nullptr : it->second;
    }

    std::shared_ptr<Slot> publicWithRoom() {
        std::lock_guard lock(mutex);
        for (auto& [id, slot] : tables) {
            if (!slot->isPublic || slot->summary.phase != TablePhase::Filling) continue;
            for (auto k : slot->summary.kinds)
                if (k == SeatKind::Empty) return slot;
        }
        return nullptr;
    }

    void notice(Conn& c, const std::string& message) {
        domino::Container m;
        m.reset();
        m.cmd = "pAlert";
        m.message = message;
        m.utidt = c.place().utidt;
        if (!c.ddupit.empty()) m.csrf = c.session->freshTicket();
        c.session->send(m.write());
    }

    bool ticketValid(const std::string& ddupit, const std::string& csrf) {
        if (ddupit.empty() || csrf.empty()) return false;
        if (auto owner = mint.owner(csrf, now())) return *owner == ddupit;
        auto owner = store.ticketOwner(sha256Hex(csrf), now());
        return owner && *owner == ddupit;
    }
    bool ticketValid(const domino::Container& m) {
        return m.ddupit && m.csrf && ticketValid(*m.ddupit, *m.csrf);
    }

    // The connection of a message, once its pace allows one more; null when
    // it is unknown or has just been closed for its pace.
    std::shared_ptr<Conn> paced(const std::shared_ptr<WsConnection>& ws);

    void handle(const std::shared_ptr<WsConnection>& ws, Conn& c, domino::Json& obj);
};

GameService::GameService(Store& store, const TicketMint& mint, GameServiceOptions options)
    : impl_(std::make_unique<Impl>(store, mint, std::move(options))) {
    std::vector<std::shared_ptr<Impl::Slot>> computers;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->resumeTables();
        computers = impl_->openComputerTables();
    }
    // Before the tables' threads run: nothing else touches them yet.
    for (auto& slot : computers) slot->table->playByItself();
    impl_->keepPublicTablesOpen();
}

GameService::~GameService() {
    stop();
}

boost::asio::io_context& GameService::context() {
    return impl_->io;
}

std::vector<boost::asio::io_context*> GameService::contexts() {
    std::vector<boost::asio::io_context*> out;
    for (auto& c : impl_->contexts) out.push_back(c.get());
    return out;
}

void GameService::start() {
    if (impl_->options.threads <= 0) return;
    for (auto& c : impl_->contexts) impl_->work.emplace_back(c->get_executor());
    if (impl_->contexts.size() == 1) {
        for (int i = 0; i < impl_->options.threads; ++i)
            impl_->threads.emplace_back([this] { impl_->io.run(); });
        return;
    }
    for (auto& c : impl_->contexts)
        impl_->threads.emplace_back([context = c.get()] { context->run(); });
}

void GameService::stop() {
    impl_->work.clear();
    for (auto& c : impl_->contexts) c->stop();
    for (auto& t : impl_->threads) t.join();
    impl_->threads.clear();
    // No table runs now: what they handed to the store is written before
    // the store goes.
    impl_->accounts.drain();
}

std::uint64_t GameService::generation() const {
    return impl_->generation.load();
}

namespace {

// One table of the service on the board, and where its players sit.
void addToBoard(domino::pBoardData& board, const std::string& id, const Table& table,
                const Table::Summary& s) {
    auto& t = board.tables[id];
    int seated = 0;
    for (auto k : s.kinds) seated += k != SeatKind::Empty;
    t.id = id;
    t.name = table.setup().name;
    t.state = s.phase == TablePhase::Filling ? "open" : "closed";
    t.players = std::to_string(seated);
    t.watchers = std::to_string(s.watchers);
    t.points1 = std::to_string(s.points[0]);
    t.points2 = std::to_string(s.points[1]);
    t.rounds_played = std::to_string(s.rounds);
    t.games_played = std::to_string(s.games);
    t.rules = table.setup().rulesKey;
    t.team1 = table.setup().teams[0];
    t.team2 = table.setup().teams[1];
    t.maxpoints = std::to_string(table.setup().rule.maxPoints);
    t.entry_bet = std::to_string(table.setup().entryBet);
    t.perms.publica = !table.setup().isPrivate;
    for (int i = 0; i < 4; ++i) {
        if (s.kinds[i] == SeatKind::Computer && s.seats[i].ddupit.empty()) {
            // A computer seat has no account: it shows at its table under
            // its seat name, never ranked (a key no identity can have).
            domino::playerData& p = board.players["computer:" + id + ":" + std::to_string(i)];
            p.name = s.seats[i].player;
            p.fullname = s.seats[i].fullname;
            p.state = s.phase == TablePhase::Filling ? "1" : "2";
            p.utidt = id;
            p.table = table.setup().name;
            p.team = table.setup().teams[i & 1];
            p.gcmins = "-2";
            continue;
        }
        if (s.kinds[i] == SeatKind::Empty || s.seats[i].ddupit.empty()) continue;
        auto it = board.players.find(s.seats[i].ddupit);
        if (it == board.players.end()) continue;
        it->second.state = s.phase == TablePhase::Filling ? "1" : "2";
        it->second.utidt = id;
        it->second.table = table.setup().name;
        it->second.team = table.setup().teams[i & 1];
    }
}

bool seatedAt(const Table::Summary& s, const std::string& ddupit) {
    for (int i = 0; i < 4; ++i)
        if (s.kinds[i] != SeatKind::Empty && s.seats[i].ddupit == ddupit) return true;
    return false;
}

}  // namespace

void GameService::fill(domino::pBoardData& board) {
    std::lock_guard lock(impl_->mutex);
    for (auto& [id, slot] : impl_->tables) {
        if (slot->table->setup().isPrivate) {
            // Its players are busy, but where they sit is for members only.
            for (int i = 0; i < 4; ++i) {
                const auto& s = slot->summary;
                if (s.kinds[i] == SeatKind::Empty || s.seats[i].ddupit.empty()) continue;
                auto it = board.players.find(s.seats[i].ddupit);
                if (it != board.players.end())
                    it->second.state = s.phase == TablePhase::Filling ? "1" : "2";
            }
            continue;
        }
        addToBoard(board, id, *slot->table, slot->summary);
    }
}

bool GameService::seatedPrivately(const std::string& ddupit) const {
    std::lock_guard lock(impl_->mutex);
    for (auto& [id, slot] : impl_->tables)
        if (slot->table->setup().isPrivate && seatedAt(slot->summary, ddupit)) return true;
    return false;
}

void GameService::fillPrivate(domino::pBoardData& board, const std::string& ddupit) {
    std::lock_guard lock(impl_->mutex);
    for (auto& [id, slot] : impl_->tables)
        if (slot->table->setup().isPrivate && seatedAt(slot->summary, ddupit))
            addToBoard(board, id, *slot->table, slot->summary);
}

bool GameService::fillInvited(domino::pBoardData& board, const std::string& utidt) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->tables.find(utidt);
    if (it == impl_->tables.end() || !it->second->table->setup().isPrivate) return false;
    // Once it plays, a private table shows to its members only.
    if (it->second->summary.phase != TablePhase::Filling) return false;
    addToBoard(board, it->first, *it->second->table, it->second->summary);
    return true;
}

void GameService::onOpen(const std::shared_ptr<WsConnection>& ws) {
    auto c = std::make_shared<Impl::Conn>();
    c->session = std::make_shared<ConnectionSession>(ws, impl_->mint, impl_->options.ticketTtl,
                                                     impl_->options.clock);
    c->remote = ws->remote();
    c->tokens = impl_->options.messageBurst;
    c->last = std::chrono::steady_clock::now();
    bool tooMany = false;
    {
        std::lock_guard lock(impl_->mutex);
        // The address without its port.
        std::string addr = c->remote.substr(0, c->remote.rfind(':'));
        c->remote = addr;
        tooMany = ++impl_->perAddress[addr] > impl_->options.connectionsPerAddress;
        impl_->conns[ws->id()] = c;
    }
    ws->dispatcherData = c;
    if (tooMany) {
        logLine(LogLevel::Warn, c->remote, "too many connections from one address");
        ws->close(1008, "too many connections from this address");
    }
}

void GameService::onClose(const std::shared_ptr<WsConnection>& ws) {
    ws->dispatcherData.reset();
    std::shared_ptr<Impl::Conn> c;
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->conns.find(ws->id());
        if (it == impl_->conns.end()) return;
        c = it->second;
        impl_->conns.erase(it);
        if (--impl_->perAddress[c->remote] <= 0) impl_->perAddress.erase(c->remote);
    }
    if (auto slot = Impl::tableOf(c->place())) {
        auto session = c->session;
        impl_->onTable(slot, [session](Table& t) { t.dropped(session); });
    }
}

std::shared_ptr<GameService::Impl::Conn> GameService::Impl::paced(
    const std::shared_ptr<WsConnection>& ws) {
    // Kept on the connection since its opening, and dropped at its close.
    std::shared_ptr<Conn> c = std::static_pointer_cast<Conn>(ws->dispatcherData);
    if (!c) return nullptr;
    // The connection's pace: a bucket that refills at the steady rate.
    const auto t = std::chrono::steady_clock::now();
    c->tokens = std::min(
        options.messageBurst,
        c->tokens + std::chrono::duration<double>(t - c->last).count() * options.messagesPerSecond);
    c->last = t;
    if (c->tokens < 1) {
        logLine(LogLevel::Warn, c->ddupit, "closing: too many messages");
        ws->close(1008, "too many messages");
        return nullptr;
    }
    c->tokens -= 1;
    return c;
}

void GameService::onMessage(const std::shared_ptr<WsConnection>& ws, domino::Json message) {
    if (auto c = impl_->paced(ws)) impl_->handle(ws, *c, message);
}

namespace {

// The shapes of the last acknowledgements each thread scanned: a client
// sends every acknowledgement in the same envelope of some 5 KB, the same
// but for its names and ticket, so most are read by comparing them with one
// of these (see ObjectShape) instead of by the tokenizer. A few per thread,
// none shared, the oldest giving way.
struct AckShapes {
    std::array<std::optional<domino::ObjectShape>, 4> shapes;
    std::size_t next = 0;
};
thread_local AckShapes ackShapes;

bool knownShape(std::string_view text, std::span<const std::string_view> names,
                std::span<std::optional<std::string>> values) {
    for (const auto& s : ackShapes.shapes)
        if (s && s->rescan(text, names, values, domino::kMaxFrameBytes)) return true;
    return false;
}

void rememberShape(domino::ObjectShape shape) {
    ackShapes.shapes[ackShapes.next] = std::move(shape);
    ackShapes.next = (ackShapes.next + 1) % ackShapes.shapes.size();
}

}  // namespace

bool GameService::onText(const std::shared_ptr<WsConnection>& ws, std::string_view text) {
    // Every player acknowledges every message, four for each move: an
    // acknowledgement of a connection whose player is known changes nothing
    // whatever it carries, so it is read for its command and ticket alone
    // and no tree is built of it.
    // A text that names neither command anywhere is no acknowledgement:
    // it is read whole at once rather than scanned first.
    const bool mayBeAck = text.find("\"pAck\"") != std::string_view::npos ||
                          text.find("\"pPong\"") != std::string_view::npos;
    static constexpr std::string_view kNames[] = {"cmd", "ddupit", "csrf"};
    std::array<std::optional<std::string>, 3> v;
    if (mayBeAck && !knownShape(text, kNames, v)) {
        std::optional<domino::ObjectShape> shape;
        if (domino::ObjectShape::scan(text, kNames, v, shape, domino::kMaxFrameBytes,
                                      domino::Utf8::Checked) != domino::ParseRefusal::None)
            return false;
        if (v[0] && (*v[0] == "pAck" || *v[0] == "pPong")) rememberShape(std::move(*shape));
    }
    const bool ack = v[0] && (*v[0] == "pAck" || *v[0] == "pPong");
    if (ack) {
        auto c = impl_->paced(ws);
        if (!c) return true;
        if (!c->ddupit.empty()) {
            if (!impl_->ticketValid(v[1].value_or(""), v[2].value_or("")))
                logLine(LogLevel::Debug, c->remote,
                        "ignored an acknowledgement without a valid ticket");
            return true;
        }
        auto parsed = domino::parseObject(text, domino::kMaxFrameBytes, domino::Utf8::Checked);
        if (parsed.value) impl_->handle(ws, *c, *parsed.value);
        return true;
    }
    auto parsed = domino::parseObject(text, domino::kMaxFrameBytes, domino::Utf8::Checked);
    if (!parsed.value) return false;
    onMessage(ws, std::move(*parsed.value));
    return true;
}

void GameService::Impl::handle(const std::shared_ptr<WsConnection>& ws, Conn& c,
                               domino::Json& obj) {
    // An acknowledgement of a connection whose player is known changes
    // nothing whatever it carries: only its ticket is checked (onText reads
    // those without a tree; this is the same for a message given as one).
    const domino::Json* command = domino::member(obj, "cmd");
    const bool ack = command && command->is_string() && (*command == "pAck" || *command == "pPong");
    if (ack && !c.ddupit.empty()) {
        const domino::Json* who = domino::member(obj, "ddupit");
        const domino::Json* ticket = domino::member(obj, "csrf");
        if (!ticketValid(
                who && who->is_string() ? who->get<std::string>() : std::string(),
                ticket && ticket->is_string() ? ticket->get<std::string>() : std::string()))
            logLine(LogLevel::Debug, c.remote, "ignored an acknowledgement without a valid ticket");
        return;
    }
    // The round state goes to the table as it came; the envelope is read
    // without it.
    domino::Json gdata;
    if (auto it = obj.find("gdata"); it != obj.end()) {
        gdata = std::move(it.value());
        obj.erase(it);
    }
    const domino::Container m = domino::Container::read(obj);
    const std::string cmd = m.cmd.value_or("");
    // Every message carries a ticket that proves its player.
    if (!ticketValid(m) || (!c.ddupit.empty() && *m.ddupit != c.ddupit)) {
        if (cmd == "pAck" || cmd == "pPong") return;
        logLine(LogLevel::Warn, c.remote, "refused " + cmd + ": no valid ticket for its player");
        notice(c, "m16");
        return;
    }
    if (c.ddupit.empty()) {
        auto row = store.player(*m.ddupit);
        if (!row) {
            notice(c, "m16");
            return;
        }
        c.ddupit = row->ddupit;
        c.player = row->name;
        c.session->ddupit = c.ddupit;
    }
    if (cmd == "pAck" || cmd == "pPong") return;
    // The player's name and table are the server's, not the message's.
    if (m.player && !m.player->empty() && *m.player != c.player) {
        logLine(LogLevel::Warn, c.ddupit, "refused " + cmd + ": another player's name");
        notice(c, "m13");
        return;
    }
    const Conn::Place place = c.place();
    const std::string& at = place.utidt;  // the table this connection is at
    auto setAt = [&c](const std::shared_ptr<Slot>& slot, bool watching) {
        c.setPlace(slot ? Conn::Place{slot->table->utidt(), slot, watching} : Conn::Place{});
    };
    if (!at.empty() && m.utidt && !m.utidt->empty() && *m.utidt != at && cmd != "pWatch") {
        logLine(LogLevel::Warn, c.ddupit, "refused " + cmd + ": another table");
        notice(c, "m13");
        return;
    }
    auto session = c.session;
    auto seated = at.empty() ? nullptr : tableOf(place);

    if (cmd == "pReady") {
        if (seated && !place.watching) {
            JoinRequest j;
            onTable(seated, [session, j](Table& t) { t.ready(session, j); });
            return;
        }
        auto row = store.player(c.ddupit);
        if (!row) return;
        if (row->auth_type == "AN" && !options.guestsPlay) {
            notice(c, "m17");
            return;
        }
        JoinRequest j;
        j.who.ddupit = row->ddupit;
        j.who.player = row->name;
        j.who.fullname = row->fullname.empty() ? row->name : row->fullname;
        j.who.color = row->color;
        j.who.country = row->country;
        j.who.picture = row->picture.empty() ? "img/spool/" + row->ddupit + ".jpg" : row->picture;
        j.team = m.team.value_or("");
        std::shared_ptr<Slot> slot;
        const std::string wanted = m.utidt.value_or("");
        if (m.privategame && wanted.empty()) {
            TableSetup s;
            s.utidt = newUtidt();
            s.name = m.table.value_or("Table").substr(0, 25);
            s.isPrivate = true;
            s.rulesKey = m.rules.value_or("FID");
            const domino::Rule* named = namedRules().find(s.rulesKey);
            if (s.rulesKey == "CUSTOM" && m.customRules) {
                s.rule = *m.customRules;
                s.rule.maxPoints = std::clamp(s.rule.maxPoints, 50, 500);
            } else if (named) {
                s.rule = *named;
            } else {
                s.rulesKey = "FID";
                s.rule = *namedRules().find("FID");
            }
            s.teams = {m.team.value_or("Gold"), m.otherteam.value_or("Blue")};
            if (s.teams[0].empty() || s.teams[0] == s.teams[1]) s.teams = {"Gold", "Blue"};
            s.entryBet = std::clamp(m.entry_bet, s.rewards.minEntryBet, s.rewards.maxEntryBet);
            std::lock_guard lock(mutex);
            slot = openTable(s, false);
        } else if (!wanted.empty()) {
            slot = find(wanted);
            j.seat = m.seat;
            // A private table seats only who follows one of its seat links.
            if (slot && slot->table->setup().isPrivate && (m.seat < 1 || m.seat > 3)) {
                notice(c, "m07");
                return;
            }
        } else {
            slot = publicWithRoom();
        }
        if (!slot) {
            notice(c, "m12");
            return;
        }
        const std::string utidt = slot->table->utidt();
        setAt(slot, false);
        std::weak_ptr<Conn> weakConn = std::static_pointer_cast<Conn>(ws->dispatcherData);
        onTable(slot, [session, j, utidt, weakConn](Table& t) {
            if (t.ready(session, j)) return;
            if (auto conn = weakConn.lock()) conn->leave(utidt);
            domino::Container n;
            n.reset();
            n.cmd = "pAlert";
            n.message = "m12";
            n.csrf = session->freshTicket();
            session->send(n.write());
        });
        return;
    }
    if (cmd == "pReconnect") {
        const std::string wanted = m.utidt && !m.utidt->empty() ? *m.utidt : at;
        auto slot = find(wanted);
        if (!slot) {
            notice(c, "m11");
            return;
        }
        setAt(slot, false);
        const std::string ddupit = c.ddupit;
        onTable(slot, [session, ddupit](Table& t) {
            if (!t.reconnect(session, ddupit)) {
                domino::Container n;
                n.reset();
                n.cmd = "pAlert";
                n.message = "m11";
                n.csrf = session->freshTicket();
                session->send(n.write());
            }
        });
        return;
    }
    if (cmd == "pWatch") {
        auto slot = find(m.utidt.value_or(""));
        if (!slot) {
            notice(c, "m11");
            return;
        }
        if (seated && seated != slot) {
            notice(c, "m13");
            return;
        }
        setAt(slot, true);
        onTable(slot, [session](Table& t) { t.watch(session); });
        return;
    }
    if (!seated) {
        logLine(LogLevel::Debug, c.ddupit, "ignored " + cmd + ": at no table");
        return;
    }
    if (cmd == "pStopWatch") {
        setAt(nullptr, false);
        onTable(seated, [session](Table& t) { t.stopWatch(session); });
    } else if (cmd == "pDone" || cmd == "pAbandon") {
        setAt(nullptr, false);
        const bool abandon = cmd == "pAbandon";
        onTable(seated, [session, abandon](Table& t) { t.leave(session, abandon); });
    } else if (cmd == "gUpdate") {
        onTable(seated,
                [session, gdata = std::move(gdata)](Table& t) { t.update(session, gdata); });
    } else if (cmd == "pPass") {
        onTable(seated, [session](Table& t) { t.pass(session); });
    } else if (cmd == "reqHand" || cmd == "pHand") {
        onTable(seated, [session](Table& t) { t.resendHand(session); });
    } else if (cmd == "pOrder") {
        onTable(seated, [session](Table& t) { t.resendOrder(session); });
    } else if (cmd == "pJoined") {
        onTable(seated, [session](Table& t) { t.resendJoined(session); });
    } else if (cmd == "pWin") {
        onTable(seated, [session](Table& t) { t.resendWin(session); });
    } else if (cmd == "pInvite") {
        if (m.invitation && m.invitation->otherid == std::string("proid")) {
            const int seat = m.invitation->seat;
            onTable(seated, [session, seat](Table& t) { t.inviteComputer(session, seat); });
        }
    } else if (cmd == "pTalk") {
        const std::string text = m.message.value_or("");
        onTable(seated, [session, text](Table& t) { t.talk(session, text); });
    } else {
        logLine(LogLevel::Debug, c.ddupit, "ignored unknown command " + cmd);
    }
}

}  // namespace dominod
