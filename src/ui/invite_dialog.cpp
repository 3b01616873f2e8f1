// The invite dialog of a private table that is filling: a link to copy for
// each free seat and for watchers, a computer player for a seat, and the
// table's picture with who sits where.
#include "net/wire/web_records.h"
#include "platform/engine/backend.h"
#include "profile/client_config.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "ui/invitation_link.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

// Paths given to inviteObject() are looked up below this object.
constexpr const char* kDialog = "/Canvas/DoInviteDialog";

// The six seat buttons, by player number on the dialog.
constexpr const char* kSeatButtons[] = {"Player2Link",  "Player3Link",  "Player4Link",
                                        "Player2Robot", "Player3Robot", "Player4Robot"};

void setOpenFlag(engine::GameObject* o, bool open) {
    if (!o) return;
    if (auto* a = o->getComponent<engine::Animator>()) a->setBool("open", open);
}

}  // namespace

// An empty path gives the dialog itself. The result is null when the dialog or the object below it
// is not found, so callers test it before use.
engine::GameObject* UIController::inviteObject(std::string_view relativePath) const {
    auto* dialog = const_cast<UIController*>(this)->engine().find(kDialog);
    if (!dialog) return nullptr;
    return relativePath.empty() ? dialog : dialog->find(relativePath);
}

// The table is found by comparing ids, not by key. The pointer leads into the board's own list, so
// use it at once and do not keep it across a change of the board. Null means no table id yet, or
// an id the board does not list.
const tableData* UIController::currentBoardTable() const {
    if (!GScript || !das || !das->utidt || das->utidt->empty()) return nullptr;
    for (const auto& [key, table] : GScript->pBoard.tables)
        if (table.id == das->utidt) return &table;
    return nullptr;
}

bool UIController::currentTablePrivate() const {
    // Just made, the table is not on the board yet: what was asked for holds.
    if (const tableData* t = currentBoardTable()) return !t->perms.publica;
    return das && das->privategame;
}

// The name is tried first as an object of its own, then as a button's text: for "TextPlayer2Link"
// the first four letters are cut, the button "Player2Link" is found, and the text
// "TextPlayer2Link" is looked up in it. If neither is there, nothing is written.
void UIController::setInviteText(std::string_view name, const std::string& value,
                                 engine::Color colour) {
    engine::GameObject* canvas = inviteObject("Invitation/Canvas");
    if (!canvas) return;
    engine::Text* t = nullptr;
    if (engine::GameObject* o = canvas->find(name)) t = o->getComponent<engine::Text>();
    // A button's text is named "Text" and the button's name.
    if (!t && name.rfind("Text", 0) == 0)
        if (engine::GameObject* b = canvas->find(name.substr(4))) t = textAt(b, name);
    if (!t) return;
    t->text = value;
    t->color = colour;
}

// `button` names the object, and its caption is expected under "Text" plus that name. Button and
// caption are handled separately, so a missing one does not stop the other.
void UIController::setSeatButton(const std::string& button, bool usable, engine::Color colour) {
    engine::GameObject* o = inviteObject("Invitation/Canvas/" + button);
    if (!o) return;
    if (auto* b = o->getComponent<engine::Button>()) b->interactable = usable;
    if (auto* t = textAt(o, "Text" + button)) t->color = colour;
}

