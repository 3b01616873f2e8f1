/*
 * Checks the records that hold a game's state: their initial values, what a reset clears, what a
 * clone shares, and how they are written to and read from JSON. RoundControl keeps its collections
 * behind shared handles, so its reset can bring in new ones while a clone goes on seeing the old
 * round. There, reset clears the round and resetGlobals the history; in GameControl, resetGlobals
 * clears the history and reset clears the players and teams as well. The message queue and the
 * ordered map are tested for arrival and insertion order.
 */
#include <gtest/gtest.h>

#include <thread>

#include "game/game_control.h"
#include "game/records.h"
#include "game/rules.h"

using namespace domino;

TEST(TileNames, FixedOrderOfTheDoubleSixSet) {
    const auto& names = dominoTileNames();
    ASSERT_EQ(names.size(), 28u);
    // The names form rows that shrink by one: 0:0 to 0:6 take 0 to 6, 1:1 to 1:6 take 7 to 12, 2:2
    // starts at 13 and 3:3 at 18, so 3:5 is 18 + 2 = 20. The row starts and ends among the cases
    // are where a slip in the order would show.
    const std::vector<std::pair<int, std::string>> cases = {{0, "0:0"},  {6, "0:6"},  {7, "1:1"},
                                                            {12, "1:6"}, {13, "2:2"}, {20, "3:5"},
                                                            {22, "4:4"}, {26, "5:6"}, {27, "6:6"}};
    for (const auto& [index, name] : cases) EXPECT_EQ(names[index], name) << index;
}

TEST(Tile, ResetKeepsOnlyTheNameFields) {
    Tile t("3", "0", "3");
    t.left_tile = 4;
    t.right_tile = 9;
    t.placed = true;
    t.who = "Ana";
    t.place_position = 5;
    // The cleared values are not uniform: -1 for left_tile and right_tile, 99 for place_position
    // and a single space for who, so a check for an empty who would not recognise a cleared tile.
    t.reset("20", "3", "5");
    EXPECT_EQ(t.id, "20");
    EXPECT_EQ(t.left_value, "3");
    EXPECT_EQ(t.right_value, "5");
    EXPECT_EQ(t.left_tile, -1);
    EXPECT_EQ(t.right_tile, -1);
    EXPECT_FALSE(t.placed);
    EXPECT_EQ(t.who, " ");
    EXPECT_EQ(t.place_position, 99);
}

TEST(Hand, ResetReturnsEveryFieldToItsInitialValue) {
    Hand h;
    h.tiles_left = 2;
    h.playing_at[1] = {3, 4};
    h.secondary_playing_at[3] = {6};
    h.mano = true;
    h.mano_lost = true;
    h.tiles = {1, 2, 3};
    h.reset();
    // The count goes back to 7 while the list of tiles is emptied: tiles_left is stored on its own
    // and not taken from the list's size.
    EXPECT_EQ(h.tiles_left, 7);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(h.playing_at[s].empty());
        EXPECT_TRUE(h.secondary_playing_at[s].empty());
    }
    EXPECT_FALSE(h.mano);
    EXPECT_FALSE(h.mano_lost);
    EXPECT_FALSE(h.can_I_open);
    EXPECT_EQ(h.open_with, 99);
    EXPECT_TRUE(h.tiles.empty());
    EXPECT_TRUE(h.forced_tiles.empty());
}

TEST(RoundControl, FreshRecordHasNoTileOnTheLine) {
    RoundControl g(dominoTileNames());
    // Unset values differ by field: the text "none" for NextPlayer, an empty optional for
    // PrevPlayer, LastStarter and LastWinner, the number -1 for LValue and RValue, and the text
    // "-1" for the tile fields. Code that tests for an unset field has to use the matching form.
    EXPECT_EQ(g.NextPlayer, "none");
    EXPECT_FALSE(g.PrevPlayer.has_value());
    EXPECT_FALSE(g.LastStarter.has_value());
    EXPECT_FALSE(g.LastWinner.has_value());
    EXPECT_EQ(g.LValue, -1);
    EXPECT_EQ(g.RValue, -1);
    for (const auto* text : {&g.LTile, &g.RTile, &g.FirstTile, &g.LastTile}) EXPECT_EQ(*text, "-1");
    EXPECT_EQ(g.id, "game_control");
    EXPECT_EQ(g.Winner, -1);
    ASSERT_EQ(g.tiles->size(), 28u);
    for (std::size_t i = 0; i < 28; ++i) {
        const Tile& t = (*g.tiles)[i];
        // A tile's id is its index in the name list, written as text, and its halves come from
        // splitting the name at that index. Entry 20 is "3:5", which gives "3" and "5".
        EXPECT_EQ(t.id, std::to_string(i));
        const auto halves = splitTileName(dominoTileNames()[i]);
        EXPECT_EQ(t.left_value, std::to_string(halves.first));
        EXPECT_EQ(t.right_value, std::to_string(halves.second));
        EXPECT_FALSE(t.placed);
        EXPECT_EQ(t.place_position, 99);
    }
    EXPECT_EQ((*g.tiles)[20].left_value, "3");
    EXPECT_EQ((*g.tiles)[20].right_value, "5");
}

