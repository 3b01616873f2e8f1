// Private tables: the my-table form's checks and the custom rule editor,
// the invitation links and computer seats of the invite dialog, and the
// checks of a pasted invitation link against the server's board. The round
// driver is held; a ticket source that never answers keeps the table from
// going further than the online mode switch.
#include <nlohmann/json.hpp>

#include "net/game_net.h"
#include "table_ui_fixture.h"
#include "ui/invitation_link.h"

namespace domino::testing {
namespace {

// Drives the table form, the rule editor, the invite dialog and the paste panel through the
// scene's own fields and buttons, then checks das(), the driver and the notification texts.
// MyTableTest supplies the ticket source and the filled form, and the form, invite and paste
// fixtures build on it. Form and paste checks are tables of cases, in which a refusal must name
// its reason and leave the current table as it was. The invite tests read what was asked of the
// server from the send queue instead of a connection.
constexpr const char* kForm = "/Canvas/TabsPanel/MyTablePanel/PanelContent/MyTable/Canvas/";
constexpr const char* kDialog = "/Canvas/NotificationDialog/";
constexpr const char* kInvite = "/Canvas/DoInviteDialog/Invitation/Canvas/";
// The id has 38 characters, "t-" and 36 more, and a paste case shortens it by one. It has to stay
// above kLink, which is built from it during static initialization, in order of definition.
const std::string kTid = "t-0123abcd-0123-4567-89ab-0123456789ab";

// Tickets never come; the board is whatever the test puts here.
class QuietTickets : public TicketSource {
  public:
    pBoardData board;
    int boardLoads = 0;
    std::string askedFor;
    // Drops the callback, so whatever waits for a ticket never goes on.
    void fetchTicket(ClientConfig&, std::function<void(const std::string&)>) override {}
    void loadBoard(const ClientConfig&, std::function<void(const pBoardData&)> done) override {
        ++boardLoads;
        // Answers inside the call itself, so a test can check the outcome right after a button
        // press without running frames.
        done(board);
    }
    void loadBoardFor(const ClientConfig&, const std::string& tid,
                      std::function<void(const pBoardData&)> done) override {
        ++boardLoads;
        // Remembered so that the joining cases can check that the linked table was the one asked
        // for.
        askedFor = tid;
        done(board);
    }
};

class MyTableTest : public TableUiTest {
  protected:
    void SetUp() override {
        TableUiTest::SetUp();
        driver->tickets = &tickets;
        das().host = "127.0.0.1";
        das().proto = "http://";
        das().port = "4200";
        das().coins_balance = 2000;
        ui->populateMyTablePrefab();
    }
    // The path is relative to the form's root. Gives nullptr when the object or its input field is
    // missing.
    engine::InputField* field(const std::string& path) {
        auto* o = e->find(kForm + path);
        return o ? o->getComponent<engine::InputField>() : nullptr;
    }
    engine::Toggle* rule(const std::string& name) {
        auto* o = e->find(std::string(kForm) + "RightPanel/Canvas/" + name);
        return o ? o->getComponent<engine::Toggle>() : nullptr;
    }
    engine::Dropdown* rulesList() {
        return e->find(std::string(kForm) + "LeftPanel/Rules Button")
            ->getComponent<engine::Dropdown>();
    }
    // The bet is typed as the form shows it, as money text such as "$50" or "$1,000"; an empty
    // text is allowed too.
    void fill(const std::string& name, const std::string& team1, const std::string& team2,
              const std::string& bet) {
        field("LeftPanel/GameName")->setText(name);
        field("LeftPanel/Team1")->setText(team1);
        field("LeftPanel/Team2")->setText(team2);
        field("LeftPanel/EntryBet")->setText(bet);
    }
    bool dialogOpen() const { return ui->IsNotificationDialogActive; }
    std::string title() { return textOf(std::string(kDialog) + "Title"); }
    std::string message() { return textOf(std::string(kDialog) + "Message"); }
    void closeDialog() { ui->showNotificationDialog(false); }
    // The custom option, last in the list.
    void chooseCustom() {
        rulesList()->setValue(static_cast<int>(rulesList()->options().size()) - 1);
    }
    // Raises the end-of-edit event by hand after setting the text, as leaving the field would,
    // because that is when a target is checked and stored.
    void typeTarget(const std::string& target) {
        auto* input = field("RightPanel/Canvas/maxPoints/maxPoints");
        input->setText(target);
        input->onEndEdit.invoke(target);
    }

