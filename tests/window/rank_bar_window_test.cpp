// The rank bar and the tab buttons as drawn: nothing behind them (the north
// hand, a seat label) shows through an entry or a tab, dimmed or not, and on
// a narrow screen every entry keeps its pictures inside itself and clear of
// its neighbours, in each mode's set of entries.
#include <string>
#include <vector>

#include "picture_fixture.h"

namespace domino::testing {
namespace {

// Checks the rank bar and the tab row in two ways. One suite turns drawing off and reads the
// object tree, comparing colours and rectangles while setRankBar switches through the four modes.
// The other draws a real picture and samples pixels around the tabs, which also catches what the
// tree cannot tell, such as something behind showing through a gap. Both take the window size from
// the test parameter in their constructors, before SetUp runs.
struct Screen {
    int width, height;
};

void PrintTo(const Screen& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class WindowRankBarTest : public WindowTableTest, public ::testing::WithParamInterface<Screen> {
  protected:
    WindowRankBarTest() {
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
    }
    void SetUp() override {
        WindowTableTest::SetUp();
        // The base SetUp may have skipped or failed, and then the window may not be there to use.
        if (!IsSkipped() && !HasFatalFailure()) w->backend->setDrawing(false);
    }
    UIController* ui() { return e->findWithTag("UI Canvas")->getComponent<UIController>(); }
    engine::Rect rectOf(engine::GameObject& o) {
        auto* rt = o.getComponent<engine::RectTransform>();
        // An object without a RectTransform gives an empty rectangle, which callers can recognise
        // by its zero width.
        return rt ? rt->screenRect(w->backend->screenSize()) : engine::Rect{};
    }
};

// Every drawn colour of a control and of what it holds, with the control's path.
void collectColours(engine::GameObject& o, const std::string& path,
                    std::vector<std::pair<std::string, engine::Color>>& out) {
    // Takes the object's own graphics first and then goes down through its children, building the
    // path on the way. It does not look at activeSelf, so hidden children are held to the same
    // rule.
    for (auto* g : o.getComponents<engine::Graphic>()) out.push_back({path, g->color});
    for (engine::GameObject* child : o.children())
        collectColours(*child, path + "/" + child->name(), out);
}

TEST_P(WindowRankBarTest, EntriesAndTabsAreOpaqueInEveryMode) {
    // The tab buttons as they stand behind the rounds tab, the ones that need
    // a server dimmed.
    ASSERT_TRUE(pressSoloAndPlay());
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Score Button"));
    e->runFrames(3);
    ASSERT_EQ(ui()->selectedTab, "ScorePanel");
    std::vector<std::pair<std::string, engine::Color>> colours;
    engine::GameObject* tabs = e->find("/Canvas/TabsPanel");
    ASSERT_NE(tabs, nullptr);
    // Panels without a PanelTab child are passed over.
    for (engine::GameObject* panel : tabs->children())
        if (engine::GameObject* tab = panel->find("PanelTab"))
            collectColours(*tab, panel->name() + "/PanelTab", colours);
    for (const char* mode : {"solo", "watch", "online", "lobby"}) {
        ui()->setRankBar(mode);
        engine::GameObject* bar = e->find("/Canvas/RankBar");
        ASSERT_NE(bar, nullptr);
        // Only entries that the current mode shows and that can be selected are collected; the
        // mode goes into the path so that a failure names it.
        for (engine::GameObject* entry : bar->children())
            if (entry->activeSelf() && entry->getComponent<engine::Selectable>())
                collectColours(*entry, std::string(mode) + ": " + entry->name(), colours);
    }
    // Guards against a search that finds next to nothing, which would let the loop below pass
    // without checking much.
    ASSERT_GT(colours.size(), 20u);
    // Alpha must be exactly 1, so a control may be dimmed with a darker colour but not by making
    // it transparent.
    for (const auto& [path, c] : colours) EXPECT_EQ(c.a, 1.0f) << path << " is drawn see-through";
}

TEST_P(WindowRankBarTest, EntriesKeepTheirPicturesInsideAndApart) {
    for (const char* mode : {"watch", "online", "solo", "lobby"}) {
        SCOPED_TRACE(mode);
        ui()->setRankBar(mode);
        // Gives the bar two frames to settle after the change of mode before anything is measured.
        e->runFrames(2);
        engine::GameObject* bar = e->find("/Canvas/RankBar");
        ASSERT_NE(bar, nullptr);
        std::vector<std::pair<std::string, engine::Rect>> entries;
        for (engine::GameObject* entry : bar->children()) {
            if (!entry->activeSelf() || !entry->getComponent<engine::Selectable>()) continue;
            const engine::Rect box = rectOf(*entry);
            entries.push_back({entry->name(), box});
            for (engine::GameObject* child : entry->children()) {
                // A child with a Canvas of its own is not held to the entry's box, nor is a hidden
                // one.
                if (!child->activeSelf() || child->getComponent<engine::Canvas>()) continue;
                const engine::Rect r = rectOf(*child);
                if (r.width <= 0) continue;
                if (child->getComponent<engine::Text>()) {
                    // A text's box may be wider than its words: its middle stays inside.
                    const float mid = r.x + r.width / 2;
                    // In a box from 100 to 200, a text box from 80 to 190 passes, as its middle is
                    // 135. Only the horizontal extent is checked.
                    EXPECT_TRUE(mid > box.x && mid < box.x + box.width)
                        << entry->name() << "/" << child->name() << " " << str(r) << " in "
                        << str(box);
                } else {
                    // Half a pixel is allowed on either side for rounding: 99.6 to 200.4 passes in
                    // a box from 100 to 200.
                    EXPECT_TRUE(r.x >= box.x - 0.5f && r.x + r.width <= box.x + box.width + 0.5f)
                        << entry->name() << "/" << child->name() << " " << str(r) << " runs past "
                        << str(box);
                }
            }
        }
        // Starting j after i compares each pair once and no entry with itself.
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = i + 1; j < entries.size(); ++j)
                EXPECT_FALSE(overlap(entries[i].second, entries[j].second))
                    << entries[i].first << " " << str(entries[i].second) << " and "
                    << entries[j].first << " " << str(entries[j].second);
    }
}

class TabRowPictureTest : public PictureTest, public ::testing::WithParamInterface<Screen> {
  protected:
    TabRowPictureTest() {
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
    }
};

TEST_P(TabRowPictureTest, TheNorthHandNeverShowsAroundTheTabs) {
    startSoloGame();
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Score Button"));
    const engine::Picture p = picture(0.6);
    ASSERT_FALSE(p.empty());
    // Between two tabs, and just above and below them: the tab row's own
    // plate, not the green mat nor the ivory of the pieces.
    const engine::Rect ranking = rectOf("/Canvas/TabsPanel/RankingPanel/PanelTab");
    const engine::Rect rewards = rectOf("/Canvas/TabsPanel/RewardsPanel/PanelTab");
    // A missing tab would give an empty rectangle and send the sample points to a corner of the
    // screen.
    ASSERT_GT(ranking.width, 0);
    // The middle of the gap: a tab ending at 500 and the next starting at 510 give 505. This
    // relies on the rewards tab standing directly to the right of the ranking tab.
    const float between = (ranking.x + ranking.width + rewards.x) / 2;
    const float middle = ranking.y + ranking.height / 2;
    const engine::Vec2 points[] = {{between, middle},
                                   {ranking.x + ranking.width / 2, ranking.y + ranking.height + 3},
                                   {ranking.x + ranking.width / 2, ranking.y - 3}};
    for (const engine::Vec2& point : points) {
        const engine::Rgba8 c = at(p, point);
        // All three channels must be dark, so a green background fails by its green channel alone.
        EXPECT_TRUE(c.r < 60 && c.g < 60 && c.b < 60)
            << "(" << point.x << ", " << point.y << ") shows " << int(c.r) << "," << int(c.g) << ","
            << int(c.b);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TabRowPictureTest,
                         ::testing::Values(Screen{1280, 720}, Screen{1024, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The narrowest size, 960x720, is used only for this suite, where crowded entries are most likely
// to collide.
INSTANTIATE_TEST_SUITE_P(Screens, WindowRankBarTest,
                         ::testing::Values(Screen{1280, 720}, Screen{1024, 768}, Screen{960, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace domino::testing
