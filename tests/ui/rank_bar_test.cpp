// The rank bar: entries per mode, the wallet, the score entry, the rule set
// drop-down.
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

constexpr const char* kBar = "/Canvas/RankBar";

// The helpers reach the bar by object path and read what is on the screen, so the tests compare
// what a player would see and not the fields behind it.
class RankBarTest : public TableUiTest {
  protected:
    // A button that does not exist counts as hidden. A misspelt name therefore fails where the
    // entry is expected to show, but passes unnoticed where it is expected to be hidden.
    bool entryShown(const std::string& name) {
        auto* o = child(kBar, name + " Button");
        return o && o->activeSelf();
    }
    std::string wallet() { return textOf(std::string(kBar) + "/Wallet Button/Text"); }
};

TEST_F(RankBarTest, EachModeShowsItsEntries) {
    struct Case {
        const char* mode;
        std::vector<std::string> shown;
    };
    // The full list lets each mode be checked for what it hides as well as for what it shows.
    // Achievement and Experience belong to none of the four modes below, so they have to stay
    // hidden throughout.
    const std::vector<std::string> all = {"Rules",      "Score",    "Achievement", "Wallet",
                                          "Experience", "Watchers", "Tables",      "MyTable",
                                          "Invitation", "Solo",     "Lobby"};
    const Case cases[] = {
        {"lobby", {"Tables", "MyTable", "Invitation", "Solo", "Lobby"}},
        {"solo", {"Rules", "Score", "Wallet", "Lobby"}},
        {"online", {"Rules", "Score", "Wallet", "Watchers", "Lobby"}},
        {"watch", {"Rules", "Score", "Watchers", "Lobby"}},
    };
    for (const auto& c : cases) {
        // The modes follow one another on the same bar without a reset, so setRankBar must also
        // take away what the mode before it showed: Tables is up after "lobby" and has to be gone
        // in "solo".
        ui->setRankBar(c.mode);
        for (const auto& name : all) {
            bool expected = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            EXPECT_EQ(entryShown(name), expected) << c.mode << " " << name;
        }
    }
    // These two names are not in the list above; here the return value is what counts, not the
    // button's state.
    EXPECT_FALSE(ui->switchRankBarButton("Rank", true));
    EXPECT_TRUE(ui->switchRankBarButton("Avatar", true));
}

TEST_F(RankBarTest, LobbyEntriesAreLabelled) {
    ui->setRankBar("lobby");
    EXPECT_EQ(textOf(std::string(kBar) + "/Solo Button/Text"), T("solo"));
    EXPECT_EQ(textOf(std::string(kBar) + "/Tables Button/Text"), T("playing_tables"));
    EXPECT_EQ(textOf(std::string(kBar) + "/Lobby Button/Text"), T("exit"));
    // The same button carries three labels, picked from driver->mode and holder->Guest. Changing
    // those fields is not enough in this test: updateRankBar("Lobby") is called after each change
    // to write the label again.
    driver->mode = TableMode::Solo;
    ui->updateRankBar("Lobby");
    EXPECT_EQ(textOf(std::string(kBar) + "/Lobby Button/Text"), T("goToLobby"));
    holder->Guest = true;
    driver->mode = TableMode::Lobby;
    ui->updateRankBar("Lobby");
    EXPECT_EQ(textOf(std::string(kBar) + "/Lobby Button/Text"), T("guest_register"));
}

// There are two balances, and das().online picks the one the wallet shows. They are given
// different amounts, 12345 and 777, so that showing the wrong one cannot go unnoticed.
TEST_F(RankBarTest, SoloWalletShowsTheSoloBalanceAndResetKeepsIt) {
    das().online = false;
    das().offline_coins_balance = 12345;
    das().coins_balance = 777;
    ui->setRankBar("solo");
    EXPECT_EQ(wallet(), "$12,345");

    // Resetting touches the displayed amount alone; both stored balances must come through
    // unchanged, or a reset would cost the player coins.
    ui->resetWallet();
    EXPECT_EQ(wallet(), "$0");
    EXPECT_EQ(das().offline_coins_balance, 12345);
    EXPECT_EQ(das().coins_balance, 777);

    // Online the wallet is the server's balance.
    das().online = true;
    // Setting the bar shows the balance at once. The wallet stood at $0 after the reset, and it
    // reads $777 straight away instead of counting up to it.
    ui->setRankBar("online");
    EXPECT_EQ(wallet(), "$777");
}

