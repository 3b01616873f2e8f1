// The rank bar along the top of the table: which entries a mode shows, what
// each entry reads, the wallet, the score entry and the lobby/solo buttons.
#include <algorithm>
#include <vector>

#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

// A null string reads as empty, so callers can compare or show the result without a null check of
// their own.
std::string text(const NullableString& s) {
    return s ? *s : std::string();
}

}  // namespace

// Looks the name up in a table of member pointers, so the button is read from this object at call
// time. Null comes back both for an unknown name and for a button that isn't set, so callers must
// test the result. "Rank" has no row here, although updateRankBar accepts it.
engine::GameObject* UIController::rankBarEntry(const std::string& btnName) const {
    static const std::pair<const char*, engine::GameObject * UIController::*> entries[] = {
        {"Avatar", &UIController::rkAvatarButton},
        {"Rules", &UIController::rkRulesButton},
        {"Score", &UIController::rkScoreButton},
        {"Achievement", &UIController::rkAchievementButton},
        {"Wallet", &UIController::rkWalletButton},
        {"Experience", &UIController::rkExperienceButton},
        {"Settings", &UIController::rkSettingsButton},
        {"Watchers", &UIController::rkWatchersButton},
        {"Tables", &UIController::rkTablesButton},
        {"MyTable", &UIController::rkMyTableButton},
        {"Invitation", &UIController::rkInvitationButton},
        {"Solo", &UIController::rkSoloButton},
        {"Lobby", &UIController::rkLobbyButton},
    };
    for (const auto& [name, member] : entries)
        if (btnName == name) return this->*member;
    return nullptr;
}

// The result tells whether the name is known, not whether anything was switched: a known entry
// without an object still gives true. The names here must match the table in rankBarEntry; one
// added only there would be refused with false and keep its state.
bool UIController::switchRankBarButton(const std::string& btnName, bool enable) {
    static const std::vector<std::string> valid = {
        "Avatar",   "Rules",  "Score",   "Achievement", "Wallet", "Experience", "Settings",
        "Watchers", "Tables", "MyTable", "Invitation",  "Solo",   "Lobby"};
    if (std::find(valid.begin(), valid.end(), btnName) == valid.end()) return false;
    if (auto* entry = rankBarEntry(btnName)) entry->setActive(enable);
    return true;
}

// Hides the entries that depend on the mode, then switches on those the mode needs. Avatar and
// Settings are not in the hidden list and keep their state, and a mode not named below shows none
// of the others.
void UIController::setRankBar(const std::string& mode) {
    for (const char* entry : {"Rules", "Score", "Achievement", "Wallet", "Experience", "Watchers",
                              "Tables", "MyTable", "Invitation", "Solo", "Lobby"})
        switchRankBarButton(entry, false);

    // Within this function the lambda hides the other show, the one updateRankBar uses to put
    // phrases into texts.
    auto show = [&](std::initializer_list<const char*> entries) {
        for (const char* entry : entries) switchRankBarButton(entry, true);
    };
    if (mode == "online") {
        show({"Rules", "Score", "Wallet", "Watchers", "Lobby"});
        // True makes the wallet jump straight to the balance of the mode just entered rather than
        // count on from the amount left by the previous one.
        updateWallet(true);
    } else if (mode == "solo") {
        show({"Rules", "Score", "Wallet", "Lobby"});
        updateWallet(true);
    } else if (mode == "watch") {
        show({"Rules", "Score", "Watchers", "Lobby"});
    } else if (mode == "lobby") {
        show({"Tables", "MyTable", "Invitation", "Solo", "Lobby"});
        for (const char* entry : {"Tables", "MyTable", "Invitation", "Solo", "Lobby"})
            updateRankBar(entry);
    }

    updateSettingsButton();
    // "Rank" is no entry of its own: it refreshes the position shown inside Avatar and saves the
    // profile if that position changed.
    for (const char* entry : {"Avatar", "Rank", "Rules", "Lobby", "Settings"}) updateRankBar(entry);
    updateScoreButton();
    showInviteEntry(mode);
    // Fitting has to follow the switching above, because it measures the entries that are active
    // at that moment.
    fitRankBar();
    switchTable(mode);
}

// A share of 1 puts the contents back where they were made. Positions are worked out from the
// recorded ones, not the current ones, so repeated calls don't add up.
void UIController::narrowContents(engine::GameObject* entry, float share) {
    // What an entry holds (avatar, flag, texts) is placed from its middle:
    // narrowed alike it stays inside the entry instead of running past its
    // edges or under the next entry.
    for (engine::GameObject* child : entry->children()) {
        auto* rect = child->getComponent<engine::RectTransform>();
        if (!rect) continue;
        // try_emplace keeps an existing record, so the first call for a child fixes its original
        // place. That call must therefore come before anything has moved the child.
        auto made =
            rankBarMade_.try_emplace(child, rect->anchoredPosition.x, rect->sizeDelta.x).first;
        // Sizes stay: a picture would be squeezed and a text would wrap.
        rect->anchoredPosition.x = made->second.first * share;
    }
}