TEST(RoundControl, BuiltFromAnEmptyListHasNoTiles) {
    RoundControl g;
    EXPECT_TRUE(g.tiles->empty());
}

TEST(RoundControl, ResetClearsTheRoundButKeepsWhatSpansTheGame) {
    RoundControl g(dominoTileNames());
    // The fields that reset should clear are moved off their initial values first; otherwise a
    // reset that did nothing would pass.
    g.LValue = 3;
    g.RValue = 5;
    g.LTurns = 2;
    g.TileCount = 9;
    g.LTile = g.RTile = g.FirstTile = g.LastTile = "3:5";
    g.NextPlayer = "Ana";
    g.PrevPlayer = "Bo";
    g.Winner = 2;
    g.Points = 40;
    g.GameBlocked = true;
    g.ElapsedTimer = 12;
    g.adjustedGameL = true;
    g.LostRounds->emplace_back("us", 30, "01:10");
    g.LastStarter = "Ana";
    g.LastWinner = "----";
    (*g.teams)["red"] = {"Ana", "Cy"};
    (*g.points)["red"] = {30};
    g.winners->push_back("red");
    g.elapsed_time->push_back("01:10");
    (*g.passed_at)["Bo"] = {4};
    (*g.tiles)[3].placed = true;
    (*g.P)["Ana"] = Player{};
    // Held across the reset so that the old collections stay alive for the comparison and for the
    // look at tile 3 below.
    auto oldTiles = g.tiles;
    auto oldPassed = g.passed_at;

    g.reset(dominoTileNames());

    EXPECT_EQ(g.LValue, -1);
    EXPECT_EQ(g.RValue, -1);
    EXPECT_EQ(g.LTurns, 0);
    EXPECT_EQ(g.TileCount, 0);
    EXPECT_EQ(g.FirstTile, "-1");
    EXPECT_EQ(g.LastTile, "-1");
    EXPECT_EQ(g.NextPlayer, "none");
    EXPECT_FALSE(g.PrevPlayer.has_value());
    EXPECT_EQ(g.Winner, -1);
    EXPECT_EQ(g.Points, 0);
    EXPECT_FALSE(g.GameBlocked);
    EXPECT_EQ(g.ElapsedTimer, 0);
    EXPECT_FALSE(g.adjustedGameL);
    EXPECT_TRUE(g.passed_at->empty());
    EXPECT_TRUE(g.P->empty());
    ASSERT_EQ(g.tiles->size(), 28u);
    EXPECT_FALSE((*g.tiles)[3].placed);
    // New collections, not cleared old ones: a watch-mode copy keeps the old round.
    EXPECT_NE(g.tiles, oldTiles);
    EXPECT_NE(g.passed_at, oldPassed);
    EXPECT_TRUE((*oldTiles)[3].placed);

    // From here on come the values that outlive a round; clearing them between rounds would lose
    // the history of a game still being played.
    ASSERT_EQ(g.LostRounds->size(), 1u);
    EXPECT_EQ(g.LostRounds->front().points, 30);
    EXPECT_EQ(g.LastStarter, "Ana");
    EXPECT_EQ(g.LastWinner, "----");
    EXPECT_EQ(g.teams->size(), 1u);
    EXPECT_EQ(g.points->size(), 1u);
    EXPECT_EQ(g.winners->size(), 1u);
    EXPECT_EQ(g.elapsed_time->size(), 1u);
}

