#pragma once
// Rule sets, reward amounts and the small records that travel with them.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/nullable.h"

namespace domino {

// One rule set. A newly built rule has these values.
struct Rule {
    int32_t maxPoints = 0;
    bool accOwnPoints = true;
    bool force66OnFirstMatch = false;
    bool winOnTie = true;
    bool firstTeamWins = false;
    bool RoundRobinStart = true;

    bool operator==(const Rule&) const = default;
};

// The named rule sets by key, in the order they were added. Setting a key
// that exists replaces its rule in place; a new key goes to the end.
class RuleSets {
  public:
    using Entry = std::pair<std::string, Rule>;

    // The rule of a key, or null when the key is absent.
    const Rule* find(const std::string& key) const;
    Rule* find(const std::string& key);
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    void set(const std::string& key, const Rule& rule);
    bool erase(const std::string& key);
    std::vector<std::string> keys() const;
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // "FID", "MX", "VE", "CO", "UN", in that order.
    static RuleSets named();

  private:
    std::vector<Entry> entries_;
};

// Coin amounts for game events.
struct RewardSystem {
    int32_t placingDouble = 10;
    int32_t roundWin = 50;
    int32_t roundWinByClose = 75;
    int32_t roundWinByCloseDouble = 100;
    int32_t everyOnePass = 25;
    int32_t gameWin = 150;
    int32_t gameWinZapato = 200;
    int32_t gameLooseZapato = -200;
    int32_t minEntryBet = 0;
    int32_t maxEntryBet = 1000;
    int32_t defaultEntryBet = 50;
    int32_t abandonGame = -500;
    int32_t videoAdReward = 250;
    int32_t skipVideoAddReward = -500;
    int32_t dayReward = 250;

    bool operator==(const RewardSystem&) const = default;
};

// A player's statistics.
struct Stats {
    int32_t played_sessions = 0;
    int32_t rounds_won = 0;
    int32_t rounds_lost = 0;
    int32_t rounds_tie = 0;
    int32_t games_won = 0;
    int32_t games_lost = 0;
    int32_t zapatos_won = 0;
    int32_t zapatos_lost = 0;
    int32_t games_abandoned = 0;
    float average_play_time = 0;

    bool operator==(const Stats&) const = default;
};

// The player's standing as the server reports it after a game.
struct Reward {
    float global_rank = 0;
    int32_t position = 0;
    int32_t experience_points = 0;
    int32_t current_level = 0;
    int32_t coins_balance = 0;
    int32_t win_game_coins_balance = 0;

    bool operator==(const Reward&) const = default;
};

// An invitation to a private table. A new invitation holds no texts (null)
// and seat 0.
struct Invitation {
    NullableString otherid;
    int32_t seat = 0;
    NullableString mesg;
    NullableString ddupit;
    NullableString tid;
    NullableString table;
    NullableString team;
    NullableString name;

    bool operator==(const Invitation&) const = default;
};

// JSON with the field names as keys; a missing key reads as the field's initial value.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Rule, maxPoints, accOwnPoints, force66OnFirstMatch,
                                                winOnTie, firstTeamWins, RoundRobinStart)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RewardSystem, placingDouble, roundWin,
                                                roundWinByClose, roundWinByCloseDouble,
                                                everyOnePass, gameWin, gameWinZapato,
                                                gameLooseZapato, minEntryBet, maxEntryBet,
                                                defaultEntryBet, abandonGame, videoAdReward,
                                                skipVideoAddReward, dayReward)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Stats, played_sessions, rounds_won, rounds_lost,
                                                rounds_tie, games_won, games_lost, zapatos_won,
                                                zapatos_lost, games_abandoned, average_play_time)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Reward, global_rank, position, experience_points,
                                                current_level, coins_balance,
                                                win_game_coins_balance)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Invitation, otherid, seat, mesg, ddupit, tid, table,
                                                team, name)

}  // namespace domino
