// What a table sends and how it reads a client's round state.
#include <algorithm>

#include "game/round_scoring.h"
#include "net/wire/container.h"
#include "net/wire/round_mapping.h"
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

}  // namespace

namespace {

// A round state in a form that compares member by member whatever order its
// maps arrived in.
json plain(const domino::Gdata& g) {
    return json(domino::toWire(g));
}

}  // namespace

domino::Gdata Table::gdata() const {
    return domino::G2Container(round_, game_);
}

std::string Table::stateText() const {
    return domino::dumpCompact(domino::toWire(gdata()));
}

json Table::gdataJson() const {
    return plain(gdata());
}

// --- Reading a client's proposal ---

std::optional<ProposedMove> Table::readMove(int seat, const domino::Json& received,
                                            bool* same) const {
    *same = false;
    domino::Gdata proposed;
    if (!domino::fromWire(received, proposed)) return std::nullopt;
    const json c = plain(proposed);
    if (!c.is_object() || !c.contains("tiles") || !c["tiles"].is_array() ||
        c["tiles"].size() != 28) {
        *same = false;
        return std::nullopt;
    }
    // The server's own state, turned into the state this move makes below
    // (the tiles' placement is read before any of it changes).
    json want = gdataJson();
    const json& ct = c["tiles"];
    const json& st = want.at("tiles");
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
    if (!(prev == want.value("prev_player", json()) || prev == s.who.player)) return std::nullopt;
    return m;
}

// --- Messages ---

namespace {

std::string text(const domino::Container& c) {
    return c.write();
}

// A message of this table to one addressee: a fresh ticket, the table and
// its rules, and the members every message of a seated game carries.
domino::Container tableMessage(const std::string& cmd, const TableSetup& setup,
                               const std::string& player, SeatSession* session, int watchers) {
    domino::Container c;
    c.reset();
    c.cmd = cmd;
    c.player = player;
    c.utidt = setup.utidt;
    c.table = setup.name;
    c.csrf = session ? session->freshTicket() : std::string();
    c.rules = setup.rulesKey;
    if (setup.rulesKey == "CUSTOM") c.customRules = setup.rule;
    c.rewardSystem = setup.rewards;
    c.rewards = std::vector<domino::RewardSystem>{setup.rewards};
    c.entry_bet = setup.entryBet;
    c.privategame = setup.isPrivate;
    c.watchers = watchers;
    return c;
}

// The text of a message whose main content travels under "data".
std::string withData(const domino::Container& c, domino::Json data) {
    domino::Json j = domino::toWire(c);
    j["data"] = std::move(data);
    return domino::dumpCompact(j);
}

}  // namespace

std::string Table::alertText(const std::string& message, int seat) {
    const bool seated = seat >= 0 && seat < 4;
    domino::Container c =
        tableMessage("pAlert", setup_, seated ? seats_[seat].who.player : std::string(),
                     seated ? seats_[seat].session.get() : nullptr, watcherCount());
    c.message = message;
    return text(c);
}

std::string Table::talkText(int to, int from, const std::string& message) {
    domino::Container c = tableMessage("pTalk", setup_, seats_[to].who.player,
                                       seats_[to].session.get(), watcherCount());
    c.who = seats_[from].who.player;
    c.message = message;
    return text(c);
}

void Table::sendTo(int seat, std::string msg) {
    if (seat < 0 || seat > 3 || !seats_[seat].session) return;
    deliver(seats_[seat].session, std::move(msg));
}

void Table::sendTo(int seat, SharedFrame frame) {
    if (seat < 0 || seat > 3 || !seats_[seat].session) return;
    deliver(seats_[seat].session, std::move(frame));
}

void Table::sendJoined(int seat) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    domino::Container c =
        tableMessage("pJoined", setup_, me.who.player, me.session.get(), watcherCount());
    c.team = teamOfSeat(seat);
    c.otherteam = setup_.teams[(seat + 1) & 1];
    std::vector<domino::NullableString> names;
    std::vector<std::string> order;
    for (int team = 0; team < 2; ++team) c.teams[setup_.teams[team]];
    for (int i = 0; i < 4; ++i) {
        const Seat& s = seats_[i];
        names.push_back(s.kind == SeatKind::Empty ? std::string() : s.who.player);
        if (s.kind == SeatKind::Empty) continue;
        c.teams[teamOfSeat(i)].push_back(s.who.player);
        order.push_back(s.who.player);
        c.fullnames[s.who.player] = s.who.fullname;
        c.colors[s.who.player] = s.who.color;
        c.countries[s.who.player] = s.who.country;
        c.pictures[s.who.player] = s.who.picture;
        c.stats[s.who.player] = s.stats;
    }
    c.names = names;
    c.order = order;
    sendTo(seat, withData(c, domino::toWire(c.teams)));
}

void Table::sendJoinedToAll() {
    for (int i = 0; i < 4; ++i)
        if (seats_[i].kind == SeatKind::Human) sendJoined(i);
}

void Table::sendOrder(int seat) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    domino::Container c =
        tableMessage("pOrder", setup_, me.who.player, me.session.get(), watcherCount());
    std::vector<std::string> order;
    for (const Seat& s : seats_) order.push_back(s.who.player);
    c.order = order;
    c.team = teamOfSeat(seat);
    sendTo(seat, withData(c, domino::toWire(order)));
}

