// The profile tab: the player's name, flag, avatar and statistics, and the
// selectors that change the flag and the avatar.
#include <array>
#include <memory>
#include <string>

#include "game/game_control.h"
#include "game/round_scoring.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/phrase.h"
#include "profile/server_address.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"
#include "ui/ui_palette.h"

namespace domino {

namespace {

// A null string reads as empty, so the callers below need only one test for both.
std::string text(const NullableString& s) {
    return s ? *s : std::string();
}

constexpr std::string_view kProfileRoot =
    "/Canvas/TabsPanel/ProfilePanel/PanelContent/Profile/Canvas";

// The flag selector's buttons "Flag0" ... "Flag11", in order.
constexpr std::array<const char*, 12> kFlagCodes{"VE", "BR", "CL", "CO", "CR", "PA",
                                                 "ES", "CU", "DO", "MX", "PR", "US"};
constexpr int kGenericAvatars = 20;

// The statistics' labels and their keys.
constexpr std::pair<const char*, const char*> kLabels[] = {
    {"TextStatistics", "statistics_title"},
    {"TextRanking", "achievements_title"},
    {"WalletLabel", "statistics_coins_balance"},
    {"XperienceLabel", "statistics_experience_points"},
    {"GlobalRankingLabel", "statistics_ranking"},
    {"GameLevelLabel", "statistics_level_title"},
    {"GamesPlayedLabel", "statistics_played_sessions"},
    {"GamesWonLabel", "statistics_games_won"},
    {"GamesLostLabel", "statistics_games_lost"},
    {"GamesAbandonedLabel", "statistics_games_abandoned"},
    {"ZapatosWonLabel", "statistics_zapatos_won"},
    {"ZapatosLostLabel", "statistics_zapatos_lost"},
    {"AverageTimeLabel", "statistics_average_play_time"},
};

// The statistics' values, from the player's statistics.
constexpr std::pair<const char*, int32_t Stats::*> kCounts[] = {
    {"GamesPlayedText", &Stats::played_sessions}, {"GamesWonText", &Stats::games_won},
    {"GamesLostText", &Stats::games_lost},        {"GamesAbandonedText", &Stats::games_abandoned},
    {"ZapatosWonText", &Stats::zapatos_won},      {"ZapatosLostText", &Stats::zapatos_lost},
};

// Pads to two digits: 7 gives "genericP07" and 12 gives "genericP12". The result names both the
// selector's entry and its picture resource, so the two must stay in step.
std::string genericAvatarName(int i) {
    return std::string("genericP") + (i < 10 ? "0" : "") + std::to_string(i);
}

void setOpenFlag(engine::GameObject* o, bool open) {
    if (!o) return;
    if (auto* a = o->getComponent<engine::Animator>()) a->setBool("open", open);
}

}  // namespace

// Compares the whole name, so "Flag1" is not mistaken for "Flag10". "Flag3" gives "CO", and a name
// outside the list gives an empty code.
std::string UIController::flagCodeOf(std::string_view button) {
    for (std::size_t i = 0; i < kFlagCodes.size(); ++i)
        if (button == "Flag" + std::to_string(i)) return kFlagCodes[i];
    return "";
}

std::string UIController::profileStatus(const ClientConfig& config, bool atServer) {
    // Off-line (no server, or a solo table) whatever the last table's state.
    if (!atServer) return "sbrdmenubar_status_offline";
    switch (config.state) {
        case 0:
            return "sbrdmenubar_status_available";
        case 1:
        case 3:  // seated, the table filling or between rounds
            return "sbrdmenubar_status_waiting";
        default:
            return "sbrdmenubar_status_playing";
    }
}

// Searches at any depth below the profile's root, so a bare name is enough. Null when the root or
// the object is not there.
engine::GameObject* UIController::profileObject(std::string_view name) const {
    auto* root = const_cast<UIController*>(this)->engine().find(kProfileRoot);
    return root ? root->findDeep(std::string(name)) : nullptr;
}

// Writes the whole tab from the profile. It can be called again to refresh: the texts are
// rewritten each time, while the button wiring and the avatar entries are made once.
void UIController::populateProfilePrefab() {
    engine::GameObject* root = engine().find(kProfileRoot);
    if (!root || !das) return;
    auto textOf = [&](const char* name) -> engine::Text* {
        engine::GameObject* o = root->findDeep(name);
        return o ? o->getComponent<engine::Text>() : nullptr;
    };
    auto value = [&](const char* name, const std::string& v) {
        if (auto* t = textOf(name)) {
            show(t, Phrase::name(v));
            t->color = toColor(ui::WHITE);
        }
    };
    const std::string player = text(das->player);

    // Who the player is: name, avatar, flag.
    if (auto* field = root->find("Bottom/Ranking/Nickname")) {
        show(textAt(field, "NicknameLabel"), Phrase::key("signin_dasname"));
        show(textAt(field, "Placeholder"), Phrase::key("signin_dasname_title"));
        if (auto* input = field->getComponent<engine::InputField>()) {
            // The listener is taken off and the text set silently, so that filling the field is
            // not taken for the player typing a name, which would run updateName.
            input->onValueChanged.removeAllListeners();
            input->setTextWithoutNotify(player);
            input->onValueChanged.addListener([this](const std::string& v) { updateName(v); });
        }
    }
    showProfileAvatar();
    showProfileFlag();
    if (!profileWired_) {
        profileWired_ = true;
        wire(root->find("Bottom/Ranking/Avatar"), [this] { toggleAvatarSelector(); });
        wire(root->find("Bottom/Ranking/Flag"), [this] { toggleFlagSelector(); });
        if (auto* flags = root->find("FlagSelector"))
            for (std::size_t i = 0; i < kFlagCodes.size(); ++i) {
                // The button's name is captured by value and turned back into a code by
                // flagCodeOf, which reads the same array, so picture and stored country agree.
                const std::string id = "Flag" + std::to_string(i);
                if (auto* button = flags->find(id)) {
                    if (auto* image = button->getComponent<engine::Image>())
                        image->setSprite(std::string("Images/fl/") + kFlagCodes[i]);
                    wire(button, [this, id] { switchFlag(id); });
                }
            }
    }

    // The numbers.
    for (const auto& [name, key] : kLabels) show(textOf(name), Phrase::key(key));
    value("TextName", player);
    value("TextRank", std::to_string(das->position));
    value("TextGlobalRanking", std::to_string(das->position));
    value("TextGameLevel", std::to_string(das->current_level));
    value("TextXperience", ui::withThousands(das->experience_points));
    value("TextWallet", ui::formatMoney(das->coins_balance));
    // A profile without statistics shows those of a default Stats.
    const Stats stats = das->stats.value_or(Stats{});
    for (const auto& [name, member] : kCounts) value(name, std::to_string(stats.*member));
    value("AverageTimeText", formatTimer(static_cast<int64_t>(stats.average_play_time)));
    // A solo table counts as off-line even when a server is configured.
    const bool atServer = serverHostConfigured() && !(GScript && GScript->mode == TableMode::Solo);
    const std::string statusKey = profileStatus(*das, atServer);
    Phrase status = Phrase::key(statusKey);
    // The table's name is added only while playing, and only if there is one.
    if (statusKey == "sbrdmenubar_status_playing" && !text(das->table).empty())
        status += Phrase("  ") + Phrase::key("of") + Phrase("  ") +
                  Phrase::key("notification_table") + Phrase("  ") + Phrase(text(das->table));
    show(textOf("TextStatus"), status);
    // A registered player's reference: the end of the player's identifier.
    const bool guest = DasController::Instance && DasController::Instance->Guest;
    const std::string id = text(das->ddupit);
    // Shows the last ten characters: a 12-character identifier starts at its third one, and one of
    // ten or fewer is shown whole. A guest gets an empty text.
    value("TextReference", guest ? "" : id.size() > 10 ? id.substr(id.size() - 10) : id);

    AvatarSelectorInit();
}

void UIController::showProfileAvatar() {
    engine::GameObject* o = profileObject("Ranking");
    o = o ? o->find("Avatar/AvatarMask/RawImage") : nullptr;
    auto* image = o ? o->getComponent<engine::Image>() : nullptr;
    if (!image || !das) return;
    // With no picture to be had, the image keeps the one it shows.
    if (auto picture = seatPictureOrGeneric(text(das->player))) image->setPicture(picture);
}

void UIController::showProfileFlag() {
    engine::GameObject* o = profileObject("Ranking");
    o = o ? o->find("Flag") : nullptr;
    auto* image = o ? o->getComponent<engine::Image>() : nullptr;
    if (!image || !das) return;
    const std::string country = text(das->country);
    // Without a country the button shows a plain square to press.
    if (country.empty() || !image->setSprite("Images/fl/" + country)) image->sprite = {};
}

// Builds the grid of generic avatars the first time only: a selector that already has children is
// left alone, so refreshing the tab does not double the entries.
void UIController::AvatarSelectorInit() {
    engine::GameObject* selector = profileObject("AvatarSelector");
    if (!selector || !selector->children().empty()) return;
    constexpr int columns = 5;
    for (int i = 0; i < kGenericAvatars; ++i) {
        engine::GameObject* entry = engine().instantiate("Prefabs/Avatar", selector);
        if (!entry) return;
        const std::string name = genericAvatarName(i);
        entry->setName(name);
        // Five to a row, 120 apart across and 84 down. Entry 7 is in column 2 of row 1, at (0,
        // 42); the last one, 19, is at (240, -126).
        if (auto* rt = entry->getComponent<engine::RectTransform>())
            rt->anchoredPosition = {-240.0f + 120 * static_cast<float>(i % columns),
                                    126.0f - 84 * static_cast<float>(i / columns)};
        if (auto* raw = entry->find("AvatarMask/RawImage"))
            if (auto* image = raw->getComponent<engine::Image>())
                image->setSprite("Images/Avatars/genericP/" + name);
        wire(entry, [this, name] { switchAvatar(name); });
    }
}

// While pieces are on the table the selector neither opens nor closes from its button.
void UIController::toggleFlagSelector() {
    if (GScript && GScript->piecesOnTable()) return;
    IsFlagSelectorActive = !IsFlagSelectorActive;
    setOpenFlag(profileObject("FlagSelector"), IsFlagSelectorActive);
}

void UIController::toggleAvatarSelector() {
    if (GScript && GScript->piecesOnTable()) return;
    IsAvatarSelectorActive = !IsAvatarSelectorActive;
    setOpenFlag(profileObject("AvatarSelector"), IsAvatarSelectorActive);
}

void UIController::switchFlag(const std::string& id) {
    if (!das) return;
    // Set before showProfileFlag, which reads the country from the profile. An unknown button name
    // stores an empty country, and the flag is then cleared.
    das->country = flagCodeOf(id);
    saveProfile();
    showProfileFlag();
    // Set to closed directly, not through the toggle, which would do nothing while pieces are on
    // the table.
    IsFlagSelectorActive = false;
    setOpenFlag(profileObject("FlagSelector"), false);
}

// Takes the named generic picture as the player's own. If it cannot be loaded the old avatar
// stays, but the selector closes all the same.
void UIController::switchAvatar(const std::string& lbl) {
    if (!das) return;
    engine::PicturePtr picture = engine().resources().picture("Images/Avatars/genericP/" + lbl);
    if (picture && !picture->empty()) {
        const Image image = picture->toImage();
        das->local_picture = ClientConfig::textureEncode(image);
        saveProfile();
        // The texture is replaced under the player's name before the rank bar and the profile are
        // redrawn.
        if (GameControl* g = game())
            g->textures[text(das->player)] = std::make_shared<Image>(image);
        updateRankBar("Avatar");
        showProfileAvatar();
    }
    IsAvatarSelectorActive = false;
    setOpenFlag(profileObject("AvatarSelector"), false);
}

// Runs at each change of the field's text, so typing "Ana" after "An" is a rename of its own.
// Everything kept under the old name has to follow at once, or the next change would look for a
// name that is no longer there.
void UIController::updateName(const std::string& newValue) {
    // The name is fixed while pieces are on the table.
    if (!das || (GScript && GScript->piecesOnTable())) return;
    const std::string old = text(das->player);
    // A player is never left nameless: an emptied field keeps the name.
    if (newValue.empty() || newValue == old) return;
    das->player = newValue;
    das->name = newValue;
    saveProfile();
    if (GameControl* g = game()) {
        auto rename = [&](auto& map) {
            // Taking the node out lets its key be changed while the picture it holds stays as it
            // is; a map without the old name is left alone.
            if (auto node = map.extract(old); !node.empty()) {
                node.key() = newValue;
                map.insert(std::move(node));
            }
        };
        rename(g->pictures);
        rename(g->textures);
        // Both lists hold players by name, so each is searched for the old one.
        for (auto* list : {&g->players, &g->playersOrder})
            for (std::string& name : *list)
                if (name == old) name = newValue;
    }
    // Only the shown name is updated, not the whole tab, which leaves the field the player is
    // typing in untouched.
    if (auto* name = profileObject("TextName"))
        if (auto* t = name->getComponent<engine::Text>()) t->text = newValue;
    updateRankBar("Avatar");
}

}  // namespace domino
