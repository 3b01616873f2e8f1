#pragma once
// Who leads a round. The first round of a game is led by the holder of "6:6"
// under rule sets that force it, else by a seat drawn at random; later rounds
// pass the lead round the table or give it to the last round's winner.
#include <functional>

namespace domino {

struct LeaderQuery {
    int fixedInicia = -1;  // the choice so far; -1 for none
    int roundsCount = -1;  // rounds finished in this game
    bool online = false;   // the server chooses at an online table
    bool force66 = false;
    bool roundRobin = true;
    int seat = -1;                // seat whose hand is being analysed
    bool handHas66 = false;       // that hand holds "6:6"
    int lastStarterSeat = -1;     // seat of the last round's leader, -1 unknown
    int lastWinnerSeat = -1;      // seat credited with the last round, -1 unknown
    bool lastWinnerNone = false;  // the last round was a tie without a winner
};

struct LeaderChoice {
    int seat = -1;                 // the leader's seat, -1 for none yet
    bool startsGameClock = false;  // the game's start time is taken now
};

// `randomSeat` draws a seat uniformly among the four; it is only called when a
// random leader is wanted.
LeaderChoice chooseLeader(const LeaderQuery& q, const std::function<int()>& randomSeat);

}  // namespace domino
