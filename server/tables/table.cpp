// The table's state machine: seating, the deal, turns, moves and passes,
// the round's and the game's end, coins, leaving and coming back.
#include "server/tables/table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "ai/dominoist.h"
#include "game/leader_choice.h"
#include "game/round_rules.h"
#include "game/round_scoring.h"
#include "net/wire/chat_filter.h"
#include "server/tables/standing.h"

namespace dominod {

using domino::dominoTileNames;

namespace {

// Wall-clock seconds since the epoch. They stamp games and rounds and give a round's elapsed time;
// the table's timers run on clock_ instead.
int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads the pips out of the tile's name, digits at positions 0 and 2, so the index must be a valid
// one and the name must keep that form. Tile 27, named 6:6, gives {6, 6}.
std::pair<int, int> halvesOf(int tile) {
    const std::string& n = dominoTileNames()[tile];
    return {n[0] - '0', n[2] - '0'};
}

// Adds both halves of each tile: a hand of 6:6 and 1:2 counts 12 + 3 = 15, an empty hand 0.
int pipsOf(const std::vector<int>& tiles) {
    int n = 0;
    for (int t : tiles) n += halvesOf(t).first + halvesOf(t).second;
    return n;
}

// Returns -1 for a name that is not in the set, so a caller that may hold an unknown name has to
// test the result before using it as an index.
int tileIndex(const std::string& name) {
    const auto& ds = dominoTileNames();
    auto it = std::find(ds.begin(), ds.end(), name);
    return it == ds.end() ? -1 : static_cast<int>(it - ds.begin());
}

}  // namespace

// The computer player's window on the table: the round and game records
// themselves, each seat's beliefs, and the pieces as the seat to move may
// know them (its own tiles and what lies on the line; another seat's tile in
// hand shows no owner).
class Table::View : public domino::TableView {
  public:
    explicit View(Table& t) : t_(t) {}
    // The seat whose hand findPiece() may reveal. computerMove() sets it just for the analysis and
    // puts it back to -1, at which no tile in hand shows an owner.
    int viewer = -1;

    domino::Hand* findHand(int seat) override {
        return seat >= 0 && seat < 4 ? &t_.seats_[seat].hand : nullptr;
    }
    domino::RoundControl& roundControl() override { return t_.round_; }
    domino::GameControl& gameControl() override { return t_.game_; }
    // Takes the owner from the tile's record once it is placed, and before that from the viewer's
    // own held tiles. In the remaining case the owner stays as PieceView starts it, which is how
    // another seat's tile stays hidden from the computer player.
    std::optional<domino::PieceView> findPiece(const std::string& name) const override {
        const int i = tileIndex(name);
        if (i < 0) return std::nullopt;
        const auto [a, b] = halvesOf(i);
        domino::PieceView v;
        v.LValue = a;
        v.RValue = b;
        const domino::Tile& rec = (*t_.round_.tiles)[i];
        v.placed = rec.placed;
        if (rec.placed) {
            v.owner = rec.who;
        } else if (viewer >= 0) {
            const auto& held = t_.seats_[viewer].held;
            if (std::find(held.begin(), held.end(), i) != held.end())
                v.owner = t_.seats_[viewer].who.player;
        }
        return v;
    }
    std::string rulesKey() const override { return t_.setup_.rulesKey; }
    bool online() const override { return true; }
    // The table fixes the leader before anyone moves.
    void chooseLeader(const std::string&, const std::vector<std::string>&, int) override {}

