#pragma once
// The game behind the WebSocket listener: it checks every message (its
// ticket, its player, its table, the connection's pace), keeps the public
// table list, opens private tables, and hands each message to its table on
// that table's own strand. Tables pay and charge through the store's ledger.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/net/dispatcher.h"

namespace boost::asio {
class io_context;
}
#include "server/store/store.h"
#include "server/store/store_writer.h"
#include "server/tables/table.h"
#include "server/web/ticket_mint.h"
#include "server/web/web_api.h"

namespace dominod {

struct GameServiceOptions {
    int publicTables = 4;    // open public tables kept waiting for players
    int computerTables = 0;  // public tables of four computer seats kept playing
    std::string publicRules = "FID";
    std::array<std::string, 2> publicTeams{"Gold", "Blue"};
    TableSettings table;  // turn clock, pacing, grace, ...
    // Threads running the tables; 0: none of the service's own, whoever
    // runs context() runs them (the listeners, so that a connection's
    // message and its table's work share one pool of threads).
    int threads = 1;
    // Contexts the tables are spread over: one, run by `threads` threads,
    // or several, each run by one thread (its own when `threads` is not 0;
    // the listeners', which spread their connections over the same ones,
    // when it is).
    int contexts = 1;
    bool guestsPlay = false;  // guests may sit, not only watch
    Seconds ticketTtl = 24 * 3600;
    int connectionsPerAddress = 16;
    double messagesPerSecond = 20;   // a connection's steady pace
    double messageBurst = 60;        // and what it may send at once
    std::function<Seconds()> clock;  // seconds since the epoch; the system's when empty
    // How long the store's writer gathers events once it is behind.
    std::chrono::microseconds commitGather = StoreWriter::kGather;
};

class GameService final : public Dispatcher, public LiveBoard {
  public:
    GameService(Store& store, const TicketMint& mint, GameServiceOptions options);
    ~GameService() override;
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    // Runs the tables' threads until stop() (none when `threads` is 0).
    void start();
    // Stops the tables and writes what they handed to the store.
    void stop();
    // The (first) context the tables' strands and timers run on.
    boost::asio::io_context& context();
    // All of them.
    std::vector<boost::asio::io_context*> contexts();

    void onOpen(const std::shared_ptr<WsConnection>& connection) override;
    void onMessage(const std::shared_ptr<WsConnection>& connection, domino::Json message) override;
    bool onText(const std::shared_ptr<WsConnection>& connection, std::string_view text) override;
    void onClose(const std::shared_ptr<WsConnection>& connection) override;

    std::uint64_t generation() const override;
    void fill(domino::pBoardData& board) override;
    bool seatedPrivately(const std::string& ddupit) const override;
    void fillPrivate(domino::pBoardData& board, const std::string& ddupit) override;
    bool fillInvited(domino::pBoardData& board, const std::string& utidt) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dominod
