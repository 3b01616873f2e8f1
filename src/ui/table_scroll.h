#pragma once
// What the lobby's table list decides from the board alone: which tables are
// listed, who sits where on a card, which teams Play offers, and the total
// playing time of a table. Plain functions of the board records, so they can
// be checked without a scene.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/wire/web_records.h"
#include "platform/nullable.h"

namespace domino::lobby {

// An integer text ("-1", "12"); `fallback` for none or any other text.
int integerText(const NullableString& text, int fallback);

// A table is listed when its `gcmins` is -1 (a standing table of the server)
// or when it is 0 or more and the table is "open".
bool listedTable(const tableData& table);

// The players seated at `table` (every player of the board at that table
// whose state is at most 2, the local player `localDdupit` never), in seat
// order: partners opposite, so three players of teams A, A, B read A, B, A
// and four read A, B, A, B.
std::vector<playerData> seatedPlayers(const pBoardData& board, const tableData& table,
                                      const NullableString& localDdupit);

// What Play does at a table with these seated players: with three the last
// seat is taken in `team` (the team with one member) without asking;
// otherwise the question offers `first` and `second` ("" for none).
struct PlayChoice {
    bool ask = true;
    std::string team, otherTeam;  // the seat taken without asking
    std::string first, second;    // the teams offered when asking
};
PlayChoice playChoice(const tableData& table, const std::vector<playerData>& players);

// The sum of the entries "minutes:seconds" as "MM:SS" (entries of another
// form are skipped).
std::string calculateElapsedTime(const std::vector<std::string>& times);

// The entries of a comma-separated list.
std::vector<std::string> splitAtCommas(const std::string& text);

}  // namespace domino::lobby