  private:
    Table& t_;
};

// Brackets one entry into the table, such as a client's request or a timer's callback. Entries
// nest, as when ready() calls reconnect(); only the outermost one settles, so whatever the inner
// calls changed goes out as a single commit with a single batch of messages. While one is open,
// deliver() queues instead of sending.
class Table::Event {
  public:
    explicit Event(Table& t) : t_(t) { ++t_.eventDepth_; }
    ~Event() {
        if (--t_.eventDepth_ == 0) t_.settle();
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

  private:
    Table& t_;
};

namespace {

// A frame of one part goes as the string it is, without joining it.
void handOver(SeatSession& to, SharedFrame frame) {
    if (frame.body)
        to.sendShared(std::move(frame));
    else
        to.send(std::move(frame.head));
}

}  // namespace

// Both callers flush transcriptWriter_ first, so that lines it may still hold land in the text
// taken here and not in a later event's.
std::string Table::takeEventLog() {
    // Moved out, so the stream keeps no capacity between events.
    std::string lines = std::move(eventLog_).str();
    eventLog_.str(std::string());
    eventLog_.clear();
    return lines;
}

// Ends an event. If there is something to write, pending_ goes to the accounts and the event's
// messages wait in awaiting_ for the answer; otherwise the messages leave at once, or queue behind
// a write still under way. Either way clients receive messages in the order the events happened.
void Table::settle() {
    transcriptWriter_.flush();
    std::string lines = takeEventLog();
    // pending_.log can already hold lines at this point, those finishGame() took, and they come
    // before the ones taken just now.
    if (transcriptText_) *transcriptText_ << pending_.log << lines;
    // When a game ended in this event, pending_.log holds its lines up to the end. Lines written
    // after that go to logAfter, so they stay apart from the finished game's own text.
    if (pending_.finished)
        pending_.logAfter = std::move(lines);
    else
        pending_.log += lines;
    const bool any = dirty_ || !pending_.postings.empty() || !pending_.standings.empty() ||
                     pending_.finished || !pending_.log.empty() || !pending_.logAfter.empty();
    // A closed table commits once even if nothing else changed, so that the store learns of the
    // closing. closeWritten_ then keeps later events of the same table from writing again. Tables
    // of computers alone never commit.
    if ((any || closed_) && !setup_.computerOnly && !closeWritten_) {
        pending_.utidt = setup_.utidt;
        pending_.closed = closed_;
        closeWritten_ = closed_;
        if (!closed_) pending_.state = snapshot();
        // The event's messages wait for its write; the table goes on with
        // the next event meanwhile, and its messages queue behind.
        awaiting_.emplace_back();
        // The batch is queued before commitLater() is called because committed() takes the front
        // batch without looking whether there is one. There is one batch per commit, even an empty
        // one, so the answers must come once each and in the order of the commits.
        awaiting_.back().swap(outbox_);
        TableCommit c = std::move(pending_);
        pending_ = TableCommit{};
        dirty_ = false;
        accounts_.commitLater(std::move(c), defer_, [this](bool ok) { committed(ok); });
        return;
    }
    // Reached when there is nothing to write, when the closing was already written, or at a table
    // of computers alone, whose collected log and changes are dropped here.
    pending_ = TableCommit{};
    dirty_ = false;
    // An earlier event still waits for its write, so these messages join the newest batch. If one
    // event plays a tile and the next only resends a hand, the hand goes out after the move it
    // belongs to.
    if (!awaiting_.empty()) {
        for (Outgoing& o : outbox_) awaiting_.back().push_back(std::move(o));
        outbox_.clear();
        return;
    }
    // Swapped into a local list first, so that an event started from within a session's send
    // cannot change the list being walked.
    std::vector<Outgoing> out;
    out.swap(outbox_);
    send(out);
    // Tells the owner of a closed table that no write is under way. If one is, committed() makes
    // this call after the last batch.
    if (closed_ && observer_) observer_();
}

// Answers the oldest waiting commit. The batch is sent whatever ok says: a refusal is logged, and
// the table's state in memory stays as it is.
void Table::committed(bool ok) {
    if (!ok) log("the store refused this event's changes: its coins and state are not written");
    std::vector<Outgoing> out = std::move(awaiting_.front());
    awaiting_.pop_front();
    send(out);
    // A table that went away leaves its owner's list once its last write
    // is through.
    if (closed_ && awaiting_.empty() && observer_) observer_();
}

// An empty frame stands for a request to close, queued by closeAfterSent(). Since the list is
// walked in order, the session gets what was queued before it and is closed after that.
void Table::send(std::vector<Outgoing>& out) {
    for (Outgoing& o : out) {
        if (o.frame.empty())
            o.to->close();
        else
            handOver(*o.to, std::move(o.frame));
    }
}

void Table::deliver(const std::shared_ptr<SeatSession>& to, std::string text) {
    deliver(to, SharedFrame{std::move(text), nullptr, nullptr});
}

// Chooses the route by the table's state: inside an event the message joins the outbox, outside
// one it joins the newest waiting batch, and with nothing waiting it goes out directly. A null
// session is ignored, so a seat whose player dropped needs no special care from callers.
void Table::deliver(const std::shared_ptr<SeatSession>& to, SharedFrame frame) {
    if (!to) return;
    if (eventDepth_ > 0)
        outbox_.push_back({to, std::move(frame)});
    else if (!awaiting_.empty())
        awaiting_.back().push_back({to, std::move(frame)});
    else
        handOver(*to, std::move(frame));
}

// Follows the same three routes as deliver(), so a close cannot overtake messages already queued
// for that session.
void Table::closeAfterSent(const std::shared_ptr<SeatSession>& to) {
    if (!to) return;
    if (eventDepth_ > 0)
        outbox_.push_back({to, SharedFrame{}});
    else if (!awaiting_.empty())
        awaiting_.back().push_back({to, SharedFrame{}});
    else
        to->close();
}

// Seed 0 means no fixed sequence: numbers then come from arc4random(). Any other seed gives a
// repeatable one from mt19937.
TableRandom::TableRandom(uint32_t seed) {
    if (seed) seeded_ = std::make_unique<std::mt19937>(seed);
}

TableRandom::result_type TableRandom::operator()() {
    return seeded_ ? static_cast<result_type>((*seeded_)()) : arc4random();
}

// The seed is read from setup_, not from the parameter, which has been moved from by then; setup_
// must therefore stay declared before rng_ in the class.
Table::Table(TableSetup setup, TableSettings settings, TableClock& clock, TableAccounts& accounts,
             Defer defer)
    : setup_(std::move(setup)),
      settings_(settings),
      clock_(clock),
      accounts_(accounts),
      defer_(std::move(defer)),
      rng_(setup_.seed),
      round_(dominoTileNames()) {
    // The game record carries only what a table reads: its own rule set
    // (the computer player looks it up by key), and not the other named
    // sets nor the client's texts of the check codes, so thousands of tables
    // do not each hold a copy of them.
    game_.Rules = domino::RuleSets{};
    game_.Rules.set(setup_.rulesKey, setup_.rule);
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<std::string>().swap(game_.validation_errors);
    game_.rewardSystem = setup_.rewards;
    game_.strategyLevel = settings_.computerLevel;
    game_.players.assign(4, "");
    game_.teams = {setup_.teams[0], setup_.teams[1]};
    // Every event's transcript lines go to the store with its commit; the
    // whole text stays in memory only when the settings ask for it.
    if (settings_.keepTranscript) transcriptText_ = std::make_unique<std::ostringstream>();
    transcriptWriter_ = domino::TranscriptWriter(eventLog_);
    view_ = std::make_unique<View>(*this);
    // The computer player draws from the table's own rng_, so a fixed seed repeats its choices
    // along with the deals. count must be at least 1, as the distribution does not accept a range
    // from 0 to -1. view_ is made first because the player is built on it.
    computer_ = std::make_unique<domino::Dominoist>(*view_, [this](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(rng_);
    });
}

// Timer callbacks capture this, so every timer the table holds is cancelled before its members go.
Table::~Table() {
    if (turnTimer_) clock_.cancel(*turnTimer_);
    if (pacingTimer_) clock_.cancel(*pacingTimer_);
    if (pauseTimer_) clock_.cancel(*pauseTimer_);
    if (finishedTimer_) clock_.cancel(*finishedTimer_);
    for (auto& s : seats_) {
        if (s.graceTimer) clock_.cancel(*s.graceTimer);
        for (TableClock::Id id : s.talkTimers) clock_.cancel(id);
    }
}

void Table::log(const std::string& line) {
    const std::string text = "table " + setup_.utidt + ": " + line;
    if (settings_.log)
        settings_.log(text);
    else
        std::fprintf(stderr, "dominod: %s\n", text.c_str());
}

// Timers are cancelled before the seat is overwritten; otherwise their ids would be lost and a
// callback of the old player would act on whoever sits here next. game_.players is left alone, so
// callers set the name there themselves.
void Table::resetSeat(int i) {
    Seat& s = seats_[i];
    if (s.graceTimer) clock_.cancel(*s.graceTimer);
    for (TableClock::Id id : s.talkTimers) clock_.cancel(id);
    s = Seat{};
}

int Table::seatedCount() const {
    return static_cast<int>(std::count_if(seats_.begin(), seats_.end(),
                                          [](const Seat& s) { return s.kind != SeatKind::Empty; }));
}

// A player who dropped still counts while the grace time runs, since the seat stays Human with no
// session. That keeps resetIfDeserted() from giving up the table too early.
int Table::humanCount() const {
    return static_cast<int>(std::count_if(seats_.begin(), seats_.end(),
                                          [](const Seat& s) { return s.kind == SeatKind::Human; }));
}

int Table::seatOf(const std::shared_ptr<SeatSession>& s) const {
    // Seats without a connection hold a null session, so a null argument would match the first of
    // them.
    if (!s) return -1;
    for (int i = 0; i < 4; ++i)
        if (seats_[i].session == s) return i;
    return -1;
}

// Also finds a player whose seat the computer now plays, because giveToComputer() leaves who in
// place. reconnect() relies on this.
int Table::seatOfPlayer(const std::string& ddupit) const {
    for (int i = 0; i < 4; ++i)
        if (seats_[i].kind != SeatKind::Empty && seats_[i].who.ddupit == ddupit) return i;
    return -1;
}

// --- Seating ---

int Table::chooseSeat(const JoinRequest& join) const {
    auto freeSeat = [&](int i) { return seats_[i].kind == SeatKind::Empty; };
    // A seat number counts only at a private table and only from 1 to 3. If that seat is taken the
    // answer is -1, not some other seat.
    if (join.seat >= 1 && join.seat <= 3 && setup_.isPrivate)
        return freeSeat(join.seat) ? join.seat : -1;
    // Partners sit opposite: team 0 has seats 0 and 2, team 1 seats 1 and 3. Someone asking for
    // team 1 while seat 1 is taken gets seat 3; with both taken, the loop below offers the first
    // free seat of the other team.
    for (int team = 0; team < 2; ++team) {
        if (join.team != setup_.teams[team]) continue;
        for (int i : {team, team + 2})
            if (freeSeat(i)) return i;
    }
    for (int i = 0; i < 4; ++i)
        if (freeSeat(i)) return i;
    return -1;
}

// Serves three callers: a seated session, which becomes ready for the next round or is sent its
// state again; a seated player on a new connection, who goes through reconnect(); and a newcomer,
// who takes a free seat. False means the request gave no seat.
bool Table::ready(const std::shared_ptr<SeatSession>& s, const JoinRequest& join) {
    Event event(*this);
    if (closed_) return false;
    const int mine = seatOf(s);
    if (mine >= 0) {
        Seat& seat = seats_[mine];
        if (phase_ == TablePhase::RoundOver && !seat.ready) {
            seat.ready = true;
            dirty_ = true;
            sendJoined(mine);
            maybeStart();
        } else {
            // Asked again: the current membership, and the round when one runs.
            sendJoined(mine);
            if (phase_ == TablePhase::Playing) {
                sendOrder(mine);
                sendHand(mine, true);
                sendUpdate(mine);
            }
        }
        return true;
    }
    const int held = seatOfPlayer(join.who.ddupit);
    if (held >= 0) {
        // The player sits here already on another connection: a dropped one
        // comes back, a live one keeps its seat.
        if (!seats_[held].session) return reconnect(s, join.who.ddupit);
        return false;
    }
    // Newcomers sit only before the first game. After that each seat keeps its player's identity,
    // even when the computer plays it.
    if (phase_ != TablePhase::Filling) return false;
    // Names must differ within a table, because turns, tile owners and passes are recorded by
    // who.player and seatToMove() finds the seat by that name.
    for (const Seat& other : seats_)
        if (other.kind != SeatKind::Empty && other.who.player == join.who.player) return false;
    const int at = chooseSeat(join);
    if (at < 0) return false;
    resetSeat(at);
    Seat& seat = seats_[at];
    seat.kind = SeatKind::Human;
    seat.who = join.who;
    seat.session = s;
    seat.ready = true;
    game_.players[at] = join.who.player;
    log("seat " + std::to_string(at) + " taken by " + join.who.player);
    alert(at, "m02 " + join.who.player, true);
    // The new membership is queued before maybeStart(), so clients know who sits where before they
    // get the first hand.
    membershipChanged();
    maybeStart();
    return true;
}

// Only a member of a private table that is still filling may do this, and seat 0 cannot be given
// away. The new seat gets a name but no ddupit, so pay() passes over it.
bool Table::inviteComputer(const std::shared_ptr<SeatSession>& s, int at) {
    Event event(*this);
    const int mine = seatOf(s);
    if (mine < 0 || !setup_.isPrivate || phase_ != TablePhase::Filling) return false;
    if (at < 1 || at > 3 || seats_[at].kind != SeatKind::Empty) return false;
    resetSeat(at);
    Seat& seat = seats_[at];
    seat.kind = SeatKind::Computer;
    seat.who.player = "CPU" + std::to_string(at);
    seat.who.fullname = "Computer " + std::to_string(at);
    seat.ready = true;
    game_.players[at] = seat.who.player;
    log("seat " + std::to_string(at) + " given to the computer");
    alert(at, "m10 " + seat.who.player, false);
    membershipChanged();
    maybeStart();
    return true;
}

void Table::playByItself() {
    Event event(*this);
    if (!setup_.computerOnly || phase_ != TablePhase::Filling) return;
    for (int at = 0; at < 4; ++at) {
        resetSeat(at);
        Seat& seat = seats_[at];
        seat.kind = SeatKind::Computer;
        // Names run from CPU1 to CPU4 for seats 0 to 3 here, while inviteComputer() uses the seat
        // number itself.
        seat.who.player = "CPU" + std::to_string(at + 1);
        seat.who.fullname = "Computer " + std::to_string(at + 1);
        seat.ready = true;
        game_.players[at] = seat.who.player;
    }
    log("four computer seats play for the watchers");
    membershipChanged();
    maybeStart();
}

void Table::membershipChanged() {
    sendJoinedToAll();
    sendWatchUpdate();
    changed();
}

Table::Summary Table::summary() const {
    Summary s;
    for (int i = 0; i < 4; ++i) {
        s.seats[i] = seats_[i].who;
        s.kinds[i] = seats_[i].kind;
    }
    s.phase = phase_;
    s.watchers = watcherCount();
    s.rounds = roundsPlayed_;
    s.games = gamesPlayed_;
    // Uses the same sums over LostRounds as finishRound() does to decide whether the game is over,
    // so a summary agrees with that decision.
    s.points[0] = domino::pointsOf(*round_.LostRounds, setup_.teams[0]);
    s.points[1] = domino::pointsOfOthers(*round_.LostRounds, setup_.teams[0]);
    return s;
}

bool Table::talk(const std::shared_ptr<SeatSession>& s, const std::string& text) {
    Event event(*this);
    const int seat = seatOf(s);
    if (seat < 0) return false;
    Seat& me = seats_[seat];
    // Checked before the limit, so a text the filter refuses does not use up any of the player's
    // allowance.
    if (!domino::chatTextAllowed(text)) {
        log("chat refused from " + me.who.player + ": not a text the chat filter lets through");
        return false;
    }
    // Its own limit, apart from the connection's message pace: so many texts
    // within a sliding window per player.
    if (static_cast<int>(me.talkTimers.size()) >= settings_.talkLimit) {
        log("chat refused from " + me.who.player + ": too many texts in a short time");
        return false;
    }
    // Each accepted text holds one timer for the length of the window, and the number of live
    // timers is the count. With a limit of 3, texts at seconds 0, 1 and 2 block a fourth until the
    // first timer runs out. All windows are equally long, so the front entry is the one that
    // expired. No Event is needed, as nothing is sent or written.
    const TableClock::Id id = clock_.after(settings_.talkWindow, [this, seat] {
        auto& timers = seats_[seat].talkTimers;
        if (!timers.empty()) timers.erase(timers.begin());
    });
    me.talkTimers.push_back(id);
    for (int i = 0; i < 4; ++i)
        if (i != seat && seats_[i].kind == SeatKind::Human) sendTo(i, talkText(i, seat, text));
    return true;
}

void Table::maybeStart() {
    // Nothing starts until all four seats are taken and ready, computers included. During play
    // neither branch below applies, so an extra call does no harm.
    if (seatedCount() < 4) return;
    for (const Seat& s : seats_)
        if (!s.ready) return;
    // gameOver_ is tested before the phase because a finished game also stands at RoundOver; the
    // other order would add a round to it.
    if (phase_ == TablePhase::Filling || gameOver_)
        startGame();
    else if (phase_ == TablePhase::RoundOver)
        startRound();
}

// Gives players at a finished game a limited time to go on before the table closes. Tables of
// computers return early, since finishRound() uses the same timer for their pause between rounds.
void Table::waitForNextGame() {
    if (setup_.computerOnly) return;
    if (finishedTimer_) clock_.cancel(*finishedTimer_);
    finishedTimer_ = clock_.after(settings_.finishedWait, [this] {
        Event event(*this);
        finishedTimer_.reset();
        if (gameOver_ && phase_ == TablePhase::RoundOver)
            close("nobody started the next game in time");
    });
}

void Table::startGame() {
    if (finishedTimer_) clock_.cancel(*finishedTimer_);
    finishedTimer_.reset();
    // gamesPlayed_ counts games started, so above zero there is an earlier game in round_. It has
    // to be copied before resetGlobals() below.
    if (gamesPlayed_ > 0) {
        // The finished game goes to the table's history.
        game_.global_points.push_back(*round_.points);
        game_.global_winners.push_back(*round_.winners);
        game_.global_rules.push_back(setup_.rulesKey);
        game_.global_elapsed.push_back(*round_.elapsed_time);
    }
    round_.resetGlobals();
    game_.RoundsCount = 0;
    roundsPlayed_ = 0;
    // -1 tells the choice of leader that no earlier round exists in this game.
    lastLeader_ = -1;
    lastWinnerSeat_ = -1;
    lastWinnerNone = false;
    gameOver_ = false;
    for (Seat& s : seats_) {
        s.stats = domino::Stats{};
        s.gameCoins = 0;
    }
    // The entry bet of every player goes into the game's pot.
    if (setup_.entryBet > 0)
        for (int i = 0; i < 4; ++i)
            if (seats_[i].kind == SeatKind::Human) pay(i, -setup_.entryBet, "entry bet");
    ++gamesPlayed_;
    gameStart_ = nowSeconds();
    transcriptGame();
    startRound();
}

void Table::startRound() {
    const auto& names = dominoTileNames();
    round_.reset(names);
    (*round_.teams) = domino::TeamMembers{};
    for (int team = 0; team < 2; ++team) {
        (*round_.teams)[setup_.teams[team]] = {seats_[team].who.player,
                                               seats_[team + 2].who.player};
        (*round_.points)[setup_.teams[team]];  // both teams listed from the first round
    }
    for (const Seat& s : seats_) (*round_.passed_at)[s.who.player] = {};

    // The deal.
    std::vector<int> pool(28);
    std::iota(pool.begin(), pool.end(), 0);
    std::shuffle(pool.begin(), pool.end(), rng_);
    for (int i = 0; i < 4; ++i) {
        Seat& s = seats_[i];
        // The shuffled set is cut into four runs of seven, so all 28 tiles are dealt and none is
        // left to draw; seat 2 gets positions 14 to 20. dealt keeps the hand as dealt, while held
        // shrinks with each tile played.
        s.dealt.assign(pool.begin() + 7 * i, pool.begin() + 7 * (i + 1));
        s.held = s.dealt;
        s.hand.reset();
        s.hand.tiles = s.dealt;
        s.refusals = 0;
        s.roundCoins = 0;
        // Players have to ask again through ready() before the next round; computer seats stay
        // ready.
        if (s.kind == SeatKind::Human) s.ready = false;
    }

    // Who leads: the holder of 6:6 in a game's first round under rules that
    // force it, else a seat drawn at random; later rounds by the rule set.
    const int sixSix = 27;
    domino::LeaderQuery q;
    q.roundsCount = roundsPlayed_;
    q.online = false;
    q.force66 = setup_.rule.force66OnFirstMatch;
    q.roundRobin = setup_.rule.RoundRobinStart;
    q.lastStarterSeat = lastLeader_;
    q.lastWinnerSeat = lastWinnerSeat_;
    q.lastWinnerNone = lastWinnerNone;
    auto randomSeat = [this] { return std::uniform_int_distribution<int>(0, 3)(rng_); };
    int leader = -1;
    // Seats are asked in order until the rules name a leader. A negative answer moves on to the
    // next seat, and if none is named the draw below decides.
    for (int i = 0; i < 4 && leader < 0; ++i) {
        q.seat = i;
        q.handHas66 = std::find(seats_[i].dealt.begin(), seats_[i].dealt.end(), sixSix) !=
                      seats_[i].dealt.end();
        leader = domino::chooseLeader(q, randomSeat).seat;
    }
    if (leader < 0) leader = randomSeat();
    leader_ = leader;
    lastLeader_ = leader;
    round_.NextPlayer = seats_[leader].who.player;
    round_.LastStarter = round_.NextPlayer;
    game_.RoundsCount = roundsPlayed_;
    game_.playersOrder.clear();
    // The order starts at the leader and wraps around: leader 2 gives seats 2, 3, 0, 1.
    for (int k = 0; k < 4; ++k) game_.playersOrder.push_back(seats_[(leader + k) % 4].who.player);
    roundStart_ = nowSeconds();
    round_.StartTime = static_cast<float>(roundStart_);
    // Set before scheduleTurn() at the end, which starts no clock in any other phase.
    phase_ = TablePhase::Playing;
    transcriptDeal();

    for (int i = 0; i < 4; ++i) {
        if (seats_[i].kind != SeatKind::Human || !seats_[i].session) continue;
        sendOrder(i);
        sendHand(i, false);
        sendUpdate(i);  // the round's first update names the leader
    }
    sendWatchUpdate();
    changed();
    scheduleTurn();
}

// --- Turns ---

int Table::seatToMove() const {
    // The turn is kept as a player's name, not a seat. Between rounds it is "none", which normally
    // matches nobody, and the result is -1.
    for (int i = 0; i < 4; ++i)
        if (seats_[i].kind != SeatKind::Empty && seats_[i].who.player == round_.NextPlayer)
            return i;
    return -1;
}

// Starts the one clock that belongs to the current turn: a short delay before a computer moves, or
// the time limit of a player. It must be called whenever the turn, the kind of the seat to move,
// or the pause changes, and it can be repeated, since it first cancels what was running.
void Table::scheduleTurn() {
    if (turnTimer_) clock_.cancel(*turnTimer_);
    if (pacingTimer_) clock_.cancel(*pacingTimer_);
    turnTimer_.reset();
    pacingTimer_.reset();
    // Whatever an earlier turn left waiting does nothing now.
    const uint64_t turn = ++turnSerial_;
    // While paused no clock runs at all; the pause timer calls this again when it ends.
    if (phase_ != TablePhase::Playing || paused_) return;
    const int seat = seatToMove();
    if (seat < 0) return;
    if (seats_[seat].kind == SeatKind::Computer) {
        // A call given to defer_ has no id to cancel, so it carries the serial of its turn and
        // does nothing if another turn was scheduled since.
        auto go = [this, seat, turn] {
            Event event(*this);
            pacingTimer_.reset();
            if (turn == turnSerial_) computerMove(seat);
        };
        if (settings_.computerPacing.count() <= 0)
            defer_(go);
        else
            pacingTimer_ = clock_.after(settings_.computerPacing, go);
    } else {
        turnTimer_ = clock_.after(settings_.turnTime, [this, seat, turn] {
            Event event(*this);
            turnTimer_.reset();
            if (turn != turnSerial_) return;
            log("turn time of seat " + std::to_string(seat) + " ran out: the computer plays it");
            // The seat remains the player's; only this turn is played for them. The mark lets
            // refuse() go easy on a move that was already on its way, and the player's next
            // accepted move or pass clears it.
            seats_[seat].clockPlayed = true;
            computerMove(seat);
        });
    }
}

// Both the search for a playable tile and the final check in applyMove() come through here, so
// computers and clients are held to the same rules.
domino::Refusal Table::admit(int seat, int tile, bool leftEnd) const {
    // The rules core reads the records only.
    const domino::RoundTable t{const_cast<domino::RoundControl&>(round_),
                               const_cast<domino::GameControl&>(game_), setup_.rule};
    domino::LineMove m;
    m.seat = seat;
    m.tile = dominoTileNames()[tile];
    m.end = leftEnd ? domino::LineEnd::Left : domino::LineEnd::Right;
    return domino::admit(t, m, &seats_[seat].hand);
}

bool Table::fits(int tile, bool leftEnd) const {
    const int seat = seatToMove();
    return seat >= 0 && admit(seat, tile, leftEnd) == domino::Refusal::None;
}

// Only meaningful for the seat whose turn it is, because fits() asks on behalf of seatToMove().
// pass() checks the turn first for that reason.
bool Table::canPlay(int seat) const {
    for (int t : seats_[seat].held)
        if (fits(t, true) || fits(t, false)) return true;
    return false;
}

// Plays one turn, for a computer seat or for a player whose time ran out. The phase and turn are
// checked again, as the call may come late.
void Table::computerMove(int seat) {
    if (phase_ != TablePhase::Playing || seatToMove() != seat) return;
    Seat& s = seats_[seat];
    std::vector<std::string> names;
    for (int t : s.held) names.push_back(dominoTileNames()[t]);
    view_->viewer = seat;
    const domino::Move m = computer_->analyze(s.who.player, names, -1);
    view_->viewer = -1;
    int tile = -1;
    bool leftEnd = true;
    // position is an index into names, which was built in the order of held, so it picks the same
    // tile here. Any side other than "right" is taken as left, and when the tile does not fit
    // there the other end is tried.
    if (m.position >= 0 && m.position < static_cast<int>(s.held.size())) {
        const int t = s.held[m.position];
        const bool preferLeft = m.side != "right";
        if (fits(t, preferLeft)) {
            tile = t;
            leftEnd = preferLeft;
        } else if (fits(t, !preferLeft)) {
            tile = t;
            leftEnd = !preferLeft;
        }
    }
    if (tile < 0) {
        // The computer player found nothing: the first tile that fits, as a
        // seat may not pass while it can play.
        for (int t : s.held) {
            if (fits(t, true)) {
                tile = t;
                leftEnd = true;
                break;
            }
            if (fits(t, false)) {
                tile = t;
                leftEnd = false;
                break;
            }
        }
    }
    if (tile < 0)
        applyPass(seat);
    else
        applyMove(seat, tile, leftEnd);
}

void Table::pass(const std::shared_ptr<SeatSession>& s) {
    Event event(*this);
    const int seat = seatOf(s);
    if (seat < 0) return;
    if (phase_ != TablePhase::Playing || seatToMove() != seat) {
        refuse(seat, "a pass out of turn (" + round_.NextPlayer + " to move, phase " +
                         std::to_string(static_cast<int>(phase_)) + ")");
        return;
    }
    if (canPlay(seat)) {
        refuse(seat, "a pass while holding a tile that fits");
        return;
    }
    // The player acted in time, so the leniency after a clock-played turn ends.
    seats_[seat].clockPlayed = false;
    applyPass(seat);
}

void Table::applyPass(int seat) {
    Seat& s = seats_[seat];
    // Notes the values the player could not match, each once: ends 3 and 5 add 3 and 5, ends 4 and
    // 4 add a single 4.
    auto& passed = (*round_.passed_at)[s.who.player];
    for (int v : {round_.LValue, round_.RValue})
        if (std::find(passed.begin(), passed.end(), v) == passed.end()) passed.push_back(v);
    transcriptPass(seat);
    dirty_ = true;
    round_.PrevPlayer = s.who.player;
    // Turns go by seat number and wrap, so seat 0 follows seat 3.
    round_.NextPlayer = seats_[(seat + 1) % 4].who.player;
    broadcastUpdate();
    scheduleTurn();
}

// Returns false before touching any record when the tile is not held or does not fit; the caller
// decides what a refusal means. On success it either passes the turn on or ends the round.
bool Table::applyMove(int seat, int tile, bool leftEnd) {
    Seat& s = seats_[seat];
    auto it = std::find(s.held.begin(), s.held.end(), tile);
    const domino::Refusal why = admit(seat, tile, leftEnd);
    if (it == s.held.end() || why != domino::Refusal::None) {
        if (why != domino::Refusal::None)
            log(std::string("move refused: ") + domino::refusalText(why));
        return false;
    }
    const auto& names = dominoTileNames();
    const auto [a, b] = halvesOf(tile);
    auto& recs = *round_.tiles;
    domino::Tile& rec = recs[tile];
    // The first tile is both ends of the line at once and has no neighbours. leftEnd is forced to
    // true so the transcript does not depend on which end was asked for.
    if (round_.TileCount == 0) {
        round_.LTile = round_.RTile = round_.FirstTile = names[tile];
        round_.LValue = a;
        round_.RValue = b;
        rec.left_tile = rec.right_tile = -1;
        leftEnd = true;
    } else {
        const int v = leftEnd ? round_.LValue : round_.RValue;
        // The half that now faces outward: 3:5 laid on an end showing 3 leaves 5 open.
        const int outer = domino::endAfter(v, a, b);
        const int nb = tileIndex(leftEnd ? round_.LTile : round_.RTile);
        if (leftEnd) {
            round_.LTile = names[tile];
            round_.LValue = outer;
            rec.left_tile = -1;
            rec.right_tile = nb;
            // The old end tile is linked back only where that side is still free. The first tile
            // starts with both sides at -1, so it can gain a neighbour on each.
            if (nb >= 0 && recs[nb].left_tile == -1) recs[nb].left_tile = tile;
            ++round_.left_counter;
        } else {
            round_.RTile = names[tile];
            round_.RValue = outer;
            rec.left_tile = nb;
            rec.right_tile = -1;
            if (nb >= 0 && recs[nb].right_tile == -1) recs[nb].right_tile = tile;
            ++round_.right_counter;
        }
    }
    round_.LastTile = names[tile];
    ++round_.TileCount;
    rec.placed = true;
    rec.who = s.who.player;
    // Positions count from 1, because TileCount was raised just before.
    rec.place_position = round_.TileCount;
    transcriptPlay(seat, tile, leftEnd);
    dirty_ = true;
    // The iterator found at the top is used only here, so held must not change in between.
    // tiles_left is then taken from the shortened hand.
    s.held.erase(it);
    s.hand.tiles_left = static_cast<int32_t>(s.held.size());
    // The reward grows with the pips: 5:5 at a rate of 2 pays 10. The double blank pays nothing.
    if (a == b && a > 0)
        pay(seat, static_cast<int64_t>(a) * setup_.rewards.placingDouble, "double");
    round_.PrevPlayer = s.who.player;

    // Over when the seat emptied its hand or no tile in any hand shows the
    // value both ends show.
    std::array<int, 4> left{};
    // Compares with the left end alone. That is enough for a blocked line, where both ends show
    // the same value; with different ends the flag says nothing about the right one.
    bool endValueInHands = false;
    for (int i = 0; i < 4; ++i) {
        left[i] = static_cast<int>(seats_[i].held.size());
        for (int t : seats_[i].held) {
            const auto [x, y] = halvesOf(t);
            if (x == round_.LValue || y == round_.LValue) endValueInHands = true;
        }
    }
    const domino::RoundEnd end = domino::roundEnd(round_, left, endValueInHands, seat);
    if (!end.over) {
        round_.NextPlayer = seats_[(seat + 1) % 4].who.player;
        broadcastUpdate();
        scheduleTurn();
        return true;
    }
    finishRound(seat, end.blocked);
    return true;
}

// --- The round's and the game's end ---

void Table::finishRound(int lastSeat, bool blocked) {
    if (turnTimer_) clock_.cancel(*turnTimer_);
    if (pacingTimer_) clock_.cancel(*pacingTimer_);
    turnTimer_.reset();
    pacingTimer_.reset();
    // Makes a computer move still waiting in defer_ find a newer serial and do nothing.
    ++turnSerial_;
    round_.NextPlayer = "none";

    domino::RoundTally tally;
    tally.blocked = blocked;
    tally.winnerSeat = lastSeat;
    tally.lastTileSeat = lastSeat;
    tally.firstTileSeat = seatOfName((*round_.tiles)[tileIndex(round_.FirstTile)].who);
    int left[4];
    for (int i = 0; i < 4; ++i) left[i] = static_cast<int>(seats_[i].held.size());
    // Here points are gathered only when a hand was emptied, from the seats the plan does not mark
    // as just dropping. For a blocked line they stay 0, and the two team sums below are there to
    // compare.
    for (const domino::DropStep& step :
         domino::dropPlan(lastSeat, blocked, setup_.rule.accOwnPoints, left))
        if (!step.justDrop && !blocked) tally.points += pipsOf(seats_[step.seat].held);
    // "Our" side is team 0, seats 0 and 2, matching localTeam below.
    tally.ourPoints = pipsOf(seats_[0].held) + pipsOf(seats_[2].held);
    tally.theirPoints = pipsOf(seats_[1].held) + pipsOf(seats_[3].held);

    domino::ScoringTable scoring;
    scoring.rule = setup_.rule;
    for (const Seat& s : seats_) scoring.players.push_back(s.who.player);
    scoring.teams = {setup_.teams[0], setup_.teams[1]};
    scoring.localTeam = setup_.teams[0];
    const auto key = [](std::string_view k) { return std::string(k); };
    const domino::RoundOutcome out = domino::resolveRound(tally, scoring, *round_.LostRounds, key);

    const std::string elapsed = domino::formatTimer(nowSeconds() - roundStart_);
    round_.ElapsedTimer = nowSeconds() - roundStart_;
    // A round nobody won is still entered, with 0 points, so the list has one entry per round.
    round_.LostRounds->emplace_back(out.winningTeam, out.hasWinner ? out.creditedPoints : 0,
                                    elapsed);
    round_.winners->push_back(blocked ? "closed" : seats_[lastSeat].who.player);
    round_.elapsed_time->push_back(elapsed);
    // Both teams get an entry each round, 0 for the one not credited, which keeps the two lists
    // equally long.
    for (int team = 0; team < 2; ++team)
        (*round_.points)[setup_.teams[team]].push_back(
            out.hasWinner && out.winningTeam == setup_.teams[team] ? out.creditedPoints : 0);
    ++roundsPlayed_;
    game_.RoundsCount = roundsPlayed_;
    lastWinnerNone = !out.hasWinner;
    lastWinnerSeat_ = out.lastWinner ? seatOfName(*out.lastWinner) : -1;

    // The round's reward goes to the seat that closed it for its team.
    const int winTeam = !out.hasWinner ? -1 : out.winningTeam == setup_.teams[0] ? 0 : 1;
    // The lowest bit of a seat is its team, so seat 3 belongs to team 1. Nothing is paid when the
    // closing seat's team did not win, as can happen on a blocked line, nor when nobody won, as -1
    // equals neither team.
    if (winTeam == (lastSeat & 1)) {
        const auto [a, b] = halvesOf(tileIndex(round_.LastTile));
        const int32_t gain = !blocked ? setup_.rewards.roundWin
                             : a == b ? setup_.rewards.roundWinByCloseDouble
                                      : setup_.rewards.roundWinByClose;
        pay(lastSeat, gain, "round won");
    }
    for (int i = 0; i < 4; ++i) {
        if (winTeam < 0)
            ++seats_[i].stats.rounds_tie;
        else if ((i & 1) == winTeam)
            ++seats_[i].stats.rounds_won;
        else
            ++seats_[i].stats.rounds_lost;
    }

    const int t0 = domino::pointsOf(*round_.LostRounds, setup_.teams[0]);
    const int t1 = domino::pointsOfOthers(*round_.LostRounds, setup_.teams[0]);
    transcriptRound(out, blocked, t0, t1);
    log("round " + std::to_string(roundsPlayed_) + " over: " +
        (out.hasWinner ? out.winningTeam + " +" + std::to_string(out.creditedPoints)
                       : std::string("no winner")));
    if (domino::gameIsOver(t0, t1, setup_.rule.maxPoints)) {
        finishGame(t0, t1);
        waitForNextGame();
    }

    // Set before the messages and before maybeStart(), which begins another round only from this
    // phase.
    phase_ = TablePhase::RoundOver;
    broadcastUpdate();
    for (int i = 0; i < 4; ++i)
        if (seats_[i].kind == SeatKind::Human && seats_[i].session) sendWin(i);
    sendWatchUpdate();
    changed();
    // Comes after finishGame(), so the game's counts are in the report with the round's. A round
    // won that also wins the game by zapato gives 10 + 20 + 50 + 50 = 130 points of experience.
    // Seats the computer holds by now are not reported.
    for (int i = 0; i < 4; ++i) {
        if (seats_[i].kind != SeatKind::Human) continue;
        const domino::Stats d = roundStats(i);
        const int32_t experience = (winTeam == (i & 1) ? kExperienceRoundWon : 0) +
                                   d.played_sessions * kExperienceGamePlayed +
                                   d.games_won * kExperienceGameWon +
                                   d.zapatos_won * kExperienceZapatoWon;
        pending_.standings.push_back({seats_[i].who.ddupit, d, experience});
    }
    if (setup_.computerOnly) {
        // Watchers see the round's end before the next one begins.
        const auto pause = gameOver_ ? settings_.computerGamePause : settings_.computerRoundPause;
        if (finishedTimer_) clock_.cancel(*finishedTimer_);
        finishedTimer_ = clock_.after(pause, [this] {
            Event event(*this);
            finishedTimer_.reset();
            maybeStart();
        });
        return;
    }
    maybeStart();  // a table of computers goes on by itself
}

domino::Stats Table::roundStats(int seat) const {
    // What this round added: the game's counts are kept per seat and the
    // accounts take the difference since the last report.
    domino::Stats d;
    const domino::Stats& now = seats_[seat].stats;
    const domino::Stats& was = seats_[seat].reported;
    d.rounds_won = now.rounds_won - was.rounds_won;
    d.rounds_lost = now.rounds_lost - was.rounds_lost;
    d.rounds_tie = now.rounds_tie - was.rounds_tie;
    d.games_won = now.games_won - was.games_won;
    d.games_lost = now.games_lost - was.games_lost;
    d.zapatos_won = now.zapatos_won - was.zapatos_won;
    d.zapatos_lost = now.zapatos_lost - was.zapatos_lost;
    d.played_sessions = now.played_sessions - was.played_sessions;
    d.games_abandoned = now.games_abandoned - was.games_abandoned;
    // Changes the seat although the method is const: a second call right after this one returns
    // zeros. Call it only when the result is going to be reported.
    const_cast<Seat&>(seats_[seat]).reported = now;
    return d;
}

void Table::finishGame(int t0, int t1) {
    gameOver_ = true;
    const domino::FinalTotals totals =
        domino::finalTotals(*round_.LostRounds, {setup_.teams[0], setup_.teams[1]});
    const int winTeam = totals.winningTeam == setup_.teams[0] ? 0 : 1;
    // A zapato is a win over a team with no points at all: 200 to 0 is one, 200 to 5 is not.
    const bool zapato = (winTeam == 0 ? t1 : t0) == 0;
    for (int i = 0; i < 4; ++i) {
        Seat& s = seats_[i];
        ++s.stats.played_sessions;
        if ((i & 1) == winTeam) {
            ++s.stats.games_won;
            if (zapato) ++s.stats.zapatos_won;
            pay(i, zapato ? setup_.rewards.gameWinZapato : setup_.rewards.gameWin, "game won");
        } else {
            ++s.stats.games_lost;
            if (zapato) {
                ++s.stats.zapatos_lost;
                pay(i, setup_.rewards.gameLooseZapato, "zapato lost");
            }
        }
    }
    // The pot of entry bets goes to the winning team's players; a pot no
    // player of the winning team can take goes back to those who paid it.
    if (setup_.entryBet > 0) {
        int payers = 0;
        std::vector<int> winners;
        for (int i = 0; i < 4; ++i) {
            if (seats_[i].kind == SeatKind::Empty || seats_[i].who.ddupit.empty()) continue;
            ++payers;
            if ((i & 1) == winTeam) winners.push_back(i);
        }
        const int64_t pot = static_cast<int64_t>(setup_.entryBet) * payers;
        if (winners.empty()) {
            for (int i = 0; i < 4; ++i)
                if (!seats_[i].who.ddupit.empty()) pay(i, setup_.entryBet, "entry bet returned");
        } else {
            // Whole coins only, with the remainder going to the first winner: a pot of 15 for two
            // winners pays 8 and 7.
            for (std::size_t k = 0; k < winners.size(); ++k)
                pay(winners[k],
                    pot / static_cast<int64_t>(winners.size()) +
                        (k == 0 ? pot % static_cast<int64_t>(winners.size()) : 0),
                    "pot won");
        }
    }
    transcriptGameOver(totals.winningTeam, zapato, t0, t1);
    // The game goes to the store whole: its lines so far, then the record.
    transcriptWriter_.flush();
    // Taken now so that settle() can put whatever is logged later in this event into logAfter.
    pending_.log += takeEventLog();
    FinishedGame g;
    g.rules = setup_.rulesKey;
    g.teams = setup_.teams;
    for (int i = 0; i < 4; ++i) g.players[i] = seats_[i].who.ddupit;
    g.points[0] = t0;
    g.points[1] = t1;
    g.rounds = roundsPlayed_;
    g.winnerTeam = totals.winningTeam;
    g.zapato = zapato;
    g.started = gameStart_;
    g.ended = nowSeconds();
    pending_.finished = g;
    log("game over: " + totals.winningTeam + " wins " + std::to_string(t0) + "-" +
        std::to_string(t1) + (zapato ? " (zapato)" : ""));
}

int Table::seatOfName(const std::string& player) const {
    for (int i = 0; i < 4; ++i)
        if (seats_[i].kind != SeatKind::Empty && seats_[i].who.player == player) return i;
    return -1;
}

// Moves no coins itself: it queues a posting that the store gets with the event's commit. The
// seat's counters follow the reason's exact text, so a new reason counts toward the round's coins
// unless it is added to the list below.
void Table::pay(int seat, int64_t amount, const std::string& reason) {
    Seat& s = seats_[seat];
    if (amount == 0 || s.who.ddupit.empty()) return;  // computer seats hold no wallet
    pending_.postings.push_back({s.who.ddupit, amount, reason});
    if (reason == "game won" || reason == "pot won" || reason == "zapato lost" ||
        reason == "entry bet" || reason == "entry bet returned")
        s.gameCoins += amount;
    else
        s.roundCoins += amount;
    s.ledgerTotal += amount;
}

// --- Refusals, leaving and coming back ---

void Table::refuse(int seat, const std::string& why) {
    Seat& s = seats_[seat];
    if (s.clockPlayed) {
        // The clock moved for this seat and its own move came after: the
        // client takes the state it is sent over, and nothing is counted.
        log("late from " + s.who.player + " (the turn clock played for it): " + why);
        sendUpdate(seat);
        return;
    }
    // Counted per round; startRound() sets it back to 0.
    ++s.refusals;
    log("refused from " + s.who.player + ": " + why);
    sendUpdate(seat);
    if (s.refusals >= settings_.maxRefusals && phase_ == TablePhase::Playing) {
        log(s.who.player + " refused too often: the computer takes the seat");
        // Kept aside because giveToComputer() drops the seat's session. The player's own notice is
        // sent before that, while the seat still leads to them, and the connection is closed after
        // it. leftForGood keeps reconnect() from returning the seat.
        auto session = s.session;
        sendTo(seat, alertText("m14 " + s.who.player, seat));
        s.leftForGood = true;
        giveToComputer(seat);
        alert(seat, "m01 " + s.who.player, true);
        closeAfterSent(session);
        resetIfDeserted();
    }
}

// Only who plays changes: name, wallet, hand and counts stay with the seat, so the game goes on
// and a player who merely dropped can take it back.
void Table::giveToComputer(int seat) {
    Seat& s = seats_[seat];
    if (s.graceTimer) clock_.cancel(*s.graceTimer);
    s.graceTimer.reset();
    s.session.reset();
    s.kind = SeatKind::Computer;
    s.ready = true;
    dirty_ = true;
    // The clock running now is a player's time limit, so the turn is scheduled anew for the
    // computer.
    if (seatToMove() == seat) scheduleTurn();
}

void Table::leave(const std::shared_ptr<SeatSession>& s, bool abandon) {
    Event event(*this);
    const int seat = seatOf(s);
    if (seat < 0) {
        stopWatch(s);
        return;
    }
    Seat& st = seats_[seat];
    // Copied, since resetSeat() below clears the seat before the name is announced.
    const std::string name = st.who.player;
    log(name + (abandon ? " abandons the table" : " leaves the table"));
    // Before the first game a seat is simply freed. Later it must remain filled, so the computer
    // takes it over.
    if (phase_ == TablePhase::Filling) {
        resetSeat(seat);
        game_.players[seat] = "";
        alert(seat, "m01 " + name, true);
        membershipChanged();
        resetIfDeserted();
        return;
    }
    // Only abandoning during a round is fined and counted. It is reported here because the seat
    // turns into a computer's next, and finishRound() reports players' seats only.
    if (abandon && phase_ == TablePhase::Playing && !gameOver_) {
        ++st.stats.games_abandoned;
        pay(seat, setup_.rewards.abandonGame, "abandon fine");
        pending_.standings.push_back({st.who.ddupit, roundStats(seat), 0});
    }
    st.leftForGood = true;
    giveToComputer(seat);
    alert(seat, "m01 " + name, true);
    pauseForLeave();
    resetIfDeserted();
}

void Table::pauseForLeave() {
    if (settings_.leavePause.count() <= 0) return;
    paused_ = true;
    scheduleTurn();  // cancels the running clocks
    // Someone else leaving during a pause starts its full length again.
    if (pauseTimer_) clock_.cancel(*pauseTimer_);
    pauseTimer_ = clock_.after(settings_.leavePause, [this] {
        Event event(*this);
        pauseTimer_.reset();
        paused_ = false;
        scheduleTurn();
    });
}

// Decides what becomes of a table without players, after each way a seat or a watcher can go. It
// does nothing while a player sits here, even one whose grace time still runs.
void Table::resetIfDeserted() {
    if (humanCount() > 0 || setup_.computerOnly || closed_) return;
    if (setup_.isPrivate) {
        // Its members all left: nobody else may sit here.
        close("every member left");
        return;
    }
    if (phase_ != TablePhase::Filling) {
        // Every seat went to the computer: the game goes on while somebody
        // watches it, and the table goes away once nobody does.
        if (watchers_.empty()) close("every seat went to the computer and nobody watches");
        return;
    }
    // An open public table that everybody left waits for new players.
    if (turnTimer_) clock_.cancel(*turnTimer_);
    if (pacingTimer_) clock_.cancel(*pacingTimer_);
    turnTimer_.reset();
    pacingTimer_.reset();
    ++turnSerial_;
    for (int i = 0; i < 4; ++i) resetSeat(i);
    game_.players.assign(4, "");
    // The round's records still name the players who left, so they are built afresh. Watchers stay
    // and are sent the empty table.
    round_ = domino::RoundControl(dominoTileNames());
    phase_ = TablePhase::Filling;
    gameOver_ = false;
    roundsPlayed_ = 0;
    paused_ = false;
    sendWatchUpdate();
    changed();
}

void Table::dropped(const std::shared_ptr<SeatSession>& s) {
    Event event(*this);
    const int seat = seatOf(s);
    if (seat < 0) {
        stopWatch(s);
        return;
    }
    Seat& st = seats_[seat];
    // The seat stays Human, so the turn clock keeps running and plays for the absent player, and
    // messages to the seat are skipped meanwhile.
    st.session.reset();
    log(st.who.player + " dropped; the seat is kept for a while");
    startGrace(seat);
}

void Table::startGrace(int seat) {
    Seat& st = seats_[seat];
    if (st.graceTimer) clock_.cancel(*st.graceTimer);
    st.graceTimer = clock_.after(settings_.reconnectGrace, [this, seat] {
        Event event(*this);
        Seat& g = seats_[seat];
        g.graceTimer.reset();
        // The player returned, or the computer already has the seat.
        if (g.session || g.kind != SeatKind::Human) return;
        // A copy, as resetSeat() clears the seat that g refers to.
        const std::string name = g.who.player;
        log(name + " did not come back");
        if (phase_ == TablePhase::Filling) {
            resetSeat(seat);
            game_.players[seat] = "";
            alert(seat, "m01 " + name, true);
            membershipChanged();
        } else {
            giveToComputer(seat);
            alert(seat, "m01 " + name, true);
        }
        resetIfDeserted();
    });
}

bool Table::reconnect(const std::shared_ptr<SeatSession>& s, const std::string& ddupit) {
    Event event(*this);
    const int seat = seatOfPlayer(ddupit);
    if (seat < 0) return false;
    Seat& st = seats_[seat];
    if (st.leftForGood) return false;
    if (st.graceTimer) clock_.cancel(*st.graceTimer);
    st.graceTimer.reset();
    // A different live connection of the same player gives way to the new one and is closed after
    // its queued messages.
    if (st.session && st.session != s) closeAfterSent(st.session);
    st.session = s;
    // The computer had taken over after the grace time. If it is this seat's turn, scheduling
    // again drops the computer's move and gives the player a full turn.
    if (st.kind == SeatKind::Computer) {
        st.kind = SeatKind::Human;
        dirty_ = true;
        if (seatToMove() == seat) scheduleTurn();
    }
    log(st.who.player + " is back");
    alert(seat, "m03 " + st.who.player, false);
    // Rebuilds the client's picture step by step: members first, then the order of play, the hand
    // and the line, and between rounds the result as well.
    sendJoined(seat);
    if (phase_ != TablePhase::Filling) {
        sendOrder(seat);
        sendHand(seat, true);
        sendUpdate(seat);
        if (phase_ == TablePhase::RoundOver) sendWin(seat);
    }
    return true;
}

void Table::resendHand(const std::shared_ptr<SeatSession>& s) {
    Event event(*this);
    const int seat = seatOf(s);
    // While the table fills nothing has been dealt yet, so there is no hand to send.
    if (seat >= 0 && phase_ != TablePhase::Filling) sendHand(seat, true);
}

void Table::resendJoined(const std::shared_ptr<SeatSession>& s) {
    Event event(*this);
    const int seat = seatOf(s);
    if (seat >= 0) sendJoined(seat);
}

void Table::resendWin(const std::shared_ptr<SeatSession>& s) {
    Event event(*this);
    const int seat = seatOf(s);
    if (seat >= 0 && phase_ == TablePhase::RoundOver) sendWin(seat);
}

void Table::resendOrder(const std::shared_ptr<SeatSession>& s) {
    Event event(*this);
    const int seat = seatOf(s);
    if (seat >= 0 && phase_ != TablePhase::Filling) sendOrder(seat);
}

void Table::watch(const std::shared_ptr<SeatSession>& s) {
    Event event(*this);
    if (setup_.isPrivate || seatOf(s) >= 0) return;
    // Asking twice keeps a single entry but still brings the current state. Private tables and
    // seated players have been turned away above.
    if (std::find(watchers_.begin(), watchers_.end(), s) == watchers_.end()) watchers_.push_back(s);
    sendWatchUpdateTo(s);
}

void Table::stopWatch(const std::shared_ptr<SeatSession>& s) {
    Event event(*this);
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), s), watchers_.end());
    // The last watcher leaving can close a table whose seats all went to the computer.
    resetIfDeserted();
}

