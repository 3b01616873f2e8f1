// The rules on records alone: whole games played through them by the computer
// player at a table kept in records (no engine, no scene), checked by the
// referee; and the line of play's admission and its effect on the records.
#include "game/round_rules.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/referee.h"
#include "ai/dominoist.h"
#include "ai/table_view.h"

namespace domino {
namespace {

using nlohmann::json;

// A name's position here is its seat number, so East is seat 1, and the turn runs South, East,
// North, West.
const std::vector<std::string> kPlayers = {"South", "East", "North", "West"};

// A solo table kept in records: the rules change them, the computer player
// sees them through the table view.
class RecordTable : public TableView {
  public:
    // The rule is kept in rule_ and also entered in the game's rule sets under the same key, so a
    // key that is not a built-in one, such as CUSTOM, has an entry there too. The reset comes
    // first because the names and teams are filled in after it.
    RecordTable(const std::string& key, const Rule& rule, std::uint64_t seed)
        : key_(key), rule_(rule), random_(seed) {
        game.reset();
        game.players = kPlayers;
        game.teams = {"Gold", "Blue"};
        game.Rules.set(key, rule);
    }

    // The result works on this object's own records: a change made through it shows at once in
    // round and game, and playGames relies on that.
    RoundTable table() { return {round, game, rule_}; }

    // A seat outside 0 to 3 gives null instead of reading past the array.
    Hand* findHand(int seat) override {
        return seat >= 0 && seat < kSeatCount ? &hands[seat] : nullptr;
    }
    RoundControl& roundControl() override { return round; }
    GameControl& gameControl() override { return game; }
    // An unknown name gives no piece. The owner is whoever was dealt the tile and stays the same
    // after it is played; the placed flag tells whether it has left the hand.
    std::optional<PieceView> findPiece(const std::string& name) const override {
        const int i = tileIndexOf(name);
        if (i < 0) return std::nullopt;
        const TileHalves h = tileHalves(i);
        return PieceView{h.first, h.second, (*round.tiles)[i].placed, owners_[i]};
    }
    std::string rulesKey() const override { return key_; }
    bool online() const override { return false; }
    void chooseLeader(const std::string& player, const std::vector<std::string>& hand,
                      int fixed) override {
        // The leader can only be fixed while the count is zero. Analysing a hand later in the
        // round also comes through the computer player, and must not change who leads.
        if (round.TileCount != 0) return;
        RoundTable t = table();
        const LeaderQuery q = leaderQuery(t, seatOf(game, player), hand, fixed, false);
        // The domino:: prefix is needed because this method hides the free function of the same
        // name. Any draw comes from the table's generator, not from the computer player's.
        const LeaderChoice c = domino::chooseLeader(q, [this] { return random_.range(0, 4); });
        fixLeader(t, c.seat, 0);
    }

    // A new round: the records reset, the pool refilled, seven tiles to each
    // seat, each hand analysed (which fixes the leader) in seat order.
    void deal(Dominoist& ai) {
        round.reset(game.dominoes);
        // playGames sets -1 before each game. Raising it to 0 makes this the first round, the one
        // in which admit demands 6:6 as the opening tile.
        if (game.RoundsCount == -1) game.RoundsCount = 0;
        fillPool(game);
        for (int s = 0; s < kSeatCount; ++s) {
            hands[s] = Hand{};
            // The hand and its owners are written before analyze runs, since names(s) reads the
            // new hand and the table view reports the owners.
            hands[s].tiles = dealHand(game, random_);
            for (int i : hands[s].tiles) owners_[i] = game.players[s];
            ai.analyze(game.players[s], names(s), -1);
        }
    }
    // The seat's tiles still in hand, by name.
    std::vector<std::string> names(int seat) const {
        // Played tiles drop out through tilesInHand, so the list shrinks as the round goes on. A
        // move's position is an index into this list, so it must be read against the very list
        // that was given to analyze.
        std::vector<std::string> out;
        for (int i : tilesInHand(round, hands[seat])) out.push_back(game.dominoes[i]);
        return out;
    }

