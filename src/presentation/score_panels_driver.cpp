// The round driver's routines behind the score tabs: emptying the lists and
// rebuilding them from the round record or from the finished games.
#include "table/game_controller.h"
#include "presentation/score_panels_format.h"
#include "profile/lang_controller.h"
#include "ui/ui_controller.h"

namespace domino {

engine::Routine GameController::ResetScore() {
    if (UIPanel) {
        UIPanel->delRowToScore("Total");
        UIPanel->clearScoreList(false);
        UIPanel->updateScoreButton();
    }
    co_await engine::wait(WAIT1);
}

engine::Routine GameController::ResetGlobalScore() {
    if (UIPanel) {
        UIPanel->delRowToGlobalScore("Subtitle");
        UIPanel->clearScoreList(true);
    }
    co_await engine::wait(WAIT1);
}

engine::Routine GameController::PopulateScore() {
    G->LostRounds = std::make_shared<std::vector<Loosers>>();
    const bool negative = wholeG->useNegativePoints;
    // The lists come from the server's round state, where any may be absent.
    const auto elapsed = G->elapsed_time;
    const auto points = G->points ? G->points : std::make_shared<TeamPoints>();
    const auto winners = G->winners;
    const std::size_t rounds = elapsed ? elapsed->size() : 0;
    for (std::size_t r = 0; r < rounds; ++r) {
        G->LostRounds->push_back(score::roundEntryFromPoints(*points, r, negative, (*elapsed)[r]));
        NullableString winner;
        if (winners && r < winners->size()) winner = (*winners)[r];
        // The row of this round is written before the next round's entry is
        // added: it takes its number and points from the last entry.
        co_await UpdateScore(winner);
        co_await engine::wait(WAIT1);
    }
}

engine::Routine GameController::PopulateGlobalScore() {
    startRoutine(ResetGlobalScore());
    const auto& teams = wholeG->teams;
    if (UIPanel && Lang && teams.size() == 2)
        UIPanel->addRowToGlobalScore(score::gamesHeading(*Lang, teams[0], teams[1]), "Subtitle");
    co_await engine::wait(WAIT1);
    if (UIPanel) {
        int i = 1;
        for (const GlobalScoreEntry& entry : wholeG->global_score)
            UIPanel->addRowToGlobalScore(score::gameRow(i++, entry, wholeG->useNegativePoints),
                                         "Score");
    }
    co_await engine::wait(WAIT1);
}

}  // namespace domino
