// The "Table" scene description holds the board with its driver and the four
// hand objects; the registered template makes pieces that find them.
#include <gtest/gtest.h>

#include "table/game_controller.h"
#include "table/table_layout.h"
#include "table/tile_controller.h"
#include "platform/engine/engine.h"
#include "scenes/table_objects.h"

namespace domino {
namespace {

// Loads the scene by name, finds the board by its tag and then makes one piece. Each lookup is
// asserted non-null before it is used, so a missing object ends the test instead of crashing it.
TEST(TableScene, BoardHandsAndPiecesFromTheDescription) {
    registerTableBehaviours();
    engine::Engine eng;
    registerTableTemplates(eng.resources());
    ASSERT_TRUE(eng.loadScene("Table"));
    engine::GameObject* board = eng.findWithTag("GameController");
    ASSERT_NE(board, nullptr);
    auto* gc = board->getComponent<GameController>();
    ASSERT_NE(gc, nullptr);
    // The solo table tests time turns in multiples of WAIT1: a ten-second clock is expected to
    // take at least 11 * 0.5 = 5.5 engine seconds to run out.
    EXPECT_FLOAT_EQ(gc->WAIT1, 0.5f);
    EXPECT_FLOAT_EQ(gc->WAIT2, 1.0f);
    EXPECT_FLOAT_EQ(gc->WAIT3, 1.5f);
    EXPECT_FLOAT_EQ(gc->speed, 2.5f);
    ASSERT_NE(gc->startSound, nullptr);
    EXPECT_NE(gc->closeTablePanelSound, nullptr);
    EXPECT_TRUE(gc->musicSound->loop);
    // Seats count from 0 to 3, and the streamed number tells which hand is missing.
    for (int s = 0; s < 4; ++s) EXPECT_NE(eng.find(handObjectName(s)), nullptr) << s;

    engine::GameObject* tile = eng.instantiate("Prefabs/Tile");
    ASSERT_NE(tile, nullptr);
    auto* t = tile->getComponent<TileController>();
    ASSERT_NE(t, nullptr);
    // No frame runs between making the piece and these checks, so its links to the driver and
    // board must be set by the time instantiate returns.
    EXPECT_EQ(t->GScript, gc);
    EXPECT_EQ(t->Game, board);
    EXPECT_NE(t->trail, nullptr);
    EXPECT_NE(t->halo, nullptr);
    EXPECT_NE(t->Handhalo, nullptr);
    EXPECT_NE(t->popSound, nullptr);
    // The record's starting values.
    EXPECT_FLOAT_EQ(t->speed, 5);
    EXPECT_FLOAT_EQ(t->closeEnough, 0.01f);
    EXPECT_EQ(t->LTile, "-1");
    EXPECT_EQ(t->GameOrder, -1);
    EXPECT_TRUE(t->glowing);
    EXPECT_TRUE(t->passive);
    // One flag set is enough to fail this, without showing which.
    EXPECT_FALSE(t->placed || t->swapping || t->swapped || t->given);
    auto* box = tile->getComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The extra parentheses stop the macro from splitting the braced vector at its commas.
    EXPECT_EQ(box->size, (engine::Vec3{kTileLength, kTileThickness, kTileWidth}));
    // The left half on the piece's +x side.
    EXPECT_GT(tile->findDeep("LeftDots")->transform().localPosition().x, 0);
    EXPECT_LT(tile->findDeep("RightDots")->transform().localPosition().x, 0);
}

}  // namespace
}  // namespace domino
