#pragma once
// A small in-memory table for the computer player's tests and benchmarks:
// the 28 pieces by name, four hands, the round and whole-game records, and
// a placing step that follows the table's rules (the tile goes on the
// preferred end, or on the other when it does not fit there).
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ai/dominoist.h"
#include "ai/table_view.h"
#include "game/round_rules.h"

namespace domino::testing {

struct FakePiece {
    int32_t LValue = 0;
    int32_t RValue = 0;
    bool placed = false;
    std::string owner;
};

class FakeTable : public TableView {
  public:
    FakeTable() : G(dominoTileNames()) {
        wholeG.players = {"Ana", "Bo", "Cy", "Di"};
        wholeG.playersOrder = wholeG.players;
        for (const auto& name : wholeG.dominoes) {
            const auto t = splitTileName(name);
            pieces[name] = FakePiece{t.first, t.second, false, ""};
        }
    }

    Hand* findHand(int seat) override {
        if (seat < 0 || seat > 3) return nullptr;
        return &hands[seat];
    }
    RoundControl& roundControl() override { return G; }
    GameControl& gameControl() override { return wholeG; }
    std::optional<PieceView> findPiece(const std::string& name) const override {
        auto it = pieces.find(name);
        if (it == pieces.end()) return std::nullopt;
        return PieceView{it->second.LValue, it->second.RValue, it->second.placed, it->second.owner};
    }
    std::string rulesKey() const override { return rules; }
    bool online() const override { return isOnline; }
    void chooseLeader(const std::string& player, const std::vector<std::string>& hand,
                      int fixed_inicia) override {
        ++leaderCalls;
        if (onChooseLeader) onChooseLeader(player, hand, fixed_inicia);
    }

    // Gives a seat its tiles (the names as the seat holds them).
    void deal(int seat, const std::vector<std::string>& names) {
        for (const auto& n : names) pieces.at(canonical(n)).owner = wholeG.players[seat];
    }
    // Marks tiles as placed by a seat without building a line (board facts only).
    void markPlaced(int seat, const std::vector<std::string>& names) {
        for (const auto& n : names) {
            auto& p = pieces.at(canonical(n));
            p.placed = true;
            p.owner = wholeG.players[seat];
        }
    }
    void setEnds(int L, int R, int tileCount) {
        G.LValue = L;
        G.RValue = R;
        G.TileCount = tileCount;
        if (G.FirstTile == "-1") G.FirstTile = "0:0";
    }

    // Carries out a move as the placing operation does; false when the tile
    // fits neither end.
    bool place(int seat, const std::string& name, const std::string& side) {
        const auto t = splitTileName(name);
        auto& piece = pieces.at(canonical(name));
        if (piece.placed) return false;
        if (G.TileCount == 0 || G.FirstTile == "-1") {
            G.LValue = t.first;
            G.RValue = t.second;
            G.FirstTile = canonical(name);
        } else {
            auto fitsEnd = [&](int end) { return fits(end, t.first, t.second); };
            const bool left =
                side == "left" ? fitsEnd(G.LValue) || !fitsEnd(G.RValue) : !fitsEnd(G.RValue);
            int& end = left ? G.LValue : G.RValue;
            if (!fitsEnd(end)) return false;
            end = endAfter(end, t.first, t.second);
        }
        piece.placed = true;
        piece.owner = wholeG.players[seat];
        G.LastTile = canonical(name);
        ++G.TileCount;
        return true;
    }
    void pass(int seat) {
        auto& list = (*G.passed_at)[wholeG.players[seat]];
        for (int v : {G.LValue, G.RValue})
            if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
        ++G.TileCount;
    }

    static std::string canonical(const std::string& name) {
        const auto t = splitTileName(name);
        const int lo = std::min(t.first, t.second);
        const int hi = std::max(t.first, t.second);
        return std::to_string(lo) + ":" + std::to_string(hi);
    }

    GameControl wholeG;
    RoundControl G;
    std::array<Hand, 4> hands;
    std::map<std::string, FakePiece> pieces;
    std::string rules = "FID";
    bool isOnline = false;
    int leaderCalls = 0;
    std::function<void(const std::string&, const std::vector<std::string>&, int)> onChooseLeader;
};

// The seat's unplaced tiles, in the order given by `order` (a permutation of
// its tile names kept by the caller).
inline std::vector<std::string> handOf(const FakeTable& table, int seat,
                                       const std::vector<std::string>& order) {
    std::vector<std::string> out;
    for (const auto& n : order) {
        const auto& p = table.pieces.at(FakeTable::canonical(n));
        if (!p.placed && p.owner == table.wholeG.players[seat]) out.push_back(n);
    }
    return out;
}

// A shuffled deal of the 28 tiles, seven to a seat; some names are written
// the other way round ("5:3") as a hand may hold them.
inline std::array<std::vector<std::string>, 4> shuffledDeal(std::mt19937& rng) {
    std::vector<std::string> all = dominoTileNames();
    std::shuffle(all.begin(), all.end(), rng);
    std::array<std::vector<std::string>, 4> hands;
    for (int i = 0; i < 28; ++i) {
        std::string name = all[i];
        if (rng() % 3 == 0) name = name.substr(2, 1) + ":" + name.substr(0, 1);
        hands[i / 7].push_back(name);
    }
    return hands;
}

inline UniformIndex seededIndex(std::mt19937& rng) {
    return [&rng](int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); };
}

}  // namespace domino::testing
