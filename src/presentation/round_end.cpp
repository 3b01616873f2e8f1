// The round's end on the table: the hands laid down, the counted pieces
// carried to the middle one by one, the point texts, the clearing of the
// table and the game-over panel.
#include <cmath>

#include "game/round_scoring.h"
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "profile/lang_controller.h"
#include "profile/phrase.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"
#include "ui/ui_controller.h"

namespace domino {

using engine::wait;

namespace {

// Random ranges of a laid-down hand, per seat: yaw, x offset, z offset.
struct DropRange {
    // Yaw is in degrees; the offsets are added to the piece's current x and z.
    float yaw0, yaw1, x0, x1, z0, z1;
};
// Indexed by seat. The yaws centre on 90, 0, 270 and 180 degrees, and the large offset alternates
// between z and x while the other axis moves by 0.5 at most.
constexpr DropRange kDropRanges[4] = {
    {82, 98, 0.1f, 0.5f, 2.5f, 3.5f},
    {-8, 8, -4.5f, -3.5f, 0.1f, 0.5f},
    {262, 278, 0.1f, 0.5f, -4.5f, -3.5f},
    {172, 188, 3.5f, 4.5f, 0.1f, 0.5f},
};

}  // namespace

// ---- finding things on the table ----

engine::Text* GameController::taggedTextElement(std::string_view tag) const {
    // Gives null both for a missing object and for one without a Text; the helpers below test for
    // it, so a scene may lack any of these labels.
    engine::GameObject* o = engine().findWithTag(tag);
    return o ? o->getComponent<engine::Text>() : nullptr;
}

void GameController::setTaggedText(std::string_view tag, const std::string& text) {
    if (engine::Text* t = taggedTextElement(tag)) t->text = text;
}

std::string GameController::taggedText(std::string_view tag) const {
    engine::Text* t = taggedTextElement(tag);
    return t ? t->text : std::string();
}

void GameController::showTagged(std::string_view tag, bool shown) {
    if (engine::Text* t = taggedTextElement(tag)) t->setEnabled(shown);
}

// ---- laying the hands down and counting ----

engine::Routine GameController::dropTiles() {
    co_await wait(WAIT1);
    // All four hands are counted before any is laid down, and the plan is made once from those
    // counts. Each step then runs as its own routine, so the hands overlap and only their position
    // staggers them.
    int left[4];
    for (int s = 0; s < 4; ++s) left[s] = static_cast<int>(heldPieces(s).size());
    const auto plan = dropPlan(G->Winner, G->GameBlocked, currentRule().accOwnPoints, left);
    for (const DropStep& step : plan)
        startRoutine(dropTilesPlayer(step.seat, step.lastPlayer, step.justDrop, step.position));
}

// Lays down what seat p still holds, after a wait that grows with its place in the plan: position
// 2 waits 1.5 * pace(). Unless justdrop is set, each piece is also booked for the carry to the
// middle, and the last piece of the last player bears the flag that settles the round.
engine::Routine GameController::dropTilesPlayer(int p, bool isTheLastPlayer, bool justdrop,
                                                int seconds) {
    co_await wait(seconds * 0.75 * pace());
    std::vector<TileController*> pieces = heldPieces(p);
    if (pieces.empty()) {
        // Nothing left to count: the round must still be settled.
        if (isTheLastPlayer && !justdrop) startRoutine(settleRoundRoutine());
        co_return;
    }
    // The mask keeps the index within the four rows.
    const DropRange& r = kDropRanges[p & 3];
    auto& rnd = engine().random();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        TileController* piece = pieces[i];
        const engine::Vec3 at = piece->transform().position();
        const float yaw = rnd.range(r.yaw0, r.yaw1);
        const engine::Vec3 to{at.x + rnd.range(r.x0, r.x1), at.y - 1.45f,
                              at.z + rnd.range(r.z0, r.z1)};
        piece->SetSpeed(8);
        piece->SetDestination(to, engine::Quat::euler(0, yaw, 0));
        if (piece->dropemSound) piece->dropemSound->play();
        sleepPiece(piece);
        if (justdrop) {
            piece->SetPlaced(true);
        } else {
            // The counter is shared by all hands, so a later hand continues the sequence instead
            // of restarting it. From 0 the delays run 4, 5, 6 and so on, which brings the pieces
            // to the middle one after another.
            const int delay = animCounter == 0 ? 4 : animCounter;
            animCounter = delay + 1;
            startRoutine(ShowTileCenter(&piece->gameObject(),
                                        isTheLastPlayer && i + 1 == pieces.size(), delay));
        }
    }
}

