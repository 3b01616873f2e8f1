// Making the pieces, dealing, hand slots, seats, turn order and the leader.
#include <algorithm>
#include <set>

#include "ai/dominoist.h"
#include "table_fixture.h"

namespace domino::table_test {
namespace {

using DealTest = TableTest;

// The values run from 0 to 6 with left never above right, which gives 7 * 8 / 2 = 28 pieces.
// Collecting the ids in a set shows that none was made twice.
TEST_F(DealTest, NewTilesMakesTheTwentyEightPiecesOnce) {
    makePieces();
    const auto pieces = eng.findObjectsOfType<TileController>();
    ASSERT_EQ(pieces.size(), 28u);
    std::set<std::string> tags;
    for (TileController* t : pieces) {
        tags.insert(t->id());
        EXPECT_LE(t->LValue, t->RValue) << t->id();
        EXPECT_EQ(std::to_string(t->LValue) + ":" + std::to_string(t->RValue), t->id());
        EXPECT_EQ(markerPicture(t, "LeftDots"), "Images/Die" + std::to_string(t->LValue));
        EXPECT_EQ(markerPicture(t, "RightDots"), "Images/Die" + std::to_string(t->RValue));
        const engine::Vec3 p = t->transform().position();
        EXPECT_LE(std::abs(p.x), 6.0f);
        EXPECT_LE(std::abs(p.z), 6.0f);
        EXPECT_NEAR(p.y, 0.3f, 1e-5);
        auto* body = t->gameObject().getComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isSleeping());
    }
    EXPECT_EQ(tags.size(), 28u);
    // Markers gave up their tags, so each piece showed its own halves.
    EXPECT_EQ(eng.findAllWithTag("LeftDots").size(), 0u);
    // Two half markers on each of 28 pieces make 56. Once retagged, a marker can no longer be
    // found by its half's name when the next piece looks for its own.
    EXPECT_EQ(eng.findAllWithTag("trash").size(), 56u);
    EXPECT_TRUE(piece("0:0") && piece("6:6") && piece("3:5"));

