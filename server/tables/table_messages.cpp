// What a table sends and how it reads a client's round state.
#include <algorithm>

#include "game/round_scoring.h"
#include "server/tables/table.h"

namespace dominod {

using domino::dominoTileNames;
using nlohmann::json;

namespace {

int tileIndexOf(const std::string& name) {
    const auto& ds = dominoTileNames();
    auto it = std::find(ds.begin(), ds.end(), name);
    return it == ds.end() ? -1 : static_cast<int>(it - ds.begin());
}

std::string indexText(const std::string& name) {
    return std::to_string(tileIndexOf(name));
}

}  // namespace

json Table::gdataJson() const {
    json g;
    g["id"] = round_.id;
    g["left_value"] = std::to_string(round_.LValue);
    g["right_value"] = std::to_string(round_.RValue);
    g["left_tile"] = indexText(round_.LTile);
    g["right_tile"] = indexText(round_.RTile);
    g["first_tile"] = indexText(round_.FirstTile);
    g["last_tile"] = indexText(round_.LastTile);
    g["tile_counter"] = round_.TileCount;
    g["left_counter"] = round_.left_counter;
    g["right_counter"] = round_.right_counter;
    g["next_player"] = round_.NextPlayer;
    g["prev_player"] = round_.PrevPlayer ? json(*round_.PrevPlayer) : json(nullptr);
    g["iniTime"] = static_cast<int64_t>(round_.StartTime);
    g["endTime"] = round_.ElapsedTimer;
    g["points"] = *round_.points;
    g["winners"] = *round_.winners;
    g["elapsed_time"] = *round_.elapsed_time;
    g["global_elapsed"] = game_.global_elapsed;
    g["global_winners"] = game_.global_winners;
    g["global_rules"] = game_.global_rules;
    g["global_score"] = game_.global_score;
    g["global_points"] = game_.global_points;
    g["passed_at"] = *round_.passed_at;
    g["tiles"] = *round_.tiles;
    g["teams"] = *round_.teams;
    return g;
}

// --- Reading a client's proposal ---

std::optional<ProposedMove> Table::readMove(int seat, const json& c, bool* same) const {
    *same = false;
    if (!c.is_object() || !c.contains("tiles") || !c["tiles"].is_array() ||
        c["tiles"].size() != 28) {
        *same = false;
        return std::nullopt;
    }
    const json server = gdataJson();
    const json& ct = c["tiles"];
    const json& st = server["tiles"];
    std::vector<int> newly;
    bool stale = false;
    for (int i = 0; i < 28; ++i) {
        const bool cp = ct[i].is_object() && ct[i].value("placed", false) == true;
        const bool sp = st[i]["placed"] == true;
        if (cp && !sp) newly.push_back(i);
        if (sp && !cp) stale = true;
    }
    if (newly.empty() || stale) {
        // Nothing new, or an older state: the client asks for the current one.
        *same = true;
        return std::nullopt;
    }
    if (newly.size() != 1) return std::nullopt;
    const int t = newly[0];
    const Seat& s = seats_[seat];
    if (std::find(s.held.begin(), s.held.end(), t) == s.held.end()) return std::nullopt;

    // Where the client says the tile went, and the state that move makes.
    ProposedMove m;
    m.tile = t;
    json want = server;
    json& wt = want["tiles"];
    const auto& names = dominoTileNames();
    const int a = names[t][0] - '0', b = names[t][2] - '0';
    const json& mine = ct[t];
    if (round_.TileCount == 0) {
        m.leftEnd = true;
        m.leftValue = a;
        m.rightValue = b;
        wt[t]["left_tile"] = -1;
        wt[t]["right_tile"] = -1;
        want["first_tile"] = std::to_string(t);
        want["left_tile"] = std::to_string(t);
        want["right_tile"] = std::to_string(t);
        want["left_value"] = std::to_string(a);
        want["right_value"] = std::to_string(b);
    } else {
        const int leftNb = tileIndexOf(round_.LTile), rightNb = tileIndexOf(round_.RTile);
        const json lt = mine.value("left_tile", json(-2)), rt = mine.value("right_tile", json(-2));
        if (lt == -1 && rt == leftNb)
            m.leftEnd = true;
        else if (rt == -1 && lt == rightNb)
            m.leftEnd = false;
        else
            return std::nullopt;
        const int v = m.leftEnd ? round_.LValue : round_.RValue;
        if (a != v && b != v) return std::nullopt;
        const int outer = a == v ? b : a;
        const int nb = m.leftEnd ? leftNb : rightNb;
        wt[t]["left_tile"] = m.leftEnd ? -1 : nb;
        wt[t]["right_tile"] = m.leftEnd ? nb : -1;
        const char* back = m.leftEnd ? "left_tile" : "right_tile";
        if (wt[nb][back] == -1) wt[nb][back] = t;
        want[m.leftEnd ? "left_tile" : "right_tile"] = std::to_string(t);
        want[m.leftEnd ? "left_value" : "right_value"] = std::to_string(outer);
        m.leftValue = m.leftEnd ? outer : round_.LValue;
        m.rightValue = m.leftEnd ? round_.RValue : outer;
    }
    wt[t]["placed"] = true;
    wt[t]["who"] = s.who.player;
    wt[t]["place_position"] = round_.TileCount + 1;
    want["last_tile"] = std::to_string(t);
    want["tile_counter"] = round_.TileCount + 1;
    want["next_player"] = seats_[(seat + 1) % 4].who.player;

    for (const char* key : {"id", "left_tile", "right_tile", "first_tile", "last_tile",
                            "tile_counter", "left_counter", "right_counter", "next_player", "teams",
                            "passed_at", "winners", "points", "tiles"}) {
        if (!c.contains(key) || c[key] != want[key]) return std::nullopt;
    }
    const bool valuesAsWanted = c.value("left_value", json()) == want["left_value"] &&
                                c.value("right_value", json()) == want["right_value"];
    // The opening tile may lie either way round; the table keeps it smaller half left.
    const bool openingTurned = round_.TileCount == 0 &&
                               c.value("left_value", json()) == want["right_value"] &&
                               c.value("right_value", json()) == want["left_value"];
    if (!valuesAsWanted && !openingTurned) return std::nullopt;
    // The mover's client may or may not have named itself the previous player.
    const json prev = c.value("prev_player", json());
    if (!(prev == server["prev_player"] || prev == s.who.player)) return std::nullopt;
    return m;
}

// --- Messages ---

namespace {

json baseMessage(const std::string& cmd) {
    json c;
    c["cmd"] = cmd;
    c["localstate"] = 0;
    return c;
}

}  // namespace

std::string Table::alertText(const std::string& message, int seat) {
    json c = baseMessage("pAlert");
    c["message"] = message;
    c["utidt"] = setup_.utidt;
    c["table"] = setup_.name;
    if (seat >= 0) {
        c["player"] = seats_[seat].who.player;
        if (seats_[seat].session) c["csrf"] = seats_[seat].session->freshTicket();
    }
    return c.dump(-1, ' ', false, json::error_handler_t::replace);
}

void Table::sendTo(int seat, const std::string& text) {
    if (seat < 0 || seat > 3 || !seats_[seat].session) return;
    seats_[seat].session->send(text);
}

namespace {

json tableMessage(const std::string& cmd, const TableSetup& setup, const std::string& player,
                  SeatSession* session, int watchers) {
    json c = baseMessage(cmd);
    c["player"] = player;
    c["utidt"] = setup.utidt;
    c["table"] = setup.name;
    c["csrf"] = session ? session->freshTicket() : std::string();
    c["rules"] = setup.rulesKey;
    c["customRules"] = setup.rulesKey == "CUSTOM" ? json(setup.rule) : json(nullptr);
    c["rewardSystem"] = setup.rewards;
    c["rewards"] = json::array({setup.rewards});
    c["entry_bet"] = setup.entryBet;
    c["privategame"] = setup.isPrivate;
    c["watchers"] = watchers;
    return c;
}

}  // namespace

void Table::sendJoined(int seat) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    json c = tableMessage("pJoined", setup_, me.who.player, me.session.get(), watcherCount());
    c["team"] = teamOfSeat(seat);
    c["otherteam"] = setup_.teams[(seat + 1) & 1];
    json teams = json::object(), order = json::array(), names = json::array();
    json fullnames = json::object(), colors = json::object(), countries = json::object(),
         pictures = json::object(), stats = json::object();
    for (int team = 0; team < 2; ++team) teams[setup_.teams[team]] = json::array();
    for (int i = 0; i < 4; ++i) {
        const Seat& s = seats_[i];
        names.push_back(s.kind == SeatKind::Empty ? "" : s.who.player);
        if (s.kind == SeatKind::Empty) continue;
        teams[teamOfSeat(i)].push_back(s.who.player);
        order.push_back(s.who.player);
        fullnames[s.who.player] = s.who.fullname;
        colors[s.who.player] = s.who.color;
        countries[s.who.player] = s.who.country;
        pictures[s.who.player] = s.who.picture;
        stats[s.who.player] = s.stats;
    }
    c["data"] = teams;
    c["teams"] = teams;
    c["order"] = order;
    c["names"] = names;
    c["fullnames"] = fullnames;
    c["colors"] = colors;
    c["countries"] = countries;
    c["pictures"] = pictures;
    c["stats"] = stats;
    sendTo(seat, c.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Table::sendJoinedToAll() {
    for (int i = 0; i < 4; ++i)
        if (seats_[i].kind == SeatKind::Human) sendJoined(i);
}

void Table::sendOrder(int seat) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    json c = tableMessage("pOrder", setup_, me.who.player, me.session.get(), watcherCount());
    json order = json::array();
    for (const Seat& s : seats_) order.push_back(s.who.player);
    c["data"] = order;
    c["order"] = order;
    c["team"] = teamOfSeat(seat);
    sendTo(seat, c.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Table::sendHand(int seat, bool noupdate) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    json c = tableMessage("pHand", setup_, me.who.player, me.session.get(), watcherCount());
    // Always the seven tiles dealt: the round state tells which are played.
    c["data"] = me.dealt;
    c["hand"] = me.dealt;
    c["noupdate"] = noupdate;
    c["team"] = teamOfSeat(seat);
    sendTo(seat, c.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Table::sendUpdate(int seat) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    json c = tableMessage("gUpdate", setup_, me.who.player, me.session.get(), watcherCount());
    c["gdata"] = gdataJson();
    c["team"] = teamOfSeat(seat);
    c["tiles_left"] = static_cast<int>(me.held.size());
    sendTo(seat, c.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Table::broadcastUpdate() {
    for (int i = 0; i < 4; ++i)
        if (seats_[i].kind == SeatKind::Human) sendUpdate(i);
    sendWatchUpdate();
}

json Table::allHands() const {
    json P = json::object();
    for (const Seat& s : seats_) {
        domino::Player p;
        p.id = s.who.player;
        p.tiles = s.held;
        p.tiles_left = static_cast<int32_t>(s.held.size());
        P[s.who.player] = p;
    }
    return P;
}

void Table::sendWin(int seat) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    json c = tableMessage("pWin", setup_, me.who.player, me.session.get(), watcherCount());
    c["P"] = allHands();
    domino::Reward r = accounts_.standing(me.who.ddupit);
    r.coins_balance = static_cast<int32_t>(me.roundCoins);
    r.win_game_coins_balance = static_cast<int32_t>(gameOver_ ? me.gameCoins : 0);
    c["reward"] = r;
    c["gdata"] = gdataJson();
    c["team"] = teamOfSeat(seat);
    sendTo(seat, c.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Table::alert(int exceptSeat, const std::string& text, bool watchersToo) {
    for (int i = 0; i < 4; ++i)
        if (i != exceptSeat && seats_[i].kind == SeatKind::Human && seats_[i].session)
            sendTo(i, alertText(text, i));
    if (watchersToo)
        for (const auto& w : watchers_) {
            json c = baseMessage("pAlert");
            c["message"] = text;
            c["utidt"] = setup_.utidt;
            c["csrf"] = w->freshTicket();
            w->send(c.dump(-1, ' ', false, json::error_handler_t::replace));
        }
}

void Table::sendWatchUpdateTo(const std::shared_ptr<SeatSession>& w) {
    json c = tableMessage("gUpdateW", setup_, "", w.get(), watcherCount());
    json order = json::array(), fullnames = json::object(), pictures = json::object();
    for (const Seat& s : seats_) {
        order.push_back(s.who.player);
        fullnames[s.who.player] = s.who.fullname;
        pictures[s.who.player] = s.who.picture;
    }
    c["order"] = order;
    c["fullnames"] = fullnames;
    c["pictures"] = pictures;
    c["gdata"] = gdataJson();
    // The hands only once the round is over: a watcher cannot tell a player
    // what the others hold.
    c["P"] = phase_ == TablePhase::RoundOver ? allHands() : json::object();
    w->send(c.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Table::sendWatchUpdate() {
    for (const auto& w : watchers_) sendWatchUpdateTo(w);
}

// --- The transcript ---

namespace {

std::vector<std::string> tileNames(const std::vector<int>& tiles) {
    std::vector<std::string> out;
    for (int t : tiles) out.push_back(dominoTileNames()[t]);
    return out;
}

}  // namespace

void Table::transcriptGame() {
    std::vector<std::string> players;
    for (const Seat& s : seats_) players.push_back(s.who.player);
    transcriptWriter_.game(gamesPlayed_, setup_.rulesKey, setup_.rule, settings_.computerLevel,
                           players, {setup_.teams[0], setup_.teams[1]});
}

void Table::transcriptDeal() {
    std::vector<std::vector<std::string>> hands;
    for (const Seat& s : seats_) hands.push_back(tileNames(s.dealt));
    transcriptWriter_.deal(gamesPlayed_, roundsPlayed_ + 1, hands);
    transcriptWriter_.lead(gamesPlayed_, roundsPlayed_ + 1, leader_);
}

void Table::transcriptPlay(int seat, int tile, bool leftEnd) {
    transcriptWriter_.play(gamesPlayed_, roundsPlayed_ + 1, seat, dominoTileNames()[tile],
                           leftEnd ? "left" : "right", tileNames(seats_[seat].held),
                           round_.LValue, round_.RValue);
}

void Table::transcriptPass(int seat) {
    transcriptWriter_.pass(gamesPlayed_, roundsPlayed_ + 1, seat, tileNames(seats_[seat].held),
                           round_.LValue, round_.RValue);
}

// The wallet column follows seat 0's player.
void Table::transcriptRound(const domino::RoundOutcome& out, bool blocked, int t0, int t1) {
    transcriptWriter_.round(gamesPlayed_, roundsPlayed_, out.winner,
                            out.lastWinner ? *out.lastWinner : std::string("----"), blocked,
                            out.points, out.winningTeam, t0, t1, seats_[0].ledgerTotal);
}

void Table::transcriptGameOver(const std::string& winnerTeam, bool zapato, int t0, int t1) {
    transcriptWriter_.gameover(gamesPlayed_, winnerTeam, zapato, t0, t1, seats_[0].ledgerTotal);
}

std::string Table::snapshot() const {
    json j;
    j["utidt"] = setup_.utidt;
    j["gdata"] = gdataJson();
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace dominod
