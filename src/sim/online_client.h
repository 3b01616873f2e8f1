#pragma once
// `domino online`: the real client at an online table without a window. The
// table driver, its routines, the connection and both dispatchers run as in
// the game; the computer player moves for the local seat as in the demo.
// One line per round and a summary go to `out`.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/rules.h"
#include "platform/credential_store.h"
#include "table/game_controller.h"

namespace domino {

struct OnlineOptions {
    int games = 1;               // games to play before leaving
    int rounds = 0;              // rounds to play (or watch) before leaving; 0: whole games
    std::string name;            // the guest's name ("" keeps the profile's)
    std::string table;           // the private table to open with this name ("" for a public one)
    std::string rules = "FID";   // the private table's rule set
    std::optional<Rule> custom;  // with rules "CUSTOM"
    std::string join;            // the private table to sit at (its utidt)
    int seat = 0;                // the seat taken there (1 to 3)
    std::string link;            // an invitation link to follow (the paste dialog's checks)
    int invite = 0;              // seats of the opened private table given to the computer
    int entryBet = 0;            // the opened private table's entry bet
    double wait1 = 0.5;          // the table's base delay in seconds
    double timeout = 900;        // seconds of wall time before giving up
    double connectTimeout = 10;  // seconds to reach the server
    // Leave once the online state reaches this value (6: once two tiles
    // lie), answering the leave question with yes; -1 plays to the end.
    int leaveAt = -1;
    bool trace = false;  // the table's state once a second on `err`
    // Measure and print, at the end, the time from a move's arrival to the
    // start of its replay and the CPU the client used per frame.
    bool figures = false;
    // Watch a public table (the one named `table`, else the first with four
    // players) instead of sitting at one.
    bool watch = false;
};

// Registers the player as a guest ("wanato") and loads the board, one
// blocking request each: a table that only plays has nothing else to do
// meanwhile.
class GuestTickets : public TicketSource {
  public:
    std::string failure;  // why the last registration failed ("" when it did not)
    // The data folder's device credentials, opened on the first registration.
    std::unique_ptr<CredentialStore> credentials;

    void fetchTicket(ClientConfig& das, std::function<void(const std::string&)> done) override;
    void loadBoard(const ClientConfig& das, std::function<void(const pBoardData&)> done) override;
    void loadBoardFor(const ClientConfig& das, const std::string& tid,
                      std::function<void(const pBoardData&)> done) override;
};

// Sends the table to the table `o` names (a private one to open or join, a public one, or with
// `o.watch` the one to watch, already in das.utidt) with `tickets` for the session ticket. The
// table must have started; the connection follows on later frames. False with `error` when no
// ticket was had.
bool takeOnlineSeat(GameController& table, GuestTickets& tickets, const OnlineOptions& o,
                    std::string& error);

// Gives `count` seats (the last ones first) of the private table the player
// opened to computer players.
void inviteComputers(GameController& table, int count);

// Parses the arguments after "online" (the server and data-folder options
// are taken by the caller first). False with `error` on a bad one.
bool parseOnlineOptions(const std::vector<std::string>& args, OnlineOptions& o, std::string& error);
const char* onlineUsage();

// Plays; 0 when the games were played (or the table left as asked), 1 with
// a message on `err` when the server cannot be reached or refuses.
int runOnlineClient(const OnlineOptions& o, std::ostream& out, std::ostream& err);

class GameController;
class TicketSource;

// A window that watches (domino --watch): registers as a guest with the
// configured server, picks the public table named `tableName` (else the
// first with four players) and switches `table` to watch mode. Blocks for
// at most a few seconds. The returned ticket source serves the table and
// must outlive it; nullptr with `error` when no table can be watched.
std::unique_ptr<TicketSource> startWatching(GameController& table, const std::string& tableName,
                                            std::string& error);

}  // namespace domino
