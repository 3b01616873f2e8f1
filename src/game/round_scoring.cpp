/*
 * Turns a counted round into its outcome and texts, and does the arithmetic of the score list.
 * resolveRound picks the winner, the points and the banner from a tally; its winning team and
 * credited points are what a Loosers entry holds, and pointsOf and pointsOfOthers add such entries
 * up for the score rows and the final totals. The last entry stands for the latest round, so the
 * order of the list matters. The other functions are independent helpers for the clock, the order
 * of counting hands, level colours and the end panel.
 */
#include "game/round_scoring.h"

#include <algorithm>
#include <cstdio>

namespace domino {

// Minutes are not split into hours: 3725 seconds give "62:05". Negative times show as "00:00".
std::string formatTimer(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return buf;
}

int64_t chronoStartTicks(int32_t timer, int32_t level) {
    // The level takes off at most 20: a timer of 30 gives 25 at level 5, and 10 at level 20 and
    // above.
    return static_cast<int64_t>(timer) - std::min<int32_t>(level, 20);
}

// Lists the seats in the order their hands are dropped, and marks which of them are only dropped
// and which one ends the count.
std::vector<DropStep> dropPlan(int winner, bool blocked, bool accOwnPoints,
                               const int (&tilesLeft)[4]) {
    std::vector<DropStep> plan;
    // A winner outside 0 to 3 would spoil the seat arithmetic below, so seat 0 takes its place.
    if (winner < 0 || winner > 3) winner = 0;
    int order[4];
    // A blocked round compares the two teams, so partners follow each other: winner 1 gives 1, 3,
    // 2, 0. Otherwise the order goes round the table: 1, 2, 3, 0.
    if (blocked) {
        order[0] = winner;
        order[1] = (winner + 2) % 4;
        order[2] = (winner + 1) % 4;
        order[3] = (winner + 3) % 4;
    } else {
        for (int i = 0; i < 4; ++i) order[i] = (winner + i) % 4;
    }
    for (int i = 0; i < 4; ++i) {
        const int p = order[i];
        DropStep step;
        step.seat = p;
        // The place in the full order, so it keeps a gap where an empty hand is skipped below.
        step.position = i;
        if (!blocked && !accOwnPoints) {
            // Without accOwnPoints the winning pair's pips score nothing, so both hands are
            // dropped but not counted.
            step.justDrop = (p == winner || p == (winner + 2) % 4);
        } else if (!blocked && tilesLeft[p] == 0) {
            continue;  // an empty hand has nothing to count
        }
        plan.push_back(step);
    }
    // The last counted hand that still holds a piece closes the count.
    for (auto it = plan.rbegin(); it != plan.rend(); ++it) {
        if (!it->justDrop && tilesLeft[it->seat] > 0) {
            it->lastPlayer = true;
            break;
        }
    }
    return plan;
}

// The first team that differs from the local one. If none does, the second entry is used, or an
// empty name when there are fewer than two.
std::string otherTeam(const ScoringTable& table) {
    for (const auto& t : table.teams)
        if (t != table.localTeam) return t;
    return table.teams.size() > 1 ? table.teams[1] : std::string();
}

namespace {

// A seat of -1, as for a tile that was never placed, counts as seat 0 here, while playerOfSeat
// gives an empty name for it.
std::string teamOfSeat(const ScoringTable& table, int seat) {
    const int k = soloTeamOfSeat(seat < 0 ? 0 : seat);
    return k < static_cast<int>(table.teams.size()) ? table.teams[k] : std::string();
}

std::string playerOfSeat(const ScoringTable& table, int seat) {
    return seat >= 0 && seat < static_cast<int>(table.players.size()) ? table.players[seat]
                                                                      : std::string();
}

// "notification_team", two blanks, the team, a blank, "wins"/"loses", a blank,
// and "again." when the outcome repeats the previous round's.
std::string teamMessage(const std::string& team, bool wins, bool again, const Translator& tr) {
    std::string m = tr("notification_team") + "  " + team + " " + tr(wins ? "wins" : "loses") + " ";
    if (again) m += tr("again") + ".";
    return m;
}

}  // namespace

// Decides the winner first, then the points, then the team and points to credit, as each step
// rests on the one before. A blocked round goes by pips; any other already has its winner in the
// tally.
RoundOutcome resolveRound(const RoundTally& tally, const ScoringTable& table,
                          const std::vector<Loosers>& lostRounds, const Translator& tr) {
    RoundOutcome out;
    const Rule& rule = table.rule;
    const std::string other = otherTeam(table);
    const Loosers* previous = lostRounds.empty() ? nullptr : &lostRounds.back();
    if (tally.blocked) {
        // Keeps the seat recorded for the block even if counting gives the round to the other
        // team; only a tie changes it.
        out.winner = tally.winnerSeat;
        if (tally.ourPoints != tally.theirPoints) {
            out.hasWinner = true;
            // The fewer pips win: 12 against 20 is ours and scores 20, or 32 with accOwnPoints.
            out.winnerIsUs = tally.ourPoints < tally.theirPoints;
            // A team won, not a seat, so its first player, at seat 0 or 1, stands for it.
            out.lastWinner = playerOfSeat(table, out.winnerIsUs ? 0 : 1);
            // The banner speaks of the team that closed the line, so it may say "loses" although
            // the other team won the round.
            const std::string blockerTeam = teamOfSeat(table, tally.lastTileSeat);
            const std::string winning = out.winnerIsUs ? table.localTeam : other;
            const bool blockerWon = blockerTeam == winning;
            // If the closing team lost, the outcome repeats when the previous entry went to a team
            // other than it.
            const bool again = previous != nullptr && (blockerWon ? previous->team == blockerTeam
                                                                  : previous->team != blockerTeam);
            out.message = teamMessage(blockerTeam, blockerWon, again, tr);
        } else if (rule.winOnTie) {
            // With equal pips the tile records decide: the team that opened the line wins under
            // firstTeamWins, otherwise the team that placed the last tile.
            const int seat = rule.firstTeamWins ? tally.firstTileSeat : tally.lastTileSeat;
            out.hasWinner = true;
            out.winner = seat;
            out.winnerIsUs = teamOfSeat(table, seat) == table.localTeam;
            out.lastWinner = playerOfSeat(table, seat);
            out.message = tr(rule.firstTeamWins ? "WhyFirstTeamWins" : "WhyLastTeamWins") + ": " +
                          (out.winnerIsUs ? table.localTeam : other) + " ";
        } else {
            out.winner = -1;
            out.winnerIsUs = false;
            // A value of its own rather than null, so leaderQuery can tell a tie from having no
            // last winner.
            out.lastWinner = std::string("----");
            out.message = tr("no_winner");
        }
        if (rule.accOwnPoints) {
            // On a tie without a winner this stays 0, whatever pips were left.
            out.points = out.hasWinner ? tally.ourPoints + tally.theirPoints : 0;
        } else {
            // The losers' pips; a tie nobody wins shows the local team's,
            // though its score entry credits nothing.
            out.points = out.winnerIsUs ? tally.theirPoints : tally.ourPoints;
        }
    } else {
        out.hasWinner = tally.winnerSeat >= 0;
        out.winner = tally.winnerSeat;
        out.winnerIsUs = out.hasWinner && teamOfSeat(table, tally.winnerSeat) == table.localTeam;
        out.lastWinner = playerOfSeat(table, tally.winnerSeat);
        const std::string winning = out.winnerIsUs ? table.localTeam : other;
        const bool again = previous != nullptr && previous->team == winning;
        out.message = teamMessage(winning, true, again, tr);
        out.points = tally.points;
    }
    if (out.hasWinner) {
        out.winningTeam = out.winnerIsUs ? table.localTeam : other;
        out.creditedPoints = out.points;
    } else {
        // The entry needs some team; with 0 points the local one changes neither total.
        out.winningTeam = table.localTeam;
        out.creditedPoints = 0;
    }
    return out;
}

int pointsOf(const std::vector<Loosers>& lostRounds, const std::string& team) {
    int sum = 0;
    for (const auto& e : lostRounds)
        if (e.team == team) sum += e.points;
    return sum;
}

// Takes in every entry pointsOf leaves out for the same team, so the two sums together cover the
// whole list.
int pointsOfOthers(const std::vector<Loosers>& lostRounds, const std::string& team) {
    int sum = 0;
    for (const auto& e : lostRounds)
        if (e.team != team) sum += e.points;
    return sum;
}

// Rebuilds one entry per round from point lists kept by team. Only the length of winners is used,
// as the number of rounds.
std::vector<Loosers> recordedRounds(const TeamPoints& points,
                                    const std::vector<std::string>& winners,
                                    const std::vector<std::string>& elapsed,
                                    const std::string& tieTeam) {
    std::vector<Loosers> rounds;
    for (std::size_t k = 0; k < winners.size(); ++k) {
        // Starts as a tie with 0 points and stays so unless a team has points above 0 at index k.
        // A missing time becomes an empty text.
        Loosers entry(tieTeam, 0, k < elapsed.size() ? elapsed[k] : std::string());
        for (const auto& [team, list] : points)
            if (k < list.size() && list[k] > 0) {
                entry.team = team;
                entry.points = list[k];
            }
        rounds.push_back(std::move(entry));
    }
    return rounds;
}

std::string joinScoreFields(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) row += '|';
        row += fields[i];
    }
    // Spacing is done on the joined row, so it reaches a colon in any field: a duration of "02:15"
    // becomes "02 : 15".
    std::string spaced;
    spaced.reserve(row.size() + 8);
    for (char c : row) {
        if (c == ':')
            spaced += " : ";
        else
            spaced += c;
    }
    return spaced;
}

