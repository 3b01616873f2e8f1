// dominod_load: N tables of four WebSocket players on loopback, against a
// real dominod this program starts itself (or against the minimal relay of
// bench/relay, for comparison). The players register at the web API, sit
// down with "pReady" and play by the protocol: each answers every message
// with "pAck" and its own turn with a legal move or a pass, built from the
// round state it was sent.
//
// Modes: "saturation" (a table's next move goes as soon as the previous
// move's update reached the next player) reports moves per second per
// server core (the server's CPU time from /proc/PID/stat over the run) and
// the server's memory per table (RSS growth / tables); "pace" (one move a
// second per table) reports the time from a move sent until the three other
// players received its update (p50, p99, max).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "load_moves.h"
#include "load_process.h"
#include "net/wire/container.h"
#include "net/wire/round_mapping.h"
#include "net/wire/wire_json.h"

// posix_spawn in runParts is handed this environment, so a variable set for the parent, such as
// LOAD_DEBUG, reaches the generator processes too.
extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using domino::Json;
namespace fs = std::filesystem;
using namespace dominod::load;

// The defaults quoted here are written by hand and come from Options and parse(), so a changed
// default has to be changed in both places.
constexpr const char* kUsage = R"(usage: dominod_load [options]

Plays N tables of four WebSocket players on loopback against a dominod it
starts itself with a fresh data folder (or against the minimal Node relay of
bench/relay) and prints one result line.

  --target dominod|relay   what to measure (default dominod)
  --mode saturation|pace   next move at once, or one move a second a table
                           (default saturation)
  --tables N               tables of four players (default 100)
  --seconds S              measured time after the warm-up (default 10)
  --warmup S               played before measuring (default 2)
  --io-threads N           the generator's threads (default 4)
  --server-threads N       dominod --threads (default 4)
  --server-cpus LIST       run the server under taskset -c LIST
  --server-arg ARG         one more argument for dominod (repeatable), for
                           example --server-arg --commit-sync=os
  --dominod PATH           the server program (default: next to this one)
  --node PATH              node (default node)
  --relay PATH             relay.js (default: next to this one, relay/relay.js)
  --data-dir DIR           dominod's data folder, emptied first
                           (default /tmp/dominod-load-PID)
  --sample FILE            where a dominod run leaves a real "gUpdate" text and
                           where a relay run takes the one it sends
  --processes P            split the tables over P generator processes, each
                           with a dominod (or relay) of its own, measured over
                           the same seconds and reported together (one process
                           holds at most a quarter of the open-files limit in
                           tables, see docs/server.md)
  --barrier DIR --part K   how --processes starts its parts: part K says it is
                           seated in DIR and waits there for the others
  --check                  exit 1 when a move was refused, a connection closed,
                           a notice other than a seat taken arrived, or no move
                           was made (the smoke test)
  --help                   this text
)";

// Filled by parse() and not changed afterwards; Bench keeps a copy. runParts turns these fields
// back into a command line, so a new option reaches the generator processes only when it is added
// there as well.
struct Options {
    std::string target = "dominod";
    std::string mode = "saturation";
    int tables = 100;
    double seconds = 10;
    double warmup = 2;
    int ioThreads = 4;
    int serverThreads = 4;
    std::string serverCpus;
    std::vector<std::string> serverArgs;
    std::string dominod;
    std::string node = "node";
    std::string relay;
    fs::path dataDir;
    fs::path sample;
    bool check = false;
    // runParts does not pass this on, so a part runs with the default 1 and takes the
    // single-process path in run(); that is what ends the recursion.
    int processes = 1;
    // A part of a run of several processes: where it says it is ready and
    // waits for the others, and its number.
    fs::path barrier;
    // -1 means this process is not a part. parse() insists that it and `barrier` are given
    // together, and run() looks at `barrier` alone.
    int part = -1;
};

// Exit code 2 sets a wrong command line apart from a run that failed or did not pass --check,
// which ends with 1.
[[noreturn]] void usageError(const std::string& m) {
    std::fprintf(stderr, "dominod_load: %s (see --help)\n", m.c_str());
    std::exit(2);
}

// Options without a value are handled first; whatever remains takes the next argument unread, even
// when that starts with dashes. A repeated option replaces the earlier value, except --server-arg,
// which collects.
Options parse(int argc, char** argv) {
    Options o;
    // Resolved from the running program and not from the working directory. For
    // /b/load/dominod_load, `self` is /b/load, so the server defaults to /b/apps/dominod and the
    // relay to /b/load/relay/relay.js.
    const fs::path self = fs::canonical("/proc/self/exe").parent_path();
    o.dominod = (self.parent_path() / "apps" / "dominod").string();
    o.relay = (self / "relay" / "relay.js").string();
    // The process id keeps two runs on one machine out of each other's folder, which matters
    // because runParts deletes the whole folder before and after its work.
    o.dataDir = fs::temp_directory_path() / ("dominod-load-" + std::to_string(getpid()));
    // Checks one numeric value and ends the program when it does not fit. strtod stops at the
    // first character it cannot use, so "10x" leaves `*end` at "x" and is rejected.
    auto number = [&](const std::string& name, const char* v, double lo, double hi) {
        char* end = nullptr;
        const double d = std::strtod(v, &end);
        if (!end || *end || d < lo || d > hi) {
            char range[96];
            std::snprintf(range, sizeof range, " must be a number from %g to %g", lo, hi);
            usageError(name + range);
        }
        return d;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (a == "--check") {
            o.check = true;
            continue;
        }
        // Reached by an unknown word at the end of the line as well as by a known option without
        // its value, hence the message that names both.
        if (i + 1 >= argc) usageError("unknown option or missing value: " + a);
        const char* v = argv[++i];
        if (a == "--target") {
            o.target = v;
            if (o.target != "dominod" && o.target != "relay")
                usageError("--target is dominod or relay");
        } else if (a == "--mode") {
            o.mode = v;
            if (o.mode != "saturation" && o.mode != "pace")
                usageError("--mode is saturation or pace");
        } else if (a == "--tables") {
            // The check is done on the double and the cast then drops the fraction: 2.7 becomes 2
            // tables. The other whole-number options do the same.
            o.tables = static_cast<int>(number(a, v, 1, 100000));
        } else if (a == "--seconds") {
            o.seconds = number(a, v, 0.5, 3600);
        } else if (a == "--warmup") {
            o.warmup = number(a, v, 0, 600);
        } else if (a == "--io-threads") {
            o.ioThreads = static_cast<int>(number(a, v, 1, 64));
        } else if (a == "--server-threads") {
            o.serverThreads = static_cast<int>(number(a, v, 1, 256));
        } else if (a == "--server-cpus") {
            o.serverCpus = v;
        } else if (a == "--server-arg") {
            // Because the value is taken unread, "--server-arg --commit-sync=os" stores
            // "--commit-sync=os" and does not treat it as an option of this program.
            o.serverArgs.push_back(v);
        } else if (a == "--dominod") {
            o.dominod = v;
        } else if (a == "--node") {
            o.node = v;
        } else if (a == "--relay") {
            o.relay = v;
        } else if (a == "--data-dir") {
            o.dataDir = v;
        } else if (a == "--sample") {
            o.sample = v;
        } else if (a == "--processes") {
            o.processes = static_cast<int>(number(a, v, 1, 64));
        } else if (a == "--barrier") {
            o.barrier = v;
        } else if (a == "--part") {
            o.part = static_cast<int>(number(a, v, 0, 63));
        } else {
            usageError("unknown option " + a);
        }
    }
    // Guarantees that the even split in runParts gives each part at least one table, which
    // --tables of the part requires.
    if (o.processes > o.tables) usageError("--processes must not exceed --tables");
    if (o.barrier.empty() != (o.part < 0)) usageError("--barrier and --part go together");
    return o;
}

