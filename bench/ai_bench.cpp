// The time of one computer-player move on mid-game positions.
#include <benchmark/benchmark.h>

#include "../tests/ai/fake_table.h"

using namespace domino;
using namespace domino::testing;

namespace {

// Times a computer player choosing moves on sixteen seeded mid-game positions, taken in rotation.
// For each seed, midGame deals a FakeTable, lets one Dominoist play all four seats, and returns
// the table with the next seat's name and remaining hand. analyzeMidGame prepares the positions
// and their players before the timed loop.
struct Position {
    FakeTable table;
    std::string player;
    TileNames hand;
};

// Plays a seeded round with the computer player itself until `turns` turns
// have been taken, and keeps the position of the seat to move next.
Position midGame(unsigned seed, int turns, int level) {
    std::mt19937 rng(seed);
    Position pos;
    FakeTable& t = pos.table;
    t.wholeG.strategyLevel = level;
    const auto deal = shuffledDeal(rng);
    for (int seat = 0; seat < 4; ++seat) t.deal(seat, deal[seat]);
    for (int seat = 0; seat < 4; ++seat) t.hands[seat].playing_at[seat] = {int(rng() % 7)};
    Dominoist D(t, seededIndex(rng));
    int seat = 0;
    for (int turn = 0; turn < turns; ++turn) {
        const TileNames hand = handOf(t, seat, deal[seat]);
        // A seat with one tile or none ends play early, so a position can hold fewer than the
        // requested turns.
        if (hand.size() <= 1) break;
        const Move m = D.analyze(t.wholeG.players[seat], hand, -1);
        // The position indexes the hand just passed to analyze, and a negative one means the seat
        // passes.
        if (m.position >= 0)
            t.place(seat, hand[m.position], m.side);
        else
            t.pass(seat);
        seat = (seat + 1) % 4;
    }
    pos.player = t.wholeG.players[seat];
    pos.hand = handOf(t, seat, deal[seat]);
    return pos;
}

void analyzeMidGame(benchmark::State& state) {
    const int turns = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    std::vector<Position> positions;
    for (unsigned seed = 1; seed <= 16; ++seed) positions.push_back(midGame(seed, turns, level));
    std::vector<std::unique_ptr<Dominoist>> players;
    // Runs once positions is full, because a growing vector would move tables already passed to a
    // player.
    for (auto& p : positions) players.push_back(std::make_unique<Dominoist>(p.table, nullptr));
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ % positions.size();
        benchmark::DoNotOptimize(players[k]->analyze(positions[k].player, positions[k].hand, -1));
    }
    state.SetLabel(std::to_string(turns) + " turns, level " + std::to_string(level));
}

}  // namespace

BENCHMARK(analyzeMidGame)->Args({6, 2})->Args({12, 2})->Args({18, 2})->Args({12, 1});
