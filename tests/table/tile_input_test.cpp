// The local player's pointer on a piece: taps play, long presses select, a
// second press within the drag guard does not drag, a refused tap leaves the
// turn open, dragging keeps the piece above the hand and reorders it, and
// hovering a placed piece shows who placed it in which turn.
#include <functional>
#include <set>

#include "../table/table_fixture.h"

namespace domino::table_test {
namespace {

class TileInputTest : public TableTest {
  protected:
    engine::Camera* cam = nullptr;
    TileController* mine = nullptr;

    void SetUp() override {
        TableTest::SetUp();
        engine::GameObject* c = eng.createObject("Main Camera");
        c->setTag("MainCamera");
        c->transform().setPosition({0, 20, 0});
        c->transform().setEulerAngles({90, 0, 0});
        cam = c->addComponent<engine::Camera>();
        cam->orthographicSize = 12;
        makePieces();
        fillPool();
        gc->wholeG->playersOrder = names;
        gc->mode = TableMode::Solo;
        gc->newHand(0, false);
        eng.runFor(3);
        settle();
        mine = gc->handPieces(0).front();
        mine->SetPassive(false);
        gc->SetNextPlayer(names[0]);
        gc->G->IsHighLighted = true;
    }

    engine::Vec2 screenOf(const TileController* t) const {
        const engine::Vec3 p = cam->worldToScreenPoint(t->transform().position());
        return {p.x, p.y};
    }

    // Presses the piece for `held` seconds and lets go.
    void press(TileController* t, double held) {
        const engine::Vec2 at = screenOf(t);
        eng.input().push(engine::PointerDown{at});
        eng.runFrame();
        eng.runFor(held);
        eng.input().push(engine::PointerUp{at});
        eng.runFrame();
    }

