// The lobby's card of one table ("Prefabs/GameObjectTableElemet"): its
// picture and name, state, permissions, rule set and bet, the two teams with
// their points, four seat labels (partners in one column), the counts and
// the Play / Watch / Contend buttons. The table list fills it by names.
// And the rows of the ranking tab ("Prefabs/RankingEntry", with the spacer
// "Prefabs/emptyRankingEntry"), filled by names as well.
#include "platform/engine/engine.h"
#include "scenes/table_objects.h"

namespace domino {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

constexpr Vec2 kCardSize{270, 460};

// Placed from the middle of its parent, as the scene's panels are.
void centred(engine::RectTransform& rt, Vec2 at, Vec2 size) {
    rt.anchorMin = rt.anchorMax = rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = at;
    rt.sizeDelta = size;
}

GameObject* box(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    GameObject* o = parent.engine().createObject(name, &parent);
    centred(*o->addComponent<engine::RectTransform>(), at, size);
    return o;
}

engine::Text* label(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, int fontSize,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter,
                    Color colour = Color::white()) {
    auto* t = box(parent, name, at, size)->addComponent<engine::Text>();
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->color = colour;
    t->bestFit = true;
    t->minFontSize = 9;
    return t;
}

engine::Image* picture(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                       Color colour = Color::white()) {
    auto* image = box(parent, name, at, size)->addComponent<engine::Image>();
    image->color = colour;
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

void cardButton(GameObject& parent, const std::string& name, const std::string& legend,
                Color colour) {
    GameObject* b = box(parent, name, {0, -196}, {150, 38});
    b->addComponent<engine::Image>()->color = colour;
    b->addComponent<engine::Button>();
    label(*b, legend, {0, 0}, {140, 30}, 17)->bold = true;
}

// One seat: the avatar (picture, halo) and the name beside it.
void seatLabel(GameObject& parent, int number, Vec2 at) {
    GameObject* seat = box(parent, "playerPLabel" + std::to_string(number), at, {130, 44});
    GameObject* avatar = box(*seat, "Avatar playerP", {-45, 0}, {38, 38});
    picture(*avatar, "Halo playerP", {0, 0}, {42, 42}, Color{1, 0.85f, 0.3f, 0.9f})
        ->setEnabled(false);
    picture(*avatar, "Picture playerP", {0, 0}, {34, 34});
    label(*seat, "Avatar Text playerP", {21, 0}, {86, 22}, 14, engine::TextAnchor::MiddleLeft);
}

void buildTableCard(GameObject& root) {
    // The card's place in the list is the list's to give (side by side).
    centred(*root.addComponent<engine::RectTransform>(), {0, 0}, kCardSize);
    GameObject* card = box(root, "CanvasTableElement", {0, 0}, kCardSize);
    auto* background = card->addComponent<engine::Image>();
    background->color = Color{0.07f, 0.13f, 0.11f, 1};
    const Color legend{0.78f, 0.84f, 0.80f, 1};

    GameObject* id = box(*card, "ID", {0, 0}, {10, 10});
    id->addComponent<engine::Text>()->text = "";
    id->setActive(false);

    // The picture of the table with its name under it.
    picture(*card, "ImageTableElement", {0, 186}, {250, 70});
    label(*card, "TextTableName", {0, 136}, {256, 26}, 17)->bold = true;
    label(*card, "TextTableStatus", {0, 113}, {256, 20}, 14, engine::TextAnchor::MiddleCenter,
          Color{1, 0.86f, 0.55f, 1});

    // Permissions, rule set, bet.
    picture(*card, "ImagePrivatePublic", {-119, 88}, {18, 18});
    label(*card, "TextPrivatePublicLegend", {-81, 88}, {56, 20}, 13, engine::TextAnchor::MiddleLeft,
          legend);
    picture(*card, "ImageRules", {-20, 88}, {28, 18});
    label(*card, "TextRulesLegend", {26, 88}, {60, 20}, 13, engine::TextAnchor::MiddleLeft, legend);
    label(*card, "TextEntryBetLegend", {99, 88}, {56, 20}, 14, engine::TextAnchor::MiddleRight,
          Color{1, 0.92f, 0.3f, 1});

    // The teams, each over its column of two seats.
    label(*card, "TextTeam1", {-67, 60}, {130, 24}, 18)->bold = true;
    label(*card, "TextTeam2", {67, 60}, {130, 24}, 18)->bold = true;
    label(*card, "TextPointsTeam1", {-67, 35}, {130, 26}, 22);
    label(*card, "TextPointsTeam2", {67, 35}, {130, 26}, 22);
    seatLabel(*card, 1, {-67, -4});
    seatLabel(*card, 2, {67, -4});
    seatLabel(*card, 3, {-67, -52});
    seatLabel(*card, 4, {67, -52});

    // Rounds, games, watchers, contenders.
    const char* counts[] = {"Rounds", "Games", "Watchers", "Contenders"};
    for (int i = 0; i < 4; ++i) {
        const float x = -99 + 66 * i;
        const std::string name = counts[i];
        label(*card, "Text" + name + "Legend", {x, -98}, {64, 16}, 11,
              engine::TextAnchor::MiddleCenter, legend);
        label(*card, "Text" + name + "Count", {x, -118}, {64, 22}, 17);
    }
    label(*card, "TextElapsed", {0, -148}, {200, 20}, 14, engine::TextAnchor::MiddleCenter, legend);

    cardButton(*card, "ButtonPlay", "TextButtonPlayLegend", Color{0.12f, 0.55f, 0.25f, 1});
    cardButton(*card, "ButtonWatch", "TextButtonWatchLegend", Color{0.16f, 0.36f, 0.62f, 1});
    cardButton(*card, "ButtonContend", "TextButtonContendLegend", Color{0.5f, 0.3f, 0.1f, 1});
}

// One row of the ranking, as wide as the tab's list. The position is shown
// once, with its ribbon.
constexpr Vec2 kRankingRowSize{760, 36};

void hungRow(GameObject& root, Vec2 size) {
    auto* rt = root.addComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = size;
}

void buildRankingRow(GameObject& root) {
    hungRow(root, kRankingRowSize);
    GameObject* row = box(root, "Row", {0, 0}, {kRankingRowSize.x, kRankingRowSize.y - 4});
    auto* background = row->addComponent<engine::Image>();
    background->color = Color{0.11f, 0.13f, 0.2f, 1};
    background->raycastTarget = false;
    const auto left = engine::TextAnchor::MiddleLeft;
    picture(*row, "positionImage", {-366, 0}, {24, 24});
    label(*row, "positionText", {-342, 0}, {24, 22}, 14)->bold = true;
    picture(*row, "arrowImage", {-324, 0}, {12, 14})->setEnabled(false);
    GameObject* avatar = box(*row, "Avatar", {-302, 0}, {28, 28});
    picture(*avatar, "RawImage", {0, 0}, {28, 28});
    picture(*row, "flagImage", {-276, 0}, {22, 15})->setEnabled(false);
    // The columns stand under the headers of the tab ("Headers" in the
    // scene): the name, level, experience and coins, then the statistics.
    label(*row, "playerText", {-205, 0}, {110, 24}, 14, left);
    label(*row, "levelText", {-130, 0}, {36, 22}, 13);
    label(*row, "experience_pointsText", {-79, 0}, {62, 22}, 13);
    label(*row, "coins_balanceText", {-4, 0}, {84, 22}, 13, engine::TextAnchor::MiddleRight);
    const char* statistics[] = {"games_wonText", "games_lostText", "games_abandonedText",
                                "zapatos_wonText", "zapatos_lostText"};
    for (int i = 0; i < 5; ++i) label(*row, statistics[i], {76.0f + 56 * i, 0}, {52, 22}, 14);
    label(*row, "av_elapsed_timeText", {354, 0}, {50, 22}, 13);
}

void buildEmptyRankingRow(GameObject& root) {
    hungRow(root, {kRankingRowSize.x, 2});
}

}  // namespace

void registerLobbyTemplates(engine::Resources& resources) {
    resources.registerTemplate("Prefabs/GameObjectTableElemet", buildTableCard);
    resources.registerTemplate("Prefabs/RankingEntry", buildRankingRow);
    resources.registerTemplate("Prefabs/emptyRankingEntry", buildEmptyRankingRow);
}

}  // namespace domino