engine::Routine GameController::ShowTileCenter(engine::Ref<engine::GameObject> tile,
                                               bool isTheLastTile, int seconds) {
    co_await wait(seconds * pace());
    // The piece may have been destroyed during the wait, so the reference is tested again here.
    if (tile) {
        if (auto* piece = tile->getComponent<TileController>()) {
            setPieceTrigger(piece, true);
            piece->SetSpeed(3);
            piece->SetDestination(engine::Vec3{0, 4, 0}, engine::Quat{});
        }
    }
    // Started even when the piece is gone, because the last tile's flag must still reach ALV for
    // the round to be settled.
    startRoutine(ALV(tile, isTheLastTile));
}

// Counts one carried piece: adds its two halves to the score, shows the gain and the new sum, and
// replaces the piece with a star effect. A piece with 3 and 5 shows "+8". The last piece then
// settles the round, unless the table has gone back to the lobby.
engine::Routine GameController::ALV(engine::Ref<engine::GameObject> tile, bool isTheLastTile) {
    if (G->GameBlocked) turnPartialPointsTextOn();
    co_await wait(WAIT1);
    if (!inLobby() && tile) {
        if (auto* piece = tile->getComponent<TileController>()) {
            // Values, owner and position are all read before the piece is destroyed, as the score
            // and the effect need them afterwards.
            const int a = piece->GetLValue() + piece->GetRValue();
            const std::string owner = piece->GetOwner();
            const engine::Vec3 at = tile->transform().position();
            engine().destroy(tile.get());
            engine().instantiate("Prefabs/CFX2_PickupStar", at, engine::Quat{});
            if (G->GameBlocked) {
                const int k = GetTeam(owner);
                // The range is tested before teams[k] is read; an index outside the list counts as
                // not ours.
                const bool ours = k >= 0 && k < static_cast<int>(wholeG->teams.size()) &&
                                  wholeG->teams[k] == localTeamName();
                (ours ? G->OurPoints : G->TheirPoints) += a;
                const std::string kk = std::to_string(k < 0 ? 0 : k);
                setTaggedText("Points Team" + kk + " Text", "+" + std::to_string(a));
                setTaggedText("Sum Team" + kk + " Text",
                              std::to_string(ours ? G->OurPoints : G->TheirPoints));
            } else {
                // A round that was not blocked has one common sum: from 0, pieces worth 8 and 5
                // leave "+5" and 13 on show.
                G->Points += a;
                setTaggedText("Points Text", "+" + std::to_string(a));
                setTaggedText("Sum Text", std::to_string(G->Points));
            }
        }
    }
    if (!isTheLastTile || inLobby()) co_return;
    co_await settleRoundRoutine();
}

// ---- clearing the table ----

engine::Routine GameController::EmulateGameButton() {
    co_await wait(WAIT3);
    co_await wait(WAIT2);
    rotatePlacedTiles();
}

// Lifts and turns over the pieces lying on the table, then starts their removal. deleteAllTiles
// waits WAIT1 before it destroys anything, which gives the turn time to be seen.
void GameController::rotatePlacedTiles() {
    closeScorePanel();
    auto& rnd = engine().random();
    for (const auto& id : wholeG->dominoes) {
        TileController* piece = findTile(id);
        if (!piece || !piece->GetPlaced()) continue;
        setPieceTrigger(piece, true);
        piece->SetGiven(false);
        const engine::Vec3 at = piece->transform().position();
        // The roll of 180 degrees turns the piece over; the random yaw makes the pieces lie
        // unevenly.
        piece->SetDestination(engine::Vec3{at.x, at.y + 0.25f, at.z},
                              engine::Quat::euler(0, rnd.range(-45.0f, 85.0f), 180));
    }
    startRoutine(deleteAllTiles(false));
}