// The latest round must already be in the list, as its length is the round number. For a third
// round in which the first team made 15, with totals of 40 and 22, the row begins
// "3.-|15|-|40|0|-|22|".
std::string roundScoreRow(const std::vector<Loosers>& lostRounds,
                          const std::vector<std::string>& teams, const NullableString& winner) {
    const std::string first = teams.empty() ? std::string() : teams[0];
    int a0 = 0, a1 = 0;
    std::string duration;
    if (!lostRounds.empty()) {
        const Loosers& last = lostRounds.back();
        (last.team == first ? a0 : a1) = last.points;
        duration = last.ElapsedTime;
    }
    const int t0 = pointsOf(lostRounds, first);
    const int t1 = pointsOfOthers(lostRounds, first);
    return joinScoreFields({std::to_string(lostRounds.size()) + ".-", std::to_string(a0), "-",
                            std::to_string(t0), std::to_string(a1), "-", std::to_string(t1),
                            winner.value_or("----"), duration});
}

FinalTotals finalTotals(const std::vector<Loosers>& lostRounds,
                        const std::vector<std::string>& teams) {
    FinalTotals t;
    const std::string first = teams.empty() ? std::string() : teams[0];
    t.team0 = pointsOf(lostRounds, first);
    t.team1 = pointsOfOthers(lostRounds, first);
    const std::string second = teams.size() > 1 ? teams[1] : std::string();
    // On equal totals the second team is named.
    t.winningTeam = t.team1 >= t.team0 ? second : first;
    return t;
}

