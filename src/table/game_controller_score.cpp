// The end of a round and of a game: the end check, settling a counted round,
// the running score, the score rows and the game's end.
#include <cmath>

#include "game/round_rules.h"
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "profile/phrase.h"
#include "rewards/solo_rewards.h"
#include "table/game_controller.h"
#include "table/table_observer.h"
#include "table/tile_controller.h"

namespace domino {

using engine::wait;

std::string GameController::teamNameOfSeat(int seat) const {
    if (seat < 0 || seat >= static_cast<int>(wholeG->players.size())) return {};
    const int k = GetTeam(wholeG->players[seat]);
    return k >= 0 && k < static_cast<int>(wholeG->teams.size()) ? wholeG->teams[k] : std::string();
}

int GameController::ownerSeatOf(const std::string& tileId) const {
    TileController* piece = findTile(tileId);
    return piece ? GetPlayerNum(piece->GetOwner()) : -1;
}

bool GameController::CheckEndOfRound() {
    int placedBy[4] = {0, 0, 0, 0};
    bool openValueShown = false;
    for (const auto& id : wholeG->dominoes) {
        TileController* piece = findTile(id);
        if (!piece) continue;
        if (piece->GetPlaced()) {
            const int s = GetPlayerNum(piece->GetOwner());
            if (s >= 0 && s < 4) placedBy[s] += 1;
        } else if (piece->GetLValue() == G->LValue || piece->GetRValue() == G->LValue) {
            openValueShown = true;
        }
    }
    std::array<int, kSeatCount> tilesLeft{};
    for (int s = 0; s < kSeatCount; ++s) tilesLeft[s] = kHandSize - placedBy[s];
    // Online the server decides who a blocked round is credited to: the
    // dispatcher's Winner then stands for the seat to move, which each
    // device may still see differently.
    const int toMove = online() && G->Winner >= 0 ? G->Winner : GetPlayerNum(G->NextPlayer);
    const RoundEnd end = roundEnd(*G, tilesLeft, openValueShown, toMove);
    RoundTable table = roundTable();
    markRoundOver(table, end, end.over && teamNameOfSeat(end.seat) == localTeamName());
    if (!end.over) return false;
    Continue = false;
    return true;
}

engine::Routine GameController::showEndOfRound() {
    co_await wait(WAIT1);
    writeBannerText(Phrase::key(G->GameBlocked ? "closed" : "winner") + ": " +
                    playerName(GetPlayer(G->Winner), das->player.value_or("")));
    if (endingSound) endingSound->play();
    toggleBottomBarData(false, false);
    for (int s = 0; s < 4; ++s) setPlayerHalo(s, false, "green");
    SetNextPlayer("none");
    turnOffPrevPlayer();
    markLastPlayed(nullptr);
    turnOnWinnerHalo();
    for (const auto& id : wholeG->dominoes) {
        TileController* piece = findTile(id);
        if (piece && !piece->GetPlaced()) setPieceTrigger(piece, false);
    }
    startRoutine(dropTiles());
}

engine::Routine GameController::settleRoundRoutine() {
    startRoutine(turnPartialPointsTextOff());
    // The count was shown tile by tile; the pieces tell who opened and who closed.
    RoundTally tally;
    tally.blocked = G->GameBlocked;
    tally.winnerSeat = G->Winner;
    tally.points = G->Points;
    tally.ourPoints = G->OurPoints;
    tally.theirPoints = G->TheirPoints;
    tally.firstTileSeat = ownerSeatOf(G->FirstTile);
    tally.lastTileSeat = ownerSeatOf(G->LastTile);
    std::string duration;
    if (online()) {
        duration = G->elapsed_time->empty() ? std::string() : G->elapsed_time->back();
    } else {
        duration = formatTimer(static_cast<int64_t>(std::floor(now() - G->StartTime)));
    }
    RoundTable rules = roundTable();
    const ScoringTable table{currentRule(), wholeG->players, wholeG->teams, localTeamName()};
    const std::vector<Loosers> lostBefore = *G->LostRounds;
    RoundOutcome out = settleRound(rules, tally, localTeamName(), duration,
                                   [this](std::string_view k) { return translate(k); });
    if (watchingBehaviour) takeRecordedRound(out);
    // The message is composed again in the language of the moment: the
    // names of the round's teams read as that language writes them.
    writeBannerText(Phrase::made([tally, table, lostBefore](const LangController& lang) {
        ScoringTable local = table;
        for (std::string& team : local.teams) team = localName(team, lang);
        local.localTeam = localName(local.localTeam, lang);
        std::vector<Loosers> rounds = lostBefore;
        for (Loosers& round : rounds) round.team = localName(round.team, lang);
        return resolveRound(tally, local, rounds,
                            [&lang](std::string_view k) { return lang.Translate(k); })
            .message;
    }));
    setTaggedText("Sum Text", std::to_string(G->Points));

    if (out.hasWinner) {
        if (G->GameBlocked) {
            const int first = G->WinnerIsUs ? 0 : 1;
            setPlayerHalo(first, true, "gold");
            setPlayerHalo(first + 2, true, "gold");
        } else {
            setPlayerHalo(G->Winner, true, "gold");
        }
        if (out.winningTeam == localTeamName() && tally.lastTileSeat == 0) {
            startRoutine(RewardRoundWinner());
            co_await wait(WAIT3);
        }
    }

    // The game's score and its end.
    if (das->ads_enabled > 1) offerVideoAd(false);
    startRoutine(UpdateScore(G->LastWinner));
    const std::string local = localTeamName();
    const GameResult result = gameResult(*G->LostRounds, local, GetMaxPoints(), G->WinnerIsUs);
    const int p0 = result.ours;
    const int p1 = result.theirs;
    if (observer) {
        const FinalTotals t = finalTotals(*G->LostRounds, wholeG->teams);
        // A tie nobody wins credits no team.
        observer->onRound(G->Winner, G->LastWinner.value_or("----"), G->GameBlocked, G->Points,
                          out.hasWinner ? out.winningTeam : std::string(), t.team0, t.team1);
    }
    if (!result.over) {
        startRoutine(EmulateGameButton());
        co_await wait(WAIT1);
        openScorePanel();
        co_return;
    }
    EndOfGame = true;
    gameEndedAt = now();
    const std::string other = otherTeam(table);
    if (!online() && !watchingBehaviour) {
        // Stored as the server's lists are, with the points charged against
        // each team (without negative points a team is charged what the
        // other scored), so the games tab reads solo and online entries
        // alike and shows each total under its own team. The time is the
        // whole game's.
        const bool charged = !wholeG->useNegativePoints;
        const auto gameSeconds =
            static_cast<int64_t>(std::floor(gameEndedAt - wholeG->GlobalStartTime));
        wholeG->global_score.emplace_back(
            GetGameRules(), GetMaxPoints(), wholeG->RoundsCount, out.winnerIsUs ? local : other,
            local, other, charged ? p1 : p0, charged ? p0 : p1, formatTimer(gameSeconds));
    }
    const bool zapato = result.zapato;
    if (G->WinnerIsUs) {
        startRoutine(RewardGameWinner(zapato));
        co_await wait(WAIT1);
    } else {
        if (zapato && inSolo())
            das->offline_coins_balance += soloZapatoLoss(wholeG->rewardSystem, true);
        emitGameOver(zapato);
    }
    startRoutine(UpdateFinalScore(zapato));
    // The game-over panel shows the final score; the tabs stay closed so the
    // offer of the next game is in sight, and the score button opens them.
    populateGlobalScore();
}

void GameController::emitGameOver(bool zapato) {
    if (!observer) return;
    const FinalTotals t = finalTotals(*G->LostRounds, wholeG->teams);
    observer->onGameOver(t.winningTeam, zapato, t.team0, t.team1);
}

engine::Routine GameController::UpdateScore(NullableString winner) {
    co_await wait(WAIT1);
    addRowToScore("Score", roundScoreRow(*G->LostRounds, wholeG->teams, winner));
}

engine::Routine GameController::UpdateFinalScore(bool zapato) {
    const FinalTotals totals = finalTotals(*G->LostRounds, wholeG->teams);
    if (!watchingBehaviour) takeScreenShot();
    co_await wait(WAIT1);
    turnBannerTextOff();
    // The last round's counting leaves nothing behind on the table.
    clearPointTexts();
    const std::string local = localTeamName();
    const bool localWon = totals.winningTeam == local;
    // The winners named as the score tabs name them (a colour team in the
    // table's language).
    const LangController& lang = LangController::Instance();
    FinalTexts texts =
        finalTexts(zapato, localName(totals.winningTeam, lang), localName(local, lang),
                   [this](std::string_view k) { return translate(k); });
    if (localWon && das->current_level > rememberedLevel) {
        rememberedLevel = das->current_level;
        if (DasController::Instance) DasController::Instance->saveProfile();
        texts.message +=
            newLevelLine(das->current_level, [this](std::string_view k) { return translate(k); });
        tintBackground(levelTint(das->current_level));
    }
    startRoutine(toggleVegasPanel(zapato, texts.title, texts.message, totals.winningTeam));
    if (!zapato && winnerSound) winnerSound->play();
    // The game's time as its entry in the games tab has it.
    const auto gameSeconds =
        static_cast<int64_t>(std::floor(gameEndedAt - wholeG->GlobalStartTime));
    addRowToScore("Total", finalScoreRow(totals, formatTimer(gameSeconds)));
    if (das->ads_enabled == 1 || (das->ads_enabled > 1 && online() && !watchingBehaviour)) {
        // The video advertisement continues to the next game when it closes;
        // without an advertising package the offer goes straight on.
        if (!offerVideoAd(zapato)) continueToNextGame();
    } else {
        continueToNextGame();
    }
}

}  // namespace domino
