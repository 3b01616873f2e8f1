#pragma once
// Fakes that run a table in the test's own thread: a clock the test moves
// by hand, a queue for the table's deferred work, sessions that keep what
// they receive, accounts that keep a ledger, and a test client that plays by
// the messages alone, as a device would.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/referee.h"
#include "game/game_control.h"
#include "net/wire/round_mapping.h"
#include "server/tables/table.h"

namespace dominod::testing {

using nlohmann::json;

class FakeClock : public TableClock {
  public:
    Id after(std::chrono::milliseconds delay, std::function<void()> fn) override {
        timers_.push_back({++next_, now_ + delay, std::move(fn)});
        return next_;
    }
    void cancel(Id id) override {
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [&](const Timer& t) { return t.id == id; }),
                      timers_.end());
    }
    // Moves the time on, running what falls due in order.
    void advance(std::chrono::milliseconds d) {
        const auto until = now_ + d;
        for (;;) {
            auto it =
                std::min_element(timers_.begin(), timers_.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
            if (it == timers_.end() || it->due > until) break;
            now_ = it->due;
            auto fn = std::move(it->fn);
            timers_.erase(it);
            fn();
        }
        now_ = until;
    }
    std::size_t pending() const { return timers_.size(); }

  private:
    struct Timer {
        Id id;
        std::chrono::milliseconds due;
        std::function<void()> fn;
    };
    std::vector<Timer> timers_;
    std::chrono::milliseconds now_{0};
    Id next_ = 0;
};

struct WorkQueue {
    std::deque<std::function<void()>> q;
    Table::Defer defer() {
        return [this](std::function<void()> f) { q.push_back(std::move(f)); };
    }
    // Runs until nothing is left; true when something ran.
    bool run() {
        bool any = false;
        while (!q.empty()) {
            auto f = std::move(q.front());
            q.pop_front();
            f();
            any = true;
        }
        return any;
    }
};

class FakeSession : public SeatSession {
  public:
    std::vector<json> inbox;
    std::vector<std::string> tickets;
    bool closed = false;
    std::string freshTicket() override {
        tickets.push_back("ticket-" + std::to_string(tickets.size() + 1));
        return tickets.back();
    }
    void send(std::string text) override { inbox.push_back(json::parse(text)); }
    void close() override { closed = true; }
    std::vector<json> named(const std::string& cmd) const {
        std::vector<json> out;
        for (const auto& m : inbox)
            if (m["cmd"] == cmd) out.push_back(m);
        return out;
    }
};

class FakeAccounts : public TableAccounts {
  public:
    struct Row {
        std::string ddupit;
        int64_t amount;
        std::string reason;
    };
    std::vector<Row> ledger;
    std::map<std::string, domino::Stats> stats;
    std::map<std::string, int32_t> experience;
    std::vector<TableCommit> commits;  // every commit, in order
    std::string state;                 // the last state written
    bool refuse = false;               // the store fails: nothing is written
    bool commit(const TableCommit& c) override {
        if (refuse) return false;
        commits.push_back(c);
        state = c.state;
        for (const auto& p : c.postings) ledger.push_back({p.ddupit, p.amount, p.reason});
        for (const auto& st : c.standings) {
            domino::Stats& s = stats[st.ddupit];
            const domino::Stats& d = st.delta;
            s.played_sessions += d.played_sessions;
            s.rounds_won += d.rounds_won;
            s.rounds_lost += d.rounds_lost;
            s.rounds_tie += d.rounds_tie;
            s.games_won += d.games_won;
            s.games_lost += d.games_lost;
            s.zapatos_won += d.zapatos_won;
            s.games_abandoned += d.games_abandoned;
            experience[st.ddupit] += st.experience;
        }
        return true;
    }
    int64_t balance(const std::string& ddupit) const {
        int64_t n = 0;
        for (const auto& r : ledger)
            if (r.ddupit == ddupit) n += r.amount;
        return n;
    }
    domino::Reward standing(const std::string& ddupit) override {
        domino::Reward r;
        r.coins_balance = static_cast<int32_t>(balance(ddupit));
        r.current_level = 3;
        return r;
    }
};

// A table on the fakes: a clock moved by hand, a work queue and a ledger.
struct TableRig {
    FakeClock clock;
    FakeAccounts accounts;
    WorkQueue work;
    Table table;
    TableRig(TableSetup setup, TableSettings settings)
        : table(std::move(setup), std::move(settings), clock, accounts, work.defer()) {}
};

