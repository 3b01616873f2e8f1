#pragma once
// One game table: four seats, their hands, the line of play and the game's
// score, driven as a state machine. Everything here runs on the table's own
// strand: the owner calls the table only from it, and the table's timers and
// deferred work come back on it, so a table needs no lock and thousands of
// them share a few threads.
//
// Seats are numbered 0 to 3 round the table in playing order; partners sit
// opposite (0+2 and 1+3). Every device sees itself as seat 0, so whatever
// depends on seats (who leads, who won a blocked round) is decided here and
// sent, never left to the clients.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/game_control.h"
#include "game/records.h"
#include "game/rules.h"
#include "game/transcript.h"
#include "net/wire/container.h"
#include "server/tables/table_ports.h"

namespace domino {
class Dominoist;
struct RoundOutcome;
enum class Refusal;
}  // namespace domino

namespace dominod {

struct TableSettings {
    // The turn clock: longer than the client's own 30 s, so the client's
    // automatic move normally comes first.
    std::chrono::milliseconds turnTime{45000};
    // Delay before a computer seat moves, so people can follow.
    std::chrono::milliseconds computerPacing{900};
    // How long the seat of a player whose connection dropped is kept.
    std::chrono::milliseconds reconnectGrace{60000};
    // The pause the clients make when a player leaves ("m01").
    std::chrono::milliseconds leavePause{60000};
    // Refused moves in one round before the seat goes to the computer.
    int maxRefusals = 3;
    // Level of the computer player.
    int computerLevel = 2;
    // How long a table whose game is over waits for its players to start the
    // next one before it is removed.
    std::chrono::milliseconds finishedWait{300000};
    // A table of four computers: the pause after a round and after a game.
    std::chrono::milliseconds computerRoundPause{3000};
    std::chrono::milliseconds computerGamePause{15000};
    // Chat: at most `talkLimit` texts per player within `talkWindow`.
    int talkLimit = 5;
    std::chrono::milliseconds talkWindow{10000};
    // Keep the transcript of the table's games (tests and diagnostics).
    bool keepTranscript = false;
    // Where the table's log lines go; stderr when empty.
    std::function<void(const std::string&)> log;
};

// Who sits down, as the sign-in proved it and the player's profile says.
struct SeatIdentity {
    std::string ddupit;
    std::string player;  // the player's name at the table
    std::string fullname;
    std::string color;
    std::string country;
    std::string picture;
};

// What a table is made with.
struct TableSetup {
    std::string utidt;  // 38 characters
    std::string name;
    bool isPrivate = false;
    std::string rulesKey = "FID";                      // a named rule set, or "CUSTOM"
    domino::Rule rule;                                 // the rules in force (looked up or custom)
    std::array<std::string, 2> teams{"Gold", "Blue"};  // seats 0+2, seats 1+3
    int32_t entryBet = 0;
    domino::RewardSystem rewards;
    uint32_t seed = 0;  // a reproducible random source (tests); 0: the system's
    // A table of four computer seats kept playing for watchers: no player,
    // no coins, nothing kept over a restart.
    bool computerOnly = false;
};

enum class SeatKind { Empty, Human, Computer };

// A table's random source (the deal, a random leader, the computer's
// choices). A table made with a seed (tests) draws from a reproducible
// generator; every other table keeps no state at all and draws each number
// from the operating system's cryptographic generator, so no player can
// learn from the tiles shown to him what the next deal holds, and thousands
// of tables do not each carry a generator's kilobytes.
class TableRandom {
  public:
    using result_type = uint32_t;
    explicit TableRandom(uint32_t seed);
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return UINT32_MAX; }
    result_type operator()();

  private:
    std::unique_ptr<std::mt19937> seeded_;
};

// The table's phases.
enum class TablePhase {
    Filling,    // waiting for four seats
    Playing,    // a round is running
    RoundOver,  // waiting for the four "pReady" of the next round
};

// A seat's request to sit down ("pReady" before it is seated).
struct JoinRequest {
    SeatIdentity who;
    std::string team;  // the team asked for; empty for any
    int seat = -1;     // the seat asked for (an invitation link), -1 for any
};

// The move a client proposes, read from its round state.
struct ProposedMove {
    int tile = -1;        // index in the domino list
    bool leftEnd = true;  // placed on the left end (or the first tile)
    int leftValue = -1;   // the ends the client says result
    int rightValue = -1;
};