    QuietTickets tickets;
};

// --- the form ---------------------------------------------------------------------

struct FormCase {
    const char* name;
    std::string table, team1, team2, bet;
    int32_t balance;
    const char* titleKey;  // nullptr: the table is created
    // For an accepted form it holds the expected bet as plain digits instead, which the test reads
    // with std::stoi.
    std::string message;   // made of keys by `expected` below
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* o) { *o << c.name; }

class FormChecks : public MyTableTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormChecks, RefusesWithItsNotificationOrCreatesTheTable) {
    const FormCase& c = GetParam();
    // Makes $20 the lowest bet before the form is checked, so that $10 is refused and $20 is just
    // accepted.
    driver->wholeG->rewardSystem.minEntryBet = 20;
    das().coins_balance = c.balance;
    das().rules = "FID";
    das().table = "Before";
    fill(c.table, c.team1, c.team2, c.bet);
    ui->createNewTable();
    if (c.titleKey) {
        ASSERT_TRUE(dialogOpen());
        EXPECT_EQ(title(), T(c.titleKey));
        // Cases name their texts as keys in braces, which are translated here, while the test
        // runs. The closing brace matters: "{signin_dastable}" does not match inside
        // "{signin_dastable_title}". The 2 added to the key's length covers both braces, and one
        // occurrence of each key is replaced.
        std::string want = c.message;
        for (const char* key :
             {"signin_dastable_title", "signin_dastable_team", "signin_dastable_bet",
              "signin_dastable", "notification_team", "entry_bet", "statistics_coins_balance",
              "minEntryBet", "maxEntryBet"})
            if (auto at = want.find(std::string("{") + key + "}"); at != std::string::npos)
                want.replace(at, std::string(key).size() + 2, T(key));
        EXPECT_EQ(message(), want);
        EXPECT_FALSE(driver->NewTable);
        EXPECT_EQ(das().table.value_or(""), "Before") << "a refusal changes nothing";
        // The form keeps what was typed.
        EXPECT_EQ(field("LeftPanel/GameName")->text(), c.table);
        return;
    }
    EXPECT_FALSE(dialogOpen()) << title() << ": " << message();
    EXPECT_TRUE(driver->NewTable);
    EXPECT_EQ(das().table.value_or(""), c.table);
    EXPECT_EQ(das().team.value_or(""), c.team1);
    EXPECT_EQ(das().otherteam.value_or(""), c.team2);
    // The table and rules in use before are kept aside, so that leaving the new table can bring
    // them back.
    EXPECT_EQ(das().oldTable.value_or(""), "Before");
    EXPECT_EQ(das().oldRules.value_or(""), "FID");
    EXPECT_EQ(das().rules.value_or(""), "FID");
    // A table just created has no id yet, and its creator takes seat 0.
    EXPECT_FALSE(das().utidt.has_value());
    EXPECT_EQ(das().seat, 0);
    EXPECT_EQ(das().entry_bet, std::stoi(c.message));
}

// The $20 must match the minEntryBet that the form test sets.
std::string minBet() {
    return replacePlaceholder(LangController::Instance().Translate("minEntryBet"), "VALUE", "$20");
}
// The highest bet carries its thousands separator, as in the typed "$1,001" that just exceeds it.
std::string maxBet() {
    return replacePlaceholder(LangController::Instance().Translate("maxEntryBet"), "VALUE",
                              "$1,000");
}

// Apart from the case with equal teams and a bad bet, a refused case breaks one rule and keeps the
// rest valid. The $1,001 bet comes with a balance of 5000, so the balance cannot be the cause, and
// $500 is within the limits but above a balance of 100. A hyphen is refused in a team though
// "Mesa-7" may have one. The last argument turns the case names into test names, so they must be
// unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Form, FormChecks,
    ::testing::Values(
        FormCase{"NameOfTwo", "ab", "Gold", "Blue", "$50", 2000, "signin_error1",
                 "{signin_dastable} : {signin_dastable_title}"},
        FormCase{"NameOf26", std::string(26, 'a'), "Gold", "Blue", "$50", 2000, "signin_error1",
                 "{signin_dastable} : {signin_dastable_title}"},
        FormCase{"NameWithABlank", "my table", "Gold", "Blue", "$50", 2000, "signin_error1",
                 "{signin_dastable} : {signin_dastable_title}"},
        FormCase{"TeamWithAHyphen", "Mesa-7", "Go-ld", "Blue", "$50", 2000, "signin_error1",
                 "{notification_team} 1: {signin_dastable_team}"},
        FormCase{"SecondTeamOf16", "Mesa-7", "Gold", std::string(16, 'b'), "$50", 2000,
                 "signin_error1", "{notification_team} 2: {signin_dastable_team}"},
        FormCase{"SixDigitBet", "Mesa-7", "Gold", "Blue", "123456", 2000, "signin_error1",
                 "{entry_bet} : {signin_dastable_bet}"},
        FormCase{"BetBelowTheLowest", "Mesa-7", "Gold", "Blue", "$10", 2000, "signin_error5",
                 minBet()},
        FormCase{"BetAboveTheHighest", "Mesa-7", "Gold", "Blue", "$1,001", 5000, "signin_error6",
                 maxBet()},
        FormCase{"BetAboveTheBalance", "Mesa-7", "Gold", "Blue", "$500", 100, "signin_error7",
                 "{statistics_coins_balance}: $100"},
        // Every field passes before the two names are compared.
        FormCase{"EqualTeams", "Mesa-7", "Gold", "Gold", "$50", 2000, "signin_error11",
                 "{notification_team} 2: {signin_dastable_team}"},
        FormCase{"EqualTeamsAndABadBetNamesTheBet", "Mesa-7", "Gold", "Gold", "$5", 2000,
                 "signin_error5", minBet()},
        // Accepted: the bet read from its money text.
        FormCase{"SixCharactersAndAThousand", "Mesa-7", "Gold", "Blue", "$1,000", 2000, nullptr,
                 "1000"},
        FormCase{"NameOf25", std::string(25, 'z'), "abc", "Blue9", "$20", 2000, nullptr, "20"}),
    [](const ::testing::TestParamInfo<FormCase>& i) { return i.param.name; });

