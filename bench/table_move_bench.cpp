// What a move costs the server without sockets: the game service (the
// dispatcher the WebSocket listener hands every frame to) driving one table
// through whole rounds, fed the frames four players send (the mover's round
// state, every player's acknowledgement of every message, "pReady" after a
// round), its checks, the frames it writes for each seat, the table's
// snapshot and the event handed to the store writer, whose store writes
// nothing. The players' own work (reading what they got, building the next
// move) is left out of the time. Compared with the CPU a move costs dominod
// under load (bench/load), the rest is the network and the threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "load/load_moves.h"
#include "net/wire/container.h"
#include "server/store/store.h"
#include "server/tables/game_service.h"
#include "server/web/ticket_mint.h"

namespace {

using namespace dominod;
namespace fs = std::filesystem;
using domino::Json;

// The SQLite store for everything but the tables' events, which it takes
// and drops: the disk is not what is measured here.
class NoWrites final : public Store {
  public:
    explicit NoWrites(std::unique_ptr<Store> real) : s_(std::move(real)) {}
    void createPlayer(const PlayerRow& p) override { s_->createPlayer(p); }
    std::optional<PlayerRow> player(const std::string& d) override { return s_->player(d); }
    std::optional<PlayerRow> playerByIdentity(const std::string& a, const std::string& e) override {
        return s_->playerByIdentity(a, e);
    }
    bool bindIdentity(const std::string& d, const std::string& a, const std::string& e) override {
        return s_->bindIdentity(d, a, e);
    }
    void updatePlayerIdentity(const PlayerRow& p) override { s_->updatePlayerIdentity(p); }
    void setPicture(const std::string& d, const std::string& p) override { s_->setPicture(d, p); }
    void updatePlayerRecord(const PlayerRow& p) override { s_->updatePlayerRecord(p); }
    std::vector<PlayerRow> players() override { return s_->players(); }
    void rerank() override { s_->rerank(); }
    void addDeviceCredential(const std::string& d, const std::string& h, Seconds n) override {
        s_->addDeviceCredential(d, h, n);
    }
    bool deviceCredentialMatches(const std::string& d, const std::string& h) override {
        return s_->deviceCredentialMatches(d, h);
    }
    void addTicket(const std::string& h, const std::string& d, Seconds e) override {
        s_->addTicket(h, d, e);
    }
    std::optional<std::string> ticketOwner(const std::string& h, Seconds n) override {
        return s_->ticketOwner(h, n);
    }
    void dropExpiredTickets(Seconds n) override { s_->dropExpiredTickets(n); }
    std::vector<LedgerEntry> post(const std::vector<LedgerPosting>& p) override {
        return s_->post(p);
    }
    std::vector<LedgerEntry> ledger(const std::string& d) override { return s_->ledger(d); }
    std::vector<std::string> ledgerMismatches() override { return s_->ledgerMismatches(); }
    LedgerTotals ledgerTotals() override { return s_->ledgerTotals(); }
    void saveTable(const TableRow& t) override { s_->saveTable(t); }
    void closeTable(const std::string& id, Seconds w) override { s_->closeTable(id, w); }
    std::optional<TableRow> table(const std::string& id) override { return s_->table(id); }
    std::vector<TableRow> liveTables() override { return s_->liveTables(); }
    void saveTableState(const std::string& id, const std::string& st, Seconds w) override {
        s_->saveTableState(id, st, w);
    }
    std::optional<std::string> tableState(const std::string& id) override {
        return s_->tableState(id);
    }
    Committed commitTable(const TableCommitRow& c) override {
        bytes += c.state ? c.state->size() : 0;
        return {};
    }
    std::vector<BatchResult> commitTables(const std::vector<TableCommitRow>& batch) override {
        std::vector<BatchResult> out(batch.size());
        for (std::size_t i = 0; i < batch.size(); ++i) {
            bytes += batch[i].state ? batch[i].state->size() : 0;
            out[i].ok = true;
        }
        events += batch.size();
        return out;
    }
    std::string tableLog(const std::string& id) override { return s_->tableLog(id); }
    void retireTable(const std::string& id, Seconds w) override { s_->retireTable(id, w); }
    std::int64_t recordGame(const GameRow& g) override { return s_->recordGame(g); }
    std::optional<GameRow> game(std::int64_t id) override { return s_->game(id); }
    std::vector<GameRow> games(const std::string& id) override { return s_->games(id); }
    void countAd(const std::string& d, const std::string& t, const std::string& n,
                 Seconds w) override {
        s_->countAd(d, t, n, w);
    }
    std::int64_t adCount(const std::string& d, const std::string& t) override {
        return s_->adCount(d, t);
    }
    bool ping() override { return s_->ping(); }
    std::uint64_t generation() const override { return s_->generation(); }
    int schemaVersion() override { return s_->schemaVersion(); }
    WriteFigures writeFigures() const override { return s_->writeFigures(); }