// The value of a text member `"key":"..."` in a message, without parsing it
// (names and commands hold no escapes); empty when absent.
std::string_view textMember(std::string_view text, std::string_view key) {
    // Looks for the exact bytes `"key":"`, so it finds a member only in compact JSON, and takes
    // the first match at whatever depth it stands. A member that is null or a number does not
    // match and reads as empty.
    std::string pat;
    pat.reserve(key.size() + 4);
    pat.append("\"").append(key).append("\":\"");
    const auto at = text.find(pat);
    if (at == std::string_view::npos) return {};
    const auto from = at + pat.size();
    const auto to = text.find('"', from);
    if (to == std::string_view::npos) return {};
    // The result points into `text`, so it may be used only while the message's buffer is
    // untouched; Player::read consumes the buffer after onMessage has returned.
    return text.substr(from, to - from);
}

// --- results -------------------------------------------------------------------

struct Counters {
    std::atomic<std::uint64_t> moves{0};  // updates that reached the next player
    // Refusals, alerts, seat notices and closed connections count from the start of the run, so
    // --check also sees trouble while the tables fill. Moves and rounds count only while
    // `measuring` is set.
    std::atomic<std::uint64_t> refused{0};
    std::atomic<std::uint64_t> rounds{0};
    std::atomic<std::uint64_t> alerts{0};
    std::atomic<std::uint64_t> seatNotices{0};  // "m02 name": a player sat down
    std::atomic<std::uint64_t> closed{0};
    // Switched by the main thread in run() and read by the players' threads, therefore atomic like
    // the counters.
    std::atomic<bool> measuring{false};
};

// --- a table of four players ---------------------------------------------------

class Bench;
struct Table;

// One player's connection. Everything of a table runs on one thread.
struct Player {
    // Set once in run(). The tables are held by unique_ptr, so this address stays good while the
    // vector of tables grows.
    Table* table = nullptr;
    int index = 0;  // 0 creates the table, 1 to 3 join it at that seat
    std::string name, ddupit, csrf, team;
    std::unique_ptr<websocket::stream<tcp::socket>> ws;
    beast::flat_buffer in;
    // The front element is the text being written. It has to stay in place until the write
    // completes, because async_write refers to its memory; a deque's push_back leaves references
    // to existing elements valid.
    std::deque<std::string> out;
    // A Beast stream allows one write at a time, and this flag keeps to that.
    bool writing = false;
    // Set by connectPlayers before the players' threads start, cleared by the first read or write
    // error. Afterwards send() drops its text.
    bool open = false;
    std::string ack;  // "pAck", rebuilt when the ticket or the table changes
    // Replaced as a whole by each "pHand" that carries an array; play() combines it with the round
    // state to choose a move.
    std::vector<int> hand;
    std::vector<std::string> order;

    domino::Container message(const std::string& cmd) const;
    void send(std::string text);
    void writeNext();
    void read();
    void onMessage(std::string_view text);
    void onServerMessage(std::string_view text);
    void onRelayMessage();
    void play(const Json& gdata);
};

struct Table {
    Bench* bench = nullptr;
    asio::io_context* io = nullptr;
    int id = 0;
    // Empty until the first "pJoined" that carries one. message() puts it into what all four
    // players send, so the other three are not asked to join before it can be known.
    std::string utidt;
    Player players[4];
    // Goes from 0 to 1 when the creator has joined and stays there; it makes sure the other three
    // are invited once.
    int joined = 0;
    bool playing = false;
    // The move in flight: when it went, who sent it, which others have its update.
    Clock::time_point sentAt{};
    // -1 while no move is in flight. onServerMessage also uses it to recognise a refused move.
    int mover = -1;
    int received = 0;
    Clock::time_point lastMove{};
    // Holds back the next move in pace mode; see startMove.
    std::unique_ptr<asio::steady_timer> timer;
    // The relay: the number of the next move each player will receive (move
    // n is seat n % 4's; each connection gets the others' moves in order).
    long relayNext[4] = {1, 0, 0, 0};
};

class Bench {
  public:
    // A copy, so the tables' threads do not depend on the caller's object.
    Options o;
    Counters counters;
    // One context for each generator thread. Declared before `tables` so that it is destroyed
    // after them: the sockets and timers in the tables belong to these contexts.
    std::vector<std::unique_ptr<asio::io_context>> ios;
    std::vector<std::unique_ptr<Table>> tables;
    // Tables on different threads append to the one vector of samples.
    std::mutex samplesMutex;
    std::vector<std::uint32_t> samples;  // microseconds, pace mode, while measuring
    std::string relaySample;             // the "gUpdate" a relay run sends
    std::atomic<bool> sampleSaved{false};
    // Tables that have started playing, counted once for each table; run() waits until it reaches
    // the number of tables.
    std::atomic<int> seated{0};
    bool pace() const { return o.mode == "pace"; }
    bool relay() const { return o.target == "relay"; }

    void sample(std::uint32_t us) {
        std::lock_guard lock(samplesMutex);
        samples.push_back(us);
    }
    void saveSample(std::string_view text) {
        // exchange() lets exactly one caller through, whichever thread gets here first. The test
        // for an empty path comes first, so without --sample nothing is written.
        if (o.sample.empty() || sampleSaved.exchange(true)) return;
        std::ofstream(o.sample, std::ios::binary) << text;
    }
};