// Shrinks the active left-hand entries until they end 8 units before the Lobby button, or before
// Settings when Lobby is hidden. Each run starts from the recorded layout, so the bar widens again
// when the screen grows or entries go away. The sums take anchoredPosition.x as an entry's left
// edge, on the same scale as the limit.
void UIController::fitRankBar() {
    engine::GameObject* right =
        rkLobbyButton && rkLobbyButton->activeSelf() ? rkLobbyButton : rkSettingsButton;
    auto* rightRect = right ? right->getComponent<engine::RectTransform>() : nullptr;
    if (!rightRect) return;
    const engine::Vec2 screen = engine().backend().screenSize();
    rankBarFittedWidth_ = screen.x;
    constexpr float kGap = 8;
    const float limit = rightRect->screenRect(screen).x - kGap;
    // The left-hand entries shown, in their order along the bar, with the
    // place and width they were made with.
    struct Entry {
        engine::RectTransform* rect;
        float x, width;
    };
    std::vector<Entry> shown;
    for (const char* name : {"Avatar", "Rules", "Score", "Achievement", "Wallet", "Experience",
                             "Watchers", "Tables", "MyTable", "Invitation", "Solo"}) {
        engine::GameObject* o = rankBarEntry(name);
        auto* rect = o ? o->getComponent<engine::RectTransform>() : nullptr;
        if (!rect) continue;
        auto made = rankBarMade_.try_emplace(o, rect->anchoredPosition.x, rect->sizeDelta.x).first;
        // Hidden entries are restored too, before the activeSelf test, so one shown later doesn't
        // keep a width from an earlier fit.
        rect->anchoredPosition.x = made->second.first;
        rect->sizeDelta.x = made->second.second;
        narrowContents(o, 1);
        if (o->activeSelf()) shown.push_back({rect, made->second.first, made->second.second});
    }
    if (shown.empty()) return;
    // The name list above need not follow the order on screen; the gaps below are taken between
    // neighbours, so the order must come from the made positions.
    std::sort(shown.begin(), shown.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    const float start = shown.front().x;
    float widths = 0, end = start;
    for (const Entry& e : shown) {
        widths += e.width;
        end = std::max(end, e.x + e.width);
    }
    // When everything fits, the layout restored above simply stays. The widths test also guards
    // the division below.
    if (end <= limit || widths <= 0) return;
    // Each entry gives up the same share of its width; the gaps stay.
    const float gaps = end - start - widths;
    // Three entries 100 wide with gaps of 10 from 0 end at 320. With a limit of 260, gaps is 20
    // and share is (260 - 0 - 20) / 300 = 0.8, which gives entries 80 wide at 0, 90 and 180,
    // ending at 260. Below one half the entries shrink no further, so on a very narrow screen the
    // bar may still pass the limit.
    const float share = std::max(0.5f, (limit - start - gaps) / widths);
    float x = start;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const float gap = i + 1 < shown.size()
                              ? std::max(0.0f, shown[i + 1].x - shown[i].x - shown[i].width)
                              : 0.0f;
        shown[i].rect->anchoredPosition.x = x;
        shown[i].rect->sizeDelta.x = shown[i].width * share;
        narrowContents(&shown[i].rect->gameObject(), share);
        x += shown[i].rect->sizeDelta.x + gap;
    }
}

