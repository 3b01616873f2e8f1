// What the table cannot offer yet: the entries that need the game server or
// a signed-in player are shown dimmed with a line saying why, and cannot be
// pressed; and leaving the program asks first.
#include <algorithm>
#include <cmath>

#include "profile/client_config.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "profile/server_address.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

// Opaque: a dimmed entry is darker, never see-through.
constexpr engine::Color kDimmed{0.8f, 0.8f, 0.84f, 1};
constexpr engine::Color kReason{1, 0.86f, 0.55f, 1};
// Between a reason and its control's sides.
constexpr float kReasonMargin = 3;

}  // namespace

void UIController::markUnavailable(engine::GameObject* control, const Phrase& reason) {
    if (!control) return;
    const bool marked = isUnavailable(control);
    for (auto* s : control->getComponents<engine::Selectable>()) s->interactable = false;
    engine::Text* label = firstText(control);
    if (label) {
        label->color = kDimmed;
        // The label moves up to make room for the reason below it.
        if (auto* rt = label->gameObject().getComponent<engine::RectTransform>(); rt && !marked)
            rt->anchoredPosition.y += 7;
    }
    engine::GameObject* line = control->find("Reason");
    if (!line) {
        line = engine().createObject("Reason", control);
        auto* rt = line->addComponent<engine::RectTransform>();
        // Along the control's lower edge, under the label wherever the
        // control puts it (an icon pushes it aside), and narrowed by as much
        // so that it ends inside the control on both sides; a longer reason
        // is drawn smaller on its one line.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 0};
        rt->pivot = {0.5f, 0};
        float x = 0;
        if (label)
            if (auto* lrt = label->gameObject().getComponent<engine::RectTransform>())
                x = lrt->anchoredPosition.x;
        rt->anchoredPosition = {x, 2};
        rt->sizeDelta = {-2 * std::abs(x) - 2 * kReasonMargin, 13};
        auto* text = line->addComponent<engine::Text>();
        text->fontSize = 10;
        text->bestFit = true;
        text->minFontSize = 7;
        text->color = kReason;
    }
    show(line->getComponent<engine::Text>(), reason);
    if (!marked) unavailable_.push_back(control);
}

void UIController::markAvailable(engine::GameObject* control) {
    auto at = std::find(unavailable_.begin(), unavailable_.end(), control);
    if (!control || at == unavailable_.end()) return;
    unavailable_.erase(at);
    for (auto* s : control->getComponents<engine::Selectable>()) s->interactable = true;
    if (engine::GameObject* line = control->find("Reason"))
        show(line->getComponent<engine::Text>(), Phrase(""));
    if (engine::Text* label = firstText(control)) {
        label->color = toColor(ui::WHITE);
        if (auto* rt = label->gameObject().getComponent<engine::RectTransform>())
            rt->anchoredPosition.y -= 7;
    }
    if (engine::GameObject* icon = control->find("Icon"))
        if (auto* image = icon->getComponent<engine::Image>()) image->color = toColor(ui::WHITE);
}

void UIController::showInviteEntry(const std::string& mode) {
    engine::GameObject* invite =
        engine().find("/Canvas/RankBar/SettingsButton/Settings/InviteButton");
    if (!invite) return;
    // The invite dialog belongs to the online table the player sits at.
    if (mode == "online") {
        markAvailable(invite);
        return;
    }
    if (auto* icon = invite->find("Icon"))
        if (auto* image = icon->getComponent<engine::Image>()) {
            image->setSprite("ColorfulButtons/Invite");
            image->color = kDimmed;
        }
    markUnavailable(invite,
                    Phrase::key(serverHostConfigured() ? "at_online_table" : "needs_server"));
}

bool UIController::isUnavailable(const engine::GameObject* control) const {
    return std::find(unavailable_.begin(), unavailable_.end(), control) != unavailable_.end();
}

void UIController::showUnavailable() {
    const bool guest = DasController::Instance && DasController::Instance->Guest;
    const Phrase server = Phrase::key("needs_server");
    auto& e = engine();
    // The table list, a table of one's own and an invitation link need only
    // a server to go to.
    const bool configured = serverHostConfigured();
    if (!configured) {
        markUnavailable(rkTablesButton, server);
        markUnavailable(rkMyTableButton, server);
        markUnavailable(rkInvitationButton, server);
        markUnavailable(e.find("/Canvas/TabsPanel/MyTablePanel/PanelTab"), server);
    }
    showInviteEntry("lobby");
    // The profile and the ranking are a registered player's, kept by the
    // server: with one they show (the ranking fills as the board arrives).
    if (guest || !configured) {
        markUnavailable(e.find("/Canvas/TabsPanel/ProfilePanel/PanelTab"),
                        guest ? Phrase::key("signin_for_profile") : server);
        markUnavailable(e.find("/Canvas/TabsPanel/RankingPanel/PanelTab"),
                        guest ? Phrase::key("signin_for_ranking") : server);
    }
    // The avatar opens the profile tab: without it the avatar only shows the
    // name. (The wallet opens the rewards tab, which the reward table fills.)
    if (rkAvatarButton)
        for (auto* s : rkAvatarButton->getComponents<engine::Selectable>())
            s->interactable = configured && !guest;
}

void UIController::askBeforeLeaving(Callback leave, Callback stay) {
    const bool guest = DasController::Instance && DasController::Instance->Guest;
    const bool lobby = !GScript || GScript->inLobby();
    // In the lobby the button reads "Exit" or, for a guest, "Sign in".
    const std::string title = T(lobby && guest ? "guest_register" : "exit");
    const std::string question = T(lobby && guest ? "guest_leave_question" : "exit_question");
    showNotificationDialog(
        true, title, question, T("cancel_answer1"), T("cancel_answer2"),
        [this, leave = std::move(leave)] {
            showNotificationDialog(false);
            leave();
        },
        [this, stay = std::move(stay)] {
            showNotificationDialog(false);
            if (stay) stay();
        });
    showSettings(false);
}

bool UIController::allowWindowClose() {
    // During a game the player is asked first; the lobby closes at once.
    if (!GScript || GScript->inLobby() || !GScript->piecesOnTable()) return true;
    if (askingToLeave_) return true;  // asked again: the player insists
    askingToLeave_ = true;
    startRoutine(holdPlayWhileAsking());
    askBeforeLeaving([this] { engine().quit(); },
                     [this] {
                         askingToLeave_ = false;
                         // A round under way goes on where it stopped.
                         if (GScript && round() && round()->Winner < 0 && !GScript->EndOfGame)
                             GScript->ContinueGame();
                     });
    return false;
}

engine::Routine UIController::holdPlayWhileAsking() {
    // Every frame, as the turn's own routines would let play go on.
    while (askingToLeave_ && GScript && !GScript->inLobby()) {
        GScript->StopChrono();
        GScript->Continue = false;
        co_await engine::nextFrame();
    }
}

}  // namespace domino
