// The invitation paste dialog: a link from the clipboard, checked against
// the board, seats the player at the table, seat and team it names.
#include "net/game_web.h"
#include "net/wire/web_records.h"
#include "platform/engine/backend.h"
#include "profile/client_config.h"
#include "table/game_controller.h"
#include "ui/invitation_link.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

constexpr const char* kPaste = "/Canvas/InvitationPaste";

}  // namespace

// An empty path gives the dialog itself. The result is null when the dialog or the object below it
// is not there.
engine::GameObject* UIController::pasteObject(std::string_view relativePath) const {
    auto* dialog = const_cast<UIController*>(this)->engine().find(kPaste);
    if (!dialog) return nullptr;
    return relativePath.empty() ? dialog : dialog->find(relativePath);
}

engine::InputField* UIController::pasteField() const {
    engine::GameObject* o = pasteObject("Panel/PasteInputField");
    return o ? o->getComponent<engine::InputField>() : nullptr;
}

// Flips the dialog between open and closed; openInvitation and closeInvitation go through it too.
// The tabs panel and an active table scroll are put away first, in either direction.
void UIController::toggleInvitation() {
    closeTabsPanel();
    if (IsTableScrollActive) toggleTableScroll();
    populateInvitationPaste();
    // The flag still holds the old state here, so this branch is the opening one. After the flip
    // below, the same test means the dialog has just closed.
    if (!IsInvitationDialogActive)
        if (engine::InputField* field = pasteField()) field->activate();
    IsInvitationDialogActive = !IsInvitationDialogActive;
    if (engine::GameObject* o = pasteObject(""))
        if (auto* a = o->getComponent<engine::Animator>())
            a->setBool("open", IsInvitationDialogActive);
    if (!IsInvitationDialogActive)
        if (engine::InputField* field = pasteField(); field && field->focused())
            field->deactivate();
}

void UIController::openInvitation() {
    // Setting the flag to the opposite state first makes the toggle end in the wanted one, so
    // opening a dialog that is already open leaves it open.
    IsInvitationDialogActive = false;
    toggleInvitation();
}

void UIController::closeInvitation() {
    // The reverse of openInvitation: marked as open first, the toggle can only close it.
    IsInvitationDialogActive = true;
    toggleInvitation();
}

void UIController::clearInvitation() {
    if (engine::InputField* field = pasteField()) field->setText("");
}

// Runs at every toggle, so the buttons' old listeners are removed before new ones are added;
// otherwise one press would act several times.
void UIController::populateInvitationPaste() {
    engine::GameObject* panel = pasteObject("Panel");
    if (!panel) return;
    setText(panel, "PasteText", T("sbrdmenubar_invite_friend_paste_and_play"));
    setText(panel, "PasteInputField/Placeholder", T("sbrdmenubar_invite_friend_paste"));
    setText(panel, "PasteButton/Text", T("paste_button"));
    setText(panel, "Clear/Text", T("clear_button"));
    auto attach = [&](const char* name, Callback action) {
        if (engine::GameObject* o = panel->find(name))
            if (auto* b = o->getComponent<engine::Button>()) {
                b->onClick.removeAllListeners();
                b->onClick.addListener(std::move(action));
            }
    };
    attach("PasteButton", [this] { pasteLink(); });
    attach("Close", [this] { closeInvitation(); });
    attach("Clear", [this] { clearInvitation(); });
}

// Reads the clipboard itself, not what was typed: the field is overwritten with the same text just
// to show it. An unreadable link ends here with a dialog.
void UIController::pasteLink() {
    const std::string text = engine().backend().clipboard();
    if (engine::InputField* field = pasteField()) field->setText(text);
    auto refuse = [this](const std::string& title, const std::string& message) {
        showNotificationDialog(true, title, message, T("picture_ok"));
    };
    const std::optional<ui::InvitationLink> link = ui::parseInvitationLink(text);
    if (!link) return refuse(T("signin_error9"), "");
    // The board is asked afresh for the table the link names: a private
    // table shows only to its members and to whoever holds its link.
    if (GScript && (GScript->tickets || GameWeb::Instance()) && das) {
        // The link is captured by value because the callback may run after this method has
        // returned and its local link is gone.
        GScript->loadBoardWith(link->tid, [this, found = *link] { joinFromLink(found); });
        return;
    }
    joinFromLink(*link);
}

// Checks the link against the board now held and, if the table is open and affordable, writes
// table, seat, team and bet into the profile and goes online. Each refusal returns before the
// profile is touched.
void UIController::joinFromLink(const ui::InvitationLink& link) {
    if (!GScript || !das) return;
    auto refuse = [this](const std::string& title, const std::string& message) {
        showNotificationDialog(true, title, message, T("picture_ok"));
    };
    const pBoardData& board = GScript->pBoard;
    if (board.tables.empty()) return refuse(T("signin_error1"), T("signin_error8") + " 2");
    const tableData* table = nullptr;
    for (const auto& [key, t] : board.tables)
        if (t.id == link.tid) table = &t;
    if (!table) return refuse(T("signin_error1"), T("signin_error8") + " 1");
    if (table->state != "open") return refuse(T("signin_error1"), T("signin_error2"));
    int32_t bet = 0;
    const std::string digits = ui::unformat(table->entry_bet.value_or("0"), "naked");
    // Nine digits at most, 999999999, fit in an int32_t, so the conversion cannot overflow.
    if (digits.size() <= 9) bet = std::stoi(digits);
    // The first test lets a player with a negative balance join a table without a bet: with bet 0
    // and balance -50, the second test alone would refuse.
    if (bet > 0 && bet > das->coins_balance)
        return refuse(T("signin_error7"),
                      T("statistics_coins_balance") + ": " + ui::formatMoney(das->coins_balance));

    // Kept before the fields are overwritten with those of the link's table.
    das->oldTeam = das->team;
    das->oldTable = das->table;
    das->oldRules = das->rules;
    das->utidt = link.tid;
    das->table = table->name;
    das->seat = link.seat;
    das->team = link.team;
    das->entry_bet = bet;
    closeInvitation();
    GScript->toggleMode(TableMode::Online);
    clearInvitation();
}

}  // namespace domino