// Refreshes the contents of one entry and leaves its visibility to switchRankBarButton. A name
// without a branch does nothing, and missing widgets are skipped.
void UIController::updateRankBar(const std::string& btnName) {
    const std::string team = das ? text(das->team) : "";
    const engine::Color teamColour = teamColorOf(team, 0);
    auto entryText = [&](engine::GameObject* button) { return firstText(button); };
    // The watched numbers: a change is remembered and written to the profile.
    auto watched = [&](int32_t value, int32_t& copy) {
        if (value != copy) {
            copy = value;
            saveProfile();
        }
    };

    if (btnName == "Avatar") {
        if (!rkAvatarButton || !das) return;
        if (auto* o = rkAvatarButton->find("Avatar/AvatarMask/RawImage"))
            if (auto* image = o->getComponent<engine::Image>())
                if (auto picture = seatPicture(text(das->player))) image->setPicture(picture);
        if (auto* o = rkAvatarButton->findDeep("Avatar Text"))
            if (auto* t = o->getComponent<engine::Text>()) {
                t->text = text(das->player);
                t->color = teamColour;
            }
        setText(rkAvatarButton, "Rank/RankText", std::to_string(das->position));
    } else if (btnName == "Settings") {
        if (!rkSettingsButton || !das) return;
        if (auto* o = rkSettingsButton->findDeep("LevelText"))
            if (auto* t = o->getComponent<engine::Text>()) {
                show(t, Phrase::key("statistics_level_title") + "  " +
                            std::to_string(das->current_level));
                t->color = teamColour;
            }
    } else if (btnName == "Watchers") {
        if (!rkWatchersButton) return;
        if (auto* o = rkWatchersButton->findDeep("Label"))
            show(o->getComponent<engine::Text>(), Phrase::key("statistics_watchers"));
        if (auto* o = rkWatchersButton->findDeep("Watchers"))
            if (auto* t = o->getComponent<engine::Text>())
                t->text = std::to_string(GScript ? GScript->watchers : 0);
    } else if (btnName == "Rules") {
        if (!RulesDropDown || !game()) return;
        // Clearing the options would lose the selection, so its index is kept and put back without
        // notifying; otherwise a mere refresh would look like a choice by the player. An option
        // such as CUSTOM with maxPoints 200 reads CUSTOM, a tab, then (200).
        int chosen = RulesDropDown->value();
        RulesDropDown->clearOptions();
        for (const auto& [key, rule] : game()->Rules)
            RulesDropDown->addOption(key + "\t(" + std::to_string(rule.maxPoints) + ")",
                                     key == "CUSTOM" ? std::string() : "IMages/fl/" + key);
        RulesDropDown->setValueWithoutNotify(chosen);
        if (rkRulesButton) show(textAt(rkRulesButton, "FixedLabel"), Phrase::key("rules"));
    } else if (btnName == "Tables") {
        show(entryText(rkTablesButton), Phrase::key("playing_tables"));
    } else if (btnName == "MyTable") {
        show(entryText(rkMyTableButton), Phrase::key("signin_title1"));
    } else if (btnName == "Invitation") {
        show(entryText(rkInvitationButton), Phrase::key("sbrdmenubar_invite_user_ok"));
    } else if (btnName == "Solo") {
        show(entryText(rkSoloButton), Phrase::key("solo"));
    } else if (btnName == "Lobby") {
        auto* t = entryText(rkLobbyButton);
        if (!t) return;
        // The label has to agree with what toggleLobbyMode does: outside the lobby it leads there,
        // inside it a guest goes back to sign-in and others quit. Without a GScript the lobby
        // wording is used.
        bool lobby = !GScript || GScript->inLobby();
        bool guest = DasController::Instance && DasController::Instance->Guest;
        show(t, Phrase::key(lobby ? (guest ? "guest_register" : "exit") : "goToLobby"));
    } else if (btnName == "Rank") {
        if (!das) return;
        if (oldDas) watched(das->position, oldDas->position);
        if (rkAvatarButton) setText(rkAvatarButton, "Rank/RankText", std::to_string(das->position));
    } else if (btnName == "Achievement") {
        if (!das) return;
        if (oldDas) watched(das->current_level, oldDas->current_level);
        if (auto* t = entryText(rkAchievementButton)) t->text = std::to_string(das->current_level);
    } else if (btnName == "Experience") {
        if (!das) return;
        if (oldDas) watched(das->experience_points, oldDas->experience_points);
        if (auto* t = entryText(rkExperienceButton))
            t->text = std::to_string(das->experience_points);
    }
}

// Copies the balance of the current mode into oldDas and moves the shown amount towards it. The
// two are separate: the copy takes the new balance at once, while the text may need further calls,
// and walletShown tells when both agree.
void UIController::updateWallet(bool init) {
    if (!das) return;
    const bool online = das->online;
    const int64_t balance = online ? das->coins_balance : das->offline_coins_balance;
    bool changed = false;
    if (oldDas) {
        int32_t& copy = online ? oldDas->coins_balance : oldDas->offline_coins_balance;
        // The comparison must come before the copy is overwritten, or no change would ever be seen
        // and the profile not saved.
        changed = copy != balance;
        copy = static_cast<int32_t>(balance);
    }
    engine::Text* wallet = firstText(rkWalletButton);
    if (wallet) {
        int64_t step = game() ? game()->rewardSystem.placingDouble : 10;
        // With `init` the balance of the mode in force is shown at once (the
        // online balance is never shown at a solo table).
        int64_t next = ui::nextWalletAmount(ui::shownAmount(wallet->text), balance, init, step);
        wallet->text = ui::formatMoney(next);
        wallet->color = toColor(next < 0 ? ui::RED_HALO : ui::WHITE);
    }
    if (changed) saveProfile();
}

