#pragma once
// What a table needs from the rest of the server: the seat sessions it sends
// to, a clock for its waits, and the accounts that hold coins and standings.
// Each is a small interface so a table runs the same under the WebSocket
// listener and under the tests' fakes.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/rules.h"
#include "server/net/frame.h"

namespace dominod {

// One connection as a table sees it: already signed in, so the table knows
// who is behind it (`ddupit`), and able to take one message at a time.
class SeatSession {
  public:
    virtual ~SeatSession() = default;
    // A new sign-in ticket for the next message sent on this connection.
    virtual std::string freshTicket() = 0;
    // One JSON text frame, in order.
    virtual void send(std::string text) = 0;
    // The same for a frame whose body the table's other seats share.
    virtual void sendShared(SharedFrame frame) { send(frame.joined()); }
    // Ends the connection after what was already sent.
    virtual void close() = 0;
};

// Timers for the table's waits (the turn clock, computer pacing, the grace
// period of a dropped player). Callbacks run on the table's strand.
class TableClock {
  public:
    using Id = uint64_t;
    virtual ~TableClock() = default;
    virtual Id after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
    // A cancelled timer never runs its callback; an unknown id is ignored.
    virtual void cancel(Id id) = 0;
};

// What one event of a table changed, written as one transaction: the coins
// it moved, the standings it added to, the lines of the game's transcript it
// wrote, and the table's state after it. A crash never leaves coins and
// table out of step: either all of it is on disk or none.
struct TablePosting {
    std::string ddupit;
    int64_t amount = 0;  // negative: a charge
    std::string reason;
};
struct TableStanding {
    std::string ddupit;
    domino::Stats delta;     // counts to add
    int32_t experience = 0;  // experience to add
};
struct FinishedGame {
    std::string rules;
    std::array<std::string, 2> teams;
    std::array<std::string, 4> players;  // ddupit by seat, "" for a computer
    int32_t points[2] = {0, 0};
    int32_t rounds = 0;
    std::string winnerTeam;
    bool zapato = false;
    int64_t started = 0, ended = 0;  // seconds since the epoch
};
struct TableCommit {
    std::string utidt;
    std::vector<TablePosting> postings;
    std::vector<TableStanding> standings;
    // Transcript lines of the running game.
    std::string log;
    // A game that ended: stored whole with the lines gathered so far.
    std::optional<FinishedGame> finished;
    // Lines that begin the next game (after `finished`).
    std::string logAfter;
    // The table's state to resume from after a restart (a compact blob).
    std::string state;
    // The table went away: it is closed, its state and log dropped.
    bool closed = false;
};

// Coins, standing and statistics of the players, and the table's lasting
// copy.
class TableAccounts {
  public:
    virtual ~TableAccounts() = default;
    // The player's wallet and level as the server keeps them; the coin fields
    // of the result are filled by the table.
    virtual domino::Reward standing(const std::string& ddupit) = 0;
    // Writes one event's changes in one transaction. False when the store
    // refused them (nothing of it was written).
    virtual bool commit(const TableCommit& c) = 0;
    // Runs a job on the table's own thread (its strand).
    using OnTable = std::function<void(std::function<void()>)>;
    // The same write without waiting for it: `done` gets what commit()
    // would return, through `onTable`, once the changes are on disk. The
    // events of one table are written and reported in the order they were
    // handed over. Unless an accounts keeps a writer of its own, this is
    // commit() at once.
    virtual void commitLater(TableCommit c, const OnTable& onTable,
                             std::function<void(bool)> done) {
        (void)onTable;
        done(commit(c));
    }
};

}  // namespace dominod