// Players are numbered from the local player, who is 1. Odd numbers get `team` and even ones
// `other`, as partners sit opposite each other. `das` must be set, which both callers check,
// because the table's name and bet are read from it below.
void UIController::showInviteTablePicture(engine::Color team, engine::Color other) {
    engine::GameObject* picture = inviteObject("Invitation/Canvas/TableImage");
    if (!picture) return;
    for (int player = 1; player <= 4; ++player) {
        engine::GameObject* label = picture->find("playerPLabel" + std::to_string(player));
        if (!label) continue;
        if (auto* image = label->find("Avatar playerP/Picture playerP"))
            if (auto* i = image->getComponent<engine::Image>()) {
                // Only player 1 can have a picture of their own; the others, and player 1 without
                // one, get the generic avatar with their number.
                engine::PicturePtr own =
                    player == 1 && das && das->player ? seatPicture(*das->player) : nullptr;
                if (own)
                    i->setPicture(own);
                else
                    i->setSprite("Images/Avatars/genericP/genericP0" +
                                 std::to_string(player == 1 ? 1 : player));
            }
        if (auto* halo = label->find("Avatar playerP/Halo playerP"))
            if (auto* i = halo->getComponent<engine::Image>()) i->setEnabled(false);
        if (auto* name = textAt(label, "Avatar Text playerP")) {
            name->text = player == 1 ? T("you") + " (" + T("notification_team") + " 1)"
                                     : T("statistics_player") + std::to_string(player);
            name->color = player % 2 == 1 ? team : other;
        }
    }
    setInviteText("TableName", T("notification_table") + " " + das->table.value_or(""),
                  toColor(ui::WHITE));
    setInviteText("TableBet", T("notification_bet") + " " + ui::formatMoney(das->entry_bet),
                  toColor(ui::WHITE));
}

// The dialog is brought up to date first and the flag is flipped last, so texts and buttons are
// refreshed on closing as well as on opening. Callers that want a definite state use
// openDoInviteDialog() or closeDoInviteDialog(), which set the flag beforehand.
void UIController::toggleDoInviteDialog() {
    if (!das) return;
    const engine::Color white = toColor(ui::WHITE);
    const auto [team, other] = teamColoursOf(das->team.value_or(""), das->otherteam.value_or(""));
    const tableData* onBoard = currentBoardTable();
    // A table that is not on the board counts as open.
    const bool closed = onBoard && onBoard->state == "closed";

    const bool watching = GScript && (GScript->watchingBehaviour || GScript->watchingAnimation);
    const bool online = das->online || (GScript && GScript->isOnline());
    // Only opening is refused offline or while watching. An open dialog can still be closed after
    // the connection is lost or watching has begun.
    if (!IsDoInviteDialogActive && (!online || watching)) return;

    if (closed)
        for (const char* b : kSeatButtons) setSeatButton(b, false, toColor(ui::GRAY));
    if (GScript && GScript->NewTable) {
        for (const char* b : kSeatButtons) setSeatButton(b, true, white);
        // These three calls must follow the loop, which paints all six captions white. Player 3 is
        // the local player's partner and takes the own team's colour; players 2 and 4 take the
        // opponents'.
        setSeatButton("Player3Robot", true, team);
        setSeatButton("Player2Robot", true, other);
        setSeatButton("Player4Robot", true, other);
        showInviteTablePicture(team, other);
    }
    setInviteText("TableStatus", T("sbrdmenubar_status_title") + (closed ? " closed" : " open"),
                  white);
    setInviteText("TablePerms", T(currentTablePrivate() ? "signin_private" : "signin_public"),
                  white);
    setInviteText("Status", "", white);
    IsDoInviteDialogActive = !IsDoInviteDialogActive;
    // The animator gets the new value of the flag, so it must be flipped before this line.
    setOpenFlag(inviteObject(""), IsDoInviteDialogActive);
}

// The flag is cleared first so that the toggle can only turn it on. The toggle's own conditions
// still hold: offline or while watching, the dialog stays shut.
void UIController::openDoInviteDialog() {
    IsDoInviteDialogActive = false;
    toggleDoInviteDialog();
}

// Setting the flag first makes the toggle close, whatever the state was, and passes the online and
// watching test, which applies only to opening.
void UIController::closeDoInviteDialog() {
    IsDoInviteDialogActive = true;
    toggleDoInviteDialog();
}