// Does not raise the lowest bet as the form cases do; with a lowest bet of zero the empty text
// passes and is read as 0.
TEST_F(MyTableTest, AnEmptyBetIsNoBetWhereTheLowestIsZero) {
    fill("Mesa-7", "Gold", "Blue", "");
    ui->createNewTable();
    EXPECT_FALSE(dialogOpen()) << message();
    EXPECT_EQ(das().entry_bet, 0);
}

TEST_F(MyTableTest, TheFormProposesANameTwoColourTeamsAndTheDefaultBet) {
    const std::string name = field("LeftPanel/GameName")->text();
    EXPECT_TRUE(UIController::validate("GameName", name)) << name;
    // rfind with position 0 looks at the start alone, so this checks that the name begins with the
    // translated word for a table.
    EXPECT_EQ(name.rfind(T("notification_table"), 0), 0u) << name;
    const std::string team1 = field("LeftPanel/Team1")->text();
    const std::string team2 = field("LeftPanel/Team2")->text();
    EXPECT_NE(team1, team2);
    EXPECT_TRUE(ui::teamColour(team1) && ui::teamColour(team2)) << team1 << " " << team2;
    // Two different names could still stand for one colour, so the colours are compared as well as
    // the names.
    EXPECT_NE(ui::teamColour(team1), ui::teamColour(team2));
    EXPECT_EQ(field("LeftPanel/EntryBet")->text(), "$50");
    // What it proposes is accepted as it stands.
    ui->createNewTable();
    EXPECT_FALSE(dialogOpen()) << message();
    EXPECT_EQ(das().entry_bet, 50);
}