class Table {
  public:
    // `defer` runs a function later on the table's strand.
    using Defer = std::function<void(std::function<void()>)>;

    Table(TableSetup setup, TableSettings settings, TableClock& clock, TableAccounts& accounts,
          Defer defer);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // --- What the clients ask (each from its own session) ---
    // A "pReady": seats a new player, or marks a seated one ready for the
    // next round; answered with "pJoined". False when the player cannot sit.
    bool ready(const std::shared_ptr<SeatSession>& s, const JoinRequest& join);
    // A "gUpdate" carrying a round state: a move when it differs from the
    // server's by exactly one tile of the player to move, a resend request when
    // it equals it, a refusal otherwise.
    void update(const std::shared_ptr<SeatSession>& s, const std::optional<domino::Gdata>& gdata);
    // The same for a round state given as JSON.
    void update(const std::shared_ptr<SeatSession>& s, const domino::Json& gdata);
    // A "pPass".
    void pass(const std::shared_ptr<SeatSession>& s);
    // Resend requests: "reqHand", "pOrder".
    void resendHand(const std::shared_ptr<SeatSession>& s);
    void resendOrder(const std::shared_ptr<SeatSession>& s);
    void resendJoined(const std::shared_ptr<SeatSession>& s);
    void resendWin(const std::shared_ptr<SeatSession>& s);
    // "pInvite" with `otherid` "proid": a computer player takes `seat`.
    bool inviteComputer(const std::shared_ptr<SeatSession>& s, int seat);
    // "pDone" / "pAbandon": the player leaves; `abandon` charges the fine at a
    // full, running table.
    void leave(const std::shared_ptr<SeatSession>& s, bool abandon);
    // The connection closed without a leave: the seat is kept for the grace
    // period, then given to the computer.
    void dropped(const std::shared_ptr<SeatSession>& s);
    // "pReconnect": the player of `ddupit` takes its seat back on a new
    // connection and gets the current state. False when it holds no seat.
    bool reconnect(const std::shared_ptr<SeatSession>& s, const std::string& ddupit);
    // "pTalk" from a seated player: relayed to the table's players. False
    // when the text fails the chat filter or the sender holds no seat.
    bool talk(const std::shared_ptr<SeatSession>& s, const std::string& text);
    // A table of `computerOnly`: four computer seats sit down and play game
    // after game, with a pause after each round and a longer one after each
    // game.
    void playByItself();
    // "pWatch" / "pStopWatch".
    void watch(const std::shared_ptr<SeatSession>& s);
    void stopWatch(const std::shared_ptr<SeatSession>& s);

    // --- What the owner reads ---
    const std::string& utidt() const { return setup_.utidt; }
    const TableSetup& setup() const { return setup_; }
    TablePhase phase() const { return phase_; }
    int seatedCount() const;
    int humanCount() const;
    int watcherCount() const { return static_cast<int>(watchers_.size()); }
    bool gameOver() const { return gameOver_; }
    // The table went away (see docs/server.md): its owner drops it, and its
    // commit closed it in the store.
    bool closed() const { return closed_; }
    // An event runs, or one's write is not through yet (its messages wait
    // for it). A closed table tells its observer once this ends.
    bool committing() const { return eventDepth_ > 0 || !awaiting_.empty(); }
    int roundsPlayed() const { return roundsPlayed_; }
    int gamesPlayed() const { return gamesPlayed_; }
    // The seat of a session, -1 when it holds none.
    int seatOf(const std::shared_ptr<SeatSession>& s) const;
    int seatOfPlayer(const std::string& ddupit) const;
    SeatKind seatKind(int seat) const { return seats_[seat].kind; }
    const std::string& seatName(int seat) const { return seats_[seat].who.player; }
    // Tiles a seat still holds (for tests and the referee).
    const std::vector<int>& held(int seat) const { return seats_[seat].held; }
    const domino::RoundControl& round() const { return round_; }
    // The round state as it is sent (compact JSON).
    std::string stateText() const;
    // Every event of the table's games as JSON Lines in the format of the
    // solo simulator's transcript (docs/transcript.md), for the referee.
    // Kept only when the settings ask for it.
    std::string transcript() const { return transcriptText_ ? transcriptText_->str() : ""; }
    // Coins the table moved for a seat's player since it sat down.
    int64_t coinsMoved(int seat) const { return seats_[seat].ledgerTotal; }
    // The whole table, enough to resume it after a restart: `state` as JSON,
    // `snapshot` as the compact blob the store keeps (MessagePack of it).
    nlohmann::json state() const;
    std::string snapshot() const;
    // A table made again from a snapshot: its players are away until they
    // reconnect within the grace period, as after a drop; the round goes on
    // where it stood. Null, with the reason in `error`, for a bad snapshot.
    static std::unique_ptr<Table> resume(const std::string& snapshot, TableSettings settings,
                                         TableClock& clock, TableAccounts& accounts, Defer defer,
                                         std::string* error = nullptr);

