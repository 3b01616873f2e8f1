// The animation dispatcher of an online or watched table: after every
// message the command dispatcher applied, it plays what the new online
// state number calls for (labels while the table fills, the game's and each
// round's start, the replay of another player's move or pass, the round's
// end with every hand shown, a command the server asked to repeat, a
// watched state), once per state.
#include <algorithm>

#include "net/game_net.h"
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"
#include "ui/ui_controller.h"

namespace domino {

using engine::wait;

namespace {

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

int tileAt(const GameControl& game, const std::string& id) {
    auto it = std::find(game.dominoes.begin(), game.dominoes.end(), id);
    return it == game.dominoes.end() ? -1 : static_cast<int>(it - game.dominoes.begin());
}

}  // namespace

std::vector<int> GameController::tilesNotShown() const {
    std::vector<std::pair<int, int>> missing;
    if (!G->tiles) return {};
    for (std::size_t i = 0; i < G->tiles->size() && i < wholeG->dominoes.size(); ++i) {
        const Tile& t = (*G->tiles)[i];
        TileController* piece = findTile(wholeG->dominoes[i]);
        if (t.placed && piece && !piece->GetPlaced())
            missing.emplace_back(t.place_position, static_cast<int>(i));
    }
    std::sort(missing.begin(), missing.end());
    std::vector<int> out;
    for (const auto& m : missing) out.push_back(m.second);
    return out;
}

bool GameController::returnStrayPieces() {
    if (!G->tiles) return false;
    const std::string local = localPlayerName();
    bool any = false;
    for (std::size_t i = 0; i < G->tiles->size() && i < wholeG->dominoes.size(); ++i) {
        TileController* piece = findTile(wholeG->dominoes[i]);
        if (!piece || !piece->GetPlaced() || (*G->tiles)[i].placed) continue;
        // Only a tile dealt to the local seat this round can be its own
        // move (the table may still show the last round's pieces).
        const auto& dealt = localP.tiles;
        if (std::find(dealt.begin(), dealt.end(), static_cast<int32_t>(i)) == dealt.end()) continue;
        // Placed here, not at the server (a refused or lost move): back to
        // the hand it came from; only the local hand shows real pieces.
        if (GetPlayerNum(piece->GetOwner()) != 0) continue;
        addTile2Player(piece, 0, 28, false);
        any = true;
    }
    if (any) packTiles(local);
    return any;
}

void GameController::showPlacedTiles(const std::vector<int>& tiles) {
    for (int i : tiles) {
        const Tile& rec = (*G->tiles)[i];
        const std::string& id = wholeG->dominoes[i];
        if (rec.who != localPlayerName()) swapTiles(rec.who, id, false);
        TileController* piece = findTile(id);
        if (!piece) continue;
        // The side the neighbour that points at it lies on.
        std::string side = "right";
        for (const Tile& other : *G->tiles) {
            if (!other.placed || other.place_position >= rec.place_position) continue;
            if (other.right_tile == i)
                side = "right";
            else if (other.left_tile == i)
                side = "left";
        }
        piece->swapping = false;
        if (!piece->place_tile(side, rec.who, true, true, &rec) &&
            !piece->place_tile(side == "left" ? "right" : "left", rec.who, true, true, &rec))
            debugLog("place_tile failed");
    }
}

// A round's end as the server sent it: every hand face up, and the winner
// it names ("closed": a blocked round, won by the owner of the last tile).
std::string GameController::showHandsAndNameWinner() {
    if (G->P)
        for (const auto& [name, player] : *G->P)
            for (int32_t t : player.tiles)
                if (t >= 0 && t < static_cast<int32_t>(wholeG->dominoes.size()))
                    swapTiles(name, wholeG->dominoes[t], true);
    std::string winner = G->winners && !G->winners->empty() ? G->winners->back() : std::string();
    if (winner == "closed") {
        G->GameBlocked = true;
        TileController* last = findTile(G->LastTile);
        winner = last ? last->GetOwner() : std::string();
    }
    G->Winner = GetPlayerNum(winner);
    return winner;
}

void GameController::localTeamFirst() {
    auto& teams = wholeG->teams;
    auto mine = std::find(teams.begin(), teams.end(), das->team.value_or(""));
    if (mine != teams.end()) std::rotate(teams.begin(), mine, mine + 1);
}

bool GameController::updatePlayAnimation() {
    if (!G->PrevPlayer) return false;
    const std::string prev = *G->PrevPlayer;
    const std::string last = G->LastTile;
    TileController* piece = findTile(last);
    if (!piece || piece->GetPlaced() || !swapTiles(prev, last, false)) return false;
    const int i = tileAt(*wholeG, last);
    if (i < 0 || !G->tiles || i >= static_cast<int>(G->tiles->size())) return false;
    const Tile& record = (*G->tiles)[i];
    playTile(last, prev, record.left_tile == -1 ? "left" : "right");
    return true;
}

engine::Routine GameController::AnimationDispatcher() {
    if (GetPlayerNum(G->NextPlayer) == 2) co_await wait(WAIT0);
    const int32_t state = das->state;
    if (state == subState) co_return;
    const std::string local = das->player.value_or("");

    switch (state) {
        case 1: {
            if (PlayerLabels.size() > 3) break;
            if (DasController::Instance) DasController::Instance->saveProfile();
            // A table just made is confirmed: its creator invites players.
            if (NewTable && UIPanel) UIPanel->openDoInviteDialog();
            NewTable = false;
            if (UIPanel && UIPanel->IsDoInviteDialogActive)
                UIPanel->updateInviteSeats(seats, local);
            for (std::size_t i = 0; i < wholeG->players.size() && i < 4; ++i) {
                const std::string& name = wholeG->players[i];
                if (contains(PlayerLabels, name)) continue;
                PlayerLabels.push_back(name);
                if (UIPanel)
                    UIPanel->startRoutine(
                        UIPanel->togglePlayerLabel(static_cast<int>(i), true, "ini", 0));
            }
            if (PlayerLabels.size() >= 4) {
                // The table is complete: the game begins.
                if (UIPanel) {
                    UIPanel->showSettings(false);
                    UIPanel->setRules();
                    if (UIPanel->IsDoInviteDialogActive) UIPanel->closeDoInviteDialog();
                }
                if (das->entry_bet > 0) {
                    das->coins_balance -= das->entry_bet;
                    for (int seat = 0; seat < 4; ++seat) startRoutine(entryBet(seat));
                }
                co_await wait(WAIT2);
                writeBannerText(Phrase::key("sbrdmenubar_setting_rules") + " " +
                                das->rules.value_or(""));
                wholeG->GamesCount += 1;
                wholeG->GlobalStartTime = 0;
                startRoutine(newTiles(false));
                co_await wait(WAIT3);
                writeBannerText(Phrase::key("sbrdmenubar_wait_4_hand"));
                // States that came meanwhile (the order, the hand, the
                // round's first state) were played by their own dispatch:
                // taking the current state as played here would skip them.
                if (das->state == state) subState = state;
                co_return;
            }
            das->state = 3;
            break;
        }
        case 2:
            StopChrono();
            if (gameNet && !gameNet->noupdate) sendCommand("gUpdate");
            break;
        case 6: {
            // Back after a dropped connection: the round goes on from the
            // server's state, with the tiles placed meanwhile shown at once.
            // Pieces of this round's deal only: before the deal the table
            // still shows the last round's.
            if (roundDealt) returnStrayPieces();
            const std::vector<int> missing = tilesNotShown();
            // Another player's last move is left to the replay below. A move
            // of the local seat that the table does not show is one the
            // server made for it (its turn clock): no replay follows for the
            // local seat, so it is shown at once.
            const bool onlyTheLast = missing.size() == 1 && G->TileCount > 0 &&
                                     wholeG->dominoes[missing[0]] == G->LastTile &&
                                     (*G->tiles)[missing[0]].who != local;
            // A round not dealt yet is dealt first, even when its first
            // state already holds tiles (its leader moved before the table
            // took the deal in).
            const bool undealt = subState <= 5 && !roundDealt;
            if (!undealt && !missing.empty() && !(subState == 7 && onlyTheLast) &&
                (subState > 5 || G->TileCount > 0)) {
                localTeamFirst();
                showPlacedTiles(missing);
                subState = das->state;
                startRoutine(highlightNextPlayer());
                co_return;
            }
            if (subState <= 5 && roundDealt) {
                // The state again after a reconnection, as the table shows
                // it: the round goes on.
                localTeamFirst();
                subState = das->state;
                startRoutine(highlightNextPlayer());
                co_return;
            }
            if (subState <= 5) {
                // The round's first update: deal and open the round. The
                // scoring reads the first team as seat 0's, as at a solo table.
                // The next state waits for the deal.
                roundDealt = true;
                Continue = false;
                localTeamFirst();
                co_await wait(WAIT1);
                turnBannerTextOff();
                startRoutine(startNewRound(false));
                G->VerticalGame = GetPlayerNum(G->NextPlayer) % 2 == 0;
                if (wholeG->RoundsCount <= 0) {
                    startRoutine(ResetScore());
                    if (UIPanel) {
                        UIPanel->setRules();
                        UIPanel->disableRulesChange();
                    }
                    for (const auto& [key, p] : pBoard.players) {
                        (void)key;
                        const auto& players = wholeG->players;
                        auto at = std::find(players.begin(), players.end(), p.name.value_or(""));
                        if (at == players.end() || at - players.begin() >= 4) continue;
                        timers[at - players.begin()] =
                            wholeG->Timer - std::min(p.current_level, 20);
                    }
                }
                co_await wait(WAIT1);
                if (G->TileCount > 0) {
                    // The tiles placed before the deal, once the hands are
                    // dealt (the round's start deals after its own wait).
                    co_await wait(WAIT1);
                    localTeamFirst();
                    showPlacedTiles(tilesNotShown());
                    subState = das->state;
                    startRoutine(highlightNextPlayer());
                    co_return;
                }
            }
            bool replayed = false;
            if (G->TileCount > 0 || G->NextPlayer != local) {
                if (subState == 7 && G->TileCount > 0 && G->PrevPlayer != local) {
                    const int i = tileAt(*wholeG, G->LastTile);
                    if (i >= 0 && G->tiles && i < static_cast<int>(G->tiles->size()) &&
                        (*G->tiles)[i].placed) {
                        playersChrono("start");
                        if (gameNet) gameNet->replayStarted();
                        if ((*G->tiles)[i].who != G->PrevPlayer) {
                            startRoutine(updatePassAnimation(false));
                            replayed = true;
                        } else {
                            replayed = updatePlayAnimation();
                        }
                    }
                } else if (G->TileCount == 0 && G->NextPlayer != local && G->NextPlayer != "none") {
                    playersChrono("start");
                }
            }
            // The local seat's turn in a state that shows nothing new (the
            // server's answer to a refused move or pass): no replay opens
            // it, so it is opened here, and the seat decides again.
            if (!replayed && G->TileCount > 0 && G->NextPlayer == local && roundDealt)
                startRoutine(highlightNextPlayer());
            subState = das->state;
            co_return;
        }
        case 8: {
            playersChrono("stop");
            roundDealt = false;
            settleOnlineRoundCoins();
            showHandsAndNameWinner();
            if (CheckEndOfRound()) startRoutine(showEndOfRound());
            break;
        }
        case 30:
            startRoutine(SendNextCmd(nextCmd));
            break;
        case 40:
            das->state = 41;
            if (watchingAnimation) {
                watchingAnimation = false;
                const int i = tileAt(*wholeG, G->FirstTile);
                if (i >= 0 && G->tiles && i < static_cast<int>(G->tiles->size()))
                    G->VerticalGame = GetPlayerNum((*G->tiles)[i].who) % 2 == 0;
                turnBannerTextOff();
                if (gameNet) gameNet->replayStarted();
                startRoutine(
                    playWatcher(oldG ? oldG->TileCount : 0, oldG ? oldG->LastTile : std::string()));
                oldG = std::make_unique<RoundControl>(*G);
            }
            break;
        default:
            break;
    }
    subState = das->state;
}

}  // namespace domino