TEST_F(RankBarTest, WalletCountsUpPerRefreshAndShowsDebtsInRed) {
    das().online = false;
    das().offline_coins_balance = 1200;
    ui->setRankBar("solo");
    // The balance is changed after setRankBar has shown $1,200, which leaves a gap of 15 for the
    // refreshes below to close.
    das().offline_coins_balance = 1215;
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        ui->updateWallet(false);
        seen.push_back(wallet());
    }
    // While the shown amount is below the balance a refresh adds 10, even if that overshoots; once
    // past it, the next refresh lands on the exact balance. So 1200 goes to 1210, then 1220, then
    // back to 1215.
    EXPECT_EQ(seen, (std::vector<std::string>{"$1,210", "$1,220", "$1,215"}));
    EXPECT_TRUE(sameColour(colourOf(std::string(kBar) + "/Wallet Button/Text"), ui::WHITE));

    das().offline_coins_balance = -300;
    // Downwards there is no counting: one refresh takes the wallet from $1,215 to -$300. The minus
    // sign stands before the dollar sign.
    ui->updateWallet(false);
    EXPECT_EQ(wallet(), "-$300");
    EXPECT_TRUE(sameColour(colourOf(std::string(kBar) + "/Wallet Button/Text"), ui::RED_HALO));

    // Out of the debt the wallet counts up from the negative number it shows.
    das().offline_coins_balance = -285;
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        ui->updateWallet(false);
        seen.push_back(wallet());
    }
    // The same steps of 10 hold below zero: -300, -290, -280, and then the exact -285.
    EXPECT_EQ(seen, (std::vector<std::string>{"-$290", "-$280", "-$285"}));
}

TEST_F(RankBarTest, AChangedBalanceIsWrittenToTheProfile) {
    das().online = false;
    das().offline_coins_balance = 4321;
    ui->updateWallet(true);
    // The figure is read back through readData, because das() would hold 4321 whether or not
    // updateWallet had written anything. The assertion after it stops the test before an absent
    // result is dereferenced.
    auto file = corvalixConfigData::readData();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->offline_coins_balance, 4321);
}

TEST_F(RankBarTest, ScoreEntrySumsTheRoundsPerTeam) {
    ui->setRankBar("solo");
    // This is a reference to the driver's own list, so the assignment below fills the rounds that
    // updateScoreButton adds up.
    auto& rounds = *driver->G->LostRounds;
    rounds = {Loosers("Gold", 25, ""), Loosers("Blue", 12, ""), Loosers("Gold", 30, "")};
    driver->wholeG->RoundsCount = 3;
    driver->wholeG->GamesCount = 1;
    ui->updateScoreButton();
    const std::string score = std::string(kBar) + "/Score Button/";
    // Points are summed under the team named in each record: 25 + 30 for Gold, 12 for Blue.
    EXPECT_EQ(textOf(score + "Team0"), "55");
    EXPECT_EQ(textOf(score + "Team1"), "12");
    EXPECT_TRUE(sameColour(colourOf(score + "Team0"), ui::TEAM4_COLOR));
    EXPECT_TRUE(sameColour(colourOf(score + "Team1"), ui::TEAM1_COLOR));
    // The round shown is the one being played, so three counted rounds give 4. The game number is
    // shown as it is stored.
    EXPECT_EQ(textOf(score + "Round Number"), "4");
    EXPECT_EQ(textOf(score + "Game Number"), "1");

    // Teams that are not colour names take the two default colours.
    driver->wholeG->teams = {"Tigers", "Blue"};
    ui->updateScoreButton();
    EXPECT_TRUE(sameColour(colourOf(score + "Team0"), ui::TEAM0_COLOR));

    // With -1 the round in play would be number 0, and with 0 there is no game to number, so the
    // texts are emptied instead of showing a zero.
    driver->wholeG->RoundsCount = -1;
    driver->wholeG->GamesCount = 0;
    ui->updateScoreButton();
    EXPECT_EQ(textOf(score + "Round"), "");
    EXPECT_EQ(textOf(score + "Game Number"), "");
}

