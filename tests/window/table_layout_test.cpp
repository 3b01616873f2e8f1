// The table's layout on a landscape screen: once a solo game is dealt, the
// seat labels and the banner lie clear of every hand and on the screen, at a
// phone's 16:9, at a wide 2400x1080 screen and at 4:3 (1024x768, 960x720).
#include <algorithm>
#include <array>
#include <sstream>

#include "table/tile_controller.h"
#include "table_fixture.h"

namespace domino::testing {
namespace {

struct Size {
    int width, height;
};

void PrintTo(const Size& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class WindowLayoutTest : public WindowTableTest, public ::testing::WithParamInterface<Size> {
  protected:
    WindowLayoutTest() {
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
    }
    void SetUp() override {
        WindowTableTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) w->backend->setDrawing(false);
    }

    engine::Rect rectOf(const std::string& path) {
        engine::GameObject* o = e->find(path);
        auto* rt = o ? o->getComponent<engine::RectTransform>() : nullptr;
        return rt ? rt->screenRect(w->backend->screenSize()) : engine::Rect{};
    }
};

TEST_P(WindowLayoutTest, LabelsAndTheBannerKeepClearOfTheHands) {
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(
        e->runUntil([&] { return driver->nextGameOffered && e->find("/Canvas/GameButton"); }, 10));
    ASSERT_TRUE(clickObject("/Canvas/GameButton"));
    ASSERT_TRUE(e->runUntil([&] { return driver->handPieces(0).size() == 7; }, 20));
    e->runFor(4);  // the pieces reach their hands, the labels their seats
    // Drawn for the last moments, so the open panels have slid into place.
    w->backend->setDrawing(true);
    e->runFor(0.5);

    const std::array<const char*, 4> seats{"localP", "eP", "nP", "wP"};
    std::vector<std::pair<std::string, engine::Rect>> marks;
    for (const char* s : seats) {
        std::string label = std::string("/Canvas/") + s + "Label";
        marks.push_back({std::string("avatar of ") + s, rectOf(label + "/Avatar " + s)});
        marks.push_back({std::string("name of ") + s, rectOf(label + "/Avatar Text " + s)});
    }
    marks.push_back({"clock", rectOf("/Canvas/localPLabel/Chrono")});
    marks.push_back({"banner", rectOf("/Canvas/Banner/Winner Text")});

    engine::Vec2 screen = w->backend->screenSize();
    for (const auto& [what, r] : marks) {
        ASSERT_GT(r.width, 0) << what;
        EXPECT_TRUE(r.x >= 0 && r.x + r.width <= screen.x && r.y >= 0 && r.y + r.height <= screen.y)
            << what << " leaves the screen: " << str(r);
    }
    for (int seat = 0; seat < 4; ++seat) {
        auto hand = driver->handPieces(seat);
        ASSERT_GE(hand.size(), 5u) << "seat " << seat;
        for (TileController* t : hand) {
            engine::Rect f = footprint(*t);
            for (const auto& [what, r] : marks)
                EXPECT_FALSE(overlap(f, r)) << what << " " << str(r) << " covers a piece of seat "
                                            << seat << " at " << str(f);
        }
    }
    // The labels at their seats do not cover each other or the banner.
    for (std::size_t i = 0; i < marks.size(); ++i)
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            if (marks[i].first.substr(marks[i].first.size() - 2) !=
                marks[j].first.substr(marks[j].first.size() - 2)) {
                EXPECT_FALSE(overlap(marks[i].second, marks[j].second))
                    << marks[i].first << " " << str(marks[i].second) << " and " << marks[j].first
                    << " " << str(marks[j].second);
            }
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowLayoutTest,
                         ::testing::Values(Size{1280, 720}, Size{2400, 1080}, Size{1024, 768},
                                           Size{960, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace domino::testing
