// The ranking tab: the ten best-placed players of the board, each row with
// the player's picture (fetched from the web API once, the generic avatar
// meanwhile or when it cannot be had), flag, level, coins and statistics.
// And the one way a board player's picture reaches the screen, which the
// lobby's cards and the seat labels use as well.
#include "ui/ranking.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "game/round_scoring.h"
#include "net/game_web.h"
#include "platform/engine/log.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"
#include "ui/ui_palette.h"

namespace domino {

namespace ranking {

namespace {

int positionOf(const playerData& p) {
    return p.position;
}

}  // namespace

std::vector<const playerData*> rankedPlayers(const pBoardData& board, std::size_t max) {
    std::vector<const playerData*> out;
    for (const auto& [key, p] : board.players) {
        (void)key;
        if (p.gcmins.value_or("") == "-1" && p.global_rank != 0) out.push_back(&p);
    }
    std::stable_sort(out.begin(), out.end(), [](const playerData* a, const playerData* b) {
        return positionOf(*a) < positionOf(*b);
    });
    if (out.size() > max) out.resize(max);
    return out;
}

std::string ribbonPicture(int position) {
    switch (position) {
        case 1:
            return "Images/UI/Panels/ribbon1st";
        case 2:
            return "Images/UI/Panels/ribbon2nd";
        case 3:
            return "Images/UI/Panels/ribbon3th";
        default:
            return "Images/UI/Panels/ribbonNth";
    }
}

std::optional<std::string> arrowPicture(int position, int previousPosition) {
    if (position < previousPosition) return std::string("Images/UI/Panels/DownArrow");
    if (position > previousPosition) return std::string("Images/UI/Panels/UpArrow");
    return std::nullopt;
}

std::string averageTime(float minutes) {
    if (!std::isfinite(minutes) || minutes < 0) minutes = 0;
    // Whole seconds; a time too long to count reads as the longest.
    const double seconds = std::min<double>(static_cast<double>(minutes) * 60.0, 1e12);
    return formatTimer(static_cast<int64_t>(seconds));
}

}  // namespace ranking

namespace {

std::string text(const NullableString& s) {
    return s.value_or("");
}

constexpr std::string_view kRankingRoot = "/Canvas/TabsPanel/RankingPanel/PanelContent";
constexpr int kEmptyRows = 4;

struct Column {
    const char* name;  // the header text is the name followed by "Text"
    const char* key;
    ui::Rgba colour;
};

constexpr ui::Rgba kGrey{150, 150, 158, 255};

const Column kColumns[] = {
    {"player", "statistics_player", ui::WHITE},
    {"level", "statistics_level_title", ui::WHITE},
    {"experience_points", "statistics_experience_points", ui::WHITE},
    {"coins_balance", "statistics_coins_balance", ui::WHITE},
    {"games_won", "statistics_games_won_abbr", ui::GOLD_HALO},
    {"games_lost", "statistics_games_lost_abbr", kGrey},
    {"games_abandoned", "statistics_games_abandoned_abbr", ui::RED_HALO},
    {"zapatos_won", "statistics_zapatos_won_abbr", ui::GOLD_HALO},
    {"zapatos_lost", "statistics_zapatos_lost_abbr", kGrey},
    {"elapsed_time", "statistics_average_play_time", ui::TEAM8_COLOR},
};

std::string digitsOf(int value) {
    return std::to_string(value);
}

std::string orZero(const NullableString& s) {
    return s && !s->empty() ? *s : std::string("0");
}

// Stacks the rows of a list from the top in their order and makes the list
// as tall as they are, so its view scrolls over all of them.
void stackRows(engine::GameObject* content) {
    float y = 0;
    for (engine::GameObject* row : content->children()) {
        if (row->destroyed()) continue;
        auto* rt = row->getComponent<engine::RectTransform>();
        if (!rt) continue;
        rt->anchoredPosition = {0, -y};
        y += rt->sizeDelta.y;
    }
    auto* crt = content->getComponent<engine::RectTransform>();
    if (!crt) return;
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->anchoredPosition = {0, 0};
    crt->sizeDelta = {0, y};
}

}  // namespace

// --- a board player's picture ------------------------------------------------------

struct UIController::PictureRequests {
    // Who waits for a picture being fetched, with the generic avatar each
    // showed when it began to wait: an image that shows another by then
    // (its row or card was filled for someone else) is left alone.
    std::map<std::string, std::vector<std::pair<engine::Ref<engine::Image>, std::string>>> waiting;
    std::set<std::string> failed;
};

void UIController::showBoardPicture(engine::Image& image, const std::string& path) {
    // Only a picture of the host's "img/" folder is fetched (GameWeb checks
    // the path again); anything else keeps the generic avatar.
    if (path.rfind("img/", 0) != 0) return;
    if (engine().resources().picture(path)) {
        image.setSprite(path);
        return;
    }
    GameWeb* web = GameWeb::Instance();
    if (!web || !das) return;
    if (!pictureRequests_) pictureRequests_ = std::make_shared<PictureRequests>();
    if (pictureRequests_->failed.count(path)) return;
    auto& waiting = pictureRequests_->waiting[path];
    waiting.emplace_back(&image, image.sprite.path);
    if (waiting.size() > 1) return;  // asked already: the one answer serves all
    std::weak_ptr<PictureRequests> requests = pictureRequests_;
    web->LoadPlayerPicture(*das, path, engine().resources(),
                           [requests, path](bool net, bool http, const NullableString& error,
                                            engine::PicturePtr loaded) {
                               auto state = requests.lock();
                               if (!state) return;  // the scene has gone
                               auto waiters = std::move(state->waiting[path]);
                               state->waiting.erase(path);
                               if (net || http || !loaded || loaded->empty()) {
                                   state->failed.insert(path);
                                   (void)error;  // logged by the download when it failed
                                   return;
                               }
                               for (auto& [shown, generic] : waiters)
                                   if (shown && shown->sprite.path == generic)
                                       shown->setSprite(path);
                           });
}

std::string UIController::genericAvatarOf(const playerData& player) const {
    if (genericPlayersImages.empty()) return "";
    // The same generic avatar for the same player wherever it is shown.
    const std::string who = text(player.ddupit).empty() ? text(player.name) : text(player.ddupit);
    return genericPlayersImages[std::hash<std::string>{}(who) % genericPlayersImages.size()];
}

void UIController::getPlayerTexture(engine::Image& image, const playerData& player) {
    const std::string generic = genericAvatarOf(player);
    if (!generic.empty()) image.setSprite(generic);
    // The local player is shown with the picture of the profile.
    if (das && das->player && text(player.name) == *das->player)
        if (auto own = seatPicture(*das->player)) {
            image.setPicture(own);
            return;
        }
    showBoardPicture(image, text(player.picture));
}

// --- the ranking tab --------------------------------------------------------------

const pBoardData* UIController::rankingBoard() const {
    GameWeb* web = GameWeb::Instance();
    if (web && !web->pBoard.players.empty()) return &web->pBoard;
    if (GScript && !GScript->pBoard.players.empty()) return &GScript->pBoard;
    return nullptr;
}

void UIController::populateRankingPrefab() {
    auto& e = engine();
    engine::GameObject* root = e.find(kRankingRoot);
    const pBoardData* board = rankingBoard();
    if (!root) return;
    // The title and the headings even before the board (the tab can be
    // opened while it is on its way); without board data the rows are left
    // as they are.
    show(textAt(root, "Ribbon2/Text"), Phrase::key("statistics_ranking_title"));
    for (const Column& c : kColumns)
        if (auto* t = textAt(root, std::string("Headers/") + c.name + "Text")) {
            show(t, Phrase::key(c.key));
            t->color = toColor(c.colour);
        }
    if (!board) return;
    engine::GameObject* content = root->find("Scroll View/Viewport/Content");
    if (!content) return;
    for (engine::GameObject* row : content->children()) e.destroy(row);
    for (int i = 0; i < kEmptyRows; ++i) e.instantiate("Prefabs/emptyRankingEntry", content);
    int rows = 0;
    for (const playerData* player : ranking::rankedPlayers(*board)) {
        engine::GameObject* row = e.instantiate("Prefabs/RankingEntry", content);
        if (!row) continue;
        // Named after the player's board key.
        for (const auto& [key, p] : board->players)
            if (&p == player) row->setName(key);
        populateRankEntryPrefab(row, *player);
        ++rows;
    }
    stackRows(content);
    // The tab waits for the board: with players to list it can be opened
    // (a guest's still asks for a sign-in).
    const bool guest = DasController::Instance && DasController::Instance->Guest;
    if (rows > 0 && !guest) markAvailable(e.find("/Canvas/TabsPanel/RankingPanel/PanelTab"));
}

void UIController::populateRankEntryPrefab(engine::GameObject* row, const playerData& player) {
    if (!row) return;
    auto put = [&](const char* name, const std::string& value, ui::Rgba colour) {
        engine::GameObject* o = row->findDeep(name);
        auto* t = o ? o->getComponent<engine::Text>() : nullptr;
        if (!t) return;
        show(t, Phrase::name(value));
        t->color = toColor(colour);
    };
    put("positionText", digitsOf(player.position), ui::WHITE);
    put("playerText", text(player.name), ui::WHITE);
    put("levelText", digitsOf(player.current_level), ui::WHITE);
    put("experience_pointsText", ui::withThousands(player.experience_points), ui::WHITE);
    // The row shows the position once, by its ribbon ("global_rankingText"
    // only where a layout has it).
    put("global_rankingText", digitsOf(player.position), ui::WHITE);
    put("coins_balanceText", ui::formatMoney(player.coins_balance), ui::WHITE);
    put("games_wonText", orZero(player.games_won), ui::GOLD_HALO);
    put("games_lostText", orZero(player.games_lost), kGrey);
    put("games_abandonedText", orZero(player.games_abandoned), ui::RED_HALO);
    put("zapatos_wonText", orZero(player.zapatos_won), ui::GOLD_HALO);
    put("zapatos_lostText", orZero(player.zapatos_lost), kGrey);
    put("av_elapsed_timeText", ranking::averageTime(player.average_play_time), ui::TEAM8_COLOR);

    auto image = [&](const char* name) -> engine::Image* {
        engine::GameObject* o = row->findDeep(name);
        return o ? o->getComponent<engine::Image>() : nullptr;
    };
    if (auto* i = image("positionImage")) i->setSprite(ranking::ribbonPicture(player.position));
    if (auto* i = image("flagImage")) {
        const std::string country = text(player.country);
        if (!country.empty()) i->setSprite("Images/fl/" + country);
        i->setEnabled(!country.empty());
    }
    if (auto* i = image("arrowImage")) {
        auto arrow = ranking::arrowPicture(player.position, player.prev_position);
        if (arrow) i->setSprite(*arrow);
        i->setEnabled(arrow.has_value());
    }
    if (auto* i = image("RawImage")) getPlayerTexture(*i, player);
}

void UIController::toggleRanking() {
    if (IsTableScrollActive) toggleTableScroll();
    if (!IsTabsPanelActive) populateRankingPrefab();
    toggleTabsPanel("Ranking");
}

void UIController::closeRanking() {
    IsTabsPanelActive = true;
    toggleTabsPanel("Ranking");
}

}  // namespace domino
