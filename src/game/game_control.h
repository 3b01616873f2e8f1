#pragma once
// The whole-game record: the tile set, seats and teams, rule sets, reward
// amounts, the game's history and the queue of received server messages.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/message_queue.h"
#include "game/records.h"
#include "game/rules.h"
#include "platform/image.h"

namespace domino {

// The 28 tile names of the double-six set in their fixed order ("0:0" is 0,
// "6:6" is 27). Every tile index depends on this order.
const std::vector<std::string>& dominoTileNames();

// The four fixed seat names, index = seat number.
const std::vector<std::string>& defaultSeatNames();

// The texts of the server-state check codes 0 to 29, by code.
const std::vector<std::string>& validationErrorTexts();

// A decoded picture held for a player; null for a slot whose picture has
// not arrived yet.
using PictureHandle = std::shared_ptr<Image>;

struct GameControl {
    bool Fixed = false;
    bool OpenGame = false;
    int32_t strategyLevel = 2;
    bool useNegativePoints = false;
    bool WithChrono = true;
    bool Chrono = false;
    bool ChronoWait = false;
    int32_t Timer = 30;
    bool localAutoPlay = false;
    std::vector<std::string> dominoes = dominoTileNames();
    std::vector<int32_t> tileAssignment;
    std::vector<std::string> default_players = defaultSeatNames();
    std::vector<std::string> players;
    std::vector<std::string> playersOrder;
    std::vector<std::string> teams;
    TeamMembers onlineTeams;
    std::map<std::string, Stats> onlineStats;
    std::map<std::string, std::string> pictures;
    std::map<std::string, PictureHandle> textures;
    int32_t RoundsCount = -1;
    int32_t GamesCount = 0;
    int32_t DOMINO_TYPE = 28;
    float GlobalStartTime = 0;
    std::vector<std::string> validation_errors = validationErrorTexts();
    RuleSets Rules = RuleSets::named();
    RewardSystem rewardSystem;
    std::vector<RewardSystem> currentRewards;
    Invitation invitation;
    std::vector<std::vector<std::string>> global_elapsed;
    std::vector<std::vector<std::string>> global_winners;
    std::vector<std::string> global_rules;
    std::vector<GlobalScoreEntry> global_score;
    std::vector<TeamPoints> global_points;
    // Filled by the connection's thread, emptied by the round driver.
    MessageQueue<std::string> recvQueue;

    // A fresh table: players, teams and global_score are left to reset.
    GameControl() = default;

    // A fresh game table; keeps Rules, dominoes, default_players, onlineStats,
    // invitation and the flags.
    void reset();
    // Clears only the game's history.
    void resetGlobals();
};

}  // namespace domino
