// Switching the table scene between its modes, and leaving a table. The
// connection itself (going on- and off-line, reconnecting, "pReady") is in
// src/net/game_controller_online.cpp.
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "profile/server_address.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

void clearTaggedText(engine::Engine& e, std::string_view tag) {
    if (auto* o = e.findWithTag(tag))
        if (auto* t = o->getComponent<engine::Text>()) t->text = "";
}

}  // namespace

// tableModeNamed compares against these names, so the two directions agree. A new mode needs a
// case here and an entry in that function's list, or its name will not be recognised.
std::string_view tableModeName(TableMode mode) {
    switch (mode) {
        case TableMode::Lobby:
            return "lobby";
        case TableMode::Solo:
            return "solo";
        case TableMode::Online:
            return "online";
        case TableMode::Watch:
            return "watch";
    }
    return "lobby";
}

std::optional<TableMode> tableModeNamed(std::string_view name) {
    for (TableMode m : {TableMode::Lobby, TableMode::Solo, TableMode::Online, TableMode::Watch})
        if (tableModeName(m) == name) return m;
    return std::nullopt;
}

// The lobby and solo branches set the mode themselves. The online and watch branch only starts
// connecting, so the rank bar already shows the target while mode still says lobby.
void GameController::toggleMode(TableMode target) {
    tocayo = false;
    auto T = [this](std::string_view key) {
        return Lang ? Lang->Translate(key) : std::string(LangController::missingTextString);
    };

    if (target == TableMode::Lobby) {
        // While this is set, toggleConnectDialog and a press for solo play turn back. It is
        // cleared after GoOffLine returns.
        waiting = true;
        if (UIPanel) UIPanel->closeTabsPanel();
        mode = TableMode::Lobby;
        if (das) {
            // The team is set first because the list of teams is built from it.
            das->team = T("Gold");
            wholeG->teams = {*das->team, T("Blue")};
            das->table = das->oldTable;
            das->utidt = "";
            das->entry_bet = 0;
        }
        GoOffLine();
        // The rewards kept for the player come from the web API, with the
        // online work. With a server, the lobby opens on its table list.
        waiting = false;
        if (UIPanel && serverHostConfigured()) UIPanel->openTableScroll();
        if (das && das->needUpdate) {
            // Cleared before the dialog opens, so one request for an update gives one notice.
            das->needUpdate = false;
            if (UIPanel)
                UIPanel->showNotificationDialog(true, T("upgrade_title"), T("upgrade_message"),
                                                T("picture_ok"));
        }
    } else if (target == TableMode::Solo) {
        // A mode change already under way wins: the press is ignored.
        if (waiting) return;
        mode = TableMode::Solo;
        if (das) {
            das->table = "Corvalix";
            das->team = T("Gold");
            const std::string player = das->player ? *das->player : std::string();
            // Names in seat order, the local player at seat 0 and with an empty name if none is
            // known. This has to precede setSoloSeatPictures, which files the pictures by name.
            wholeG->players = {player, T("eP"), T("nP"), T("wP")};
            wholeG->teams = {*das->team, T("Blue")};
        }
        setSoloSeatPictures();
        GoSolo();
    } else {
        // Online or watching: solo play ends; the scene stays in the lobby
        // until the connection opens (wait4Connect).
        if (mode == TableMode::Solo) mode = TableMode::Lobby;
        if (UIPanel) UIPanel->closeTabsPanel();
        GoOnLine(false, target == TableMode::Watch);
    }
    if (UIPanel) UIPanel->setRankBar(std::string(tableModeName(target)));
}

// With no pieces on the table there is nothing to lose, so the game is cancelled without asking.
// Otherwise play is paused and the dialog's answer leads to CancelGame or ContinueGame. targetMode
// and doAbandon are set beforehand because the cancelling steps read them later.
engine::Routine GameController::toggleConnectDialog(TableMode target) {
    if (waiting) co_return;
    doAbandon = false;
    targetMode = target;
    if (!piecesOnTable()) {
        CancelGame();
        co_return;
    }
    StopChrono();
    Continue = false;
    checkIfTableIsComplete();
    co_await engine::wait(WAIT1);

    const bool watching = watchingBehaviour || watchingAnimation;
    std::string question = translate("cancel_question");
    // Leaving counts as abandoning only for a player, not a watcher, in an unfinished online game
    // whose state is above 3. The question mentions the fine only if one applies, but doAbandon is
    // set either way.
    if (!watching && !EndOfGame && isOnline() && das && das->state > 3) {
        doAbandon = true;
        if (applyFine) question = abandonQuestion();
    }
    if (UIPanel) {
        auto T = [this](std::string_view key) { return translate(key); };
        UIPanel->showNotificationDialog(
            true, T("cancel_answer3"), question, T("cancel_answer1"), T("cancel_answer2"),
            [this] { CancelGame(); }, [this] { ContinueGame(); });
        UIPanel->showSettings(false);
        UIPanel->closeScore();
    }
    // Play stays paused while the dialog opens.
    for (int i = 0; i < 3; ++i) {
        co_await engine::wait(WAIT1);
        StopChrono();
        Continue = false;
    }
}