// Fills in what this player's messages have in common, using the ticket, team and table known at
// this moment. A text built earlier keeps the old values, which is why `ack` is cleared when one
// of them changes.
domino::Container Player::message(const std::string& cmd) const {
    domino::Container c;
    c.reset();
    c.cmd = cmd;
    c.ddupit = ddupit;
    c.player = name;
    c.team = team;
    c.utidt = table->utidt;
    c.csrf = csrf;
    return c;
}

// Must run on the table's thread, since the queue has no lock. Players of one table may call it on
// each other, as the creator's "pJoined" does, because they share that thread.
void Player::send(std::string text) {
    if (!open) return;  // a closed connection keeps nothing
    out.push_back(std::move(text));
    writeNext();
}

void Player::writeNext() {
    // With a write under way there is nothing to do: its completion handler calls this again, so
    // queued texts leave one by one in the order they were sent.
    if (writing || out.empty() || !open) return;
    writing = true;
    ws->text(true);
    ws->async_write(asio::buffer(out.front()), [this](beast::error_code ec, std::size_t) {
        writing = false;
        if (ec) {
            open = false;
            return;
        }
        // Only now may the text be freed, as the write no longer uses it.
        out.pop_front();
        writeNext();
    });
}

// Keeps one read outstanding and starts the next after the message has been handled, so a player's
// messages are processed in the order they arrived.
void Player::read() {
    ws->async_read(in, [this](beast::error_code ec, std::size_t) {
        if (ec) {
            if (open) ++table->bench->counters.closed;
            open = false;
            return;
        }
        // A flat_buffer holds its data in one contiguous piece, so a single string_view covers the
        // whole message without a copy.
        const auto data = in.cdata();
        onMessage(std::string_view(static_cast<const char*>(data.data()), data.size()));
        // Must follow onMessage, whose views point into this buffer; without it the next message
        // would be appended to this one.
        in.consume(in.size());
        read();
    });
}

void Player::onMessage(std::string_view text) {
    if (table->bench->relay())
        onRelayMessage();
    else
        onServerMessage(text);
}

// A number member `"key":N` of a message, without parsing it; -1 when absent.
long numberMember(std::string_view text, std::string_view key) {
    std::string pat;
    pat.append("\"").append(key).append("\":");
    const auto at = text.find(pat);
    if (at == std::string_view::npos) return -1;
    // strtol stops at the comma or brace behind the number: `"tile_counter":12,` gives 12.
    return std::strtol(text.data() + at + pat.size(), nullptr, 10);
}

// One more update reached a player: a move when it hands that player the
// turn; the move in flight is whole once the three others have it.
void noteReceived(Table& t, int index, bool isMove) {
    Bench& b = *t.bench;
    // Three players receive an update, but the caller passes isMove only for the one who gets the
    // turn, so a move is counted once.
    if (isMove && b.counters.measuring) ++b.counters.moves;
    // A copy that reaches the mover itself is no delivery to another player, and with no move in
    // flight there is nothing to time.
    if (t.mover < 0 || index == t.mover) return;
    // In saturation mode the next move may start before all three have this one, and a late copy
    // then counts toward the newer move. That does not touch a result, since a time is taken only
    // in pace mode.
    if (++t.received == 3) {
        if (b.counters.measuring && b.pace())
            b.sample(static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t.sentAt)
                    .count()));
        // The move is complete; further updates are ignored here until startMove sets a new mover.
        t.mover = -1;
    }
}

// Sends a move now, or in pace mode one second after the table's previous move started. The send
// itself comes as a function so that the clock starts when the text really goes and the wait is
// not part of the measured time.
void startMove(Table& t, int index, std::function<void()> send) {
    Bench& b = *t.bench;
    auto go = [&t, index, send = std::move(send)] {
        // The mover, the count and the time are set before send(), so that the updates this move
        // causes find them ready.
        t.mover = index;
        t.received = 0;
        t.sentAt = t.lastMove = Clock::now();
        send();
    };
    if (!b.pace()) return go();
    // Counted from the start of the last move, not from its arrival: a move sent at 10.000 s whose
    // update arrives at 10.003 s is followed by one at 11.000 s. A table's first move against
    // dominod finds `lastMove` at the clock's zero and goes at once.
    const auto due = t.lastMove + std::chrono::seconds(1);
    if (due <= Clock::now()) return go();
    t.timer->expires_at(due);
    t.timer->async_wait([go = std::move(go)](beast::error_code ec) {
        // A cancelled wait reports an error, and the move is then dropped.
        if (!ec) go();
    });
}

// Scans the text first and parses it only when needed. An update that gives the turn to someone
// else is just acknowledged, which spares the generator most of the JSON work; other messages are
// parsed, acknowledged and then acted on.
void Player::onServerMessage(std::string_view text) {
    Table& t = *table;
    Bench& b = *t.bench;
    const std::string_view cmd = textMember(text, "cmd");
    if (cmd == "gUpdate") {
        const std::string_view next = textMember(text, "next_player");
        const bool mine = next == name;
        const bool refused = mine && t.mover == index;  // answered to the mover alone
        // For example, seat 2 has moved and gets a "gUpdate" that still names seat 2 as next: the
        // turn did not pass on, so the move was not accepted.
        if (refused) ++b.counters.refused;
        // A state whose tile_counter is 0 or absent (-1) is not counted as a move, nor is a
        // refusal, yet both still go through noteReceived.
        noteReceived(t, index, mine && !refused && numberMember(text, "tile_counter") > 0);
        if (!mine) {
            // `ack` is empty only until this player has handled a first message by the longer path
            // below, which builds it.
            if (!ack.empty()) send(ack);
            return;
        }
    }
    // Text that is not a JSON object is ignored and not acknowledged.
    auto parsed = domino::parseObject(text);
    if (!parsed.value) return;
    Json& m = *parsed.value;
    // A new ticket replaces the one from registration or from an earlier message. It is taken
    // before anything is sent in reply, so the acknowledgement and a following move already carry
    // it.
    if (auto it = m.find("csrf"); it != m.end() && it->is_string() && !it->empty()) {
        csrf = it->get<std::string>();
        ack.clear();
    }
    if (cmd == "pJoined") {
        // On a missing member operator[] inserts null, and is_string() then says no, so an absent
        // "utidt" or "team" leaves the known value alone.
        if (t.utidt.empty() && m["utidt"].is_string()) t.utidt = m["utidt"];
        if (m["team"].is_string()) team = m["team"];
        ack.clear();
        // The creator is seated and the table has its identifier, so the other three can ask for
        // seats 1 to 3. Later "pJoined" messages to the creator find `joined` at 1 and invite
        // nobody again.
        if (index == 0 && t.joined == 0) {
            t.joined = 1;
            for (int i = 1; i < 4; ++i) {
                domino::Container c = t.players[i].message("pReady");
                c.utidt = t.utidt;
                c.seat = i;
                t.players[i].send(c.write());
            }
        }
    }
    // Comes after the ticket and "pJoined" steps because both may change what the acknowledgement
    // contains. It is then reused for the messages that follow.
    if (ack.empty()) ack = message("pAck").write();
    // Goes into the queue ahead of the move or "pReady" below, so the server receives the
    // acknowledgement first.
    send(ack);
    if (cmd == "pOrder" && m["data"].is_array()) {
        order = m["data"].get<std::vector<std::string>>();
    } else if (cmd == "pHand" && m["data"].is_array()) {
        hand = m["data"].get<std::vector<int>>();
    } else if (cmd == "gUpdate") {
        // Only the player who has the turn gets this far with a "gUpdate", and the flag makes sure
        // the table is counted as seated once.
        if (!t.playing) {
            t.playing = true;
            ++b.seated;
        }
        // A refused mover arrives here too and answers again from the state it was just sent.
        if (m["gdata"].is_object()) play(m["gdata"]);
    } else if (cmd == "pWin") {
        // Seat 0 alone counts, so a round that is announced to several players adds one. Whoever
        // receives the notice then asks for the next round.
        if (index == 0 && b.counters.measuring) ++b.counters.rounds;
        send(message("pReady").write());
    } else if (cmd == "pAlert") {
        ++b.counters.alerts;
        // rfind with position 0 tests only whether the text starts with "m02". Alerts beyond these
        // seat notices make --check fail.
        if (m["message"].is_string() && m["message"].get<std::string>().rfind("m02", 0) == 0)
            ++b.counters.seatNotices;
    }
}