TEST(RoundControl, ResetGlobalsStartsANewHistory) {
    RoundControl g(dominoTileNames());
    g.LostRounds->emplace_back("us", 30, "01:10");
    (*g.teams)["red"] = {"Ana"};
    (*g.points)["red"] = {30};
    g.winners->push_back("red");
    g.elapsed_time->push_back("01:10");
    (*g.passed_at)["Bo"] = {4};
    g.LastStarter = "Ana";
    // The counterpart of reset: it empties the collections that reset keeps and leaves alone
    // passed_at, which reset replaces. LastStarter survives both.
    g.resetGlobals();
    EXPECT_TRUE(g.LostRounds->empty());
    EXPECT_TRUE(g.teams->empty());
    EXPECT_TRUE(g.points->empty());
    EXPECT_TRUE(g.winners->empty());
    EXPECT_TRUE(g.elapsed_time->empty());
    EXPECT_EQ(g.passed_at->size(), 1u);
    EXPECT_EQ(g.LastStarter, "Ana");
}

TEST(RoundControl, CloneSharesCollectionsButNotScalars) {
    RoundControl g(dominoTileNames());
    g.TileCount = 3;
    g.LastStarter = "Ana";
    g.LastWinner = "Bo";
    g.ElapsedTimer = 77;
    g.PrevPlayer = "Cy";
    // Scalars are copied and collections shared. Once g.TileCount becomes 4 the clone still says
    // 3, but tile 5, placed through g, shows as placed in c too. Whoever holds a clone has to
    // expect its collections to change along with the source.
    RoundControl c = g.Clone();
    EXPECT_EQ(c.TileCount, 3);
    EXPECT_EQ(c.LastStarter, "Ana");
    EXPECT_EQ(c.LastWinner, "Bo");
    EXPECT_EQ(c.ElapsedTimer, 77);
    EXPECT_EQ(c.PrevPlayer, "Cy");
    EXPECT_EQ(c.id, "game_control");

    g.TileCount = 4;
    (*g.tiles)[5].placed = true;
    (*g.passed_at)["Bo"].push_back(2);
    g.LostRounds->emplace_back("them", 12, "00:40");
    (*g.P)["Ana"].tiles_left = 3;
    (*g.teams)["red"] = {"Ana"};
    (*g.points)["red"] = {5};
    g.winners->push_back("red");
    g.elapsed_time->push_back("00:40");

    EXPECT_EQ(c.TileCount, 3);
    EXPECT_TRUE((*c.tiles)[5].placed);
    EXPECT_EQ((*c.passed_at)["Bo"], std::vector<int32_t>{2});
    EXPECT_EQ(c.LostRounds->size(), 1u);
    EXPECT_EQ((*c.P)["Ana"].tiles_left, 3);
    EXPECT_EQ(c.teams->size(), 1u);
    EXPECT_EQ(c.points->size(), 1u);
    EXPECT_EQ(c.winners->size(), 1u);
    EXPECT_EQ(c.elapsed_time->size(), 1u);

    // After the source's reset the clone keeps the old round's collections.
    g.reset(dominoTileNames());
    EXPECT_TRUE((*c.tiles)[5].placed);
}

TEST(Rules, NamedSetsInOrderWithTheirValues) {
    GameControl gc;
    EXPECT_EQ(gc.Rules.keys(), (std::vector<std::string>{"FID", "MX", "VE", "CO", "UN"}));
    struct Row {
        std::string key;
        Rule rule;
    };
    // The braces fill Rule by position, and five of the six values are booleans. Swapping two such
    // members in the struct would still compile and quietly change what these rows mean.
    const std::vector<Row> rows = {
        {"FID", {200, true, false, false, false, true}},
        {"MX", {100, false, true, true, true, false}},
        {"VE", {100, false, true, false, false, true}},
        {"CO", {100, false, true, true, false, false}},
        {"UN", {49, true, false, true, false, true}},
    };
    for (const auto& row : rows) {
        const Rule* r = gc.Rules.find(row.key);
        ASSERT_NE(r, nullptr) << row.key;
        EXPECT_EQ(*r, row.rule) << row.key;
    }
    EXPECT_EQ(gc.Rules.find("CUSTOM"), nullptr);
    const Rule fresh;
    EXPECT_EQ(fresh.maxPoints, 0);
    EXPECT_TRUE(fresh.accOwnPoints);
    EXPECT_TRUE(fresh.winOnTie);
    EXPECT_TRUE(fresh.RoundRobinStart);
}

