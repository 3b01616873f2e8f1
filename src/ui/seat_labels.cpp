// The seat labels with their halos, and the bottom bar that tells whose turn
// it is, what just happened and who plays next.
#include <cmath>

#include "net/game_web.h"
#include "presentation/pan_zoom.h"
#include "profile/client_config.h"
#include "table/game_controller.h"
#include "table/table_layout.h"
#include "ui/player_label_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

engine::Text* taggedText(engine::Engine& e, std::string_view tag) {
    auto* o = e.findWithTag(tag);
    return o ? o->getComponent<engine::Text>() : nullptr;
}

// The screen box of everything a label shows (its avatar, name and clock),
// in interface units.
std::optional<engine::Rect> shownBox(engine::GameObject& label, engine::Vec2 screen) {
    std::optional<engine::Rect> box;
    for (engine::GameObject* c : label.children()) {
        auto* rt = c->getComponent<engine::RectTransform>();
        if (!rt) continue;
        engine::Rect r = rt->screenRect(screen);
        if (!box) {
            box = r;
            continue;
        }
        float x0 = std::min(box->x, r.x), y0 = std::min(box->y, r.y);
        float x1 = std::max(box->x + box->width, r.x + r.width);
        float y1 = std::max(box->y + box->height, r.y + r.height);
        box = engine::Rect{x0, y0, x1 - x0, y1 - y0};
    }
    return box;
}

// What moving a label on the screen takes: the screen's size, the scale of
// the label's parent (interface units per unit of its frame) and the
// label's shown box; none without a camera or a usable frame.
struct LabelFrame {
    engine::Camera* cam;
    engine::Vec2 screen;
    engine::Vec3 k;
    engine::Rect box;
};

std::optional<LabelFrame> labelFrame(engine::Engine& e, engine::GameObject& label) {
    engine::Camera* cam = e.mainCamera();
    engine::GameObject* parent = label.parent();
    if (!cam || !parent) return std::nullopt;
    const engine::Vec2 screen = cam->screenSize();
    const engine::Vec3 k = parent->transform().localScale();
    auto box = shownBox(label, screen);
    if (!box || k.x == 0 || k.y == 0) return std::nullopt;
    return LabelFrame{cam, screen, k, *box};
}

}  // namespace

ui::Point3 UIController::keptOnScreen(engine::GameObject& label, ui::Point3 where) {
    // A seat's place is set for a wide screen; on a narrower one (4:3) the
    // side seats' labels would reach past its edge. The label moves in its
    // parent's frame, whose scale says how many interface units one of its
    // units is.
    const auto frame = labelFrame(engine(), label);
    if (!frame) return where;
    const auto& [cam, screen, k, shown] = *frame;
    const engine::Rect* box = &shown;
    const engine::Vec3 now = label.transform().localPosition();
    const float margin = 8;
    float x0 = box->x + (where.x - now.x) * k.x, x1 = x0 + box->width;
    float y0 = box->y + (where.y - now.y) * k.y, y1 = y0 + box->height;
    float dx = 0, dy = 0;
    if (x1 > screen.x - margin) dx = screen.x - margin - x1;
    if (x0 + dx < margin) dx = margin - x0;
    if (y1 > screen.y - margin) dy = screen.y - margin - y1;
    if (y0 + dy < margin) dy = margin - y0;
    where.x += dx / k.x;
    where.y += dy / k.y;
    return where;
}

ui::Point3 UIController::besideWatchedHand(engine::GameObject& label, int seat, ui::Point3 where) {
    const auto frame = labelFrame(engine(), label);
    if (!frame) return where;
    const auto& [cam, screen, k, shown] = *frame;
    const engine::Rect* box = &shown;
    // The hand's middle and the table's, on the screen.
    const HandSlot first = dealSlot(seat, 4, true), last = dealSlot(seat, 28, true);
    const engine::Vec3 hand =
        cam->worldToScreenPoint({(first.x + last.x) / 2, kHandHeight, (first.z + last.z) / 2});
    const engine::Vec3 middle = cam->worldToScreenPoint({0, kHandHeight, 0});
    engine::Vec2 out{hand.x - middle.x, hand.y - middle.y};
    const float length = std::hypot(out.x, out.y);
    if (length <= 0) return where;
    out = out * (1 / length);
    // Out from the hand by half the label's extent along that way, plus the
    // hand's own half depth.
    const float reach = 0.5f * (std::abs(out.x) * box->width + std::abs(out.y) * box->height) + 30;
    engine::Vec2 centre{hand.x + out.x * reach, hand.y + out.y * reach};
    // Clear of the bars and the screen's edges.
    auto bar = [&](std::string_view path) {
        engine::GameObject* o = engine().find(std::string(path));
        auto* rt = o && o->activeInHierarchy() ? o->getComponent<engine::RectTransform>() : nullptr;
        return rt ? rt->screenRect(screen).height : 0.0f;
    };
    const float margin = 8;
    const float bottom = bar(PanZoom::kBottomBarPath) + margin;
    const float top = screen.y - bar(PanZoom::kTopBarPath) - margin;
    centre.x = std::clamp(centre.x, margin + box->width / 2, screen.x - margin - box->width / 2);
    centre.y = std::clamp(centre.y, bottom + box->height / 2, top - box->height / 2);
    const engine::Vec3 now = label.transform().localPosition();
    const engine::Vec2 shownCentre = box->center();
    where.x = now.x + (centre.x - shownCentre.x) / k.x;
    where.y = now.y + (centre.y - shownCentre.y) / k.y;
    return where;
}