    GameControl game;
    RoundControl round{dominoTileNames()};
    std::array<Hand, kSeatCount> hands;

  private:
    std::string key_;
    Rule rule_;
    // Deals the tiles and serves the choice of leader; the computer player has its own generator.
    engine::Random random_;
    // Player names by tile index, rewritten by each deal.
    std::array<std::string, kTileCount> owners_;
};

// Plays `games` whole games and writes them as a transcript the referee reads.
std::string playGames(const std::string& key, const Rule& rule, std::uint64_t seed, int games) {
    // The table takes the seed and the computer player takes the seed plus one, for instance 7 and
    // 8, so dealing and playing draw from separate generators and the transcript depends on the
    // arguments alone.
    RecordTable t(key, rule, seed);
    engine::Random aiRandom(seed + 1);
    Dominoist ai(t, aiRandom);
    const RewardSystem rs;
    const std::string local = t.game.teams[0];
    // Declared outside the loop over games, so the coins carry over from one game to the next.
    long long balance = 0;
    std::ostringstream out;
    auto emit = [&](json e) { out << e.dump() << "\n"; };
    auto handJson = [&](int seat) { return json(t.names(seat)); };
    for (int g = 1; g <= games; ++g) {
        // The -1 tells deal that a new game starts.
        t.game.RoundsCount = -1;
        t.round.resetGlobals();
        t.round.reset(t.game.dominoes);
        emit({{"event", "game"}, {"rule", rule}, {"teams", t.game.teams}});
        for (bool gameOver = false; !gameOver;) {
            t.deal(ai);
            emit({{"event", "deal"},
                  {"hands", {handJson(0), handJson(1), handJson(2), handJson(3)}}});
            // Made once for the round. It stays valid through all the moves because it refers to
            // the records and holds no snapshot of them.
            RoundTable table = t.table();
            // Dealing has already analysed the four hands, so NextPlayer now names the leader.
            int seat = seatOf(t.game, t.round.NextPlayer);
            emit({{"event", "lead"}, {"seat", seat}});
            for (;;) {
                seat = seatOf(t.game, t.round.NextPlayer);
                // Taken before the move: the position returned by analyze indexes this copy, and
                // the event reports the hand with the played tile still in it.
                const std::vector<std::string> hand = t.names(seat);
                const Move m = ai.analyze(t.round.NextPlayer, hand, -1);
                if (m.position < 0 || m.position >= static_cast<int>(hand.size())) {
                    // A position outside the hand means a pass, which is right only if no tile in
                    // the hand fits either end.
                    EXPECT_FALSE(canPlay(t.round, tilesInHand(t.round, t.hands[seat])));
                    emit({{"event", "pass"}, {"seat", seat}, {"hand", hand}});
                    recordPass(table, seat);
                    advanceTurn(table);
                    // No test for the end of the round is needed after a pass, since it changes
                    // neither the hands nor the ends.
                    continue;
                }
                // The tile goes to the end chosen, or to the other when it
                // does not fit there.
                LineMove move{seat, hand[m.position], *parseEnd(m.side)};
                // With 3 on the left and 4 on the right, 2:3 sent to the right is refused and goes
                // to the left instead. The switch happens on any refusal, so the check after it is
                // what exposes a refusal that has nothing to do with the end.
                if (admit(table, move, &t.hands[seat]) != Refusal::None)
                    move.end = move.end == LineEnd::Left ? LineEnd::Right : LineEnd::Left;
                EXPECT_EQ(admit(table, move, &t.hands[seat]), Refusal::None) << move.tile;
                const Placement p = apply(table, move);
                const TileHalves h = tileHalves(tileIndexOf(move.tile));
                // Only doubles laid by seat 0 are paid, not those of its partner in seat 2.
                if (seat == 0 && h.first == h.second) balance += doubleReward(rs, h.first);
                // The opening tile forms both ends, so its end is written as left whatever was
                // chosen. The end values are read after the move, the hand before it.
                emit({{"event", "play"},
                      {"seat", seat},
                      {"tile", move.tile},
                      {"end", p.first ? "left" : endName(move.end)},
                      {"ends", {t.round.LValue, t.round.RValue}},
                      {"hand", hand}});
                // The round may be over: the mover is the blocker.
                std::array<int, kSeatCount> left{};
                // Looking at the left end alone is enough, because roundEnd calls a round blocked
                // only when both ends show the same value. With 4 at both ends, a 4:6 in some hand
                // sets this and play goes on.
                bool endShown = false;
                for (int s = 0; s < kSeatCount; ++s) {
                    const std::vector<int> tiles = tilesInHand(t.round, t.hands[s]);
                    left[s] = static_cast<int>(tiles.size());
                    for (int i : tiles)
                        if (fits(t.round.LValue, tileHalves(i).first, tileHalves(i).second))
                            endShown = true;
                }
                const RoundEnd end = roundEnd(t.round, left, endShown, seat);
                // Called after each tile, whether or not the round is over. The turn advances only
                // if the round continues.
                markRoundOver(table, end, end.over && soloTeamOfSeat(end.seat) == 0);
                if (end.over) break;
                advanceTurn(table);
            }
            std::array<std::vector<int>, kSeatCount> left;
            // The remaining hands must be collected before the next deal replaces them.
            for (int s = 0; s < kSeatCount; ++s) left[s] = tilesInHand(t.round, t.hands[s]);
            const RoundTally tally = tallyRound(table, left);
            // The clock text is fixed and the text lookup returns its key, so neither makes the
            // transcript vary.
            const RoundOutcome o = settleRound(table, tally, local, "00:00",
                                               [](std::string_view k) { return std::string(k); });
            // The round reward needs both a win for the local team and a last tile laid by seat 0;
            // a round finished by the partner adds nothing.
            if (o.hasWinner && o.winningTeam == local && tally.lastTileSeat == 0) {
                const TileHalves last = tileHalves(tileIndexOf(t.round.LastTile));
                balance +=
                    soloRoundReward(rs, {tally.blocked, o.winner, true, last.first == last.second});
            }
            // Totals are summed from the recorded rounds, so this has to follow settleRound.
            const FinalTotals totals = finalTotals(*t.round.LostRounds, t.game.teams);
            // The balance here includes the round's reward but not yet the game's, which shows
            // first in the gameover event.
            emit({{"event", "round"},
                  {"winner", t.round.Winner},
                  {"last_winner", t.round.LastWinner.value_or("----")},
                  {"blocked", t.round.GameBlocked},
                  {"points", t.round.Points},
                  {"team", o.hasWinner ? o.winningTeam : std::string()},
                  {"totals", {totals.team0, totals.team1}},
                  {"offline_coins_balance", balance}});
            const GameResult r =
                gameResult(*t.round.LostRounds, local, rule.maxPoints, t.round.WinnerIsUs);
            if (!r.over) continue;
            gameOver = true;
            balance += r.localWon ? soloGameReward(rs, r.zapato) : soloZapatoLoss(rs, r.zapato);
            emit({{"event", "gameover"},
                  {"winner_team", totals.winningTeam},
                  {"zapato", r.zapato},
                  {"totals", {totals.team0, totals.team1}},
                  {"offline_coins_balance", balance}});
        }
    }
    return out.str();
}

// The key serves as the rule's name in the game and as the suffix of the test's name.
struct RuleCase {
    const char* key;
    Rule rule;
};
// GoogleTest finds this by argument type and prints the key; without it, it would dump the
// struct's bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.key;
}

class WholeGamesOnRecords : public ::testing::TestWithParam<RuleCase> {};

// More than 12 rounds in 12 games means that at least one game lasted beyond its first round. Each
// fault becomes a failure of its own, so one run lists them all.
TEST_P(WholeGamesOnRecords, TheRefereeFindsNothingWrong) {
    std::istringstream in(playGames(GetParam().key, GetParam().rule, 7, 12));
    testing::Referee ref;
    ref.replay(in);
    EXPECT_EQ(ref.games, 12);
    EXPECT_GT(ref.rounds, 12);
    for (const auto& f : ref.faults) ADD_FAILURE() << f;
}

// The key must name a built-in set, because the result of find is dereferenced unchecked.
Rule named(const char* key) {
    return *RuleSets::named().find(key);
}

// The last case is built from bare values and so depends on the order of Rule's members. Keys end
// up in test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(RuleSets, WholeGamesOnRecords,
                         ::testing::Values(RuleCase{"FID", named("FID")},
                                           RuleCase{"MX", named("MX")}, RuleCase{"VE", named("VE")},
                                           RuleCase{"CO", named("CO")}, RuleCase{"UN", named("UN")},
                                           RuleCase{"CUSTOM",
                                                    Rule{60, false, true, true, true, false}}),
                         [](const auto& info) { return std::string(info.param.key); });

