// The settings menu and the rules drop-down as a desktop player uses them:
// Escape closes whichever is open, a click outside an open list closes it,
// and the two are never open at once. Read from the window's picture.
#include "picture_fixture.h"
#include "scenes/dialog_keys.h"
#include "sdl_events.h"

namespace domino::testing {
namespace {

class MenusPictureTest : public PictureTest {
  protected:
    void SetUp() override {
        PictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        addDialogKeys(*e);
        // A solo table, where the rule set is chosen.
        ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
        ASSERT_TRUE(e->runUntil([&] { return driver->nextGameOffered; }, 10));
        e->runFor(1);
        engine::GameObject* rulesButton = e->find("/Canvas/RankBar/Rules Button");
        ASSERT_NE(rulesButton, nullptr);
        rules = rulesButton->getComponent<engine::Dropdown>();
        ASSERT_NE(rules, nullptr);
        menu = rectOf("/Canvas/RankBar/SettingsButton/Settings");
        const engine::Rect button = rectOf("/Canvas/RankBar/Rules Button");
        // Where the open list hangs, below the button.
        list = {button.x + 4, button.y - 80, button.width - 8, 70};
        bare = picture();
    }
    void escape() {
        pushKey(SDLK_ESCAPE);
        e->runFrames(3);
    }
    // The share of the rect's pixels that differ from the picture with
    // nothing open.
    double changed(const engine::Picture& p, const engine::Rect& r) {
        int n = 0, all = 0;
        eachPixel(p, r, [&](int x, int y, engine::Rgba8 c) {
            engine::Rgba8 b = bare.pixel(x, y);
            ++all;
            n += std::abs(c.r - b.r) + std::abs(c.g - b.g) + std::abs(c.b - b.b) > 60;
        });
        return all ? static_cast<double>(n) / all : 0;
    }
    bool settingsOpen() {
        auto* canvas = e->find("/Canvas/RankBar/SettingsButton")
                           ->find("Settings")
                           ->getComponent<engine::Canvas>();
        return canvas && canvas->enabled();
    }
    engine::Dropdown* rules = nullptr;
    engine::Rect menu, list;
    engine::Picture bare;
};

TEST_F(MenusPictureTest, EscapeClosesTheSettingsMenuAndTheDropDown) {
    ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton"));
    EXPECT_GT(changed(picture(), menu), 0.2) << "the settings menu opens";
    escape();
    EXPECT_FALSE(settingsOpen());
    EXPECT_LT(changed(picture(), menu), 0.02) << "Escape closes the settings menu";

    ASSERT_TRUE(clickObject("/Canvas/RankBar/Rules Button"));
    EXPECT_GT(changed(picture(), list), 0.3) << "the list of rule sets opens";
    escape();
    EXPECT_FALSE(rules->expanded());
    EXPECT_LT(changed(picture(), list), 0.02) << "Escape closes the list";
}

TEST_F(MenusPictureTest, AClickOutsideTheOpenListClosesIt) {
    const int chosen = rules->value();
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Rules Button"));
    ASSERT_TRUE(rules->expanded());
    engine::Vec2 screen = w->backend->screenSize();
    click({screen.x * 0.5f, screen.y * 0.45f});  // the bare table
    EXPECT_FALSE(rules->expanded());
    EXPECT_EQ(rules->value(), chosen);
    EXPECT_LT(changed(picture(), list), 0.02) << "the list stays drawn";
}

TEST_F(MenusPictureTest, TheSettingsMenuAndTheDropDownAreNeverOpenTogether) {
    ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton"));
    ASSERT_TRUE(settingsOpen());
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Rules Button"));
    EXPECT_TRUE(rules->expanded()) << "the list opens";
    EXPECT_FALSE(settingsOpen()) << "and the settings menu closes";
    engine::Picture p = picture();
    EXPECT_LT(changed(p, menu), 0.02);

    ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton"));
    EXPECT_FALSE(settingsOpen() && rules->expanded()) << "both open at once";
    EXPECT_FALSE(rules->expanded());
}

}  // namespace
}  // namespace domino::testing