TEST(Rules, CustomEntryIsReplacedInPlaceAndSurvivesReset) {
    GameControl gc;
    Rule custom;
    custom.maxPoints = 75;
    gc.Rules.set("CUSTOM", custom);
    // Setting the same key again overwrites: five named sets and one custom make 6, not 7, and the
    // second value, 150, is the one found. The reset below leaves the whole table alone.
    custom.maxPoints = 150;
    gc.Rules.set("CUSTOM", custom);
    EXPECT_EQ(gc.Rules.size(), 6u);
    EXPECT_EQ(gc.Rules.keys().back(), "CUSTOM");
    gc.reset();
    ASSERT_NE(gc.Rules.find("CUSTOM"), nullptr);
    EXPECT_EQ(gc.Rules.find("CUSTOM")->maxPoints, 150);
    // Replacing a named set keeps its place in the order.
    gc.Rules.set("MX", custom);
    EXPECT_EQ(gc.Rules.keys()[1], "MX");
}

TEST(GameControl, Defaults) {
    GameControl gc;
    EXPECT_FALSE(gc.Fixed);
    EXPECT_FALSE(gc.OpenGame);
    EXPECT_EQ(gc.strategyLevel, 2);
    EXPECT_FALSE(gc.useNegativePoints);
    EXPECT_TRUE(gc.WithChrono);
    EXPECT_EQ(gc.Timer, 30);
    EXPECT_EQ(gc.RoundsCount, -1);
    EXPECT_EQ(gc.GamesCount, 0);
    EXPECT_EQ(gc.DOMINO_TYPE, 28);
    EXPECT_EQ(gc.dominoes, dominoTileNames());
    EXPECT_EQ(gc.default_players, (std::vector<std::string>{"localP", "eP", "nP", "wP"}));
    EXPECT_TRUE(gc.players.empty());
    EXPECT_TRUE(gc.teams.empty());
    // Messages are picked by position, so entries 0, 19 and 29 are checked along with the size.
    // One inserted in the middle would shift those after it.
    ASSERT_EQ(gc.validation_errors.size(), 30u);
    EXPECT_EQ(gc.validation_errors[0], "ok");
    EXPECT_EQ(gc.validation_errors[19], "bad winners object length");
    EXPECT_EQ(gc.validation_errors[29], "bad tiles array length");
    EXPECT_EQ(gc.rewardSystem, RewardSystem{});
    EXPECT_FALSE(gc.invitation.otherid.has_value());
    EXPECT_EQ(gc.invitation.seat, 0);
    EXPECT_TRUE(gc.recvQueue.empty());
}

TEST(GameControl, ResetAndResetGlobals) {
    GameControl gc;
    // Moves history, players and settings off their defaults. It is called twice because
    // resetGlobals empties the history, and reset then needs a filled record again to show what it
    // clears.
    auto fill = [](GameControl& g) {
        g.RoundsCount = 3;
        g.GamesCount = 2;
        g.GlobalStartTime = 9.5f;
        g.tileAssignment = {1, 2};
        g.global_elapsed = {{"01:00"}};
        g.global_winners = {{"red"}};
        g.global_rules = {"FID"};
        g.global_score = {GlobalScoreEntry("FID", 200, 5, "red", "red", "blue", 210, 90, "10:00")};
        g.global_points = {{{"red", {10}}}};
        g.recvQueue.push("{}");
        g.players = {"Ana", "B", "C", "D"};
        g.teams = {"red", "blue"};
        g.playersOrder = g.players;
        g.pictures["Ana"] = "xx";
        g.onlineTeams["red"] = {"Ana"};
        g.onlineStats["Ana"].games_won = 4;
        g.rewardSystem.roundWin = 1;
        g.currentRewards.push_back(RewardSystem{});
        g.invitation.tid = "T1";
        g.strategyLevel = 1;
    };
    fill(gc);
    gc.resetGlobals();
    // RoundsCount starts again from -1 while GamesCount starts from 0. Messages still waiting in
    // recvQueue are dropped together with the history.
    EXPECT_EQ(gc.RoundsCount, -1);
    EXPECT_EQ(gc.GamesCount, 0);
    EXPECT_EQ(gc.GlobalStartTime, 0);
    EXPECT_TRUE(gc.tileAssignment.empty());
    EXPECT_TRUE(gc.global_elapsed.empty() && gc.global_winners.empty() && gc.global_rules.empty());
    EXPECT_TRUE(gc.global_score.empty() && gc.global_points.empty());
    EXPECT_TRUE(gc.recvQueue.empty());
    EXPECT_EQ(gc.players.size(), 4u);  // only the history goes
    EXPECT_EQ(gc.rewardSystem.roundWin, 1);

    fill(gc);
    gc.reset();
    // Here reset also clears what resetGlobals does, and on top of it the players, teams, pictures
    // and rewards: roundWin, set to 1 by fill, is back at its default.
    EXPECT_EQ(gc.RoundsCount, -1);
    EXPECT_TRUE(gc.players.empty() && gc.teams.empty() && gc.playersOrder.empty());
    EXPECT_TRUE(gc.pictures.empty() && gc.onlineTeams.empty() && gc.currentRewards.empty());
    EXPECT_TRUE(gc.global_score.empty() && gc.recvQueue.empty());
    EXPECT_EQ(gc.rewardSystem, RewardSystem{});
    // Kept across a game reset.
    EXPECT_EQ(gc.onlineStats["Ana"].games_won, 4);
    EXPECT_EQ(gc.invitation.tid, "T1");
    EXPECT_EQ(gc.strategyLevel, 1);
    EXPECT_EQ(gc.Rules.size(), 5u);
}