    // --- Test and operator hooks ---
    void setSettings(const TableSettings& s) { settings_ = s; }
    // Called on the strand whenever seats, phase or score change.
    void setObserver(std::function<void()> fn) { observer_ = std::move(fn); }
    // Who sits where (empty name for an empty seat) and the game's totals.
    struct Summary {
        std::array<SeatIdentity, 4> seats;
        std::array<SeatKind, 4> kinds{};
        TablePhase phase = TablePhase::Filling;
        int watchers = 0;
        int rounds = 0;
        int games = 0;
        int points[2] = {0, 0};
    };
    Summary summary() const;

  private:
    struct Seat {
        SeatKind kind = SeatKind::Empty;
        SeatIdentity who;
        std::shared_ptr<SeatSession> session;  // null while disconnected
        bool ready = false;
        int refusals = 0;
        // The turn clock played for this seat since its own last accepted
        // move or pass: a proposal refused meanwhile was late, not hostile.
        bool clockPlayed = false;
        bool computerTookOver = false;  // a player's seat played by the computer
        std::optional<TableClock::Id> graceTimer;
        std::vector<int> dealt;    // the seven tiles dealt, in deal order
        std::vector<int> held;     // those not yet placed
        domino::Hand hand;         // the computer player's beliefs for this seat
        domino::Stats stats;       // this game's counts
        domino::Stats reported;    // the counts already given to the accounts
        bool leftForGood = false;  // left or was removed: never comes back
        int64_t roundCoins = 0;
        int64_t gameCoins = 0;
        int64_t ledgerTotal = 0;
        std::vector<TableClock::Id> talkTimers;  // one per text in the chat window
    };
    class View;  // the computer player's window on the table
    // One event from outside (a message, a timer): what it changes is
    // written in one transaction when the outermost event ends, and only
    // then are its messages delivered.
    class Event;
    void settle();
    // One event's write is through (or failed): its messages go out.
    void committed(bool ok);
    void loadState(const nlohmann::json& j);
    void startGrace(int seat);
    // Empties a seat, with its timers.
    void resetSeat(int seat);
    // Sends (or queues while an event runs) one message; closes a session
    // once what was queued before went out.
    void deliver(const std::shared_ptr<SeatSession>& to, std::string text);
    void deliver(const std::shared_ptr<SeatSession>& to, SharedFrame frame);
    void closeAfterSent(const std::shared_ptr<SeatSession>& to);

