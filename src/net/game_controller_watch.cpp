// Watch mode: the client follows another table's game without a seat. It
// waits for the first snapshot ("gUpdateW") naming four players, lays out
// four face-down hands, and replays on its own table every tile placed
// between two snapshots, with the passes between them, in place order. Each
// seat's real tiles are only known once the server reveals every hand at the
// round's end. The view is turned by 45 degrees so that no seat looks like
// the watcher's own.
#include <algorithm>

#include "net/game_net.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "presentation/pan_zoom.h"
#include "profile/client_config.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"
#include "ui/ui_controller.h"

namespace domino {

using engine::wait;

namespace {

// The table mat's centre, about which the logo and the labels turn.
constexpr const char* kTableMat = "/ClassicRoundTable1/TableMat";
constexpr const char* kTableLogo = "/ClassicRoundTable1/TableMat/TableLogo";
constexpr const char* kLabelNames[4] = {"localPLabel", "ePLabel", "nPLabel", "wPLabel"};

// Every seat of the watched table is taken: the server's order names a
// player at each of the four (a free seat is an empty name).
bool fourSeated(const std::vector<std::string>& players) {
    return players.size() == 4 && std::none_of(players.begin(), players.end(), [](const auto& p) {
               return p.empty() || p == "none";
           });
}

bool holdsAnyTile(const RoundControl& r) {
    if (!r.P) return false;
    for (const auto& [name, player] : *r.P) {
        (void)name;
        if (!player.tiles.empty()) return true;
    }
    return false;
}

}  // namespace

engine::Routine GameController::wait4G(bool firstTime) {
    while (!wait4GCancelled) {
        watchingAnimation = true;
        if (isOnline() && fourSeated(wholeG->players)) {
            watchingAnimation = false;
            startRoutine(setupWatchRound(firstTime));
            co_return;
        }
        co_await wait(WAIT1);
    }
}

engine::Routine GameController::setupWatchRound(bool firstTime) {
    waiting = true;
    co_await wait(WAIT1);
    watchingBehaviour = true;
    wait4GCancelled = false;
    if (firstTime) {
        if (UIPanel) {
            UIPanel->setRules();
            UIPanel->disableRulesChange();
        }
        writeBannerText(Phrase::key("sbrdmenubar_setting_rules") + " " + das->rules.value_or(""));
        co_await setWatchModeUI(firstTime);
    }
    co_await wait(WAIT1);
    // The last round's count leaves nothing behind.
    clearPointTexts();
    writeBannerText(
        Phrase::key(EndOfGame ? "sbrdmenubar_wait_4_hand" : "sbrdmenubar_wait_4_hand_round"));
    // A watched round is under way again: the score entry counts its rounds
    // (a game that ended stays ended only until the next round is set up).
    EndOfGame = false;
    co_await wait(WAIT2);
    animCounter = 0;
    wholeG->WithChrono = false;
    Continue = false;
    oldG = std::make_unique<RoundControl>(wholeG->dominoes);
    // The table set up shows no tile, and the round record agrees: a state
    // taken before (the round that was under way or just over when the
    // watcher came) would make the next round's start, which has no tile,
    // fail its check against it. The game's record (winners, points) stays.
    G->reset(wholeG->dominoes);
    for (int seat = 0; seat < 4; ++seat) setPlayerHalo(seat, false, "green");
    co_await newTiles(true);
    wholeG->tileAssignment.clear();
    for (int i = 0; i < 28; ++i) wholeG->tileAssignment.push_back(i);
    for (int seat = 0; seat < 4; ++seat) togglePlayerLabel(seat, "fin");
    co_await wait(WAIT1);
    for (int seat = 0; seat < 4; ++seat) newHand(seat, true);

    co_await wait(WAIT1);
    // Snapshots that came during the set-up are dropped: the next one
    // holds all they held.
    wholeG->recvQueue.clear();
    watchedLine.clear();
    watchedPasses = 0;
    watchingAnimation = true;
    waiting = false;
}

engine::Routine GameController::playWatcher(int32_t heldCount, std::string heldLast) {
    const bool game_in_development = piecesOnTable();
    if (!game_in_development || inLobby() || !watchingBehaviour) co_return;
    const std::vector<std::string>& dominoes = wholeG->dominoes;
    if (!G->tiles) co_return;
    const TileList& tiles = *G->tiles;
    const int held = heldCount;
    if (G->TileCount == held || (held > 0 && G->LastTile == heldLast)) {
        watchingAnimation = true;
        co_return;
    }
    // The tiles placed since the last snapshot, in place order.
    std::vector<int> pendingTiles;
    for (int at = held + 1; at <= G->TileCount; ++at)
        for (std::size_t i = 0; i < tiles.size() && i < dominoes.size(); ++i)
            if (tiles[i].placed && tiles[i].place_position == at)
                pendingTiles.push_back(static_cast<int>(i));
    // The tiles of the snapshot are the watched round's from here on; the
    // pieces lag behind until they are replayed.
    for (int i : pendingTiles) {
        if (!watchingBehaviour) break;
        if (inLobby()) continue;
        const Tile& tile = tiles[i];
        int max = 0;
        if (tile.place_position == 1) {
            G->NextPlayer = tile.who;
            G->PrevPlayer = tile.who;
            const std::string name = tile.who;
            if (das->language.value_or("en") == "en")
                writeBannerText(Phrase::name(name) + " " + Phrase::key("gamestart_next"));
            else
                writeBannerText(Phrase::key("gamestart_next") + " " + name);
            startRoutine(highlightNextPlayer());
            wholeG->RoundsCount = G->winners ? static_cast<int32_t>(G->winners->size()) : 0;
            watchedRoundStart = wholeG->RoundsCount;
            wholeG->GamesCount = static_cast<int32_t>(wholeG->global_winners.size());
            co_await ResetScore();
            fillRecordedScore();
            co_await wait(WAIT1);
            populateGlobalScore();
            co_await wait(WAIT1);
        } else {
            turnBannerTextOff();
            // The passes between the previous tile and this one.
            while (G->NextPlayer != tile.who && watchingBehaviour && max < 3) {
                ++watchedPasses;
                const std::string passer = G->NextPlayer;
                co_await updatePassAnimation(GetPlayerNum(passer) == 0);
                ++max;
                co_await wait(WAIT3);
                if (G->NextPlayer == passer) break;  // the turn did not move on
            }
        }
        if (!swapTiles(tile.who, dominoes[i], false)) continue;
        showPlacedTiles({i});
        watchedLine.push_back(dominoes[i]);
        // The placed piece's turn end moves the turn on (tileTurnOffPrevPlayer).
        G->PrevPlayer = tile.who;
        co_await wait(WAIT3);
    }
    co_await wait(WAIT1);
    if (!watchingBehaviour) co_return;
    // The round is over when the server names its winner; its record, not
    // the pieces, says who won and what it scored.
    const bool named = G->winners && static_cast<int32_t>(G->winners->size()) > watchedRoundStart;
    if (named) {
        CheckEndOfRound();
        Continue = false;
        G->LastWinner = showHandsAndNameWinner();
        startRoutine(showEndOfRound());
        co_return;
    }
    if (holdsAnyTile(*G)) {
        // A hand of a seat while its round is running: never shown.
        ++handsSeenEarly;
        engine::log(engine::LogLevel::Warning, "a watched snapshot held hands before the end");
    }
    watchingAnimation = true;
}

std::vector<Loosers> GameController::recordedScore() const {
    if (!G->winners || !G->points) return {};
    return recordedRounds(*G->points, *G->winners,
                          G->elapsed_time ? *G->elapsed_time : std::vector<std::string>{},
                          localTeamName());
}

void GameController::fillRecordedScore() {
    if (!G->winners || !G->points) return;
    const std::vector<std::string>& winners = *G->winners;
    const std::vector<Loosers> rounds = recordedScore();
    G->LostRounds = std::make_shared<std::vector<Loosers>>();
    for (std::size_t k = 0; k < rounds.size(); ++k) {
        G->LostRounds->push_back(rounds[k]);
        const NullableString winner =
            winners[k] == "closed" ? NullableString() : NullableString(winners[k]);
        addRowToScore("Score", roundScoreRow(*G->LostRounds, wholeG->teams, winner));
    }
    if (UIPanel) UIPanel->updateScoreButton();
}

void GameController::takeRecordedRound(RoundOutcome& out) {
    if (!G->winners || G->winners->empty() || !G->points || !G->LostRounds) return;
    const std::vector<Loosers> rounds = recordedScore();
    *G->LostRounds = rounds;
    const Loosers& last = rounds.back();
    const std::string& winner = G->winners->back();
    out.winningTeam = last.team;
    out.creditedPoints = out.points = G->Points = last.points;
    out.hasWinner = winner != "closed" || last.points > 0;
    out.winnerIsUs = G->WinnerIsUs = out.hasWinner && last.team == localTeamName();
    if (winner != "closed") {
        out.winner = G->Winner = GetPlayerNum(winner);
        out.lastWinner = G->LastWinner = winner;
    }
}

engine::Routine GameController::setWatchModeUI(bool start) {
    resetCamera();
    if (camctrl) camctrl->watchMode();
    if (start) {
        engine::GameObject* mat = engine().find(kTableMat);
        const engine::Vec3 centre = mat ? mat->transform().position() : engine::Vec3{};
        if (engine::GameObject* logo = engine().find(kTableLogo))
            logo->transform().rotateAround(centre, {0, 1, 0}, -45);
        for (int seat = 0; seat < 4; ++seat) togglePlayerLabel(seat, "ini");
        for (const char* label : kLabelNames)
            if (engine::GameObject* o = engine().find(std::string("/Canvas/") + label))
                o->transform().rotateAround(centre, {0, 1, 0}, -22.5f);
        watchViewTurned = true;
    }
    co_await wait(WAIT0);
}

void GameController::setNoWatchModeUI(bool watchmode) {
    resetCamera();
    if (!watchmode || !watchViewTurned) return;
    engine::GameObject* mat = engine().find(kTableMat);
    const engine::Vec3 centre = mat ? mat->transform().position() : engine::Vec3{};
    if (engine::GameObject* logo = engine().find(kTableLogo))
        logo->transform().rotateAround(centre, {0, 1, 0}, 45);
    for (const char* label : kLabelNames)
        if (engine::GameObject* o = engine().find(std::string("/Canvas/") + label))
            o->transform().rotateAround(centre, {0, 1, 0}, 22.5f);
    watchViewTurned = false;
}

}  // namespace domino