// Removes every piece it can find, placed or still held, from the end of the list to its start.
// With justDelete it stops there; otherwise it leads on to the next round, watched or played.
engine::Routine GameController::deleteAllTiles(bool justDelete) {
    co_await wait(WAIT1);
    // The iterators live across the waits in the loop, so dominoes must not change in a way that
    // invalidates them until it ends.
    for (auto it = wholeG->dominoes.rbegin(); it != wholeG->dominoes.rend(); ++it) {
        TileController* piece = findTile(*it);
        if (!piece) continue;
        if (!piece->GetPlaced()) setPieceTrigger(piece, false);
        const engine::Vec3 at = piece->transform().position();
        engine().destroy(&piece->gameObject());
        engine().instantiate("Prefabs/CFX3_Hit_SmokePuff", at, engine::Quat{});
        // The pause follows each removed piece, so 28 of them take 1.4 * pace().
        co_await wait(0.05 * pace());
    }
    if (justDelete) co_return;
    if (watchingBehaviour) {
        watchNextRound();
    } else {
        startRoutine(setupNextRound());
    }
}

// ---- halos, labels and texts ----

void GameController::turnOnWinnerHalo() {
    // A blocked round or a negative Winner lights no halo.
    if (!G->GameBlocked && G->Winner >= 0) setPlayerHalo(G->Winner, true, "gold");
}

void GameController::setHandHalo(int player, bool enabled, const std::string& color) {
    if (player < 0) return;
    for (TileController* piece : handPieces(player)) piece->setHandHalo(color, enabled);
}

// The position is taken by value because the routine can outlive the caller's string. Only "ini"
// waits before the labels change.
engine::Routine GameController::ShowPlayersLabels(std::string position) {
    if (position == "ini") co_await wait(WAIT1);
    for (int s = 0; s < 4; ++s) togglePlayerLabel(s, position);
}

void GameController::turnBannerTextOff() {
    setTaggedText("Winner Text", "");
    forgetBannerText();
}

// ALV calls this for every piece of a blocked round, so it must stay harmless when repeated: it
// sets names and colours but leaves the sums alone.
void GameController::turnPartialPointsTextOn() {
    setPlayerLabelShown(2, false);
    for (int k = 0; k < 2 && k < static_cast<int>(wholeG->teams.size()); ++k) {
        const std::string kk = std::to_string(k);
        setTaggedText("Team" + kk + " Text", wholeG->teams[k]);
        const engine::Color c = teamColour(k);
        for (const std::string& tag : {"Team" + kk + " Text", "Sum Team" + kk + " Text"})
            if (engine::Text* t = taggedTextElement(tag)) t->color = c;
    }
}

// Clears only the "+n" gains; names and sums stay until clearPointTexts.
void GameController::turnPartialPointsTextOffNow() {
    setTaggedText("Points Team0 Text", "");
    setTaggedText("Points Team1 Text", "");
    setTaggedText("Points Text", "");
}

engine::Routine GameController::turnPartialPointsTextOff() {
    co_await wait(WAIT1);
    turnPartialPointsTextOffNow();
    // Brings back the label that turnPartialPointsTextOn hid, though after a blocked round its
    // text stays hidden.
    setPlayerLabelShown(2, true);
    if (G->GameBlocked) setPlayerLabelTextShown(2, false);
}

void GameController::clearPointTexts() {
    turnPartialPointsTextOffNow();
    for (const char* tag :
         {"Team0 Text", "Team1 Text", "Sum Team0 Text", "Sum Team1 Text", "Sum Text"})
        setTaggedText(tag, "");
}

void GameController::turnPointsTextOff() {
    clearPointTexts();
    clearBottomBar();
    turnBannerTextOff();
}

// ---- the game-over panel ----

