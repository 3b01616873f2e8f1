// The settings menu (language, sound, music, mat colour), the rank bar's rule
// set drop-down and the connection light.
#include "profile/client_config.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

constexpr std::string_view kSettingsPath = "/Canvas/RankBar/SettingsButton/Settings/";

engine::Image* imageAt(engine::Engine& e, const std::string& path) {
    auto* o = e.find(path);
    return o ? o->getComponent<engine::Image>() : nullptr;
}

void setIcon(engine::Engine& e, std::string_view button, const std::string& sprite) {
    if (auto* icon = imageAt(e, std::string(kSettingsPath) + std::string(button) + "/Icon"))
        icon->setSprite(sprite);
}

}  // namespace

void UIController::toggleSettings() {
    auto* canvas = SettingsMenu ? SettingsMenu->getComponent<engine::Canvas>() : nullptr;
    showSettings(canvas ? !canvas->enabled() : true);
}

void UIController::showSettings(bool enabled) {
    if (!SettingsMenu) return;
    // One menu at a time: the settings close the list of rule sets.
    if (enabled && RulesDropDown) RulesDropDown->collapse();
    if (auto* canvas = SettingsMenu->getComponent<engine::Canvas>()) canvas->setEnabled(enabled);
}

void UIController::updateSettingsButton() {
    static constexpr std::pair<std::string_view, std::string_view> buttons[] = {
        {"LanguageButton", "menubar_lang_icon"},          {"SoundButton", "menubar_bell_icon"},
        {"ColorButton", "menubar_colors_icon"},           {"MusicButton", "menubar_music_icon"},
        {"InviteButton", "sbrdmenubar_invite_user_icon"},
    };
    for (const auto& [button, key] : buttons)
        if (auto* o = engine().find(std::string(kSettingsPath) + std::string(button) + "/Text"))
            show(o->getComponent<engine::Text>(), Phrase::key(key));
}

void UIController::toggleLanguage() {
    std::string current = das && das->language ? *das->language : "";
    startRoutine(setLanguage(std::string(nextLanguage(current))));
}

engine::Routine UIController::setLanguage(std::string CurrentLanguage) {
    engine::Text* buttonLabel = GameButton ? firstText(GameButton) : nullptr;
    // The offer of the next game keeps saying so in the new language rather
    // than turning into the first game's "start".
    const bool restartShown = buttonLabel && buttonLabel->text == T("gameBtnImage_restart");
    LanguageSwitch change = beginLanguageSwitch(
        CurrentLanguage, buttonLabel ? std::string_view(buttonLabel->text) : "", *Lang);
    if (restartShown) change.gameButtonKey = "gameBtnImage_restart";
    co_await engine::wait(wait0());

    setIcon(engine(), "LanguageButton", change.flag);
    addScoreHeader();
    addGlobalScoreHeader();
    storeLanguage(change.language);
    // Every text made from keys and names (seat names, the bottom bar, the
    // banner, ...) is made again in the new language; the entries below
    // are written anew by their own fillers.
    remakeTexts();
    for (std::string_view panel : kRelabelledTabs) updatePanelTabLanguage(std::string(panel));
    // The rounds tab has no key of its own among the tabs; without this its
    // button would be blank beside "History".
    if (auto* tab = engine().find("/Canvas/TabsPanel/ScorePanel/PanelTab"))
        if (auto* t = firstText(tab)) t->text = T("statistics_rounds");
    if (buttonLabel) buttonLabel->text = T(change.gameButtonKey);
    updateRankBar("Rules");
    updateScoreButton();
    updateSettingsButton();
    for (const char* entry :
         {"Tables", "MyTable", "Invitation", "Solo", "Lobby", "Settings", "Avatar"})
        updateRankBar(entry);
    // The profile, the table list, the rewards panel and the ranking are
    // relabelled by the panels that fill them.
    populateMyTablePrefab();
    populateRankingPrefab();
    populateProfilePrefab();
    populateInvitationPaste();
    populateDoInviteDialog();
}

void UIController::updatePanelTabLanguage(const std::string& panel) {
    auto* tab = engine().find("/Canvas/TabsPanel/" + panel + "Panel/PanelTab");
    std::string_view key = tabLabelKey(panel);
    if (!tab || key.empty()) return;
    if (auto* t = firstText(tab)) t->text = T(key);
}

void UIController::setSound(bool CurrentSound) {
    setIcon(engine(), "SoundButton",
            std::string("ColorfulButtons/") + (CurrentSound ? "SoundOn" : "SoundOff"));
    engine().setMasterVolume(CurrentSound ? 1.0f : 0.0f);
    if (das) {
        das->sound = CurrentSound;
        saveProfile();
    }
}

