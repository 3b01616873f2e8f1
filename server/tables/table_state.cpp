// The table's lasting copy: everything a restarted server needs to resume a
// table where it stood (seats and their players, hands, the line, counters,
// the score, the rule set, round and game numbers, coins moved, whose turn),
// as JSON and as the MessagePack blob the store keeps after every event.
// Sessions, timers and watchers are not kept: players come back with
// "pReconnect", the clocks start afresh.
#include <algorithm>
#include <cstring>
#include <random>
#include <string_view>

#include "server/tables/table.h"

namespace dominod {

using nlohmann::json;

namespace {

// Format of the blob; a newer one is refused rather than misread.
constexpr int kStateVersion = 1;

// Ten values told apart by position alone: statsOf reads them by the same index and packStats
// writes them in the same order. A value moved or inserted in one of the three without the others
// puts numbers in the wrong fields without any error.
json statsJson(const domino::Stats& s) {
    return json::array({s.played_sessions, s.rounds_won, s.rounds_lost, s.rounds_tie, s.games_won,
                        s.games_lost, s.zapatos_won, s.zapatos_lost, s.games_abandoned,
                        s.average_play_time});
}

domino::Stats statsOf(const json& j) {
    domino::Stats s;
    s.played_sessions = j.at(0);
    s.rounds_won = j.at(1);
    s.rounds_lost = j.at(2);
    s.rounds_tie = j.at(3);
    s.games_won = j.at(4);
    s.games_lost = j.at(5);
    s.zapatos_won = j.at(6);
    s.zapatos_lost = j.at(7);
    s.games_abandoned = j.at(8);
    s.average_play_time = j.at(9);
    return s;
}

json handJson(const domino::Hand& h) {
    return json::array({h.tiles_left, h.playing_at, h.secondary_playing_at, h.can_I_open,
                        h.open_with, h.mano, h.mano_lost, h.tiles, h.forced_tiles});
}

domino::Hand handOf(const json& j) {
    domino::Hand h;
    h.tiles_left = j.at(0);
    j.at(1).get_to(h.playing_at);
    j.at(2).get_to(h.secondary_playing_at);
    h.can_I_open = j.at(3);
    h.open_with = j.at(4);
    h.mano = j.at(5);
    h.mano_lost = j.at(6);
    j.at(7).get_to(h.tiles);
    j.at(8).get_to(h.forced_tiles);
    return h;
}

json whoJson(const SeatIdentity& w) {
    return json::array({w.ddupit, w.player, w.fullname, w.color, w.country, w.picture});
}

SeatIdentity whoOf(const json& j) {
    SeatIdentity w;
    w.ddupit = j.at(0);
    w.player = j.at(1);
    w.fullname = j.at(2);
    w.color = j.at(3);
    w.country = j.at(4);
    w.picture = j.at(5);
    return w;
}

}  // namespace

// Builds the whole tree. loadState and resume look members up by these names and snapshot writes
// the same ones by hand, so a new member has to be added here, in the reader, and in snapshot at
// its sorted place with the map count raised.
json Table::state() const {
    json j;
    j["v"] = kStateVersion;
    json& su = j["setup"];
    su["utidt"] = setup_.utidt;
    su["name"] = setup_.name;
    su["private"] = setup_.isPrivate;
    su["rulesKey"] = setup_.rulesKey;
    su["rule"] = setup_.rule;
    su["teams"] = setup_.teams;
    su["bet"] = setup_.entryBet;
    su["rewards"] = setup_.rewards;

    j["phase"] = static_cast<int>(phase_);
    j["gameOver"] = gameOver_;
    j["betsTaken"] = betsTaken_;
    j["rounds"] = roundsPlayed_;
    j["games"] = gamesPlayed_;
    j["leader"] = leader_;
    j["lastLeader"] = lastLeader_;
    j["lastWinner"] = lastWinnerSeat_;
    j["lastWinnerNone"] = lastWinnerNone;
    j["roundStart"] = roundStart_;
    j["gameStart"] = gameStart_;

    json& seats = j["seats"] = json::array();
    for (const Seat& s : seats_) {
        seats.push_back({{"kind", static_cast<int>(s.kind)},
                         {"who", whoJson(s.who)},
                         {"ready", s.ready},
                         {"refusals", s.refusals},
                         {"cpu", s.computerTookOver},
                         {"gone", s.leftForGood},
                         {"dealt", s.dealt},
                         {"held", s.held},
                         {"hand", handJson(s.hand)},
                         {"stats", statsJson(s.stats)},
                         {"reported", statsJson(s.reported)},
                         {"coins", {s.roundCoins, s.gameCoins, s.ledgerTotal}}});
    }

    json& r = j["round"];
    r["ends"] = {round_.LValue, round_.RValue, round_.LTurns, round_.RTurns};
    r["tiles"] = {round_.LTile, round_.RTile, round_.FirstTile, round_.LastTile};
    r["count"] = round_.TileCount;
    r["next"] = round_.NextPlayer;
    r["prev"] = round_.PrevPlayer;
    r["counters"] = {round_.left_counter, round_.right_counter};
    r["start"] = round_.StartTime;
    r["elapsed"] = round_.ElapsedTimer;
    r["blocked"] = round_.GameBlocked;
    r["lastStarter"] = round_.LastStarter;
    r["lastWinner"] = round_.LastWinner;
    r["lost"] = *round_.LostRounds;
    r["teams"] = *round_.teams;
    r["points"] = *round_.points;
    r["passed"] = *round_.passed_at;
    r["winners"] = *round_.winners;
    r["times"] = *round_.elapsed_time;
    // Only the placed tiles: the others are as a new round has them.
    json& placed = r["placed"] = json::array();
    // Rows start with the tile's index because unplaced ones are skipped: if tiles 3 and 9 lie on
    // the line, there are two rows, starting with 3 and 9, and loadState finds the tiles again by
    // those numbers.
    for (std::size_t i = 0; i < round_.tiles->size(); ++i) {
        const domino::Tile& t = (*round_.tiles)[i];
        if (t.placed)
            placed.push_back(
                {static_cast<int>(i), t.left_tile, t.right_tile, t.who, t.place_position});
    }
    j["order"] = game_.playersOrder;
    j["roundsCount"] = game_.RoundsCount;
    return j;
}

namespace {

// MessagePack written straight from the records, byte for byte what
// json::to_msgpack writes for the same tree (the smallest form of every
// number, a float that a float holds as one, the members of a map in the
// tree's order: sorted by name), so a snapshot reads back as before and
// costs no tree.
class Packer {
  public:
    explicit Packer(std::string& out) : out_(out) {}
    void nil() { byte(0xc0); }
    void boolean(bool b) { byte(b ? 0xc3 : 0xc2); }
    // Picks the shortest form by range, with the unsigned tags for values from zero up: 127 is the
    // single byte 7f, 128 becomes cc 80 and 300 becomes cd 01 2c. A longer form would still
    // decode, but the bytes would no longer match json::to_msgpack.
    void integer(int64_t v) {
        if (v >= 0) {
            const auto u = static_cast<uint64_t>(v);
            if (u < 128)
                byte(static_cast<uint8_t>(u));
            else if (u <= UINT8_MAX)
                big(0xcc, u, 1);
            else if (u <= UINT16_MAX)
                big(0xcd, u, 2);
            else if (u <= UINT32_MAX)
                big(0xce, u, 4);
            else
                big(0xcf, u, 8);
        } else if (v >= -32) {
            // From -32 to -1 the value is its own tag: the low byte of the two's complement, so -1
            // is ff and -32 is e0.
            byte(static_cast<uint8_t>(static_cast<int8_t>(v)));
        } else if (v >= INT8_MIN) {
            // The cast to uint64_t extends the sign and big keeps just the low bytes asked for:
            // -33 gives d0 df.
            big(0xd0, static_cast<uint64_t>(v), 1);
        } else if (v >= INT16_MIN) {
            big(0xd1, static_cast<uint64_t>(v), 2);
        } else if (v >= INT32_MIN) {
            big(0xd2, static_cast<uint64_t>(v), 4);
        } else {
            big(0xd3, static_cast<uint64_t>(v), 8);
        }
    }
    // A float as the tree keeps it (a double), which a float always holds.
    void real(float f) {
        // The bit pattern is copied with memcpy, since reading a float through an integer pointer
        // is undefined behaviour. 1.5 has the bits 3fc00000 and is written as ca 3f c0 00 00.
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        big(0xca, bits, 4);
    }
    // The length counts bytes, not characters, so an accented letter in UTF-8 counts more than
    // once. 31 bytes still fit the one-byte head (bf); 32 need d9 20.
    void text(std::string_view s) {
        const std::size_t n = s.size();
        if (n <= 31)
            byte(static_cast<uint8_t>(0xa0 | n));
        else if (n <= UINT8_MAX)
            big(0xd9, n, 1);
        else if (n <= UINT16_MAX)
            big(0xda, n, 2);
        else
            big(0xdb, n, 4);
        out_.append(s);
    }
    void maybe(const domino::NullableString& s) {
        if (s)
            text(*s);
        else
            nil();
    }
    // The head just announces n: the caller must then write exactly n values, or n pairs of name
    // and value after map, as nothing here counts them. 3 values start with 93, 16 with dc 00 10.
    void array(std::size_t n) { head(n, 0x90, 0xdc, 0xdd); }
    void map(std::size_t n) { head(n, 0x80, 0xde, 0xdf); }
    void ints(const std::vector<int32_t>& v) {
        array(v.size());
        for (int32_t x : v) integer(x);
    }
    void texts(const std::vector<std::string>& v) {
        array(v.size());
        for (const auto& x : v) text(x);
    }
    void raw(std::string_view bytes) { out_.append(bytes); }

