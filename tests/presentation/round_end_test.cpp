// The round driver's settling of a counted round on a real table: blocked
// rounds under each rule set, the game's end with its zapato, the solo
// wallet, and the double a placed piece pays when its glow ends.
#include <algorithm>

#include "../table/table_fixture.h"
#include "game/round_scoring.h"
#include "profile/lang_controller.h"
#include "rewards/reward_controller.h"

namespace domino::table_test {
namespace {

class RoundEndTest : public TableTest {
  protected:
    engine::Text* banner = nullptr;

    void SetUp() override {
        TableTest::SetUp();
        engine::GameObject* b = eng.createObject("Winner Text");
        b->setTag("Winner Text");
        banner = b->addComponent<engine::Text>();
        das.team = "Gold";
        das.offline_coins_balance = 1000;
        gc->mode = TableMode::Solo;
        makePieces();
    }

    std::string T(std::string_view key) { return LangController::Instance().Translate(key); }

    // The round's first tile came from `firstSeat`, its last from `lastSeat`.
    void tilesBy(int firstSeat, int lastSeat) {
        gc->G->FirstTile = "0:1";
        gc->G->LastTile = "2:3";
        piece("0:1")->SetOwner(names[firstSeat]);
        piece("2:3")->SetOwner(names[lastSeat]);
        piece("2:2")->SetOwner(names[lastSeat]);
    }

    void settle() {
        gc->G->StartTime = eng.time();
        gc->startRoutine(gc->settleRoundRoutine());
    }

    const Loosers& lastEntry() const { return gc->G->LostRounds->back(); }

