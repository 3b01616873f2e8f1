#pragma once
// What a table needs from the rest of the server: the seat sessions it sends
// to, a clock for its waits, and the accounts that hold coins and standings.
// Each is a small interface so a table runs the same under the WebSocket
// listener and under the tests' fakes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/rules.h"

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

// Coins, standing and statistics of the players. Every coin movement is one
// ledger row written in its own transaction.
class TableAccounts {
  public:
    virtual ~TableAccounts() = default;
    // Adds `amount` (negative: a charge) to the player's wallet.
    virtual void move(const std::string& ddupit, int64_t amount, const std::string& reason,
                      const std::string& utidt) = 0;
    // The player's wallet and level as the server keeps them; the coin fields
    // of the result are filled by the table.
    virtual domino::Reward standing(const std::string& ddupit) = 0;
    // Adds a finished round's or game's counts to the player's statistics and
    // experience.
    virtual void record(const std::string& ddupit, const domino::Stats& delta,
                        int32_t experience) = 0;
};

}  // namespace dominod