// Comparing whole transcripts also catches state that leaks from one call into the next; the other
// seed shows that the seed really has an effect.
TEST(WholeGamesOnRecords, TheSameSeedPlaysTheSameGames) {
    const Rule fid = named("FID");
    const std::string a = playGames("FID", fid, 21, 2);
    EXPECT_EQ(a, playGames("FID", fid, 21, 2));
    EXPECT_NE(a, playGames("FID", fid, 22, 2));
}

TEST(TileSet, NamesAndIndexesAgreeWithTheSetsOrder) {
    const auto& names = dominoTileNames();
    for (int i = 0; i < kTileCount; ++i) {
        EXPECT_EQ(tileIndexOf(names[i]), i);
        const TileHalves h = tileHalves(i);
        EXPECT_EQ(std::to_string(h.first) + ":" + std::to_string(h.second), names[i]);
    }
    // Either order of the halves finds the same tile, while a near miss such as a trailing space
    // gives -1. Valid indexes run from 0 to 27, so 28 is the first one past the end.
    EXPECT_EQ(tileIndexOf("5:3"), tileIndexOf("3:5"));
    for (const char* bad : {"", "7:0", "3-5", "35", "3:5 ", "-1"}) EXPECT_EQ(tileIndexOf(bad), -1);
    EXPECT_EQ(tileHalves(28).first, -1);
}

