#pragma once
// The ranking tab's choices that need no scene: who is listed and in which
// order, and what each row's pictures and time read.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "net/wire/web_records.h"

namespace domino::ranking {

// The rows the ranking shows at most.
inline constexpr std::size_t kMaxRows = 10;

// The board's ranked players (registered, `gcmins` "-1", with a
// `global_rank`), lowest position first, at most `max` of them. Players of
// equal position keep the board's order.
std::vector<const playerData*> rankedPlayers(const pBoardData& board, std::size_t max = kMaxRows);

// The ribbon of a position: gold, silver and bronze for 1 to 3, one for the rest.
std::string ribbonPicture(int position);

// The arrow beside a position that changed: down when the number went down
// (a better place), up when it went up; none when it stayed.
std::optional<std::string> arrowPicture(int position, int previousPosition);

// An average playing time in minutes as "MM:SS" of its whole seconds.
std::string averageTime(float minutes);

}  // namespace domino::ranking