// Tells the server how the table is being left, then starts the clearing up. A watcher bound for
// the lobby sends "pStopWatch"; otherwise an online table gets "pAbandon", after the fine, or
// "pDone". An offline table sends nothing. doCancelGame runs in all these cases and is not
// awaited.
void GameController::CancelGame() {
    if (UIPanel) {
        UIPanel->showNotificationDialog(false);
        UIPanel->showSettings(false);
    }
    Continue = false;
    if ((watchingBehaviour || watchingAnimation) && targetMode == TableMode::Lobby) {
        sendCommand("pStopWatch");
        wait4GCancelled = true;
    } else if (isOnline()) {
        if (doAbandon) {
            chargeAbandonFine();
            sendCommand("pAbandon");
        } else {
            sendCommand("pDone");
        }
    }
    startRoutine(doCancelGame());
}

engine::Routine GameController::doCancelGame() {
    if (UIPanel) UIPanel->HideGameButton();
    // The bets of a cancelled game go back: their stacks are played out.
    if (!playersBets.empty()) startRoutine(playOutEntryBets());
    // Also lets newHand recognise the next round's leader as not yet chosen.
    G->NextPlayer = "none";
    // Kept from before the pieces are deleted, because the player labels below still depend on
    // whether there were any.
    const bool hadTiles = piecesOnTable();
    if (hadTiles) {
        if (UIPanel) UIPanel->writeBannerText(Phrase::key("cancel"));
        if (cancelSound) cancelSound->play();
        co_await deleteAllTiles(true);
        co_await engine::wait(WAIT3);
    }
    for (std::string_view tag : {"Points Team0 Text", "Points Team1 Text", "Points Text"})
        clearTaggedText(engine(), tag);
    turnPointsTextOff();
    for (int seat = 0; seat < 4; ++seat) {
        setHandHalo(seat, false, "green");
        if (UIPanel) {
            UIPanel->setHaloPlayer(seat, false, "green");
            if (hadTiles || inSolo())
                UIPanel->startRoutine(UIPanel->togglePlayerLabel(seat, false, "fin", 0));
        }
    }
    if (UIPanel) UIPanel->clearBottomBarData();
    co_await engine::wait(WAIT0);
    // The connection closes after the pieces and texts are cleared, and toggleMode comes last, so
    // the new mode starts from an empty table.
    closeConnectionForLeave();
    toggleMode(targetMode);
}

// After the end of a game only the points text goes and waiting is cleared. Otherwise the pieces
// are made again, and then an offline round is started here while an online one is asked of the
// server.
engine::Routine GameController::setupNextRound() {
    co_await engine::wait(WAIT1);
    turnPointsTextOff();
    if (!EndOfGame) {
        for (int seat = 0; seat < 4; ++seat) {
            setHandHalo(seat, false, "green");
            if (UIPanel) UIPanel->setHaloPlayer(seat, false, "green");
        }
        // Every piece must exist again before the next deal hands them out.
        co_await newTiles(false);
        if (UIPanel)
            for (int seat = 0; seat < 4; ++seat)
                UIPanel->startRoutine(UIPanel->togglePlayerLabel(seat, false, "fin", 0));
        if (!isOnline()) {
            co_await engine::wait(WAIT3);
            // EndOfGame is read afresh, since it may have changed during the waits above.
            startRoutine(startNewRound(EndOfGame));
        } else {
            // Every online round begins with "pReady"; the server deals.
            das->state = 1;
            roundCoinsSettled = false;
            roundDoubleCoins = 0;
            roundDealt = false;
            awaitingDeal = true;
            localP.reset();
            G->reset(wholeG->dominoes);
            startRoutine(pReady());
        }
    }
    waiting = false;
}

}  // namespace domino
