// What the table shows at a round's and a game's end: the hands laid down and
// counted tile by tile into the point texts, the clearing of the table from
// the last tile to the first, and the game-over panel with its watermark,
// sharing controls and lifetime.
#include <map>

#include "../table/table_fixture.h"
#include "game/round_scoring.h"
#include "profile/lang_controller.h"
#include "ui/ui_controller.h"
#include "ui/ui_palette.h"

namespace domino::table_test {
namespace {

// Drives the table's end-of-round and end-of-game routines on a simulated engine and checks what
// they leave on screen and in the round's state. Set-up creates the tagged texts, makes the pieces
// and deals four hands. A test then sets up the outcome in gc->G and das, starts one routine, and
// steps the engine while reading texts, pieces or the panel. Expected sums have to be read from
// the hands before the routine runs, because counting removes the pieces. Seats 0 and 2 play for
// the local team Gold, 1 and 3 for Blue.
class RoundEndDisplayTest : public TableTest {
  protected:
    std::map<std::string, engine::Text*> texts;

    void SetUp() override {
        TableTest::SetUp();
        // One string serves as object name, tag and key in texts, so a test reads a text by the
        // same tag it was given here.
        for (const char* tag :
             {"Winner Text", "Points Text", "Sum Text", "Team0 Text", "Team1 Text",
              "Points Team0 Text", "Points Team1 Text", "Sum Team0 Text", "Sum Team1 Text"}) {
            engine::GameObject* o = eng.createObject(tag);
            o->setTag(tag);
            texts[tag] = o->addComponent<engine::Text>();
        }
        // The maker returns the same 2x2 white picture whatever path is asked for, so tests can
        // tell pictures apart by sprite path but not by pixels.
        eng.resources().registerPictureMaker("Images/", [](const std::string&) {
            return engine::Picture(2, 2, {255, 255, 255, 255});
        });
        das.team = "Gold";
        gc->mode = TableMode::Solo;
        gc->wholeG->playersOrder = names;
        makePieces();
        fillPool();
        for (int s = 0; s < 4; ++s) gc->newHand(s, false);
        eng.runFor(3);
        settle();
    }

    // Adds both halves of each piece still in the seat's hand, so a piece with halves 3 and 5 adds
    // 8. Call it before the count starts: a counted piece leaves the hand and would be missing
    // from the sum.
    int pipsOf(int seat) {
        int n = 0;
        for (TileController* t : gc->heldPieces(seat)) n += t->LValue + t->RValue;
        return n;
    }

