// The rewards tab: the reward table's amounts under their dictionary texts.
#include <array>
#include <string>

#include "game/game_control.h"
#include "profile/lang_controller.h"
#include "profile/phrase.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"
#include "ui/ui_palette.h"

namespace domino {

namespace {

constexpr std::string_view kRewardsRoot = "/Canvas/TabsPanel/RewardsPanel/PanelContent/Canvas";

// The key serves twice: it is the name of the text object under the panel and the dictionary key
// of its wording, so the two have to stay equal.
struct RewardLine {
    const char* key;
    const char* prefix;             // where the text sits under the panel
    int32_t RewardSystem::*amount;  // null for a heading
    // Only picks the colour, gold instead of white. The title has no amount either, yet it is not
    // marked and stays white.
    bool heading;
};

constexpr std::array<RewardLine, 12> kRewardLines{{
    {"rewardsTitle", "", nullptr, false},
    {"perRoundRewards", "", nullptr, true},
    {"placingDouble", "Panel1/", &RewardSystem::placingDouble, false},
    {"roundWin", "Panel1/", &RewardSystem::roundWin, false},
    {"roundWinByClose", "Panel1/", &RewardSystem::roundWinByClose, false},
    {"roundWinByCloseDouble", "Panel1/", &RewardSystem::roundWinByCloseDouble, false},
    {"perGameRewards", "", nullptr, true},
    {"gameWin", "Panel2/", &RewardSystem::gameWin, false},
    {"gameWinZapato", "Panel2/", &RewardSystem::gameWinZapato, false},
    {"gameLooseZapato", "Panel2/", &RewardSystem::gameLooseZapato, false},
    {"maxEntryBet", "Panel2/", &RewardSystem::maxEntryBet, false},
    {"abandonGame", "Panel2/", &RewardSystem::abandonGame, false},
}};

}  // namespace

// Puts the coloured amount in place of each "VALUE" in the translation, red for a charge and
// yellow for a gain. A translation without that word comes back unchanged.
std::string UIController::rewardText(const std::string& translation, int32_t amount, bool charge) {
    const std::string money = ui::formatMoney(amount);
    const std::string coloured =
        std::string("<color=") + (charge ? "red" : "yellow") + ">" + money + "</color>";
    std::string out = translation;
    // The search goes on behind the inserted text, so what was just put in is not searched again.
    for (auto at = out.find("VALUE"); at != std::string::npos;
         at = out.find("VALUE", at + coloured.size()))
        out.replace(at, 5, coloured);
    return out;
}

void UIController::populateRewardsPrefab() {
    engine::GameObject* root = engine().find(std::string(kRewardsRoot));
    if (!root) return;
    // Without a running game the amounts are those of a default RewardSystem, so the panel can
    // still be filled.
    const RewardSystem rewards =
        GScript && GScript->wholeG ? GScript->wholeG->rewardSystem : RewardSystem{};
    for (const RewardLine& line : kRewardLines) {
        engine::Text* text = textAt(root, std::string(line.prefix) + line.key);
        if (!text) continue;
        text->color = toColor(line.heading ? ui::GOLD_HALO : ui::WHITE);
        if (!line.amount) {
            show(text, Phrase::key(line.key));
            continue;
        }
        const int32_t amount = rewards.*line.amount;
        // The two amounts a player loses are told by comparing member pointers; the other rows
        // count as gains.
        const bool charge = line.amount == &RewardSystem::gameLooseZapato ||
                            line.amount == &RewardSystem::abandonGame;
        // The lambda holds its own copies of key, amount and charge, so it needs nothing of this
        // loop when it runs.
        show(text, Phrase::made(
                       [key = std::string(line.key), amount, charge](const LangController& lang) {
                           return rewardText(lang.Translate(key), amount, charge);
                       }));
    }
}

void UIController::toggleRewards() {
    if (IsTableScrollActive) toggleTableScroll();
    // The texts are written only on the way to opening, before the panel shows.
    if (!IsTabsPanelActive) populateRewardsPrefab();
    toggleTabsPanel("Rewards");
}

void UIController::closeRewards() {
    IsTabsPanelActive = true;
    toggleTabsPanel("Rewards");
}

}  // namespace domino
