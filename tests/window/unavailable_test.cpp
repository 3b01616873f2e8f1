// What needs a server or a signed-in player is drawn dimmed with its reason
// and cannot be pressed; leaving the program asks first, through the one
// notification dialog.
#include <SDL.h>

#include "profile/lang_controller.h"
#include "table_fixture.h"

namespace domino::testing {
namespace {

// Walks through a solo table and the lobby with real clicks and checks what is drawn and what a
// press does. Drawing is off for most of the run; drawScreen turns it on briefly and stores the
// texts of that screen in drawnTexts, which drawnWithin then filters by an object's box. The
// stored texts stay as they were until the next drawScreen, so it must be called after every
// change of screen and before any text is checked. The exit test goes through the same question
// twice, from the lobby and from a game, and answers both "No" and "Yes".
class WindowUnavailableTest : public WindowTableTest {
  protected:
    UIController* ui() { return e->findWithTag("UI Canvas")->getComponent<UIController>(); }
    void SetUp() override {
        WindowTableTest::SetUp();
        // Without a window the base setup has skipped the test and there may be no backend to talk
        // to, so this runs only after a successful setup.
        if (!IsSkipped() && !HasFatalFailure()) w->backend->setDrawing(false);
    }
    // Draws the screen once the open panels have slid into place, and keeps
    // its texts.
    void drawScreen() {
        w->backend->setDrawing(true);
        // Half a second passes with drawing on, so the texts kept are those of the settled screen
        // and not of a panel still sliding.
        e->runFor(0.5);
        w->backend->setDrawing(false);
        drawnTexts = w->backend->drawnTexts();
    }
    // The texts of the last drawn screen inside the box of the object at `path`.
    std::vector<std::string> drawnWithin(const std::string& path) {
        engine::GameObject* o = e->find(path);
        auto* rt = o ? o->getComponent<engine::RectTransform>() : nullptr;
        // A missing object gives an empty list, so the caller's check for a text fails with a
        // message instead of crashing.
        if (!rt) return {};
        engine::Rect box = rt->screenRect(w->backend->screenSize());
        const float k = w->backend->uiScale();
        std::vector<std::string> out;
        for (const auto& [text, shown] : drawnTexts) {
            // Texts are recorded in pixels and the box is in layout units, so the text's centre is
            // divided by the scale. At a scale of 1.5, a text at x 300 and 60 wide has its centre
            // at 330 / 1.5 = 220. Using the centre accepts a text whose edges stick out a little.
            const float cx = (shown.x + shown.width / 2) / k, cy = (shown.y + shown.height / 2) / k;
            if (cx >= box.x && cx <= box.x + box.width && cy >= box.y && cy <= box.y + box.height)
                out.push_back(text);
        }
        return out;
    }
    std::vector<std::pair<std::string, engine::Rect>> drawnTexts;
    static bool holds(const std::vector<std::string>& texts, const std::string& want) {
        for (const auto& t : texts)
            if (t == want) return true;
        return false;
    }
    void closeWindow() {
        // SDL sends this event when the last window is closed, so pushing it takes the same path
        // as the window's close button.
        SDL_Event ev{};
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
        e->runFrames(3);
    }
    std::string T(const char* key) { return LangController::Instance().Translate(key); }
};

TEST_F(WindowUnavailableTest, WhatNeedsAServerIsDimmedWithItsReasonAndCannotBePressed) {
    struct Case {
        const char* path;
        const char* label;
        const char* reason;
        const char* opens;  // what opening it would show, to stay closed
    };
    const bool guest = DasController::Instance && DasController::Instance->Guest;
    // Null for a guest, despite the name: the profile and ranking tabs then give their own sign-in
    // reasons, and otherwise they give "needs_server" like the rest.
    const char* signedIn = guest ? nullptr : "needs_server";
    const Case cases[] = {
        {"/Canvas/RankBar/Tables Button", "playing_tables", "needs_server", nullptr},
        {"/Canvas/RankBar/MyTable Button", "signin_title1", "needs_server", nullptr},
        {"/Canvas/RankBar/Invitation Button", "sbrdmenubar_invite_user_ok", "needs_server",
         nullptr},
        {"/Canvas/RankBar/SettingsButton/Settings/InviteButton", "sbrdmenubar_invite_user_icon",
         "needs_server", nullptr},
        {"/Canvas/TabsPanel/ProfilePanel/PanelTab", "avatar",
         signedIn ? signedIn : "signin_for_profile", "ProfilePanel"},
        {"/Canvas/TabsPanel/MyTablePanel/PanelTab", "signin_title1", "needs_server",
         "MyTablePanel"},
        {"/Canvas/TabsPanel/RankingPanel/PanelTab", "statistics_ranking",
         signedIn ? signedIn : "signin_for_ranking", "RankingPanel"},
    };
    // The tabs show at a table: the rounds tab opens from the score entry.
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(e->runUntil([&] { return driver->nextGameOffered; }, 10));
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Score Button"));
    ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton"));
    e->runFrames(3);
    // Fixes the starting point for the presses below, which must leave this tab chosen.
    ASSERT_EQ(ui()->selectedTab, "ScorePanel");
    drawScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::GameObject* o = e->find(c.path);
        // This pass takes four of the seven cases: the three tabs and the entry inside the
        // settings menu. The loop in the lobby uses the opposite condition and takes the remaining
        // three, so each case is checked once.
        if (std::string(c.path).find("/RankBar/") != std::string::npos &&
            std::string(c.path).find("Settings") == std::string::npos)
            continue;  // drawn in the lobby, below
        ASSERT_NE(o, nullptr);
        auto* button = o->getComponent<engine::Button>();
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->interactable);
        const auto texts = drawnWithin(c.path);
        EXPECT_TRUE(holds(texts, T(c.label)));
        EXPECT_TRUE(holds(texts, T(c.reason))) << "no \"" << T(c.reason) << "\" on it";
        // The press goes to the object's centre like a player's click, so it tests the input path
        // as well as the flag read above. Only the tabs name something that could open, and only
        // they are checked afterwards.
        click(centreOf(*o));
        e->runFrames(3);
        if (c.opens) {
            EXPECT_EQ(ui()->selectedTab, "ScorePanel") << "a press chose " << c.opens;
        }
    }

