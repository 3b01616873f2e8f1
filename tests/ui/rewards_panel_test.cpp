// The rewards tab: the reward table's amounts under their texts, coloured
// by whether they pay or charge, in the language of the time; opened and
// closed from the rank bar's wallet.
#include "profile/lang_controller.h"
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

constexpr const char* kRoot = "/Canvas/TabsPanel/RewardsPanel/PanelContent/Canvas/";

// Needs nothing beyond the table scene; the name groups the tests that use the tab.
class RewardsPanelTest : public TableUiTest {};

// rewardText is static and works on its arguments alone, so this test runs without a scene.
TEST(RewardText, TheAmountReplacesValueAsColouredMoney) {
    struct Case {
        std::string translation;
        int32_t amount;
        bool charge;
        std::string want;
    };
    // Each VALUE in the text is replaced, not just the first, and a text without one comes back as
    // it was, with the amount left out. Large amounts get thousands separators, and a charge
    // carries its minus before the dollar sign.
    const Case cases[] = {
        {"Winning a round: VALUE", 50, false, "Winning a round: <color=yellow>$50</color>"},
        {"VALUE per pip", 1234567, false, "<color=yellow>$1,234,567</color> per pip"},
        {"Leaving: VALUE", -500, true, "Leaving: <color=red>-$500</color>"},
        {"VALUE or VALUE", 0, false, "<color=yellow>$0</color> or <color=yellow>$0</color>"},
        {"no amount", 10, false, "no amount"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIController::rewardText(c.translation, c.amount, c.charge), c.want)
            << c.translation;
}

TEST_F(RewardsPanelTest, TheWebNoticesAndRewardTextsExistInEveryLanguage) {
    const auto& lang = LangController::Instance();
    // Find reports a missing text by returning a fixed string and does not fail, so the result is
    // compared with that string. The language is passed in, which keeps the check independent of
    // the current one.
    for (const char* key :
         {"m16", "m06", "Rewards", "rewardsTitle", "perRoundRewards", "placingDouble", "roundWin",
          "roundWinByClose", "roundWinByCloseDouble", "perGameRewards", "gameWin", "gameWinZapato",
          "gameLooseZapato", "maxEntryBet", "abandonGame"})
        for (const char* language : {"en", "es", "pt"})
            EXPECT_NE(lang.Find(key, language), LangController::missingTextString)
                << key << " in " << language;
}

TEST_F(RewardsPanelTest, EveryLineShowsItsAmountAndHeadingsAreGold) {
    // Both amounts are set before the tab is filled, because the lines are written at that moment.
    // 1250 is large enough to need a thousands separator.
    driver->wholeG->rewardSystem.roundWin = 1250;
    driver->wholeG->rewardSystem.abandonGame = -750;
    ui->populateRewardsPrefab();
    const auto& r = driver->wholeG->rewardSystem;
    struct Line {
        std::string path;
        std::string want;
        ui::Rgba colour;
    };
    // The key serves both as the object's name and as the translation key. The expected base
    // colour is white because yellow and red come from the tags inside the text, not from the text
    // object's own colour.
    auto line = [&](const char* prefix, const char* key, int32_t amount, bool charge) {
        return Line{std::string(prefix) + key, UIController::rewardText(T(key), amount, charge),
                    ui::WHITE};
    };
    const Line lines[] = {
        {"rewardsTitle", T("rewardsTitle"), ui::WHITE},
        {"perRoundRewards", T("perRoundRewards"), ui::GOLD_HALO},
        line("Panel1/", "placingDouble", r.placingDouble, false),
        line("Panel1/", "roundWin", 1250, false),
        line("Panel1/", "roundWinByClose", r.roundWinByClose, false),
        line("Panel1/", "roundWinByCloseDouble", r.roundWinByCloseDouble, false),
        {"perGameRewards", T("perGameRewards"), ui::GOLD_HALO},
        line("Panel2/", "gameWin", r.gameWin, false),
        line("Panel2/", "gameWinZapato", r.gameWinZapato, false),
        line("Panel2/", "gameLooseZapato", r.gameLooseZapato, true),
        line("Panel2/", "maxEntryBet", r.maxEntryBet, false),
        line("Panel2/", "abandonGame", -750, true),
    };
    for (const auto& l : lines) {
        EXPECT_EQ(textOf(kRoot + l.path), l.want) << l.path;
        EXPECT_TRUE(sameColour(colourOf(kRoot + l.path), l.colour)) << l.path;
    }
    // The expected lines above are built with rewardText itself, so they would agree with a wrong
    // format too. These two checks compare with literal text instead.
    EXPECT_NE(textOf(std::string(kRoot) + "Panel1/roundWin").find("$1,250"), std::string::npos);
    EXPECT_NE(textOf(std::string(kRoot) + "Panel2/abandonGame").find("<color=red>-$750"),
              std::string::npos);

    // A language switch makes the lines again in the new language.
    ASSERT_TRUE(LangController::Instance().LoadCurrentDictionary("es"));
    // The texts are made again after the dictionary is loaded; lines already on the screen hold
    // the old language until then. The expected text is built anew as well, since T now answers in
    // Spanish.
    ui->remakeTexts();
    EXPECT_EQ(textOf(std::string(kRoot) + "Panel1/roundWin"),
              UIController::rewardText(T("roundWin"), 1250, false));
    // Shows that the language really changed. If both dictionaries held the same text, the check
    // above would pass without any switch.
    EXPECT_NE(T("roundWin"), LangController::Instance().Find("roundWin", "en"));
}

TEST_F(RewardsPanelTest, TheWalletOpensTheTabAndCloseRewardsClosesIt) {
    // The toggle depends on whether the panel is open, so the test starts from a known closed
    // state.
    ui->IsTabsPanelActive = false;
    ui->toggleRewards();
    e->runFrames(2);
    EXPECT_TRUE(ui->IsTabsPanelActive);
    EXPECT_EQ(ui->selectedTab, "RewardsPanel");
    ui->toggleRewards();
    EXPECT_FALSE(ui->IsTabsPanelActive);

    // Opens the tab once more so that closeRewards has something to close.
    ui->toggleRewards();
    ui->closeRewards();
    EXPECT_FALSE(ui->IsTabsPanelActive);
    // Closing what is already closed leaves it closed.
    ui->closeRewards();
    EXPECT_FALSE(ui->IsTabsPanelActive);
}

}  // namespace
}  // namespace domino::testing
