/*
 * Plays one turn on a copy of the round state: filters the dealt hand down to playable tiles,
 * picks one and an end, then writes the links, end values, counter and next player. The incoming
 * state stays untouched, so old end values can still be read from it while the copy is being
 * changed.
 */
#include "load_moves.h"

#include <algorithm>
#include <cstdlib>

#include "game/round_rules.h"

namespace dominod::load {

using domino::Json;

std::optional<Json> nextState(const Json& g, const std::vector<int>& hand,
                              const std::vector<std::string>& order, const std::string& name) {
    const Json& tiles = g["tiles"];
    const int counter = g["tile_counter"].get<int>();
    // Numbers in the state are stored as strings; a member that is not a string reads as -1.
    const auto value = [&](const char* key) {
        return g[key].is_string() ? std::atoi(g[key].get<std::string>().c_str()) : -1;
    };
    // No tile on the line yet: the first tile is named "-1" (or nothing).
    const bool opening = value("first_tile") < 0 || g["first_tile"] == "";
    int tile = -1;
    bool left = true;
    std::vector<int> held;
    // The hand stays as dealt all round, so tiles already on the table are dropped here, along
    // with numbers outside the tile range.
    for (int x : hand)
        if (x >= 0 && x < domino::kTileCount && tiles[x]["placed"] != true) held.push_back(x);
    if (opening) {
        tile = held.empty() ? -1 : held.front();
        if (std::find(held.begin(), held.end(), 27) != held.end()) tile = 27;
    } else {
        const int lv = value("left_value"), rv = value("right_value");
        for (int x : held) {
            const auto h = domino::tileHalves(x);
            // The left end is tried first, so a tile that fits both ends goes left.
            if (domino::fits(lv, h.first, h.second)) {
                tile = x;
                left = true;
                break;
            }
            if (domino::fits(rv, h.first, h.second)) {
                tile = x;
                left = false;
                break;
            }
        }
    }
    if (tile < 0) return std::nullopt;
    Json next = g;
    const auto h = domino::tileHalves(tile);
    Json& rec = next["tiles"][tile];
    rec["placed"] = true;
    rec["who"] = name;
    // With a counter of 4 the tile gets position 5, and the counter below becomes 5 too.
    rec["place_position"] = counter + 1;
    const std::string id = std::to_string(tile);
    if (opening) {
        rec["left_tile"] = -1;
        rec["right_tile"] = -1;
        next["first_tile"] = id;
        next["left_tile"] = id;
        next["right_tile"] = id;
        next["left_value"] = std::to_string(h.first);
        next["right_value"] = std::to_string(h.second);
    } else {
        const char* endKey = left ? "left_tile" : "right_tile";
        const char* valueKey = left ? "left_value" : "right_value";
        const int neighbour = std::atoi(g[endKey].get<std::string>().c_str());
        // The new tile links inwards to the old end tile, and its outer side stays -1 as the open
        // end.
        rec[left ? "right_tile" : "left_tile"] = neighbour;
        rec[endKey] = -1;
        if (next["tiles"][neighbour][endKey] == -1) next["tiles"][neighbour][endKey] = tile;
        next[endKey] = id;
        next[valueKey] = std::to_string(domino::endAfter(value(valueKey), h.first, h.second));
    }
    next["last_tile"] = id;
    next["tile_counter"] = counter + 1;
    auto me = std::find(order.begin(), order.end(), name);
    if (me != order.end()) {
        // The last seat hands over to the first; a name not in the order leaves the next player as
        // it was.
        ++me;
        next["next_player"] = me == order.end() ? order.front() : *me;
    }
    return next;
}

}  // namespace dominod::load