// A round whose line shows `left` and `right` (after "L:R" was opened by
// seat 0) and whose seat 1 is to move; RoundsCount as given.
struct LineFixture {
    GameControl game;
    RoundControl round{dominoTileNames()};
    Rule rule = *RuleSets::named().find("MX");

    // Starts with an empty line and seat 0 to move; a test lays its own opening tile. A count of 0
    // means the first round, and 1 a later one that may open with any tile.
    explicit LineFixture(int roundsCount) {
        game.players = kPlayers;
        game.playersOrder = kPlayers;
        game.RoundsCount = roundsCount;
        round.NextPlayer = kPlayers[0];
    }
    RoundTable table() { return {round, game, rule}; }
};

TEST(LineOfPlay, AdmissionRefusesWithTheReason) {
    struct Case {
        const char* what;
        int roundsCount;
        std::vector<std::string> before;  // tiles placed first, each on the right end
        LineMove move;
        Refusal expected;
    };
    // A seat that does not exist is refused as out of turn. In the case called placed, 3:4 would
    // fit the 3 on the left, so the refusal can only come from its being on the line already.
    const std::vector<Case> cases = {
        {"out of turn", 1, {}, {2, "1:2", LineEnd::Left}, Refusal::NotYourTurn},
        {"no seat", 1, {}, {7, "1:2", LineEnd::Left}, Refusal::NotYourTurn},
        {"not a tile", 1, {}, {0, "1:9", LineEnd::Left}, Refusal::UnknownTile},
        {"first round opens with 6:6",
         0,
         {},
         {0, "1:2", LineEnd::Left},
         Refusal::MustOpenWithSixSix},
        {"6:6 opens it", 0, {}, {0, "6:6", LineEnd::Left}, Refusal::None},
        {"later rounds open freely", 1, {}, {0, "1:2", LineEnd::Right}, Refusal::None},
        {"placed", 1, {"3:4", "4:4"}, {0, "3:4", LineEnd::Left}, Refusal::AlreadyPlaced},
        {"left shows 3", 1, {"3:4"}, {0, "2:3", LineEnd::Left}, Refusal::None},
        {"right shows 4", 1, {"3:4"}, {0, "2:3", LineEnd::Right}, Refusal::DoesNotFit},
        {"a double after the opening", 1, {"3:4"}, {0, "4:4", LineEnd::Right}, Refusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineFixture f(c.roundsCount);
        RoundTable t = f.table();
        // Seat 0 lays all of these in a row, which works because apply does not pass the turn; the
        // move under test then still finds seat 0 to move.
        for (const std::string& tile : c.before) {
            ASSERT_EQ(admit(t, {0, tile, LineEnd::Right}), Refusal::None) << tile;
            apply(t, {0, tile, LineEnd::Right});
        }
        // The second call only supplies the failure text, and relies on admit leaving the records
        // as they were.
        EXPECT_EQ(admit(t, c.move), c.expected) << refusalText(admit(t, c.move));
    }
    // A seat whose hand is known may only play its own tiles.
    LineFixture f(1);
    Hand hand;
    // The line is empty and the round is not the first, so only ownership can decide. Without the
    // hand argument, as in the cases above, admit does not check it.
    hand.tiles = {tileIndexOf("0:1"), tileIndexOf("2:5")};
    EXPECT_EQ(admit(f.table(), {0, "2:5", LineEnd::Left}, &hand), Refusal::None);
    EXPECT_EQ(admit(f.table(), {0, "2:6", LineEnd::Left}, &hand), Refusal::NotInHand);
}

TEST(LineOfPlay, TheOpeningTileLiesAsItsSeatLaysIt) {
    // Seats 0 and 3 keep "2:5" as named; seats 1 and 2 turn it round. A double
    // is never turned.
    const struct {
        int seat;
        const char* tile;
        int left, right;
    } cases[] = {
        {0, "2:5", 2, 5}, {1, "2:5", 5, 2}, {2, "2:5", 5, 2}, {3, "2:5", 2, 5}, {1, "4:4", 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seat) + " " + c.tile);
        LineFixture f(1);
        f.round.NextPlayer = kPlayers[c.seat];
        RoundTable t = f.table();
        const Placement p = apply(t, {c.seat, c.tile, LineEnd::Right});
        EXPECT_TRUE(p.first);
        // Names put the smaller half first, so left exceeds right only if the tile was turned:
        // seat 1 lays 2:5 as 5 and 2. The recorded tile names stay 2:5 even then.
        EXPECT_EQ(p.exchanged, c.left > c.right);
        EXPECT_EQ(f.round.LValue, c.left);
        EXPECT_EQ(f.round.RValue, c.right);
        EXPECT_EQ(f.round.LTile, c.tile);
        EXPECT_EQ(f.round.RTile, c.tile);
        EXPECT_EQ(f.round.FirstTile, c.tile);
    }
}