void Table::close(const std::string& why) {
    if (closed_) return;
    // Set first, so that a nested call returns at once. The method opens no Event of its own: the
    // caller's one settles afterwards, writes the closing, and leads to observer_ being told.
    closed_ = true;
    log("removed: " + why);
    if (turnTimer_) clock_.cancel(*turnTimer_);
    if (pacingTimer_) clock_.cancel(*pacingTimer_);
    if (pauseTimer_) clock_.cancel(*pauseTimer_);
    if (finishedTimer_) clock_.cancel(*finishedTimer_);
    turnTimer_.reset();
    pacingTimer_.reset();
    pauseTimer_.reset();
    finishedTimer_.reset();
    ++turnSerial_;
    // Whoever is still here learns that the table is gone.
    alert(-1, "m11", true);
    for (int i = 0; i < 4; ++i) {
        if (seats_[i].graceTimer) clock_.cancel(*seats_[i].graceTimer);
        seats_[i].graceTimer.reset();
    }
    watchers_.clear();
    changed();
}

// --- Moves proposed by a client ---

void Table::update(const std::shared_ptr<SeatSession>& s, const domino::Json& g) {
    // Reads the wire form into an optional and leaves the checks to the overload below.
    std::optional<domino::Gdata> read;
    domino::fromWire(g, read);
    update(s, read);
}

void Table::update(const std::shared_ptr<SeatSession>& s, const std::optional<domino::Gdata>& g) {
    Event event(*this);
    const int seat = seatOf(s);
    if (seat < 0) return;
    bool same = false;
    const std::optional<ProposedMove> m = readMove(seat, g, &same);
    // Must come before the turn check: a client repeating the state after its own move is no
    // longer the one to move, and would otherwise collect refusals for it.
    if (same || phase_ != TablePhase::Playing) {
        // Asked again, or a state from a round already over: the current state.
        sendUpdate(seat);
        return;
    }
    if (seatToMove() != seat) {
        refuse(seat, "a move out of turn");
        return;
    }
    // Out of turn was ruled out above, so this means the proposed state differs from the table's
    // by something other than one move.
    if (!m) {
        refuse(seat, "a round state that is not one move of this player");
        return;
    }
    if (!applyMove(seat, m->tile, m->leftEnd)) {
        refuse(seat, "a tile not held or that does not fit");
        return;
    }
    seats_[seat].clockPlayed = false;
}

}  // namespace dominod