    std::atomic<std::uint64_t> events{0}, bytes{0};

  private:
    std::unique_ptr<Store> s_;
};

// A connection as the listener gives it to the dispatcher; what the
// dispatcher sends it waits here for its player.
class Socket final : public WsConnection {
  public:
    explicit Socket(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const override { return id_; }
    const std::string& remote() const override { return remote_; }
    void send(std::string text) override {
        std::lock_guard lock(mutex_);
        inbox_.push_back(std::move(text));
    }
    void sendShared(SharedFrame frame) override { send(frame.joined()); }
    void close(int, const std::string&) override { closed = true; }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        out.swap(inbox_);
        return out;
    }
    bool closed = false;

  private:
    std::uint64_t id_;
    std::string remote_ = "127.0.0.1:40000";
    std::mutex mutex_;
    std::vector<std::string> inbox_;
};

// The value of a text member of the envelope, without reading the whole of
// it (the players' work is not measured, but it should not drown the
// server's in a profile either).
std::string textMember(const std::string& text, const std::string& key) {
    const std::string pat = "\"" + key + "\":\"";
    const auto at = text.find(pat);
    if (at == std::string::npos) return {};
    const auto from = at + pat.size();
    return text.substr(from, text.find('"', from) - from);
}

struct Player {
    std::shared_ptr<Socket> socket;
    std::string ddupit, name, csrf, utidt;
    std::vector<int> hand;
    std::vector<std::string> order;