inline std::pair<int, int> halvesOf(int tile) {
    const std::string& n = domino::dominoTileNames()[tile];
    return {n[0] - '0', n[2] - '0'};
}

// Where a test player's messages go: straight to a table, or over a socket.
struct Outlet {
    virtual ~Outlet() = default;
    virtual bool ready() = 0;
    virtual void update(const json& gdata) = 0;
    virtual void pass() = 0;
    // The table's first game is over (the test stops there).
    virtual bool gameOver() = 0;
};

// A seated player that knows only what the server told it: its hand, the
// order and the round state. On its turn it places the first tile that
// fits, building its round state the way a device does, or passes.
class TestPlayer {
  public:
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    SeatIdentity who;
    std::string team;
    std::size_t seen = 0;
    json gdata;
    std::vector<int> hand;
    std::vector<std::string> order;
    bool roundOver = false;
    bool wantsNextRound = true;
    int gamesWanted = 1;        // stays once this many games are over
    bool force66First = false;  // the first tile of a game must be 6:6
    int games = 0;
    // Round states a device would have refused, with the check's code.
    std::vector<std::string> clientFaults;

    // The device's own check of a received round state.
    void check(const json& m) {
        domino::GameControl game;
        game.playersOrder = order;
        domino::RoundControl round(game.dominoes);
        if (gdata.is_object()) round.TileCount = gdata["tile_counter"];
        const domino::Json g = domino::Json::parse(m["gdata"].dump());
        const int32_t code = domino::checkGdata(&g, game, round, m["cmd"] == "gUpdateW");
        if (code != 0)
            clientFaults.push_back(m["cmd"].get<std::string>() + " code " + std::to_string(code));
    }

    TestPlayer(const std::string& name, std::string teamName = "") : team(std::move(teamName)) {
        who.ddupit = "id-" + name;
        who.player = name;
        who.fullname = "Player " + name;
        who.color = "red";
        who.country = "ES";
        who.picture = "img/spool/id-" + name + ".jpg";
    }

    bool join(Table& t, int seat = -1) {
        JoinRequest j;
        j.who = who;
        j.team = team;
        j.seat = seat;
        return t.ready(session, j);
    }

    // Tiles dealt and not yet placed, by the last round state.
    std::vector<int> held() const {
        std::vector<int> out;
        for (int t : hand)
            if (gdata.is_null() || gdata["tiles"][t]["placed"] != true) out.push_back(t);
        return out;
    }

    bool myTurn() const {
        return !roundOver && gdata.is_object() && gdata["next_player"] == who.player;
    }

    std::string nextAfterMe() const {
        auto it = std::find(order.begin(), order.end(), who.player);
        if (it == order.end()) return "";
        ++it;
        return it == order.end() ? order.front() : *it;
    }

    // The round state after placing `tile` on an end, as a device builds it.
    json proposal(int tile, bool leftEnd) const {
        json g = gdata;
        const auto [a, b] = halvesOf(tile);
        const int tc = g["tile_counter"];
        json& rec = g["tiles"][tile];
        rec["placed"] = true;
        rec["who"] = who.player;
        rec["place_position"] = tc + 1;
        if (tc == 0) {
            rec["left_tile"] = -1;
            rec["right_tile"] = -1;
            g["first_tile"] = std::to_string(tile);
            g["left_tile"] = g["right_tile"] = std::to_string(tile);
            g["left_value"] = std::to_string(a);
            g["right_value"] = std::to_string(b);
        } else {
            const std::string endKey = leftEnd ? "left_tile" : "right_tile";
            const int nb = std::stoi(g[endKey].get<std::string>());
            const int v = std::stoi(g[leftEnd ? "left_value" : "right_value"].get<std::string>());
            rec[leftEnd ? "right_tile" : "left_tile"] = nb;
            rec[endKey] = -1;
            if (g["tiles"][nb][endKey] == -1) g["tiles"][nb][endKey] = tile;
            g[endKey] = std::to_string(tile);
            g[leftEnd ? "left_value" : "right_value"] = std::to_string(a == v ? b : a);
        }
        g["last_tile"] = std::to_string(tile);
        g["tile_counter"] = tc + 1;
        g["next_player"] = nextAfterMe();
        return g;
    }

