// Placing pieces on the line of play: admission, the opening tile, ends and
// neighbours, orientation, steps and bends, local taps with the arrows,
// online sends and replays, exchanging substitutes.
#include <cmath>

#include "table_fixture.h"

namespace domino::table_test {
namespace {

class PlaceTest : public TableTest {
  protected:
    void SetUp() override {
        TableTest::SetUp();
        makePieces();
        settle();
        gc->wholeG->playersOrder = names;
        for (const char* tag : {"LeftArrow", "RightArrow"}) {
            engine::GameObject* arrow = eng.createObject(tag);
            arrow->setTag(tag);
            arrow->setActive(false);
        }
    }

    // A new round on the same pieces: nothing placed, all off the board.
    void newRound(bool vertical) {
        gc->G->reset(gc->wholeG->dominoes);
        gc->G->VerticalGame = vertical;
        for (TileController* t : eng.findObjectsOfType<TileController>()) {
            t->gameObject().setParent(nullptr, true);
            t->placed = t->given = false;
            t->LTile = t->RTile = "-1";
            t->GameOrder = -1;
            const TileHalves h = splitTileName(t->id());
            t->LValue = h.first;
            t->RValue = h.second;
        }
        gc->transform().setPosition(engine::Vec3::zero());
    }

    // Plays a scripted line: each step (tile, side) by the seats in turn
    // starting with `firstSeat`; every move must be accepted.
    void playLine(int firstSeat, const std::vector<std::pair<const char*, const char*>>& steps) {
        int seat = firstSeat;
        for (const auto& [id, side] : steps) {
            ASSERT_TRUE(place(id, side, seat)) << id << " " << side;
            piece(id)->stopAllRoutines();  // the turn-end routine is the round driver's business
            afterPlacement();
            seat = (seat + 1) % 4;
        }
    }

