#include "table/table_layout.h"

namespace domino {

namespace {

// One row of the seat table: `along` is the piece's coordinate along the
// hand's row, `fan` how far east and west lean their row toward the middle.
HandSlot seatSlot(int seat, float along, float fan, bool watchMode) {
    switch (seat) {
        case 0:
            return {along, -20.0f, 270.0f};
        case 1:
            if (watchMode) return {23.0f, along, 180.0f};
            return {23.0f - fan, along, 161.0f};
        case 2:
            return {along, 20.0f, 90.0f};
        case 3:
            if (watchMode) return {-23.0f, along, 0.0f};
            return {fan - 23.0f, along, 19.0f};
        default:
            return {};
    }
}

}  // namespace

HandSlot dealSlot(int seat, int N, bool watchMode) {
    const float b = static_cast<float>(N) / 2.3f;
    // Seats 0 and 2 spread along x, seats 1 and 3 along z.
    const float along = (seat == 0 || seat == 2) ? b - 6.5f : b - 6.0f;
    return seatSlot(seat, along, 0.3f * b, watchMode);
}

HandSlot packSlot(int seat, int n, int k, bool watchMode) {
    const float f = static_cast<float>(n) - 2.1f * static_cast<float>(k);
    const float g = 0.75f * static_cast<float>(n - k);
    return seatSlot(seat, f, g, watchMode);
}

std::string handObjectName(int seat) {
    switch (seat) {
        case 0:
            return "localPlayer";
        case 1:
            return "ePlayer";
        case 2:
            return "nPlayer";
        case 3:
            return "wPlayer";
        default:
            return "";
    }
}

}  // namespace domino
