/*
 * Maps one query to a leading seat without keeping state; first rounds, online tables and later
 * rounds branch apart.
 */
#include "game/leader_choice.h"

namespace domino {

LeaderChoice chooseLeader(const LeaderQuery& q, const std::function<int()>& randomSeat) {
    LeaderChoice c;
    c.seat = q.fixedInicia;
    if (q.roundsCount <= 0) {
        c.startsGameClock = true;
        if (q.online)
            c.seat = -1;
        else if (q.force66) {
            // A hand without the tile keeps fixedInicia, so a seat found earlier stands.
            if (q.handHas66) c.seat = q.seat;
        } else
            c.seat = randomSeat();
        return c;
    }
    if (q.online) {
        c.seat = -1;
        return c;
    }
    if (q.roundRobin) {
        // Seat 3 passes the lead to (3 + 1) % 4 = 0.
        c.seat = q.lastStarterSeat >= 0 ? (q.lastStarterSeat + 1) % 4 : -1;
    } else {
        c.seat = (q.lastWinnerNone || q.lastWinnerSeat < 0) ? q.lastStarterSeat : q.lastWinnerSeat;
    }
    // A round whose leader cannot be found would never start: draw one instead.
    if (c.seat < 0) c.seat = randomSeat();
    return c;
}

}  // namespace domino
