// The turn cycle: automatic play, opening and closing a turn, passing, the
// end of a turn after a placement, the local turn clock and pauses.
#include <algorithm>

#include "ai/dominoist.h"
#include "game/round_scoring.h"
#include "platform/engine/engine.h"
#include "presentation/chrono_controller.h"
#include "profile/client_config.h"
#include "table/game_controller.h"
#include "table/table_observer.h"
#include "table/tile_controller.h"

namespace domino {

using engine::wait;

engine::Routine GameController::auto_play(double w) {
    // The move is for the seat to move now. A tile placed or a pass made
    // meanwhile (the local player's tap, or online the server's state: its
    // turn clock moved for the seat) ends that turn: deciding after it
    // would move for the next seat, which online is another player's.
    const int tilesBefore = G->TileCount;
    const std::string player = G->NextPlayer;
    const RoundControl* round = G.get();
    co_await wait(w);
    if (!piecesOnTable() || !Continue || inLobby() || watchingBehaviour) co_return;
    if (G.get() != round || G->TileCount != tilesBefore || G->NextPlayer != player) co_return;
    const int seat = GetPlayerNum(player);
    // Online the table moves for the local seat only, once per state.
    if (online() && (seat != 0 || decidedSerial == stateSerial)) co_return;
    if (!handObject(seat)) co_return;
    const std::vector<std::string> hand = handIdentifiers(seat);
    if (hand.empty()) {
        // The pieces are not dealt yet: nothing to decide (a pass now would
        // be refused). Online the local check is made again next frame.
        if (seat == 0) OnLineAutoPlayOnce = false;
        co_return;
    }
    Continue = false;
    const Move m = D ? D->analyze(player, hand, -1) : Move{};
    if (m.position < 0 || m.position >= static_cast<int>(hand.size())) {
        if (m.position >= 0) debugLog("auto_play: move outside the hand, the seat passes");
        decidedSerial = stateSerial;
        RoundTable table = roundTable();
        recordPass(table, seat);
        if (observer) observer->onPass(seat, hand, G->LValue, G->RValue);
        startRoutine(updatePassAnimation(true));
    } else if (seat != 0 || wholeG->localAutoPlay) {
        decidedSerial = stateSerial;
        const std::string tile = hand[m.position];
        playTile(tile, player, m.side);
        emitPlay(seat, tile, hand);
    }
    // Otherwise the local player, with time left, moves by hand.
}

void GameController::emitPlay(int seat, const std::string& tile,
                              const std::vector<std::string>& hand) {
    if (!observer || G->LastTile != tile) return;
    std::string end = "left";
    if (G->TileCount > 1 && G->LTile != tile) end = "right";
    observer->onPlay(seat, tile, end, hand, G->LValue, G->RValue);
}

engine::Routine GameController::highlightNextPlayer() {
    co_await wait(WAIT0);
    if (!G->NextPlayer.empty() && G->NextPlayer != "none") {
        const int seat = GetPlayerNum(G->NextPlayer);
        setHandHalo(seat, true, "green");
        setPlayerHalo(seat, true, "green");
        if (seat == 0) {
            if (wholeG->WithChrono) {
                wholeG->localAutoPlay = false;
                StartChrono();
            }
            OnLineAutoPlayOnce = false;
            startRoutine(SetLocalHighLigthed());
        }
    }
    toggleBottomBarData(false, false);
    Continue = true;
}

engine::Routine GameController::SetLocalHighLigthed() {
    co_await wait(WAIT1);
    G->IsHighLighted = true;
}

void GameController::highlightPlayerPass(bool local) {
    const std::string passing =
        (!online() || local || watchingBehaviour) ? G->NextPlayer : G->PrevPlayer.value_or("none");
    if (passing == "none") return;
    const int seat = GetPlayerNum(passing);
    setHandHalo(seat, true, "red");
    setPlayerHalo(seat, true, "red");
}

engine::Routine GameController::updatePassAnimation(bool local) {
    if (!piecesOnTable() || inLobby()) co_return;
    if (wholeG->WithChrono) StopChrono();
    toggleBottomBarData(true, local);
    if (!local) turnOffPrevPrevPlayer();
    startRoutine(showPassAt(GetPlayerNum(
        local || !online() || watchingBehaviour ? G->NextPlayer : G->PrevPlayer.value_or(""))));
    highlightPlayerPass(local);
    if (passSound) passSound->play();
    co_await wait(WAIT1);
    if (local && online() && !watchingBehaviour) {
        sendPass();
        playersChrono("start");
    }
    if (local || !online() || watchingBehaviour) {
        SetNextPlayer(calculateNextPlayer(G->NextPlayer));
    } else {
        if (G->PrevPlayer && GetPlayerNum(*G->PrevPlayer) == 2) co_await wait(WAIT1);
        turnOffPrevPrevPlayer();
    }
    turnOffPrevPlayer();
    startRoutine(highlightNextPlayer());
}

void GameController::turnOffPrevPlayer() {
    if (!G->PrevPlayer) return;
    const int seat = GetPlayerNum(*G->PrevPlayer);
    setHandHalo(seat, false, "green");
    setPlayerHalo(seat, false, "green");
    if (G->Winner == -1) packTiles(*G->PrevPlayer);
}

void GameController::turnOffPrevPrevPlayer() {
    if (!G->PrevPlayer) return;
    const auto& order = wholeG->playersOrder;
    auto it = std::find(order.begin(), order.end(), *G->PrevPlayer);
    if (it == order.end()) return;
    int index = static_cast<int>(it - order.begin());
    index = index == 0 ? 3 : index - 1;
    if (index >= static_cast<int>(order.size())) return;
    const std::string& before = order[index];
    const int seat = GetPlayerNum(before);
    setHandHalo(seat, false, "green");
    setPlayerHalo(seat, false, "green");
    if (G->Winner == -1) packTiles(before);
}

engine::Routine GameController::tileTurnOffPrevPlayer() {
    co_await wait(WAIT2);
    if (!online() || watchingBehaviour) SetNextPlayer(calculateNextPlayer(G->NextPlayer));
    turnOffPrevPlayer();
    // The board opens the next turn at once, or once it has slid back.
    RecentreBoard();
}

void GameController::StartChrono() {
    ++chronoRun;
    wholeG->Chrono = true;
    wholeG->ChronoWait = false;
    G->ElapsedTimer = chronoStartTicks(wholeG->Timer, das ? das->current_level : 0);
    setTaggedText("Chrono", formatTimer(G->ElapsedTimer));
    showTagged("Chrono", true);
    // A tap on the shown clock stops it.
    if (engine::GameObject* clock = engine().findWithTag("Chrono");
        clock && !clock->getComponent<ChronoController>())
        clock->addComponent<ChronoController>();
}

void GameController::StopChrono() {
    ++chronoRun;
    wholeG->ChronoWait = true;
    G->ElapsedTimer = -1;
    setTaggedText("Chrono", "");
    showTagged("Chrono", false);
    wholeG->Chrono = false;
}

engine::Routine GameController::UpdateChrono() {
    const double step = engine().catchUpStep();
    // A tick of a clock stopped (or started anew) while it waited is over.
    const uint64_t run = chronoRun;
    if (step <= 0) {
        co_await wait(WAIT1);
        if (chronoRun != run) co_return;
        if (G->ElapsedTimer >= 0) {
            G->ElapsedTimer -= 1;
            setTaggedText("Chrono", formatTimer(G->ElapsedTimer));
            if (G->ElapsedTimer == -1) localClockRanOut();
        }
        wholeG->ChronoWait = false;
        co_return;
    }
    // Headless nothing shows the clock between its ticks, and each tick
    // starts one step after the last one ended: the clock waits for its
    // last tick at once, unless it is stopped (or started anew) meanwhile.
    const int ticks = G->ElapsedTimer >= 0 ? G->ElapsedTimer + 1 : 1;
    co_await wait(WAIT1 + (ticks - 1) * (step + WAIT1));
    if (chronoRun != run) co_return;
    if (G->ElapsedTimer >= 0) {
        G->ElapsedTimer = -1;
        setTaggedText("Chrono", formatTimer(G->ElapsedTimer));
        localClockRanOut();
    }
    wholeG->ChronoWait = false;
}

void GameController::localClockRanOut() {
    StopChrono();
    // Only a turn still the local seat's is played for it.
    if (G->NextPlayer != GetPlayer(0)) return;
    wholeG->localAutoPlay = true;
    Continue = true;
    startRoutine(auto_play(WAIT0));
}

engine::Routine GameController::PauseAll(int w) {
    if (!piecesOnTable()) co_return;
    while (w > 0) {
        StopChrono();
        Continue = false;
        closeSettingsPanel();
        closeScorePanel();
        w -= 1;
        writeBannerText(formatTimer(w));
        co_await wait(1.0);
    }
    turnBannerTextOff();
}

void GameController::ContinueGame() {
    hideNotificationDialog();
    startRoutine(highlightNextPlayer());
}

engine::Routine GameController::SendNextCmd(std::string cmd) {
    co_await wait(WAIT3);
    co_await wait(WAIT3);
    sendCommand(cmd);
}

}  // namespace domino
