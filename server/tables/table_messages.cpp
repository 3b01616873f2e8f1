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

domino::Gdata Table::gdata() const {
    return domino::G2Container(round_, game_);
}

std::string Table::stateText() const {
    std::string out;
    out.reserve(6144);
    domino::appendWire(out, gdata());
    return out;
}

// --- Reading a client's proposal ---

namespace {

bool sameTile(const domino::Tile& a, const domino::Tile& b) {
    return a.id == b.id && a.left_value == b.left_value && a.right_value == b.right_value &&
           a.left_tile == b.left_tile && a.right_tile == b.right_tile && a.placed == b.placed &&
           a.who == b.who && a.place_position == b.place_position;
}

// The same entries in whatever order they came: a client's JSON reader need
// not keep the order of the members it was sent.
template <class Map>
bool sameEntries(const Map& a, const Map& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        auto it = b.find(k);
        if (it == b.end() || it->second != v) return false;
    }
    return true;
}

}  // namespace

// The proposal is read into the round-state record and compared with the
// table's own records: the members a move changes against what this move
// makes of them, every other member against the table's as it stands.
std::optional<ProposedMove> Table::readMove(int seat, const std::optional<domino::Gdata>& received,
                                            bool* same) const {
    *same = false;
    if (!received) return std::nullopt;
    const domino::Gdata& c = *received;
    if (!c.tiles || c.tiles->size() != 28) return std::nullopt;
    const domino::TileList& ct = *c.tiles;
    const domino::TileList& st = *round_.tiles;
    if (st.size() != 28) return std::nullopt;
    std::vector<int> newly;
    bool stale = false;
    for (int i = 0; i < 28; ++i) {
        const bool cp = ct[i].placed, sp = st[i].placed;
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

    // Where the client says the tile went, and the members that move makes.
    ProposedMove m;
    m.tile = t;
    const auto& names = dominoTileNames();
    const int a = names[t][0] - '0', b = names[t][2] - '0';
    const domino::Tile& mine = ct[t];
    domino::Tile placed = st[t];
    int nb = -1;  // the neighbour the tile lies against
    const char* nbSide = nullptr;
    std::string wantLeftTile = std::to_string(tileIndexOf(round_.LTile));
    std::string wantRightTile = std::to_string(tileIndexOf(round_.RTile));
    std::string wantFirstTile = std::to_string(tileIndexOf(round_.FirstTile));
    std::string wantLeftValue = std::to_string(round_.LValue);
    std::string wantRightValue = std::to_string(round_.RValue);
    if (round_.TileCount == 0) {
        m.leftEnd = true;
        m.leftValue = a;
        m.rightValue = b;
        placed.left_tile = placed.right_tile = -1;
        wantFirstTile = wantLeftTile = wantRightTile = std::to_string(t);
        wantLeftValue = std::to_string(a);
        wantRightValue = std::to_string(b);
    } else {
        const int leftNb = tileIndexOf(round_.LTile), rightNb = tileIndexOf(round_.RTile);
        if (mine.left_tile == -1 && mine.right_tile == leftNb)
            m.leftEnd = true;
        else if (mine.right_tile == -1 && mine.left_tile == rightNb)
            m.leftEnd = false;
        else
            return std::nullopt;
        const int v = m.leftEnd ? round_.LValue : round_.RValue;
        if (a != v && b != v) return std::nullopt;
        const int outer = a == v ? b : a;
        nb = m.leftEnd ? leftNb : rightNb;
        placed.left_tile = m.leftEnd ? -1 : nb;
        placed.right_tile = m.leftEnd ? nb : -1;
        nbSide = m.leftEnd ? "left" : "right";
        (m.leftEnd ? wantLeftTile : wantRightTile) = std::to_string(t);
        (m.leftEnd ? wantLeftValue : wantRightValue) = std::to_string(outer);
        m.leftValue = m.leftEnd ? outer : round_.LValue;
        m.rightValue = m.leftEnd ? round_.RValue : outer;
    }
    placed.placed = true;
    placed.who = s.who.player;
    placed.place_position = round_.TileCount + 1;

    if (c.id != round_.id || c.left_tile != wantLeftTile || c.right_tile != wantRightTile ||
        c.first_tile != wantFirstTile || c.last_tile != std::to_string(t) ||
        c.tile_counter != round_.TileCount + 1 || c.left_counter != round_.left_counter ||
        c.right_counter != round_.right_counter ||
        c.next_player != seats_[(seat + 1) % 4].who.player ||
        !sameEntries(c.teams, *round_.teams) || c.passed_at != *round_.passed_at ||
        c.winners != *round_.winners || !sameEntries(c.points, *round_.points))
        return std::nullopt;
    for (int i = 0; i < 28; ++i) {
        if (i == t) {
            if (!sameTile(ct[i], placed)) return std::nullopt;
            continue;
        }
        if (i != nb) {
            if (!sameTile(ct[i], st[i])) return std::nullopt;
            continue;
        }
        // The neighbour points back at the new tile on the side it takes.
        domino::Tile back = st[i];
        int32_t& link = nbSide[0] == 'l' ? back.left_tile : back.right_tile;
        if (link == -1) link = t;
        if (!sameTile(ct[i], back)) return std::nullopt;
    }
    const bool valuesAsWanted = c.left_value == wantLeftValue && c.right_value == wantRightValue;
    // The opening tile may lie either way round; the table keeps it smaller half left.
    const bool openingTurned =
        round_.TileCount == 0 && c.left_value == wantRightValue && c.right_value == wantLeftValue;
    if (!valuesAsWanted && !openingTurned) return std::nullopt;
    // The mover's client may or may not have named itself the previous player.
    if (!(c.prev_player == round_.PrevPlayer || c.prev_player == s.who.player)) return std::nullopt;
    return m;
}

// --- Messages ---

namespace {

// The text Container::write gives, written without a tree.
std::string text(const domino::Container& c) {
    std::string out;
    out.reserve(4096);
    domino::appendWire(out, c);
    return out;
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

namespace {

// A name as a JSON text, written as the records write it.
void appendQuoted(std::string& out, const std::string& s) {
    bool plain = true;
    for (unsigned char ch : s)
        if (ch < 0x20 || ch >= 0x7f || ch == '"' || ch == '\\') plain = false;
    if (plain) {
        out += '"';
        out += s;
        out += '"';
    } else {
        out += domino::dumpCompact(domino::Json(s));
    }
}

}  // namespace

// A seat's "gUpdate" around the round state's text: the state is the same
// for every seat, so it is written once per change, not once per seat, and
// the seats' frames share it rather than each holding a copy. The rest of
// the envelope is the same for every update of the table but for the
// addressee's name, team, ticket and tiles and the number of watchers: it
// is written once, cut around those, and the pieces are joined per frame.
SharedFrame Table::updateText(int seat, const std::shared_ptr<const std::string>& state) {
    const Seat& me = seats_[seat];
    if (!updatePieces_) {
        domino::Container c = tableMessage("gUpdate", setup_, "", nullptr, 0);
        c.gdata.reset();
        const std::string text = c.write();
        // Members are written in their fixed order, and a quote inside a
        // text is escaped, so each of these is the member itself.
        static constexpr std::string_view kHoles[] = {"\"player\":\"\"", "\"team\":\"\"",
                                                      "\"csrf\":\"\"",   "\"tiles_left\":0",
                                                      "\"watchers\":0",  "\"gdata\":null"};
        auto pieces = std::make_unique<UpdatePieces>();
        std::size_t from = 0;
        bool whole = true;
        for (std::size_t i = 0; i < std::size(kHoles) && whole; ++i) {
            const std::string_view hole = kHoles[i];
            const std::size_t at = text.find(hole, from);
            const std::size_t value = hole.find(':') + 1;
            whole = at != std::string::npos;
            if (whole) pieces->head[i] = text.substr(from, at + value - from);
            from = at + hole.size();
        }
        if (whole) {
            pieces->tail = std::make_shared<const std::string>(text.substr(from));
            updatePieces_ = std::move(pieces);
        }
    }
    if (!updatePieces_) {
        domino::Container c =
            tableMessage("gUpdate", setup_, me.who.player, me.session.get(), watcherCount());
        c.team = teamOfSeat(seat);
        c.tiles_left = static_cast<int32_t>(me.held.size());
        c.gdata = gdata();
        return SharedFrame{c.write(), nullptr, nullptr};
    }
    const auto& p = updatePieces_->head;
    std::string head;
    head.reserve(p[0].size() + p[1].size() + p[2].size() + p[3].size() + p[4].size() + p[5].size() +
                 160);
    head += p[0];
    appendQuoted(head, me.who.player);
    head += p[1];
    appendQuoted(head, teamOfSeat(seat));
    head += p[2];
    appendQuoted(head, me.session ? me.session->freshTicket() : std::string());
    head += p[3];
    head += std::to_string(me.held.size());
    head += p[4];
    head += std::to_string(watcherCount());
    head += p[5];
    return SharedFrame{std::move(head), state, updatePieces_->tail};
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
                            out.points, out.hasWinner ? out.winningTeam : std::string(), t0, t1,
                            seats_[0].ledgerTotal);
}

void Table::transcriptGameOver(const std::string& winnerTeam, bool zapato, int t0, int t1) {
    transcriptWriter_.gameover(gamesPlayed_, winnerTeam, zapato, t0, t1, seats_[0].ledgerTotal);
}

}  // namespace dominod
