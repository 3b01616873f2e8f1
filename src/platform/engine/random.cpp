/*
 * Generates a repeatable stream of 64-bit numbers and maps it to whole or real ranges. A seed is
 * expanded into four state words, which next() updates on each draw. Both mappings consume that
 * shared stream, so adding or reordering calls changes the later results.
 */
#include "platform/engine/random.h"

#include <algorithm>
#include <limits>

namespace domino::engine {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

// Successive splitmix outputs spread even a small seed over the state and can't all be zero, a
// state xoshiro could never leave.
void Random::setSeed(std::uint64_t seed) {
    std::uint64_t x = seed;
    for (auto& s : s_) s = splitmix(x);
}

std::uint64_t Random::next() {
    // xoshiro256**
    std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    // Saved before the xors below change s_[1]; their order is part of the algorithm.
    std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widening before subtracting keeps the full int range from overflowing. For range(1, 7) the
    // span is 6, the top four raw values are redrawn, and a remainder of 2 gives 3.
    std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                          std::numeric_limits<std::uint64_t>::max() % span;
    std::uint64_t r;
    do r = next();
    while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float Random::value() {
    // 24 random bits over 2^24: both 0 and 1 are reachable.
    return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
    float v = minInclusive + (maxInclusive - minInclusive) * value();
    // Rounding in the sum could step just past an end; the swap above also gives clamp its ends in
    // the order it requires.
    return std::clamp(v, minInclusive, maxInclusive);
}

}  // namespace domino::engine