// False while the wallet still has something to catch up with, either in the oldDas copy or in the
// text. Without a profile or a wallet text there is nothing to wait for, so the answer is true.
bool UIController::walletShown() const {
    if (!das) return true;
    const bool online = das->online;
    const int64_t balance = online ? das->coins_balance : das->offline_coins_balance;
    if (oldDas && (online ? oldDas->coins_balance : oldDas->offline_coins_balance) != balance)
        return false;
    const engine::Text* wallet = firstText(rkWalletButton);
    return !wallet || ui::shownAmount(wallet->text) == balance;
}

// Afterwards walletShown gives false until updateWallet has brought the text back to the balance,
// unless that balance is zero.
void UIController::resetWallet() {
    // Only what is shown goes back to zero: the solo balance is kept by this
    // client alone and the online one by the server, so neither is cleared.
    if (auto* wallet = firstText(rkWalletButton)) {
        wallet->text = ui::formatMoney(0);
        wallet->color = toColor(ui::WHITE);
    }
}

void UIController::updateScoreButton() {
    if (!rkScoreButton || !game() || !round()) return;
    const GameControl& game = *this->game();
    const RoundControl& round = *this->round();
    // Points are split by comparing with the first team, and whatever doesn't match goes to the
    // second sum. With teams A and B, entries of A 20, B 35 and A 10 give 30 and 35. A null
    // LostRounds leaves both at zero.
    const std::string first = game.teams.empty() ? std::string() : game.teams.front();
    int64_t sum0 = 0, sum1 = 0;
    if (round.LostRounds)
        for (const Loosers& entry : *round.LostRounds)
            (entry.team == first ? sum0 : sum1) += entry.points;

    engine::Color c0 = toColor(ui::TEAM0_COLOR), c1 = toColor(ui::TEAM1_COLOR);
    if (game.teams.size() == 2) {
        auto a = ui::teamColour(game.teams[0]), b = ui::teamColour(game.teams[1]);
        // Both colours must be known before either is used, so a team's own colour is never paired
        // with a default one.
        if (a && b) {
            c0 = toColor(*a);
            c1 = toColor(*b);
        }
    }
    if (auto* t = textAt(rkScoreButton, "Team0")) {
        t->text = std::to_string(sum0);
        t->color = c0;
    }
    if (auto* t = textAt(rkScoreButton, "Team1")) {
        t->text = std::to_string(sum1);
        t->color = c1;
    }
    // RoundsCount starts from zero, so 0 is shown as round 1, and a negative count blanks both
    // texts. Once EndOfGame is set neither branch runs and the last round number stays on display.
    if (game.RoundsCount < 0) {
        setText(rkScoreButton, "Round", "");
        setText(rkScoreButton, "Round Number", "");
    } else if (!GScript->EndOfGame) {
        show(textAt(rkScoreButton, "Round"), Phrase::key("statistics_rounds_abbr"));
        setText(rkScoreButton, "Round Number", std::to_string(game.RoundsCount + 1));
    }
    // Unlike the rounds, this count is shown as it stands, and zero or less leaves the texts
    // blank.
    if (game.GamesCount <= 0) {
        setText(rkScoreButton, "Game", "");
        setText(rkScoreButton, "Game Number", "");
    } else {
        show(textAt(rkScoreButton, "Game"), Phrase::key("statistics_games_abbr"));
        setText(rkScoreButton, "Game Number", std::to_string(game.GamesCount));
    }
}

void UIController::toggleSoloMode() {
    if (GScript) GScript->toggleMode(TableMode::Solo);
}

// Outside the lobby this only starts the connect dialog as a routine and returns; the mode has not
// necessarily changed by then.
void UIController::toggleLobbyMode() {
    if (!GScript) return;
    if (!GScript->inLobby()) {
        GScript->startRoutine(GScript->toggleConnectDialog(TableMode::Lobby));
        return;
    }
    // In the lobby the button leaves the table scene, once the player says
    // so: a guest's profile is deleted and the sign-in scene comes back; a
    // signed-in player quits (signing out of the provider comes with the
    // sign-in work).
    askBeforeLeaving([this] {
        // Guest is read when the player confirms, not when the button is pressed, so the branch
        // follows the profile in force at that moment.
        if (DasController::Instance && DasController::Instance->Guest) {
            // The guest's profile goes, in the file and in memory: the
            // sign-in scene starts over with a fresh guest, as a first start.
            corvalixConfigData::deleteData();
            // The stored profile has to be deleted before this call and the scene loaded after it,
            // so that the sign-in scene meets the fresh guest and not the old one.
            DasController::Instance->Awake();
            engine().loadScene("Entrance");
        } else {
            engine().quit();
        }
    });
}

}  // namespace domino