TEST(RewardSystem, DefaultAmounts) {
    const RewardSystem r;
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {r.placingDouble, 10},   {r.roundWin, 50},
        {r.roundWinByClose, 75}, {r.roundWinByCloseDouble, 100},
        {r.everyOnePass, 25},    {r.gameWin, 150},
        {r.gameWinZapato, 200},  {r.gameLooseZapato, -200},
        {r.minEntryBet, 0},      {r.maxEntryBet, 1000},
        {r.defaultEntryBet, 50}, {r.abandonGame, -500},
        {r.videoAdReward, 250},  {r.skipVideoAddReward, -500},
        {r.dayReward, 250}};
    // Some amounts are held as negative numbers: gameLooseZapato is -200, abandonGame and
    // skipVideoAddReward are -500. The index printed on failure counts the pairs above from 0.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << i;
}

TEST(RecordsJson, FieldNamesAreTheKeys) {
    Tile t("7", "1", "1");
    const auto jt = nlohmann::json(t);
    // The keys are the field names exactly as spelled, so a key that changes breaks the format.
    // Comparing whole objects also catches one that is extra or missing.
    EXPECT_EQ(jt, nlohmann::json::parse(R"({"id":"7","left_value":"1","right_value":"1",
        "left_tile":-1,"right_tile":-1,"placed":false,"who":" ","place_position":99})"));

    Rule r;
    r.maxPoints = 120;
    r.firstTeamWins = true;
    EXPECT_EQ(nlohmann::json(r), nlohmann::json::parse(R"({"maxPoints":120,"accOwnPoints":true,
        "force66OnFirstMatch":false,"winOnTie":true,"firstTeamWins":true,"RoundRobinStart":true})"));

    // Unset optionals keep their key and are written as null, not left out.
    EXPECT_EQ(nlohmann::json(Invitation{}), nlohmann::json::parse(R"({"otherid":null,"seat":0,
        "mesg":null,"ddupit":null,"tid":null,"table":null,"team":null,"name":null})"));

    const auto js = nlohmann::json(Stats{});
    for (const char* key :
         {"played_sessions", "rounds_won", "rounds_lost", "rounds_tie", "games_won", "games_lost",
          "zapatos_won", "zapatos_lost", "games_abandoned", "average_play_time"})
        EXPECT_TRUE(js.contains(key)) << key;
    // Together with the loop this fixes the exact set: the ten names are present and the total is
    // ten, so there is no extra key.
    EXPECT_EQ(js.size(), 10u);
    EXPECT_EQ(nlohmann::json(Reward{}).size(), 6u);
    EXPECT_EQ(nlohmann::json(RewardSystem{}).size(), 15u);
    EXPECT_EQ(nlohmann::json(RewardSystem{})["skipVideoAddReward"], -500);
}

