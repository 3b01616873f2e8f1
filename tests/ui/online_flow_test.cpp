// The online table's questions: leaving a running game (with the abandon fine
// when the table is full) and the reconnection dialog after the automatic
// attempts ran out. The connection is a real GameNet that never opens, so
// what the table sends stays in its queue to be read.
#include <nlohmann/json.hpp>

#include "../support/scripted_http.h"
#include "net/game_net.h"
#include "net/game_web.h"
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

class OnlineFlowTest : public TableUiTest {
  protected:
    void SetUp() override {
        TableUiTest::SetUp();
        das().host = "127.0.0.1";
        das().wsproto = "ws://";
        das().wsport = "1";  // nothing listens there
        driver->gameNet = std::make_shared<GameNet>(das(), *driver);
        driver->mode = TableMode::Online;
        das().online = true;
    }
    bool dialogOpen() { return ui->IsNotificationDialogActive; }
    // The commands queued for the server, oldest first.
    std::vector<std::string> sent() {
        std::vector<std::string> cmds;
        while (auto text = driver->gameNet->sendQueue.tryPop())
            cmds.push_back(nlohmann::json::parse(*text).value("cmd", ""));
        return cmds;
    }
};

struct LeaveCase {
    const char* name;
    int32_t state;
    bool full;
    bool fineQuoted;
    const char* command;
    int32_t charged;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

class LeavingOnline : public OnlineFlowTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingOnline, TheQuestionAndWhatLeavingSendsAndCosts) {
    const LeaveCase& c = GetParam();
    auto h = driver->startRoutine(driver->newTiles(false));
    e->runUntil([&] { return !h.running(); }, 10);
    das().state = c.state;
    das().coins_balance = 1000;
    driver->applyFine = c.full;
    driver->startRoutine(driver->toggleConnectDialog(TableMode::Lobby));
    e->runFor(driver->WAIT1 * 5);
    ASSERT_TRUE(dialogOpen());
    const std::string message = textOf("/Canvas/NotificationDialog/Message");
    if (c.fineQuoted) {
        EXPECT_NE(message.find("$500"), std::string::npos) << message;
        EXPECT_EQ(message.find("MONEY"), std::string::npos) << message;
    } else {
        EXPECT_EQ(message, T("cancel_question"));
    }
    ASSERT_TRUE(e->press("/Canvas/NotificationDialog/Answer1"));
    EXPECT_EQ(das().coins_balance, 1000 - c.charged);
    EXPECT_EQ(sent(), std::vector<std::string>{c.command});
    // The fine is charged once: a second leave would not find it due.
    EXPECT_EQ(driver->applyFine, c.full && c.charged == 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, LeavingOnline,
    ::testing::Values(LeaveCase{"RunningFullTable", 6, true, true, "pAbandon", 500},
                      LeaveCase{"OrderArrivedFullTable", 4, true, true, "pAbandon", 500},
                      LeaveCase{"RunningTableNotFull", 6, false, false, "pAbandon", 0},
                      LeaveCase{"TableStillFilling", 3, true, false, "pDone", 0}),
    [](const ::testing::TestParamInfo<LeaveCase>& i) { return std::string(i.param.name); });

// Going online without a ticket: the web API's answer to "wanato" decides
// the notice (an HTTP 401 "m16", any other failure "m06"); both clear the
// ticket, and the dialog's button takes the table off-line.
TEST_F(OnlineFlowTest, ATicketRefusedByTheWebApiIsShownAndTheTableGoesOffLine) {
    struct Case {
        const char* what;
        ScriptedHttp::Answer answer;
        const char* notice;
    };
    const Case cases[] = {
        {"HTTP 401", {401, R"({"error":"wrong credential"})"}, "m16"},
        {"HTTP 500", {500, R"({"error":"the store is down"})"}, "m06"},
        {"an empty reply", {200, ""}, "m06"},
        {"a reply without a ticket", {200, R"({"ddupit":"x"})"}, "m06"},
    };
    ASSERT_NE(GameWeb::Instance(), nullptr) << "the scene brings the web client";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHttp http;
        http.answer("wanato", c.answer);
        pointWebAt(http.base());
        das().csrf = "old-ticket";
        das().online = true;
        driver->EndOfGame = false;
        driver->GoOnLine(false, false);
        ASSERT_TRUE(runInRealTimeUntil([&] { return dialogOpen(); }));
        EXPECT_EQ(textOf("/Canvas/NotificationDialog/Title"), T("menubar_connect_icon"));
        EXPECT_EQ(textOf("/Canvas/NotificationDialog/Message"), T(c.notice));
        EXPECT_EQ(textOf("/Canvas/NotificationDialog/Answer1/Text"), T("picture_ok"));
        EXPECT_FALSE(das().csrf);
        ASSERT_TRUE(e->press("/Canvas/NotificationDialog/Answer1"));
        e->runFrames(2);
        EXPECT_FALSE(dialogOpen());
        EXPECT_FALSE(das().online);
        EXPECT_TRUE(driver->EndOfGame) << "the table went off-line";
    }
}

TEST_F(OnlineFlowTest, AfterElevenFailedAttemptsThePlayerIsAskedAndCanTryAgain) {
    driver->reconnectCounter = 11;
    driver->startRoutine(driver->ReconnectNotifyFailure());
    e->runFor(driver->WAIT1);
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Title"), T("reconnect_title"));
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Message"), T("m04") + ".");
    EXPECT_EQ(textOf("/Canvas/NotificationDialog/Answer1/Text"), T("reconnect_answer1"));
    EXPECT_EQ(driver->targetMode, TableMode::Lobby);

    ASSERT_TRUE(e->press("/Canvas/NotificationDialog/Answer1"));
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(driver->reconnectCounter, 0);
    // The new attempt finds nothing listening either: it counts once.
    e->runFor(driver->WAIT1 * 4);
    EXPECT_EQ(driver->reconnectCounter, 1);
}

}  // namespace
}  // namespace domino::testing