// --- the rule sets and the custom editor ----------------------------------------------

TEST_F(MyTableTest, ANamedSetIsShownAndCannotBeEdited) {
    const auto keys = driver->wholeG->Rules.keys();
    // The list holds the sets in the order of Rules.keys(), so a key's position is also its value
    // in the list. A missing key would give the position just past the last one.
    const int mx = static_cast<int>(std::find(keys.begin(), keys.end(), "MX") - keys.begin());
    rulesList()->setValue(mx);
    const Rule& set = *driver->wholeG->Rules.find("MX");
    EXPECT_EQ(textOf(std::string(kForm) + "LeftPanel/Rules Button/Label"),
              std::to_string(set.maxPoints) + " pts");
    EXPECT_EQ(field("RightPanel/Canvas/maxPoints/maxPoints")->text(),
              std::to_string(set.maxPoints));
    EXPECT_FALSE(field("RightPanel/Canvas/maxPoints/maxPoints")->interactable);
    // Two switches show the opposite of their rule: a set with winOnTie true has that switch off,
    // and RoundRobinStart works the same way. accOwnPoints is shown as it is.
    EXPECT_EQ(rule("winOnTie")->isOn(), !set.winOnTie);
    EXPECT_EQ(rule("RoundRobinStart")->isOn(), !set.RoundRobinStart);
    EXPECT_EQ(rule("accOwnPoints")->isOn(), set.accOwnPoints);
    for (const char* name :
         {"accOwnPoints", "force66OnFirstMatch", "winOnTie", "firstTeamWins", "RoundRobinStart"})
        EXPECT_FALSE(rule(name)->interactable) << name;
    EXPECT_EQ(textOf(std::string(kForm) + "RightPanel/RulesTitle"),
              T("menubar_rules_icon") + " " + T("MX"));
}

TEST_F(MyTableTest, ANewCustomSetStartsEmptyAndTakesATargetFrom50To500) {
    // The editor starts empty only while no custom set exists, so this is a precondition of the
    // checks that follow.
    ASSERT_FALSE(driver->wholeG->Rules.contains("CUSTOM"));
    chooseCustom();
    EXPECT_EQ(textOf(std::string(kForm) + "RightPanel/RulesTitle"), T("CUSTOM"));
    EXPECT_EQ(field("RightPanel/Canvas/maxPoints/maxPoints")->text(), "");
    EXPECT_TRUE(field("RightPanel/Canvas/maxPoints/maxPoints")->interactable);
    // Four switches off are not four false rules: for winOnTie and RoundRobinStart, off stands for
    // true.
    for (const char* name :
         {"force66OnFirstMatch", "winOnTie", "firstTeamWins", "RoundRobinStart"}) {
        EXPECT_FALSE(rule(name)->isOn()) << name;
        EXPECT_TRUE(sameColour(
            colourOf(std::string(kForm) + "RightPanel/Canvas/" + name + "/Label"), ui::GRAY))
            << name;
    }
    // A new set scores the winners' own pips: its switch says so.
    EXPECT_TRUE(rule("accOwnPoints")->isOn());

    struct Refusal {
        const char* typed;
        const char* key;
        const char* value;
    };
    // 49 and 501 lie just outside the range on either side. An empty text and "abc" are answered
    // with the lower limit, as if the number were too small.
    for (const Refusal& r :
         {Refusal{"49", "rules_minPoints", "50"}, Refusal{"", "rules_minPoints", "50"},
          Refusal{"501", "rules_maxPoints", "500"}, Refusal{"abc", "rules_minPoints", "50"}}) {
        typeTarget(r.typed);
        ASSERT_TRUE(dialogOpen()) << r.typed;
        EXPECT_EQ(title(), T("signin_error1"));
        EXPECT_EQ(message(), replacePlaceholder(T(r.key), "VALUE", r.value)) << r.typed;
        // A refused target is wiped from the field, and no custom set appears in the game's rules
        // or in the profile.
        EXPECT_EQ(field("RightPanel/Canvas/maxPoints/maxPoints")->text(), "") << r.typed;
        EXPECT_FALSE(driver->wholeG->Rules.contains("CUSTOM")) << r.typed;
        EXPECT_FALSE(das().customRules.has_value()) << r.typed;
        // Without this the next case would find the old dialog open and could pass without one of
        // its own.
        closeDialog();
    }

    typeTarget("50");
    EXPECT_FALSE(dialogOpen());
    ASSERT_TRUE(das().customRules.has_value());
    // A default Rule with just the target changed. Comparing the whole struct shows that accepting
    // a target leaves the other rules at their defaults.
    Rule want;
    want.maxPoints = 50;
    EXPECT_EQ(*das().customRules, want);
    ASSERT_TRUE(driver->wholeG->Rules.contains("CUSTOM"));
    EXPECT_EQ(*driver->wholeG->Rules.find("CUSTOM"), want);
    // Kept in the stored profile.
    DasController reread;
    // This second controller shares no memory with das(), so the set it has after Awake comes from
    // storage.
    reread.Awake();
    ASSERT_TRUE(reread.das.customRules.has_value());
    EXPECT_EQ(reread.das.customRules->maxPoints, 50);
}