    // Back in the lobby, the rank bar's entries.
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Score Button"));
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Lobby Button"));
    // Waits for the lobby to be reached and for the driver to stop waiting, so the screen drawn
    // next is the lobby at rest.
    ASSERT_TRUE(e->runUntil([&] { return driver->inLobby() && !driver->waiting; }, 10));
    drawScreen();
    for (const Case& c : cases) {
        if (std::string(c.path).find("/RankBar/") == std::string::npos ||
            std::string(c.path).find("Settings") != std::string::npos)
            continue;
        SCOPED_TRACE(c.path);
        engine::GameObject* o = e->find(c.path);
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE(o->getComponent<engine::Button>()->interactable);
        const auto texts = drawnWithin(c.path);
        EXPECT_TRUE(holds(texts, T(c.label)));
        EXPECT_TRUE(holds(texts, T(c.reason))) << "no \"" << T(c.reason) << "\" on it";
    }
}

TEST_F(WindowUnavailableTest, ExitAndClosingTheWindowDuringAGameAskFirst) {
    // In the lobby, Exit asks; "No" keeps the program running.
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Lobby Button"));
    // The button that brought the player from a table to the lobby in the test above asks about
    // leaving the program when pressed in the lobby itself.
    e->runFor(0.5);
    EXPECT_FALSE(e->quitRequested());
    ASSERT_TRUE(ui()->IsNotificationDialogActive);
    drawScreen();
    EXPECT_TRUE(holds(drawnWithin("/Canvas/NotificationDialog"), T("exit_question")));
    // Answer2 is "No" and Answer1, pressed at the end, is "Yes".
    ASSERT_TRUE(clickObject("/Canvas/NotificationDialog/Answer2"));
    e->runFor(0.5);
    EXPECT_FALSE(ui()->IsNotificationDialogActive);
    EXPECT_FALSE(e->quitRequested());

    // During a game the window's close asks too, and "No" plays on.
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(
        e->runUntil([&] { return driver->nextGameOffered && e->find("/Canvas/GameButton"); }, 10));
    ASSERT_TRUE(clickObject("/Canvas/GameButton"));
    // With two pieces down the game is really under way, so the pause checked below stops moves
    // that would otherwise come.
    ASSERT_TRUE(e->runUntil([&] { return driver->G->TileCount >= 2; }, 60));
    closeWindow();
    e->runFor(0.5);
    EXPECT_FALSE(e->quitRequested());
    ASSERT_TRUE(ui()->IsNotificationDialogActive);
    drawScreen();
    EXPECT_TRUE(holds(drawnWithin("/Canvas/NotificationDialog"), T("exit_question")));
    // The count is taken while the dialog is open, four more seconds are run, and it must not
    // move. The same number then serves as the mark that play has to pass once "No" is pressed.
    const int tiles = driver->G->TileCount;
    e->runFor(4);
    EXPECT_EQ(driver->G->TileCount, tiles) << "play waits for the answer";
    ASSERT_TRUE(clickObject("/Canvas/NotificationDialog/Answer2"));
    EXPECT_TRUE(e->runUntil([&] { return driver->G->TileCount > tiles; }, 60))
        << "play goes on after \"No\"";
    EXPECT_FALSE(e->quitRequested());

    closeWindow();
    e->runFor(0.5);
    ASSERT_TRUE(clickObject("/Canvas/NotificationDialog/Answer1"));
    e->runFrames(2);
    // Only now may the flag be set; the checks before it show that neither asking nor "No" sets
    // it.
    EXPECT_TRUE(e->quitRequested());
}

}  // namespace
}  // namespace domino::testing
