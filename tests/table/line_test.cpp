// A long line of play laid through placing and the board's recentring: 24
// tiles with doubles among them, both arms bending at the table's edge, the
// board sliding back as the line grows. Prints where every piece lies; seen
// through the table's own camera on a 16:9 screen, no piece leaves the mat
// between the top and bottom bars or reaches the local hand, and no two
// pieces overlap.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "table_fixture.h"

namespace domino::table_test {
namespace {

struct Step {
    const char* tile;
    const char* side;
};

// Opened by a seat that turns "2:5" round (5 on the left, 2 on the right).
const std::vector<Step> kLine{
    {"2:5", "left"},  {"0:5", "left"},  {"0:2", "right"}, {"0:0", "left"},  {"0:1", "right"},
    {"0:3", "left"},  {"1:1", "right"}, {"1:3", "left"},  {"1:2", "right"}, {"1:4", "left"},
    {"2:2", "right"}, {"0:4", "left"},  {"2:3", "right"}, {"0:6", "left"},  {"3:3", "right"},
    {"1:6", "left"},  {"3:4", "right"}, {"1:5", "left"},  {"2:4", "right"}, {"3:5", "left"},
    {"2:6", "right"}, {"3:6", "left"},  {"4:6", "right"}, {"5:6", "left"},
};

// A piece's footprint on the table: 3.0 along its length, 1.5 across, its
// length along x at turns 0 and 180.
struct Footprint {
    float x, z, halfX, halfZ;
};

Footprint footprintOf(const TileController* t) {
    const engine::Vec3 p = t->transform().position();
    const float turn = std::fmod(t->transform().eulerAngles().y + 360.0f, 180.0f);
    const bool alongX = turn < 45 || turn > 135;
    return {p.x, p.z, alongX ? 1.5f : 0.75f, alongX ? 0.75f : 1.5f};
}

// The table scene's camera at its default place and zoom.
engine::Camera* tableCamera(engine::Engine& eng) {
    engine::GameObject* cam = eng.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 42.4f, -40.7f});
    cam->transform().setEulerAngles({45, 0, 0});
    auto* camera = cam->addComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 20;
    return camera;
}

