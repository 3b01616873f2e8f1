// Switching the table scene between its modes, and leaving a table. The
// lobby and solo play run here in full; joining, watching and leaving an
// online table are marked where the online work takes over.
#include "table/game_controller.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

void clearTaggedText(engine::Engine& e, std::string_view tag) {
    if (auto* o = e.findWithTag(tag))
        if (auto* t = o->getComponent<engine::Text>()) t->text = "";
}

}  // namespace

void GameController::toggleMode(const std::string& mode) {
    tocayo = false;
    auto T = [this](std::string_view key) {
        return Lang ? Lang->Translate(key) : std::string(LangController::missingTextString);
    };

    if (mode == "lobby") {
        waiting = true;
        if (UIPanel) UIPanel->closeTabsPanel();
        lobbyMode = true;
        soloMode = false;
        if (das) {
            das->team = T("Gold");
            wholeG->teams = {*das->team, T("Blue")};
            das->table = das->oldTable;
            das->utidt = "";
            das->entry_bet = 0;
        }
        GoOffLine();
        // The rewards kept for the player and the table list come from the
        // web API, with the online work.
        waiting = false;
        if (das && das->needUpdate) {
            das->needUpdate = false;
            if (UIPanel)
                UIPanel->showNotificationDialog(true, T("upgrade_title"), T("upgrade_message"),
                                                T("picture_ok"));
        }
    } else if (mode == "solo") {
        // A mode change already under way wins: the press is ignored.
        if (waiting) return;
        lobbyMode = false;
        soloMode = true;
        if (das) {
            das->table = "Corvalix";
            das->team = T("Gold");
            const std::string player = das->player ? *das->player : std::string();
            wholeG->players = {player, T("eP"), T("nP"), T("wP")};
            wholeG->teams = {*das->team, T("Blue")};
        }
        setSoloSeatPictures();
        GoSolo();
    } else {
        // "online" and "watch" connect to the game server: the online work.
        debugLog("mode not available yet: " + mode);
        return;
    }
    if (UIPanel) UIPanel->setRankBar(mode);
}

engine::Routine GameController::toggleConnectDialog(std::string mode) {
    if (waiting) co_return;
    doAbandon = false;
    targetMode = mode;
    if (!piecesOnTable()) {
        CancelGame();
        co_return;
    }
    StopChrono();
    Continue = false;
    // Whether the table is full (the abandon fine) is asked of the web API
    // at an online table.
    co_await engine::wait(WAIT1);

    if (UIPanel) {
        auto T = [this](std::string_view key) { return Lang->Translate(key); };
        UIPanel->showNotificationDialog(
            true, T("cancel_answer3"), T("cancel_question"), T("cancel_answer1"),
            T("cancel_answer2"), [this] { CancelGame(); }, [this] { ContinueGame(); });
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

void GameController::CancelGame() {
    if (UIPanel) {
        UIPanel->showNotificationDialog(false);
        UIPanel->showSettings(false);
    }
    Continue = false;
    // Leaving a watched or an online table tells the server first (the
    // online work); the entry-bet markers go with the coins of online play.
    startRoutine(doCancelGame());
}

engine::Routine GameController::doCancelGame() {
    if (UIPanel) UIPanel->HideGameButton();
    G->NextPlayer = "none";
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
            if (hadTiles || soloMode)
                UIPanel->startRoutine(UIPanel->togglePlayerLabel(seat, false, "fin", 0));
        }
    }
    if (UIPanel) UIPanel->clearBottomBarData();
    co_await engine::wait(WAIT0);
    // A server connection is closed here by the online work.
    toggleMode(targetMode);
}

void GameController::GoOffLine() {
    wholeG->recvQueue.clear();
    if (UIPanel) UIPanel->showNotificationDialog(false);
    doGameReset();
    EndOfGame = true;
    watchingAnimation = false;
    watchingBehaviour = false;
    if (UIPanel) UIPanel->setLED("offline");
    if (das) das->online = false;
    wholeG->WithChrono = true;

    // The player's own rules come back after a table that imposed its own.
    if (das) {
        das->rules = das->oldRules;
        if (das->oldCustomRules) {
            das->customRules = das->oldCustomRules;
            if (UIPanel) UIPanel->saveProfile();
            wholeG->Rules.set("CUSTOM", *das->customRules);
            if (UIPanel) UIPanel->updateRankBar("Rules");
        }
    }
    if (UIPanel) {
        UIPanel->setRules();
        UIPanel->enableRulesChange();
    }
}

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
            startRoutine(startNewRound(EndOfGame));
        }
        // At an online table the next round begins with "pReady": the online work.
    }
    waiting = false;
}

}  // namespace domino