// The player's turn: a legal move built from the round state it was sent,
// or a pass.
void Player::play(const Json& g) {
    Table& t = *table;
    Bench& b = *t.bench;
    // Works from the state in the message together with the hand and order stored earlier. An
    // empty result is played as a pass.
    std::optional<Json> next = nextState(g, hand, order, name);
    if (!next) {
        if (std::getenv("LOAD_DEBUG"))
            std::fprintf(stderr, "%s passes: hand %zu values %s %s first %s\n", name.c_str(),
                         hand.size(), g["left_value"].dump().c_str(),
                         g["right_value"].dump().c_str(), g["first_tile"].dump().c_str());
        std::string text = message("pPass").write();
        // The lambda is mutable so the text can be moved out of it, which is fine because
        // startMove runs it at most once.
        startMove(t, index, [this, text = std::move(text)]() mutable { send(std::move(text)); });
        return;
    }
    // The message() envelope supplies command, ticket and table; the state after the move then
    // takes the place of its gdata.
    Json j = domino::toWire(message("gUpdate"));
    j["gdata"] = std::move(*next);
    std::string text = domino::dumpCompact(j);
    // `g` is the state before this move, so a saved sample comes from a round that already has
    // more than 3 on its counter and not from an opening.
    if (g["tile_counter"].get<int>() > 3) b.saveSample(text);
    startMove(t, index, [this, text = std::move(text)]() mutable { send(std::move(text)); });
}

// The relay: the player a received move hands the turn to sends the next one.
void Player::onRelayMessage() {
    Table& t = *table;
    Bench& b = *t.bench;
    // The relay's messages are all the same text, so a player knows which move it got only by
    // counting. Seat 0 sends move 0 itself and therefore starts at 1; the others start at 0.
    long& expected = t.relayNext[index];
    const long move = expected;
    // Seat 1 receives move 0, sends move 1 itself and so expects 2 next. It then gets 2, 3 and 4,
    // sends 5 and expects 6.
    expected += (move + 1) % 4 == index ? 2 : 1;  // its own move never comes back
    const bool mine = (move + 1) % 4 == index;
    noteReceived(t, index, mine);
    if (!mine) return;
    startMove(t, index, [this, &b] { send(b.relaySample); });
}

// --- setting up ----------------------------------------------------------------

// The address a client connects from: loopback has room for many more
// connections when they come from several of its addresses.
asio::ip::address_v4 sourceAddress(int n) {
    return asio::ip::make_address_v4("127.0.0." + std::to_string(1 + n % 32));
}

void progress(const char* what, long done, long all) {
    // The carriage return redraws the same line; the newline comes only when the count is
    // complete.
    std::fprintf(stderr, "\r%s: %ld/%ld   ", what, done, all);
    if (done == all) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The machine's available memory in GiB (/proc/meminfo).
double availableGiB() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    long kib = 0;
    // Reads a name and its number, then skips the unit and the rest of the line, so that the next
    // round starts at a name.
    while (in >> key >> kib) {
        if (key == "MemAvailable:") return static_cast<double>(kib) / (1024.0 * 1024.0);
        in.ignore(256, '\n');
    }
    // When the figure cannot be found, this huge value keeps the low-memory checks from stopping
    // the run.
    return 1e9;
}

// Runs `each(i)` for every player i on 16 threads, each thread with its own
// `T` made by `begin()`; the first failure stops them all and is thrown.
template <class Begin, class Each>
void forEveryPlayer(Bench& b, const char* what, Begin begin, Each each) {
    // Players are numbered through: i / 4 is the table and i % 4 the seat, so player 9 is seat 1
    // of table 2.
    const long all = static_cast<long>(b.tables.size()) * 4;
    // The threads draw their numbers from one shared counter, so no player is handled twice and a
    // slow connection does not hold up the others' share.
    std::atomic<long> nextIndex{0}, done{0};
    std::atomic<bool> failed{false};
    std::string failure;
    std::mutex failureMutex;
    std::vector<std::thread> threads;
    for (int k = 0; k < 16; ++k)
        threads.emplace_back([&] {
            try {
                // Made inside the try, so a connection that cannot be opened is reported like a
                // failed player.
                auto state = begin();
                for (long i; !failed && (i = nextIndex++) < all;) {
                    each(*state, i);
                    // The incremented value is different for every player, so a multiple of 500 is
                    // seen by one thread and the progress line and memory check run once for it.
                    const long d = ++done;
                    if (d % 500 == 0 || d == all) progress(what, d, all);
                    if (d % 500 == 0 && availableGiB() < 4)
                        throw std::runtime_error("less than 4 GiB of memory left: stopped");
                }
            } catch (const std::exception& e) {
                // An exception that left the thread would end the program, so its text is kept and
                // thrown again by the calling thread after the joins.
                std::lock_guard lock(failureMutex);
                failed = true;
                failure = std::string(what) + ": " + e.what();
            }
        });
    for (auto& t : threads) t.join();
    if (failed) throw std::runtime_error(failure);
}