TEST(RecordsJson, RoundTripAndMissingKeys) {
    Player p;
    p.id = "Ana";
    p.tiles_left = 2;
    p.tiles = {27, 3};
    EXPECT_EQ(nlohmann::json(p).get<Player>().tiles, p.tiles);

    Invitation inv;
    inv.tid = "abc";
    // Empty text and no text are different values. mesg travels as "" and name as null, and both
    // have to come back as they went.
    inv.mesg = "";
    inv.seat = 2;
    const auto back = nlohmann::json(inv).get<Invitation>();
    EXPECT_EQ(back, inv);
    EXPECT_TRUE(back.mesg.has_value());   // empty text stays empty
    EXPECT_FALSE(back.name.has_value());  // null stays null

    Reward w;
    w.global_rank = 2.5f;
    w.coins_balance = -40;
    EXPECT_EQ(nlohmann::json(w).get<Reward>(), w);

    // A partial object keeps the initial values of what it leaves out.
    const auto tile = nlohmann::json::parse(R"({"id":"4","placed":true})").get<Tile>();
    EXPECT_EQ(tile.id, "4");
    EXPECT_TRUE(tile.placed);
    EXPECT_EQ(tile.place_position, 99);
    EXPECT_EQ(tile.who, " ");
    // A missing key is not an error: roundWin is overwritten with 60, and dayReward, not
    // mentioned, stays at 250.
    const auto rs = nlohmann::json::parse(R"({"roundWin":60})").get<RewardSystem>();
    EXPECT_EQ(rs.roundWin, 60);
    EXPECT_EQ(rs.dayReward, 250);
    const auto rule = nlohmann::json::parse(R"({"maxPoints":30})").get<Rule>();
    EXPECT_EQ(rule.maxPoints, 30);
    EXPECT_TRUE(rule.RoundRobinStart);

    // A value of the wrong kind is refused, not taken as something else.
    EXPECT_THROW(nlohmann::json::parse(R"({"maxPoints":"lots"})").get<Rule>(),
                 nlohmann::json::exception);
}

TEST(MessageQueue, KeepsArrivalOrderAcrossThreads) {
    MessageQueue<std::string> q;
    constexpr int kCount = 2000;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) q.push(std::to_string(i));
    });
    int expected = 0;
    while (expected < kCount) {
        // tryPop does not wait. On an empty queue it gives no value and the loop tries again, so
        // expected moves on just when an item has arrived, while the producer may still be
        // pushing.
        if (auto item = q.tryPop()) {
            ASSERT_EQ(*item, std::to_string(expected));
            ++expected;
        }
    }
    producer.join();
    EXPECT_FALSE(q.tryPop().has_value());
}

TEST(RecordsJson, TeamsKeepTheOrderTheyArrivedIn) {
    // ordered_json keeps the keys as they come, where plain json sorts them and would put "Azul"
    // first. Since the names arrive in reverse alphabetical order, a sort at any step from here to
    // the copies in GameControl would show.
    const auto wire =
        nlohmann::ordered_json::parse(R"({"Zafiro":["Ana","Cy"],"Azul":["Bo","Di"]})");
    RoundControl g(dominoTileNames());
    *g.teams = wire.get<TeamMembers>();
    ASSERT_EQ(g.teams->size(), 2u);
    EXPECT_EQ(g.teams->begin()->first, "Zafiro");
    (*g.points)["Zafiro"] = {10};
    (*g.points)["Azul"] = {20};
    EXPECT_EQ(g.points->begin()->first, "Zafiro");
    EXPECT_EQ(nlohmann::ordered_json(*g.teams).dump(), wire.dump());
    GameControl gc;
    gc.onlineTeams = *g.teams;
    gc.global_points.push_back(*g.points);
    EXPECT_EQ(gc.onlineTeams.begin()->first, "Zafiro");
    // A value of the wrong kind is refused as any other JSON type mismatch.
    EXPECT_THROW(nlohmann::json::parse("[1]").get<TeamMembers>(), nlohmann::json::type_error);
    // The input before this one is an array where an object is expected; this one has a number
    // where a member's name belongs. Both raise type_error.
    EXPECT_THROW(nlohmann::json::parse(R"({"a":[1]})").get<TeamMembers>(),
                 nlohmann::json::type_error);
}

TEST(OrderedMap, KeepsFirstInsertionOrder) {
    OrderedMap<std::string, int> m;
    m["b"] = 1;
    m["a"] = 2;
    // Writing through [] to a key that is already there changes its value and not its place, so b
    // stays first, now with 3.
    m["b"] = 3;
    // emplace does not overwrite: a keeps 2 and the returned flag is false. c is new and goes to
    // the end.
    EXPECT_FALSE(m.emplace("a", 9).second);
    EXPECT_TRUE(m.emplace("c", 4).second);
    std::vector<std::pair<std::string, int>> seen(m.begin(), m.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"b", 3}, {"a", 2}, {"c", 4}}));
    // erase returns how many entries it removed, 1 and then 0. at throws for a key that is gone,
    // whereas [] adds a missing key, as the first lines of the test do.
    EXPECT_EQ(m.erase("a"), 1u);
    EXPECT_EQ(m.erase("a"), 0u);
    EXPECT_THROW(m.at("a"), std::out_of_range);
    OrderedMap<std::string, int> copy;
    copy = m;
    EXPECT_EQ(copy, m);
}