    // Searches the whole panel below its root. It dereferences vegasPanel, so the panel must be
    // up, and it gives null both for a missing object and for one without a Text.
    engine::Text* panelText(const char* name) {
        engine::GameObject* o = gc->vegasPanel->findDeep(name);
        return o ? o->getComponent<engine::Text>() : nullptr;
    }
};

TEST_F(RoundEndDisplayTest, ARoundWonBySeatOneCountsNorthThenTheLocalSeatLast) {
    das.rules = "VE";  // the winners' own pips do not count
    // East emptied its hand: its pieces lie on the line.
    for (TileController* t : gc->heldPieces(1)) t->SetPlaced(true);
    // Seats are kept by piece id rather than by pointer, because the pieces are destroyed during
    // the count and could not be asked for their seat afterwards.
    std::map<std::string, int> seatOf;
    for (int s : {0, 2, 3})
        for (TileController* t : gc->heldPieces(s)) seatOf[t->id()] = s;
    const int counted = pipsOf(2) + pipsOf(0);
    const std::size_t countedPieces = gc->heldPieces(2).size() + gc->heldPieces(0).size();
    gc->G->Winner = 1;
    gc->G->GameBlocked = false;
    gc->G->LastTile = gc->handPieces(1).back()->id();
    gc->G->StartTime = eng.time();

    gc->startRoutine(gc->dropTiles());
    std::vector<int> order;  // seats of the pieces as they leave the table
    std::vector<std::string> shown;
    // The new LostRounds entry marks the end of the count. The limit of 1000 frames stops a
    // routine that stalls, and the size check after the loop then fails.
    for (int frame = 0; frame < 1000 && gc->G->LostRounds->empty(); ++frame) {
        eng.runFrame();
        // A piece that can no longer be found has just left the table. erase returns the next
        // iterator, so the loop advances by hand only when nothing was erased.
        for (auto it = seatOf.begin(); it != seatOf.end();) {
            if (!piece(it->first)) {
                order.push_back(it->second);
                it = seatOf.erase(it);
            } else {
                ++it;
            }
        }
        if (shown.empty() || shown.back() != texts["Sum Text"]->text)
            shown.push_back(texts["Sum Text"]->text);
    }
    ASSERT_EQ(gc->G->LostRounds->size(), 1u);
    // North's pieces first, then the local seat's; west's were only laid down.
    ASSERT_EQ(order.size(), countedPieces);
    // The comparison puts seat 2 before seat 0 and treats all else as equal, so 2, 2, 0 passes
    // while 2, 0, 2 fails.
    EXPECT_TRUE(
        std::is_sorted(order.begin(), order.end(), [](int a, int b) { return a == 2 && b == 0; }));
    // An order made up of seat 2 alone would also count as sorted; this makes sure the local seat
    // was counted, and last.
    EXPECT_EQ(order.back(), 0);
    for (int s : {2, 0}) EXPECT_TRUE(gc->heldPieces(s).empty()) << s;
    for (TileController* t : gc->handPieces(3)) EXPECT_TRUE(t->GetPlaced());
    EXPECT_EQ(gc->G->Points, counted);
    // Entries in LostRounds carry the team that scored, despite the name: seat 1 won, so the
    // points go to Blue.
    EXPECT_EQ(gc->G->LostRounds->back().team, "Blue");
    EXPECT_EQ(gc->G->LostRounds->back().points, counted);
    EXPECT_EQ(texts["Sum Text"]->text, std::to_string(counted));
    // The sum grew one tile at a time.
    EXPECT_GE(shown.size(), order.size());
}

TEST_F(RoundEndDisplayTest, ABlockedRoundCountsEveryHandIntoItsTeamsSum) {
    das.rules = "FID";
    const int ours = pipsOf(0) + pipsOf(2);
    const int theirs = pipsOf(1) + pipsOf(3);
    gc->G->Winner = 3;
    gc->G->GameBlocked = true;
    gc->G->FirstTile = gc->handPieces(1).front()->id();
    gc->G->LastTile = gc->handPieces(3).front()->id();
    gc->G->StartTime = eng.time();
    gc->startRoutine(gc->dropTiles());
    // Stops as soon as the round is entered, while the per-tile texts have yet to be cleared.
    ASSERT_TRUE(eng.runUntil([&] { return !gc->G->LostRounds->empty(); }, 60));
    EXPECT_EQ(gc->G->OurPoints, ours);
    EXPECT_EQ(gc->G->TheirPoints, theirs);
    EXPECT_EQ(texts["Team0 Text"]->text, "Gold");
    EXPECT_EQ(texts["Team1 Text"]->text, "Blue");
    EXPECT_EQ(texts["Sum Team0 Text"]->text, std::to_string(ours));
    EXPECT_EQ(texts["Sum Team1 Text"]->text, std::to_string(theirs));
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(gc->heldPieces(s).empty()) << s;
    const Loosers& entry = gc->G->LostRounds->back();
    // The outcome follows from the hands dealt, so all three results are allowed for. With 40 pips
    // against 55, Gold is entered with 95; with equal sums the entry carries 0 points.
    if (ours == theirs) {
        EXPECT_EQ(entry.points, 0);
    } else {
        EXPECT_EQ(entry.team, ours < theirs ? "Gold" : "Blue");
        EXPECT_EQ(entry.points, ours + theirs);  // FID counts both sides
    }
    // The per-tile texts are cleared a moment after the count.
    eng.runFor(gc->WAIT1 + 0.1);
    EXPECT_EQ(texts["Points Team0 Text"]->text, "");
    EXPECT_EQ(texts["Points Team1 Text"]->text, "");
}

TEST_F(RoundEndDisplayTest, ClearingTurnsTheLineDownAndRemovesPiecesFromTheLastToTheFirst) {
    gc->EndOfGame = true;  // no next round: only the clearing
    gc->rotatePlacedTiles();
    // Looks just past WAIT1, when the removal has begun but is not finished: 6:6 is already gone
    // while 0:0 still lies there.
    eng.runFor(gc->WAIT1 + 0.02);
    EXPECT_EQ(piece("6:6"), nullptr);
    EXPECT_NE(piece("0:0"), nullptr);
    eng.runFor(3);
    EXPECT_FALSE(gc->piecesOnTable());
}

// One way a game can end and the panel it should bring up. The watermark depends on whether
// winnerTeam is the local team and on zapato; sharing needs both a win and the FB sign-in, and
// lengthens the lifetime from 40 to 50.
struct PanelCase {
    const char* name;
    bool zapato;
    const char* winnerTeam;
    const char* authType;
    const char* watermark;
    bool shareShown;
    double lifetime;
};

TEST_F(RoundEndDisplayTest, GameOverPanelTextsWatermarkSharingAndLifetime) {
    const PanelCase cases[] = {
        {"won", false, "Gold", "guest", "Win", false, 40},
        {"won with zapato", true, "Gold", "guest", "BigWin", false, 40},
        {"lost", false, "Blue", "guest", "Loose", false, 40},
        {"lost with zapato", true, "Blue", "FB", "Mierda", false, 40},
        {"won signed in to share", false, "Gold", "FB", "Win", true, 50},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        das.auth_type = c.authType;
        das.music = false;
        gc->startRoutine(gc->toggleVegasPanel(c.zapato, "Title!", "Message!", c.winnerTeam));
        eng.runFrame();
        ASSERT_TRUE(gc->vegasPanel);
        EXPECT_EQ(panelText("Title")->text, "Title!");
        EXPECT_EQ(panelText("Message")->text, "Message!");
        EXPECT_EQ(panelText("FBLegend")->text,
                  c.shareShown ? LangController::Instance().Translate("share_dialog") + ":" : "");
        EXPECT_EQ(gc->vegasPanel->find("Canvas/Panel/FBPost")->activeSelf(), c.shareShown);
        EXPECT_EQ(gc->vegasPanel->find("Canvas/Panel/Watermark")
                      ->getComponent<engine::Image>()
                      ->sprite.path,
                  std::string("Images/UI/Panels/") + c.watermark);
        // Brackets the lifetime: a panel of 40 is still up after 39 and gone by 40.2. Each case
        // thus ends without a panel, and the next one starts clean.
        eng.runFor(c.lifetime - 1);
        EXPECT_TRUE(gc->vegasPanel);
        eng.runFor(1.2);
        EXPECT_FALSE(gc->vegasPanel);
    }
}

TEST_F(RoundEndDisplayTest, TheGameOverPanelNamesColourTeamsInTheTablesLanguage) {
    // The score tabs and the bottom bar say "Oro" and "Azul" in Spanish; so
    // does the panel.
    LangController& lang = LangController::Instance();
    lang.LoadCurrentDictionary("es");
    gc->wholeG->teams = {"Gold", "Blue"};
    *gc->G->LostRounds = {{"Blue", 210, "03:00"}};
    das.music = false;
    gc->startRoutine(gc->UpdateFinalScore(false));
    eng.runFor(gc->WAIT1 + 0.1);
    ASSERT_TRUE(gc->vegasPanel);
    const std::string gold = lang.Translate("Gold"), blue = lang.Translate("Blue");
    // If the translation equalled the English name, the checks below could not tell a translated
    // panel from an untranslated one.
    ASSERT_NE(gold, "Gold");
    const std::string message = panelText("Message")->text;
    const std::string score = panelText("Score")->text;
    // The language controller is shared by the whole process, so English is restored before the
    // checks. The panel's texts were copied above and are not affected.
    lang.LoadCurrentDictionary("en");
    EXPECT_TRUE(message.find(" " + gold + " ") != std::string::npos ||
                message.find(" " + blue + " ") != std::string::npos)
        << message;
    for (const std::string& shown : {message, score})
        EXPECT_TRUE(shown.find("Gold") == std::string::npos &&
                    shown.find("Blue") == std::string::npos)
            << shown;
    // rfind with position 0 matches at the very start only, so this asks that the score begin with
    // the local team's translated name.
    EXPECT_EQ(score.rfind(gold + " ", 0), 0u) << score;
    EXPECT_NE(score.find("   -   " + blue + " "), std::string::npos) << score;
    gc->stopAllRoutines();
}

TEST_F(RoundEndDisplayTest, TheMusicStopsForThePanelAndComesBack) {
    das.music = true;
    gc->startRoutine(gc->toggleVegasPanel(false, "t", "m", "Gold"));
    eng.runFrame();
    EXPECT_FALSE(das.music);
    // 41 lies just past the 40 that a panel without sharing stays up.
    eng.runFor(41);
    EXPECT_TRUE(das.music);
}

TEST_F(RoundEndDisplayTest, APauseCountsDownInTheBannerWithPlayHeldThenContinues) {
    gc->SetNextPlayer(names[1]);
    // Starts out true, so that finding it false after the first frame shows the pause itself holds
    // play.
    gc->Continue = true;
    gc->startRoutine(gc->PauseAll(3));
    std::vector<std::string> shown;
    // Runs past the three counted seconds: play stays held even after the banner has emptied,
    // until ContinueGame is called.
    for (int frame = 0; frame < 4 * 60; ++frame) {
        eng.runFrame();
        EXPECT_FALSE(gc->Continue);
        if (shown.empty() || shown.back() != texts["Winner Text"]->text)
            shown.push_back(texts["Winner Text"]->text);
    }
    // A pause of 3 shows 00:02 from its first frame, so the banner gives the whole seconds left
    // after the current one.
    EXPECT_EQ(shown, (std::vector<std::string>{"00:02", "00:01", "00:00", ""}));
    gc->ContinueGame();
    eng.runFrames(2);
    EXPECT_TRUE(gc->Continue);
}

struct TintCase {
    int level;
    ui::Rgba tint;
};

TEST_F(RoundEndDisplayTest, ANewLevelAtAWonGameIsAnnouncedAndTintsTheTable) {
    engine::GameObject* cam = eng.createObject("Main Camera");
    engine::GameObject* bg = eng.createObject("Background", cam);
    auto* back = bg->addComponent<engine::Renderer>();
    // One level from each band of ten; the first and the last both give white.
    const TintCase cases[] = {{5, ui::WHITE},      {15, ui::GOLD_HALO}, {25, ui::GREEN_HALO},
                              {35, ui::BLUE_HALO}, {45, ui::RED_HALO},  {55, ui::WHITE}};
    for (const TintCase& c : cases) {
        SCOPED_TRACE(c.level);
        *gc->G->LostRounds = {{"Gold", 210, "03:00"}};
        // One below the current level, so that the game's end sees a rise, such as 14 to 15.
        gc->rememberedLevel = c.level - 1;
        das.current_level = c.level;
        // Black differs from all the tints, white included, so a tint left unset shows up in each
        // case.
        back->material.emission = engine::Color::black();
        gc->startRoutine(gc->UpdateFinalScore(false));
        eng.runFor(gc->WAIT1 + 0.1);
        EXPECT_EQ(gc->rememberedLevel, c.level);
        ASSERT_TRUE(gc->vegasPanel);
        EXPECT_NE(panelText("Message")->text.find("  " + std::to_string(c.level)),
                  std::string::npos)
            << panelText("Message")->text;
        EXPECT_TRUE(back->material.emission.r == toColor(c.tint).r &&
                    back->material.emission.g == toColor(c.tint).g &&
                    back->material.emission.b == toColor(c.tint).b);
        // The routine is stopped before its panel is destroyed by hand, and the frame after that
        // lets the destruction take effect before the next case.
        gc->stopAllRoutines();
        eng.destroy(gc->vegasPanel.get());
        eng.runFrame();
    }
    // A game lost, or won at the level already reached, leaves both alone.
    back->material.emission = engine::Color::black();
    // The last case's won score is still in place, so the equal levels alone must keep the tint
    // away. Level 55 would otherwise turn the background white, which the red channel shows.
    gc->rememberedLevel = das.current_level;
    gc->startRoutine(gc->UpdateFinalScore(false));
    eng.runFor(gc->WAIT1 + 0.1);
    EXPECT_EQ(back->material.emission.r, 0.0f);
}

}  // namespace
}  // namespace domino::table_test
