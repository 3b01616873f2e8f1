// Marks on the table between moves: the piece played last, lit until the
// next one is placed, and a short "Pass" at the seat that passed.
#include "game/game_control.h"
#include "presentation/pan_zoom.h"
#include "presentation/text_backing.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "table/tile_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

// The piece's halo stays lit past its placement glow while it is the last.
// The last piece's faces and body take a gold tint; the others keep the
// template's ivory body and white faces.
constexpr engine::Color kIvory{0.96f, 0.94f, 0.88f, 1};
constexpr engine::Color kGoldBody{1.0f, 0.80f, 0.35f, 1};
constexpr engine::Color kGoldFace{1.0f, 0.84f, 0.45f, 1};
// How far the pass mark stands from its avatar's centre.
constexpr float kPassMarkRise = 48;

void lightPiece(TileController* piece, bool on) {
    if (!piece) return;
    if (auto* body = piece->gameObject().getComponent<engine::Renderer>())
        body->material.color = on ? kGoldBody : kIvory;
    for (const char* face : {"LeftDots", "RightDots"})
        if (engine::GameObject* o = piece->gameObject().findDeep(face))
            if (auto* r = o->getComponent<engine::Renderer>())
                r->material.color = on ? kGoldFace : engine::Color::white();
}

}  // namespace

void GameController::markLastPlayed(TileController* piece) {
    if (lastPlayed && lastPlayed.get() != (piece ? &piece->gameObject() : nullptr))
        lightPiece(lastPlayed->getComponent<TileController>(), false);
    lastPlayed = piece ? &piece->gameObject() : nullptr;
    lightPiece(piece, true);
}

engine::Routine GameController::showPassAt(int seat) {
    if (!UIPanel || seat < 0 || seat > 3) co_return;
    engine::Ref<engine::GameObject> label = UIPanel->AvatarLabel[seat];
    if (!label) co_return;
    engine::GameObject* mark = label->find("Pass");
    if (!mark) {
        mark = engine().createObject("Pass", label.get());
        mark->addComponent<engine::RectTransform>()->sizeDelta = {120, 30};
        auto* text = mark->addComponent<engine::Text>();
        text->fontSize = 18;
        text->bold = true;
        mark->addComponent<TextBacking>();
    }
    // Above the avatar; below it where above would run under the rank bar
    // (a label near the top of the screen, as a watched table puts them).
    if (auto* rt = mark->getComponent<engine::RectTransform>()) {
        engine::GameObject* avatar = label->find("Avatar " + defaultSeatNames()[seat]);
        auto* art = avatar ? avatar->getComponent<engine::RectTransform>() : nullptr;
        const engine::Vec2 at = art ? art->anchoredPosition : engine::Vec2{};
        rt->anchoredPosition = at + engine::Vec2{0, kPassMarkRise};
        if (engine::Camera* cam = engine().mainCamera()) {
            const engine::Vec2 screen = cam->screenSize();
            engine::GameObject* bar = engine().find(std::string(PanZoom::kTopBarPath));
            auto* brt = bar && bar->activeInHierarchy() ? bar->getComponent<engine::RectTransform>()
                                                        : nullptr;
            const float barBottom = brt ? brt->screenRect(screen).y : screen.y;
            const engine::Rect shown = rt->screenRect(screen);
            if (shown.y + shown.height > barBottom)
                rt->anchoredPosition = at - engine::Vec2{0, kPassMarkRise};
        }
    }
    auto* text = mark->getComponent<engine::Text>();
    text->text = translate("pass_short");
    text->color = haloColour("red");
    engine::Ref<engine::GameObject> shown = mark;
    co_await engine::wait(WAIT3);
    if (shown)
        if (auto* t = shown->getComponent<engine::Text>()) t->text = "";
}

}  // namespace domino