    // The first tile of the line shows `l` and `r` at its ends.
    void openLine(int l, int r) {
        gc->G->TileCount = 1;
        gc->G->LValue = l;
        gc->G->RValue = r;
    }
};

TEST(PressKind, TapUnderAThirdLongPressOverTwoSeconds) {
    using K = TileController::PressKind;
    const std::pair<float, K> cases[] = {{0.0f, K::Tap},     {0.29f, K::Tap},
                                         {0.3f, K::Neither}, {1.0f, K::Neither},
                                         {2.0f, K::Neither}, {2.01f, K::LongPress}};
    for (auto [held, kind] : cases) EXPECT_EQ(TileController::pressKind(held), kind) << held;
}

TEST(DragIndex, OneStepPerWholePieceWidthWithinTheHand) {
    struct Case {
        int index;
        float x;
        int count;
        int moved;
    } cases[] = {{3, 0.0f, 7, 3},  {3, 1.6f, 7, 3}, {3, 1.7f, 7, 2}, {3, 3.5f, 7, 1},
                 {3, -3.5f, 7, 5}, {1, 9.0f, 7, 0}, {5, -9.0f, 7, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(TileController::dragIndex(c.index, c.x, c.count), c.moved)
            << c.index << " " << c.x;
}

// A piece resting in its hand row is found away again whatever moves it or
// its place: its hand, its own placement, where it goes, how it turns, its
// size, or whose hand shows it.
TEST_F(TileInputTest, ARestingPieceIsFoundAwayWhenItsPlaceOrItsHandChanges) {
    const auto hand = gc->handPieces(0);
    ASSERT_GE(hand.size(), 2u);
    TileController* t = hand[1];
    gc->G->IsHighLighted = false;  // no turn marks
    ASSERT_TRUE(t->gameObject().parent());
    const engine::Vec3 step{0.5f, 0, 0};
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"its hand moves",
         [&] {
             engine::Transform& hand = t->gameObject().parent()->transform();
             hand.setPosition(hand.position() + step);
         }},
        {"it is pushed", [&] { t->transform().setPosition(t->transform().position() + step); }},
        {"its destination is written", [&] { t->destination = t->destination + step; }},
        {"its turn is written", [&] { t->rotation = engine::Quat::euler(0, 90, 0) * t->rotation; }},
        {"it grows",
         [&] {
             t->transform().setLocalScale({2, 2, 2});
         }},
        {"it leaves the local hand", [&] { t->SetOwner(names[1]); }},
    };
    for (const auto& [what, change] : changes) {
        settle();
        // Asked twice: the second answer is the kept one.
        ASSERT_GT(t->restsUntil(), eng.time()) << what;
        ASSERT_GT(t->restsUntil(), eng.time()) << what;
        change();
        EXPECT_EQ(t->restsUntil(), 0) << what;
    }
}

TEST_F(TileInputTest, ATapPlaysThePieceOnTheOpeningMove) {
    press(mine, 0.1);
    eng.runFrames(2);
    EXPECT_TRUE(mine->GetPlaced());
    EXPECT_EQ(gc->G->FirstTile, mine->id());
    EXPECT_FALSE(gc->G->IsHighLighted);
}

TEST_F(TileInputTest, NeitherTapNorLongPressDoesNothing) {
    press(mine, 1.0);
    eng.runFrames(2);
    EXPECT_FALSE(mine->GetPlaced());
    EXPECT_TRUE(gc->SelectedTile.empty());
}

TEST_F(TileInputTest, ALongPressSelectsAndLiftsThePiece) {
    press(mine, 2.2);
    eng.runFrames(2);
    EXPECT_FALSE(mine->GetPlaced());
    EXPECT_EQ(gc->SelectedTile, mine->id());
    EXPECT_FLOAT_EQ(mine->destination.y, 1.5f);
    EXPECT_FALSE(mine->dclicking);
}

TEST_F(TileInputTest, TapsOutOfTurnOrBeforeTheTurnOpensAreIgnored) {
    gc->G->IsHighLighted = false;
    press(mine, 0.1);
    eng.runFrames(2);
    EXPECT_FALSE(mine->GetPlaced());
    gc->G->IsHighLighted = true;
    gc->SetNextPlayer(names[1]);
    eng.runFor(1.1);
    press(mine, 0.1);
    eng.runFrames(2);
    EXPECT_FALSE(mine->GetPlaced());
}

TEST_F(TileInputTest, ARefusedTapSoundsWrongAndLeavesTheTurnOpen) {
    // A line whose ends the tapped piece does not show.
    int missing = 0;
    while (missing == mine->LValue || missing == mine->RValue) ++missing;
    openLine(missing, missing);
    press(mine, 0.1);
    eng.runFrames(2);
    EXPECT_FALSE(mine->GetPlaced());
    EXPECT_TRUE(gc->G->IsHighLighted);
    EXPECT_TRUE(mine->wrongSound->isPlaying());
}

TEST_F(TileInputTest, ASecondPressWithinTheGuardDoesNotDragButStillTaps) {
    gc->G->IsHighLighted = false;  // the first tap must not play
    press(mine, 0.1);
    EXPECT_GE(mine->lastClick, 0.0f);
    const engine::Vec2 at = screenOf(mine);
    eng.runFor(0.3);
    gc->G->IsHighLighted = true;
    eng.input().push(engine::PointerDown{at});
    eng.runFrame();
    EXPECT_FALSE(mine->dragging);
    eng.input().push(engine::PointerUp{at});
    eng.runFrames(3);
    EXPECT_TRUE(mine->GetPlaced());
}

TEST_F(TileInputTest, DraggingKeepsThePieceAboveTheHandAndReordersIt) {
    eng.runFor(1.1);
    const engine::Vec2 at = screenOf(mine);
    eng.input().push(engine::PointerDown{at});
    eng.runFrame();
    ASSERT_TRUE(mine->dragging);
    const int before = mine->gameObject().siblingIndex();
    // Far to the left along the hand (x < 0 moves toward the last place).
    for (int i = 1; i <= 10; ++i) {
        eng.input().push(engine::PointerMove{{at.x - 40.0f * i, at.y}});
        eng.runFrame();
        EXPECT_GE(mine->transform().position().y, 1.5f) << i;
    }
    EXPECT_NE(mine->gameObject().siblingIndex(), before);
    eng.input().push(engine::PointerUp{{at.x - 400.0f, at.y}});
    eng.runFrame();
    EXPECT_FALSE(mine->dragging);
}

TEST_F(TileInputTest, HoverLightsAHandPieceAndNamesThePlacerOfAPlacedOne) {
    mine->onPointerEnter();
    EXPECT_TRUE(mine->halo->enabled());
    EXPECT_EQ(mine->currentToolTipText, "");
    mine->onPointerExit();
    EXPECT_FALSE(mine->halo->enabled());

    ASSERT_TRUE(place(mine->id(), "left", 0));
    // It travels to the line, arrives and answers the pointer again.
    eng.runFor(4);
    ASSERT_TRUE(mine->GetGiven());
    mine->onPointerEnter();
    EXPECT_EQ(mine->currentToolTipText,
              std::to_string(mine->GetGameOrder()) + ": " + mine->GetOwner());
    mine->onPointerExit();
    EXPECT_EQ(mine->currentToolTipText, "");
}

TEST_F(TileInputTest, APlacedPiecesTooltipIsDrawnAsAShadowThenYellowBesideThePointer) {
    EXPECT_EQ(mine->Net, gc->Net);
    ASSERT_TRUE(place(mine->id(), "left", 0));
    eng.runFor(4);
    const engine::Vec2 at = screenOf(mine);
    eng.input().push(engine::PointerMove{at});
    mine->onPointerEnter();
    eng.runFrame();
    const auto& labels = eng.gui().labels();
    ASSERT_EQ(labels.size(), 2u);
    // Interface rects count y from the top of the screen.
    const float y = cam->screenSize().y - at.y;
    const float dx = mine->vertical ? 189.0f : 149.0f;
    EXPECT_FLOAT_EQ(labels[0].rect.x, at.x - dx);
    EXPECT_FLOAT_EQ(labels[0].rect.y, y - 41);
    EXPECT_FLOAT_EQ(labels[1].rect.x, at.x - dx - 1);
    EXPECT_FLOAT_EQ(labels[1].rect.y, y - 42);
    EXPECT_EQ(labels[0].style.color, mine->guiStyleBack.color);
    EXPECT_EQ(labels[1].style.color, mine->guiStyleFore.color);
    EXPECT_EQ(labels[1].style.fontSize, 24);
    EXPECT_EQ(labels[1].style.alignment, engine::TextAnchor::UpperCenter);
    EXPECT_EQ(labels[1].text, mine->currentToolTipText);
    mine->onPointerExit();
    eng.runFrame();
    EXPECT_TRUE(eng.gui().labels().empty());
}

}  // namespace
}  // namespace domino::table_test