// Wires the buttons and writes the captions. It can be called again: old listeners are removed,
// and the taken seats are put back from `inviteSeats_` at the end. While `NewTable` is set it does
// nothing.
void UIController::populateDoInviteDialog() {
    if (GScript && GScript->NewTable) return;
    engine::GameObject* canvas = inviteObject("Invitation/Canvas");
    if (!canvas || !das) return;
    const auto [team, other] = teamColoursOf(das->team.value_or(""), das->otherteam.value_or(""));
    const engine::Color white = toColor(ui::WHITE);

    auto attach = [&](const std::string& name, Callback action) {
        if (engine::GameObject* o = canvas->find(name))
            if (auto* b = o->getComponent<engine::Button>()) {
                // Without this a second call would add a second listener, and one click would run
                // the action twice.
                b->onClick.removeAllListeners();
                b->onClick.addListener(std::move(action));
            }
    };
    // Seats count from 0, the local player, while buttons count players from 1: seat 1 belongs to
    // "Player2Link" and seat 3 to "Player4Link". Number 4 is no seat but the watchers' link.
    for (int seat = 1; seat <= 4; ++seat) {
        const std::string link =
            seat == 4 ? std::string("WatchersLink") : "Player" + std::to_string(seat + 1) + "Link";
        // `seat` is captured by value because the click comes long after the loop has ended.
        attach(link, [this, seat] { copyLink(seat); });
    }
    for (int seat = 1; seat <= 3; ++seat)
        attach("Player" + std::to_string(seat + 1) + "Robot", [this, seat] { launchProid(seat); });
    attach("Close", [this] { closeDoInviteDialog(); });
    if (auto* b = inviteObject("") ? inviteObject("")->getComponent<engine::Button>() : nullptr) {
        // A click on the background closes the dialog.
        b->onClick.removeAllListeners();
        b->onClick.addListener([this] { closeDoInviteDialog(); });
    }

    setInviteText("Status", "", white);
    setInviteText("LinkTitle", T("table_link_title"), toColor(ui::GOLD_HALO));
    setInviteText("TextPlayer2Link", T("table_link2"), white);
    setInviteText("TextPlayer3Link", T("table_link3"), white);
    setInviteText("TextPlayer4Link", T("table_link4"), white);
    setInviteText("TextWatchersLink", T("table_linkW"), white);
    setInviteText("TextPlayer2Robot", T("table_robot"), other);
    setInviteText("TextPlayer4Robot", T("table_robot"), other);
    setInviteText("TextPlayer3Robot", T("table_robot"), team);
    setInviteText("TableStatus", T("sbrdmenubar_status_title") + " open", white);
    setInviteText("TablePerms", T(currentTablePrivate() ? "signin_private" : "signin_public"),
                  white);
    // The picture is drawn with the default names, so it has to come before the loop below, which
    // writes the names of taken seats over them.
    showInviteTablePicture(team, other);
    // Seats already taken keep saying so.
    for (int player = 2; player <= 4; ++player)
        if (!inviteSeats_[player - 1].empty())
            disableSeat(player, inviteSeats_[player - 1] == "proid" ? "robot" : "player",
                        inviteSeats_[player - 1]);
}

// Seat 2 is the partner's and carries the own team; seats 1 and 3 carry the other team. For any
// other number the team stays empty, and ui::invitationLink() leaves out both seat and team.
std::string UIController::invitationLinkFor(int seat) const {
    if (!das) return {};
    const std::string team = seat == 2                ? das->team.value_or("")
                             : seat == 1 || seat == 3 ? das->otherteam.value_or("")
                                                      : "";
    return ui::invitationLink(das->webAddress(), das->utidt.value_or(""), seat, team);
}

void UIController::copyLink(int seat) {
    setInviteText("Status", T("sbrdmenubar_invite_friend_clipboard"), toColor(ui::GOLD_HALO));
    engine().backend().setClipboard(invitationLinkFor(seat));
}

// `seat` is 1 to 3, counted from the local player at 0. The seat is marked as taken at once,
// without waiting for the outcome of the invitation.
void UIController::launchProid(int seat) {
    if (!GScript || !game() || !das) return;
    Invitation& invitation = game()->invitation;
    // Starting from an empty invitation keeps fields of an earlier one from going along. The rest
    // is filled in before pInvite() is started.
    invitation = Invitation{};
    invitation.seat = seat;
    invitation.otherid = "proid";
    invitation.name = "proid";
    invitation.mesg = "";
    invitation.ddupit = das->ddupit;
    invitation.tid = das->utidt;
    invitation.table = das->table;
    invitation.team = seat == 2 ? das->team : das->otherteam;
    GScript->startRoutine(GScript->pInvite());
    // disableSeat() counts players from 1, hence the added one: seat 1 is player 2.
    disableSeat(seat + 1, "robot", "");
}