TEST_F(MyTableTest, TheInvertedSwitchesAndTheTieSwitchLockingTheOpeningTeam) {
    chooseCustom();
    // The custom set comes into being with its first accepted target; before that, customRules is
    // empty and must not be dereferenced.
    typeTarget("150");
    // Switched on before the tie switch, so that the tie switch has something to turn off.
    rule("firstTeamWins")->setIsOn(true);
    EXPECT_TRUE(das().customRules->firstTeamWins);
    // "winOnTie" false and "RoundRobinStart" false are the switches on.
    rule("RoundRobinStart")->setIsOn(true);
    EXPECT_FALSE(das().customRules->RoundRobinStart);
    rule("winOnTie")->setIsOn(true);
    EXPECT_FALSE(das().customRules->winOnTie);
    // The tie switch does three things to firstTeamWins: it turns the switch off, locks it and
    // clears the stored rule. Turning the tie switch off again unlocks it.
    EXPECT_FALSE(rule("firstTeamWins")->isOn());
    EXPECT_FALSE(rule("firstTeamWins")->interactable);
    EXPECT_FALSE(das().customRules->firstTeamWins);
    EXPECT_TRUE(sameColour(colourOf(std::string(kForm) + "RightPanel/Canvas/firstTeamWins/Label"),
                           ui::GRAY));
    rule("winOnTie")->setIsOn(false);
    EXPECT_TRUE(das().customRules->winOnTie);
    EXPECT_TRUE(rule("firstTeamWins")->interactable);
    rule("accOwnPoints")->setIsOn(false);
    EXPECT_FALSE(das().customRules->accOwnPoints);
    // The switch changes edit the stored set in place, so the target typed at the start is still
    // there.
    EXPECT_EQ(das().customRules->maxPoints, 150);
}

TEST_F(MyTableTest, CreatingWithTheCustomSetSendsItAndNeedsATargetFirst) {
    chooseCustom();
    // Names, teams and a zero bet are all valid here, which leaves the missing custom set as the
    // reason for the refusal.
    fill("Mesa-7", "Gold", "Blue", "$0");
    ui->createNewTable();
    ASSERT_TRUE(dialogOpen()) << "no custom set accepted yet";
    EXPECT_FALSE(driver->NewTable);
    closeDialog();

    typeTarget("150");
    rule("accOwnPoints")->setIsOn(false);
    e->find(std::string(kForm) + "RightPanel/Private")
        ->getComponent<engine::Toggle>()
        ->setIsOn(true);
    ui->createNewTable();
    EXPECT_FALSE(dialogOpen()) << message();
    EXPECT_TRUE(driver->NewTable);
    EXPECT_EQ(das().rules.value_or(""), "CUSTOM");
    EXPECT_TRUE(das().privategame);
    ASSERT_TRUE(das().customRules.has_value());
    EXPECT_EQ(das().customRules->maxPoints, 150);
    EXPECT_FALSE(das().customRules->accOwnPoints);
}

// --- the invite dialog ----------------------------------------------------------------