void UIController::toggleSound() {
    setSound(!(das && das->sound));
}

void UIController::setMusic(bool CurrentMusic) {
    setIcon(engine(), "MusicButton",
            std::string("ColorfulButtons/") + (CurrentMusic ? "MusicOn" : "MusicOff"));
    if (GScript && GScript->musicSound) {
        engine::AudioSource* music = GScript->musicSound;
        music->volume = 0.1f;
        music->mute = !CurrentMusic;
        music->refreshVolume();
        if (CurrentMusic && music->clip && !music->isPlaying()) music->play();
    }
    if (das) {
        das->music = CurrentMusic;
        saveProfile();
    }
}

void UIController::toggleMusic() {
    setMusic(!(das && das->music));
}

void UIController::stopMusic() {
    setMusic(false);
}

void UIController::setMatColor(const std::string& CurrentColor, bool save) {
    const ui::MatColour& mat = ui::matColour(CurrentColor);
    setIcon(engine(), "ColorButton", "ColorfulButtons/" + std::string(mat.icon));
    if (TableMat)
        if (auto* renderer = TableMat->getComponent<engine::Renderer>())
            renderer->material.color = toColor(mat.colour);
    if (save && das) {
        das->matcolor = CurrentColor;
        saveProfile();
    }
}

void UIController::toggleColor() {
    std::string current = das && das->matcolor ? *das->matcolor : "";
    setMatColor(std::string(ui::nextMatColour(current)), true);
}

// --- the rule set drop-down --------------------------------------------------

void UIController::setRules() {
    if (!RulesDropDown || !game()) return;
    const auto keys = game()->Rules.keys();
    std::string current = das && das->rules ? *das->rules : "";
    int position = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == current) position = static_cast<int>(i);
    RulesDropDown->setValueWithoutNotify(position);
    changeGameRules(RulesDropDown);
}

void UIController::changeGameRules(engine::Dropdown* dropDown) {
    if (!dropDown || !GScript || !this->game()) return;
    GameControl& game = *this->game();
    const auto keys = game.Rules.keys();
    int current = -1;
    std::string rules = das && das->rules ? *das->rules : "";
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == rules) current = static_cast<int>(i);
    // A game that has counted a round keeps its rule set. Once it has ended
    // the choice is for the next game, which the drop-down is enabled for.
    if (game.RoundsCount > 0 && !GScript->EndOfGame) {
        // The list goes back to showing the rule set in force.
        if (current >= 0) dropDown->setValueWithoutNotify(current);
        return;
    }
    int position = dropDown->value();
    if (position < 0 || position >= static_cast<int>(keys.size())) return;
    const std::string& key = keys[position];
    if (dropDown->interactable && position != current) {
        GScript->SetGameRules(key);
        if (oldDas) oldDas->rules = key;
        // Chosen off-line, it is the player's own choice: the one given back
        // after leaving a table that imposed other rules.
        if (das && !das->online && !GScript->watchingBehaviour) das->oldRules = key;
    }
    if (rkRulesButton) {
        const Rule* rule = game.Rules.find(key);
        setText(rkRulesButton, "Label", std::to_string(rule ? rule->maxPoints : 0) + " pts");
        if (auto* flag = rkRulesButton->find("Flag"))
            if (auto* image = flag->getComponent<engine::Image>())
                image->setSprite("IMages/fl/" + key);
    }
    addScoreHeader();
    addGlobalScoreHeader();
}

void UIController::enableRulesChange() {
    if (rkRulesButton)
        if (auto* arrow = rkRulesButton->find("Arrow"))
            if (auto* image = arrow->getComponent<engine::Image>())
                image->setSprite("ColorfulButtons/chevron-down-white");
    if (RulesDropDown) RulesDropDown->interactable = true;
}

void UIController::disableRulesChange() {
    if (rkRulesButton)
        if (auto* arrow = rkRulesButton->find("Arrow"))
            if (auto* image = arrow->getComponent<engine::Image>())
                image->setSprite("ColorfulButtons/chevron-down-grey");
    if (RulesDropDown) RulesDropDown->interactable = false;
}

void UIController::setLED(const std::string& type) {
    if (auto* led =
            imageAt(engine(), "/Canvas/RankBar/Avatar Button/OnlineLED/OnlineLEDMask/RawImage"))
        led->setSprite("ColorfulButtons/" + type);
    addScoreHeader();
}

}  // namespace domino
