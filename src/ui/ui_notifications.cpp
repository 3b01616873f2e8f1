// The one notification dialog through which every message, question and
// error reaches the player.
#include "ui/ui_controller.h"

namespace domino {

namespace {

engine::Button* buttonOf(engine::GameObject* o) {
    return o ? o->getComponent<engine::Button>() : nullptr;
}

}  // namespace

void UIController::showNotificationDialog(bool Open, NullableString title, NullableString message,
                                          NullableString answer1, NullableString answer2,
                                          Callback callback1, Callback callback2) {
    if (!NotificationPanel) return;
    engine::Button* background = buttonOf(NotificationPanel);
    engine::Button* first = buttonOf(NotificationButton1);
    engine::Button* second = buttonOf(NotificationButton2);

    // 1. Title and message.
    setText(NotificationPanel, "Title", title ? *title : T("notification_title"));
    if (message) setText(NotificationPanel, "Message", *message);

    // 2. Closing drops every handler. Opening replaces them, so an action is
    // never attached twice by showing the dialog again.
    for (engine::Button* b : {background, first, second})
        if (b) b->onClick.removeAllListeners();

    // 3. and 4. The answers.
    auto setUpAnswer = [&](engine::GameObject* answer, engine::Button* button,
                           const NullableString& label, Callback& action, bool reposition) {
        if (!answer) return;
        if (!label) {
            answer->setActive(false);
            return;
        }
        setText(answer, "Text", *label);
        if (reposition) {
            engine::Vec3 p = answer->transform().localPosition();
            p.x = answer2 ? -85.0f : 0.0f;
            answer->transform().setLocalPosition(p);
            if (auto* rect = answer->getComponent<engine::RectTransform>())
                rect->anchoredPosition.x = p.x;
        }
        answer->setActive(true);
        if (!Open || !button) return;
        if (action)
            button->onClick.addListener(action);
        else
            button->onClick.addListener([this] { showNotificationDialog(false); });
    };
    setUpAnswer(NotificationButton1, first, answer1, callback1, true);
    setUpAnswer(NotificationButton2, second, answer2, callback2, false);

    // 5. The background closes the dialog unless an answer carries an action.
    bool answerActs = (answer1 && callback1) || (answer2 && callback2);
    if (Open && background && !answerActs)
        background->onClick.addListener([this] { showNotificationDialog(false); });

    // 6. Open or close.
    IsNotificationDialogActive = Open;
    if (auto* animator = NotificationPanel->getComponent<engine::Animator>())
        animator->setBool("open", Open);
    if (Open) startRoutine(playNotification());
}

void UIController::toggleNotificationDialog() {
    showNotificationDialog(!IsNotificationDialogActive);
}

engine::Routine UIController::playNotification() {
    co_await engine::wait(wait0());
    if (NotificationPanel)
        if (auto* sound = NotificationPanel->getComponent<engine::AudioSource>()) sound->play();
}

}  // namespace domino