// `aseat` is the player number on the dialog, 2 to 4; player 1 is the local player and has no
// buttons. The seat is remembered, its buttons turn grey, and the status line and the picture say
// who took it.
void UIController::disableSeat(int aseat, const std::string& whom, const std::string& player) {
    if (aseat < 2 || aseat > 4) return;
    // "proid" marks a computer player. populateDoInviteDialog() and updateInviteSeats() compare
    // with this word, so it must be the same in all three.
    inviteSeats_[aseat - 1] = whom == "robot" ? "proid" : player;
    // Grey is only the look: outside the lobby the buttons still take clicks, in the lobby they do
    // not.
    const bool usable = GScript && !GScript->inLobby();
    const std::string n = "Player" + std::to_string(aseat);
    setSeatButton(n + "Robot", usable, toColor(ui::GRAY));
    setSeatButton(n + "Link", usable, toColor(ui::GRAY));
    std::string status;
    if (whom == "robot")
        status = replacePlaceholder(T("launch_robot"), "NUMBER", std::to_string(aseat));
    else if (whom == "player")
        status =
            player + " " + replacePlaceholder(T("launch_player"), "NUMBER", std::to_string(aseat));
    setInviteText("Status", status, toColor(ui::GOLD_HALO));
    // The picture names who sits there now.
    if (engine::GameObject* label =
            inviteObject("Invitation/Canvas/TableImage/playerPLabel" + std::to_string(aseat)))
        if (auto* name = textAt(label, "Avatar Text playerP"))
            name->text = whom == "robot" ? T("table_robot") : player;
}

// The reverse of disableSeat(): the seat is forgotten, both buttons work again in white, and the
// picture goes back to the numbered default name. The status line is cleared too, whatever it
// said.
void UIController::enableSeat(int aseat) {
    if (aseat < 2 || aseat > 4) return;
    inviteSeats_[aseat - 1].clear();
    const std::string n = "Player" + std::to_string(aseat);
    setSeatButton(n + "Robot", true, toColor(ui::WHITE));
    setSeatButton(n + "Link", true, toColor(ui::WHITE));
    setInviteText("Status", "", toColor(ui::WHITE));
    if (engine::GameObject* label =
            inviteObject("Invitation/Canvas/TableImage/playerPLabel" + std::to_string(aseat)))
        if (auto* name = textAt(label, "Avatar Text playerP"))
            name->text = T("statistics_player") + std::to_string(aseat);
}

// With seats A, B, C, D and local player C, `mine` is 2. Then k = 1, 2, 3 reads places 3, 0, 1, so
// D is shown as player 2, A as player 3 and B as player 4.
void UIController::updateInviteSeats(const std::vector<std::string>& seats,
                                     const std::string& local) {
    // Seats as the server lists them, turned so that the local player is 1.
    int mine = -1;
    for (std::size_t i = 0; i < seats.size() && i < 4; ++i)
        if (seats[i] == local) mine = static_cast<int>(i);
    // When the local player is not in the list there is nothing to turn it by, and the dialog
    // stays as it is.
    if (mine < 0) return;
    for (int k = 1; k < 4; ++k) {
        // The turn is over four seats even when the list is shorter; places past its end count as
        // empty on the next line.
        const std::size_t at = static_cast<std::size_t>((mine + k) % 4);
        const std::string name = at < seats.size() ? seats[at] : std::string();
        // This is a reference into `inviteSeats_`, which the calls below change, so it must not be
        // read after them as the old name.
        const std::string& shown = inviteSeats_[k];
        if (name.empty()) {
            // Only a seat that was taken is freed. Calling enableSeat() for each empty seat would
            // wipe the status line at every update.
            if (!shown.empty()) enableSeat(k + 1);
        } else if (shown == "proid") {
            // Only the stored name changes; buttons and picture stay as launchProid() left them.
            // At the next update the names are equal and nothing more happens.
            inviteSeats_[k] = name;  // the computer player launched from here sits down
        } else if (shown != name) {
            // Reached when someone new sits down or one player replaces another. An unchanged name
            // is skipped, so the status line is not written again at each update.
            disableSeat(k + 1, "player", name);
        }
    }
}

}  // namespace domino
