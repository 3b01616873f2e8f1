// The settings menu, the table per mode, the game button, the arrows and the
// banner.
#include "table_ui_fixture.h"

namespace domino::testing {
namespace {

// Ends in a slash so that a button's name can be appended directly. It is a plain char pointer, so
// wrap it in std::string before using +.
constexpr const char* kSettings = "/Canvas/RankBar/SettingsButton/Settings/";

// A setting can be followed through three places: the session data, the scene (mat colour and
// button icon) and the stored configuration.
class SettingsTest : public TableUiTest {
  protected:
    engine::Color mat() {
        return e->find("/ClassicRoundTable1/TableMat")
            ->getComponent<engine::Renderer>()
            ->material.color;
    }
    std::string icon(const std::string& button) {
        return e->find(std::string(kSettings) + button + "/Icon")
            ->getComponent<engine::Image>()
            ->sprite.path;
    }
    // Asks for the stored configuration at each call, so it shows what was saved and not what the
    // session holds. Check that it has a value before dereferencing it.
    std::optional<corvalixConfig> file() { return corvalixConfigData::readData(); }
};

TEST_F(SettingsTest, ColourButtonCyclesTheMatAndStoresIt) {
    // A known start fixes the sequence: three presses from Mustard give Orange, Green and Blue.
    das().matcolor = "Mustard";
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(e->press(std::string(kSettings) + "ColorButton"));
        seen.push_back(das().matcolor.value_or("<null>"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Orange", "Green", "Blue"}));
    EXPECT_TRUE(sameColour(mat(), ui::matColour("Blue").colour));
    EXPECT_EQ(icon("ColorButton"), "ColorfulButtons/BlueColor");
    ASSERT_TRUE(file());
    EXPECT_EQ(file()->matcolor, "Blue");
}

TEST_F(SettingsTest, TableColourPerModeAndAStoredUnknownColourIsGreen) {
    // Purple is neither the watch colour (Blue) nor the online colour (Green), so seeing it means
    // that the player's own setting was used.
    das().matcolor = "Purple";
    ui->switchTable("watch");
    EXPECT_TRUE(sameColour(mat(), ui::matColour("Blue").colour));
    // A mode's fixed colour only paints the mat. If it overwrote the setting, solo could not
    // return to Purple below.
    EXPECT_EQ(das().matcolor, "Purple");
    ui->switchTable("solo");
    EXPECT_TRUE(sameColour(mat(), ui::matColour("Purple").colour));
    ui->switchTable("online");
    EXPECT_TRUE(sameColour(mat(), ui::matColour("Green").colour));

    das().matcolor = "Turquoise";
    // Solo is the mode that follows the setting, so this is where an unknown name has to fall
    // back.
    ui->switchTable("solo");
    EXPECT_TRUE(sameColour(mat(), ui::matColour("Green").colour));

    auto* table = e->find("/ClassicRoundTable1")->getComponent<engine::Animator>();
    auto* banner = e->find("/Canvas/Banner")->getComponent<engine::Animator>();
    EXPECT_TRUE(table->getBool("open"));
    // The lobby has no table in play: both animators get "open" set to false.
    ui->switchTable("lobby");
    EXPECT_FALSE(table->getBool("open"));
    EXPECT_FALSE(banner->getBool("open"));
}

TEST_F(SettingsTest, SoundAndMusicSwitchesAreStored) {
    // Starting from on makes the first press mean off; a toggle from an unknown state would prove
    // nothing.
    das().sound = true;
    EXPECT_TRUE(e->press(std::string(kSettings) + "SoundButton"));
    EXPECT_FALSE(das().sound);
    EXPECT_FLOAT_EQ(e->masterVolume(), 0.0f);
    EXPECT_EQ(icon("SoundButton"), "ColorfulButtons/SoundOff");
    EXPECT_TRUE(e->press(std::string(kSettings) + "SoundButton"));
    EXPECT_FLOAT_EQ(e->masterVolume(), 1.0f);

    das().music = true;
    EXPECT_TRUE(e->press(std::string(kSettings) + "MusicButton"));
    EXPECT_FALSE(das().music);
    EXPECT_EQ(icon("MusicButton"), "ColorfulButtons/MusicOff");
    ASSERT_TRUE(file());
    // Music off and sound on together show that saving one switch keeps the other's value.
    EXPECT_FALSE(file()->music);
    EXPECT_TRUE(file()->sound);
}

TEST_F(SettingsTest, SettingsButtonShowsAndHidesTheMenu) {
    auto* menu = e->findWithTag("Settings")->getComponent<engine::Canvas>();
    // Closed first, so that the first press is known to open the menu.
    ui->showSettings(false);
    EXPECT_TRUE(e->press("/Canvas/RankBar/SettingsButton"));
    EXPECT_TRUE(menu->enabled());
    EXPECT_TRUE(e->press("/Canvas/RankBar/SettingsButton"));
    EXPECT_FALSE(menu->enabled());
    // Visibility is a flag on the Canvas, so the labels can be written and read while the menu is
    // closed.
    ui->updateSettingsButton();
    EXPECT_EQ(textOf(std::string(kSettings) + "LanguageButton/Text"), T("menubar_lang_icon"));
    EXPECT_EQ(textOf(std::string(kSettings) + "InviteButton/Text"),
              T("sbrdmenubar_invite_user_icon"));
}

TEST_F(SettingsTest, InviteIsPressableExactlyWhereItOpensTheInviteDialog) {
    const std::string invite = std::string(kSettings) + "InviteButton";
    struct Case {
        const char* mode;
        bool usable;
    };
    // Lobby comes again after online, so that a button once enabled must also be disabled again.
    const Case cases[] = {
        {"lobby", false}, {"solo", false}, {"watch", false}, {"online", true}, {"lobby", false}};
    das().online = true;  // as at an online table; the dialog checks it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ui->setRankBar(c.mode);
        // Cleared on each pass, or the dialog opened in the online case would still count as open
        // in the last lobby case.
        ui->IsDoInviteDialogActive = false;
        auto* button = e->find(invite)->getComponent<engine::Button>();
        EXPECT_EQ(button->interactable, c.usable);
        // Dimmed with its reason when it cannot be used, plain when it can.
        const std::string reason = textOf(invite + "/Reason");
        EXPECT_EQ(reason.empty(), c.usable) << reason;
        EXPECT_EQ(sameColour(colourOf(invite + "/Text"), ui::WHITE), c.usable);
        // press() reports whether the button took the press, so a dimmed button must return false
        // and leave the dialog flag alone.
        EXPECT_EQ(e->press(invite), c.usable);
        EXPECT_EQ(ui->IsDoInviteDialogActive, c.usable);
    }
}

TEST_F(SettingsTest, LanguageButtonRelabelsTheTableAndKeepsTheGameButtonsMeaning) {
    auto h = ui->startRoutine(ui->ShowGameButton("next"));
    // The button appears only after a delay, which one second outlasts.
    e->runFor(1.0);
    EXPECT_EQ(textOf("/Canvas/GameButton/Text"), T("next"));

    EXPECT_TRUE(e->press(std::string(kSettings) + "LanguageButton"));
    e->runFrames(2);
    EXPECT_EQ(das().language, "es");
    EXPECT_EQ(LangController::Instance().currentLanguage(), "es");
    // T() now reads the Spanish dictionary, so this passes only if the button was rewritten from
    // the key it was shown with.
    EXPECT_EQ(textOf("/Canvas/GameButton/Text"), T("next"));
    EXPECT_EQ(icon("LanguageButton"), "Images/fl/MX");
    EXPECT_EQ(textOf("/Canvas/TabsPanel/GlobalScorePanel/PanelTab/TabText"), T("tscore"));
    EXPECT_EQ(textOf("/Canvas/TabsPanel/ScorePanel/PanelTab/TabText"), T("statistics_rounds"));
    ASSERT_TRUE(file());
    EXPECT_EQ(file()->language, "es");
    // The dictionary belongs to a singleton that outlives the test, so English is put back for the
    // tests that follow.
    LangController::Instance().LoadCurrentDictionary("en");
}

TEST_F(SettingsTest, TheOfferOfTheNextGameIsRelabelledAsSuch) {
    // A different key from the test above: relabelling must remember which text was shown and not
    // assume "next".
    ui->startRoutine(ui->ShowGameButton("gameBtnImage_restart"));
    e->runFor(1.0);
    EXPECT_TRUE(e->press(std::string(kSettings) + "LanguageButton"));
    e->runFrames(2);
    EXPECT_EQ(LangController::Instance().currentLanguage(), "es");
    EXPECT_EQ(textOf("/Canvas/GameButton/Text"), T("gameBtnImage_restart"));
    LangController::Instance().LoadCurrentDictionary("en");
}

TEST_F(SettingsTest, GameButtonShowsAfterTheBaseDelay) {
    ui->startRoutine(ui->ShowGameButton("start"));
    auto* button = child("/Canvas", "GameButton");
    // No time has passed since the routine started, so the button must still be hidden.
    EXPECT_FALSE(button->activeSelf());
    // The extra 0.05 seconds keep frame rounding from stopping just short of the delay.
    e->runFor(driver->WAIT1 + 0.05);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_EQ(textOf("/Canvas/GameButton/Text"), T("start"));
    EXPECT_TRUE(sameColour(ui->gameButtonHalo->color, ui::GOLD_HALO));

    ui->HideGameButton();
    EXPECT_FALSE(button->activeSelf());
    // Hiding also puts the Play picture back, so the next use does not start with an old one.
    EXPECT_EQ(button->getComponent<engine::Image>()->sprite.path, "ColorfulButtons/Play");
}

TEST_F(SettingsTest, ArrowsTurnInAVerticalGame) {
    // Both cases use the same arrows, so the second pass shows that the angle is set anew at each
    // showing: 0, then 90 degrees.
    for (bool vertical : {false, true}) {
        driver->G->VerticalGame = vertical;
        ui->ShowArrows();
        auto* left = child("/Canvas", "LeftArrow");
        auto* right = child("/Canvas", "RightArrow");
        EXPECT_TRUE(left->activeSelf());
        EXPECT_TRUE(right->activeSelf());
        EXPECT_NEAR(left->transform().localEulerAngles().z, vertical ? 90.0f : 0.0f, 1e-3);
        ui->HideArrows();
        EXPECT_FALSE(left->activeSelf());
        EXPECT_FALSE(right->activeSelf());
    }
}

TEST_F(SettingsTest, ConnectionLightAndBanner) {
    for (const char* type : {"online", "warning", "offline"}) {
        // The light's type is also the name of its picture, so each type needs a sprite called the
        // same.
        ui->setLED(type);
        auto* led = e->find("/Canvas/RankBar/Avatar Button/OnlineLED/OnlineLEDMask/RawImage");
        EXPECT_EQ(led->getComponent<engine::Image>()->sprite.path,
                  std::string("ColorfulButtons/") + type);
    }
    ui->writeBannerText("hello");
    EXPECT_EQ(textOf("/Canvas/Banner/Winner Text"), "hello");
    // Writing is checked on the screen, setting through the getter: two separate ways to give the
    // banner its text.
    ui->setBannerText("kept");
    EXPECT_EQ(ui->getBannerText(), "kept");
}

}  // namespace
}  // namespace domino::testing