TEST_F(RankBarTest, RulesDropDownListsTheRuleSetsInOrder) {
    ui->setRankBar("solo");
    ui->updateRankBar("Rules");
    auto* rules = ui->RulesDropDown;
    ASSERT_NE(rules, nullptr);
    const auto keys = driver->wholeG->Rules.keys();
    ASSERT_EQ(rules->options().size(), keys.size());
    // Option i must stand for keys[i]. The tests that choose a rule set rely on this, since they
    // pass a position in keys as the drop-down's value.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Rule* rule = driver->wholeG->Rules.find(keys[i]);
        EXPECT_EQ(rules->options()[i].text,
                  keys[i] + "\t(" + std::to_string(rule->maxPoints) + ")");
    }
    // The option text goes on with a tab and the points, so the first three characters are
    // compared.
    EXPECT_EQ(rules->options().front().text.substr(0, 3), "FID");
    EXPECT_EQ(textOf(std::string(kBar) + "/Rules Button/FixedLabel"), T("rules"));
    // Refilling the list leaves the button showing the rule set in force.
    const Rule* fid = driver->wholeG->Rules.find("FID");
    EXPECT_EQ(textOf(std::string(kBar) + "/Rules Button/Label"),
              std::to_string(fid->maxPoints) + " pts");
    EXPECT_EQ(child(std::string(kBar) + "/Rules Button", "Flag")
                  ->getComponent<engine::Image>()
                  ->sprite.path,
              "IMages/fl/FID");
}

TEST_F(RankBarTest, ChoosingARuleSetAppliesItUntilTheFirstRoundCounts) {
    ui->setRankBar("solo");
    ui->updateRankBar("Rules");
    // The list has to be filled by updateRankBar("Rules") and then enabled before a choice can be
    // taken.
    ui->enableRulesChange();
    const auto keys = driver->wholeG->Rules.keys();
    // The position in keys doubles as the drop-down's value. If "MX" were missing, find would give
    // the end and mx would equal keys.size(), which the assertion below catches.
    const int mx = static_cast<int>(std::find(keys.begin(), keys.end(), "MX") - keys.begin());
    ASSERT_LT(mx, static_cast<int>(keys.size()));

    // Setting the value from code counts as the player's choice: das().rules and the label follow
    // without any further call.
    ui->RulesDropDown->setValue(mx);
    EXPECT_EQ(das().rules, "MX");
    const Rule* rule = driver->wholeG->Rules.find("MX");
    EXPECT_EQ(textOf(std::string(kBar) + "/Rules Button/Label"),
              std::to_string(rule->maxPoints) + " pts");
    // The choice made off-line is the player's own: leaving a table gives it back.
    EXPECT_EQ(das().oldRules, "MX");

    // Once a round has counted the rule set stays, and the list shows it again.
    driver->wholeG->RoundsCount = 1;
    // Option 0 is the FID entry. The refusal has two halves: the rules stay MX, and the
    // drop-down's value is put back so that the list does not show a rule set that is not in
    // force.
    ui->RulesDropDown->setValue(0);
    EXPECT_EQ(das().rules, "MX");
    EXPECT_EQ(ui->RulesDropDown->value(), mx);

    // While disabled (a round runs) the drop-down takes no choice.
    driver->wholeG->RoundsCount = 0;
    // The count of rounds is back at 0, so it can no longer be the reason for a refusal; what
    // follows depends on the disabling alone. Both ways in are tried, a press on the button and a
    // value set from code.
    ui->disableRulesChange();
    EXPECT_FALSE(ui->RulesDropDown->interactable);
    EXPECT_FALSE(e->press(std::string(kBar) + "/Rules Button"));
    ui->RulesDropDown->setValue(1);
    EXPECT_EQ(das().rules, "MX");
}

TEST_F(RankBarTest, AFinishedGameLetsTheNextGamesRuleSetBeChosen) {
    ui->setRankBar("solo");
    ui->updateRankBar("Rules");
    const auto keys = driver->wholeG->Rules.keys();
    const int ve = static_cast<int>(std::find(keys.begin(), keys.end(), "VE") - keys.begin());
    ASSERT_LT(ve, static_cast<int>(keys.size()));

    // The game is over after its rounds and the next one is offered with the
    // drop-down enabled: the choice is taken for the next game.
    driver->wholeG->RoundsCount = 7;
    driver->EndOfGame = true;
    // EndOfGame is set before the drop-down is enabled and a choice is made. With seven rounds
    // counted, a choice in a running game would be refused, as the test above shows with one.
    ui->enableRulesChange();
    ui->RulesDropDown->setValue(ve);
    EXPECT_EQ(das().rules, "VE");
    // The driver must agree with the profile, since the next game takes its rules from the choice
    // made here.
    EXPECT_EQ(driver->GetGameRules(), "VE");
    EXPECT_EQ(textOf(std::string(kBar) + "/Rules Button/Label"),
              std::to_string(driver->wholeG->Rules.find("VE")->maxPoints) + " pts");
}

}  // namespace
}  // namespace domino::testing
