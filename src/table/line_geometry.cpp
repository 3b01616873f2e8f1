/*
 * Computes where dominoes lie on the table and how far the line overruns the board, with no state
 * of its own. An opening function gives the first piece its turn, and placeOnArm then sets each
 * later piece against its neighbour and reports when the arm bends. The caller keeps the count of
 * turns and the adjusted flags and passes them in with each move. boardShift and boardStepFraction
 * serve the slide that brings a long line back into view.
 */
#include "table/line_geometry.h"

#include <algorithm>
#include <cmath>

namespace domino {

// In a vertical game a piece that is no double ends at -90 with exchange and 90 without; otherwise
// at 0 and 180.
Opening localOpening(int seat, int left, int right, bool verticalGame) {
    Opening o;
    o.turn = verticalGame ? 0.0f : 90.0f;
    if (left == right) return o;  // a double keeps the base turn
    o.exchange = opensTurnedRound(seat, left, right);
    o.turn += o.exchange ? -90.0f : 90.0f;
    return o;
}

Opening replayedOpening(int seat, int left, int right, bool verticalGame) {
    Opening o;
    o.turn = verticalGame ? 0.0f : 90.0f;
    if (left == right) return o;
    // Equal halves have already returned, so >= acts as > here: seat 1 opening 5-3 exchanges, 3-5
    // does not.
    if ((seat == 1 || seat == 2) && left >= right) {
        o.exchange = true;
        o.turn -= 90.0f;
    } else {
        o.turn += 90.0f;
    }
    return o;
}

namespace {

// Whether the piece lies turned round (180 degrees) in its arm.
bool turnedRound(const ArmMove& m, bool a) {
    const bool isDouble = m.pieceLeft == m.pieceRight;
    const bool leftEnd = m.end == LineEnd::Left;
    // The left end compares the piece's left half, the right end its right half. For a local 3-5
    // at the left end, an end value of 3 gives a and 5 gives !a.
    const int nearHalf = leftEnd ? m.pieceLeft : m.pieceRight;
    bool d = false;
    switch (m.mode) {
        case PlaceMode::Local:
        case PlaceMode::OnlineReplay:
            d = isDouble ? true : (m.endValue == nearHalf ? a : !a);
            // A replayed move finds the end already holding the piece's outer half.
            if (m.mode == PlaceMode::OnlineReplay) d = !d;
            break;
        case PlaceMode::WatchReplay: {
            const bool touchesNeighbour =
                m.pieceLeft == m.neighbourLeft || m.pieceLeft == m.neighbourRight;
            // On booleans != is exclusive or: each true condition flips the result once.
            d = a != (touchesNeighbour != leftEnd);
            break;
        }
    }
    // After the second bend the arm runs back, so the piece faces the other way.
    if (m.turns == 2) d = !d;
    return d;
}

}  // namespace

ArmPlacement placeOnArm(const ArmMove& m) {
    ArmPlacement out;
    const int T = m.turns;
    const bool isDouble = m.pieceLeft == m.pieceRight;
    const bool leftEnd = m.end == LineEnd::Left;
    // a: the piece's arm runs along the table's depth.
    const bool a = m.verticalGame != (T % 2 == 1);

    const bool d = turnedRound(m, a);
    // A double lies crosswise, 90 degrees from the other pieces.
    const float base = isDouble ? (a ? 0.0f : 90.0f) : (a ? 90.0f : 0.0f);
    float K = d ? base + 180.0f : base;

    // S: the direction the arm grows in; it comes back after its second bend.
    float S = leftEnd ? -1.0f : 1.0f;
    if (T == 2) S = -S;
    float X = a ? m.neighbour.z : m.neighbour.x;  // along the arm
    float C = a ? m.neighbour.x : m.neighbour.z;  // across the arm

    // Distance between centres, shorter when a double is involved: right of a plain neighbour at
    // 4, a plain piece goes to 7.1.
    const float step = m.neighbourDouble ? 2.3f : (isDouble ? 2.4f : 3.1f);
    X += S * step;

    float limit = 8.0f;
    if (!a && m.neighbour.x != m.neighbour.z) limit = 9.6f;
    float Y = S * limit;
    if (T == 3) Y = -Y;

    bool reachedEdge;
    if (T < 2)
        reachedEdge = leftEnd ? X <= Y : X >= Y;
    else
        reachedEdge = leftEnd ? X >= Y : X <= Y;

    if (!m.adjustedThisEnd) {
        // Example: horizontal game, right end, no turns, neighbour at x 7, z 0. X becomes 10.1,
        // past 9.6, so the piece turns by -90 and lands at x 9.4, z 0.76.
        if (!m.neighbourDouble && !isDouble && reachedEdge) {
            if (T == 0) {
                K += a ? 90.0f : -90.0f;
                C += 0.76f * S;
            } else {
                K += a ? -90.0f : 90.0f;
                C -= 0.76f * S;
                if (std::fabs(X) > 9.6f) {
                    C -= 1.6f * S;
                    X -= 1.6f * S;
                }
            }
            X -= 0.7f * S;
            out.bends = true;
        }
        if (m.neighbourDouble && m.adjustedOtherEnd) out.setBothAdjusted = true;
    } else if (!isDouble && reachedEdge) {
        // Once this end is adjusted, a piece may bend beside a double too, and then needs the
        // wider offset.
        if (T == 0) {
            K += a ? 90.0f : -90.0f;
            C += S * (m.neighbourDouble ? 3.1f : 2.3f);
        } else {
            K += a ? -90.0f : 90.0f;
            C -= 0.76f * S;
            C -= S * (m.neighbourDouble ? 2.3f : 1.6f);
        }
        X -= 1.6f * S;
        X -= 0.7f * S;
        out.bends = true;
    }

    out.at = a ? TablePoint{C, X} : TablePoint{X, C};
    out.turn = K;
    // Still the axis before any bend made by this piece.
    out.vertical = a;
    return out;
}

// Gives the signed overrun past the bounds: maxX 14 gives dx 1.2. If both sides overrun, the
// minimum side wins; a positive shift on either axis decides for adjustsRight.
BoardShift boardShift(float minX, float maxX, float minZ, float maxZ) {
    BoardShift s;
    s.dx = maxX > 12.8f ? maxX - 12.8f : 0.0f;
    if (minX < -12.8f) s.dx = minX + 12.8f;
    s.dz = maxZ > 11.2f ? maxZ - 11.2f : 0.0f;
    if (minZ < -11.2f) s.dz = minZ + 11.2f;
    if (s.dx > 0 || s.dz > 0)
        s.adjustsRight = true;
    else if (s.dx < 0 || s.dz < 0)
        s.adjustsLeft = true;
    return s;
}

// The cap at 1 keeps a long frame from overshooting: speed 2 over 0.8 seconds gives 1, not 1.6.
float boardStepFraction(float speed, float frameTime) {
    return std::clamp(speed * frameTime, 0.0f, 1.0f);
}

}  // namespace domino
