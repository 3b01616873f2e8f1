// Seat labels with their halos and the bottom bar.
#include "table_ui_fixture.h"
#include "ui/player_label_controller.h"

#include <cmath>

#include "platform/engine/backend.h"
#include "presentation/pan_zoom.h"
#include "table/table_layout.h"

namespace domino::testing {
namespace {

// Looks at the scene itself: halos through the controller's image array, indexed by seat 0 to 3,
// and the bottom bar through object tags.
class SeatLabelsTest : public TableUiTest {
  protected:
    engine::Image* halo(int seat) { return ui->HaloImages[seat]; }
    // An absent object reads as "<missing>", so the comparison fails with a readable value. A
    // tagged object must have a Text.
    std::string bar(const char* tag) {
        auto* o = e->findWithTag(tag);
        return o ? o->getComponent<engine::Text>()->text : "<missing>";
    }
    engine::Color barColour(const char* tag) {
        return e->findWithTag(tag)->getComponent<engine::Text>()->color;
    }
};

TEST_F(SeatLabelsTest, SceneStartsWithHalosOffAndLabelsHidden) {
    for (int seat = 0; seat < 4; ++seat) {
        // ASSERT stops at a null pointer and names the seat, because the lines below dereference
        // both.
        ASSERT_NE(ui->AvatarLabel[seat], nullptr) << seat;
        ASSERT_NE(halo(seat), nullptr) << seat;
        // Labels are hidden by deactivating their object, halos by disabling the image component,
        // hence the two different flags.
        EXPECT_FALSE(ui->AvatarLabel[seat]->activeSelf());
        EXPECT_FALSE(halo(seat)->enabled());
    }
}

// The steps share seat 1 and build on each other: red gives the tint that the unknown "blue" must
// leave alone, and gold then shows that the tint can still change.
TEST_F(SeatLabelsTest, HaloColoursAndAnUnknownColourKeepsTheTint) {
    ui->setHaloPlayer(1, true, "red");
    EXPECT_TRUE(halo(1)->enabled());
    EXPECT_TRUE(sameColour(halo(1)->color, ui::RED_HALO));
    ui->setHaloPlayer(1, true, "blue");
    EXPECT_TRUE(halo(1)->enabled());
    EXPECT_TRUE(sameColour(halo(1)->color, ui::RED_HALO));
    ui->setHaloPlayer(1, true, "gold");
    EXPECT_TRUE(sameColour(halo(1)->color, ui::GOLD_HALO));
    // Switching off ignores the colour that comes with it, even one not used before.
    ui->setHaloPlayer(1, false, "green");
    EXPECT_FALSE(halo(1)->enabled());
    // Seats that do not exist are ignored.
    ui->setHaloPlayer(-1, true, "green");
    // Nothing is expected afterwards; it is enough that an index below 0 or above 3 returns
    // without touching the arrays.
    ui->setHaloPlayer(7, true, "green");
}

TEST_F(SeatLabelsTest, LabelsGoToTheirSeatWhenPlaying) {
    const engine::Vec3 where{34.5f, 0, -26.2f};  // the east seat's place
    // The label moves in a routine, so ten seconds pass before its position is read; sooner it
    // might still be on its way.
    ui->startRoutine(ui->togglePlayerLabel(1, true, "fin", 0));
    e->runFor(10);
    auto* label = ui->AvatarLabel[1];
    EXPECT_TRUE(label->activeSelf());
    const engine::Vec3 at = label->transform().localPosition();
    EXPECT_NEAR(at.x, where.x, 1e-3);
    EXPECT_NEAR(at.y, where.y, 1e-3);
    EXPECT_NEAR(at.z, where.z, 1e-3);
    // Everything the label shows is on the screen.
    const engine::Vec2 screen = e->mainCamera()->screenSize();
    // Children without a RectTransform have no screen box and are skipped. Only left and right are
    // checked here; the bars limit the height in the next test.
    for (engine::GameObject* part : label->children()) {
        auto* rt = part->getComponent<engine::RectTransform>();
        if (!rt) continue;
        const engine::Rect r = rt->screenRect(screen);
        EXPECT_GE(r.x, 0) << part->name();
        EXPECT_LE(r.x + r.width, screen.x) << part->name();
    }
    // The second team's name in its colour.
    EXPECT_EQ(ui->AvatarText[1]->text, " East");
    EXPECT_TRUE(sameColour(ui->AvatarText[1]->color, ui::TEAM1_COLOR));
}

TEST_F(SeatLabelsTest, WatchedLabelsSitBesideTheirOwnHandsBetweenTheBars) {
    // A cast to a reference throws if the backend is another type, so the test fails here and not
    // later on a null pointer.
    auto& backend = dynamic_cast<engine::HeadlessBackend&>(e->backend());
    auto* camera = e->findWithTag("MainCamera")->getComponent<PanZoom>();
    driver->watchingBehaviour = true;
    // One wide and one squarer screen, as label places and bar heights in pixels depend on the
    // shape.
    for (engine::Vec2 screen : {engine::Vec2{1280, 720}, engine::Vec2{1024, 768}}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        backend.setScreenSize(screen);
        // The camera is reset after the resize and before watch mode, so the second size does not
        // start from the first one's view.
        camera->reset();
        camera->watchMode();
        for (int seat = 0; seat < 4; ++seat)
            ui->startRoutine(ui->togglePlayerLabel(seat, true, "fin", 0));
        e->runFor(10);
        auto barHeight = [&](std::string_view path) {
            return e->find(std::string(path))
                ->getComponent<engine::RectTransform>()
                ->screenRect(screen)
                .height;
        };
        const float bottom = barHeight(PanZoom::kBottomBarPath);
        // Screen y grows upwards: the bottom bar ends at its own height, the top bar starts at the
        // screen height less its own. With 720 pixels and a 60 pixel bar, labels must end by 660.
        const float top = screen.y - barHeight(PanZoom::kTopBarPath);
        engine::Vec2 hands[4];
        for (int seat = 0; seat < 4; ++seat) {
            // The midpoint of two of the seat's deal slots stands for the hand. It is projected to
            // pixels so that it can be compared with the label's box.
            const HandSlot a = dealSlot(seat, 4, true), b = dealSlot(seat, 28, true);
            const engine::Vec3 h = e->mainCamera()->worldToScreenPoint(
                {(a.x + b.x) / 2, kHandHeight, (a.z + b.z) / 2});
            hands[seat] = {h.x, h.y};
        }
        for (int seat = 0; seat < 4; ++seat) {
            SCOPED_TRACE(seat);
            engine::GameObject* label = ui->AvatarLabel[seat];
            ASSERT_TRUE(label->activeSelf());
            // The box starts inside out, so the first part sets all four edges and later ones only
            // widen it. Parts spanning 100 to 180 and 90 to 130 give 90 to 180.
            float x0 = screen.x, x1 = 0, y0 = screen.y, y1 = 0;
            for (engine::GameObject* part : label->children()) {
                auto* rt = part->getComponent<engine::RectTransform>();
                if (!rt) continue;
                const engine::Rect r = rt->screenRect(screen);
                x0 = std::min(x0, r.x), x1 = std::max(x1, r.x + r.width);
                y0 = std::min(y0, r.y), y1 = std::max(y1, r.y + r.height);
            }
            EXPECT_GE(x0, 0);
            EXPECT_LE(x1, screen.x);
            EXPECT_GE(y0, bottom);
            EXPECT_LE(y1, top);
            // Nearer its own hand than any other.
            const engine::Vec2 c{(x0 + x1) / 2, (y0 + y1) / 2};
            // Distance in pixels from the label's centre to a hand. The comparison below is
            // strict, so a tie with another seat fails.
            auto far = [&](int s) { return std::hypot(c.x - hands[s].x, c.y - hands[s].y); };
            for (int other = 0; other < 4; ++other)
                if (other != seat) {
                    EXPECT_LT(far(seat), far(other)) << other;
                }
        }
    }
}

TEST_F(SeatLabelsTest, StartPositionIsGoldAndHidingHidesAtOnce) {
    ui->startRoutine(ui->togglePlayerLabel(2, true, "ini", 0));
    e->runFor(10);
    // "ini" marks the starting player in gold, where "fin" would use the team's colour.
    EXPECT_TRUE(sameColour(ui->AvatarText[2]->color, ui::GOLD_HALO));
    EXPECT_EQ(ui->AvatarText[2]->text, " North");

    // No time runs before the two checks, so the routine must hide both objects before its first
    // wait, whatever its last argument.
    ui->startRoutine(ui->togglePlayerLabel(2, false, "fin", 3));
    EXPECT_FALSE(ui->AvatarLabel[2]->activeSelf());
    EXPECT_FALSE(ui->Avatar[2]->activeSelf());

    ui->togglePlayerLabelText(2, false, "fin");
    EXPECT_EQ(ui->AvatarText[2]->text, "");
    ui->togglePlayerLabelText(0, true, "fin");
    // Seat 0 is the local player, whose name comes from the session data and gets the same leading
    // space as the others.
    EXPECT_EQ(ui->AvatarText[0]->text, " " + *das().player);
    EXPECT_TRUE(sameColour(ui->AvatarText[0]->color, ui::TEAM4_COLOR));
}

TEST_F(SeatLabelsTest, BottomBarAfterAMoveAPassAndABlockedGame) {
    das().table = "Corvalix";
    // The order of play decides who is shown as next: after East comes North.
    driver->wholeG->playersOrder = driver->wholeG->players;
    driver->G->NextPlayer = "East";
    driver->G->PrevPlayer = *das().player;

    ui->toggleBottomBarData(false, true);
    EXPECT_EQ(bar("Current Player"), "East ( Blue )");
    EXPECT_TRUE(sameColour(barColour("Current Player"), ui::TEAM1_COLOR));
    EXPECT_EQ(bar("Current Action"), "Corvalix");
    EXPECT_EQ(bar("Next Label"), T("nextP") + ": ");
    // East is to move and so is the current player; this field names the one after.
    EXPECT_EQ(bar("Next Player"), "North");
    EXPECT_TRUE(sameColour(barColour("Next Player"), ui::TEAM4_COLOR));

    ui->toggleBottomBarData(true, true);
    EXPECT_EQ(bar("Current Action"), T("pass") + "!");
    EXPECT_TRUE(sameColour(barColour("Current Action"), ui::RED_HALO));

    // A remote player's pass online shows that (previous) player.
    das().online = true;
    // Online, the team in brackets is looked up here, so both teams are filled before the bar is
    // drawn.
    driver->wholeG->onlineTeams["Gold"] = {*das().player, "North"};
    driver->wholeG->onlineTeams["Blue"] = {"East", "West"};
    driver->G->PrevPlayer = "West";
    // NextPlayer is still East, so "West" can only have come from PrevPlayer.
    ui->toggleBottomBarData(true, false);
    EXPECT_EQ(bar("Current Player"), "West ( Blue )");
    das().online = false;

    driver->G->GameBlocked = true;
    ui->toggleBottomBarData(false, true);
    EXPECT_EQ(bar("Current Action"), T("closed") + "!");
    EXPECT_TRUE(sameColour(barColour("Current Action"), ui::GOLD_HALO));
    EXPECT_EQ(bar("Next Label"), "");
    EXPECT_EQ(bar("Next Player"), "");

    ui->clearBottomBarData();
    EXPECT_EQ(bar("Current Player"), "");
    EXPECT_EQ(bar("Current Action"), "");
    EXPECT_EQ(e->findWithTag("Current Player Avatar")->getComponent<engine::Image>()->sprite.path,
              "Images/logo/logo");

    // Nobody to move: nothing changes.
    driver->G->NextPlayer = "none";
    // The block is lifted first, otherwise the closed text would be written. The bar was just
    // cleared, so an empty player shows that nothing was drawn.
    driver->G->GameBlocked = false;
    ui->toggleBottomBarData(false, true);
    EXPECT_EQ(bar("Current Player"), "");
}

}  // namespace
}  // namespace domino::testing
