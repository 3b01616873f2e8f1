// The game server's coded alerts ("m01 Ana", "m07", ...) turned into the one
// notification dialog, and signing out from the dialog that asks for it.
#include <string_view>
#include <vector>

#include "table/game_controller.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

// What the dialog of a code does besides showing its text.
enum class AlertKind {
    PlayerLeft,      // m01: the subject's label goes, the game pauses
    PlayerBack,      // m02, m03: the subject's label comes back
    Invited,         // m10
    EndsConnection,  // m07, m11, m14: no more reconnecting
    Notice,          // a text of its own; the answer continues the game
    SignOut,         // m16: the answer signs the player out
};

struct AlertCode {
    std::string_view code;
    std::string_view titleKey;
    AlertKind kind;
};

constexpr AlertCode kAlertCodes[] = {
    {"m01", "notification_titleA", AlertKind::PlayerLeft},
    {"m02", "notification_titleA", AlertKind::PlayerBack},
    {"m03", "notification_titleA", AlertKind::PlayerBack},
    {"m10", "sbrdmenubar_invite_user_ok", AlertKind::Invited},
    {"m07", "signin_private", AlertKind::EndsConnection},
    {"m11", "signin_error10", AlertKind::EndsConnection},
    {"m14", "signin_error10", AlertKind::EndsConnection},
    {"m12", "signin_error10", AlertKind::Notice},
    {"m13", "signin_error10", AlertKind::Notice},
    {"m15", "signin_error10", AlertKind::Notice},
    {"m17", "notification_title", AlertKind::Notice},
    {"m16", "notification_title", AlertKind::SignOut},
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text with every "m" followed by two digits cut out.
std::string stripAlertCodes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 'm' && i + 2 < text.size() && isDigit(text[i + 1]) && isDigit(text[i + 2])) {
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

void GameController::showNotification(const std::string& notification) {
    if (!UIPanel) return;
    // The code, then the subject (a player's name, which may hold blanks).
    std::vector<std::string> words;
    std::string word;
    for (char c : notification) {
        if (c == ' ') {
            words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(std::move(word));
    const std::string& code = words.front();
    std::string subject;
    for (std::size_t i = 1; i < words.size(); ++i) subject += (i > 1 ? " " : "") + words[i];

    auto T = [this](std::string_view key) {
        return Lang ? Lang->Translate(key) : std::string(LangController::missingTextString);
    };
    const bool watching = watchingBehaviour;
    const AlertCode* known = nullptr;
    for (const AlertCode& c : kAlertCodes)
        if (c.code == code) known = &c;

    if (!known) {
        // Shown as plain text, the codes cut out; the answer only closes.
        UIPanel->showNotificationDialog(true, T("notification_title"),
                                        stripAlertCodes(notification), T("picture_ok"));
        return;
    }

    const std::string title = T(known->titleKey);
    auto continueGame = [this] { ContinueGame(); };
    const int seat = GetPlayerNum(subject);
    switch (known->kind) {
        case AlertKind::PlayerLeft:
            UIPanel->showNotificationDialog(true, title,
                                            subject + " " + T(watching ? "m01.1" : "m01"),
                                            T("picture_ok"), std::nullopt, continueGame);
            if (seat >= 0)
                UIPanel->startRoutine(
                    UIPanel->togglePlayerLabel(seat, false, "fin", watching ? 5.0f : 0.0f));
            // Freeing the seat in the invite dialog comes with private tables.
            if (!watching) startRoutine(PauseAll(60));
            break;
        case AlertKind::PlayerBack:
            UIPanel->showNotificationDialog(true, title, subject + " " + T(code), T("picture_ok"),
                                            std::nullopt, continueGame);
            if (seat >= 0)
                UIPanel->startRoutine(
                    UIPanel->togglePlayerLabel(seat, true, "fin", watching ? 5.0f : 0.0f));
            break;
        case AlertKind::Invited:
            if (watching || (das && das->player && subject == *das->player)) return;
            UIPanel->showNotificationDialog(true, title, subject + " " + T(code), T("picture_ok"),
                                            std::nullopt, continueGame);
            break;
        case AlertKind::EndsConnection:
            UIPanel->showNotificationDialog(true, title, T(code), T("picture_ok"), std::nullopt,
                                            continueGame);
            // Cancelling the reconnection and closing the connection belong
            // to the server connection.
            break;
        case AlertKind::Notice:
            UIPanel->showNotificationDialog(true, title, T(code), T("picture_ok"), std::nullopt,
                                            continueGame);
            break;
        case AlertKind::SignOut:
            UIPanel->showNotificationDialog(true, title, T(code), T("picture_ok"), std::nullopt,
                                            [this] { LogOut(); });
            break;
    }
}

void GameController::LogOut() {
    if (UIPanel) UIPanel->showNotificationDialog(false);
    if (DasController::Instance && DasController::Instance->Guest) return;
    // Signing out of the sign-in provider comes with the sign-in work.
    engine().quit();
}

}  // namespace domino