class InviteTest : public MyTableTest {
  protected:
    // The id, the teams and the table's name are set before the dialog is built, because links and
    // invitations are made from them. The mode is assigned directly, which skips the table change
    // that toggleMode would start.
    void SetUp() override {
        MyTableTest::SetUp();
        das().utidt = kTid;
        das().team = "Gold";
        das().otherteam = "Blue";
        das().table = "Mesa-7";
        das().online = true;
        driver->gameNet = std::make_shared<GameNet>(das(), *driver);
        driver->mode = TableMode::Online;
        ui->populateDoInviteDialog();
        ui->openDoInviteDialog();
    }
    engine::Button* seatButton(const std::string& name) {
        return e->find(kInvite + name)->getComponent<engine::Button>();
    }
    // A button's text object is named "Text" followed by the button's own name, for example
    // "TextPlayer4Link".
    engine::Color seatText(const std::string& name) {
        return colourOf(std::string(kInvite) + name + "/Text" + name);
    }
    // Empties the send queue, so each call returns what was queued since the one before. The loop
    // ends at the first empty tryPop and does not wait.
    std::vector<nlohmann::json> sent() {
        std::vector<nlohmann::json> out;
        while (auto text = driver->gameNet->sendQueue.tryPop())
            out.push_back(nlohmann::json::parse(*text));
        return out;
    }
};

TEST_F(InviteTest, EachLinkButtonCopiesItsSeatsLink) {
    ASSERT_TRUE(
        e->find("/Canvas/DoInviteDialog")->getComponent<engine::Animator>()->getBool("open"));
    const std::string base = "http://127.0.0.1:4200/pInvitation?tid=" + kTid;
    // Player n has seat n - 1, and the teams alternate round the table: seats 1 and 3 get the
    // other team, Blue, and seat 2 the local player's Gold. Watchers have neither seat nor team,
    // so their link ends after the id.
    const std::pair<const char*, std::string> cases[] = {
        {"Player2Link", base + "&seat=1&team=Blue"},
        {"Player3Link", base + "&seat=2&team=Gold"},
        {"Player4Link", base + "&seat=3&team=Blue"},
        {"WatchersLink", base},
    };
    for (const auto& [button, link] : cases) {
        // Cleared for each button, so a link left by the previous one cannot pass for this one's.
        e->backend().setClipboard("");
        ASSERT_TRUE(e->press(std::string(kInvite) + button)) << button;
        EXPECT_EQ(e->backend().clipboard(), link) << button;
        EXPECT_EQ(textOf(std::string(kInvite) + "Status"),
                  T("sbrdmenubar_invite_friend_clipboard"));
    }
    // A seat link reads back as the seat and team it names; the watchers'
    // link is no seat link.
    auto partner = ui::parseInvitationLink(base + "&seat=2&team=Gold");
    ASSERT_TRUE(partner);
    EXPECT_EQ(*partner, (ui::InvitationLink{kTid, 2, "Gold"}));
    EXPECT_FALSE(ui::parseInvitationLink(base));
}

TEST_F(InviteTest, AComputerSeatIsAskedForAndItsSeatMarkedTaken) {
    // Throws away whatever the set-up queued, so that the count of one below covers the button
    // press alone.
    sent();
    ASSERT_TRUE(e->press(std::string(kInvite) + "Player4Robot"));
    e->runFrames(2);
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].value("cmd", ""), "pInvite");
    const nlohmann::json& inv = messages[0]["invitation"];
    // A computer player is asked for under the same fixed word as id and as name.
    EXPECT_EQ(inv.value("otherid", ""), "proid");
    EXPECT_EQ(inv.value("name", ""), "proid");
    // Player 4 has seat 3, an odd seat, and so belongs to the other team.
    EXPECT_EQ(inv.value("seat", -1), 3);
    EXPECT_EQ(inv.value("team", ""), "Blue");
    EXPECT_EQ(inv.value("tid", ""), kTid);
    EXPECT_EQ(inv.value("table", ""), "Mesa-7");
    EXPECT_EQ(textOf(std::string(kInvite) + "Status"),
              replacePlaceholder(T("launch_robot"), "NUMBER", "4"));
    // Online the buttons stay usable; only their texts turn grey.
    EXPECT_TRUE(seatButton("Player4Robot")->interactable);
    EXPECT_TRUE(sameColour(seatText("Player4Robot"), ui::GRAY));
    // The link and computer buttons offer the same seat, so taking it greys both texts.
    EXPECT_TRUE(sameColour(seatText("Player4Link"), ui::GRAY));
    // The partner's computer seat is in the partners' team.
    ASSERT_TRUE(e->press(std::string(kInvite) + "Player3Robot"));
    e->runFrames(2);
    EXPECT_EQ(sent().at(0)["invitation"].value("team", ""), "Gold");
}

