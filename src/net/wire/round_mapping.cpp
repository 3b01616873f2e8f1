/*
 * Turns a received game state into the round and game records, and those records back into a state
 * to send. The raw JSON passes checkGdata first, and only a result of 0 lets Container2G compare
 * the state with the held one and copy it. That copy dereferences optional members and parses
 * decimals without testing them again, so a check dropped from checkGdata takes away what the copy
 * relies on. End tiles travel as indexes written as text but live in the records as names; both
 * directions convert through the domino list, whose order must therefore agree on both sides.
 */
#include "net/wire/round_mapping.h"

#include <algorithm>
#include <initializer_list>

namespace domino {

namespace {

bool contains(const std::vector<std::string>& names, const std::string& s) {
    return std::find(names.begin(), names.end(), s) != names.end();
}

// low <= the decimal text < high.
bool decimalIn(const Json* j, int32_t low, int32_t high) {
    // decimalOf gives nothing for a missing member, a value that is not text or trailing
    // characters, so "5x" and the bare number 5 fail alike. With low 0 and high 7 the texts "0" to
    // "6" pass.
    auto v = decimalOf(j);
    return v && *v >= low && *v < high;
}

// The same half-open range for members read as a 32-bit integer; a missing member arrives as null
// and fails.
bool intIn(const Json* j, int32_t low, int32_t high) {
    auto v = int32Of(j);
    return v && *v >= low && *v < high;
}

// The type test must come first, since get_ref throws on a value that is not a string.
bool textIs(const Json* j, std::string_view s) {
    return isText(j) && j->get_ref<const std::string&>() == s;
}

bool isListOfTextLists(const Json* j) {
    if (!isList(j)) return false;
    for (const auto& e : *j)
        if (!isTextList(&e)) return false;
    return true;
}

// Every member of a score line present with its type.
bool isScoreEntry(const Json& e) {
    if (!e.is_object()) return false;
    for (const char* t : {"rules", "winner", "team0", "team1", "time"})
        if (!isText(member(e, t))) return false;
    for (const char* n : {"points", "rounds", "points0", "points1"})
        if (!isInt32(member(e, n))) return false;
    return true;
}

// A map of points per team: `entriesCode` when it holds too many (or, for a
// finished game, neither 0 nor 2) entries, `listsCode` when an entry is not a
// list of integers as long as each of `lengths`.
int32_t checkPointsMap(const Json& m, bool zeroOrTwo, std::initializer_list<std::size_t> lengths,
                       int32_t entriesCode, int32_t listsCode) {
    // A finished game with a single team gets entriesCode, while the running game may have 0, 1 or
    // 2 teams. An empty map passes without any length being compared.
    if (zeroOrTwo ? (m.size() != 0 && m.size() != 2) : m.size() > 2) return entriesCode;
    for (const auto& [k, v] : m.items()) {
        (void)k;
        if (!isIntList(&v)) return listsCode;
        // Given two lengths, a list has to match both: 3 winners with 2 times are refused as soon
        // as the map holds one team.
        for (std::size_t n : lengths)
            if (v.size() != n) return listsCode;
    }
    return 0;
}

// "3:5" gives "3" and "5"; a name without a colon is all first half and its second half is empty.
std::string halfOf(const std::string& name, bool first) {
    auto colon = name.find(':');
    if (colon == std::string::npos) return first ? name : std::string();
    return first ? name.substr(0, colon) : name.substr(colon + 1);
}

// Entry i must carry id i and the halves of dominoes[i], which is what lets Container2G copy tiles
// by position. N must not exceed the domino list, as checkGdata ensures.
int32_t checkTiles(const Json* tiles, const GameControl& game, int32_t N) {
    if (!isList(tiles) || static_cast<int32_t>(tiles->size()) != N) return 27;
    for (int32_t i = 0; i < N; ++i) {
        const Json& t = (*tiles)[static_cast<std::size_t>(i)];
        if (!t.is_object()) return 28;
        if (!textIs(member(t, "id"), std::to_string(i))) return 31;
        const std::string& name = game.dominoes[static_cast<std::size_t>(i)];
        if (!textIs(member(t, "left_value"), halfOf(name, true))) return 32;
        if (!textIs(member(t, "right_value"), halfOf(name, false))) return 33;
        const Json* placed = member(t, "placed");
        if (!isFlag(placed)) return 39;
        const Json* who = member(t, "who");
        if (placed->get<bool>()) {
            // With 28 tiles the two links may be -1 to 27 and the position 0 to 26.
            if (!intIn(member(t, "left_tile"), -1, N)) return 34;
            if (!intIn(member(t, "right_tile"), -1, N)) return 35;
            if (!isText(who)) return 36;
            const std::string& w = who->get_ref<const std::string&>();
            if (w != " " && !contains(game.playersOrder, w)) return 36;
            if (!intIn(member(t, "place_position"), 0, N - 1)) return 37;
        } else {
            // An unplaced tile must hold these exact values. A missing or mistyped member gives an
            // empty optional, which is unequal to any number and so is refused here too.
            if (int32Of(member(t, "place_position")) != 99) return 40;
            if (int32Of(member(t, "left_tile")) != -1) return 41;
            if (int32Of(member(t, "right_tile")) != -1) return 42;
            if (!textIs(who, " ")) return 43;
        }
    }
    return 0;
}

// The -1 for an unknown name goes out as "-1" from G2Container, and the receiving side reads it as
// "no tile named".
int32_t tileIndex(const std::vector<std::string>& dominoes, const std::string& name) {
    auto it = std::find(dominoes.begin(), dominoes.end(), name);
    return it == dominoes.end() ? -1 : static_cast<int32_t>(it - dominoes.begin());
}

}  // namespace

// Stops at the first failure and changes neither record. Each container's type is tested before
// its contents, so the order of the steps matters as well as the codes.
int32_t checkGdata(const Json* f, const GameControl& game, const RoundControl& round,
                   bool watchMode) {
    // The tile set bounds every index; the domino list is never indexed past its end.
    const int32_t N =
        std::min<int32_t>(game.DOMINO_TYPE, static_cast<int32_t>(game.dominoes.size()));
    // The lower bound follows the round already held, not the tile_counter being received.
    const int32_t low = round.TileCount == 0 ? -1 : 0;
    if (!isMap(f) || !textIs(member(*f, "id"), "game_control")) return 1;
    const Json& g = *f;
    // For 28 tiles N / 4 is 7, so end values stop at 6 while tile indexes stop at 27.
    if (!decimalIn(member(g, "left_value"), low, N / 4)) return 2;
    if (!decimalIn(member(g, "right_value"), low, N / 4)) return 3;
    if (!decimalIn(member(g, "left_tile"), low, N)) return 4;
    if (!decimalIn(member(g, "right_tile"), low, N)) return 5;
    if (!decimalIn(member(g, "first_tile"), low, N)) return 6;
    if (!decimalIn(member(g, "last_tile"), low, N)) return 7;
    // The upper bound is exclusive, so 28 tiles allow 0 to 26. With an empty domino list no
    // counter fits, and the state is refused here at the latest.
    if (!intIn(member(g, "tile_counter"), 0, N - 1)) return 8;
    if (!intIn(member(g, "left_counter"), 0, N - 1)) return 9;
    if (!intIn(member(g, "right_counter"), 0, N - 1)) return 10;
    const Json* next = member(g, "next_player");
    if (!isText(next)) return 11;
    if (!textIs(next, "none") && !contains(game.playersOrder, next->get_ref<const std::string&>()))
        return 11;

    const Json* teams = member(g, "teams");
    if (!isMap(teams)) return 12;
    if (teams->size() > 2) return 13;
    for (const auto& [k, v] : teams->items()) {
        (void)k;
        if (!isTextList(&v) || v.size() != 2) return 14;
    }

    const Json* passed = member(g, "passed_at");
    if (!isMap(passed)) return 15;
    if (passed->size() > 5) return 16;
    for (const auto& [k, v] : passed->items()) {
        (void)k;
        if (!isIntList(&v) || v.size() > 5) return 17;
    }

    const Json* elapsed = member(g, "elapsed_time");
    if (!isTextList(elapsed)) return 24;
    const Json* winners = member(g, "winners");
    if (!isTextList(winners)) return 19;
    // Winners, times and each team's points run in parallel: after 3 rounds, each of these lists
    // must have 3 entries.
    if (winners->size() != elapsed->size()) return 20;

    const Json* points = member(g, "points");
    if (!isMap(points)) return 21;
    if (int32_t code = checkPointsMap(*points, false, {winners->size()}, 22, 23)) return code;

    const Json* gElapsed = member(g, "global_elapsed");
    if (!isListOfTextLists(gElapsed)) return 25;
    const Json* gWinners = member(g, "global_winners");
    if (!isListOfTextLists(gWinners)) return 26;
    if (!isTextList(member(g, "global_rules"))) return 26;
    const Json* gPoints = member(g, "global_points");
    if (!isList(gPoints)) return 27;
    for (const auto& e : *gPoints)
        if (!e.is_object()) return 27;
    // Outside watch mode global_score is not looked at, so a bad one does not refuse the state.
    if (watchMode) {
        const Json* score = member(g, "global_score");
        if (!isList(score)) return 27;
        for (const auto& e : *score)
            if (!isScoreEntry(e)) return 27;
    }
    // These sizes must agree before the loop below, which indexes all three lists by the length of
    // gElapsed.
    if (gWinners->size() != gElapsed->size()) return 28;
    if (gPoints->size() != gElapsed->size()) return 29;
    for (std::size_t i = 0; i < gElapsed->size(); ++i) {
        const Json& m = (*gPoints)[i];
        if (!m.is_object()) return 51;
        const std::size_t rounds = (*gWinners)[i].size(), times = (*gElapsed)[i].size();
        if (int32_t code = checkPointsMap(m, true, {rounds, times}, 52, 53)) return code;
    }
    return checkTiles(member(g, "tiles"), game, N);
}

// A null next_player is tested before it is dereferenced and makes the states differ.
bool sameState(const Gdata& f, const RoundControl& round) {
    return round.TileCount == f.tile_counter && round.left_counter == f.left_counter &&
           round.right_counter == f.right_counter && f.next_player &&
           round.NextPlayer == *f.next_player && round.PrevPlayer == f.prev_player;
}

// Checks, compares, then writes, so a refused state leaves both records untouched. The comparison
// precedes the validate_only exit, so a mere validation can also return -1. `read` must come from
// this same `f`, because only `f` is checked.
int32_t Container2G(const Json* f, RoundControl& round, GameControl& game, bool validate_only,
                    bool watchMode, const Gdata* read) {
    if (int32_t code = checkGdata(f, game, round, watchMode)) return code;
    Gdata own;
    if (!read) {
        fromWire(*f, own);
        read = &own;
    }
    const Gdata& d = *read;
    // The checks above guarantee every text below is a decimal in range.
    auto dec = [](const NullableString& s) { return parseDecimal(*s); };
    // The same counters with another last tile is another state: the server
    // answered a refused move with the move it made for that seat ("-1"
    // keeps the last tile as it is).
    const int32_t last = *dec(d.last_tile);
    // With equal counters and players, a held last tile at index 12 and a received "15" still
    // count as a new state and are taken over.
    if (sameState(d, round) && (last < 0 || last == tileIndex(game.dominoes, round.LastTile)))
        return -1;
    if (validate_only) return 0;

    round.id = *d.id;
    round.LValue = *dec(d.left_value);
    round.RValue = *dec(d.right_value);
    // An index of -1 leaves the old name standing, so a caller that wants an end emptied must
    // clear it itself.
    auto end = [&](const NullableString& s, std::string& target) {
        int32_t i = *dec(s);
        if (i >= 0 && static_cast<std::size_t>(i) < game.dominoes.size())
            target = game.dominoes[static_cast<std::size_t>(i)];
    };
    end(d.left_tile, round.LTile);
    end(d.right_tile, round.RTile);
    end(d.first_tile, round.FirstTile);
    end(d.last_tile, round.LastTile);
    round.TileCount = d.tile_counter;
    round.left_counter = d.left_counter;
    round.right_counter = d.right_counter;
    round.NextPlayer = *d.next_player;
    round.PrevPlayer = d.prev_player;
    round.StartTime = static_cast<float>(d.iniTime);
    round.ElapsedTimer = d.endTime;
    // The shared records are replaced, not edited: whoever still holds an earlier pointer keeps
    // the earlier contents.
    round.teams = std::make_shared<TeamMembers>(d.teams);
    round.passed_at = std::make_shared<PassRecord>(*d.passed_at);
    round.elapsed_time = std::make_shared<std::vector<std::string>>(*d.elapsed_time);
    round.points = std::make_shared<TeamPoints>(d.points);
    round.winners = std::make_shared<std::vector<std::string>>(*d.winners);
    game.global_winners = *d.global_winners;
    game.global_rules = *d.global_rules;
    game.global_points = *d.global_points;
    game.global_elapsed = *d.global_elapsed;
    // An absent score list empties the held one.
    game.global_score = d.global_score.value_or(std::vector<GlobalScoreEntry>{});
    // Tiles, in contrast, are written into the existing list, which must not be null.
    TileList& tiles = *round.tiles;
    for (std::size_t i = 0; i < d.tiles->size(); ++i) {
        if (tiles.size() <= i)
            tiles.push_back((*d.tiles)[i]);
        else
            tiles[i] = (*d.tiles)[i];
    }
    return 0;
}

// The pointed-to members of the round, from teams to tiles, are dereferenced untested and must be
// set before the call.
Gdata G2Container(const RoundControl& g, const GameControl& G) {
    Gdata d;
    d.id = g.id;
    d.left_value = std::to_string(g.LValue);
    d.right_value = std::to_string(g.RValue);
    d.left_tile = std::to_string(tileIndex(G.dominoes, g.LTile));
    d.right_tile = std::to_string(tileIndex(G.dominoes, g.RTile));
    d.first_tile = std::to_string(tileIndex(G.dominoes, g.FirstTile));
    d.last_tile = std::to_string(tileIndex(G.dominoes, g.LastTile));
    d.tile_counter = g.TileCount;
    d.left_counter = g.left_counter;
    d.right_counter = g.right_counter;
    d.next_player = g.NextPlayer;
    d.prev_player = g.PrevPlayer;
    d.iniTime = static_cast<int64_t>(g.StartTime);
    d.endTime = g.ElapsedTimer;
    d.teams = *g.teams;
    d.passed_at = *g.passed_at;
    d.elapsed_time = *g.elapsed_time;
    d.points = *g.points;
    d.winners = *g.winners;
    d.global_elapsed = G.global_elapsed;
    d.global_points = G.global_points;
    d.global_winners = G.global_winners;
    d.global_rules = G.global_rules;
    d.global_score = G.global_score;
    // Tiles the round lacks are sent fresh, so the state always holds the whole set.
    const auto fresh = RoundControl::buildTiles(G.dominoes);
    TileList tiles;
    // A negative DOMINO_TYPE would turn into a huge count in the cast, hence the floor of 0.
    const std::size_t N = static_cast<std::size_t>(std::max(G.DOMINO_TYPE, 0));
    for (std::size_t i = 0; i < N; ++i) {
        if (i < g.tiles->size())
            tiles.push_back((*g.tiles)[i]);
        else if (i < fresh->size())
            tiles.push_back((*fresh)[i]);
    }
    d.tiles = std::move(tiles);
    return d;
}

std::string validationText(const GameControl& game, int32_t code) {
    // Code 0 gets no special case: it returns the first entry if there is one.
    if (code < 0 || static_cast<std::size_t>(code) >= game.validation_errors.size()) return "";
    return game.validation_errors[static_cast<std::size_t>(code)];
}

}  // namespace domino
