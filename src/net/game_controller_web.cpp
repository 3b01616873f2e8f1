// The table driver's use of the web API: the board, and the player's own
// wallet and rank read back from it after a game.
#include "net/game_web.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

void GameController::LoadPBoardData(std::function<void()> callback) {
    GameWeb* web = GameWeb::Instance();
    if (!web || !das) return;
    if (!webGuard) webGuard = std::make_shared<WebGuard>();
    web->LoadPBoardData(*das, webGuard->wrap([this, callback = std::move(callback)] {
        // The ranking lists the board's best players.
        if (UIPanel) UIPanel->populateRankingPrefab();
        if (callback) callback();
    }));
}

void GameController::loadBoardWith(const std::string& tid, std::function<void()> callback) {
    if (!das) return;
    if (tickets) {
        tickets->loadBoardFor(*das, tid, [this, callback](const pBoardData& board) {
            pBoard = board;
            if (callback) callback();
        });
        return;
    }
    GameWeb* web = GameWeb::Instance();
    if (!web) {
        pBoard = pBoardData{};
        if (callback) callback();
        return;
    }
    if (!webGuard) webGuard = std::make_shared<WebGuard>();
    web->LoadPBoardFor(*das, tid, webGuard->wrap([this, callback](bool ok) {
        GameWeb* w = GameWeb::Instance();
        pBoard = ok && w ? w->pBoard : pBoardData{};
        if (callback) callback();
    }));
}

engine::Routine GameController::retrieveOwnRewards(bool trytwice) {
    if (!trytwice) {
        co_await engine::wait(WAIT3);
        co_await engine::wait(WAIT1);
    }
    if (tickets) {
        // A table with its own ticket source reads the board through it.
        tickets->loadBoard(*das, [this, trytwice](const pBoardData& board) {
            pBoard = board;
            takeOwnRewards(trytwice, pBoard);
        });
        co_return;
    }
    LoadPBoardData([this, trytwice] {
        if (GameWeb* web = GameWeb::Instance()) takeOwnRewards(trytwice, web->pBoard);
    });
}

void GameController::takeOwnRewards(bool trytwice, const pBoardData& board) {
    if (!das || !das->ddupit) return;
    const playerData* own = nullptr;
    for (const auto& [key, p] : board.players) {
        (void)key;
        if (p.ddupit == das->ddupit) own = &p;
    }
    if (!own) return;
    auto save = [] {
        if (DasController::Instance) DasController::Instance->saveProfile();
    };
    // The server's balance counts only when it is higher: coins won here
    // and not yet booked there are not lost.
    if (own->coins_balance > das->coins_balance) {
        das->coins_balance = own->coins_balance;
        save();
        refreshProfilePanel();
    }
    if (das->coins_balance <= 0 && debug)
        engine::logDebug(das->player.value_or("") + ":: the online wallet is empty");
    if (own->position >= das->position) {
        das->current_level = own->current_level;
        das->global_rank = own->global_rank;
        das->position = own->position;
        das->experience_points = own->experience_points;
        save();
        refreshProfilePanel();
        if (UIPanel) UIPanel->updateRankBar("Avatar");
    } else if (trytwice) {
        // The server may not have ranked the last game yet: once more, later.
        startRoutine(retrieveOwnRewards(false));
    }
}

}  // namespace domino
