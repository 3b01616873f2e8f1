#pragma once
// The engine's seedable random source. Same seed, same sequence, on every
// machine (the generator and the mappings are our own, not the library's
// distributions, whose results differ between standard libraries).
#include <cstdint>

namespace domino::engine {

class Random {
  public:
    explicit Random(std::uint64_t seed = 0x5eed) { setSeed(seed); }
    void setSeed(std::uint64_t seed);

    // A whole number in [minInclusive, maxExclusive); minInclusive when the
    // range is empty (max <= min).
    int range(int minInclusive, int maxExclusive);
    // A real number in [minInclusive, maxInclusive] (both ends reachable);
    // the ends may be given in either order.
    float range(float minInclusive, float maxInclusive);
    // A real number in [0, 1].
    float value();
    // The next raw 64 bits.
    std::uint64_t next();

  private:
    std::uint64_t s_[4]{};
};

}  // namespace domino::engine