void UIController::showSeatAvatar(engine::Image& image, int seat, const std::string& player) {
    // A seat without a decoded picture (an online player's, a computer seat)
    // shows the generic avatar of its seat, as the seated view does, or the
    // player's board picture once it is here; a missing one is asked for.
    static constexpr const char* kSeatNames[4] = {"localP", "eP", "nP", "wP"};
    image.setSprite(std::string("Images/Avatars/generic") + kSeatNames[seat]);
    if (!game()) return;
    auto it = game()->pictures.find(player);
    if (it != game()->pictures.end()) showBoardPicture(image, it->second);
}

engine::PicturePtr UIController::seatPictureOrGeneric(const std::string& playerName) {
    if (auto picture = seatPicture(playerName)) return picture;
    engine::PicturePtr generic = engine().resources().picture("Images/Avatars/genericlocalP");
    return generic && !generic->empty() ? generic : nullptr;
}

engine::PicturePtr UIController::seatPicture(const std::string& playerName) const {
    if (!game()) return nullptr;
    auto it = game()->textures.find(playerName);
    if (it == game()->textures.end() || !it->second || it->second->empty()) return nullptr;
    // The round driver keeps decoded images; the engine draws pictures. Each
    // image is turned into a picture once.
    auto& cached = seatPictures_[it->second];
    if (!cached) {
        auto picture = std::make_shared<engine::Picture>(it->second->width, it->second->height);
        picture->bytes() = it->second->rgba;
        cached = std::move(picture);
    }
    return cached;
}

void UIController::setHaloPlayer(int NP, bool enabled, const std::string& color) {
    if (NP < 0 || NP >= static_cast<int>(HaloImages.size())) return;
    engine::Image* halo = HaloImages[NP];
    if (!halo) return;
    if (!enabled) {
        halo->setEnabled(false);
        return;
    }
    halo->setEnabled(true);
    if (color == "green")
        halo->color = toColor(ui::GREEN_HALO);
    else if (color == "red")
        halo->color = toColor(ui::RED_HALO);
    else if (color == "gold")
        halo->color = toColor(ui::GOLD_HALO);
}

// The colour of a player's name: gold at the label's start position, else
// the team's colour; none when the player has no team.
static std::optional<engine::Color> nameColour(const UIController& ui, const std::string& player,
                                               const std::string& position) {
    if (position == "ini") return toColor(ui::GOLD_HALO);
    if (!ui.GScript || !ui.game()) return std::nullopt;
    int team = ui.GScript->GetTeam(player);
    if (team < 0) return std::nullopt;
    const auto& teams = ui.game()->teams;
    std::string name = team < static_cast<int>(teams.size()) ? teams[team] : std::string();
    return ui.teamColorOf(name, team);
}

