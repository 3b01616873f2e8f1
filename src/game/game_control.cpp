/*
 * Builds the fixed lists of tile names, seat names and check texts, and empties the whole-game
 * record at two depths. Each list is a function-local static, filled on the first call and handed
 * out by const reference, while a GameControl copies them into its own members. The deeper reset
 * runs the history reset first, then drops seats, teams, pictures and rewards.
 */
#include "game/game_control.h"

namespace domino {

const std::vector<std::string>& dominoTileNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        // Starting b at a leaves out mirrored names, so "3:5" is listed but "5:3" is not: 7 + 6 +
        // ... + 1 = 28. The row for 0 fills indexes 0 to 6, which puts "1:1" at 7.
        for (int a = 0; a <= 6; ++a)
            for (int b = a; b <= 6; ++b) out.push_back(std::to_string(a) + ":" + std::to_string(b));
        return out;
    }();
    return names;
}

const std::vector<std::string>& defaultSeatNames() {
    static const std::vector<std::string> names = {"localP", "eP", "nP", "wP"};
    return names;
}

const std::vector<std::string>& validationErrorTexts() {
    // The position is the code ("bad next player" is 11), so an insertion in the middle would
    // shift every later code.
    static const std::vector<std::string> texts = {
        "ok",
        "bad id",
        "bad left value",
        "bad right value",
        "bad left tile",
        "bad right tile",
        "bad first tile",
        "bad last tile",
        "bad tile counter",
        "bad left counter",
        "bad right counter",
        "bad next player",
        "bad teams object",
        "bad teams object length",
        "bad team array length",
        "bad passed_at object",
        "bad passed_at object length",
        "bad passed_at array length",
        "bad winners object",
        "bad winners object length",
        "bad winners array length",
        "bad points object",
        "bad points object length",
        "bad points array length",
        "bad elapsed object",
        "bad elapsed object length",
        "bad elapsed array length",
        "bad tiles object",
        "bad tiles object length",
        "bad tiles array length",
    };
    return texts;
}

void GameControl::resetGlobals() {
    GlobalStartTime = 0;
    RoundsCount = -1;
    GamesCount = 0;
    tileAssignment.clear();
    global_elapsed.clear();
    global_winners.clear();
    global_rules.clear();
    global_points.clear();
    global_score.clear();
    recvQueue.clear();
}

void GameControl::reset() {
    resetGlobals();
    playersOrder.clear();
    players.clear();
    teams.clear();
    pictures.clear();
    textures.clear();
    onlineTeams.clear();
    rewardSystem = RewardSystem{};
    currentRewards.clear();
}

}  // namespace domino
