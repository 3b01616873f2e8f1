// The round driver's calls into the table interface, the physics, the
// effects, the advertising and the online flow. A table without one of them (a headless
// simulation, a test table) goes on without it.
#include "ai/dominoist.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "rewards/reward_controller.h"
#include "ui/ui_controller.h"
#include "ui/ui_palette.h"

namespace domino {

// The random source handed to Dominoist is a lambda that captures this controller, so D must not
// be used after the controller is gone. A second call replaces D and destroys the earlier player.
void GameController::makeComputerPlayer() {
    D = std::make_unique<Dominoist>(
        *this, [this](int count) { return engine().random().range(0, count); });
}

// Sets the flag on the colliders found on the piece's own object, however many there are. A null
// piece is ignored.
void GameController::setPieceTrigger(TileController* piece, bool trigger) {
    if (!piece) return;
    for (auto* c : piece->gameObject().getComponents<engine::Collider>()) c->isTrigger = trigger;
}

void GameController::sleepPiece(TileController* piece) {
    if (!piece) return;
    if (auto* body = piece->gameObject().getComponent<engine::Rigidbody>()) body->sleep();
}

// "green" has no test of its own: it reaches the last return, and so does a name that is not known
// here. A misspelt "gold" therefore comes out green instead of failing.
engine::Color GameController::haloColour(const std::string& name) const {
    if (name == "red") return toColor(ui::RED_HALO);
    if (name == "gold") return toColor(ui::GOLD_HALO);
    if (name == "blue") return toColor(ui::BLUE_HALO);
    return toColor(ui::GREEN_HALO);
}

// The online flag is cleared before the mode changes, so toggleMode already finds it false.
void GameController::enterSoloMode() {
    das->online = false;
    toggleMode("solo");
}

// The offer of a next game is used up first, whichever way the press is handled. With a game
// button on the panel, the panel's own behaviour takes over. Without one, waiting is set before
// the routine starts, so startNewRound finds it true from its first step.
void GameController::pressGameButton() {
    nextGameOffered = false;
    if (UIPanel && UIPanel->GameButton) {
        UIPanel->GameButtonBehaviour();
        return;
    }
    waiting = true;
    startRoutine(startNewRound(EndOfGame));
}

void GameController::writeBannerText(const std::string& message) {
    if (UIPanel)
        UIPanel->writeBannerText(message);
    else
        setTaggedText("Winner Text", message);
}

// With no object tagged "UI Canvas" the earlier UIPanel stays as it was. If the object is there
// but carries no UIController, UIPanel becomes null and the calls here that test it do nothing or
// take their fallback.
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
    toggleMode("lobby");
}

void GameController::closeScorePanel() {
    if (UIPanel) UIPanel->closeScore();
}

void GameController::openScorePanel() {
    if (UIPanel) UIPanel->openScore();
}

void GameController::resetScorePanel() {
    startRoutine(ResetScore());
}

// The arguments change places here: this method takes the list first, the panel takes the row text
// first. Both are strings, so the compiler would not notice if they were swapped by mistake.
void GameController::addRowToScore(const std::string& list, const std::string& row) {
    if (UIPanel) UIPanel->addRowToScore(row, list);
}

void GameController::populateGlobalScore() {
    startRoutine(PopulateGlobalScore());
}

void GameController::updateScoreButton() {
    if (UIPanel) UIPanel->updateScoreButton();
}

// The routine is started on the panel, not on this controller, so it belongs to the object whose
// button it shows.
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

// Seats run from 0 to 3; a seat outside that range is dropped here and does not reach the panel.
void GameController::setPlayerHalo(int seat, bool enabled, const std::string& color) {
    if (UIPanel && seat >= 0 && seat < 4) UIPanel->setHaloPlayer(seat, enabled, color);
}

void GameController::togglePlayerLabel(int seat, const std::string& position) {
    if (UIPanel) UIPanel->startRoutine(UIPanel->togglePlayerLabel(seat, true, position, 0));
}

// Takes the same path as togglePlayerLabel, but can also hide the label and fixes the position to
// "fin".
void GameController::setPlayerLabelShown(int seat, bool shown) {
    if (UIPanel) UIPanel->startRoutine(UIPanel->togglePlayerLabel(seat, shown, "fin", 0));
}

void GameController::setPlayerLabelTextShown(int seat, bool shown) {
    if (UIPanel) UIPanel->togglePlayerLabelText(seat, shown, "fin");
}

// A team number outside the list gives an empty name instead of reading past the end, and the
// number is still passed on to choose the colour. With two teams, team 2 asks for the colour of ""
// and 2.
engine::Color GameController::teamColour(int team) const {
    const std::string name =
        team >= 0 && team < static_cast<int>(wholeG->teams.size()) ? wholeG->teams[team] : "";
    if (UIPanel) return UIPanel->teamColorOf(name, team);
    return toColor(ui::teamColourOr(name, team));
}

// Clears the panel's BannerText field directly, without going through writeBannerText.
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
    // The rank bar's wallet notices the new balance on its own (and saves it).
}

// Without a panel the choice is written straight to the profile's flag, and with neither of them
// it is dropped.
void GameController::setMusic(bool on) {
    if (UIPanel)
        UIPanel->setMusic(on);
    else if (das)
        das->music = on;
}

// The tint goes into the background material's emission, not its base colour. White needs no
// lookup because c starts as white; Blue, for example, becomes haloColour("blue"), which is
// BLUE_HALO. A table without the background object is left alone.
void GameController::tintBackground(LevelTint tint) {
    engine::GameObject* bg = engine().find("Main Camera/Background");
    if (!bg) return;
    engine::Color c = engine::Color::white();
    switch (tint) {
        case LevelTint::Gold:
            c = haloColour("gold");
            break;
        case LevelTint::Green:
            c = haloColour("green");
            break;
        case LevelTint::Blue:
            c = haloColour("blue");
            break;
        case LevelTint::Red:
            c = haloColour("red");
            break;
        case LevelTint::White:
            break;
    }
    if (auto* r = bg->getComponent<engine::Renderer>()) {
        r->material.emission = c;
        r->material.emissionEnabled = true;
    }
}

// The advertisement comes with the advertising package.
bool GameController::offerVideoAd(bool) {
    return false;
}

// Works on objects whose root holds a RewardController, as buildCoins makes them for
// "Prefabs/Reward" and "Prefabs/EntryBet". On another object nothing is played.
void GameController::startCoinBurst(engine::GameObject& burst, int maxParticles) {
    if (auto* coins = burst.getComponent<RewardController>()) coins->playFromTable(maxParticles);
}

// The online and watch-mode steps of the round driver are taken over by the
// online flow.
void GameController::watchIntake() {}
void GameController::onlineIntake() {}
void GameController::onlineHousekeeping() {}
void GameController::onlineNextRound() {}
void GameController::watchNextRound() {}
void GameController::sendPass() {}
void GameController::playersChrono(const std::string&) {}
void GameController::sendCommand(const std::string&) {}
void GameController::applyOnlineRoundReward() {}
int32_t GameController::applyOnlineGameReward() {
    return 0;
}
// The co_return is what makes this body a coroutine, so callers get a real Routine that finishes
// without doing any work.
engine::Routine GameController::playOutEntryBets() {
    co_return;
}

}  // namespace domino