    // A second round of making finds the pieces there and adds none.
    makePieces();
    EXPECT_EQ(eng.findObjectsOfType<TileController>().size(), 28u);
}

// Half a second is long enough for more than one piece and too short for all 28, so the test pins
// down that there is a pause without fixing its length.
TEST_F(DealTest, NewTilesPausesBetweenPiecesUnlessWatching) {
    gc->startRoutine(gc->newTiles(false));
    eng.runFor(0.5);
    const auto partly = eng.findObjectsOfType<TileController>().size();
    EXPECT_GT(partly, 1u);
    EXPECT_LT(partly, 28u);
    // The appearance effect comes with each piece.
    EXPECT_EQ(eng.findAllWithTag("trash").size(), 2 * partly);
    EXPECT_NE(eng.find("CFX3_ResurrectionLight_Circle"), nullptr);
}

TEST_F(DealTest, WatchModeMakesAllPiecesAtOnceWithoutEffects) {
    gc->startRoutine(gc->newTiles(true));
    // No frame is run between starting the routine and this count, so the routine has to make all
    // the pieces before its first wait.
    EXPECT_EQ(eng.findObjectsOfType<TileController>().size(), 28u);
    EXPECT_EQ(eng.find("CFX3_ResurrectionLight_Circle"), nullptr);
}

// Four hands of seven use up the pool exactly. The union of the hands having 28 members then
// proves that no tile was dealt twice, within a hand or across seats.
TEST_F(DealTest, SoloDealGivesSevenDistinctTilesToEachSeat) {
    makePieces();
    fillPool();
    for (int s = 0; s < 4; ++s) gc->newHand(s, false);
    EXPECT_TRUE(gc->wholeG->tileAssignment.empty());
    std::set<int> all;
    for (int s = 0; s < 4; ++s) {
        const Hand* h = gc->handOfSeat(s);
        ASSERT_EQ(h->tiles.size(), 7u) << s;
        all.insert(h->tiles.begin(), h->tiles.end());
        const auto pieces = gc->handPieces(s);
        ASSERT_EQ(pieces.size(), 7u);
        for (TileController* t : pieces) {
            EXPECT_EQ(t->owner, names[s]);
            EXPECT_FALSE(t->placed);
            // GameOrder -1 and the two "-1" strings are the state of a piece not yet played; a
            // fresh deal has to leave every piece in it.
            EXPECT_EQ(t->GameOrder, -1);
            EXPECT_EQ(t->LTile, "-1");
            EXPECT_EQ(t->RTile, "-1");
            EXPECT_TRUE(t->glowing);
            EXPECT_TRUE(t->swapping);
            EXPECT_EQ(t->passive, s != 0);
            // A hand is recorded twice, as indexes in Hand::tiles and as the pieces handPieces()
            // returns. This ties the two records together: each piece's index must be in its
            // seat's list.
            const int idx = gc->tileIndex(t->id());
            EXPECT_NE(std::find(h->tiles.begin(), h->tiles.end(), idx), h->tiles.end());
            // Solo hands show their real faces.
            EXPECT_EQ(markerPicture(t, "RightDots"), "Images/Die" + std::to_string(t->RValue));
        }
    }
    EXPECT_EQ(all.size(), 28u);
}

TEST_F(DealTest, HandPiecesTakeTheSlotsFromTheTopOfTheStack) {
    makePieces();
    Hand& h = gc->localP;
    h.tiles = {0, 9, 27, 3, 14, 20, 7};  // top is 7 ("1:1")
    das.online = true;                   // the server's hand is laid out as it is
    fillPool();
    gc->newHand(0, false);
    // The hand's list read backwards: the last element is the top of the stack and gets the first
    // slot.
    const std::vector<int> topFirst{7, 20, 14, 3, 27, 9, 0};
    for (int k = 0; k < 7; ++k) {
        TileController* t = gc->findTileByIndex(topFirst[k]);
        // The slot number falls by 4 for each piece, from 28 for the top one to 4 for the seventh,
        // which moves x by 4 / 2.3, about 1.74, each time.
        const HandSlot slot = dealSlot(0, 28 - 4 * k, false);
        EXPECT_NEAR(t->destination.x, slot.x, 1e-4) << k;
        EXPECT_NEAR(t->destination.y, kHandHeight, 1e-5);
        EXPECT_NEAR(t->destination.z, -20, 1e-5);
        // Compared by the angle between the rotations, since two quaternions of opposite sign
        // describe the same rotation and a comparison by component would tell them apart.
        EXPECT_LT(engine::angle(t->rotation, engine::Quat::euler(180, 270, 90)), 0.01f);
        EXPECT_EQ(t->OriginalDestination, t->destination);
        EXPECT_EQ(t->gameObject().parent(), eng.find("localPlayer"));
    }
    // The top piece gets slot 28: 28 / 2.3 - 6.5 = 5.674. The bottom one gets slot 4: 4 / 2.3 -
    // 6.5 = -4.761.
    EXPECT_NEAR(gc->findTileByIndex(7)->destination.x, 5.674f, 1e-3);
    EXPECT_NEAR(gc->findTileByIndex(0)->destination.x, -4.761f, 1e-3);
    EXPECT_EQ(h.tiles.size(), 7u);  // the stack stays as dealt
}

// The seven server tiles must be out of the pool by the time seat 0 is dealt, which leaves 28 - 7
// = 21, just enough for three substitute hands of seven. The substitutes stand in for hands the
// local player must not see, so they are shown face down.
TEST_F(DealTest, OnlineSeatZeroKeepsTheServerTilesAndSubstitutesComeFromTheRest) {
    makePieces();
    das.online = true;
    const std::vector<int32_t> server{27, 26, 25, 24, 23, 22, 21};
    gc->localP.tiles = server;
    fillPool();
    gc->newHand(0, false);
    EXPECT_EQ(gc->localP.tiles, server);
    EXPECT_EQ(gc->wholeG->tileAssignment.size(), 21u);
    for (int s = 1; s < 4; ++s) gc->newHand(s, false);
    EXPECT_TRUE(gc->wholeG->tileAssignment.empty());
    std::set<int> substitutes;
    for (int s = 1; s < 4; ++s) {
        ASSERT_EQ(gc->handOfSeat(s)->tiles.size(), 7u);
        for (int t : gc->handOfSeat(s)->tiles) {
            EXPECT_EQ(std::count(server.begin(), server.end(), t), 0) << t;
            substitutes.insert(t);
        }
        // Face down: both halves show the blank picture.
        for (TileController* t : gc->handPieces(s)) {
            EXPECT_EQ(markerPicture(t, "LeftDots"), "Images/Die0");
            EXPECT_EQ(markerPicture(t, "RightDots"), "Images/Die0");
        }
    }
    EXPECT_EQ(substitutes.size(), 21u);
    // The local hand shows its faces and takes the pointer.
    for (TileController* t : gc->handPieces(0)) {
        EXPECT_FALSE(t->passive);
        EXPECT_EQ(markerPicture(t, "RightDots"), "Images/Die" + std::to_string(t->RValue));
    }
}

// One expected layout: turn is the middle Euler angle of the piece's rotation, and passive is
// whether it ignores the pointer.
struct SeatSlot {
    int seat;
    bool watch;
    float turn;
    bool passive;
};

TEST_F(DealTest, EachSeatsSlotsAndTurnsPlayingAndWatching) {
    makePieces(true);
    // Playing, the side hands are tilted 19 degrees from straight (161 against 180, 19 against 0);
    // watching, they stand straight. Only seat 0 while playing gets a piece that takes the
    // pointer.
    const SeatSlot cases[] = {
        {0, false, 270, false}, {0, true, 270, true}, {1, false, 161, true}, {1, true, 180, true},
        {2, false, 90, true},   {2, true, 90, true},  {3, false, 19, true},  {3, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seat " << c.seat << " watch " << c.watch);
        // The same piece goes through all the cases, so each call also has to move it out of the
        // previous seat's hand and overwrite its owner and pointer state.
        TileController* t = piece("2:4");
        gc->addTile2Player(t, c.seat, 12, c.watch);
        const HandSlot slot = dealSlot(c.seat, 12, c.watch);
        EXPECT_NEAR(t->destination.x, slot.x, 1e-4);
        EXPECT_NEAR(t->destination.z, slot.z, 1e-4);
        EXPECT_LT(engine::angle(t->rotation, engine::Quat::euler(180, c.turn, 90)), 0.01f);
        EXPECT_EQ(t->passive, c.passive);
        EXPECT_EQ(t->gameObject().parent(), eng.find(handObjectName(c.seat)));
        EXPECT_EQ(t->owner, names[c.seat]);
        // Watched hands show blank faces.
        EXPECT_EQ(markerPicture(t, "LeftDots"), c.watch ? "Images/Die0" : "Images/Die2");
        t->showHalf(0, 2);  // faces back for the next case
        t->showHalf(1, 4);
    }
    // A missing hand object leaves the piece alone.
    TileController* t = piece("1:1");
    const engine::Vec3 before = t->destination;
    eng.destroy(eng.find("wPlayer"));
    eng.runFrame();
    gc->addTile2Player(t, 3, 28, false);
    EXPECT_EQ(t->destination, before);
    // No expectation follows: a null piece passes if the call simply returns.
    gc->addTile2Player(nullptr, 0, 28, false);
}

TEST_F(DealTest, PackTilesAfterOnePieceLeft) {
    makePieces();
    fillPool();
    for (int s = 0; s < 4; ++s) gc->newHand(s, false);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto pieces = gc->handPieces(s);
        // Taken from the second piece, because it becomes the first one left once pieces[0] has
        // gone. Packing may change its destination but not its OriginalDestination, which the
        // check after the loop compares.
        const engine::Vec3 original = pieces[1]->OriginalDestination;
        // Membership of a hand goes by the parent object, so moving the piece under the board is
        // enough for handPieces() to drop it.
        pieces[0]->gameObject().setParent(board, true);  // it left the hand
        gc->packTiles(names[s]);
        const auto left = gc->handPieces(s);
        ASSERT_EQ(left.size(), 6u);
        // packSlot() counts from 1 while the vector counts from 0. For seat 0 with six pieces x is
        // 6 - 2.1 k, so k = 1 gives 3.9 and k = 6 gives -6.6.
        for (int k = 1; k <= 6; ++k) {
            const HandSlot slot = packSlot(s, 6, k, false);
            EXPECT_NEAR(left[k - 1]->destination.x, slot.x, 1e-4) << k;
            EXPECT_NEAR(left[k - 1]->destination.z, slot.z, 1e-4) << k;
            EXPECT_NEAR(left[k - 1]->destination.y, kHandHeight, 1e-5);
        }
        EXPECT_EQ(left[0]->OriginalDestination, original);
    }
    // Watching, east and west lie straight.
    gc->watchingBehaviour = true;
    gc->packTiles(names[1]);
    // While playing, the first of six in seat 1 would lie at 23 - 0.75 * 5 = 19.25; watching drops
    // that offset and leaves 23.
    EXPECT_FLOAT_EQ(gc->handPieces(1)[0]->destination.x, 23);
    gc->packTiles("nobody");  // no seat: nothing to lay out
}

TEST_F(DealTest, SeatsTeamsAndTurnOrder) {
    EXPECT_EQ(gc->GetPlayerNum("Norte"), 2);
    EXPECT_EQ(gc->GetPlayerNum("Pedro"), -1);
    EXPECT_EQ(gc->GetPlayer(3), "Oeste");
    EXPECT_EQ(gc->GetPlayer(4), "");
    EXPECT_EQ(gc->GetPlayerGameObjectName(1), "ePlayer");
    EXPECT_EQ(gc->GetPlayerGameObjectName(-1), "");
    // Solo: partners opposite.
    EXPECT_EQ(gc->GetTeam("Ana"), 0);
    EXPECT_EQ(gc->GetTeam("Este"), 1);
    EXPECT_EQ(gc->GetTeam("Norte"), 0);
    EXPECT_EQ(gc->GetTeam("Oeste"), 1);
    EXPECT_EQ(gc->GetTeam("Pedro"), -1);
    // Online: the team that lists the player.
    das.online = true;
    // Blue is listed first, yet its players get 1 and Gold's get 0: the number is the team's place
    // in `teams`, not its place in this list.
    gc->wholeG->onlineTeams = {{"Blue", {"Este", "Oeste"}}, {"Gold", {"Ana", "Norte"}}};
    EXPECT_EQ(gc->GetTeam("Oeste"), 1);
    EXPECT_EQ(gc->GetTeam("Ana"), 0);
    EXPECT_EQ(gc->GetTeam("Pedro"), -1);
    gc->wholeG->onlineTeams = {{"Red", {"Pedro"}}};
    EXPECT_EQ(gc->GetTeam("Pedro"), -1);  // a team not among `teams`

    // Eight entries, with a different order in the second four. Este at index 3 must lead back to
    // Norte at index 0; running on to index 4 would give Ana instead.
    gc->wholeG->playersOrder = {"Norte", "Oeste", "Ana", "Este", "Ana", "Este", "Norte", "Oeste"};
    EXPECT_EQ(gc->calculateNextPlayer("Norte"), "Oeste");
    EXPECT_EQ(gc->calculateNextPlayer("Este"), "Norte");  // wraps within the first four
    EXPECT_EQ(gc->calculateNextPlayer("Pedro"), "");
    EXPECT_EQ(gc->calculateNextPlayer("none"), "");

    // The previous player is whoever was to move before; naming the same
    // player twice makes both the same.
    gc->SetNextPlayer("Oeste");
    gc->SetNextPlayer("Ana");
    EXPECT_EQ(gc->G->PrevPlayer, "Oeste");
    gc->SetNextPlayer("Ana");
    EXPECT_EQ(gc->G->PrevPlayer, "Ana");
    EXPECT_EQ(gc->G->NextPlayer, "Ana");
}

// Solo seat pictures: the player's own avatar when the profile holds one, the
// drawn stand-ins otherwise, each stored under the seat's player name.
TEST_F(DealTest, SoloSeatPicturesComeFromTheProfileOrTheStandIns) {
    // Each picture has a width of its own, so the width alone tells below which picture a seat was
    // given.
    auto& res = eng.resources();
    res.registerPicture("Images/Avatars/genericlocalP", engine::Picture(6, 6));
    res.registerPicture("Images/Avatars/genericeP", engine::Picture(7, 7));
    res.registerPicture("Images/Avatars/genericnP", engine::Picture(8, 8));
    res.registerPicture("Images/Avatars/genericwP", engine::Picture(9, 9));
    struct Case {
        const char* what;
        NullableString local_picture;
        int localWidth;
    } cases[] = {
        {"own avatar", ClientConfig::textureEncode(Image(5, 4)), 5},
        {"none", std::nullopt, 6},
        {"empty", std::string(), 6},
        {"not a picture", std::string("%%%not base64%%%"), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the four entries counted below were stored by this call and
        // are not left from the case before.
        gc->wholeG->textures.clear();
        das.local_picture = c.local_picture;
        gc->setSoloSeatPictures();
        const auto& t = gc->wholeG->textures;
        ASSERT_EQ(t.size(), 4u);
        ASSERT_TRUE(t.at("Ana"));
        EXPECT_EQ(t.at("Ana")->width, c.localWidth);
        ASSERT_TRUE(t.at("Este") && t.at("Norte") && t.at("Oeste"));
        EXPECT_EQ(t.at("Este")->width, 7);
        EXPECT_EQ(t.at("Norte")->width, 8);
        EXPECT_EQ(t.at("Oeste")->width, 9);
    }
}

// The leader as the deal fixes it: the computer player analyses each solo
// hand in seat order and the first seat for which a leader is found fixes it.
class LeaderTest : public TableTest {
  protected:
    // The computer player has to be in place before the first deal, because newHand() is what
    // leads to the choice of leader. It draws from the engine's random source, as the lambda
    // passes each request on.
    void SetUp() override {
        TableTest::SetUp();
        gc->D =
            std::make_unique<Dominoist>(*gc, [this](int n) { return eng.random().range(0, n); });
        makePieces();
    }
    // Makes a new round out of the same pieces. They are detached first, since a hand's pieces are
    // found by parent and the last deal's would otherwise still count. Seats are then dealt in
    // order 0 to 3, the order in which the hands are analysed for a leader.
    void deal() {
        gc->G->reset(gc->wholeG->dominoes);
        for (TileController* t : eng.findObjectsOfType<TileController>())
            t->gameObject().setParent(nullptr, true);
        fillPool();
        for (int s = 0; s < 4; ++s) gc->newHand(s, false);
    }
    // Index 27 is the last of the 28 tiles, "6:6". Gives -1 if no hand holds it, which the caller
    // asserts against before using it as an index.
    int holderOf66() const {
        for (int s = 0; s < 4; ++s)
            for (int t : gc->handOfSeat(s)->tiles)
                if (t == 27) return s;
        return -1;
    }
};

TEST_F(LeaderTest, HolderOfDoubleSixLeadsTheFirstRoundUnderForcingRules) {
    for (const char* rules : {"MX", "VE", "CO"}) {
        // Several deals per rule set, so that the result does not rest on where one shuffle
        // happened to put the double six.
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << rules << " deal " << round);
            das.rules = rules;
            gc->wholeG->RoundsCount = 0;
            gc->wholeG->playersOrder.clear();
            deal();
            const int holder = holderOf66();
            ASSERT_GE(holder, 0);
            EXPECT_EQ(gc->G->NextPlayer, names[holder]);
            EXPECT_EQ(gc->G->LastStarter, names[holder]);
            // The line runs vertically when seat 0 or 2 opens, and across when seat 1 or 3 does.
            EXPECT_EQ(gc->G->VerticalGame, holder % 2 == 0);
            ASSERT_EQ(gc->wholeG->playersOrder.size(), 4u);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(gc->wholeG->playersOrder[i], names[(holder + i) % 4]);
        }
    }
}