  private:
    void byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
    // Writes the lowest `bytes` bytes of v after the tag, most significant first as MessagePack
    // wants: 300 in two bytes shifts by 8 for 01, then by 0 for 2c.
    void big(uint8_t tag, uint64_t v, int bytes) {
        byte(tag);
        for (int i = bytes - 1; i >= 0; --i) byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void head(std::size_t n, uint8_t fix, uint8_t tag16, uint8_t tag32) {
        if (n <= 15)
            byte(static_cast<uint8_t>(fix | n));
        else if (n <= UINT16_MAX)
            big(tag16, n, 2);
        else
            big(tag32, n, 4);
    }
    std::string& out_;
};

// Same ten positions as statsJson: nine integers from the loop and the average time as a float.
// The head goes out first, so the 10 has to follow a change of the list.
void packStats(Packer& p, const domino::Stats& s) {
    p.array(10);
    for (int32_t v : {s.played_sessions, s.rounds_won, s.rounds_lost, s.rounds_tie, s.games_won,
                      s.games_lost, s.zapatos_won, s.zapatos_lost, s.games_abandoned})
        p.integer(v);
    p.real(s.average_play_time);
}

void packHand(Packer& p, const domino::Hand& h) {
    p.array(9);
    p.integer(h.tiles_left);
    for (const auto* at : {&h.playing_at, &h.secondary_playing_at}) {
        p.array(at->size());
        for (const auto& v : *at) p.ints(v);
    }
    p.boolean(h.can_I_open);
    p.integer(h.open_with);
    p.boolean(h.mano);
    p.boolean(h.mano_lost);
    p.ints(h.tiles);
    p.ints(h.forced_tiles);
}

// A map keyed by text, its members in the tree's order (sorted by name),
// whatever order the record keeps them in.
template <class Map, class Value>
void packSorted(Packer& p, const Map& m, Value value) {
    // Sorts pointers to the entries rather than copies, so the map must not change while `value`
    // runs. Names compare byte by byte, as in the json tree's own map.
    std::vector<const typename Map::value_type*> entries;
    entries.reserve(m.size());
    for (const auto& e : m) entries.push_back(&e);
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    // A name given twice keeps one member in the tree.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto* a, const auto* b) { return a->first == b->first; }),
                  entries.end());
    // Counted after the duplicates are gone, as the head must agree with the members written
    // below.
    p.map(entries.size());
    for (const auto* e : entries) {
        p.text(e->first);
        value(e->second);
    }
}

}  // namespace

// Writes the tree of state() directly, members in byte order of their names: capitals come before
// small letters, so "gameOver" and "gameStart" precede "games". resume reads the result back by
// name. The method is const yet fills setupBytes_ on its first call.
std::string Table::snapshot() const {
    // The setup never changes: its bytes are made once.
    if (setupBytes_.empty()) {
        // The one time the full tree is built here: its "setup" branch is packed by the library
        // and the rest is thrown away. Later calls find setupBytes_ filled, since even an empty
        // map packs to one byte.
        const std::vector<std::uint8_t> b = json::to_msgpack(state()["setup"]);
        setupBytes_.assign(b.begin(), b.end());
    }
    std::string out;
    out.reserve(setupBytes_.size() + 2048);
    Packer p(out);
    // The members in the tree's order.
    p.map(17);
    p.text("betsTaken");
    p.boolean(betsTaken_);
    p.text("gameOver");
    p.boolean(gameOver_);
    p.text("gameStart");
    p.integer(gameStart_);
    p.text("games");
    p.integer(gamesPlayed_);
    p.text("lastLeader");
    p.integer(lastLeader_);
    p.text("lastWinner");
    p.integer(lastWinnerSeat_);
    p.text("lastWinnerNone");
    p.boolean(lastWinnerNone);
    p.text("leader");
    p.integer(leader_);
    p.text("order");
    p.texts(game_.playersOrder);
    p.text("phase");
    p.integer(static_cast<int>(phase_));

    p.text("round");
    // Eighteen members, "blocked" to "winners". With a wrong count the reader would take
    // "roundStart" for part of the round, or end the round too early.
    p.map(18);
    p.text("blocked");
    p.boolean(round_.GameBlocked);
    p.text("count");
    p.integer(round_.TileCount);
    p.text("counters");
    p.array(2);
    p.integer(round_.left_counter);
    p.integer(round_.right_counter);
    p.text("elapsed");
    p.integer(round_.ElapsedTimer);
    p.text("ends");
    p.array(4);
    for (int32_t v : {round_.LValue, round_.RValue, round_.LTurns, round_.RTurns}) p.integer(v);
    p.text("lastStarter");
    p.maybe(round_.LastStarter);
    p.text("lastWinner");
    p.maybe(round_.LastWinner);
    p.text("lost");
    p.array(round_.LostRounds->size());
    for (const domino::Loosers& l : *round_.LostRounds) {
        // These names are the ones the json conversion of Loosers has to read back; "ElapsedTime"
        // goes first because a capital sorts before small letters.
        p.map(3);
        p.text("ElapsedTime");
        p.text(l.ElapsedTime);
        p.text("points");
        p.integer(l.points);
        p.text("team");
        p.text(l.team);
    }
    p.text("next");
    p.text(round_.NextPlayer);
    p.text("passed");
    packSorted(p, *round_.passed_at, [&](const std::vector<int32_t>& v) { p.ints(v); });
    p.text("placed");
    {
        // The array head needs the count before the first row, hence two passes over the tiles;
        // `placed` adds 1 when true. With 28 tiles and 3 placed, n is 3 and the second pass skips
        // the other 25.
        std::size_t n = 0;
        for (const domino::Tile& t : *round_.tiles) n += t.placed;
        p.array(n);
        for (std::size_t i = 0; i < round_.tiles->size(); ++i) {
            const domino::Tile& t = (*round_.tiles)[i];
            if (!t.placed) continue;
            p.array(5);
            p.integer(static_cast<int64_t>(i));
            p.integer(t.left_tile);
            p.integer(t.right_tile);
            p.text(t.who);
            p.integer(t.place_position);
        }
    }
    p.text("points");
    packSorted(p, *round_.points, [&](const std::vector<int32_t>& v) { p.ints(v); });
    p.text("prev");
    p.maybe(round_.PrevPlayer);
    p.text("start");
    p.real(round_.StartTime);
    p.text("teams");
    packSorted(p, *round_.teams, [&](const std::vector<std::string>& v) { p.texts(v); });
    p.text("tiles");
    p.texts({round_.LTile, round_.RTile, round_.FirstTile, round_.LastTile});
    p.text("times");
    p.texts(*round_.elapsed_time);
    p.text("winners");
    p.texts(*round_.winners);

    p.text("roundStart");
    p.integer(roundStart_);
    p.text("rounds");
    p.integer(roundsPlayed_);
    p.text("roundsCount");
    p.integer(game_.RoundsCount);

    p.text("seats");
    p.array(seats_.size());
    for (const Seat& s : seats_) {
        p.map(12);
        p.text("coins");
        p.array(3);
        p.integer(s.roundCoins);
        p.integer(s.gameCoins);
        p.integer(s.ledgerTotal);
        p.text("cpu");
        p.boolean(s.computerTookOver);
        p.text("dealt");
        p.ints(s.dealt);
        p.text("gone");
        p.boolean(s.leftForGood);
        p.text("hand");
        packHand(p, s.hand);
        p.text("held");
        p.ints(s.held);
        p.text("kind");
        p.integer(static_cast<int>(s.kind));
        p.text("ready");
        p.boolean(s.ready);
        p.text("refusals");
        p.integer(s.refusals);
        p.text("reported");
        packStats(p, s.reported);
        p.text("stats");
        packStats(p, s.stats);
        p.text("who");
        p.texts({s.who.ddupit, s.who.player, s.who.fullname, s.who.color, s.who.country,
                 s.who.picture});
    }
    p.text("setup");
    p.raw(setupBytes_);
    p.text("v");
    p.integer(kStateVersion);
    return out;
}

// Fills a table that resume has just built from the setup. A missing member or a wrong type throws
// halfway and leaves the table partly loaded, so the caller must drop it then, as resume does. "v"
// and "setup" are read by resume before this.
void Table::loadState(const json& j) {
    phase_ = static_cast<TablePhase>(j.at("phase").get<int>());
    gameOver_ = j.at("gameOver");
    betsTaken_ = j.at("betsTaken");
    roundsPlayed_ = j.at("rounds");
    gamesPlayed_ = j.at("games");
    leader_ = j.at("leader");
    lastLeader_ = j.at("lastLeader");
    lastWinnerSeat_ = j.at("lastWinner");
    lastWinnerNone = j.at("lastWinnerNone");
    roundStart_ = j.at("roundStart");
    gameStart_ = j.at("gameStart");

    const json& seats = j.at("seats");
    for (int i = 0; i < 4; ++i) {
        const json& js = seats.at(i);
        Seat& s = seats_[i];
        // Starts from a default seat, so members the blob does not carry hold their initial values
        // and not those the constructor gave.
        s = Seat{};
        const int kind = js.at("kind");
        if (kind < 0 || kind > 2) throw std::runtime_error("a seat of no known kind");
        s.kind = static_cast<SeatKind>(kind);
        s.who = whoOf(js.at("who"));
        s.ready = js.at("ready");
        s.refusals = js.at("refusals");
        s.computerTookOver = js.at("cpu");
        s.leftForGood = js.at("gone");
        js.at("dealt").get_to(s.dealt);
        js.at("held").get_to(s.held);
        // Tiles are numbered 0 to 27, the 28 pieces of a double-six set (7 * 8 / 2).
        for (int t : s.dealt)
            if (t < 0 || t > 27) throw std::runtime_error("a tile out of the set");
        s.hand = handOf(js.at("hand"));
        s.stats = statsOf(js.at("stats"));
        s.reported = statsOf(js.at("reported"));
        const json& coins = js.at("coins");
        s.roundCoins = coins.at(0);
        s.gameCoins = coins.at(1);
        s.ledgerTotal = coins.at(2);
        // game_ keeps its own list of players by seat; the blob has no copy of it, so it is
        // rebuilt here from the identities.
        game_.players[i] = s.who.player;
    }

    const json& r = j.at("round");
    // Resets before the fields are read, because the blob says nothing of unplaced tiles and the
    // rows below just mark those on the line.
    round_.reset(domino::dominoTileNames());
    round_.LValue = r.at("ends").at(0);
    round_.RValue = r.at("ends").at(1);
    round_.LTurns = r.at("ends").at(2);
    round_.RTurns = r.at("ends").at(3);
    round_.LTile = r.at("tiles").at(0);
    round_.RTile = r.at("tiles").at(1);
    round_.FirstTile = r.at("tiles").at(2);
    round_.LastTile = r.at("tiles").at(3);
    round_.TileCount = r.at("count");
    round_.NextPlayer = r.at("next");
    round_.PrevPlayer = r.at("prev").get<domino::NullableString>();
    round_.left_counter = r.at("counters").at(0);
    round_.right_counter = r.at("counters").at(1);
    round_.StartTime = r.at("start");
    round_.ElapsedTimer = r.at("elapsed");
    round_.GameBlocked = r.at("blocked");
    round_.LastStarter = r.at("lastStarter").get<domino::NullableString>();
    round_.LastWinner = r.at("lastWinner").get<domino::NullableString>();
    *round_.LostRounds = r.at("lost").get<std::vector<domino::Loosers>>();
    *round_.teams = r.at("teams").get<domino::TeamMembers>();
    *round_.points = r.at("points").get<domino::TeamPoints>();
    *round_.passed_at = r.at("passed").get<domino::PassRecord>();
    *round_.winners = r.at("winners").get<std::vector<std::string>>();
    *round_.elapsed_time = r.at("times").get<std::vector<std::string>>();
    // A row is index, left, right, who and position, the order state() and snapshot write. The
    // index is checked before use, since operator[] does not check it.
    for (const json& p : r.at("placed")) {
        const int i = p.at(0);
        if (i < 0 || i >= static_cast<int>(round_.tiles->size()))
            throw std::runtime_error("a placed tile out of the set");
        domino::Tile& t = (*round_.tiles)[i];
        t.placed = true;
        t.left_tile = p.at(1);
        t.right_tile = p.at(2);
        t.who = p.at(3);
        t.place_position = p.at(4);
    }
    game_.playersOrder = j.at("order").get<std::vector<std::string>>();
    game_.RoundsCount = j.at("roundsCount");
}

// Rebuilds a table in a fixed order: check the format, read the setup the constructor needs,
// construct, load the state, then start the clocks. Any std::exception on the way ends in a null
// result with its text in `error`, and the half-built table is destroyed with its unique_ptr.
std::unique_ptr<Table> Table::resume(const std::string& snapshot, TableSettings settings,
                                     TableClock& clock, TableAccounts& accounts, Defer defer,
                                     std::string* error) {
    try {
        // Throws on bytes cut short and on bytes left over after the value.
        const json j = json::from_msgpack(snapshot);
        if (j.at("v").get<int>() != kStateVersion)
            throw std::runtime_error("a state of format " + j.at("v").dump());
        const json& su = j.at("setup");
        TableSetup setup;
        setup.utidt = su.at("utidt");
        setup.name = su.at("name");
        setup.isPrivate = su.at("private");
        setup.rulesKey = su.at("rulesKey");
        setup.rule = su.at("rule").get<domino::Rule>();
        setup.teams = su.at("teams").get<std::array<std::string, 2>>();
        setup.entryBet = su.at("bet");
        setup.rewards = su.at("rewards").get<domino::RewardSystem>();
        auto t = std::make_unique<Table>(std::move(setup), std::move(settings), clock, accounts,
                                         std::move(defer));
        t->loadState(j);
        // The players are away until they reconnect; each has the grace
        // period, as after a drop, and the turn clock runs for whoever moves.
        for (int i = 0; i < 4; ++i)
            if (t->seats_[i].kind == SeatKind::Human) t->startGrace(i);
        // Comes after loadState, which sets the seats and the phase; started earlier, the clock
        // would run for the state the constructor left.
        t->scheduleTurn();
        // A blob taken between two games needs the wait for the next one started again, as its
        // timer did not survive.
        if (t->gameOver_ && t->phase_ == TablePhase::RoundOver) t->waitForNextGame();
        t->log("resumed: game " + std::to_string(t->gamesPlayed_) + ", round " +
               std::to_string(t->roundsPlayed_ + 1) + ", " + std::to_string(t->round_.TileCount) +
               " tiles on the line");
        return t;
    } catch (const std::exception& e) {
        // what() belongs to the exception, which ends with this block, so the text is copied; a
        // caller that wants no reason passes null.
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace dominod