    // Seating and membership.
    int chooseSeat(const JoinRequest& join) const;
    std::string teamOfSeat(int seat) const { return setup_.teams[seat & 1]; }
    void membershipChanged();
    void maybeStart();
    void startGame();
    void startRound();
    // The flow of a round.
    int seatToMove() const;
    int seatOfName(const std::string& player) const;
    void scheduleTurn();
    void turnTimedOut(int seat);
    void computerMove(int seat);
    bool applyMove(int seat, int tile, bool leftEnd);
    bool canPlay(int seat) const;
    bool fits(int tile, bool leftEnd) const;
    domino::Refusal admit(int seat, int tile, bool leftEnd) const;
    void applyPass(int seat);
    bool roundEnded(int lastSeat);
    void finishRound(int lastSeat, bool blocked);
    void finishGame(int t0, int t1);
    domino::Stats roundStats(int seat) const;
    void pauseForLeave();
    void resetIfDeserted();
    void close(const std::string& why);
    void waitForNextGame();
    void refuse(int seat, const std::string& why);
    void giveToComputer(int seat);
    void pay(int seat, int64_t amount, const std::string& reason);
    // Reading a client's proposal.
    std::optional<ProposedMove> readMove(int seat, const std::optional<domino::Gdata>& gdata,
                                         bool* same) const;
    // Messages.
    void sendJoined(int seat);
    void sendJoinedToAll();
    void sendOrder(int seat);
    void sendHand(int seat, bool noupdate);
    void sendUpdate(int seat);
    SharedFrame updateText(int seat, const std::shared_ptr<const std::string>& state);
    // The envelope of this table's "gUpdate" cut around what differs per
    // frame (made on the first update); every frame shares its tail.
    struct UpdatePieces {
        std::array<std::string, 6> head;
        std::shared_ptr<const std::string> tail;
    };
    std::unique_ptr<UpdatePieces> updatePieces_;
    void broadcastUpdate();
    void sendWin(int seat);
    void alert(int exceptSeat, const std::string& text, bool watchersToo);
    void sendWatchUpdate();
    void sendWatchUpdateTo(const std::shared_ptr<SeatSession>& s);
    std::string alertText(const std::string& message, int seat);
    std::string talkText(int to, int from, const std::string& message);
    void sendTo(int seat, std::string text);
    void sendTo(int seat, SharedFrame frame);
    domino::Gdata gdata() const;
    domino::PlayerRecords allHands() const;
    // The transcript's events.
    void transcriptGame();
    void transcriptDeal();
    void transcriptPlay(int seat, int tile, bool leftEnd);
    void transcriptPass(int seat);
    void transcriptRound(const domino::RoundOutcome& out, bool blocked, int t0, int t1);
    void transcriptGameOver(const std::string& winnerTeam, bool zapato, int t0, int t1);
    void log(const std::string& line);

    TableSetup setup_;
    TableSettings settings_;
    TableClock& clock_;
    TableAccounts& accounts_;
    Defer defer_;
    TableRandom rng_;

    std::array<Seat, 4> seats_;
    std::vector<std::shared_ptr<SeatSession>> watchers_;
    TablePhase phase_ = TablePhase::Filling;
    domino::GameControl game_;
    domino::RoundControl round_;
    std::unique_ptr<View> view_;
    std::unique_ptr<domino::Dominoist> computer_;
    std::optional<TableClock::Id> turnTimer_;
    std::optional<TableClock::Id> pacingTimer_;
    std::optional<TableClock::Id> pauseTimer_;
    std::optional<TableClock::Id> finishedTimer_;  // a finished game waits for the next
    bool closed_ = false;
    bool closeWritten_ = false;
    uint64_t turnSerial_ = 0;  // a timer of an earlier turn does nothing
    bool paused_ = false;
    int leader_ = -1;      // this round's leader
    int lastLeader_ = -1;  // the previous round's
    int lastWinnerSeat_ = -1;
    bool lastWinnerNone = false;
    bool gameOver_ = false;
    bool betsTaken_ = false;
    int roundsPlayed_ = 0;  // rounds finished in this game
    int gamesPlayed_ = 0;
    int64_t roundStart_ = 0;  // seconds since the epoch
    std::function<void()> observer_;
    void changed() {
        dirty_ = true;
        if (observer_) observer_();
    }
    std::unique_ptr<std::ostringstream> transcriptText_;
    domino::TranscriptWriter transcriptWriter_;
    // What the running event changed, for the commit.
    int eventDepth_ = 0;
    bool dirty_ = false;
    TableCommit pending_;
    std::ostringstream eventLog_;  // transcript lines of the running event
    std::string takeEventLog();
    struct Outgoing {
        std::shared_ptr<SeatSession> to;
        SharedFrame frame;  // empty: close the session
    };
    std::vector<Outgoing> outbox_;
    void send(std::vector<Outgoing>& out);
    // The messages of each event whose write is not through, oldest first
    // (a list: an idle table's holds no memory, a deque keeps a block).
    std::list<std::vector<Outgoing>> awaiting_;
    int64_t gameStart_ = 0;  // seconds since the epoch
    // The snapshot's bytes of the setup, which never changes (made by the
    // first snapshot).
    mutable std::string setupBytes_;
};

}  // namespace dominod