// A kept-alive connection to the web API.
struct WebClient {
    // Declared before the stream, which is constructed from it. Only blocking calls are used, so
    // nobody runs this context.
    asio::io_context io;
    beast::tcp_stream stream{io};
    // Kept between requests because a read may take in bytes beyond the current response; they
    // belong to the next one.
    beast::flat_buffer buf;
};

// The allocator's figures dominod publishes at /metrics (allocated,
// resident, ...), in KiB; empty when it publishes none.
std::map<std::string, double> heapKiB(int httpPort) {
    std::map<std::string, double> out;
    try {
        WebClient c;
        c.stream.connect(
            tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(httpPort)));
        http::request<http::empty_body> req{http::verb::get, "/metrics", 11};
        req.set(http::field::host, "127.0.0.1");
        http::write(c.stream, req);
        http::response<http::string_body> res;
        http::read(c.stream, c.buf, res);
        std::istringstream in(res.body());
        const std::string prefix = "dominod_heap_bytes{kind=\"";
        for (std::string line; std::getline(in, line);) {
            // A line `dominod_heap_bytes{kind="allocated"} 2048` gives out["allocated"] = 2.0: the
            // name ends at the second quote and the number begins after the space that follows.
            if (line.rfind(prefix, 0) != 0) continue;
            const auto end = line.find('"', prefix.size());
            if (end == std::string::npos) continue;
            out[line.substr(prefix.size(), end - prefix.size())] =
                std::strtod(line.c_str() + line.find(' ', end) + 1, nullptr) / 1024.0;
        }
    } catch (const std::exception&) {
    }
    // After a failed request this is whatever was collected, possibly nothing; the report then
    // shows 0.0 for a missing figure and the run goes on.
    return out;
}

// Registers every player at the web API.
void registerPlayers(Bench& b, int httpPort) {
    forEveryPlayer(
        b, "registering players",
        [&] {
            auto c = std::make_unique<WebClient>();
            c->stream.connect(tcp::endpoint(asio::ip::address_v4::loopback(),
                                            static_cast<unsigned short>(httpPort)));
            return c;
        },
        [&](WebClient& c, long i) {
            // A player is handled by a single setup thread, so its fields can be written without a
            // lock.
            Player& p = b.tables[i / 4]->players[i % 4];
            Json reg = {{"auth_type", "AN"},    {"external_id", p.name}, {"player", p.name},
                        {"name", p.name},       {"country", "VE"},       {"ddupit", nullptr},
                        {"AuthToken", nullptr}, {"version", "0.1.0"},    {"device", "load"}};
            http::request<http::string_body> req{http::verb::post, "/wanato", 11};
            req.set(http::field::host, "127.0.0.1");
            req.set(http::field::content_type, "application/json");
            // Each thread sends its requests over one connection, which therefore has to stay open
            // after a response.
            req.keep_alive(true);
            req.body() = reg.dump();
            // Sets the content length from the body, so it must come after the body is filled.
            req.prepare_payload();
            http::write(c.stream, req);
            http::response<http::string_body> res;
            http::read(c.stream, c.buf, res);
            // Parsing without exceptions gives a non-object for bad text, and the test below then
            // stops before it indexes into it.
            auto j = Json::parse(res.body(), nullptr, false);
            if (res.result() != http::status::ok || !j.is_object() || !j["ddupit"].is_string() ||
                !j["wanato"].is_string())
                throw std::runtime_error("refused: " + std::to_string(res.result_int()) + " " +
                                         res.body());
            // These two go into the envelope of every message the player sends; the ticket may be
            // replaced later by one the server sends.
            p.ddupit = j["ddupit"];
            p.csrf = j["wanato"];
        });
}

// Opens every player's WebSocket (each on its table's thread's context).
void connectPlayers(Bench& b, int wsPort) {
    // The connects and handshakes block on the setup threads and finish before run() starts the
    // contexts' threads, so the two never use a socket at once. The int is a dummy, as
    // forEveryPlayer wants a state for each thread.
    forEveryPlayer(
        b, "connecting players", [] { return std::make_unique<int>(0); },
        [&](int&, long i) {
            Table& t = *b.tables[i / 4];
            Player& p = t.players[i % 4];
            p.ws = std::make_unique<websocket::stream<tcp::socket>>(*t.io);
            auto& sock = p.ws->next_layer();
            sock.open(tcp::v4());
            // Without this the system may hold small messages back to merge them, which would show
            // up in the measured times.
            sock.set_option(tcp::no_delay(true));
            // Chooses the source address and leaves the port to the system; it has to happen
            // before the connect.
            sock.bind(tcp::endpoint(sourceAddress(static_cast<int>(i)), 0));
            sock.connect(tcp::endpoint(asio::ip::address_v4::loopback(),
                                       static_cast<unsigned short>(wsPort)));
            // The relay's messages do not name their table, so the path carries its number.
            p.ws->handshake("127.0.0.1", b.relay() ? "/" + std::to_string(t.id) : "/");
            p.ws->read_message_max(1 << 20);
            p.open = true;
        });
}

// A "gUpdate" of a round under way, for a relay run without a sample.
std::string defaultSample() {
    domino::GameControl game;
    game.playersOrder = {"A000000a", "A000000b", "A000000c", "A000000d"};
    domino::RoundControl round(game.dominoes);
    domino::Container c;
    c.reset();
    c.cmd = "gUpdate";
    c.gdata = domino::G2Container(round, game);
    return c.write();
}

// Waits `seconds`, stopping the run when the machine runs short of memory
// (it is shared) or the server stopped.
void waitWatching(double seconds, Child& server) {
    // Checks about every 100 ms, so it can return a little late; run() therefore divides by the
    // time that really passed and not by the seconds asked for.
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (availableGiB() < 4) throw std::runtime_error("less than 4 GiB of memory left: stopped");
        if (server.exited()) throw std::runtime_error("the server stopped");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The p-th fraction of sorted samples (microseconds), in milliseconds.
double percentileMs(const std::vector<std::uint32_t>& sorted, double p) {
    if (sorted.empty()) return 0.0;
    // With 5 samples, 0.5 gives index 2, the middle one, and 0.99 gives 4, the last. The min()
    // keeps p = 1 inside the vector.
    const auto i = std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()));
    return sorted[i] / 1000.0;
}

// Both sides of the barrier build their file names here, for example "ready.3", "result.0" or
// "samples.2".
fs::path partFile(const fs::path& barrier, const char* what, int part) {
    return barrier / (std::string(what) + "." + std::to_string(part));
}

