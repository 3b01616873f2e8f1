// The round driver: the table scene's start, the per-frame update, setting
// up games and rounds, and offering the next game.
#include <algorithm>
#include <cmath>

#include "ai/dominoist.h"
#include "game/round_scoring.h"
#include "platform/engine/engine.h"
#include "presentation/round_end_templates.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "table/table_observer.h"
#include "table/tile_controller.h"
#include "ui/ui_controller.h"

namespace domino {

using engine::wait;

// Order matters here: the old team, table, rules and level are copied first, then the table and
// utidt are cleared for the new session. UpdateFinalScore later compares rememberedLevel with the
// current level to notice a level gained.
void GameController::start() {
    engine().setTargetFrameRate(30);
    registerRoundEndTemplates(engine().resources());
    if (!das) das = &DasController::ensureInstance().das;
    if (!Lang) Lang = &LangController::Instance();
    WAIT2 = 2 * WAIT1;
    WAIT3 = 3 * WAIT1;
    WAIT0 = 0;
    das->oldTeam = das->team;
    das->oldTable = das->table;
    das->oldRules = das->rules;
    das->oldCustomRules.reset();
    das->table = std::nullopt;
    das->utidt = std::nullopt;
    rememberedLevel = das->current_level;
    waiting = true;
    if (debug)
        debugLog(das->player.value_or("") +
                 ":: got initial player name: " + das->player.value_or(""));
    startRoutine(startNewGame());
}

double GameController::now() const {
    return engine().time();
}

// Falls back to the key itself while no language controller is set.
std::string GameController::translate(std::string_view key) const {
    return Lang ? Lang->Translate(key) : std::string(key);
}

// The rules are changed in memory even when watching, but the profile is saved only outside
// watching.
void GameController::SetGameRules(const std::string& Value) {
    if (!das) return;
    das->rules = Value;
    if (!watchingBehaviour && DasController::Instance) DasController::Instance->saveProfile();
}

// The profile's team wins; without one the first team of the table stands in, or an empty name if
// there are no teams.
std::string GameController::localTeamName() const {
    if (das && das->team) return *das->team;
    return wholeG->teams.empty() ? std::string() : wholeG->teams[0];
}

// wholeG must exist before G, which is built from its dominoes, and doGameReset uses both.
engine::Routine GameController::startNewGame() {
    resetCamera();
    setCameraZoom(true);
    wholeG = std::make_unique<GameControl>();
    G = std::make_unique<RoundControl>(wholeG->dominoes);
    doGameReset();
    // The computer player reads the records just made.
    makeComputerPlayer();
    findInterface();
    co_await wait(WAIT1);
    writeBannerText(Phrase::key("signin_welcome") + " " + das->player.value_or(""));
    co_await wait(WAIT3);
    enterLobby();
}

void GameController::doGameReset() {
    wholeG->reset();
    if (das->customRules) wholeG->Rules.set("CUSTOM", *das->customRules);
    wholeG->players = {das->player.value_or(""), translate("eP"), translate("nP"), translate("wP")};
    wholeG->teams = {das->team.value_or(""), "Blue"};
    setSoloSeatPictures();
    seats.clear();
    // -1 means that no round has begun; startNewRound turns it into 0 at the first deal.
    wholeG->RoundsCount = -1;
    wholeG->GamesCount = 0;
    wholeG->GlobalStartTime = 0;
    G->resetGlobals();
    G->reset(wholeG->dominoes);
    // startNewGame resets before it calls findInterface, so this can run with no interface to
    // clear.
    if (hasInterface()) {
        resetInterface();
        turnBannerTextOff();
        turnPartialPointsTextOffNow();
        closeScorePanel();
    }
    localP.reset();
    das->state = 0;
    EndOfGame = false;
    resetScorePanel();
}

void GameController::GoSolo() {
    startRoutine(ShowPlayersLabels("ini"));
    showGameButton("start");
    // The offer stands until startNewRound(true) withdraws it.
    nextGameOffered = true;
    writeBannerText(Phrase::key("rules_select"));
}

void GameController::update() {
    if (inLobby()) return;
    const double t = now();
    // Releases unused resources at most once per whole second: a release at t = 12.4 sets the next
    // one to 13.
    if (t >= oneSecondElapsed && t >= nextResourceRelease) {
        engine().resources().releaseUnused();
        nextResourceRelease = std::floor(t) + 1;
    }
    if (watchingBehaviour) {
        watchIntake();
    } else {
        const bool isOnline = online();
        // While auto_play waits, the turn still qualifies on every frame; the running() check
        // keeps a second routine from deciding the same move.
        if (!isOnline && soloTurnAwaitsAutoPlay() && !autoPlayRoutine.running())
            autoPlayRoutine = startRoutine(auto_play(WAIT1));
        const std::string local = GetPlayer(0);
        if (!OnLineAutoPlayOnce && isOnline && Continue && G->NextPlayer == local &&
            wholeG->Chrono) {
            // Set before the routine starts, so the check is made once per turn.
            // highlightNextPlayer clears it when the local seat's turn opens, and auto_play clears
            // it when the hand is still empty. With localAutoPlay false the routine may pass for
            // the player but leaves a playable tile to them.
            OnLineAutoPlayOnce = true;
            wholeG->localAutoPlay = false;
            startRoutine(auto_play(WAIT1));
        }
        if (G->NextPlayer == local && wholeG->Chrono && !wholeG->ChronoWait) {
            // Holds back further ticks until UpdateChrono ends and clears the flag; otherwise each
            // frame would start another countdown.
            wholeG->ChronoWait = true;
            startRoutine(UpdateChrono());
        }
        if (isOnline && t >= oneSecondElapsed) {
            // Ticks WAIT1 past each whole period of 2 x WAIT1: at the
            // default pace half a second past each second.
            const double period = 2.0 * WAIT1;
            oneSecondElapsed = static_cast<float>(std::floor(t / period) * period + WAIT1);
            onlineIntake();
        }
    }
    onlineHousekeeping();
    MoveBoard(static_cast<float>(engine().deltaTime()));
}

// A turn without a previous player, or with the same player before and next, does not count, nor
// does one while Continue is false.
bool GameController::soloTurnAwaitsAutoPlay() const {
    return Continue && G->NextPlayer != "none" && G->PrevPlayer &&
           *G->PrevPlayer != G->NextPlayer && piecesOnTable();
}

// Tells when update() is next needed: 0 means at once, kRestsForever means nothing here is
// pending, and otherwise the time is the board's arrival. Watching and online tables always answer
// 0 outside the lobby, since their intake runs from update().
double GameController::restsUntil() const {
    if (inLobby()) return kRestsForever;
    if (watchingBehaviour || online() || (boardMoving && !boardCatchingUp_)) return 0;
    // A turn to play starts its automatic play, then rests until it is due.
    if (soloTurnAwaitsAutoPlay() && !autoPlayRoutine.running()) return 0;
    // The clock is on but no tick is under way, so a frame is needed to start UpdateChrono.
    if (wholeG->Chrono && !wholeG->ChronoWait && G->NextPlayer == localPlayerName()) return 0;
    return boardCatchingUp_ ? boardArrivesAt_ : kRestsForever;
}

// Says whether putOffFrame can stand in for the next frame. A clock tick waiting to start refuses
// it, because putOffFrame takes over only the board's slide and the solo automatic play.
bool GameController::canPutOffFrame() const {
    if (inLobby() || watchingBehaviour || online()) return false;
    if (wholeG->Chrono && !wholeG->ChronoWait && G->NextPlayer == localPlayerName()) return false;
    // The board's arrival is foreseen only where its place is its own
    // (a root's position is what was set).
    if (boardMoving && !boardCatchingUp_ &&
        (gameObject().parent() || boardStepsLeft(static_cast<float>(engine().catchUpStep())) == 0))
        return false;
    return true;
}

// Does ahead of time what the skipped frames would have started. Call it only after canPutOffFrame
// has agreed.
void GameController::putOffFrame() {
    const double step = engine().catchUpStep();
    const double now = engine().time();
    if (boardMoving && !boardCatchingUp_) {
        boardCatchingUp_ = true;
        boardStepTime_ = now;
        // With a step of 0.1 and 5 steps left, the board arrives 0.5 seconds from now.
        boardArrivesAt_ = now + step * boardStepsLeft(static_cast<float>(step));
    }
    // The extra step makes up for starting now instead of in the next frame.
    if (soloTurnAwaitsAutoPlay() && !autoPlayRoutine.running())
        autoPlayRoutine = startRoutine(auto_play(WAIT1 + step));
}

// Has two separate uses. With newGame true it files the finished game, clears the table and
// returns without dealing; a further call with false deals the round and opens the first turn.
engine::Routine GameController::startNewRound(bool newGame) {
    resetCamera();
    co_await wait(WAIT1);
    if (newGame) {
        nextGameOffered = false;
        EndOfGame = false;
        // The finished game's records are filed before resetGlobals and reset start the new
        // game's.
        wholeG->global_points.push_back(*G->points);
        wholeG->global_winners.push_back(*G->winners);
        wholeG->global_rules.push_back(GetGameRules());
        wholeG->global_elapsed.push_back(*G->elapsed_time);
        wholeG->RoundsCount = -1;
        wholeG->GamesCount += 1;
        wholeG->GlobalStartTime = 0;
        G->resetGlobals();
        G->reset(wholeG->dominoes);
        StopChrono();
        turnBannerTextOff();
        clearPointTexts();
        resetScorePanel();
        writeBannerText(Phrase::key("sbrdmenubar_new_game"));
        if (observer) observer->onGameStart();
        rotatePlacedTiles();
        co_return;
    }
    // Online the round record is left alone, so what has already been received for the round is
    // kept.
    if (!online()) G->reset(wholeG->dominoes);
    animCounter = 0;
    closeScorePanel();
    if (wholeG->RoundsCount == -1) wholeG->RoundsCount = 0;
    updateScoreButton();
    // Rebuilt as the plain order 0 to 27, so nothing of the last round's assignment remains when
    // the hands are made.
    wholeG->tileAssignment.clear();
    for (int i = 0; i < 28; ++i) wholeG->tileAssignment.push_back(i);
    for (int pl = 0; pl < 4; ++pl) newHand(pl, false);
    startRoutine(ShowPlayersLabels("fin"));
    if (observer) {
        // Read only after all four newHand calls, so the observer gets complete hands in seat
        // order.
        std::vector<std::vector<std::string>> hands;
        for (int s = 0; s < 4; ++s) hands.push_back(handIdentifiers(s));
        observer->onDeal(hands);
    }
    // With "none" to move, no banner is shown and no turn is opened from here.
    if (G->NextPlayer != "none") {
        if (observer) observer->onLead(GetPlayerNum(G->NextPlayer));
        // English puts the leader first ("East starts"), the others after.
        const Phrase leader = playerName(G->NextPlayer, das->player.value_or(""));
        // The leader is captured by value because the phrase may be composed again, in another
        // language, after this routine has moved on.
        writeBannerText(Phrase::made([leader](const LangController& lang) {
            const std::string starts = lang.Translate("gamestart_next");
            return lang.currentLanguage() == "en" ? leader.in(lang) + " " + starts
                                                  : starts + " " + leader.in(lang);
        }));
        co_await wait(WAIT1);
        // Runs beside this routine: it lights the seat and sets Continue, so play can begin while
        // the banner stays up for WAIT2.
        startRoutine(highlightNextPlayer());
        co_await wait(WAIT2);
        if (online() && !watchingBehaviour) playersChrono("start");
        turnBannerTextOff();
    }
}

// Called after a game's final score. A watched table goes on by itself through EmulateGameButton;
// otherwise the player gets the restart button and may change the rules first.
void GameController::continueToNextGame() {
    if (watchingBehaviour) {
        startRoutine(EmulateGameButton());
        return;
    }
    showGameButton("gameBtnImage_restart");
    nextGameOffered = true;
    enableRulesChange();
}

}  // namespace domino
