#pragma once
// How a player's experience, level and rank follow from play. The server
// alone decides these; the client shows what the board reports.
//
// Experience: 10 for every round the player's team wins; at the end of a
// game played to its end, 20 for having played it, 50 more for winning it
// and 50 more again when the win is a zapato. An abandoned game earns
// nothing more.
// Level: one for every 250 points of experience (a new player is at 0).
// Rank: the experience, once the player has played a game to its end (0,
// not ranked, before that); positions follow the rank, highest first.
#include <cstdint>

namespace dominod {

inline constexpr std::int32_t kExperienceRoundWon = 10;
inline constexpr std::int32_t kExperienceGamePlayed = 20;
inline constexpr std::int32_t kExperienceGameWon = 50;
inline constexpr std::int32_t kExperienceZapatoWon = 50;
inline constexpr std::int32_t kExperiencePerLevel = 250;

struct Rating {
    std::int32_t level = 0;
    float rank = 0;
};

inline Rating ratingFor(std::int32_t experience, std::int32_t gamesPlayed) {
    Rating r;
    r.level = experience > 0 ? experience / kExperiencePerLevel : 0;
    r.rank = gamesPlayed > 0 ? static_cast<float>(experience) : 0.0f;
    return r;
}

}  // namespace dominod