// Where a placed piece shows on the screen: the box around its corners.
engine::Rect onScreen(const engine::Camera& cam, const TileController* t) {
    const engine::Vec3 h{1.5f, 0.25f, 0.75f};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const engine::Vec3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
        const engine::Vec3 s =
            cam.worldToScreenPoint(t->transform().localToWorld().transformPoint(corner));
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The mat between the bars of a 1280x720 screen (the rank bar's 60 units
// at the top, the bottom bar's 44), and above the local hand, whose pieces
// stand 3.0 high at the near seat.
struct VisibleMat {
    float left = 0, right = 1280, bottom = 44, top = 720 - 60;
    explicit VisibleMat(const engine::Camera& cam) {
        for (float z : {-20.25f, -19.75f})
            bottom = std::max(bottom, cam.worldToScreenPoint({0, 1.45f + 1.5f, z}).y);
    }
    bool holds(const engine::Rect& r) const {
        return r.x >= left && r.x + r.width <= right && r.y >= bottom && r.y + r.height <= top;
    }
};

class LongLineTest : public TableTest, public testing::WithParamInterface<bool> {};

TEST_P(LongLineTest, TwentyFourTilesBendBothArmsAndStayWithTheBoard) {
    const bool vertical = GetParam();
    const int leader = vertical ? 2 : 1;
    const engine::Camera* camera = tableCamera(eng);
    const VisibleMat mat(*camera);
    // The local hand's top edge lies some 125 units up a 720-unit screen.
    ASSERT_GT(mat.bottom, 100);
    ASSERT_LT(mat.bottom, 160);
    makePieces();
    settle();
    gc->wholeG->playersOrder = names;
    gc->G->VerticalGame = vertical;

    std::ostringstream report;
    report << std::fixed << std::setprecision(2);
    report << (vertical ? "line along the depth" : "line across the table") << ", opened by seat "
           << leader << "\n";
    int seat = leader;
    bool boardMoved = false;
    std::vector<std::string> offTable;
    for (std::size_t i = 0; i < kLine.size(); ++i) {
        const Step& s = kLine[i];
        SCOPED_TRACE(testing::Message() << "step " << i << " " << s.tile);
        const bool left = std::string(s.side) == "left";
        const std::string endTile = left ? gc->G->LTile : gc->G->RTile;
        const int turnsBefore = left ? gc->G->LTurns : gc->G->RTurns;
        ASSERT_TRUE(place(s.tile, s.side, seat));
        TileController* t = piece(s.tile);
        t->stopAllRoutines();
        afterPlacement();
        const int turnsAfter = left ? gc->G->LTurns : gc->G->RTurns;

        if (i > 0) {
            // It touches the piece that held the end, and says so.
            TileController* nb = piece(endTile);
            ASSERT_NE(nb, nullptr);
            EXPECT_EQ(left ? t->RTile : t->LTile, std::to_string(gc->tileIndex(endTile)));
            if (turnsAfter == turnsBefore) {
                const float step = nb->isDouble() ? 2.3f : (t->isDouble() ? 2.4f : 3.1f);
                EXPECT_NEAR(engine::distance(t->transform().position(), nb->transform().position()),
                            step, 1e-3);
            }
        }
        EXPECT_EQ(t->GameOrder, static_cast<int>(i) + 1);

        gc->RecentreBoard();
        int frames = 0;
        while (gc->boardMoving && frames++ < 1000) gc->MoveBoard(1.0f / 30);
        ASSERT_FALSE(gc->boardMoving);
        if (frames > 0) boardMoved = true;
        eng.runFrame();

        const engine::Vec3 p = t->transform().position();
        report << std::setw(2) << i + 1 << " " << s.tile << " " << std::setw(5) << s.side << " at ("
               << std::setw(6) << p.x << ", " << std::setw(6) << p.z << ") turn " << std::setw(3)
               << std::lround(t->transform().eulerAngles().y) << " bends L" << gc->G->LTurns << " R"
               << gc->G->RTurns << " board (" << gc->getGamePosition().x << ", "
               << gc->getGamePosition().z << ")";
        int outside = 0;
        for (const auto& done : kLine) {
            const TileController* q = piece(done.tile);
            if (!q->placed) continue;
            const engine::Rect r = onScreen(*camera, q);
            if (!mat.holds(r)) {
                ++outside;
                ADD_FAILURE() << done.tile << " leaves the visible mat at (" << r.x << ", " << r.y
                              << ", " << r.width << " x " << r.height << ")";
            }
        }
        if (outside) {
            report << "  " << outside << " off the visible mat";
            offTable.push_back(s.tile);
        }
        report << "\n";
        seat = (seat + 1) % 4;
    }

    EXPECT_EQ(gc->G->LValue, 5);
    EXPECT_EQ(gc->G->RValue, 4);
    EXPECT_EQ(gc->G->TileCount, static_cast<int>(kLine.size()));
    EXPECT_GE(gc->G->LTurns, 2);
    EXPECT_GE(gc->G->RTurns, 2);
    // Across, the right arm stops 0.5 past the edge, too little to move the
    // board; along the depth the right arm passes it by 2.1 and the board
    // slides back once.
    EXPECT_EQ(boardMoved, vertical);
    EXPECT_NEAR(gc->getGamePosition().z, vertical ? -2.1f : 0.0f, 1e-4);
    EXPECT_NEAR(gc->getGamePosition().x, 0.0f, 1e-5);
    EXPECT_TRUE(gc->G->adjustedGameR);
    // Every placed piece rides on the board.
    for (const auto& s : kLine) EXPECT_EQ(piece(s.tile)->gameObject().parent(), board) << s.tile;

    int overlaps = 0;
    for (std::size_t i = 0; i < kLine.size(); ++i)
        for (std::size_t j = i + 1; j < kLine.size(); ++j) {
            const Footprint a = footprintOf(piece(kLine[i].tile));
            const Footprint b = footprintOf(piece(kLine[j].tile));
            const float ox = a.halfX + b.halfX - std::fabs(a.x - b.x);
            const float oz = a.halfZ + b.halfZ - std::fabs(a.z - b.z);
            if (ox > 0.01f && oz > 0.01f) {
                ++overlaps;
                report << "overlap: " << kLine[i].tile << " and " << kLine[j].tile << " by " << ox
                       << " x " << oz << "\n";
            }
        }
    report << overlaps << " overlapping pairs; " << offTable.size()
           << " steps left pieces off the visible mat\n";
    std::cout << report.str();
    EXPECT_EQ(overlaps, 0);
    EXPECT_TRUE(offTable.empty());
}

INSTANTIATE_TEST_SUITE_P(BothDirections, LongLineTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Along" : "Across"; });

}  // namespace
}  // namespace domino::table_test
