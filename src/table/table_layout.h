#pragma once
// Where the pieces of a hand rest in front of each seat. The table's x runs
// across (east positive), z along its depth (north positive); the local seat
// sits at z = -20, north at z = 20, east at x = 23, west at x = -23.
#include <string>

namespace domino {

// A resting place in a hand: x and z on the table and the piece's turn about
// the y axis. Every hand piece lies at height kHandHeight turned
// (180, turn, 90) about x, y and z.
struct HandSlot {
    float x = 0;
    float z = 0;
    float turn = 0;
};

inline constexpr float kHandHeight = 1.45f;

// The slot a dealt piece goes to: slot position N (28, 24, ..., 4 for the
// seven pieces of a deal) in front of `seat`. East and west lay their hands
// fanned toward the table when playing and straight when watching.
HandSlot dealSlot(int seat, int N, bool watchMode);

// The slot of the k-th remaining piece (k = 1 .. n) when a hand of n pieces
// is laid out again after one left it.
HandSlot packSlot(int seat, int n, int k, bool watchMode);

// The scene object holding a seat's hand: "localPlayer", "ePlayer",
// "nPlayer", "wPlayer" for seats 0 to 3, "" for any other number.
std::string handObjectName(int seat);

}  // namespace domino