// A part of several processes is seated: it says so, then waits until every
// part is (the file "go"), so all measure over the same seconds; "abort"
// means another part failed.
void waitAtBarrier(const Options& o, Child& server) {
    // Seen by runParts, which creates "go" once it counts as many of these files as there are
    // parts.
    std::ofstream(partFile(o.barrier, "ready", o.part)) << "ready\n";
    const auto until = Clock::now() + std::chrono::minutes(30);
    while (!fs::exists(o.barrier / "go")) {
        if (fs::exists(o.barrier / "abort")) throw std::runtime_error("another part failed");
        if (Clock::now() > until) throw std::runtime_error("the other parts never got ready");
        // Also notices a server that stopped or memory that ran short while the other parts are
        // still seating their tables.
        waitWatching(0.05, server);
    }
}

void writeSamples(const Options& o, const std::vector<std::uint32_t>& samples) {
    std::ofstream out(partFile(o.barrier, "samples", o.part), std::ios::binary);
    // Raw 32-bit values in the machine's own byte order; runParts reads them back on the same
    // machine.
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(std::uint32_t)));
}

int runParts(const Options& o);

// One measurement from start to end: raise the file limit, build the tables, start the server,
// register and connect the players, wait until every table plays, warm up, measure, print the
// result line. Failures on the way are thrown, and the destructors then stop the threads.
int run(const Options& o) {
    if (o.processes > 1) return runParts(o);
    // Four sockets a table here, and four in the server, which inherits the limit.
    const rlim_t wanted = static_cast<rlim_t>(o.tables) * 4 + 256;
    // 100 tables want 656 files. With a limit of 1024 the message says at most (1024 - 256) / 4 =
    // 192 tables.
    if (const rlim_t got = raiseFileLimit(wanted); got < wanted)
        throw std::runtime_error("the open-files limit is " + std::to_string(got) +
                                 " and may not be raised here: at most " +
                                 std::to_string((got - 256) / 4) + " tables");
    // Declared before the server and the threads so that it outlives both; the handlers refer to
    // its tables.
    Bench b;
    b.o = o;
    for (int i = 0; i < o.ioThreads; ++i) b.ios.push_back(std::make_unique<asio::io_context>(1));
    for (int i = 0; i < o.tables; ++i) {
        auto t = std::make_unique<Table>();
        t->bench = &b;
        t->id = i;
        // Tables are dealt out in turn, so with 4 threads tables 0, 4 and 8 share the first. A
        // table stays with its context, and that is why its state needs no lock.
        t->io = b.ios[i % o.ioThreads].get();
        t->timer = std::make_unique<asio::steady_timer>(*t->io);
        for (int k = 0; k < 4; ++k) {
            Player& p = t->players[k];
            p.table = t.get();
            p.index = k;
            // Names of 8 characters, unique in the run.
            char name[16];
            // Table 7, seat 2 becomes "L000007c". Six digits are enough for the 100000 tables
            // parse() allows. Parts use the same names, each against its own server.
            std::snprintf(name, sizeof name, "L%06d%c", i, 'a' + k);
            p.name = name;
            // Seats 0 and 2 play Gold, seats 1 and 3 Blue.
            p.team = k % 2 ? "Blue" : "Gold";
        }
        b.tables.push_back(std::move(t));
    }

    std::unique_ptr<Child> server;
    if (b.relay()) {
        // Used unless the sample file can be read and is not empty.
        b.relaySample = defaultSample();
        if (!o.sample.empty()) {
            std::ifstream in(o.sample, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            if (!s.str().empty()) b.relaySample = s.str();
        }
        server = startRelay(o.node, o.relay, o.serverCpus);
    } else {
        server = startDominod(o.dominod, o.dataDir, o.serverThreads, o.tables, o.serverCpus,
                              o.serverArgs);
    }
    // Taken before the first player exists. The later readings are all compared with this one, so
    // the registered, connected and seated figures build on each other and are not separate
    // shares.
    const long rssBefore = rssKiB(server->pid);
    const auto heapBefore = b.relay() ? std::map<std::string, double>{} : heapKiB(server->httpPort);
    if (!b.relay()) registerPlayers(b, server->httpPort);
    const long rssRegistered = rssKiB(server->pid);
    connectPlayers(b, server->wsPort);
    const long rssConnected = rssKiB(server->pid);

    // The players' threads, stopped and joined however the run ends.
    struct Running {
        Bench& b;
        std::vector<std::thread> threads;
        std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
        // May be called twice, as happens at a normal end: here by run() and again by the
        // destructor. Joined threads are skipped the second time.
        void stop() {
            // The guards only keep run() from returning; stop() then makes it return even with
            // reads still pending.
            for (auto& w : work) w.reset();
            for (auto& io : b.ios) io->stop();
            for (auto& th : threads)
                if (th.joinable()) th.join();
        }
        ~Running() { stop(); }
    } running{b, {}, {}};
    // Must come before the threads start: a context without work, such as one that got no table,
    // would otherwise let its thread finish at once.
    for (auto& io : b.ios) running.work.push_back(asio::make_work_guard(*io));
    for (auto& io : b.ios) running.threads.emplace_back([&io] { io->run(); });
    for (auto& tp : b.tables) {
        Table* t = tp.get();
        // The first read and the first message run on the table's own thread, as everything after
        // them does.
        asio::post(*t->io, [t, &b] {
            // The reads are started before the first message goes out, so the players are already
            // listening when answers come.
            for (auto& p : t->players) p.read();
            if (b.relay()) {
                // Nobody has to join at the relay, so the table counts as seated right away.
                t->playing = true;
                ++b.seated;
                // Tables start a random part of a second apart at a player's pace.
                if (b.pace())
                    t->lastMove = Clock::now() - std::chrono::milliseconds(std::rand() % 1000 + 1);
                // This is move 0, the one that relayNext assumes seat 0 has sent.
                startMove(*t, 0, [t, &b] { t->players[0].send(b.relaySample); });
            } else {
                // The creator's request describes the new table; the other three follow from
                // onServerMessage when its "pJoined" arrives.
                t->players[0].send([&] {
                    domino::Container c = t->players[0].message("pReady");
                    c.privategame = true;
                    c.table = "Load-" + std::to_string(t->id);
                    c.rules = "FID";
                    c.otherteam = "Blue";
                    return c.write();
                }());
            }
        });
    }
    const auto seatStart = Clock::now();
    for (int last = -1; b.seated < o.tables;) {
        if (b.seated != last) progress("tables playing", last = b.seated, o.tables);
        // The allowance grows with the run: 122 seconds for 100 tables, 220 for 5000.
        if (secondsSince(seatStart) > 120 + o.tables / 50.0)
            throw std::runtime_error("only " + std::to_string(b.seated.load()) + " of " +
                                     std::to_string(o.tables) + " tables started playing");
        waitWatching(0.1, *server);
    }
    progress("tables playing", o.tables, o.tables);
    const long rssSeated = rssKiB(server->pid);
    // Stands before the warm-up, so the parts warm up and measure together.
    if (!o.barrier.empty()) waitAtBarrier(o, *server);
    waitWatching(o.warmup, *server);

    // CPU time is read at both ends of the measured span and subtracted, so joining and warming up
    // do not count.
    const double cpu0 = cpuSeconds(server->pid);
    const auto t0 = Clock::now();
    b.counters.measuring = true;
    waitWatching(o.seconds, *server);
    b.counters.measuring = false;
    const double elapsed = secondsSince(t0);
    const double cpu = cpuSeconds(server->pid) - cpu0;
    const long rssAfter = rssKiB(server->pid);
    const auto heapAfter = b.relay() ? std::map<std::string, double>{} : heapKiB(server->httpPort);
    auto heapPerTable = [&](const char* kind) {
        // A kind missing from either reading gives 0.0 in place of a difference.
        const auto a = heapAfter.find(kind), z = heapBefore.find(kind);
        return a == heapAfter.end() || z == heapBefore.end() ? 0.0
                                                             : (a->second - z->second) / o.tables;
    };

    const double moves = static_cast<double>(b.counters.moves.load());
    // Judged before the server stops (its connections close then).
    const bool faults = b.counters.refused > 0 || b.counters.closed > 0 ||
                        b.counters.alerts > b.counters.seatNotices || moves == 0;
    const double perSecond = moves / elapsed;
    // 90000 moves for 3 seconds of server CPU time make 30000 moves per core and second. A run too
    // short to show CPU time reports 0.
    const double perCore = cpu > 0 ? moves / cpu : 0;
    const double kibPerTable = static_cast<double>(rssAfter - rssBefore) / o.tables;
    // percentileMs needs them sorted, and the maximum is then simply the last one.
    std::sort(b.samples.begin(), b.samples.end());
    if (!o.barrier.empty()) writeSamples(o, b.samples);
    auto pct = [&](double p) { return percentileMs(b.samples, p); };
    // runParts looks for this line by its opening brace and reads the members by name, so a
    // renamed member has to be renamed there too.
    std::printf(
        "{\"target\":\"%s\",\"mode\":\"%s\",\"tables\":%d,\"seconds\":%.2f,\"moves\":%.0f,"
        "\"moves_per_s\":%.0f,\"server_cpu_s\":%.2f,\"cores_busy\":%.2f,"
        "\"moves_per_core_s\":%.0f,\"rss_kib_per_table\":%.1f,\"p50_ms\":%.3f,\"p99_ms\":%.3f,"
        "\"max_ms\":%.3f,\"samples\":%zu,\"refused\":%llu,\"alerts\":%llu,\"closed\":%llu,"
        "\"rounds\":%llu,\"kib_per_table_registered\":%.1f,\"kib_per_table_connected\":%.1f,"
        "\"kib_per_table_seated\":%.1f,\"heap_allocated_kib_per_table\":%.1f,"
        "\"heap_resident_kib_per_table\":%.1f}\n",
        o.target.c_str(), o.mode.c_str(), o.tables, elapsed, moves, perSecond, cpu, cpu / elapsed,
        perCore, kibPerTable, pct(0.5), pct(0.99),
        b.samples.empty() ? 0.0 : b.samples.back() / 1000.0, b.samples.size(),
        static_cast<unsigned long long>(b.counters.refused.load()),
        static_cast<unsigned long long>(b.counters.alerts.load()),
        static_cast<unsigned long long>(b.counters.closed.load()),
        static_cast<unsigned long long>(b.counters.rounds.load()),
        static_cast<double>(rssRegistered - rssBefore) / o.tables,
        static_cast<double>(rssConnected - rssBefore) / o.tables,
        static_cast<double>(rssSeated - rssBefore) / o.tables, heapPerTable("allocated"),
        heapPerTable("resident"));
    std::fflush(stdout);

    server->stop();
    running.stop();
    // Without --check the faults still appear in the counts but do not change the exit code.
    if (o.check && faults) {
        std::fprintf(stderr, "dominod_load: the check failed (see the line above)%s\n",
                     server->log.empty() ? "" : (", server log " + server->log.string()).c_str());
        return 1;
    }
    return 0;
}

// Several generator processes, each with a server of its own (a process may
// hold only so many sockets): the tables are split evenly, every part waits
// seated until all are, all measure the same seconds, and the results are
// added up (moves, CPU, memory) or merged (the latencies' samples).
int runParts(const Options& o) {
    // The data folder doubles as the barrier: the parts' signal files, results and samples lie
    // here, next to a data folder for each part.
    const fs::path dir = o.dataDir;
    // A "go" or "ready" file left from an earlier run would release the parts too early.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<pid_t> pids;
    for (int k = 0; k < o.processes; ++k) {
        // 10 tables over 3 processes become 4, 3 and 3.
        const int tables = o.tables / o.processes + (k < o.tables % o.processes ? 1 : 0);
        std::vector<std::string> args = {self,
                                         "--target",
                                         o.target,
                                         "--mode",
                                         o.mode,
                                         "--tables",
                                         std::to_string(tables),
                                         "--seconds",
                                         std::to_string(o.seconds),
                                         "--warmup",
                                         std::to_string(o.warmup),
                                         "--io-threads",
                                         std::to_string(o.ioThreads),
                                         "--server-threads",
                                         std::to_string(o.serverThreads),
                                         "--dominod",
                                         o.dominod,
                                         "--node",
                                         o.node,
                                         "--relay",
                                         o.relay,
                                         "--data-dir",
                                         (dir / ("part" + std::to_string(k))).string(),
                                         "--barrier",
                                         dir.string(),
                                         "--part",
                                         std::to_string(k)};
        if (!o.serverCpus.empty()) args.insert(args.end(), {"--server-cpus", o.serverCpus});
        for (const std::string& extra : o.serverArgs)
            args.insert(args.end(), {"--server-arg", extra});
        // A dominod part leaves the sample; a relay part sends it.
        if (!o.sample.empty() && (k == 0 || o.target == "relay"))
            args.insert(args.end(), {"--sample", o.sample.string()});
        if (o.check) args.push_back("--check");
        // The pointers refer to the strings in `args`, which must not change from here until the
        // spawn.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = partFile(dir, "result", k).string();
        // Descriptor 1 goes to the part's result file. Standard error is left alone, so the parts'
        // progress and errors still show in the terminal.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = -1;
        // Returns the error number itself and not through errno, hence strerror(rc) below.
        const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            // The parts already started find this at the barrier and stop, and they are waited for
            // before the error is thrown.
            std::ofstream(dir / "abort") << "abort\n";
            for (pid_t p : pids) waitpid(p, nullptr, 0);
            throw std::runtime_error("cannot start a part: " + std::string(std::strerror(rc)));
        }
        pids.push_back(pid);
    }
    // Every part seated, or one failed (then the others stop at the barrier).
    std::vector<bool> running(pids.size(), true);
    // A part that failed is counted once, whether it exited badly, left no
    // result, or both.
    std::vector<bool> failed(static_cast<std::size_t>(o.processes), false);
    auto failures = [&] {
        return static_cast<int>(std::count(failed.begin(), failed.end(), true));
    };
    // Collects the parts that have ended: with `block` it waits for the rest, without it only
    // looks. A part ended by a signal counts as failed, just like one with an exit code other than
    // 0.
    auto reap = [&](bool block) {
        for (std::size_t k = 0; k < pids.size(); ++k) {
            if (!running[k]) continue;
            int status = 0;
            if (waitpid(pids[k], &status, block ? 0 : WNOHANG) == pids[k]) {
                running[k] = false;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed[k] = true;
            }
        }
    };
    for (;;) {
        reap(false);
        int ready = 0;
        for (int k = 0; k < o.processes; ++k) ready += fs::exists(partFile(dir, "ready", k));
        // A part has no reason to end before "go" exists, so even an exit code of 0 calls the run
        // off here. This is tested before the ready count because a part can report ready and then
        // end.
        if (failures() > 0 || std::find(running.begin(), running.end(), false) != running.end()) {
            std::ofstream(dir / "abort") << "abort\n";
            break;
        }
        if (ready == o.processes) {
            std::ofstream(dir / "go") << "go\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After "go" this waits out the measurement, after "abort" the shutdown; the result files are
    // complete once it returns.
    reap(true);
    // Added up over the parts.
    double moves = 0, seconds = 0, cpu = 0, rssKiBTotal = 0, heapAllocated = 0, heapResident = 0;
    unsigned long long refused = 0, alerts = 0, closed = 0, rounds = 0;
    std::vector<std::uint32_t> samples;
    for (int k = 0; k < o.processes; ++k) {
        std::ifstream in(partFile(dir, "result", k));
        std::string line;
        Json r;
        while (std::getline(in, line))
            if (!line.empty() && line[0] == '{') r = Json::parse(line, nullptr, false);
        // Covers an empty result file and a line that does not parse. A part that only failed its
        // check has a result, which is still added up.
        if (!r.is_object()) {
            failed[static_cast<std::size_t>(k)] = true;
            continue;
        }
        std::fprintf(stderr, "part %d: %s\n", k, r.dump().c_str());
        // The memory figures are averages per table, so they are multiplied back before adding: 4
        // tables at 100 KiB and 3 at 107 give 721 KiB, or 103 for each of the 7.
        const double tables = r["tables"].get<double>();
        moves += r["moves"].get<double>();
        // The parts measure side by side, so their moves are added but their time is not; the
        // longest span counts.
        seconds = std::max(seconds, r["seconds"].get<double>());
        cpu += r["server_cpu_s"].get<double>();
        rssKiBTotal += r["rss_kib_per_table"].get<double>() * tables;
        heapAllocated += r["heap_allocated_kib_per_table"].get<double>() * tables;
        heapResident += r["heap_resident_kib_per_table"].get<double>() * tables;
        refused += r["refused"].get<unsigned long long>();
        alerts += r["alerts"].get<unsigned long long>();
        closed += r["closed"].get<unsigned long long>();
        rounds += r["rounds"].get<unsigned long long>();
        std::ifstream sin(partFile(dir, "samples", k), std::ios::binary);
        // Percentiles of the parts cannot be combined into one for the whole, so the samples
        // themselves are merged.
        std::vector<char> bytes((std::istreambuf_iterator<char>(sin)), {});
        const std::size_t at = samples.size();
        // Takes whole values only: 10 bytes would add 2 samples.
        samples.resize(at + bytes.size() / sizeof(std::uint32_t));
        std::memcpy(samples.data() + at, bytes.data(),
                    (samples.size() - at) * sizeof(std::uint32_t));
    }
    // Each part's samples are sorted, but their concatenation is not.
    std::sort(samples.begin(), samples.end());
    std::printf(
        "{\"target\":\"%s\",\"mode\":\"%s\",\"tables\":%d,\"processes\":%d,\"seconds\":%.2f,"
        "\"moves\":%.0f,\"moves_per_s\":%.0f,\"server_cpu_s\":%.2f,\"cores_busy\":%.2f,"
        "\"moves_per_core_s\":%.0f,\"rss_kib_per_table\":%.1f,\"p50_ms\":%.3f,\"p99_ms\":%.3f,"
        "\"max_ms\":%.3f,\"samples\":%zu,\"refused\":%llu,\"alerts\":%llu,\"closed\":%llu,"
        "\"rounds\":%llu,\"heap_allocated_kib_per_table\":%.1f,"
        "\"heap_resident_kib_per_table\":%.1f,\"failed_parts\":%d}\n",
        o.target.c_str(), o.mode.c_str(), o.tables, o.processes, seconds, moves,
        seconds > 0 ? moves / seconds : 0, cpu, seconds > 0 ? cpu / seconds : 0,
        cpu > 0 ? moves / cpu : 0, rssKiBTotal / o.tables, percentileMs(samples, 0.5),
        percentileMs(samples, 0.99), samples.empty() ? 0.0 : samples.back() / 1000.0,
        samples.size(), refused, alerts, closed, rounds, heapAllocated / o.tables,
        heapResident / o.tables, failures());
    std::fflush(stdout);
    // The folder is kept in this case so that the parts' output can be read; it is removed only
    // after a run without failed parts.
    if (failures() > 0) {
        std::fprintf(stderr, "dominod_load: %d of %d parts failed (their output in %s)\n",
                     failures(), o.processes, dir.c_str());
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Writing to a connection the other side has closed then returns an error to the write
    // handler, where the signal would end the program.
    std::signal(SIGPIPE, SIG_IGN);
    const Options o = parse(argc, argv);
    try {
        return run(o);
    } catch (const std::exception& e) {
        // Starts with a newline because a progress line may still be standing unfinished on the
        // terminal.
        std::fprintf(stderr, "\ndominod_load: %s\n", e.what());
        return 1;
    }
}
