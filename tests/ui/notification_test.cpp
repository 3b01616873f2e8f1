// The notification dialog: texts, answer placement, and which taps close it.
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

// Parts of the dialog are reached by appending to this path, such as "/Title" or "/Answer1/Text".
// Pressing the bare path is a tap on the background.
constexpr const char* kDialog = "/Canvas/NotificationDialog";

class NotificationTest : public TableUiTest {
  protected:
    // True only when the animator's "open" flag and the controller's own flag agree that the
    // dialog is up. A false result therefore needs just one of the two to be cleared.
    bool open() {
        auto* a = e->find(kDialog)->getComponent<engine::Animator>();
        return a->getBool("open") && ui->IsNotificationDialogActive;
    }
    engine::GameObject* answer(int n) { return child(kDialog, n == 1 ? "Answer1" : "Answer2"); }
};

TEST_F(NotificationTest, ShowsTranslatedTextsAndClosesFromItsAnswer) {
    ui->showNotificationDialog(true, T("guest_title"), T("guest_notallowed"), T("guest_answer1"));
    e->runFrame();
    EXPECT_TRUE(open());
    EXPECT_EQ(textOf(std::string(kDialog) + "/Title"), T("guest_title"));
    EXPECT_EQ(textOf(std::string(kDialog) + "/Message"), T("guest_notallowed"));
    EXPECT_EQ(textOf(std::string(kDialog) + "/Answer1/Text"), T("guest_answer1"));
    EXPECT_FALSE(answer(2)->activeSelf());

    // An answer without an action closes the dialog.
    EXPECT_TRUE(e->press(std::string(kDialog) + "/Answer1"));
    EXPECT_FALSE(open());
}

// The first call plants "first" as the message. The second passes neither text, so the title falls
// back to the default while the message stays.
TEST_F(NotificationTest, MissingTitleIsTheDefaultAndMissingMessageKeepsTheOldOne) {
    ui->showNotificationDialog(true, std::nullopt, std::string("first"));
    ui->showNotificationDialog(true);
    EXPECT_EQ(textOf(std::string(kDialog) + "/Title"), T("notification_title"));
    EXPECT_EQ(textOf(std::string(kDialog) + "/Message"), "first");
    // An empty title is a title.
    ui->showNotificationDialog(true, std::string(""));
    EXPECT_EQ(textOf(std::string(kDialog) + "/Title"), "");
}

TEST_F(NotificationTest, FirstAnswerMovesLeftOnlyBesideASecondOne) {
    struct Case {
        bool second;
        float x;
    };
    // The order matters: going from two answers to one and back shows that x is set outright. A
    // shift added on each show would not land on -85 again in the third case.
    for (const Case c : {Case{true, -85.0f}, Case{false, 0.0f}, Case{true, -85.0f}}) {
        // Taken before each show, because only x may change; y and z are compared with these
        // values.
        engine::Vec3 before = answer(1)->transform().localPosition();
        ui->showNotificationDialog(true, std::nullopt, std::nullopt, std::string("yes"),
                                   c.second ? NullableString("no") : std::nullopt);
        engine::Vec3 after = answer(1)->transform().localPosition();
        EXPECT_FLOAT_EQ(after.x, c.x) << c.second;
        EXPECT_FLOAT_EQ(after.y, before.y);
        EXPECT_FLOAT_EQ(after.z, before.z);
        EXPECT_EQ(answer(2)->activeSelf(), c.second);
    }
}

TEST_F(NotificationTest, BackgroundClosesOnlyWhenNoAnswerActs) {
    // No actions: a tap anywhere closes.
    ui->showNotificationDialog(true, std::nullopt, std::string("m"), std::string("ok"));
    EXPECT_TRUE(e->press(kDialog));
    EXPECT_FALSE(open());

    // An action on an answer: the background does nothing, the answer acts.
    int ran = 0;
    // The action has to close the dialog itself. The counter tells an answer that acted from one
    // that merely closed: it must still be 0 after the background tap and after Answer2.
    ui->showNotificationDialog(true, std::nullopt, std::string("m"), std::string("go"),
                               std::string("stay"), [&] {
                                   ++ran;
                                   ui->showNotificationDialog(false);
                               });
    e->press(kDialog);
    EXPECT_TRUE(open());
    EXPECT_EQ(ran, 0);
    // The second answer has no action of its own: it closes.
    EXPECT_TRUE(e->press(std::string(kDialog) + "/Answer2"));
    EXPECT_FALSE(open());
    EXPECT_EQ(ran, 0);
}

// Two shows followed by one press must give 1. If the second show added its handler to the first
// one's instead of replacing it, the press would give 2.
TEST_F(NotificationTest, ShowingAgainNeverRunsAnActionTwice) {
    int ran = 0;
    auto act = [&] { ++ran; };
    ui->showNotificationDialog(true, std::nullopt, std::nullopt, std::string("go"), std::nullopt,
                               act);
    ui->showNotificationDialog(true, std::nullopt, std::nullopt, std::string("go"), std::nullopt,
                               act);
    e->press(std::string(kDialog) + "/Answer1");
    EXPECT_EQ(ran, 1);

    // Closing drops every handler: the old action no longer runs.
    ui->showNotificationDialog(false);
    auto* button = answer(1)->getComponent<engine::Button>();
    // Invokes the handler list directly instead of going through a press, so the count stays at 1
    // only if the list no longer holds the action.
    button->onClick.invoke();
    EXPECT_EQ(ran, 1);
}

TEST_F(NotificationTest, ToggleFlipsAndOpeningPlaysTheSound) {
    ui->toggleNotificationDialog();
    EXPECT_TRUE(open());
    EXPECT_EQ(textOf(std::string(kDialog) + "/Title"), T("notification_title"));
    e->runFrame();
    auto* sound = e->find(kDialog)->getComponent<engine::AudioSource>();
    // Fatal, since the next line dereferences the pointer.
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isPlaying());
    ui->toggleNotificationDialog();
    EXPECT_FALSE(open());
}

}  // namespace
}  // namespace domino::testing