TEST(LineOfPlay, AMoveWritesTheEndsTheCountAndTheLinkedTileRecords) {
    LineFixture f(1);
    RoundTable t = f.table();
    apply(t, {0, "3:4", LineEnd::Right});
    f.round.NextPlayer = kPlayers[1];
    // The line opens as 3 and 4. Laying 1:3 on the left covers the 3 and leaves 1; the 4:4 then
    // goes on the right without a change of turn, as apply does not check whose turn it is.
    const Placement left = apply(t, {1, "1:3", LineEnd::Left});
    const Placement right = apply(t, {1, "4:4", LineEnd::Right});
    EXPECT_EQ(left.endBefore, 3);
    EXPECT_EQ(left.neighbour, tileIndexOf("3:4"));
    EXPECT_TRUE(left.linkedBack);
    EXPECT_EQ(right.endBefore, 4);
    EXPECT_EQ(f.round.LValue, 1);
    EXPECT_EQ(f.round.RValue, 4);  // a double leaves its end as it was
    EXPECT_EQ(f.round.LTile, "1:3");
    EXPECT_EQ(f.round.RTile, "4:4");
    EXPECT_EQ(f.round.FirstTile, "3:4");
    EXPECT_EQ(f.round.LastTile, "4:4");
    EXPECT_EQ(f.round.TileCount, 3);
    EXPECT_EQ(right.order, 3);
    const auto& rec = *f.round.tiles;
    const Tile& first = rec[tileIndexOf("3:4")];
    const Tile& onLeft = rec[tileIndexOf("1:3")];
    const Tile& onRight = rec[tileIndexOf("4:4")];
    EXPECT_TRUE(first.placed && onLeft.placed && onRight.placed);
    EXPECT_EQ(onLeft.who, "East");
    EXPECT_EQ(onLeft.place_position, 2);
    // The neighbours form a two-way chain, 1:3 to 3:4 to 4:4, with -1 on the open side of each
    // outer tile.
    EXPECT_EQ(first.left_tile, tileIndexOf("1:3"));
    EXPECT_EQ(first.right_tile, tileIndexOf("4:4"));
    EXPECT_EQ(onLeft.right_tile, tileIndexOf("3:4"));
    EXPECT_EQ(onRight.left_tile, tileIndexOf("3:4"));
    EXPECT_EQ(onLeft.left_tile, -1);
    EXPECT_EQ(onRight.right_tile, -1);
    // The turn moves on only when asked; the first four names of the order count.
    EXPECT_EQ(f.round.NextPlayer, "East");
    f.game.playersOrder.push_back("South");
    f.round.NextPlayer = "West";
    advanceTurn(t);
    EXPECT_EQ(f.round.NextPlayer, "South");
    EXPECT_EQ(f.round.PrevPlayer, "West");
}

