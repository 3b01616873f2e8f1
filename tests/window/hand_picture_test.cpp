// The local hand as the player sees it: pieces large enough to read, a piece
// dragged along the hand back in line once let go, the pieces that fit lifted
// and the others dimmed on the player's turn, and a refused piece shaking.
#include "picture_fixture.h"
#include "sdl_events.h"

namespace domino::testing {
namespace {

class HandPictureTest : public PictureTest {
  protected:
    bool fits(const TileController* t) {
        const RoundControl& g = *driver->G;
        if (g.TileCount == 0) return true;
        return t->LValue == g.LValue || t->RValue == g.LValue || t->LValue == g.RValue ||
               t->RValue == g.RValue;
    }
    // Plays on (taking the game button) until the local seat is to move
    // with pieces that fit and pieces that do not.
    void untilMixedLocalTurn() {
        ASSERT_TRUE(e->runUntil(
            [&] {
                if (driver->nextGameOffered && e->find("/Canvas/GameButton"))
                    clickObject("/Canvas/GameButton");
                if (!localTurn() || driver->G->TileCount == 0) return false;
                int yes = 0, no = 0;
                for (TileController* t : driver->handPieces(0)) (fits(t) ? yes : no) += 1;
                return yes > 0 && no > 0;
            },
            900));
        e->runFor(0.6);  // the pieces take their places for the turn
    }
    // How light a piece's face shows: the upper quartile of its pixels'
    // brightness, the ivory between the pips.
    double faceBrightness(const engine::Picture& p, TileController& t) {
        engine::Rect f = footprint(t);
        engine::Rect mid{f.x + f.width * 0.2f, f.y + f.height * 0.2f, f.width * 0.6f,
                         f.height * 0.6f};
        std::vector<int> light;
        eachPixel(p, mid, [&](int, int, engine::Rgba8 c) { light.push_back(c.r + c.g + c.b); });
        if (light.empty()) return 0;
        std::sort(light.begin(), light.end());
        return light[light.size() * 3 / 4] / 3.0;
    }
};

TEST_F(HandPictureTest, TheLocalPiecesAreLargeEnoughToRead) {
    startSoloGame();
    engine::Picture p = picture();
    auto runs = pieceRunsIn(p, handBox(0));
    ASSERT_EQ(runs.size(), 7u);
    for (auto [a, b] : runs) EXPECT_GE(b - a, 36) << "a face " << b - a << " px wide";
    for (TileController* t : driver->handPieces(0))
        EXPECT_GE(footprint(*t).height, 60.0f) << t->id() << " " << str(footprint(*t));
}

TEST_F(HandPictureTest, ADraggedPieceLetGoGoesBackInLine) {
    startSoloGame();
    e->runFor(1.1);  // past the guard between two presses
    auto hand = driver->handPieces(0);
    ASSERT_EQ(hand.size(), 7u);
    TileController* moved = hand[3];
    engine::Vec2 from = screenPointOf(moved->gameObject());
    pushMouse(*w->backend, from, SDL_MOUSEMOTION);
    pushMouse(*w->backend, from, SDL_MOUSEBUTTONDOWN);
    e->runFrame();
    ASSERT_TRUE(moved->dragging);
    for (int i = 1; i <= 12; ++i) {
        pushMouse(*w->backend, {from.x - 6.0f * i, from.y + 2.0f * i}, SDL_MOUSEMOTION);
        e->runFrame();
    }
    pushMouse(*w->backend, {from.x - 72, from.y + 24}, SDL_MOUSEBUTTONUP);
    e->runFrame();
    e->runFor(2);

    hand = driver->handPieces(0);
    EXPECT_NE(moved->gameObject().siblingIndex(), 3) << "the drag moved it along the hand";
    for (TileController* t : hand) {
        EXPECT_TRUE(t->inHandRow) << t->id();
        EXPECT_LT(engine::distance(t->transform().position(), t->handView(t->destination).position),
                  0.02f)
            << t->id() << " rests away from its place in the row";
    }
    for (std::size_t i = 0; i < hand.size(); ++i)
        for (std::size_t j = i + 1; j < hand.size(); ++j)
            EXPECT_FALSE(overlap(footprint(*hand[i]), footprint(*hand[j])))
                << hand[i]->id() << " " << str(footprint(*hand[i])) << " lies over "
                << hand[j]->id() << " " << str(footprint(*hand[j]));
    // In the picture: seven faces side by side, none over another.
    engine::Picture p = picture();
    EXPECT_EQ(pieceRunsIn(p, handBox(0)).size(), hand.size());
}

TEST_F(HandPictureTest, OnTheLocalTurnThePiecesThatFitAreLiftedAndTheOthersDimmed) {
    startSoloGame();
    untilMixedLocalTurn();
    engine::Picture p = picture();
    double fitY = 1e9, otherY = -1e9, fitLight = 1e9, otherLight = -1e9;
    for (TileController* t : driver->handPieces(0)) {
        engine::Rect f = footprint(*t);
        const double light = faceBrightness(p, *t);
        if (fits(t)) {
            fitY = std::min<double>(fitY, f.y);
            fitLight = std::min(fitLight, light);
        } else {
            otherY = std::max<double>(otherY, f.y);
            otherLight = std::max(otherLight, light);
        }
    }
    EXPECT_GT(fitY, otherY + 6) << "the pieces that fit stand higher on the screen";
    EXPECT_GT(fitLight, otherLight * 1.15) << "the pieces that do not fit are dimmed";

    // Once the piece is played nothing stays lifted or dimmed.
    for (TileController* t : driver->handPieces(0))
        if (fits(t)) {
            click(screenPointOf(t->gameObject()));
            e->runFrames(3);
            if (engine::GameObject* left = e->findWithTag("LeftArrow");
                left && left->activeInHierarchy())
                click(centreOf(*left));
            break;
        }
    ASSERT_TRUE(e->runUntil([&] { return !localTurn(); }, 5));
    e->runFor(1);
    auto hand = driver->handPieces(0);
    for (TileController* t : hand)
        EXPECT_NEAR(t->transform().position().y, hand.front()->transform().position().y, 0.05f)
            << t->id();
    p = picture();
    double darkest = 1e9, lightest = 0;
    for (TileController* t : hand) {
        darkest = std::min(darkest, faceBrightness(p, *t));
        lightest = std::max(lightest, faceBrightness(p, *t));
    }
    EXPECT_LT(lightest, darkest * 1.08) << "a piece stays dimmed";
}

TEST_F(HandPictureTest, ARefusedPieceShakesAndTheTurnStaysOpen) {
    startSoloGame();
    untilMixedLocalTurn();
    TileController* refused = nullptr;
    for (TileController* t : driver->handPieces(0))
        if (!fits(t)) refused = t;
    ASSERT_NE(refused, nullptr);
    const engine::Vec3 rest = refused->transform().position();
    click(screenPointOf(refused->gameObject()));
    float widest = 0;
    for (int i = 0; i < 15; ++i) {
        e->runFrame();
        widest = std::max(widest, std::fabs(refused->transform().position().x - rest.x));
    }
    EXPECT_FALSE(refused->placed);
    EXPECT_GT(widest, 0.2f) << "the refused piece does not shake";
    e->runFor(1);
    EXPECT_NEAR(refused->transform().position().x, rest.x, 0.05f) << "it comes back to rest";
    EXPECT_TRUE(localTurn());
}

}  // namespace
}  // namespace domino::testing
