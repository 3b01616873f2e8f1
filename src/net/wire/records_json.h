#pragma once
// The JSON form of the records that travel inside a game-server message: the
// round's Tile and Player, the rule set, the reward amounts and standing, a
// player's statistics, an invitation and a finished game's score line.
// toWire(record) writes every member in this order; fromWire(json, record)
// reads tolerantly (see wire_json.h).
#include "game/records.h"
#include "game/rules.h"
#include "net/wire/wire_json.h"

namespace domino {

DOMINO_WIRE_RECORD(Tile, id, left_value, right_value, left_tile, right_tile, placed, who,
                   place_position)
DOMINO_WIRE_RECORD(Player, id, tiles_left, tiles)
DOMINO_WIRE_RECORD(Rule, maxPoints, accOwnPoints, force66OnFirstMatch, winOnTie, firstTeamWins,
                   RoundRobinStart)
DOMINO_WIRE_RECORD(Reward, global_rank, position, experience_points, current_level, coins_balance,
                   win_game_coins_balance)
DOMINO_WIRE_RECORD(RewardSystem, placingDouble, roundWin, roundWinByClose, roundWinByCloseDouble,
                   everyOnePass, gameWin, gameWinZapato, gameLooseZapato, minEntryBet, maxEntryBet,
                   defaultEntryBet, abandonGame, videoAdReward, skipVideoAddReward, dayReward)
DOMINO_WIRE_RECORD(Stats, played_sessions, rounds_won, rounds_lost, rounds_tie, games_won,
                   games_lost, zapatos_won, zapatos_lost, games_abandoned, average_play_time)
DOMINO_WIRE_RECORD(Invitation, otherid, seat, mesg, ddupit, tid, table, team, name)
DOMINO_WIRE_RECORD(GlobalScoreEntry, rules, points, rounds, winner, team0, team1, points0, points1,
                   time)

}  // namespace domino