TEST(LineOfPlay, APassRecordsEachEndValueOnce) {
    LineFixture f(1);
    RoundTable t = f.table();
    apply(t, {0, "3:3", LineEnd::Right});
    recordPass(t, 1);
    apply(t, {0, "3:5", LineEnd::Right});
    recordPass(t, 1);
    // After 3:3 both ends show 3, recorded once. After 3:5 the ends are 3 and 5, and the second
    // pass adds only the 5.
    EXPECT_EQ((*f.round.passed_at)["East"], (std::vector<int32_t>{3, 5}));
    // Passes count as well: two tiles and two passes make 4.
    EXPECT_EQ(f.round.TileCount, 4);
    EXPECT_FALSE(canPlay(f.round, {tileIndexOf("1:2"), tileIndexOf("4:6")}));
    EXPECT_TRUE(canPlay(f.round, {tileIndexOf("1:2"), tileIndexOf("5:6")}));
}

TEST(RoundEnd, AnEmptyHandWinsAndALineBothOfWhoseEndsAreSpentIsBlocked) {
    RoundControl r;
    r.LValue = r.RValue = 4;
    // Seat 1 has no tiles left and wins, although seat 3 is given as the mover.
    EXPECT_EQ(roundEnd(r, {2, 0, 3, 1}, true, 3).seat, 1);
    const RoundEnd blocked = roundEnd(r, {2, 1, 3, 1}, false, 3);
    EXPECT_TRUE(blocked.over && blocked.blocked);
    EXPECT_EQ(blocked.seat, 3);
    EXPECT_FALSE(roundEnd(r, {2, 1, 3, 1}, true, 3).over);
    // With ends 4 and 5 the round goes on even though the flag is false, because the caller looked
    // for the left value only and a 5 may still be held.
    r.RValue = 5;
    EXPECT_FALSE(roundEnd(r, {2, 1, 3, 1}, false, 3).over);
}

}  // namespace
}  // namespace domino