engine::Routine GameController::toggleVegasPanel(bool zapato, std::string title,
                                                 std::string message, std::string winnerTeam) {
    co_await wait(WAIT0);
    bool musicWasOn = false;
    // Someone watching keeps their music. For a player it goes silent, and musicWasOn tells
    // destroyVegasPanel to turn it on again.
    if (das->music && !watchingBehaviour) {
        setMusic(false);
        musicWasOn = true;
    }
    engine::GameObject* panel =
        engine().instantiate("Prefabs/VegasPanel", engine::Vec3{}, engine::Quat{});
    if (!panel) co_return;
    // Kept so that a tap can find the panel through putAwayGameOverPanel.
    vegasPanel = panel;
    const bool localWon = winnerTeam == localTeamName();
    const bool social = das->auth_type.value_or("") == "FB";
    if (!watchingBehaviour) {
        auto sounds = panel->getComponents<engine::AudioSource>();
        // The panel's first sound is for a local win, the second for a loss; a panel with fewer
        // sounds stays silent.
        const std::size_t which = localWon ? 0 : 1;
        if (which < sounds.size()) sounds[which]->play();
    }
    const engine::Color gold{212 / 255.0f, 175 / 255.0f, 55 / 255.0f, 1};
    auto textNamed = [&](std::string_view name) -> engine::Text* {
        engine::GameObject* o = panel->findDeep(name);
        return o ? o->getComponent<engine::Text>() : nullptr;
    };
    if (auto* t = textNamed("Title")) {
        t->text = title;
        t->color = gold;
    }
    if (auto* t = textNamed("Message")) {
        t->text = message;
        t->color = gold;
    }
    // The final score on the panel itself: each team with its total.
    if (auto* t = textNamed("Score")) {
        const FinalTotals totals = finalTotals(*G->LostRounds, wholeG->teams);
        const auto& teams = wholeG->teams;
        // A colour team reads in the language of the table, as the score tabs
        // and the bottom bar show it.
        const LangController& lang = LangController::Instance();
        // The line has room for exactly two teams, as in "A 120   -   B 85"; with any other number
        // the panel's own text is left alone.
        if (teams.size() == 2)
            t->text = localName(teams[0], lang) + " " + std::to_string(totals.team0) + "   -   " +
                      localName(teams[1], lang) + " " + std::to_string(totals.team1);
    }
    // A tap on the panel puts it away before its time.
    if (engine::GameObject* back = panel->find("Canvas/Panel"))
        if (auto* button = back->getComponent<engine::Button>()) {
            button->onClick.addListener([this] { putAwayGameOverPanel(); });
        }
    if (auto* t = textNamed("FBLegend")) {
        t->text = "";
        if (localWon && social) {
            t->text = translate("share_dialog") + ":";
            t->color = engine::Color{1, 1, 1, 119 / 255.0f};
        }
    }
    if (engine::GameObject* post = panel->find("Canvas/Panel/FBPost"))
        post->setActive(!watchingBehaviour && localWon && social);
    if (engine::GameObject* mark = panel->find("Canvas/Panel/Watermark"))
        if (auto* img = mark->getComponent<engine::Image>())
            img->setSprite("Images/UI/Panels/" + vegasWatermark(localWon, zapato));
    // The panel's removal runs as a separate routine, so this one ends as soon as the panel is
    // filled in.
    startRoutine(destroyVegasPanel(panel, vegasPanelLifetime(watchingBehaviour, localWon, social),
                                   musicWasOn));
}

// Removes the panel early but does not cancel destroyVegasPanel, which still waits its full time
// and only then brings the music back.
void GameController::putAwayGameOverPanel() {
    if (vegasPanel) engine().destroy(vegasPanel.get());
}

engine::Routine GameController::destroyVegasPanel(engine::Ref<engine::GameObject> panel, double w,
                                                  bool toggleMusic) {
    co_await wait(w);
    // A tap may already have removed the panel, so it is tested before being destroyed.
    if (panel) engine().destroy(panel.get());
    if (toggleMusic) setMusic(true);
}

}  // namespace domino
