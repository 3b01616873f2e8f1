#pragma once
// Random edits of a message's text, for the tests that compare two readers
// of the same mutated texts.
#include <cstddef>
#include <random>
#include <string>

namespace domino {

// One random edit of `t` at `at`: `b` in place of a byte, `b` inserted, or
// the byte dropped.
inline void edit(std::string& t, std::size_t at, char b, std::mt19937& rng) {
    switch (rng() % 3) {
        case 0:
            t[at] = b;
            break;
        case 1:
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), b);
            break;
        default:
            t.erase(at, 1);
            break;
    }
}

}  // namespace domino
