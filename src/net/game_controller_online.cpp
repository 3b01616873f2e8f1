// The round driver's online side: the ticket, the connection, each round's
// "pReady", reconnection, leaving with or without the abandon fine, the
// other players' countdowns and the online coins. What arrives is applied
// by the command dispatcher and shown by the animation dispatcher
// (animation_dispatcher.cpp).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/round_scoring.h"
#include "net/game_net.h"
#include "net/game_web.h"
#include "platform/credential_store.h"
#include "platform/data_dir.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "table/table_observer.h"
#include "ui/ui_controller.h"
#include "ui/ui_palette.h"

namespace domino {

using engine::wait;

namespace {

// Attempts that found no connection before the player is asked.
constexpr int32_t kReconnectAttempts = 10;

void saveProfileNow() {
    if (DasController::Instance) DasController::Instance->saveProfile();
}

}  // namespace

bool GameController::connected() const {
    return gameNet && gameNet->isConnectionAlive();
}

// --- going on- and off-line -------------------------------------------------------

void GameController::GoOnLine(bool alreadyConnected, bool watching) {
    if (UIPanel) UIPanel->showNotificationDialog(false);
    doGameReset();
    if (alreadyConnected) return;

    auto connect = [this, watching](const std::string& notice) {
        if (!notice.empty()) {
            das->csrf = std::nullopt;
            engine::log(engine::LogLevel::Error,
                        das->player.value_or("") + ":: Cannot get a valid csrf 2!");
            if (UIPanel)
                UIPanel->showNotificationDialog(true, translate("menubar_connect_icon"),
                                                translate(notice), translate("picture_ok"),
                                                std::nullopt, [this] { GoOffLine(); });
            else
                GoOffLine();
            return;
        }
        if (!gameNet) gameNet = std::make_shared<GameNet>(*das, *this);
        Net = gameNet.get();
        gameNet->debug = debug;
        if (!gameNet->isConnectionAlive()) gameNet->Connect(watching ? "watch" : "connect");
        gameNet->ResetGameStructures();
        onlineReward = Reward{};
        PlayerLabels.clear();
        writeBannerText(Phrase::key("sbrdmenubar_wait_4_players"));
        if (!watching) {
            PlayerLabels.push_back(localPlayerName());
            if (UIPanel) UIPanel->startRoutine(UIPanel->togglePlayerLabel(0, true, "ini", 0));
        }
        if (UIPanel) UIPanel->setLED("online");
        wholeG->WithChrono = true;
        watchingBehaviour = false;
        watchingAnimation = false;
        startRoutine(wait4Connect(watching));
    };
    if (tickets) {
        tickets->fetchTicket(*das, connect);
    } else if (GameWeb* web = GameWeb::Instance()) {
        // The web API client registers the player with the device credential
        // of the data folder's credential store.
        if (!webGuard) webGuard = std::make_shared<WebGuard>();
        if (!credentials_) credentials_ = openCredentialStore(dataDir());
        web->Register(*das, credentials_.get(), webGuard->wrap([connect](const Registration& r) {
            if (r.ok && DasController::Instance) DasController::Instance->saveProfile();
            connect(r.ok ? std::string() : r.notice.empty() ? std::string("m06") : r.notice);
        }));
    } else {
        // Without a web client the session ticket must already be there.
        connect(das->csrf && !das->csrf->empty() ? "" : "m06");
    }
}

engine::Routine GameController::wait4Connect(bool watching) {
    while (!connected()) {
        co_await wait(WAIT1);
        // Leaving while connecting ends the wait.
        if (!gameNet || das->state < 0) co_return;
    }
    mode = watching ? TableMode::Watch : TableMode::Online;
    if (watching) {
        oldG.reset();
        shownWatchedTiles.reset();
        wholeG->resetGlobals();
        wait4GCancelled = false;
        watchingBehaviour = true;
        watchingAnimation = true;
        startRoutine(wait4G(true));
    } else {
        startRoutine(setupNextRound());
    }
    if (UIPanel) UIPanel->updateRankBar("Lobby");
}

void GameController::GoOffLine() {
    wholeG->recvQueue.clear();
    if (UIPanel) UIPanel->showNotificationDialog(false);
    if (gameNet) {
        gameNet->sendQueue.clear();
        gameNet->Disconnect();
    }
    doGameReset();
    if (watchViewTurned) setNoWatchModeUI(true);
    EndOfGame = true;
    watchingAnimation = false;
    watchingBehaviour = false;
    if (UIPanel) UIPanel->setLED("offline");
    das->online = false;
    wholeG->WithChrono = true;

    // The player's own rules come back after a table that imposed its own.
    das->rules = das->oldRules;
    if (das->oldCustomRules) {
        das->customRules = das->oldCustomRules;
        if (UIPanel) UIPanel->saveProfile();
        wholeG->Rules.set("CUSTOM", *das->customRules);
        if (UIPanel) UIPanel->updateRankBar("Rules");
    }
    if (UIPanel) {
        UIPanel->setRules();
        UIPanel->enableRulesChange();
    }
}

void GameController::doDisconnect() {
    if (UIPanel) UIPanel->showSettings(false);
    if (gameNet) gameNet->Disconnect();
    if (UIPanel) UIPanel->setLED("offline");
    das->online = false;
    das->reconnect = false;
}

void GameController::closeConnectionForLeave() {
    if (!connected()) return;
    gameNet->cancelReconnect = false;
    // What is still queued ("pDone", "pAbandon", "pStopWatch") goes first.
    while (!gameNet->sendQueue.empty()) gameNet->actualSend();
    doDisconnect();
}

// --- rounds -----------------------------------------------------------------------

engine::Routine GameController::pReady() {
    co_await wait(WAIT1);
    sendCommand("pReady");
    writeBannerText(Phrase::key("sbrdmenubar_wait_4_players"));
}

engine::Routine GameController::pInvite() {
    co_await wait(WAIT0);
    sendCommand("pInvite");
}

void GameController::sendCommand(const std::string& cmd) {
    if (gameNet) gameNet->Do_send(cmd);
}

void GameController::sendPass() {
    sendCommand("pPass");
}

// --- reconnecting -----------------------------------------------------------------

engine::Routine GameController::Reconnect() {
    co_await wait(WAIT1);
    if (!gameNet) co_return;
    gameNet->Connect("reconnect");
    co_await wait(WAIT1);
    if (connected()) {
        if (UIPanel) UIPanel->setLED("online");
        das->online = true;
        reconnectCounter = 0;
    } else {
        ++reconnectCounter;
    }
}

engine::Routine GameController::ReconnectNotifyFailure() {
    targetMode = TableMode::Lobby;
    if (UIPanel) {
        const bool watching = watchingBehaviour || watchingAnimation;
        UIPanel->showNotificationDialog(
            true, translate("reconnect_title"), translate("m04") + ".",
            translate("reconnect_answer1"),
            translate(watching ? "cancel_answer4" : "cancel_answer3"),
            [this] { KeepTryingReconnect(); }, [this] { CancelGame(); });
    }
    co_await wait(WAIT0);
}

void GameController::KeepTryingReconnect() {
    reconnectCounter = 0;
    if (UIPanel) UIPanel->showNotificationDialog(false);
    startRoutine(Reconnect());
}

// --- leaving ------------------------------------------------------------------------

void GameController::checkIfTableIsComplete() {
    if (!das->utidt) return;
    auto take = [this](const pBoardData& board) {
        pBoard = board;
        for (const auto& [key, table] : pBoard.tables) {
            (void)key;
            if (table.id == das->utidt) applyFine = table.players == std::string("4");
        }
    };
    if (tickets) {
        tickets->loadBoard(*das, take);
    } else if (GameWeb::Instance()) {
        LoadPBoardData([take] {
            if (GameWeb* web = GameWeb::Instance()) take(web->pBoard);
        });
    }
}

const playerData* GameController::findPlayer(const std::string& playerName,
                                             const std::string& utidt) const {
    for (const auto& [key, p] : pBoard.players) {
        (void)key;
        if (p.name == playerName && p.utidt == utidt) return &p;
    }
    return nullptr;
}

std::string GameController::abandonQuestion() const {
    std::string text = translate("abandon_question");
    const std::string money = ui::formatMoney(std::abs(int64_t{wholeG->rewardSystem.abandonGame}));
    if (auto at = text.find("MONEY"); at != std::string::npos) text.replace(at, 5, money);
    return text;
}

void GameController::chargeAbandonFine() {
    if (!applyFine) return;
    das->coins_balance += wholeG->rewardSystem.abandonGame;
    applyFine = false;
    saveProfileNow();
}

// --- the other players' countdown --------------------------------------------------

namespace {

// The countdown text on a seat's label ("/Canvas/ePLabel/Chrono").
void setCountdownText(GameController& gc, int seat, const std::string& text) {
    static const char* const kLabels[4] = {"localP", "eP", "nP", "wP"};
    if (seat < 0 || seat > 3) return;
    const std::string path = std::string("/Canvas/") + kLabels[seat] + "Label/Chrono";
    if (engine::GameObject* o = gc.engine().find(path)) {
        if (auto* t = o->getComponent<engine::Text>()) t->text = text;
        o->setActive(!text.empty());
    }
}

engine::Routine startCountdown(GameController* gc) {
    co_await wait(gc->WAIT2);
    const std::string next = gc->G->NextPlayer;
    const int seat = gc->GetPlayerNum(next);
    if (seat <= 0 || seat > 3) co_return;
    gc->playersElapsedTimer = gc->timers[seat];
    setCountdownText(*gc, seat, formatTimer(gc->playersElapsedTimer));
    gc->playersElapsedTimerEnabled = true;
}

}  // namespace

void GameController::playersChrono(const std::string& what) {
    auto clearAll = [this] {
        for (int seat = 1; seat < 4; ++seat) setCountdownText(*this, seat, "");
    };
    if (what == "stop") {
        playersElapsedTimer = 0;
        playersElapsedTimerEnabled = false;
        clearAll();
        return;
    }
    const auto& players = wholeG->players;
    const bool nextSeated =
        std::find(players.begin(), players.end(), G->NextPlayer) != players.end();
    if (!isOnline() || watchingBehaviour || inLobby() || !nextSeated || playersElapsedTimer < 0)
        return;
    if (what == "start") {
        clearAll();
        playersElapsedTimer = 0;
        playersElapsedTimerEnabled = false;
        startRoutine(startCountdown(this));
    } else if (what == "update") {
        const int seat = GetPlayerNum(G->NextPlayer);
        if (!playersElapsedTimerEnabled || seat <= 0) return;
        --playersElapsedTimer;
        if (playersElapsedTimer <= -1) {
            setCountdownText(*this, seat, "");
            playersElapsedTimer = 0;
            playersElapsedTimerEnabled = false;
        } else {
            setCountdownText(*this, seat, formatTimer(playersElapsedTimer));
        }
    }
}

// --- the per-frame steps -----------------------------------------------------------

void GameController::onlineIntake() {
    if (!watchingBehaviour && playersElapsedTimerEnabled) playersChrono("update");
    if (wholeG->recvQueue.empty()) return;
    if (das->state == 6 && !Continue) {
        // The next state waits for the last move to be shown; a showing
        // that never ends (its state was replaced under it) must not hold
        // the table for good.
        const double now = engine().time();
        if (heldSince < 0) heldSince = now;
        if (now - heldSince < std::max(20.0 * WAIT1, 5.0)) return;
        debugLog("the shown move did not end: the next state goes on");
    }
    heldSince = -1;
    if (das->state == 6) Continue = false;
    auto text = wholeG->recvQueue.tryPop();
    if (!text || !gameNet) return;
    gameNet->Command_dispatcher(*text);
    if (das->state == 6) Continue = true;
    // The turn left the local seat without its move (the server's turn
    // clock moved for it, or the round ended): its clock stops, else it
    // would run out later and move for whoever is to move then.
    if (wholeG->Chrono && G->NextPlayer != GetPlayer(0)) StopChrono();
    startRoutine(AnimationDispatcher());
}

void GameController::watchIntake() {
    if (!watchingAnimation || wholeG->recvQueue.empty() || !gameNet) return;
    // The snapshot taken last is not taken up yet (its animation waits for
    // the next frame): the next batch would run past the round's end it may
    // hold and put the next round under the replay of this one.
    if (das->state == 40) return;
    // Each snapshot holds the whole table, so the snapshots that came while
    // the last one was replayed are taken together and one replay shows all
    // their tiles; else a watcher falls further behind with every move. The
    // snapshot that ends a round (or a game) is the last one taken.
    const auto rounds = [this] {
        return std::pair(G->winners ? G->winners->size() : 0, wholeG->global_winners.size());
    };
    const auto before = rounds();
    // The replay starts for the oldest snapshot taken.
    double firstArrival = -1;
    while (auto text = wholeG->recvQueue.tryPop()) {
        gameNet->Command_dispatcher(*text);
        if (firstArrival < 0) firstArrival = gameNet->lastArrival;
        if (das->state != 40 || rounds() != before || wholeG->recvQueue.empty()) break;
    }
    gameNet->lastArrival = firstArrival;
    startRoutine(AnimationDispatcher());
}

void GameController::onlineHousekeeping() {
    if (!gameNet) return;
    gameNet->pollEvents();
    if (das->reconnect) {
        das->reconnect = false;
        if (UIPanel) UIPanel->setLED("warning");
        if (reconnectCounter <= kReconnectAttempts)
            startRoutine(Reconnect());
        else
            startRoutine(ReconnectNotifyFailure());
    }
    if (!isOnline()) return;
    gameNet->actualSend();
    if (das->alert && !das->alert->empty()) {
        const std::string alert = *das->alert;
        das->alert = "";
        if (observer) observer->onNotice(alert);
        showNotification(alert);
    }
}

void GameController::onlineNextRound() {
    startRoutine(setupNextRound());
}

void GameController::watchNextRound() {
    // The next snapshot sets the next watched round up.
    if (G->tiles) shownWatchedTiles = *G->tiles;
    oldG.reset();
    wholeG->resetGlobals();
    G->resetGlobals();
    G->reset(wholeG->dominoes);
    wholeG->players.clear();
    das->state = 41;
    subState = 41;
    sendCommand("pWatch");
    startRoutine(wait4G(false));
}

// --- online coins -------------------------------------------------------------------

void GameController::settleOnlineRoundCoins() {
    // The end of a round may arrive again (a reconnection, a resend): it
    // is paid once.
    if (roundCoinsSettled) return;
    roundCoinsSettled = true;
    lastRoundCoins = onlineReward.coins_balance - roundDoubleCoins;
    roundDoubleCoins = 0;
    // The game's coins (its reward, a zapato lost, the pot) come with its
    // last round, for winners and losers alike.
    lastGameCoins = onlineReward.win_game_coins_balance;
    das->coins_balance += lastRoundCoins + lastGameCoins;
    saveProfileNow();
}

int32_t GameController::applyOnlineGameReward() {
    if (UIPanel)
        for (const char* entry : {"Achievement", "Experience", "Rank"})
            UIPanel->updateRankBar(entry);
    // Settled when the game's last round ended; shown here.
    return lastGameCoins;
}

namespace {
// Where each seat's entry-bet stack lies on the table.
constexpr engine::Vec3 kBetPlaces[4] = {{-14, 1, -19}, {18.5f, 1, 9}, {14, 1, 18}, {-18, 1, 9}};
}  // namespace

engine::Routine GameController::entryBet(int seat) {
    co_await wait(WAIT1);
    if (seat < 0 || seat > 3) co_return;
    engine::GameObject* stack =
        engine().instantiate("Prefabs/EntryBet", kBetPlaces[seat], engine::Quat{});
    if (!stack) co_return;
    playersBets.emplace_back(stack);
    engine::ParticleEffect* fx = stack->getComponent<engine::ParticleEffect>();
    if (fx) {
        fx->maxParticles = 1;
        fx->play();
    }
    co_await wait(WAIT2);
    // Held still, a small stack stays in front of the seat for the game.
    if (fx) fx->pause();
}

engine::Routine GameController::playOutEntryBets() {
    // The stacks burst in turn and go (each removes itself once its
    // particles have died out).
    std::vector<engine::Ref<engine::GameObject>> bets = std::move(playersBets);
    playersBets.clear();
    for (engine::Ref<engine::GameObject>& bet : bets) {
        if (!bet) continue;
        if (auto* fx = bet->getComponent<engine::ParticleEffect>()) {
            fx->maxParticles = 28;
            fx->play();
        }
        co_await wait(WAIT1);
    }
}

}  // namespace domino
