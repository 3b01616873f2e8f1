// The check of a received round state, in its order and with its codes, and
// the mapping between the state and the round records.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/wire/round_mapping.h"

namespace domino {
namespace {

// Holds the client's side that a received state is checked against: game knows the four players
// and the tile names, and round is freshly reset, with Ana to move.
class RoundMapping : public ::testing::Test {
  protected:
    GameControl game;
    RoundControl round{dominoTileNames()};

    void SetUp() override {
        game.players = game.playersOrder = {"Ana", "Beto", "Carla", "Dani"};
        round.reset(game.dominoes);
        round.NextPlayer = "Ana";
    }

    // A valid state: the round as the client sends it, Beto to move.
    Json validState() const {
        // Moves the turn from Ana to Beto on a copy, so the state differs from round and counts as
        // new in Container2G. The two teams of two satisfy the team checks, codes 12 to 14.
        RoundControl r = round;
        r.NextPlayer = "Beto";
        r.PrevPlayer = "Ana";
        (*r.teams)["Gold"] = {"Ana", "Carla"};
        (*r.teams)["Blue"] = {"Beto", "Dani"};
        return toWire(G2Container(r, game));
    }
};

TEST_F(RoundMapping, TheSentStateOfAFreshRoundPassesEveryCheck) {
    Gdata d = G2Container(round, game);
    // An end without a tile is sent as the text "-1", not as null. The 28 tiles are the pairs from
    // 0:0 to 6:6, 7 * 8 / 2 of them.
    EXPECT_EQ(d.left_tile, "-1");
    ASSERT_TRUE(d.tiles);
    EXPECT_EQ(d.tiles->size(), 28u);
    Json j = validState();
    EXPECT_EQ(checkGdata(&j, game, round, true), 0);
}

// Each case mutates a valid state; the first failing check gives its code.
TEST_F(RoundMapping, EachCheckGivesItsCode) {
    using Edit = std::function<void(Json&)>;
    struct Case {
        const char* what;
        int tilesPlaced;  // the client's round: TileCount
        Edit edit;
        int32_t code;
    };
    // tile(4)(g) gives a reference to entry 4 of the tile list. The return type is written out
    // because the lambda would otherwise return a copy, and the edits would be lost.
    auto tile = [](int i) { return [i](Json& g) -> Json& { return g["tiles"][i]; }; };
    // End values and tile indexes of the round are decimal text, so a JSON 3 is refused, while the
    // counters are JSON numbers, so "1" is refused. A code does not always name one check: 27
    // stands for bad global points or score and also for a wrong number of tiles, 28 for unequal
    // global lists and also for a tile that is no object.
    const Case cases[] = {
        {"valid", 0, [](Json&) {}, 0},
        {"missing state", 0, [](Json& g) { g = nullptr; }, 1},
        {"id", 0, [](Json& g) { g["id"] = "game"; }, 1},
        {"left -1 with no tile placed", 0, [](Json& g) { g["left_value"] = "-1"; }, 0},
        {"left -1 once a tile is placed", 1, [](Json& g) { g["left_value"] = "-1"; }, 2},
        {"left 7", 0, [](Json& g) { g["left_value"] = "7"; }, 2},
        {"left not decimal", 0, [](Json& g) { g["left_value"] = "3a"; }, 2},
        {"left a number", 0, [](Json& g) { g["left_value"] = 3; }, 2},
        {"right missing", 0, [](Json& g) { g.erase("right_value"); }, 3},
        {"left tile 28", 0, [](Json& g) { g["left_tile"] = "28"; }, 4},
        {"right tile", 0, [](Json& g) { g["right_tile"] = "-2"; }, 5},
        {"first tile", 0, [](Json& g) { g["first_tile"] = nullptr; }, 6},
        {"last tile", 0, [](Json& g) { g["last_tile"] = "99999999999"; }, 7},
        {"tile counter 26", 0, [](Json& g) { g["tile_counter"] = 26; }, 0},
        {"tile counter 27", 0, [](Json& g) { g["tile_counter"] = 27; }, 8},
        {"tile counter text", 0, [](Json& g) { g["tile_counter"] = "1"; }, 8},
        {"left counter", 0, [](Json& g) { g["left_counter"] = -1; }, 9},
        {"right counter", 0, [](Json& g) { g.erase("right_counter"); }, 10},
        {"next player unknown", 0, [](Json& g) { g["next_player"] = "Zoe"; }, 11},
        {"next player none", 0, [](Json& g) { g["next_player"] = "none"; }, 0},
        {"teams a list", 0, [](Json& g) { g["teams"] = Json::array(); }, 12},
        {"three teams", 0,
         [](Json& g) {
             // The third team has the proper two members, so the number of teams is the only thing
             // wrong and 14 cannot be the cause.
             g["teams"]["Red"] = {"a", "b"};
         },
         13},
        {"team of one", 0, [](Json& g) { g["teams"]["Gold"] = {"Ana"}; }, 14},
        {"team with null", 0,
         [](Json& g) {
             // The size of two is right, so it is the null member that is refused.
             g["teams"]["Gold"] = {"Ana", nullptr};
         },
         14},
        {"passed_at missing", 0, [](Json& g) { g.erase("passed_at"); }, 15},
        {"passed_at of six", 0,
         [](Json& g) {
             // Leaves at least six entries in the map. Their lists are empty, so the check of the
             // single entries, code 17, has nothing to object to.
             for (int i = 0; i < 6; ++i) g["passed_at"][std::to_string(i)] = Json::array();
         },
         16},
        {"passed entry of six", 0, [](Json& g) { g["passed_at"]["Ana"] = {1, 2, 3, 4, 5, 6}; }, 17},
        {"passed entry of text", 0, [](Json& g) { g["passed_at"]["Ana"] = {"1"}; }, 17},
        {"elapsed not texts", 0, [](Json& g) { g["elapsed_time"] = {1}; }, 24},
        {"winners a map", 0, [](Json& g) { g["winners"] = Json::object(); }, 19},
        {"winners longer", 0, [](Json& g) { g["winners"] = {"Ana"}; }, 20},
        {"points a list", 0, [](Json& g) { g["points"] = Json::array(); }, 21},
        {"three point lists", 0,
         [](Json& g) {
             // The lists are empty and so cannot be longer than winners, which would be code 23;
             // only their number is wrong.
             g["points"] = {{"a", Json::array()}, {"b", Json::array()}, {"c", Json::array()}};
         },
         22},
        {"points longer than winners", 0, [](Json& g) { g["points"]["Gold"] = {5}; }, 23},
        {"one round, all agree", 0,
         [](Json& g) {
             // One round is finished, and winners, elapsed_time and Gold's points each have one
             // entry. With winners alone the result is 20, with points alone it is 23.
             g["winners"] = {"Ana"};
             g["elapsed_time"] = {"01:00"};
             g["points"]["Gold"] = {5};
         },
         0},
        {"global elapsed", 0, [](Json& g) { g["global_elapsed"] = {{1}}; }, 25},
        {"global winners", 0, [](Json& g) { g["global_winners"] = {"a"}; }, 26},
        {"global rules", 0, [](Json& g) { g["global_rules"] = {{"FID"}}; }, 26},
        {"global points", 0, [](Json& g) { g["global_points"] = {1}; }, 27},
        {"global score", 0,
         [](Json& g) {
             g["global_score"] = {{{"rules", "FID"}}};
         },
         27},
        {"global lengths", 0, [](Json& g) { g["global_winners"] = {{"a"}}; }, 28},
        {"global points length", 0,
         [](Json& g) {
             // Winners and elapsed agree on one game, which gets past the check behind 28, but
             // global_points has no entry for that game.
             g["global_winners"] = {{"a"}};
             g["global_elapsed"] = {{"01:00"}};
         },
         29},
        {"a game's points of one team", 0,
         [](Json& g) {
             g["global_winners"] = {{"a"}};
             g["global_elapsed"] = {{"01:00"}};
             g["global_points"] = {{{"Gold", {1}}}};
         },
         52},
        {"a game's points too short", 0,
         [](Json& g) {
             // The game has one round, so each team needs one entry: Gold has it, Blue has none.
             g["global_winners"] = {{"a"}};
             g["global_elapsed"] = {{"01:00"}};
             g["global_points"] = {{{"Gold", {1}}, {"Blue", Json::array()}}};
         },
         53},
        {"27 tiles", 0, [](Json& g) { g["tiles"].erase(27); }, 27},
        {"tile not an object", 0, [&](Json& g) { tile(4)(g) = 4; }, 28},
        {"tile id", 0, [&](Json& g) { tile(4)(g)["id"] = "5"; }, 31},
        {"tile left value", 0, [&](Json& g) { tile(4)(g)["left_value"] = "1"; }, 32},
        {"tile right value", 0, [&](Json& g) { tile(4)(g)["right_value"] = 4; }, 33},
        {"placed not a flag", 0, [&](Json& g) { tile(4)(g)["placed"] = 1; }, 39},
        {"placed tile, left 28", 0,
         [&](Json& g) {
             // The position 0 is accepted for a placed tile, so 28 is what gets refused: tiles are
             // numbered 0 to 27.
             tile(4)(g)["placed"] = true;
             tile(4)(g)["place_position"] = 0;
             tile(4)(g)["left_tile"] = 28;
         },
         34},
        {"placed tile, right text", 0,
         [&](Json& g) {
             tile(4)(g)["placed"] = true;
             // Inside a tile left_tile and right_tile are numbers, so the text "1" is refused,
             // unlike the round's own right_tile, which is text.
             tile(4)(g)["right_tile"] = "1";
         },
         35},
        {"placed by a stranger", 0,
         [&](Json& g) {
             tile(4)(g)["placed"] = true;
             tile(4)(g)["who"] = "Zoe";
         },
         36},
        {"placed at 27", 0,
         [&](Json& g) {
             tile(4)(g)["placed"] = true;
             // 27 is refused as a position although there is a tile with the number 27.
             tile(4)(g)["place_position"] = 27;
         },
         37},
        {"placed by blank at 0", 0,
         [&](Json& g) {
             // who keeps the value it has in an unplaced tile, and a placed tile may have it. The
             // other way round is stricter: an unplaced tile at position 0 is refused with 40.
             tile(4)(g)["placed"] = true;
             tile(4)(g)["place_position"] = 0;
         },
         0},
        {"unplaced at 0", 0, [&](Json& g) { tile(4)(g)["place_position"] = 0; }, 40},
        {"unplaced, left 3", 0, [&](Json& g) { tile(4)(g)["left_tile"] = 3; }, 41},
        {"unplaced, right 3", 0, [&](Json& g) { tile(4)(g)["right_tile"] = 3; }, 42},
        {"unplaced by Ana", 0, [&](Json& g) { tile(4)(g)["who"] = "Ana"; }, 43},
    };
    for (const auto& k : cases) {
        // Set anew for each case because round is shared by the whole loop. Whether an end value
        // may be "-1" depends on it: with 0 it passes, with 1 it gives code 2.
        round.TileCount = k.tilesPlaced;
        Json g = validState();
        k.edit(g);
        EXPECT_EQ(checkGdata(&g, game, round, true), k.code) << k.what;
    }
}

TEST_F(RoundMapping, AValidNewStateIsTakenOverAndTheSameStateIsNot) {
    Json g = validState();
    g["left_value"] = "3";
    g["left_tile"] = "20";  // "3:5"
    g["last_tile"] = "-1";
    g["tile_counter"] = 1;
    g["passed_at"]["Dani"] = {2};
    g["tiles"][20]["placed"] = true;
    g["tiles"][20]["who"] = "Ana";
    g["tiles"][20]["place_position"] = 0;
    // A known last tile, to show that "-1" leaves it alone. The "-1" passes the check although the
    // state counts one tile, because the client's own round still counts none.
    round.LastTile = "0:0";

    EXPECT_EQ(Container2G(&g, round, game, /*validate_only=*/true, false), 0);
    EXPECT_EQ(round.TileCount, 0) << "validate_only takes nothing over";

    ASSERT_EQ(Container2G(&g, round, game, false, false), 0);
    EXPECT_EQ(round.TileCount, 1);
    EXPECT_EQ(round.LValue, 3);
    EXPECT_EQ(round.LTile, "3:5");
    EXPECT_EQ(round.LastTile, "0:0") << "\"-1\" keeps the end as it was";
    EXPECT_EQ(round.NextPlayer, "Beto");
    EXPECT_EQ(round.PrevPlayer, "Ana");
    EXPECT_EQ(round.passed_at->at("Dani"), std::vector<int32_t>{2});
    EXPECT_EQ(round.tiles->at(20).who, "Ana");
    EXPECT_EQ(round.teams->begin()->first, "Gold");

    // The same counters, players and last tile: -1, and nothing changes even
    // when other tiles differ. (With a tile placed, "-1" is no longer a valid end.)
    for (const char* end : {"right_tile", "first_tile"}) g[end] = "20";
    g["last_tile"] = "0";  // "0:0", as the round has it
    g["right_value"] = "5";
    // A probe: tile 21 is changed in the state alone, so it would show in the round if a state
    // with the same counters were copied after all.
    g["tiles"][21]["placed"] = true;
    g["tiles"][21]["place_position"] = 1;
    // -1 is no failed check but the answer for a state the round already has.
    EXPECT_EQ(Container2G(&g, round, game, false, false), -1);
    EXPECT_FALSE(round.tiles->at(21).placed);

    // The same counters with another last tile is the server's answer to a
    // refused move (it moved for that seat): taken over.
    g["last_tile"] = "21";
    EXPECT_EQ(Container2G(&g, round, game, false, false), 0);
    EXPECT_TRUE(round.tiles->at(21).placed);
    // The tile count is still 1, so the new last tile alone made the state count as different. The
    // index 21 arrives in the round as the tile's name.
    EXPECT_EQ(round.LastTile, game.dominoes[21]);
}

TEST_F(RoundMapping, AFailedCheckChangesNothing) {
    Json g = validState();
    g["tile_counter"] = 5;
    // Tile 3 is not placed, so a name in who gives 43; code 36 is for a stranger on a placed tile.
    // The counter of 5 passes its own check, so a round filled while the checks still ran would
    // show a TileCount of 5 below.
    g["tiles"][3]["who"] = "Zoe";
    const RoundControl before = round;
    EXPECT_EQ(Container2G(&g, round, game, false, false), 43);
    EXPECT_EQ(round.TileCount, before.TileCount);
    EXPECT_EQ(round.NextPlayer, before.NextPlayer);
    EXPECT_EQ(validationText(game, 29), "bad tiles array length");
    // Some codes have no text: for 43 it is empty, so the number is needed to tell what failed.
    EXPECT_EQ(validationText(game, 43), "");
}

}  // namespace
}  // namespace domino