// Under round robin the seat after the last starter leads, (3 + 1) % 4 = 0 in the first row. The
// VE row shows that the winner has no say there: Ana won, but Norte follows Este. Under MX and CO
// the last winner leads, and "----" stands for no winner.
TEST_F(LeaderTest, LaterRoundsFollowTheRuleSet) {
    struct Case {
        const char* rules;
        const char* lastStarter;
        NullableString lastWinner;
        const char* leader;
    } cases[] = {
        {"FID", "Oeste", "Ana", "Ana"},   // round robin: after seat 3 comes seat 0
        {"VE", "Este", "Ana", "Norte"},   // round robin after the first round too
        {"MX", "Oeste", "Este", "Este"},  // the winner leads
        {"CO", "Norte", "Ana", "Ana"},
        {"MX", "Norte", "----", "Norte"},  // a tie without a winner: the last leader again
        {"CO", "Este", "----", "Este"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rules << " " << c.lastStarter);
        das.rules = c.rules;
        gc->wholeG->RoundsCount = 2;
        gc->wholeG->playersOrder.clear();
        // Set before deal(), whose reset of the game state has to keep both values, as the choice
        // of leader reads them.
        gc->G->LastStarter = c.lastStarter;
        gc->G->LastWinner = c.lastWinner;
        deal();
        EXPECT_EQ(gc->G->NextPlayer, c.leader);
        // The new leader is stored as the last starter at once, so the next round's round robin
        // counts on from here.
        EXPECT_EQ(gc->G->LastStarter, c.leader);
        EXPECT_EQ(gc->wholeG->playersOrder.front(), c.leader);
    }
}

