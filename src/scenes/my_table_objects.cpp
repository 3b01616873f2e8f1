// The my-table form, the invite dialog and the paste dialog: the objects
// UIController finds by path and name (src/ui/my_table.cpp,
// src/ui/invite_dialog.cpp, src/ui/paste_link.cpp fill and wire them).
#include "scenes/my_table_objects.h"

#include <string>

#include "platform/engine/engine.h"
#include "scenes/form_parts.h"

namespace domino {

namespace {

using engine::Color;
using engine::GameObject;
using engine::TextAnchor;
using engine::Vec2;
using namespace form;

// The rule editor's entries, in their order.
constexpr const char* kRuleSwitches[] = {"accOwnPoints", "force66OnFirstMatch", "winOnTie",
                                         "firstTeamWins", "RoundRobinStart"};

// Object names here are lookup keys, so renaming or re-nesting one breaks whoever finds it by
// path. The left panel spans x -385 to -15 and the right one 5 to 385, leaving a gap of 20.
void buildMyTableForm(GameObject& root) {
    root.setName("MyTable");
    root.addComponent<engine::RectTransform>()->stretch();
    textNode(root, "MainTitle", {0, 212}, {760, 34}, 22);
    GameObject* canvas = stretched(root, "Canvas");

    GameObject* left = node(*canvas, "LeftPanel", {-200, -20}, {370, 400});
    // The fields' centres fall at 150, 76, 2 and -72. The loop leaves y at -146, which puts the
    // rules button at -156, so a fifth field would push the button down by 74.
    float y = 150;
    for (const char* field : {"GameName", "Team1", "Team2", "EntryBet"}) {
        GameObject* f = inputField(*left, field, {0, y}, {340, 36}, 16);
        // The caption is a child of its field, as in "GameName/GameNameLabel", and sits just above
        // it: the field's top edge is at 18, the caption's lower edge at 19.
        textNode(*f, std::string(field) + "Label", {0, 30}, {340, 22}, 14, TextAnchor::MiddleLeft);
        y -= 74;
    }
    GameObject* rules = node(*left, "Rules Button", {0, y - 10}, {340, 52});
    image(*rules, kButtonBack);
    textNode(*rules, "FixedLabel", {0, 16}, {320, 16}, 11);
    textNode(*rules, "Label", {10, -6}, {240, 26}, 16);
    node(*rules, "Flag", {-140, -6}, {34, 24})->addComponent<engine::Image>()->raycastTarget =
        false;
    auto* arrow = node(*rules, "Arrow", {150, -6}, {18, 18})->addComponent<engine::Image>();
    arrow->setSprite("ColorfulButtons/chevron-down-white");
    arrow->raycastTarget = false;
    // Added after the child objects, the same order inputField keeps for its own component.
    rules->addComponent<engine::Dropdown>();

    GameObject* right = node(*canvas, "RightPanel", {195, -20}, {380, 400});
    textNode(*right, "RulesTitle", {0, 178}, {370, 28}, 17);
    GameObject* editor = node(*right, "Canvas", {0, 40}, {370, 240});
    GameObject* maxPoints = node(*editor, "maxPoints", {0, 100}, {370, 36});
    textNode(*maxPoints, "Label", {-50, 0}, {260, 36}, 14, TextAnchor::MiddleLeft);
    // The row and the field inside it share a name, so the field's path from the editor is
    // "maxPoints/maxPoints".
    inputField(*maxPoints, "maxPoints", {135, 0}, {90, 30}, 15);
    // Five switches step down from 60 to -100 and fill the 240-high editor. A sixth would land at
    // -140, which is -100 in the right panel, and overlap the "Private" switch at -118.
    float ry = 60;
    for (const char* field : kRuleSwitches) {
        toggle(*editor, field, {0, ry}, {370, 36}, "Label");
        ry -= 40;
    }
    // The empty label name makes toggle() create no text, so the caption is the sibling
    // "LabelPrivate" at the same height.
    toggle(*right, "Private", {0, -118}, {370, 36}, "");
    textNode(*right, "LabelPrivate", {-50, -118}, {260, 36}, 15, TextAnchor::MiddleLeft);
    textNode(*right, "Balance", {0, -152}, {370, 26}, 15, TextAnchor::MiddleLeft);
    button(*right, "Create", {0, -186}, {220, 40}, "TextCreate", 17);
}

// One seat of the invite dialog's table picture.
void seatLabel(GameObject& table, int player, Vec2 at) {
    // Only this outer name carries the seat number. The children are named alike for all seats, so
    // look them up from their own seat label.
    GameObject* label = node(table, "playerPLabel" + std::to_string(player), at, {150, 40});
    GameObject* avatar = node(*label, "Avatar playerP", {-55, 0}, {36, 36});
    // The halo is created before the picture and is 10 units wider, so once enabled it shows as a
    // 5-unit ring around it.
    image(*node(*avatar, "Halo playerP", {0, 0}, {44, 44}), Color{1, 1, 1, 1}, false)
        ->setEnabled(false);
    image(*node(*avatar, "Picture playerP", {0, 0}, {34, 34}), Color::white(), false);
    textNode(*label, "Avatar Text playerP", {22, 0}, {110, 36}, 13, TextAnchor::MiddleLeft);
}

void buildInviteDialog(GameObject& root) {
    root.setName("DoInviteDialog");
    root.addComponent<engine::RectTransform>()->stretch();
    image(root, kShade);
    root.addComponent<engine::Button>();
    // DialogKeys::closeTopmost counts a panel as open by this flag, and clicks the root's own
    // Button when it can't use a "Close" child.
    root.addComponent<engine::Animator>()->setBool("open", false);

    GameObject* panel = node(root, "Invitation", {0, -10}, {780, 470});
    image(*panel, kPanelBack);
    GameObject* canvas = stretched(*panel, "Canvas");
    textNode(*canvas, "LinkTitle", {0, 208}, {640, 34}, 22);
    button(*canvas, "Close", {360, 208}, {40, 40}, "TextClose", 18);
    if (auto* x = canvas->find("Close/TextClose")) x->getComponent<engine::Text>()->text = "X";

    GameObject* table = node(*canvas, "TableImage", {-205, 45}, {330, 250});
    image(*table, Color{0.12f, 0.42f, 0.22f, 1}, false);
    // Seats run counter-clockwise from the bottom, which puts 1 opposite 3 and 2 opposite 4.
    seatLabel(*table, 1, {0, -95});
    seatLabel(*table, 2, {90, 0});
    seatLabel(*table, 3, {0, 95});
    seatLabel(*table, 4, {-90, 0});
    float y = -110;
    for (const char* info : {"TableName", "TableStatus", "TableBet", "TablePerms"}) {
        textNode(*canvas, info, {-205, y}, {330, 24}, 15, TextAnchor::MiddleLeft);
        y -= 28;
    }

    y = 140;
    // Seat 1 gets no link or robot button. Rows fall at 140, 86 and 32, leaving y at -22 for the
    // watchers' link.
    for (int player = 2; player <= 4; ++player) {
        const std::string n = "Player" + std::to_string(player);
        button(*canvas, n + "Link", {95, y}, {230, 40}, "Text" + n + "Link", 14);
        button(*canvas, n + "Robot", {290, y}, {140, 40}, "Text" + n + "Robot", 14);
        y -= 54;
    }
    button(*canvas, "WatchersLink", {95, y}, {230, 40}, "TextWatchersLink", 14);
    textNode(*canvas, "Status", {170, -110}, {400, 56}, 15);
}

void buildInvitationPaste(GameObject& root) {
    root.setName("InvitationPaste");
    root.addComponent<engine::RectTransform>()->stretch();
    image(root, kShade);
    root.addComponent<engine::Animator>()->setBool("open", false);

    GameObject* panel = node(root, "Panel", {0, 0}, {640, 250});
    image(*panel, kPanelBack);
    textNode(*panel, "PasteText", {0, 80}, {560, 34}, 20);
    inputField(*panel, "PasteInputField", {0, 20}, {580, 44}, 14);
    button(*panel, "PasteButton", {-90, -70}, {200, 44}, "Text", 16);
    button(*panel, "Clear", {110, -70}, {140, 44}, "Text", 16);
    button(*panel, "Close", {295, 100}, {40, 40}, "Text", 18);
    // button() names its text child but gives it no wording, so the cross is written here. All
    // three buttons call that child "Text", hence the path through "Close".
    if (auto* x = panel->find("Close/Text")) x->getComponent<engine::Text>()->text = "X";
}

}  // namespace

void registerMyTableTemplates(engine::Resources& resources) {
    resources.registerTemplate("Prefabs/MyTableForm", buildMyTableForm);
    resources.registerTemplate("Prefabs/DoInviteDialog", buildInviteDialog);
    resources.registerTemplate("Prefabs/InvitationPaste", buildInvitationPaste);
}

}  // namespace domino
