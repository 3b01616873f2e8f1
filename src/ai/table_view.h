#pragma once
// What the computer player may see of a table. The table driver implements
// it over the scene's tile pieces; the server implements it over its own
// table. The player never sees another seat's tiles: it learns which pieces
// are placed and by whom, the hand it is given, and its own beliefs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_control.h"
#include "game/records.h"

namespace domino {

// What a tile piece shows: its two pips (LValue <= RValue as made), whether
// it lies on the line, and the player name of the seat it was dealt to.
struct PieceView {
    int32_t LValue = 0;
    int32_t RValue = 0;
    bool placed = false;
    std::string_view owner;  // valid while the piece exists
};

class TableView {
  public:
    virtual ~TableView() = default;

    // The Hand record of seat 0 to 3 (localP, eP, nP, wP); null for any other seat.
    virtual Hand* findHand(int seat) = 0;
    // The round record and the whole-game record.
    virtual RoundControl& roundControl() = 0;
    virtual GameControl& gameControl() = 0;
    // The piece registered under a tile name ("3:5"); nothing when there is none.
    virtual std::optional<PieceView> findPiece(const std::string& name) const = 0;
    // The key of the rule set in force and whether the table plays online.
    virtual std::string rulesKey() const = 0;
    virtual bool online() const = 0;
    // The choice of who leads a round. The computer player calls it for every
    // hand it analyses while the round has no tile; fixed_inicia is the
    // starting seat already known, -1 for none. The first call that finds a
    // leader while NextPlayer is "none" fixes it; later calls change nothing.
    virtual void chooseLeader(const std::string& player, const std::vector<std::string>& hand,
                              int fixed_inicia) = 0;
};

}  // namespace domino