    domino::Container message(const std::string& cmd) const {
        domino::Container c;
        c.reset();
        c.cmd = cmd;
        c.ddupit = ddupit;
        c.player = name;
        c.utidt = utidt;
        c.csrf = csrf;
        return c;
    }
};

// One table of four players at a game service of its own.
class Bench {
  public:
    Bench() {
        dir_ = fs::temp_directory_path() / ("dominod-move-bench-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_ = std::make_unique<NoWrites>(openSqliteStore(dir_ / "dominod.sqlite"));
        mint_ = std::make_unique<TicketMint>(std::string(32, 'k'));
        GameServiceOptions o;
        o.threads = 0;  // this thread runs the tables, as a listener's does
        o.publicTables = 0;
        o.guestsPlay = true;
        o.messagesPerSecond = 1e9;
        o.messageBurst = 1e9;
        o.table.computerPacing = std::chrono::milliseconds(0);
        o.table.turnTime = std::chrono::hours(1);
        o.table.log = [](const std::string&) {};
        service_ = std::make_unique<GameService>(*store_, *mint_, o);
        work_.emplace(service_->context().get_executor());
        for (int i = 0; i < 4; ++i) {
            Player& p = players_[i];
            PlayerRow row;
            p.ddupit = std::string(31, '0') + static_cast<char>('a' + i);
            p.name = std::string("Bench00") + static_cast<char>('a' + i);
            row.ddupit = p.ddupit;
            row.auth_type = "GO";
            row.external_id = p.name;
            row.name = row.fullname = p.name;
            store_->createPlayer(row);
            p.csrf = mint_->mint(p.ddupit, std::time(nullptr) + 3600);
            p.socket = std::make_shared<Socket>(static_cast<std::uint64_t>(i + 1));
            service_->onOpen(p.socket);
        }
        domino::Container open = players_[0].message("pReady");
        open.privategame = true;
        open.table = "Bench";
        open.rules = "FID";
        open.team = "Gold";
        open.otherteam = "Blue";
        frame(0, open.write());
        pump();
        for (int i = 1; i < 4; ++i) {
            domino::Container c = players_[i].message("pReady");
            c.utidt = players_[0].utidt;
            c.seat = i;
            frame(i, c.write());
            pump();
        }
        if (!mover_) throw std::runtime_error("the table did not start");
    }
    ~Bench() {
        work_.reset();
        service_.reset();
        fs::remove_all(dir_);
    }

    // The player to move sends its move (or pass); every frame the server
    // sends because of it is read and acknowledged, and the players start
    // the next round when one ended. False when the table stopped playing.
    bool move(benchmark::State* state = nullptr) {
        if (!mover_) return false;
        if (state) state->PauseTiming();
        Player& p = players_[*mover_];
        const std::optional<Json> next = dominod::load::nextState(state_, p.hand, p.order, p.name);
        std::string text;
        if (next) {
            Json j = domino::toWire(p.message("gUpdate"));
            j["gdata"] = *next;
            text = domino::dumpCompact(j);
        } else {
            text = p.message("pPass").write();
        }
        const int who = *mover_;
        mover_.reset();
        lastMove = text;
        if (state) state->ResumeTiming();
        frame(who, text);
        pump(state);
        ++moves;
        return mover_.has_value();
    }

    NoWrites& store() { return *store_; }
    std::string lastMove;  // the text of the last move or pass sent
    long moves = 0, rounds = 0, frames = 0, bytesOut = 0;

  private:
    void frame(int i, const std::string& text) {
        if (!service_->onText(players_[i].socket, text))
            throw std::runtime_error("a frame was refused");
    }

    // Runs the table until the next player has its turn and every frame
    // the table owes went out, answering each as a player does (the
    // players' part outside the time).
    void pump(benchmark::State* state = nullptr) {
        auto& io = service_->context();
        for (int waits = 0; waits < 100;) {
            bool any = io.poll() > 0;
            for (int i = 0; i < 4; ++i) {
                std::vector<std::string> got = players_[i].socket->take();
                if (got.empty()) continue;
                any = true;
                if (state) state->PauseTiming();
                std::vector<std::string> answers;
                for (const std::string& m : got) read(i, m, answers);
                if (state) state->ResumeTiming();
                for (const std::string& a : answers) frame(i, a);
            }
            if (any) continue;
            if (mover_) return;
            // An event's write is on the writer thread; its end comes back
            // to the table's strand.
            if (io.run_one_for(std::chrono::milliseconds(50)) == 0) ++waits;
        }
    }

    // What a player does with a frame: it acknowledges it, keeps its ticket,
    // its hand and the order, follows the round state, and asks for the next
    // round after a round's end.
    void read(int i, const std::string& text, std::vector<std::string>& answers) {
        Player& p = players_[i];
        ++frames;
        bytesOut += static_cast<long>(text.size());
        const std::string cmd = textMember(text, "cmd");
        if (const std::string t = textMember(text, "csrf"); !t.empty()) p.csrf = t;
        if (p.utidt.empty()) p.utidt = textMember(text, "utidt");
        answers.push_back(p.message("pAck").write());
        if (cmd == "gUpdate") {
            if (textMember(text, "next_player") != p.name) return;
            auto parsed = domino::parseObject(text);
            if (!parsed.value) return;
            state_ = (*parsed.value)["gdata"];
            mover_ = i;
        } else if (cmd == "pOrder" || cmd == "pHand") {
            auto parsed = domino::parseObject(text);
            if (!parsed.value || !(*parsed.value)["data"].is_array()) return;
            if (cmd == "pOrder")
                p.order = (*parsed.value)["data"].get<std::vector<std::string>>();
            else
                p.hand = (*parsed.value)["data"].get<std::vector<int>>();
        } else if (cmd == "pWin") {
            if (i == 0) ++rounds;
            answers.push_back(p.message("pReady").write());
        }
    }

    fs::path dir_;
    std::unique_ptr<NoWrites> store_;
    std::unique_ptr<TicketMint> mint_;
    std::unique_ptr<GameService> service_;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    Player players_[4];
    Json state_;
    std::optional<int> mover_;
};

// One move or pass of a table at a time, with everything it sets off in the
// server: the counters per move are the frames sent and their bytes, the
// store's events and the bytes of their snapshots; a round's end (its
// "pWin" and the next deal) falls on the move that ends it.
void BM_OneMoveThroughTheService(benchmark::State& state) {
    auto bench = std::make_unique<Bench>();
    for (auto _ : state) {
        if (!bench->move(&state)) {
            // A game over: a fresh table, outside the time.
            state.PauseTiming();
            bench = std::make_unique<Bench>();
            state.ResumeTiming();
        }
    }
    const double moves = static_cast<double>(state.iterations());
    state.counters["frames_per_move"] = static_cast<double>(bench->frames) / bench->moves;
    state.counters["bytes_out_per_move"] = static_cast<double>(bench->bytesOut) / bench->moves;
    state.counters["events_per_move"] =
        static_cast<double>(bench->store().events.load()) / bench->moves;
    state.counters["snapshot_bytes_per_event"] =
        static_cast<double>(bench->store().bytes.load()) /
        std::max<double>(1, static_cast<double>(bench->store().events.load()));
    state.counters["rounds"] = static_cast<double>(bench->rounds);
    state.SetItemsProcessed(static_cast<std::int64_t>(moves));
}
BENCHMARK(BM_OneMoveThroughTheService)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The text of a move in the middle of a round, as a player sends it.
const std::string& aMove() {
    static const std::string text = [] {
        std::string found;
        Bench b;
        for (int i = 0; i < 40 && found.empty() && b.move(); ++i)
            if (i >= 6 && b.lastMove.find("\"gUpdate\"") != std::string::npos) found = b.lastMove;
        return found;
    }();
    return text;
}

// What reading the mover's round state costs: straight into the record, and
// through the tree and then the record.
void BM_ReadAMoveStraight(benchmark::State& state) {
    const std::string& text = aMove();
    for (auto _ : state) {
        domino::Container c;
        domino::readObject(text, c, domino::kMaxFrameBytes, domino::Utf8::Checked);
        benchmark::DoNotOptimize(c);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadAMoveStraight);

void BM_ReadAMoveThroughTheTree(benchmark::State& state) {
    const std::string& text = aMove();
    for (auto _ : state) {
        auto parsed = domino::parseObject(text, domino::kMaxFrameBytes, domino::Utf8::Checked);
        domino::Container c = domino::Container::read(*parsed.value);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_ReadAMoveThroughTheTree);

// A player's acknowledgement as every client sends it, the whole envelope
// around its command and ticket.
std::string acknowledgement() {
    domino::Container c;
    c.reset();
    c.cmd = "pAck";
    c.ddupit = std::string(32, 'a');
    c.player = "Bench00a";
    c.utidt = "t-00000000-0000-0000-0000-000000000000";
    c.csrf = std::string(120, 'c');
    return c.write();
}

// What the game service reads of an acknowledgement of a known player.
void BM_ScanAnAcknowledgement(benchmark::State& state) {
    const std::string text = acknowledgement();
    static constexpr std::string_view kNames[] = {"cmd", "ddupit", "csrf"};
    std::array<std::optional<std::string>, 3> v;
    for (auto _ : state) {
        domino::scanObject(text, kNames, v, domino::kMaxFrameBytes, domino::Utf8::Checked);
        benchmark::DoNotOptimize(v);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ScanAnAcknowledgement);

// The same acknowledgement, with another ticket, read by the shape of one
// scanned before, as the game service reads most of them.
void BM_ReadAnAcknowledgementByItsShape(benchmark::State& state) {
    static constexpr std::string_view kNames[] = {"cmd", "ddupit", "csrf"};
    std::array<std::optional<std::string>, 3> v;
    std::optional<domino::ObjectShape> shape;
    domino::ObjectShape::scan(acknowledgement(), kNames, v, shape, domino::kMaxFrameBytes,
                              domino::Utf8::Checked);
    std::string text = acknowledgement();
    text.replace(text.find("ccc"), 3, "xyz");
    bool known = false;
    for (auto _ : state) {
        known = shape->rescan(text, kNames, v);
        benchmark::DoNotOptimize(v);
    }
    if (!known) state.SkipWithError("the shape did not match");
}
BENCHMARK(BM_ReadAnAcknowledgementByItsShape);

}  // namespace
