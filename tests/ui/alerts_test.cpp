// The game server's coded alerts as notifications.
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

// Hands coded alert strings to the driver and reads the resulting dialog back from the canvas: its
// title, its message and which answer buttons are active. An alert is a code, alone or followed by
// a name, and the dialog shows the name and the code's translated text. The flags
// watchingBehaviour and Continue on the driver change what an alert does, so the tests set them
// before sending it.
class AlertsTest : public TableUiTest {
  protected:
    std::string title() { return textOf("/Canvas/NotificationDialog/Title"); }
    std::string message() { return textOf("/Canvas/NotificationDialog/Message"); }
    bool answerShown(int n) {
        auto* o = child("/Canvas/NotificationDialog", "Answer" + std::to_string(n));
        return o && o->activeSelf();
    }
};

TEST_F(AlertsTest, EachCodeHasItsTitleAndText) {
    struct Case {
        std::string alert;
        std::string titleKey;
        std::string message;
    };
    const Case cases[] = {
        {"m01 North", "notification_titleA", "North " + T("m01")},
        {"m02 Ana Maria", "notification_titleA", "Ana Maria " + T("m02")},
        {"m03 East", "notification_titleA", "East " + T("m03")},
        {"m10 Pedro", "sbrdmenubar_invite_user_ok", "Pedro " + T("m10")},
        {"m07", "signin_private", T("m07")},
        {"m11", "signin_error10", T("m11")},
        {"m13", "signin_error10", T("m13")},
        {"m17", "notification_title", T("m17")},
        {"m16", "notification_title", T("m16")},
    };
    for (const auto& c : cases) {
        // Closes the dialog of the previous case, so that the check for an active one cannot pass
        // on a leftover.
        ui->showNotificationDialog(false);
        driver->showNotification(c.alert);
        EXPECT_TRUE(ui->IsNotificationDialogActive) << c.alert;
        EXPECT_EQ(title(), T(c.titleKey)) << c.alert;
        EXPECT_EQ(message(), c.message) << c.alert;
        EXPECT_TRUE(answerShown(1)) << c.alert;
        EXPECT_FALSE(answerShown(2)) << c.alert;
        EXPECT_EQ(textOf("/Canvas/NotificationDialog/Answer1/Text"), T("picture_ok")) << c.alert;
    }
}

TEST_F(AlertsTest, UnknownCodeShowsTheTextWithoutItsCodes) {
    driver->showNotification("Server m05 restarts m123 soon");
    EXPECT_EQ(title(), T("notification_title"));
    // A code is m and two digits. Removing m05 leaves the blanks on both its sides, and m123 loses
    // just m12, so its 3 stays.
    EXPECT_EQ(message(), "Server  restarts 3 soon");
    // Its answer only closes, and so does a tap beside it.
    ASSERT_TRUE(e->press("/Canvas/NotificationDialog"));
    EXPECT_FALSE(ui->IsNotificationDialogActive);
}

TEST_F(AlertsTest, InvitationAboutTheLocalPlayerOrWhileWatchingShowsNothing) {
    driver->showNotification("m10 " + *das().player);
    EXPECT_FALSE(ui->IsNotificationDialogActive);
    // The first alert is dropped for the name in it. The second names someone else, so the
    // watching flag is what silences it.
    driver->watchingBehaviour = true;
    driver->showNotification("m10 Pedro");
    EXPECT_FALSE(ui->IsNotificationDialogActive);
}

TEST_F(AlertsTest, PlayerLeavingHidesTheLabelAndTheAnswerContinues) {
    // Label 2 belongs to the North of the alert below; it must be visible first, or its hiding
    // would prove nothing.
    ui->startRoutine(ui->togglePlayerLabel(2, true, "fin", 0));
    e->runFor(1);
    ASSERT_TRUE(ui->AvatarLabel[2]->activeSelf());
    driver->Continue = true;

    driver->showNotification("m01 North");
    EXPECT_FALSE(ui->AvatarLabel[2]->activeSelf());
    // A tap beside the dialog does not continue: only its answer does.
    ASSERT_TRUE(e->press("/Canvas/NotificationDialog"));
    EXPECT_TRUE(ui->IsNotificationDialogActive);
    ASSERT_TRUE(e->press("/Canvas/NotificationDialog/Answer1"));
    e->runFrames(2);
    EXPECT_FALSE(ui->IsNotificationDialogActive);
    EXPECT_TRUE(driver->Continue);
}

TEST_F(AlertsTest, WatchingALeaveUsesItsOwnText) {
    driver->watchingBehaviour = true;
    driver->showNotification("m01 East");
    EXPECT_EQ(message(), "East " + T("m01.1"));
}

TEST_F(AlertsTest, PlayerBackShowsTheLabel) {
    driver->showNotification("m02 West");
    e->runFor(1);
    EXPECT_TRUE(ui->AvatarLabel[3]->activeSelf());
    // The label keeps a blank before the name, unlike the dialog's message.
    EXPECT_EQ(ui->AvatarText[3]->text, " West");
}

}  // namespace
}  // namespace domino::testing