    bool fits(int tile, bool leftEnd) const {
        if (gdata["tile_counter"] == 0)
            return !(force66First && games == 1 && gdata["winners"].empty() && tile != 27);
        const auto [a, b] = halvesOf(tile);
        const int v = std::stoi(gdata[leftEnd ? "left_value" : "right_value"].get<std::string>());
        return a == v || b == v;
    }

    bool autoplay = true;  // moves on its own turn; else only reads
    std::string actedOn;   // the state it last moved on

    // The first tile that fits, and where; -1 when the seat must pass.
    std::pair<int, bool> firstFitting() const {
        for (int tile : held())
            for (bool left : {true, false})
                if (fits(tile, left)) return {tile, left};
        return {-1, true};
    }

    // Plays its turn: the first tile that fits, or a pass.
    void play(Outlet& out) {
        const auto [tile, left] = firstFitting();
        if (tile < 0)
            out.pass();
        else
            out.update(proposal(tile, left));
    }
    void play(Table& t);

    // Reads what arrived; returns true when it did something.
    bool act(Table& t);
    bool act(Outlet& out) {
        bool acted = false;
        for (; seen < session->inbox.size(); ++seen) {
            const json& m = session->inbox[seen];
            const std::string cmd = m["cmd"];
            if (cmd == "pOrder") {
                order = m["data"].get<std::vector<std::string>>();
            } else if (cmd == "pHand") {
                hand = m["data"].get<std::vector<int>>();
                roundOver = false;
                if (gdata.is_object() && gdata["next_player"] == "none") gdata = json();
            } else if (cmd == "gUpdate") {
                check(m);
                gdata = m["gdata"];
                if (gdata["tile_counter"] == 0 && gdata["next_player"] != "none") {
                    roundOver = false;
                    if (gdata["winners"].empty()) ++games;
                }
            } else if (cmd == "pWin") {
                check(m);
                gdata = m["gdata"];
                roundOver = true;
                if (wantsNextRound && !(out.gameOver() && games >= gamesWanted)) {
                    out.ready();
                    acted = true;
                }
            }
        }
        // One move per state: an answer may take a while over a socket.
        if (autoplay && myTurn() && gdata.dump() != actedOn) {
            actedOn = gdata.dump();
            play(out);
            return true;
        }
        return acted;
    }
};

// A test player's messages straight to a table in the same thread.
struct TableOutlet final : Outlet {
    Table& t;
    TestPlayer& p;
    TableOutlet(Table& table, TestPlayer& player) : t(table), p(player) {}
    bool ready() override { return p.join(t); }
    void update(const json& g) override { t.update(p.session, domino::Json::parse(g.dump())); }
    void pass() override { t.pass(p.session); }
    bool gameOver() override { return t.gameOver(); }
};

inline void TestPlayer::play(Table& t) {
    TableOutlet out(t, *this);
    play(out);
}

inline bool TestPlayer::act(Table& t) {
    TableOutlet out(t, *this);
    return act(out);
}

// Runs the table and its players until nothing moves any more.
inline void settle(WorkQueue& work, std::vector<TestPlayer*> players, Table& t, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
        bool any = work.run();
        for (TestPlayer* p : players) any = p->act(t) || any;
        if (!any) return;
    }
}

inline TableSetup setupFor(const std::string& key, uint32_t seed) {
    TableSetup s;
    s.utidt = "T-0123456789abcdef0123456789abcdef0123";
    s.utidt.resize(38, '0');
    s.name = "Table-1";
    s.rulesKey = key;
    const domino::RuleSets named = domino::RuleSets::named();
    if (const domino::Rule* r = named.find(key)) s.rule = *r;
    s.seed = seed;
    return s;
}

inline TableSettings quick() {
    TableSettings s;
    s.computerPacing = std::chrono::milliseconds(0);
    s.leavePause = std::chrono::milliseconds(0);
    s.log = [](const std::string&) {};
    s.keepTranscript = true;
    return s;
}

inline void expectRefereeHappy(const Table& t, bool checkWallet) {
    std::istringstream in(t.transcript());
    domino::testing::Referee ref;
    ref.checkWallet = checkWallet;
    ref.replay(in);
    EXPECT_GE(ref.games, 1);
    EXPECT_EQ(ref.rounds, t.roundsPlayed());
    for (const auto& f : ref.faults) ADD_FAILURE() << f;
}

}  // namespace dominod::testing