std::string finalScoreRow(const FinalTotals& totals, const std::string& duration) {
    // The empty fields keep the nine columns of roundScoreRow, so the totals, name and duration
    // stand under the same headings.
    return joinScoreFields({"Total", "", "", std::to_string(totals.team0), "", "",
                            std::to_string(totals.team1), totals.winningTeam, duration});
}

FinalTexts finalTexts(bool zapato, const std::string& winningTeam, const std::string& localTeam,
                      const Translator& tr) {
    FinalTexts f;
    // The zapato title comes before winner or looser and is the same for both sides; the message
    // below names the winning team in any case.
    if (zapato)
        f.title = tr("zapato");
    else
        f.title = tr(winningTeam == localTeam ? "winner" : "looser");
    f.message =
        tr("notification_team") + " " + winningTeam + " " + tr("wins") + " " + tr("this_game");
    return f;
}

std::string newLevelLine(int32_t level, const Translator& tr) {
    // Begins with a line break, so it can be added straight to the end of another text.
    return "\n" + tr("you_are_now_on") + " " + tr("statistics_level_title") + "  " +
           std::to_string(level);
}

// The limits belong to the upper band: 19 is Gold and 20 is Green. From 50 on the tint is White
// again.
LevelTint levelTint(int32_t level) {
    if (level < 10) return LevelTint::White;
    if (level < 20) return LevelTint::Gold;
    if (level < 30) return LevelTint::Green;
    if (level < 40) return LevelTint::Blue;
    if (level < 50) return LevelTint::Red;
    return LevelTint::White;
}

std::string vegasWatermark(bool localWon, bool zapato) {
    if (localWon) return zapato ? "BigWin" : "Win";
    return zapato ? "Mierda" : "Loose";
}

double vegasPanelLifetime(bool watching, bool localWon, bool socialSignIn) {
    // Watching is tested first, so the result does not matter then. The 50 needs both a local win
    // and the social sign-in.
    if (watching) return 8;
    return localWon && socialSignIn ? 50 : 40;
}

}  // namespace domino
