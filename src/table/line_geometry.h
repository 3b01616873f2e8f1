#pragma once
// The geometry of the line of play: where a tile's piece comes to rest and how
// it is turned. The line starts at the table's centre and grows two arms, one
// per end; an arm bends when it reaches the edge of the visible table. Pieces
// are 3.1 long end to end; a crosswise double sits 2.4 beyond the piece it
// touches and the next piece 2.3 beyond it.
//
// Positions are on the table plane: x across (east positive), z along the
// depth (north positive). Turns are degrees about the y axis. Which tile
// fits, and what the ends show, is the rules' (game/round_rules.h).
#include "game/round_rules.h"

namespace domino {

// Who asks for the placement: a move made on this device (solo play or the
// local seat online), the replay of another player's move at an online table,
// or the replay of a watched table.
enum class PlaceMode { Local, OnlineReplay, WatchReplay };

struct TablePoint {
    float x = 0;
    float z = 0;
};

// The first tile of a round: whether the piece's two values are exchanged and
// its turn. `verticalGame` is true when the line runs along the table's depth.
struct Opening {
    bool exchange = false;
    float turn = 0;
};

// A first tile laid on this device by `seat`: seats 0 and 3 keep the piece as
// made, seat 1 turns it round, seat 2 puts its larger value on the left.
Opening localOpening(int seat, int left, int right, bool verticalGame);

// A first tile replayed for the seat that played it (`seat`, the previous
// player), at an online or watched table.
Opening replayedOpening(int seat, int left, int right, bool verticalGame);

// Everything the placement of a later tile on an arm depends on.
struct ArmMove {
    PlaceMode mode = PlaceMode::Local;
    LineEnd end = LineEnd::Right;
    bool verticalGame = false;
    int turns = 0;     // bends this arm has made so far
    int endValue = 0;  // the value the round record holds at this end
    int pieceLeft = 0, pieceRight = 0;
    TablePoint neighbour;  // world position of the piece it touches
    bool neighbourDouble = false;
    int neighbourLeft = 0, neighbourRight = 0;
    bool adjustedThisEnd = false;   // this end made the board slide back
    bool adjustedOtherEnd = false;  // the other end did
};

struct ArmPlacement {
    TablePoint at;
    float turn = 0;
    bool vertical = false;  // the piece's arm runs along the table's depth
    bool bends = false;     // the arm turns here: its bend counter goes up
    bool setBothAdjusted = false;
};

ArmPlacement placeOnArm(const ArmMove& move);

// The board position that keeps the line inside the visible table, given the
// board's current position and the extremes of the placed pieces' world
// positions (each extreme starting from 0): the board goes to its position
// less (dx, 0, dz). `adjustsRight` when the line passed the table's far edge
// in x or z (positive side), else `adjustsLeft` when it passed the near edge.
struct BoardShift {
    float dx = 0;
    float dz = 0;
    bool adjustsRight = false;
    bool adjustsLeft = false;
};

BoardShift boardShift(float minX, float maxX, float minZ, float maxZ);

// The board slides the fraction clamp(speed x frame time, 0, 1) of the way
// left each frame; it stops within kBoardStopDistance of its target, and after
// a placement it only starts moving when the target is kBoardStartDistance or
// more away.
inline constexpr float kBoardStopDistance = 0.4f;
inline constexpr float kBoardStartDistance = 1.3f;

float boardStepFraction(float speed, float frameTime);

}  // namespace domino