    std::vector<RewardController*> seen;
};

struct TieCase {
    const char* rules;
    int ours, theirs;
    int winner;              // seat, -1 for none
    int lastWinner;          // the seat credited, -1 for none
    const char* team;        // credited
    int points;              // credited
    const char* messageKey;  // the banner starts with its translation
};

TEST_F(RoundEndTest, BlockedRoundsUnderEachRuleSet) {
    // The round opened by east (seat 1) and blocked by north (seat 2).
    const TieCase cases[] = {
        {"FID", 12, 12, -1, -1, "Gold", 0, "no_winner"},
        {"VE", 12, 12, -1, -1, "Gold", 0, "no_winner"},
        {"MX", 12, 12, 1, 1, "Blue", 12, "WhyFirstTeamWins"},
        {"CO", 12, 12, 2, 2, "Gold", 12, "WhyLastTeamWins"},
        {"UN", 12, 12, 2, 2, "Gold", 24, "WhyLastTeamWins"},
        // Fewer pips win: the seat stays the blocker's, the east seat is
        // credited for the east-west team and the local seat for its own.
        {"VE", 12, 9, 2, 1, "Blue", 12, "notification_team"},
        {"FID", 9, 12, 2, 0, "Gold", 21, "notification_team"},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(std::string(c.rules) + " " + std::to_string(c.ours) + "-" +
                     std::to_string(c.theirs));
        das.rules = c.rules;
        gc->G->LostRounds->clear();
        gc->G->GameBlocked = true;
        gc->G->Winner = 2;
        gc->G->OurPoints = c.ours;
        gc->G->TheirPoints = c.theirs;
        tilesBy(1, 2);
        settle();
        EXPECT_EQ(gc->G->Winner, c.winner);
        EXPECT_EQ(gc->G->LastWinner, c.lastWinner < 0 ? "----" : names[c.lastWinner]);
        ASSERT_EQ(gc->G->LostRounds->size(), 1u);
        EXPECT_EQ(lastEntry().team, c.team);
        EXPECT_EQ(lastEntry().points, c.points);
        EXPECT_TRUE(banner->text.starts_with(T(c.messageKey))) << banner->text;
        gc->stopAllRoutines();
    }
}

struct GameEndCase {
    const char* name;
    std::vector<Loosers> before;
    int winner;    // the seat that emptied its hand
    int lastSeat;  // who placed the last tile
    bool over, zapato;
    int walletChange;
};

TEST_F(RoundEndTest, GameEndZapatoAndTheSoloWallet) {
    das.rules = "FID";
    const GameEndCase cases[] = {
        {"lost with nothing", {{"Blue", 150, ""}}, 1, 1, true, true, -200},
        {"won with the others at nothing", {{"Gold", 150, ""}}, 0, 0, true, true, 50 + 200},
        {"won", {{"Gold", 150, ""}, {"Blue", 35, ""}}, 0, 0, true, false, 50 + 150},
        {"lost", {{"Blue", 150, ""}, {"Gold", 10, ""}}, 1, 1, true, false, 0},
        {"partner closed the winning round", {{"Gold", 150, ""}}, 2, 2, true, true, 200},
        {"reaching the target exactly goes on", {{"Gold", 140, ""}}, 0, 0, false, false, 50},
    };
    for (const GameEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        *gc->G->LostRounds = c.before;
        gc->EndOfGame = false;
        gc->G->GameBlocked = false;
        gc->G->Winner = c.winner;
        gc->G->Points = 60;
        tilesBy(c.winner, c.lastSeat);
        const int before = das.offline_coins_balance;
        settle();
        // The round reward, a wait, then the game reward after its own wait.
        eng.runFor(2 * gc->WAIT3 + gc->WAIT1);
        EXPECT_EQ(gc->EndOfGame, c.over);
        EXPECT_EQ(das.offline_coins_balance - before, c.walletChange);
        if (c.over) {
            ASSERT_FALSE(gc->wholeG->global_score.empty());
            const GlobalScoreEntry& g = gc->wholeG->global_score.back();
            EXPECT_EQ(g.winner, c.winner % 2 == 0 ? "Gold" : "Blue");
            EXPECT_EQ(std::min(g.points0, g.points1) == 0, c.zapato);
        }
        gc->stopAllRoutines();
    }
}

struct DoubleCase {
    const char* tile;
    int seat;
    int pays;
};

TEST_F(RoundEndTest, APlacedDoublePaysTheLocalSeatWhenItsGlowEnds) {
    const DoubleCase cases[] = {
        {"6:6", 0, 60}, {"3:3", 0, 30}, {"0:0", 0, 0}, {"6:6", 1, 0}, {"2:2", 2, 0}};
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " by seat " + std::to_string(c.seat));
        gc->stopAllRoutines();
        for (TileController* t : eng.findObjectsOfType<TileController>())
            eng.destroy(&t->gameObject());
        eng.runFrame();
        gc->G->reset(gc->wholeG->dominoes);
        makePieces();
        piece(c.tile)->SetOwner(names[c.seat]);
        const int before = das.offline_coins_balance;
        ASSERT_TRUE(place(c.tile, "left", c.seat));
        // Nothing is paid while the piece still glows.
        eng.runFor(gc->WAIT2 / 2);
        EXPECT_EQ(das.offline_coins_balance, before);
        eng.runFor(gc->WAIT2);
        EXPECT_EQ(das.offline_coins_balance - before, c.pays);
        EXPECT_EQ(piece(c.tile)->GlowEndTime, 0.0);
        // The double's own effect plays where it lies.
        const std::string fx = TileController::doubleEffect(c.tile[0] - '0');
        engine::GameObject* effect = nullptr;
        for (engine::GameObject* o : eng.allObjects())
            if (o->name() == fx.substr(fx.rfind('/') + 1)) effect = o;
        ASSERT_NE(effect, nullptr) << fx;
        EXPECT_LT(engine::distance(effect->transform().position(), piece(c.tile)->destination),
                  0.01f);
    }
}

TEST_F(RoundEndTest, ARoundGainPlaysOneCoinBurstPerStartedThousand) {
    gc->wholeG->rewardSystem.roundWin = 2500;
    gc->G->GameBlocked = false;
    gc->G->Winner = 0;
    tilesBy(0, 0);
    const int before = das.offline_coins_balance;
    gc->startRoutine(gc->RewardRoundWinner());
    std::vector<double> startedAt;
    for (int frame = 0; frame < 240; ++frame) {
        for (RewardController* r : eng.findObjectsOfType<RewardController>())
            if (r->fromTable && r->maxParticles == 250 &&
                std::find(seen.begin(), seen.end(), r) == seen.end()) {
                seen.push_back(r);
                startedAt.push_back(eng.time());
            }
        eng.runFrame();
    }
    EXPECT_EQ(das.offline_coins_balance - before, 2500);
    ASSERT_EQ(startedAt.size(), 3u);
    EXPECT_NEAR(startedAt[1] - startedAt[0], 0.75, 0.05);
    EXPECT_NEAR(startedAt[2] - startedAt[1], 0.75, 0.05);
}

}  // namespace
}  // namespace domino::table_test
