// The round driver's calls into the table interface: the game button, the
// banner, the score panel, the bottom bar, halos, seat labels, settings and
// music. A table without an interface (a headless simulation, a test table)
// goes on without it.
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"
#include "ui/ui_palette.h"

namespace domino {

// A name other than red, gold or blue, an empty one included, gives the green halo, so a misspelt
// colour shows up as green and not as an error.
engine::Color GameController::haloColour(const std::string& name) const {
    if (name == "red") return toColor(ui::RED_HALO);
    if (name == "gold") return toColor(ui::GOLD_HALO);
    if (name == "blue") return toColor(ui::BLUE_HALO);
    return toColor(ui::GREEN_HALO);
}

// `das` must be set here. Clearing `das->online` reaches beyond the mode:
// UIController::toggleDoInviteDialog opens the invite dialog only if that flag or isOnline() says
// the table is online.
void GameController::enterSoloMode() {
    das->online = false;
    toggleMode(TableMode::Solo);
}

// The offer of a next game ends on both paths. With a button on the panel the press is handed to
// the panel; without one the round is started from here, with `waiting` raised before the routine
// begins.
void GameController::pressGameButton() {
    nextGameOffered = false;
    if (UIPanel && UIPanel->GameButton) {
        UIPanel->GameButtonBehaviour();
        return;
    }
    waiting = true;
    startRoutine(startNewRound(EndOfGame));
}

// The panel gets the phrase untranslated. Without a panel the phrase is first put into words with
// Lang and written to "Winner Text"; with neither panel nor Lang the message is dropped.
void GameController::writeBannerText(const Phrase& message) {
    if (UIPanel)
        UIPanel->writeBannerText(message);
    else if (Lang)
        setTaggedText("Winner Text", message.in(*Lang));
}

// If nothing carries the "UI Canvas" tag, UIPanel keeps the value it had. The other calls here
// test UIPanel, so they do nothing or take their fallback until it is set.
void GameController::findInterface() {
    if (engine::GameObject* o = engine().findWithTag("UI Canvas"))
        UIPanel = o->getComponent<UIController>();
}

bool GameController::hasInterface() const {
    return UIPanel != nullptr;
}

void GameController::resetInterface() {
    if (UIPanel) UIPanel->reset();
}

void GameController::enterLobby() {
    toggleMode(TableMode::Lobby);
}

void GameController::closeScorePanel() {
    if (UIPanel) UIPanel->closeScore();
}

void GameController::openScorePanel() {
    if (UIPanel) UIPanel->openScore();
}

// The routine is started on this controller and not on the panel, so this call does not depend on
// UIPanel being set.
void GameController::resetScorePanel() {
    startRoutine(ResetScore());
}

// The panel takes the row first and the list second, the reverse of this method. Both are strings,
// so the compiler would not notice a swap.
void GameController::addRowToScore(const std::string& list, const std::string& row) {
    if (UIPanel) UIPanel->addRowToScore(row, list);
}

void GameController::populateGlobalScore() {
    startRoutine(PopulateGlobalScore());
}

void GameController::updateScoreButton() {
    if (UIPanel) UIPanel->updateScoreButton();
}

void GameController::showGameButton(const std::string& key) {
    if (UIPanel) UIPanel->startRoutine(UIPanel->ShowGameButton(key));
}

void GameController::enableRulesChange() {
    if (UIPanel) UIPanel->enableRulesChange();
}

void GameController::toggleBottomBarData(bool shown, bool local) {
    if (UIPanel) UIPanel->toggleBottomBarData(shown, local);
}

void GameController::clearBottomBar() {
    if (UIPanel) UIPanel->clearBottomBarData();
}

// Seats run from 0 to 3; any other number is dropped before it reaches the panel.
void GameController::setPlayerHalo(int seat, bool enabled, const std::string& color) {
    if (UIPanel && seat >= 0 && seat < 4) UIPanel->setHaloPlayer(seat, enabled, color);
}

void GameController::togglePlayerLabel(int seat, const std::string& position) {
    if (UIPanel) UIPanel->startRoutine(UIPanel->togglePlayerLabel(seat, true, position, 0));
}

void GameController::setPlayerLabelShown(int seat, bool shown) {
    if (UIPanel) UIPanel->startRoutine(UIPanel->togglePlayerLabel(seat, shown, "fin", 0));
}

void GameController::setPlayerLabelTextShown(int seat, bool shown) {
    if (UIPanel) UIPanel->togglePlayerLabelText(seat, shown, "fin");
}

// A team index outside `wholeG->teams` gives an empty name instead of a read past the end; with
// two teams, index 2 or -1 does so. The index itself is still passed on, so a colour can be chosen
// without a name. `wholeG` must be set.
engine::Color GameController::teamColour(int team) const {
    const std::string name =
        team >= 0 && team < static_cast<int>(wholeG->teams.size()) ? wholeG->teams[team] : "";
    if (UIPanel) return UIPanel->teamColorOf(name, team);
    return toColor(ui::teamColourOr(name, team));
}

void GameController::forgetBannerText() {
    if (UIPanel) UIPanel->BannerText.clear();
}

void GameController::closeSettingsPanel() {
    if (UIPanel) UIPanel->showSettings(false);
}

void GameController::hideNotificationDialog() {
    if (UIPanel) UIPanel->showNotificationDialog(false);
}

void GameController::refreshProfilePanel() {
    // The rank bar's wallet notices the new balance on its own (and saves
    // it); the profile tab shows the new numbers.
    if (UIPanel) UIPanel->populateProfilePrefab();
}

// With a panel, the panel alone is told; `das->music` is written directly only when there is none.
void GameController::setMusic(bool on) {
    if (UIPanel)
        UIPanel->setMusic(on);
    else if (das)
        das->music = on;
}

}  // namespace domino