engine::Routine UIController::togglePlayerLabel(int p, bool active, std::string posTag,
                                                float wait) {
    if (p < 0 || p >= 4) co_return;
    if (!AvatarLabel[p] || !Avatar[p]) co_await engine::nextFrame();
    engine::Ref<engine::GameObject> label = AvatarLabel[p];
    engine::Ref<engine::GameObject> avatar = Avatar[p];
    if (!active) {
        if (label) label->setActive(false);
        if (avatar) avatar->setActive(false);
        co_await engine::nextFrame();
    }
    co_await engine::wait(wait);

    std::string player;
    if (game() && p < static_cast<int>(game()->players.size())) player = game()->players[p];
    if (player.empty() || player == "none") co_await engine::nextFrame();

    const bool watching = GScript && GScript->watchingBehaviour;
    ui::Point3 where = ui::labelDestination(posTag, p, watching);
    if (posTag == "ini") where.x += ui::arrivalOffset(p);
    // Also the watch view's places are set for one screen shape: a side
    // seat's name would run past the edge of another.
    if (label)
        where = watching && posTag == "fin" ? besideWatchedHand(*label, p, where)
                                            : keptOnScreen(*label, where);

    if (posTag == "ini" && GScript && GScript->PlayerLabelSound) GScript->PlayerLabelSound->play();

    if (label) label->setActive(active);
    if (avatar) {
        avatar->setActive(active);
        // Every seat shows the picture the round driver keeps for it; a
        // player who has none (a guest or a computer seat at an online table)
        // shows its seat's generic avatar, or its board picture once loaded.
        if (auto* image = avatar->getComponent<engine::Image>()) {
            if (auto picture = seatPicture(player))
                image->setPicture(picture);
            else
                showSeatAvatar(*image, p, player);
        }
    }

    if (AvatarText[p]) {
        if (auto colour = nameColour(*this, player, posTag)) AvatarText[p]->color = *colour;
        show(AvatarText[p], " " + nameOf(player));
    }

    if (label)
        if (auto* mover = label->getComponent<PlayerLabelController>())
            mover->moveTo({where.x, where.y, where.z}, label->transform().localRotation());
}

void UIController::togglePlayerLabelText(int p, bool active, const std::string& position) {
    if (p < 0 || p >= 4 || !AvatarText[p]) return;
    std::string player;
    if (game() && p < static_cast<int>(game()->players.size())) player = game()->players[p];
    if (auto colour = nameColour(*this, player, position)) AvatarText[p]->color = *colour;
    if (active)
        show(AvatarText[p], " " + nameOf(player));
    else
        AvatarText[p]->text.clear();
}

void UIController::toggleBottomBarData(bool passed, bool local) {
    if (!GScript || !game() || !round()) return;
    const RoundControl& g = *round();
    const GameControl& whole = *game();
    const bool online = das && das->online;
    const bool hasWinner = g.Winner >= 0 || g.GameBlocked;

    NullableString subject = g.NextPlayer;
    if (online && !local && (hasWinner || passed)) subject = g.PrevPlayer;
    if (!subject || subject->empty() || *subject == "none") return;
    const int team = GScript->GetTeam(*subject);
    if (team < 0) return;
    const std::string teamName =
        team < static_cast<int>(whole.teams.size()) ? whole.teams[team] : std::string();
    const int otherTeam = team == 0 ? 1 : 0;
    const std::string otherName =
        otherTeam < static_cast<int>(whole.teams.size()) ? whole.teams[otherTeam] : std::string();

    auto& e = engine();
    if (auto* o = e.findWithTag("Current Player Avatar"))
        if (auto* image = o->getComponent<engine::Image>())
            if (auto picture = seatPictureOrGeneric(*subject)) image->setPicture(picture);

    std::string shownName = *subject;
    if (g.Winner >= 0 && g.Winner < static_cast<int>(whole.players.size()))
        shownName = whole.players[g.Winner];
    if (auto* t = taggedText(e, "Current Player")) {
        show(t, nameOf(shownName) + " ( " + Phrase::name(teamName) + " )");
        t->color = teamColorOf(teamName, team);
    }

    engine::Text* action = taggedText(e, "Current Action");
    engine::Text* nextLabel = taggedText(e, "Next Label");
    engine::Text* nextPlayer = taggedText(e, "Next Player");
    if (action) {
        if (passed) {
            show(action, Phrase::key("pass") + "!");
            action->color = toColor(ui::RED_HALO);
        } else if (hasWinner) {
            show(action, Phrase::key(g.GameBlocked ? "closed" : "wins") + "!");
            action->color = toColor(ui::GOLD_HALO);
        } else {
            action->text = das && das->table ? *das->table : std::string();
            action->color = toColor(ui::WHITE);
        }
    }
    if (hasWinner) {
        if (nextLabel) nextLabel->text = "";
        if (nextPlayer) nextPlayer->text = "";
        return;
    }
    show(nextLabel, Phrase::key("nextP") + ": ");
    if (nextPlayer) {
        show(nextPlayer, nameOf(GScript->calculateNextPlayer(*subject)));
        nextPlayer->color = teamColorOf(otherName, otherTeam);
    }
}

void UIController::clearBottomBarData() {
    auto& e = engine();
    if (auto* o = e.findWithTag("Current Player Avatar"))
        if (auto* image = o->getComponent<engine::Image>()) image->setSprite("Images/logo/logo");
    for (std::string_view tag : {"Current Player", "Current Action", "Next Label", "Next Player"})
        if (auto* t = taggedText(e, tag)) t->text = "";
}

}  // namespace domino