// The dropdown is usable until a leader is fixed, as the rules must not change in the middle of a
// game. Round count 0 makes this a first round, which is what starts the clock of the whole game
// along with the round's own.
TEST_F(LeaderTest, FixingTheLeaderLocksTheRulesAndStartsTheClocks) {
    auto* canvas = eng.createObject("Canvas");
    auto* rankBar = eng.createObject("RankBar", canvas);
    auto* rulesButton = eng.createObject("Rules Button", rankBar);
    auto* dropdown = rulesButton->addComponent<engine::Dropdown>();
    ASSERT_TRUE(dropdown->interactable);
    // Moves engine time away from zero, so a start time left at zero would miss the checks below
    // by about three seconds.
    eng.runFor(3.0);
    das.rules = "FID";
    gc->wholeG->RoundsCount = 0;
    deal();
    EXPECT_NE(gc->G->NextPlayer, "none");
    EXPECT_FALSE(dropdown->interactable);
    EXPECT_NEAR(gc->G->StartTime, eng.time(), 1e-3);
    EXPECT_NEAR(gc->wholeG->GlobalStartTime, eng.time(), 1e-3);
    // A later call in the same round changes nothing.
    const std::string leader = gc->G->NextPlayer;
    // Seat 3 now claims the double six, but the leader is already fixed; the order must also stay
    // at four entries and not be added to.
    gc->chooseLeader(names[3], {"6:6"}, 3);
    EXPECT_EQ(gc->G->NextPlayer, leader);
    EXPECT_EQ(gc->wholeG->playersOrder.size(), 4u);
}

// Under MX the double six would settle a solo first round. Online the same hand must leave the
// leader at "none" and the order empty, so that nothing chosen locally can differ from the
// server's choice.
TEST_F(LeaderTest, OnlineTheServerChooses) {
    das.online = true;
    das.rules = "MX";
    gc->chooseLeader(names[2], {"6:6", "1:2"}, -1);
    EXPECT_EQ(gc->G->NextPlayer, "none");
    EXPECT_TRUE(gc->wholeG->playersOrder.empty());
}

}  // namespace
}  // namespace domino::table_test