// Server seats are turned so that the local player comes first: the server's index less the local
// one, wrapped at four, plus 1 gives the dialog's player. With the local player at index 1, ana at
// 0 becomes player 4, bob at 3 becomes player 3, and the empty name at 2 leaves player 2 free.
TEST_F(InviteTest, ArrivalsAndDeparturesOfTheServersSeatsMarkTheButtons) {
    const std::string me = das().player.value_or("");
    // The server lists its seats from its own first; the local player sits
    // at its second here, so its seat 0 is the dialog's player 4.
    ui->updateInviteSeats({"ana", me, "", "bob"}, me);
    EXPECT_TRUE(sameColour(seatText("Player4Link"), ui::GRAY));
    EXPECT_TRUE(sameColour(seatText("Player3Link"), ui::GRAY));
    EXPECT_TRUE(sameColour(seatText("Player2Link"), ui::WHITE));
    EXPECT_EQ(textOf(std::string(kInvite) + "TableImage/playerPLabel3/Avatar Text playerP"), "bob");
    // An empty name where bob was frees his seat again and clears the status line.
    ui->updateInviteSeats({"ana", me, "", ""}, me);
    EXPECT_TRUE(sameColour(seatText("Player3Link"), ui::WHITE));
    EXPECT_EQ(textOf(std::string(kInvite) + "Status"), "");
    // Back in the lobby a taken seat cannot be pressed.
    driver->mode = TableMode::Lobby;
    // The number here is the dialog's player, not a seat counted from zero: 2 acts on Player2Link.
    ui->disableSeat(2, "player", "cid");
    EXPECT_FALSE(seatButton("Player2Link")->interactable);
    EXPECT_EQ(textOf(std::string(kInvite) + "Status"),
              "cid " + replacePlaceholder(T("launch_player"), "NUMBER", "2"));
}

// --- pasting a link -------------------------------------------------------------------

struct PasteCase {
    const char* name;
    std::string link;
    const char* tableState;  // the linked table on the board; nullptr: not there
    const char* bet;
    bool otherTables;      // the board holds other tables
    const char* titleKey;  // nullptr: joined
    // When the case joins, this is the expected bet in digits, as in FormCase.
    std::string message;
};

void PrintTo(const PasteCase& c, std::ostream* o) { *o << c.name; }

class PasteChecks : public MyTableTest, public ::testing::WithParamInterface<PasteCase> {};

// The host differs from the one in das(), yet the joining cases succeed with it: the link supplies
// the id, the seat and the team.
const std::string kLink = "https://play.example:4200/pInvitation?tid=" + kTid;

