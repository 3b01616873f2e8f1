#pragma once
// The computer player: chooses the tile and the end for every seat that no
// person plays. It reads the table only through a TableView and writes what
// it learns into the seats' Hand records.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ai/table_view.h"
#include "platform/engine/random.h"

namespace domino {

// A move: the position of the chosen tile in the list of names that was
// passed in (-1 for a pass) and the preferred end, "left" or "right". The
// side is a preference: the placing operation tries the other end when the
// tile does not fit this one.
struct Move {
    int position = -1;
    std::string side = "left";
    bool operator==(const Move&) const = default;
};

using TileNames = std::vector<std::string>;
// Tiles by their pips, as their names give them ("3:5" -> 3, 5).
using Tiles = std::vector<TileHalves>;
using Frequencies = std::array<int, 7>;
using ValueList = std::vector<int>;

// Draws a uniform integer in [0, count); count is at least 1.
using UniformIndex = std::function<int(int count)>;

class Dominoist {
  public:
    // The pattern half that matches any pip ("3:*").
    static constexpr int kWildcard = -2;

    Dominoist(TableView& table, UniformIndex random);
    // Draws from the engine's seedable source, which must outlive the player.
    Dominoist(TableView& table, engine::Random& random);
    Dominoist(const Dominoist&) = delete;
    Dominoist& operator=(const Dominoist&) = delete;

    TableView* GScript;
    GameControl* wholeG;
    RoundControl* G;
    Hand* P = nullptr;
    bool debug = false;
    // Levels by seat, for matches between levels (the simulator's --levels);
    // empty: the game's strategyLevel at every seat.
    std::vector<int> seatLevels;

    // --- Board knowledge ---
    int GetPlayerNum(const std::string& player) const;
    Hand* findHand(int p) const;
    std::string calculateNextPlayer(const std::string& current) const;
    int how_many_points_in_hand(const TileNames& hand) const;
    int how_many_total_points_placed() const;
    int how_much_placed_for_value(int Value) const;
    int how_many_tiles_not_placed_for_value(int Value) const;
    int how_many_points_not_placed(int Value) const;
    int how_many_tiles_left_for_player(int plIndx) const;
    std::vector<int> find_tiles_not_placed_for_value(int Value) const;
    // Position of the first tile matching a:b (either way round; b may be the
    // wildcard "*"); -1 when none. A half of -1 matches nothing.
    int find_tile_index_in_hand(const TileNames& hand, const std::string& a_tile) const;
    int find_tile_index_in_hand(const TileNames& hand, int a, int b) const;
    int find_heavy_tile_in_hand(const TileNames& hand) const;
    Move mule_check(const TileNames& hand, int value) const;
    int find_what_is_playing_at(const std::string& player, int oplayer_num) const;
    void SetRoundControl(RoundControl* RC) { G = RC; }
    void reset();
    void resetGlobals();

    // --- Move choice ---
    Move analyze(const std::string& player, const TileNames& hand, int fixed_inicia);
    // The baseline: a tile drawn uniformly among those that fit, on an end it
    // fits (drawn too when it fits both); on an empty line as level 1 opens.
    Move level0(const TileNames& hand);
    Move level1(const TileNames& hand);
    Move level2(const std::string& player, const TileNames& hand);
    Move find_best_tile_to_open(const std::string& player, const TileNames& hand,
                                const Frequencies& frequencies, const ValueList& most_frequent,
                                const ValueList& second_frequent);
    Move assessment(const std::string& player, const TileNames& hand,
                    const Frequencies& frequencies, const ValueList& most_frequent,
                    const ValueList& second_frequent);

    // --- Tile finder, side and closing ---
    // May remove one tile from *possible (close danger); the answer is a
    // position in the list as it is after that removal.
    int tile_finder(TileNames* possible, const std::string& player, const ValueList& most_frequent,
                    const ValueList& second_frequent, bool mano, int tapar, bool firm,
                    bool shall_close);
    int find_best_tile_to_make_nextPlayer_pass(const std::string& player, const TileNames& hand,
                                               const ValueList& most_frequent,
                                               const ValueList& second_frequent, int tapar);
    bool is_it_ok_to_close(const std::string& player, const TileNames& hand, int index);
    std::string find_side(const std::string& player, const TileNames& hand, int index, int tapar,
                          bool mano);

    // The counters, top and second count and the two value lists of a hand.
    struct HandValues {
        Frequencies frequencies{};
        ValueList most_frequent;
        ValueList second_frequent;
    };
    static HandValues countValues(const TileNames& hand);

    static Tiles tilesOf(const TileNames& names);

  private:
    // The choice works on the tiles' pips: the forms above that take names
    // turn them into tiles once and ask these.
    int pointsIn(const Tiles& hand) const;
    int indexIn(const Tiles& hand, int a, int b) const;
    int indexIn(const Tiles& hand, TileHalves tile) const {
        return indexIn(hand, tile.first, tile.second);
    }
    int heaviestIn(const Tiles& hand) const;
    static HandValues valuesOf(const Tiles& hand);
    Move playLevel0(const Tiles& hand);
    Move playLevel1(const Tiles& hand);
    Move playLevel2(const std::string& player, const Tiles& hand);
    Move bestOpening(const std::string& player, const Tiles& hand, const Frequencies& frequencies,
                     const ValueList& most_frequent, const ValueList& second_frequent);
    Move assess(const std::string& player, const Tiles& hand, const ValueList& most_frequent,
                const ValueList& second_frequent);
    // As tile_finder; `removed` tells the position taken out of *possible, -1 for none.
    int finder(Tiles* possible, const std::string& player, const ValueList& most_frequent,
               const ValueList& second_frequent, bool mano, int tapar, bool firm, bool shall_close,
               int* removed = nullptr);
    int nextPasses(const std::string& player, const Tiles& hand, const ValueList& most_frequent,
                   const ValueList& second_frequent, int tapar);
    bool closes(const std::string& player, const Tiles& hand, int index);
    std::string sideFor(const std::string& player, const Tiles& hand, int index, int tapar,
                        bool mano);

    const Rule* ruleInForce() const;
    bool firstRound() const;
    int seatOf(const std::string& player) const;
    std::string playerAt(int seat) const;
    int endDoubles(const Tiles& possible) const;
    int placedByOwner(std::string_view owner) const;
    template <typename Fn>
    void forEachPiece(Fn&& fn) const;
    Move openEmptyLine(Move choice, const Tiles& hand) const;
    void trace(const std::string& line) const;

    // While one move is being chosen nothing on the table changes, so the
    // pieces are read once for the whole choice; outside a move every query
    // reads the pieces as they are at the moment of the call.
    struct PieceCopy {
        PieceView view;
        std::string owner;
    };
    void holdPieces();
    void releasePieces() { piecesHeld_ = false; }
    std::vector<PieceCopy> pieces_;
    bool piecesHeld_ = false;
    // While they are held: the pieces placed by each seat's player.
    std::array<int, 4> placedBySeat_{};

    UniformIndex random_;
};

}  // namespace domino
