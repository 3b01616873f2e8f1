#include "sim/online_seat.h"

#include "platform/engine/engine.h"
#include "profile/das_controller.h"
#include "profile/server_address.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {
// Seconds a notice stays open before the computer closes it.
constexpr double kNoticeShown = 2;
}  // namespace

GameController* OnlineSeat::table() {
    if (!tableObject_) tableObject_ = engine().findWithTag("GameController");
    return tableObject_ ? tableObject_->getComponent<GameController>() : nullptr;
}

void OnlineSeat::update() {
    GameController* t = table();
    if (!t || !t->das || !t->wholeG || !t->started() || t->waiting) return;
    if (!asked_) {
        asked_ = true;
        ClientConfig& das = *t->das;
        if (!options.name.empty()) das.player = das.name = options.name;
        assignServerAddress(das, configuredServerAddress());
        das.ads_enabled = 0;
        std::string error;
        if (!takeOnlineSeat(*t, tickets_, options, error)) failure = error;
        return;
    }
    // Once the server named the private table opened, the computer takes
    // the seats asked for.
    if (!invited_ && options.invite > 0 && !options.table.empty() && t->das->utidt &&
        t->das->utidt->size() == 38 && t->connected()) {
        invited_ = true;
        inviteComputers(*t, options.invite);
    }
    if (!autoPlay) return;
    t->SetLocalAutoPlay(true);
    // Notices of players coming and going are read a moment, then closed,
    // so the table shows again.
    UIController* ui = t->UIPanel;
    if (ui && ui->IsNotificationDialogActive) {
        if (noticeSeen_ < 0) noticeSeen_ = engine().time();
        if (engine().time() - noticeSeen_ > kNoticeShown) {
            ui->showNotificationDialog(false);
            noticeSeen_ = -1;
        }
    } else {
        noticeSeen_ = -1;
    }
    if (t->nextGameOffered && t->EndOfGame) {
        t->nextGameOffered = false;
        t->pressGameButton();
    }
}

OnlineSeat* addOnlineSeat(engine::Engine& engine, const OnlineOptions& options, bool autoPlay) {
    auto* seat = engine.createObject("OnlineSeat")->addComponent<OnlineSeat>();
    seat->options = options;
    seat->autoPlay = autoPlay;
    // The board slides at the pace of the base delay; the table may have
    // started already, so its other waits follow here too.
    if (GameController* t = seat->table()) {
        t->WAIT1 = static_cast<float>(options.wait1);
        t->WAIT2 = 2 * t->WAIT1;
        t->WAIT3 = 3 * t->WAIT1;
        t->speed = static_cast<float>(t->speed / t->pace());
    }
    return seat;
}

}  // namespace domino