void Table::sendHand(int seat, bool noupdate) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    domino::Container c =
        tableMessage("pHand", setup_, me.who.player, me.session.get(), watcherCount());
    // Always the seven tiles dealt: the round state tells which are played.
    c.hand = std::vector<int32_t>(me.dealt.begin(), me.dealt.end());
    c.noupdate = noupdate;
    c.team = teamOfSeat(seat);
    sendTo(seat, withData(c, domino::toWire(*c.hand)));
}

// A seat's "gUpdate" around the round state's text: the state is the same
// for every seat, so it is written once per change, not once per seat, and
// the seats' frames share it rather than each holding a copy.
SharedFrame Table::updateText(int seat, const std::shared_ptr<const std::string>& state) {
    const Seat& me = seats_[seat];
    domino::Container c =
        tableMessage("gUpdate", setup_, me.who.player, me.session.get(), watcherCount());
    c.team = teamOfSeat(seat);
    c.tiles_left = static_cast<int32_t>(me.held.size());
    c.gdata.reset();
    std::string out = c.write();
    // Members are written in their fixed order, and a quote inside a text is
    // escaped, so this is the member itself.
    static const std::string kEmpty = ",\"gdata\":null,";
    const auto at = out.rfind(kEmpty);
    if (at == std::string::npos) {
        c.gdata = gdata();
        return SharedFrame{c.write(), nullptr, {}};
    }
    const std::size_t from = at + kEmpty.size() - 5;
    std::string tail = out.substr(from + 4);
    out.resize(from);
    return SharedFrame{std::move(out), state, std::move(tail)};
}

void Table::sendUpdate(int seat) {
    if (!seats_[seat].session) return;
    sendTo(seat, updateText(seat, std::make_shared<const std::string>(stateText())));
}

void Table::broadcastUpdate() {
    const auto state = std::make_shared<const std::string>(stateText());
    for (int i = 0; i < 4; ++i)
        if (seats_[i].kind == SeatKind::Human && seats_[i].session) sendTo(i, updateText(i, state));
    sendWatchUpdate();
}

domino::PlayerRecords Table::allHands() const {
    domino::PlayerRecords P;
    for (const Seat& s : seats_) {
        domino::Player& p = P[s.who.player];
        p.id = s.who.player;
        p.tiles = s.held;
        p.tiles_left = static_cast<int32_t>(s.held.size());
    }
    return P;
}

void Table::sendWin(int seat) {
    const Seat& me = seats_[seat];
    if (!me.session) return;
    domino::Container c =
        tableMessage("pWin", setup_, me.who.player, me.session.get(), watcherCount());
    c.P = allHands();
    domino::Reward r = accounts_.standing(me.who.ddupit);
    r.coins_balance = static_cast<int32_t>(me.roundCoins);
    r.win_game_coins_balance = static_cast<int32_t>(gameOver_ ? me.gameCoins : 0);
    c.reward = r;
    c.gdata = gdata();
    c.team = teamOfSeat(seat);
    sendTo(seat, text(c));
}

void Table::alert(int exceptSeat, const std::string& message, bool watchersToo) {
    for (int i = 0; i < 4; ++i)
        if (i != exceptSeat && seats_[i].kind == SeatKind::Human && seats_[i].session)
            sendTo(i, alertText(message, i));
    if (!watchersToo) return;
    for (const auto& w : watchers_) {
        domino::Container c = tableMessage("pAlert", setup_, "", w.get(), watcherCount());
        c.message = message;
        deliver(w, text(c));
    }
}

void Table::sendWatchUpdateTo(const std::shared_ptr<SeatSession>& w) {
    domino::Container c = tableMessage("gUpdateW", setup_, "", w.get(), watcherCount());
    std::vector<std::string> order;
    for (const Seat& s : seats_) {
        order.push_back(s.who.player);
        c.fullnames[s.who.player] = s.who.fullname;
        c.pictures[s.who.player] = s.who.picture;
    }
    c.order = order;
    c.gdata = gdata();
    // The hands only once the round is over: a watcher cannot tell a player
    // what the others hold.
    if (phase_ == TablePhase::RoundOver) c.P = allHands();
    deliver(w, text(c));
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
    // Every computer seat of a table plays at the same level.
    const int levels[2] = {settings_.computerLevel, settings_.computerLevel};
    transcriptWriter_.game(gamesPlayed_, setup_.rulesKey, setup_.rule, levels, players,
                           {setup_.teams[0], setup_.teams[1]});
}

void Table::transcriptDeal() {
    std::vector<std::vector<std::string>> hands;
    for (const Seat& s : seats_) hands.push_back(tileNames(s.dealt));
    transcriptWriter_.deal(gamesPlayed_, roundsPlayed_ + 1, hands);
    transcriptWriter_.lead(gamesPlayed_, roundsPlayed_ + 1, leader_);
}

void Table::transcriptPlay(int seat, int tile, bool leftEnd) {
    transcriptWriter_.play(gamesPlayed_, roundsPlayed_ + 1, seat, dominoTileNames()[tile],
                           leftEnd ? "left" : "right", tileNames(seats_[seat].held), round_.LValue,
                           round_.RValue);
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

}  // namespace dominod