    engine::Vec3 at(const char* id) { return piece(id)->transform().position(); }
    float turnOf(const char* id) { return piece(id)->rotation.eulerAngles().y; }
    bool arrowsShown() {
        return eng.findWithTag("LeftArrow") != nullptr && eng.findWithTag("RightArrow") != nullptr;
    }
};

float angleDiff(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST_F(PlaceTest, OpeningTileLiesAtTheCentreTurnedForItsSeat) {
    // An opening non-double by seats 1 and 2 puts its larger value on the left end.
    struct Case {
        int seat;
        int left, right;
        float turn;
    } cases[] = {{0, 3, 5, 90}, {1, 5, 3, 0}, {2, 5, 3, 270}, {3, 3, 5, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seat);
        newRound(c.seat % 2 == 0);
        ASSERT_TRUE(place("3:5", "right", c.seat));
        const RoundControl& G = *gc->G;
        EXPECT_EQ(G.LValue, c.left);
        EXPECT_EQ(G.RValue, c.right);
        EXPECT_EQ(G.LTile, "3:5");
        EXPECT_EQ(G.RTile, "3:5");
        EXPECT_EQ(G.FirstTile, "3:5");
        EXPECT_EQ(G.LastTile, "3:5");
        EXPECT_EQ(G.TileCount, 1);
        TileController* t = piece("3:5");
        EXPECT_TRUE(t->placed);
        EXPECT_FALSE(t->glowing);
        EXPECT_EQ(t->GameOrder, 1);
        EXPECT_EQ(t->LValue, c.left);
        EXPECT_EQ(t->vertical, c.seat % 2 == 0);
        EXPECT_EQ(t->destination, (engine::Vec3{0, 0.1f, 0}));
        EXPECT_LT(angleDiff(turnOf("3:5"), c.turn), 0.01f);
        EXPECT_EQ(t->gameObject().parent(), board);
        EXPECT_NEAR(t->GlowEndTime, eng.time() + gc->WAIT2, 1e-6);
    }
    // A double keeps the base turn.
    newRound(false);
    ASSERT_TRUE(place("4:4", "left", 1));
    EXPECT_LT(angleDiff(turnOf("4:4"), 90), 0.01f);
}

TEST_F(PlaceTest, FirstRoundUnderForcingRulesOpensWithDoubleSix) {
    for (const char* rules : {"MX", "VE", "CO"}) {
        SCOPED_TRACE(rules);
        das.rules = rules;
        gc->wholeG->RoundsCount = 0;
        newRound(true);
        EXPECT_FALSE(place("3:5", "right", 2));
        EXPECT_FALSE(piece("3:5")->placed);
        EXPECT_EQ(gc->G->TileCount, 0);
        EXPECT_EQ(gc->G->LTile, "-1");
        EXPECT_NE(piece("3:5")->gameObject().parent(), board);
        EXPECT_TRUE(place("6:6", "right", 2));
        // Later rounds open freely.
        gc->wholeG->RoundsCount = 1;
        newRound(true);
        EXPECT_TRUE(place("3:5", "right", 2));
    }
    das.rules = "FID";
    gc->wholeG->RoundsCount = 0;
    newRound(true);
    EXPECT_TRUE(place("1:2", "left", 0));
}

TEST_F(PlaceTest, RefusedMovesChangeNothing) {
    newRound(false);
    playLine(1, {{"3:4", "right"}});
    const RoundControl before = *gc->G;
    // Out of turn, a tile that fits neither end, an end it does not fit, a placed piece.
    gc->SetNextPlayer(names[2]);
    const auto prev = gc->G->PrevPlayer;
    EXPECT_FALSE(piece("2:3")->place_tile("right", names[3], false, false));
    EXPECT_FALSE(piece("5:6")->place_tile("right", names[2], false, false));
    EXPECT_FALSE(piece("2:3")->place_tile("left", names[2], false, false));  // left shows 4
    EXPECT_FALSE(piece("3:4")->place_tile("left", names[2], false, false));
    EXPECT_EQ(gc->G->TileCount, before.TileCount);
    EXPECT_EQ(gc->G->LValue, before.LValue);
    EXPECT_EQ(gc->G->RValue, before.RValue);
    EXPECT_EQ(gc->G->LastTile, before.LastTile);
    EXPECT_EQ(gc->G->PrevPlayer, prev);
    EXPECT_FALSE(piece("2:3")->placed);
    EXPECT_FALSE(piece("5:6")->placed);
    // The end it fits takes it.
    EXPECT_TRUE(piece("2:3")->place_tile("right", names[2], false, false));
    EXPECT_EQ(gc->G->RValue, 2);
}

TEST_F(PlaceTest, EitherEndTapShowsTheArrowsUntilOneIsUsed) {
    newRound(true);
    playLine(0, {{"3:4", "right"}, {"4:5", "right"}});  // ends 3 and 5
    ASSERT_EQ(gc->G->LValue, 3);
    ASSERT_EQ(gc->G->RValue, 5);
    gc->SetNextPlayer(names[0]);
    EXPECT_FALSE(piece("3:5")->play_tile("right"));
    EXPECT_TRUE(arrowsShown());
    EXPECT_FALSE(piece("3:5")->placed);
    EXPECT_EQ(gc->SelectedTile, "3:5");
    EXPECT_EQ(gc->G->TileCount, 2);
    gc->playLeft("local");
    EXPECT_TRUE(piece("3:5")->placed);
    EXPECT_EQ(gc->G->LTile, "3:5");
    EXPECT_EQ(gc->G->LValue, 5);
    EXPECT_EQ(gc->G->RValue, 5);
    EXPECT_FALSE(arrowsShown());
}

TEST_F(PlaceTest, SameEndsTapGoesRightWithoutArrows) {
    newRound(true);
    playLine(0, {{"3:3", "right"}});  // ends 3 and 3
    gc->SetNextPlayer(names[0]);
    EXPECT_TRUE(piece("3:5")->play_tile("right"));
    EXPECT_FALSE(arrowsShown());
    EXPECT_EQ(gc->G->RTile, "3:5");
    EXPECT_EQ(gc->G->RValue, 5);
    EXPECT_EQ(gc->G->LValue, 3);
    EXPECT_EQ(piece("3:5")->LTile, std::to_string(gc->tileIndex("3:3")));
    EXPECT_EQ(piece("3:5")->RTile, "-1");
}

TEST_F(PlaceTest, TapFallsBackToTheOtherEndOrSoundsWrong) {
    newRound(true);
    playLine(0, {{"3:4", "right"}});
    gc->SetNextPlayer(names[0]);
    EXPECT_TRUE(piece("1:3")->play_tile("right"));  // right shows 4: it goes left
    EXPECT_EQ(gc->G->LTile, "1:3");
    EXPECT_EQ(gc->G->LValue, 1);
    gc->SetNextPlayer(names[0]);
    TileController* wrong = piece("5:6");
    ASSERT_NE(wrong->wrongSound, nullptr);
    EXPECT_FALSE(wrong->play_tile("right"));
    EXPECT_TRUE(wrong->wrongSound->isPlaying());
    EXPECT_FALSE(piece("3:4")->play_tile("right"));  // placed pieces do nothing
}

TEST_F(PlaceTest, DoubleKeepsTheEndAndLiesAcrossAndTheNextStepsLess) {
    newRound(false);
    playLine(1, {{"2:5", "right"}, {"2:2", "right"}, {"2:6", "right"}});
    EXPECT_EQ(gc->G->RValue, 6);
    EXPECT_NEAR(at("2:2").x, 2.4f, 1e-4);  // a double 2.4 beyond an ordinary piece
    EXPECT_NEAR(at("2:6").x, 4.7f, 1e-4);  // the next one 2.3 beyond the double
    EXPECT_NEAR(at("2:6").z, 0, 1e-5);
    // Across the arm: a quarter turn from the pieces along it.
    EXPECT_LT(angleDiff(std::fmod(turnOf("2:2") - turnOf("2:6") + 360, 180), 90), 0.01f);
    // Halfway: the double held the end at 2.
    newRound(false);
    playLine(1, {{"2:5", "right"}, {"2:2", "right"}});
    EXPECT_EQ(gc->G->RValue, 2);
    EXPECT_EQ(gc->G->RTile, "2:2");
}

// The line bends where an arm reaches the table's edge: for each arm of a
// line across the table and along it, the bending piece and the one after it.
TEST_F(PlaceTest, ArmsBendAtTheTablesEdge) {
    struct Case {
        const char* name;
        bool vertical;
        int leader;
        std::vector<std::pair<const char*, const char*>> steps;
        const char* bending;
        engine::Vec3 bendAt;
        const char* after;
        engine::Vec3 afterAt;
        bool left;
    };
    const Case cases[] = {
        {"across, right arm",
         false,
         1,
         {{"2:5", "left"},
          {"2:3", "right"},
          {"3:4", "right"},
          {"4:6", "right"},
          {"1:6", "right"},
          {"1:2", "right"}},
         "1:6",
         {11.7f, 0.1f, 0.76f},
         "1:2",
         {11.7f, 0.1f, 3.86f},
         false},
        {"across, left arm",
         false,
         1,
         {{"2:5", "left"},
          {"0:5", "left"},
          {"0:1", "left"},
          {"1:3", "left"},
          {"3:6", "left"},
          {"4:6", "left"}},
         "3:6",
         {-11.7f, 0.1f, -0.76f},
         "4:6",
         {-11.7f, 0.1f, -3.86f},
         true},
        {"along, right arm",
         true,
         0,
         {{"2:5", "left"}, {"0:5", "right"}, {"0:1", "right"}, {"1:3", "right"}, {"3:6", "right"}},
         "1:3",
         {0.76f, 0.1f, 8.6f},
         "3:6",
         {3.86f, 0.1f, 8.6f},
         false},
        {"along, left arm",
         true,
         0,
         {{"2:5", "left"}, {"1:2", "left"}, {"1:3", "left"}, {"3:6", "left"}, {"4:6", "left"}},
         "3:6",
         {-0.76f, 0.1f, -8.6f},
         "4:6",
         {-3.86f, 0.1f, -8.6f},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newRound(c.vertical);
        const auto upTo = std::find_if(c.steps.begin(), c.steps.end(), [&](const auto& s) {
            return std::string(s.first) == c.bending;
        });
        std::vector<std::pair<const char*, const char*>> before(c.steps.begin(), upTo);
        playLine(c.leader, before);
        int seat = (c.leader + static_cast<int>(before.size())) % 4;
        // The bend counter rises WAIT1 after the bending placement.
        ASSERT_TRUE(place(c.bending, c.left ? "left" : "right", seat));
        piece(c.bending)->stopAllRoutines();
        const int& turns = c.left ? gc->G->LTurns : gc->G->RTurns;
        EXPECT_EQ(turns, 0);
        eng.runFor(gc->WAIT1 * 0.5);
        EXPECT_EQ(turns, 0);
        afterPlacement();
        EXPECT_EQ(turns, 1);
        EXPECT_NEAR(at(c.bending).x, c.bendAt.x, 1e-4);
        EXPECT_NEAR(at(c.bending).z, c.bendAt.z, 1e-4);
        playLine((seat + 1) % 4, {{c.after, c.left ? "left" : "right"}});
        EXPECT_NEAR(at(c.after).x, c.afterAt.x, 1e-4);
        EXPECT_NEAR(at(c.after).z, c.afterAt.z, 1e-4);
        EXPECT_EQ(turns, 1);
        // The bending piece lies a quarter turn from its neighbour before the bend.
        const char* nb = upTo == c.steps.begin() ? c.steps[0].first : (upTo - 1)->first;
        EXPECT_LT(angleDiff(std::fmod(turnOf(c.bending) - turnOf(nb) + 360, 180), 90), 0.01f);
    }
}

TEST_F(PlaceTest, NoBendNextToADouble) {
    newRound(false);
    // 4:4 at 8.6; 4:6 reaches 10.9, past the edge, but touches the double.
    playLine(
        1,
        {{"2:5", "left"}, {"2:3", "right"}, {"3:4", "right"}, {"4:4", "right"}, {"4:6", "right"}});
    EXPECT_EQ(gc->G->RTurns, 0);
    EXPECT_NEAR(at("4:4").x, 8.6f, 1e-4);
    EXPECT_NEAR(at("4:6").x, 10.9f, 1e-4);
    EXPECT_NEAR(at("4:6").z, 0, 1e-5);
    // A double at the edge does not bend either.
    playLine(2, {{"6:6", "right"}});
    EXPECT_EQ(gc->G->RTurns, 0);
    EXPECT_NEAR(at("6:6").x, 13.3f, 1e-4);
    // The next ordinary piece after the double still does not bend.
    playLine(3, {{"1:6", "right"}});
    EXPECT_EQ(gc->G->RTurns, 0);
    EXPECT_NEAR(at("1:6").x, 15.6f, 1e-4);
    // The one after that does.
    playLine(0, {{"1:1", "right"}});
    EXPECT_EQ(gc->G->RTurns, 0);  // a double again
    playLine(1, {{"1:3", "right"}});
    EXPECT_EQ(gc->G->RTurns, 0);
    playLine(2, {{"0:3", "right"}});
    EXPECT_EQ(gc->G->RTurns, 1);
}

TEST_F(PlaceTest, MissingNeighbourRefusesTheMove) {
    newRound(true);
    playLine(0, {{"3:4", "right"}});
    eng.destroy(&piece("3:4")->gameObject());
    eng.runFrame();
    EXPECT_FALSE(place("4:5", "right", 1));
    EXPECT_FALSE(piece("4:5")->placed);
    EXPECT_EQ(gc->G->TileCount, 1);
    EXPECT_EQ(gc->G->RValue, 4);
    EXPECT_EQ(gc->G->RTile, "3:4");
}

class OnlinePlaceTest : public PlaceTest {
  protected:
    void SetUp() override {
        PlaceTest::SetUp();
        das.online = true;
        newRound(true);
        // The server's hand for the local seat; substitutes for the others.
        gc->localP.reset();
        gc->localP.tiles = {gc->tileIndex("3:4"), gc->tileIndex("1:3"), gc->tileIndex("4:6"),
                            gc->tileIndex("0:0"), gc->tileIndex("2:2"), gc->tileIndex("5:5"),
                            gc->tileIndex("6:6")};
        fillPool();
        for (int s = 0; s < 4; ++s) gc->newHand(s, false);
        settle();
    }
};

TEST_F(OnlinePlaceTest, LocalPlacementRecordsTheMoveAndSendsIt) {
    gc->SetNextPlayer(names[0]);
    ASSERT_TRUE(piece("3:4")->place_tile("right", names[0], true, false));
    const auto& tiles = *gc->G->tiles;
    const int i34 = gc->tileIndex("3:4");
    EXPECT_TRUE(tiles[i34].placed);
    EXPECT_EQ(tiles[i34].who, names[0]);
    EXPECT_EQ(tiles[i34].place_position, 1);
    EXPECT_EQ(gc->localP.tiles_left, 6);
    EXPECT_EQ(gc->G->NextPlayer, names[1]);
    EXPECT_EQ(net.sent, std::vector<std::string>{"gUpdate"});
    // A second tile joins the first: both records point at each other.
    settle();
    gc->SetNextPlayer(names[0]);
    ASSERT_TRUE(piece("1:3")->place_tile("left", names[0], true, false));
    const int i13 = gc->tileIndex("1:3");
    EXPECT_EQ(tiles[i13].right_tile, i34);
    EXPECT_EQ(tiles[i13].left_tile, -1);
    EXPECT_EQ(tiles[i34].left_tile, i13);
    EXPECT_EQ(piece("3:4")->LTile, std::to_string(i13));
    EXPECT_EQ(tiles[i13].place_position, 2);
    EXPECT_EQ(gc->localP.tiles_left, 5);
}

TEST_F(OnlinePlaceTest, FailedSendLeavesThePieceInTheHandAndTheRoundAsItWas) {
    gc->SetNextPlayer(names[0]);
    ASSERT_TRUE(piece("3:4")->place_tile("right", names[0], true, false));
    settle();
    gc->SetNextPlayer(names[0]);
    net.fail = true;
    const RoundControl before = *gc->G;
    const auto records = *gc->G->tiles;
    const int i13 = gc->tileIndex("1:3");
    TileController* t = piece("1:3");
    const engine::Vec3 slot = t->destination;
    EXPECT_FALSE(t->place_tile("left", names[0], true, false));
    EXPECT_FALSE(t->placed);
    EXPECT_EQ(t->gameObject().parent(), eng.find("localPlayer"));
    EXPECT_EQ(t->destination, slot);
    EXPECT_EQ(t->LTile, "-1");
    EXPECT_EQ(t->RTile, "-1");
    EXPECT_FALSE(t->glowing);
    EXPECT_FALSE(t->halo->enabled());
    EXPECT_FALSE(t->Handhalo->enabled());
    // Nothing of the move stays in the round.
    EXPECT_EQ(gc->G->TileCount, before.TileCount);
    EXPECT_EQ(gc->G->LValue, before.LValue);
    EXPECT_EQ(gc->G->LTile, before.LTile);
    EXPECT_EQ(gc->G->LastTile, before.LastTile);
    EXPECT_EQ(gc->G->NextPlayer, names[0]);
    EXPECT_EQ(gc->localP.tiles_left, 6);
    EXPECT_EQ((*gc->G->tiles)[i13].placed, records[i13].placed);
    EXPECT_EQ((*gc->G->tiles)[gc->tileIndex("3:4")].left_tile, -1);
    EXPECT_EQ(piece("3:4")->LTile, "-1");
    EXPECT_EQ(net.sent.size(), 1u);
    // Once the connection is back the same move goes through.
    net.fail = false;
    EXPECT_TRUE(t->place_tile("left", names[0], true, false));
    EXPECT_TRUE(t->placed);
}

TEST_F(OnlinePlaceTest, FailedOpeningSendKeepsTheHalves) {
    gc->G->VerticalGame = false;
    gc->SetNextPlayer(names[0]);
    net.fail = true;
    // No connection at all fails the same way.
    gc->Net = nullptr;
    TileController* t = piece("3:4");
    EXPECT_FALSE(t->place_tile("right", names[0], true, false));
    EXPECT_EQ(t->LValue, 3);
    EXPECT_EQ(t->RValue, 4);
    EXPECT_EQ(gc->G->LTile, "-1");
    EXPECT_EQ(gc->G->FirstTile, "-1");
    EXPECT_EQ(gc->G->TileCount, 0);
}

TEST_F(OnlinePlaceTest, ReplayedMoveGoesToTheEndOfTheLastTileNextToItsReference) {
    gc->SetNextPlayer(names[0]);
    ASSERT_TRUE(piece("3:4")->place_tile("right", names[0], true, false));
    settle();
    // The server's state after east played 4:5 on the right end.
    RoundControl& G = *gc->G;
    const int i45 = gc->tileIndex("4:5"), i34 = gc->tileIndex("3:4");
    G.NextPlayer = names[1];
    gc->SetNextPlayer(names[2]);
    G.RTile = "4:5";
    G.RValue = 5;
    G.LastTile = "4:5";
    G.TileCount = 2;
    (*G.tiles)[i45].left_tile = i34;
    (*G.tiles)[i45].place_position = 2;
    (*G.tiles)[i45].placed = true;
    ASSERT_TRUE(gc->swapTiles(names[1], "4:5", false));
    TileController* t = piece("4:5");
    EXPECT_EQ(t->owner, names[1]);
    EXPECT_EQ(t->LTile, "3:4");
    EXPECT_EQ(t->GameOrder, 2);
    // Out of turn for the replay: only the previous player's move is replayed.
    EXPECT_FALSE(t->place_tile("right", names[2], true, false));
    gc->playTile("4:5", names[1], "left");
    EXPECT_TRUE(t->placed);
    EXPECT_EQ(t->gameObject().parent(), board);
    // Along the depth, 3.1 beyond 3:4 on the right end.
    EXPECT_NEAR(t->destination.x, at("3:4").x, 1e-4);
    EXPECT_NEAR(t->destination.z, at("3:4").z + 3.1f, 1e-4);
    EXPECT_EQ(G.RValue, 5);  // the server's state is kept
    EXPECT_EQ(G.LastTile, "4:5");
    EXPECT_EQ(t->LTile, std::to_string(i34));
}

TEST_F(OnlinePlaceTest, SwapTilesBringsTheRealPieceIntoTheHand) {
    // 4:5 lies among north's substitutes; east is about to play it.
    TileController* wanted = piece("4:5");
    const std::string holder = wanted->owner;
    ASSERT_NE(holder, names[0]);
    const int other = holder == names[1] ? 2 : 1;
    const engine::Vec3 wantedAt = wanted->transform().position();
    const auto eastBefore = gc->handPieces(other);
    ASSERT_TRUE(gc->swapTiles(names[other], "4:5", false));
    EXPECT_EQ(wanted->owner, names[other]);
    EXPECT_EQ(wanted->gameObject().parent(), eng.find(handObjectName(other)));
    EXPECT_EQ(markerPicture(wanted, "LeftDots"), "Images/Die4");
    EXPECT_EQ(markerPicture(wanted, "RightDots"), "Images/Die5");
    EXPECT_TRUE(wanted->swapping);
    // One of that hand's substitutes went the other way, to where 4:5 was.
    const auto holderPieces = gc->handPieces(gc->GetPlayerNum(holder));
    TileController* chosen = nullptr;
    for (TileController* t : holderPieces)
        if (std::find(eastBefore.begin(), eastBefore.end(), t) != eastBefore.end()) chosen = t;
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->owner, holder);
    EXPECT_EQ(chosen->transform().position(), wantedAt);
    EXPECT_EQ(chosen->destination, wantedAt);
    EXPECT_EQ(gc->handPieces(other).size(), 7u);
    EXPECT_EQ(holderPieces.size(), 7u);
    // Already where it belongs, placed, or unknown.
    EXPECT_TRUE(gc->swapTiles(names[other], "4:5", false));
    EXPECT_FALSE(gc->swapTiles(names[other], "7:7", false));
    // The local player's own pieces stay when the player is not seated here.
    EXPECT_TRUE(gc->swapTiles(names[1], "3:4", false));
    EXPECT_EQ(piece("3:4")->owner, names[0]);
}

TEST_F(OnlinePlaceTest, EndOfGameShowsEachHandsRealTiles) {
    // Every tile of east's record goes to east; each exchange takes a piece not yet shown.
    std::vector<std::string> east;
    for (const char* id : {"0:1", "0:2", "0:3", "0:4", "0:5", "0:6", "1:1"}) east.push_back(id);
    for (const auto& id : east) ASSERT_TRUE(gc->swapTiles(names[1], id, true));
    for (const auto& id : east) {
        EXPECT_EQ(piece(id.c_str())->owner, names[1]) << id;
        EXPECT_TRUE(piece(id.c_str())->swapped) << id;
    }
    EXPECT_EQ(gc->handPieces(1).size(), 7u);
}

// A watched table's moves: the round record already holds the server's state,
// so the replay neither checks nor changes it; the neighbour comes from the
// tile's record and the orientation from which half touches it.
TEST_F(PlaceTest, WatchReplayTakesTheNeighbourFromTheTilesRecord) {
    newRound(false);
    RoundControl& G = *gc->G;
    const int i35 = gc->tileIndex("3:5");
    auto record = [&](const char* id, int left, int right, int order) {
        Tile r((*G.tiles)[gc->tileIndex(id)]);
        r.left_tile = left;
        r.right_tile = right;
        r.place_position = order;
        return r;
    };
    // East opened with 3:5 (made 3 | 5): east keeps a piece whose left value is smaller.
    gc->SetNextPlayer(names[1]);
    gc->SetNextPlayer(names[2]);
    Tile first = record("3:5", -1, -1, 1);
    ASSERT_TRUE(piece("3:5")->place_tile("left", names[1], false, true, &first));
    afterPlacement();
    EXPECT_EQ(piece("3:5")->destination, (engine::Vec3{0, 0.1f, 0}));
    EXPECT_LT(angleDiff(turnOf("3:5"), 180), 0.01f);
    EXPECT_EQ(piece("3:5")->LValue, 3);
    EXPECT_EQ(G.TileCount, 0);  // the record is the server's, left as it is
    EXPECT_EQ(G.LTile, "-1");
    EXPECT_EQ(piece("3:5")->GameOrder, -1);
    // What the mapping takes in from the server after that move.
    G.LTile = G.RTile = G.FirstTile = G.LastTile = "3:5";
    G.LValue = 3;
    G.RValue = 5;
    G.TileCount = 1;

    struct Case {
        const char* id;
        const char* side;
        int left, right;  // the record's neighbour indexes
        float x, turn;
    } cases[] = {
        {"5:6", "right", i35, -1, 3.1f, 180},                 // its left half (5) touches 3:5
        {"1:3", "left", -1, i35, -3.1f, 180},                 // its right half (3) touches 3:5
        {"2:6", "right", -1, gc->tileIndex("5:6"), 6.2f, 0},  // 6 touches 5:6: kept as made
    };
    int order = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Tile rec = record(c.id, c.left, c.right, order++);
        ASSERT_TRUE(piece(c.id)->place_tile(c.side, names[order % 4], false, true, &rec));
        afterPlacement();
        EXPECT_NEAR(at(c.id).x, c.x, 1e-4);
        EXPECT_NEAR(at(c.id).z, 0, 1e-5);
        EXPECT_LT(angleDiff(turnOf(c.id), c.turn), 0.01f);
        EXPECT_TRUE(piece(c.id)->placed);
        EXPECT_EQ(G.TileCount, 1);
        EXPECT_EQ(G.LastTile, "3:5");
    }
    // A record that names no neighbour places nothing.
    Tile lost = record("4:4", -1, -1, 9);
    EXPECT_FALSE(piece("4:4")->place_tile("right", names[0], false, true, &lost));
    EXPECT_FALSE(piece("4:4")->placed);
    EXPECT_NE(piece("4:4")->gameObject().parent(), board);
    // Without its record a watched move cannot be placed.
    EXPECT_FALSE(piece("4:6")->place_tile("right", names[0], false, true, nullptr));
}

class BoardTest : public PlaceTest {};

TEST_F(BoardTest, BoardSlidesBackOnceTheLinePassesTheEdge) {
    newRound(false);
    EXPECT_EQ(gc->AdjustGamePosition(), engine::Vec3::zero());  // nothing on the line
    // A straight line across, past x = 12.8 on the right.
    const std::vector<std::pair<const char*, const char*>> line{{"2:5", "left"},  {"2:3", "right"},
                                                                {"3:4", "right"}, {"4:4", "right"},
                                                                {"4:6", "right"}, {"6:6", "right"}};
    playLine(1, line);
    ASSERT_NEAR(at("6:6").x, 13.3f, 1e-4);
    // 0.5 past the edge: closer than 1.3, play goes on without moving.
    gc->Continue = false;
    EXPECT_TRUE(gc->RecentreBoard());
    EXPECT_TRUE(gc->G->adjustedGameR);
    EXPECT_FALSE(gc->G->adjustedGameL);
    EXPECT_FALSE(gc->boardMoving);
    eng.runFrame();
    EXPECT_TRUE(gc->Continue);  // the next turn opened
    EXPECT_EQ(gc->getGamePosition(), engine::Vec3::zero());

    newRound(false);
    playLine(1, line);
    playLine(3, {{"1:6", "right"}});  // x = 15.6, 2.8 past the edge
    gc->Continue = true;
    EXPECT_FALSE(gc->RecentreBoard());
    EXPECT_FALSE(gc->Continue);
    ASSERT_TRUE(gc->boardMoving);
    const engine::Vec3 target = gc->destination;
    EXPECT_NEAR(target.x, -2.8f, 1e-4);
    EXPECT_NEAR(target.z, 0, 1e-5);
    // A piece still on its way keeps its place on the line.
    TileController* moving = piece("1:6");
    moving->given = false;
    const engine::Vec3 movingTarget = moving->destination;
    const float dt = 1.0f / 30;
    gc->MoveBoard(dt);
    EXPECT_NEAR(gc->getGamePosition().x, target.x * (2.5f * dt), 1e-5);
    int steps = 1;
    while (gc->boardMoving && steps < 1000) {
        EXPECT_GE(engine::distance(gc->getGamePosition(), target), 0.4f);
        gc->MoveBoard(dt);
        ++steps;
    }
    EXPECT_FALSE(gc->boardMoving);
    EXPECT_EQ(gc->getGamePosition(), target);
    EXPECT_NEAR(moving->destination.x, movingTarget.x + target.x, 1e-4);
    EXPECT_NEAR(at("6:6").x, 13.3f - 2.8f, 1e-4);
    // The remaining way shrinks by 1 - 2.5/30 a frame until it is under 0.4.
    const int expected = static_cast<int>(std::ceil(std::log(0.4 / 2.8) / std::log(1 - 2.5 / 30)));
    EXPECT_EQ(steps, expected);
    eng.runFrame();
    EXPECT_TRUE(gc->Continue);
    // A long frame goes all the way at once.
    gc->destination = {1, 0, 1};
    gc->boardMoving = true;
    gc->MoveBoard(2.0f);
    EXPECT_EQ(gc->getGamePosition(), (engine::Vec3{1, 0, 1}));
}

TEST_F(BoardTest, TheNearEdgeSetsTheLeftFlag) {
    newRound(false);
    // Doubles keep the left arm from bending until it is past x = -12.8.
    playLine(1, {{"2:5", "left"},
                 {"5:5", "left"},
                 {"0:5", "left"},
                 {"0:0", "left"},
                 {"0:3", "left"},
                 {"3:3", "left"},
                 {"1:3", "left"}});
    EXPECT_NEAR(at("1:3").x, -14.1f, 1e-4);
    const engine::Vec3 target = gc->AdjustGamePosition();
    EXPECT_TRUE(gc->G->adjustedGameL);
    EXPECT_FALSE(gc->G->adjustedGameR);
    float minX = 0;
    for (TileController* t : eng.findObjectsOfType<TileController>())
        if (t->placed) minX = std::min(minX, t->transform().position().x);
    ASSERT_LT(minX, -12.8f);
    EXPECT_NEAR(target.x, -(minX + 12.8f), 1e-4);
}

}  // namespace
}  // namespace domino::table_test