TEST_P(PasteChecks, RefusesWithItsNotificationOrJoinsTheSeat) {
    const PasteCase& c = GetParam();
    // Just enough for the joining case with a bet of 100, and too little for the one with 150.
    das().coins_balance = 100;
    das().table = "Before";
    // Another table on the board changes the answer for a missing one: the message ends in 2 when
    // the board is empty and in 1 when it holds other tables.
    if (c.otherTables) {
        tableData other;
        other.id = "t-ffffffff-0123-4567-89ab-0123456789ab";
        other.name = "Other";
        other.state = "open";
        tickets.board.tables["other"] = other;
    }
    if (c.tableState) {
        tableData t;
        t.id = kTid;
        t.name = "Mesa-7";
        t.state = c.tableState;
        t.entry_bet = c.bet;
        // The map key is not the table's id, so the table has to be found by its id field.
        tickets.board.tables["linked"] = t;
    }
    // The paste button takes its text from the clipboard, so the link must be there before the
    // press.
    e->backend().setClipboard(c.link);
    ui->openInvitation();
    ASSERT_TRUE(e->press("/Canvas/InvitationPaste/Panel/PasteButton"));
    if (c.titleKey) {
        ASSERT_TRUE(dialogOpen());
        EXPECT_EQ(title(), T(c.titleKey));
        std::string want = c.message;
        for (const char* key : {"signin_error8", "signin_error2", "statistics_coins_balance"})
            if (auto at = want.find(std::string("{") + key + "}"); at != std::string::npos)
                want.replace(at, std::string(key).size() + 2, T(key));
        EXPECT_EQ(message(), want);
        EXPECT_EQ(das().table.value_or(""), "Before");
        EXPECT_EQ(textOf("/Canvas/InvitationPaste/Panel/PasteInputField/Text"), c.link)
            << "the pasted text stays to be looked at";
        return;
    }
    EXPECT_FALSE(dialogOpen()) << title() << ": " << message();
    EXPECT_EQ(tickets.askedFor, kTid);
    EXPECT_EQ(das().utidt.value_or(""), kTid);
    // The name and the bet come from the board, while the seat and the team come from the link.
    EXPECT_EQ(das().table.value_or(""), "Mesa-7");
    EXPECT_EQ(das().oldTable.value_or(""), "Before");
    EXPECT_EQ(das().seat, 2);
    EXPECT_EQ(das().team.value_or(""), "Verde");
    EXPECT_EQ(das().entry_bet, std::stoi(c.message));
    EXPECT_FALSE(ui->IsInvitationDialogActive);
    EXPECT_EQ(e->find("/Canvas/InvitationPaste/Panel/PasteInputField")
                  ->getComponent<engine::InputField>()
                  ->text(),
              "");
}

// The cases that expect signin_error9 put an open, free table on the board, so that only the link
// itself can be the reason. TidOf37 drops the leading "t" and so leaves 37 of the 38 characters.
// The last case ends its link with a line break, as text copied from a line may, and still joins.
INSTANTIATE_TEST_SUITE_P(
    Paste, PasteChecks,
    ::testing::Values(
        PasteCase{"NotALink", "hello", "open", "0", false, "signin_error9", ""},
        PasteCase{"TidOf37", "https://x:1/pInvitation?tid=" + kTid.substr(1) + "&seat=2&team=Verde",
                  "open", "0", false, "signin_error9", ""},
        PasteCase{"SeatFour", kLink + "&seat=4&team=Verde", "open", "0", false, "signin_error9",
                  ""},
        PasteCase{"WatchersLink", kLink, "open", "0", false, "signin_error9", ""},
        // The pattern takes up to 25 characters; a team holds at most 15.
        PasteCase{"TeamOf16", kLink + "&seat=2&team=" + std::string(16, 'T'), "open", "0", false,
                  "signin_error9", ""},
        PasteCase{"EmptyBoard", kLink + "&seat=2&team=Verde", nullptr, "0", false, "signin_error1",
                  "{signin_error8} 2"},
        PasteCase{"NotOnTheBoard", kLink + "&seat=2&team=Verde", nullptr, "0", true,
                  "signin_error1", "{signin_error8} 1"},
        PasteCase{"Closed", kLink + "&seat=2&team=Verde", "closed", "0", true, "signin_error1",
                  "{signin_error2}"},
        PasteCase{"BetAboveTheBalance", kLink + "&seat=2&team=Verde", "open", "150", false,
                  "signin_error7", "{statistics_coins_balance}: $100"},
        PasteCase{"Joins", kLink + "&seat=2&team=Verde", "open", "100", false, nullptr, "100"},
        PasteCase{"JoinsFromALineWithItsEnd", kLink + "&seat=2&team=Verde\n", "open", "0", true,
                  nullptr, "0"}),
    [](const ::testing::TestParamInfo<PasteCase>& i) { return i.param.name; });

}  // namespace
}  // namespace domino::testing
