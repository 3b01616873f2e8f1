// The two score tabs: the rounds of the current game ("Score") and the
// finished games ("GlobalScore"). Records arrive as "|"-joined texts and are
// written into the fixed rows and the scrolling lists of each tab.
#include <algorithm>

#include "presentation/score_panels_format.h"
#include "profile/client_config.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

// Both tabs have the same fixed parts below these roots, which is why the title placements and the
// list code can serve either one.
constexpr std::string_view kScoreRoot = "/Canvas/TabsPanel/ScorePanel/PanelContent";
constexpr std::string_view kGlobalScoreRoot = "/Canvas/TabsPanel/GlobalScorePanel/PanelContent";

// The field is a position in the split record, counted from 0; the element is a path below the
// tab's content or below a single row.
struct Placement {
    std::size_t field;
    const char* element;
};

// Where the fields of each record go, per tab.
constexpr Placement kTitle[] = {{0, "Title/TableID"}, {8, "Title/TableType"}};
// The records of the rounds tab share one numbering. Field 3, for example, is Team0Acum in a row
// and Total/Team0 in the total, while 2 and 5 are the team names in the heading and have no place
// in a row. Moving a field means changing these tables together.
constexpr Placement kRoundsSubtitle[] = {{0, "Subtitle/Round"},
                                         {2, "Subtitle/Team0"},
                                         {5, "Subtitle/Team1"},
                                         {7, "Subtitle/Winner"},
                                         {8, "Subtitle/Time"}};
constexpr Placement kRoundRow[] = {{0, "Round"},       {1, "Team0Points"}, {3, "Team0Acum"},
                                   {4, "Team1Points"}, {6, "Team1Acum"},   {7, "Winner"},
                                   {8, "Time"}};
constexpr Placement kTotal[] = {{0, "Total/Round"},
                                {3, "Total/Team0"},
                                {6, "Total/Team1"},
                                {7, "Total/Winner"},
                                {8, "Total/Time"}};
constexpr Placement kGamesSubtitle[] = {{0, "Subtitle/Game"},      {1, "Subtitle/Rounds"},
                                        {2, "Subtitle/Points"},    {3, "Subtitle/Winner"},
                                        {4, "Subtitle/Team0Acum"}, {5, "Subtitle/Team1Acum"},
                                        {6, "Subtitle/Time"},      {7, "Subtitle/Rules"}};
constexpr Placement kGameRow[] = {{0, "Game"},      {1, "Rounds"},    {2, "Points"}, {3, "Winner"},
                                  {4, "Team0Acum"}, {5, "Team1Acum"}, {6, "Time"},   {7, "Rules"}};

// The array's length is deduced, so tables of different sizes need no count. An element that is
// not found is skipped and the others are still written. The lambda keeps its own copy of the
// field, because it can run again after the split record is gone.
template <std::size_t N>
void place(engine::GameObject* root, const std::vector<std::string>& fields,
           const Placement (&placements)[N]) {
    for (const auto& p : placements)
        if (auto* t = UIController::textAt(root, p.element))
            // Team and seat names read in the language of the moment.
            t->setMade([field = score::field(fields, p.field)] {
                return localName(field, LangController::Instance());
            });
}

void colour(engine::GameObject* root, std::string_view element, engine::Color c) {
    if (auto* t = UIController::textAt(root, element)) t->color = c;
}

engine::GameObject* listContent(engine::GameObject* root) {
    return root ? root->find("Scroll View/Viewport/Content") : nullptr;
}

// Stacks the list's rows from the top in the order of their numbers, each
// its own height below the one before, and makes the list as tall as its
// rows (never shorter than its view), so it scrolls over all of them.
void layOutList(engine::GameObject* content, std::string_view prefix) {
    if (!content) return;
    std::vector<std::pair<int, engine::GameObject*>> rows;
    for (engine::GameObject* row : content->children()) {
        // A destroyed row can still be among the children, so it must be skipped here or it would
        // keep its space in the list.
        if (row->destroyed() || row->name().compare(0, prefix.size(), prefix) != 0) continue;
        // The number is what follows the prefix: "ScoreRow12" gives 12. A suffix that is not a
        // number counts as 0 and puts the row at the top.
        auto n = score::rowNumber(std::string_view(row->name()).substr(prefix.size()));
        rows.push_back({n.value_or(0), row});
    }
    // Sorting by number and not by name keeps row 10 after row 2. Rows with equal numbers stay in
    // the order of the children.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    float y = 0;
    for (auto& [n, row] : rows) {
        auto* rt = row->getComponent<engine::RectTransform>();
        if (!rt) continue;
        // Down is negative. With rows of equal height h and spacing s, the third row sits at -2(h
        // + s) and y ends at 3(h + s), so the spacing after the last row is part of the list's
        // height.
        rt->anchoredPosition = {0, -y};
        y += rt->sizeDelta.y + score::kRowSpacing;
    }
    auto* crt = content->getComponent<engine::RectTransform>();
    engine::GameObject* viewport = content->parent();
    auto* vrt = viewport ? viewport->getComponent<engine::RectTransform>() : nullptr;
    // The rows are already placed at this point; without both rectangles just the list's own
    // height stays as it was.
    if (!crt || !vrt) return;
    // Hung from the top of the view, as tall as the rows need. The interface
    // is 720 units high on any window, and the view's height does not
    // depend on the width.
    const float viewHeight = vrt->screenRect({1280, 720}).height;
    // The horizontal anchors span the view, so a width of 0 in sizeDelta means exactly as wide as
    // the view. With anchors and pivot at the top, a growing list extends downwards and row
    // positions measured from the top stay valid.
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->anchoredPosition = {0, 0};
    crt->sizeDelta = {0, std::max(y, viewHeight)};
}

void scrollTo(engine::GameObject* root, float position) {
    if (!root) return;
    if (auto* view = root->find("Scroll View"))
        if (auto* scroll = view->getComponent<engine::ScrollRect>())
            scroll->setVerticalNormalizedPosition(position);
}

}  // namespace

// Gives null when the tab is not in the scene; the helpers that receive the result test for that.
engine::GameObject* UIController::scoreRoot(bool global) const {
    return engine().find(global ? kGlobalScoreRoot : kScoreRoot);
}

// Empties the texts but keeps the objects, since the fixed rows are part of the tab and are
// written again later.
void UIController::clearFixedRow(engine::GameObject* root, std::string_view row) {
    if (!root) return;
    if (auto* o = root->find(row))
        for (auto* t : o->getComponentsInChildren<engine::Text>(true)) t->text = "";
}

std::string UIController::tableType() const {
    // Only a server's tables have a type, public or private, as the board
    // lists the table; off-line, or with the table not listed, none.
    if (!GScript || (GScript->mode != TableMode::Online && GScript->mode != TableMode::Watch))
        return "";
    const tableData* table = currentBoardTable();
    if (!table) return "";
    return T(table->perms.publica ? "table_permissions2" : "table_permissions1");
}

// Exactly two teams are needed, because the heading reads teams 0 and 1. Each fixed row is emptied
// before it is written, as an element that the new record does not place would otherwise keep its
// old text. A missing table name is passed on as an empty one.
void UIController::addScoreHeader() {
    if (!game() || game()->teams.size() != 2 || !GScript || !Lang) return;
    const std::string table = das && das->table ? *das->table : std::string();
    engine::GameObject* root = scoreRoot(false);
    clearFixedRow(root, "Title");
    addRowToScore(score::titleRecord(*Lang, table, GScript->GetGameRules(), GScript->GetMaxPoints(),
                                     tableType()),
                  "Title");
    clearFixedRow(root, "Subtitle");
    addRowToScore(score::roundsHeading(*Lang, game()->teams[0], game()->teams[1]), "Subtitle");
}

// Follows the same steps as addScoreHeader for the other tab. The title record is built alike,
// while the heading comes from gamesHeading, whose fields are numbered differently.
void UIController::addGlobalScoreHeader() {
    if (!game() || game()->teams.size() != 2 || !GScript || !Lang) return;
    const std::string table = das && das->table ? *das->table : std::string();
    engine::GameObject* root = scoreRoot(true);
    clearFixedRow(root, "Title");
    addRowToGlobalScore(score::titleRecord(*Lang, table, GScript->GetGameRules(),
                                           GScript->GetMaxPoints(), tableType()),
                        "Title");
    clearFixedRow(root, "Subtitle");
    addRowToGlobalScore(score::gamesHeading(*Lang, game()->teams[0], game()->teams[1]), "Subtitle");
}

void UIController::addRowToScore(const std::string& textString, const std::string& rowID) {
    writeScoreRecord(false, textString, rowID);
}

void UIController::addRowToGlobalScore(const std::string& textString, const std::string& rowID) {
    writeScoreRecord(true, textString, rowID);
}

// The single writer behind addRowToScore and addRowToGlobalScore. rowID chooses the kind of
// record, and global chooses the tab, the placements and the row template. "Title", "Subtitle" and
// "Total" fill fixed rows, while "Score" creates a row in the scrolling list.
void UIController::writeScoreRecord(bool global, const std::string& textString,
                                    const std::string& rowID) {
    engine::GameObject* root = scoreRoot(global);
    if (!root) return;
    const std::vector<std::string> f = score::splitRow(textString);

    if (rowID == "Title") {
        place(root, f, kTitle);
        // Three fields share one element here, which a Placement cannot express, so the text is
        // joined by hand.
        setText(root, "Title/TableRules",
                score::field(f, 3) + " " + score::field(f, 5) + " " + score::field(f, 6));
        return;
    }
    if (rowID == "Subtitle") {
        if (!global) {
            place(root, f, kRoundsSubtitle);
            colour(root, "Subtitle/Team0", toColor(ui::teamColourOr(score::field(f, 2), 0)));
            colour(root, "Subtitle/Team1", toColor(ui::teamColourOr(score::field(f, 5), 1)));
        } else {
            place(root, f, kGamesSubtitle);
            // The team names stand in fields 4 and 5 of this heading, not 2 and 5 as in the rounds
            // heading. The second argument is the team's index, used when the name has no colour
            // of its own.
            colour(root, "Subtitle/Team0Acum", toColor(ui::teamColourOr(score::field(f, 4), 0)));
            colour(root, "Subtitle/Team1Acum", toColor(ui::teamColourOr(score::field(f, 5), 1)));
        }
        return;
    }
    if (rowID == "Score") {
        // Field 0 is both the number shown and the key of the row: a rounds record whose first
        // field is 7 becomes "ScoreRow7". Without a number the row could be neither sorted nor
        // replaced, so the record is logged and dropped.
        auto n = score::rowNumber(score::field(f, 0));
        engine::GameObject* content = listContent(root);
        if (!n || !content) {
            debugLog("score row without a number: " + textString);
            return;
        }
        const std::string name = (global ? "GlobalScoreRow" : "ScoreRow") + std::to_string(*n);
        // Writing a row again replaces it rather than listing it twice.
        if (auto* old = content->find(name)) engine().destroy(old);
        engine::GameObject* row =
            engine().instantiate(global ? "Prefabs/GlobalScoreRow" : "Prefabs/ScoreRow", content);
        if (!row) {
            debugLog("no score row template");
            return;
        }
        // The name must be set before layOutList runs, because the layout picks rows by prefix and
        // sorts them by the number in the name. A row still without it would be left out.
        row->setName(name);
        layOutList(content, global ? "GlobalScoreRow" : "ScoreRow");
        const std::string& winner = score::field(f, global ? 3 : 7);
        if (!global) {
            place(row, f, kRoundRow);
            // A round whose winner field is "closed" belongs to no team, so the colour of its
            // Winner text is not touched.
            if (winner != "closed" && GScript && game()) {
                int team = GScript->GetTeam(winner);
                // Off-line a name that holds no seat ("----" for no winner)
                // counts as an odd seat: the second team.
                if (team < 0 && !GScript->isOnline()) team = 1;
                // On-line a winner without a team still has a negative number here and keeps the
                // row's colour. Off-line it has just been turned into 1 and is coloured as the
                // second team.
                if (team >= 0) {
                    const auto& teams = game()->teams;
                    std::string teamName =
                        team < static_cast<int>(teams.size()) ? teams[team] : std::string();
                    colour(row, "Winner", teamColorOf(teamName, team));
                }
            }
            updateScoreButton();
        } else {
            place(row, f, kGameRow);
            engine::Color c;
            // A winner whose name has a colour of its own gets that colour. Otherwise the name is
            // compared with the player's own team: a match gives TEAM0_COLOR, anything else
            // TEAM1_COLOR, also when no team is known.
            if (auto own = ui::teamColour(winner))
                c = toColor(*own);
            else
                c = toColor(das && das->team && *das->team == winner ? ui::TEAM0_COLOR
                                                                     : ui::TEAM1_COLOR);
            colour(row, "Winner", c);
        }
        // Comes after the layout, since a normalized position is relative to the list's height,
        // which the new row may have changed.
        scrollTo(root, score::scrollPositionAfterRow(*n));
        return;
    }
    if (rowID == "Total" && !global) {
        place(root, f, kTotal);
        const bool negative = game() && game()->useNegativePoints;
        // The colours depend on comparing both totals, so they are worked out together. A total
        // that cannot be read as a whole number counts as 0, and the negative-points setting is
        // passed along because it bears on the result.
        auto colours =
            score::totalColours(score::parseWhole(score::field(f, 3)).value_or(0),
                                score::parseWhole(score::field(f, 6)).value_or(0), negative);
        colour(root, "Total/Team0", toColor(colours.team0));
        colour(root, "Total/Team1", toColor(colours.team1));
        colour(root, "Total/Winner", toColor(ui::TOTAL_WINNER));
        return;
    }
    // Any other kind of record is not written.
}

// For a list row, rowID is the full object name, such as "ScoreRow7", and not the bare number that
// the record carries. The three fixed rows are emptied instead of destroyed, because
// writeScoreRecord fills them but does not create them.
void UIController::delRowToScore(const std::string& rowID) {
    engine::GameObject* root = scoreRoot(false);
    if (rowID == "Title" || rowID == "Subtitle" || rowID == "Total") {
        clearFixedRow(root, rowID);
        return;
    }
    if (auto* content = listContent(root))
        if (auto* row = content->find(rowID)) {
            engine().destroy(row);
            // Closes the gap at once. With rows 1, 2 and 3, deleting row 2 moves row 3 up to
            // second place, but its name and number stay the same.
            layOutList(content, "ScoreRow");
        }
}

// The counterpart for the finished games, where a list row is named like "GlobalScoreRow7". An
// unknown name changes nothing.
void UIController::delRowToGlobalScore(const std::string& rowID) {
    engine::GameObject* root = scoreRoot(true);
    if (rowID == "Title" || rowID == "Subtitle" || rowID == "Total") {
        clearFixedRow(root, rowID);
        return;
    }
    if (auto* content = listContent(root))
        if (auto* row = content->find(rowID)) {
            engine().destroy(row);
            layOutList(content, "GlobalScoreRow");
        }
}

// Removes the numbered rows and leaves the title, the heading and the total alone. Children of the
// list with other names are kept.
void UIController::clearScoreList(bool global) {
    engine::GameObject* content = listContent(scoreRoot(global));
    if (!content) return;
    const std::string_view prefix = global ? "GlobalScoreRow" : "ScoreRow";
    // A copy: destroying may change the list of children.
    const std::vector<engine::GameObject*> rows = content->children();
    for (engine::GameObject* row : rows)
        if (!row->destroyed() && row->name().compare(0, prefix.size(), prefix) == 0)
            engine().destroy(row);
    // With the rows gone the height needed is 0, so the list shrinks back to the height of its
    // view and has nothing left to scroll.
    layOutList(content, prefix);
}

void UIController::toggleScore() {
    toggleTabsPanel("Score");
}
void UIController::toggleGlobalScore() {
    toggleTabsPanel("GlobalScore");
}

// The flag is set to closed first, so that the toggle starts from the same state whether or not
// the panel was open. Calling toggleScore instead would depend on the current state.
void UIController::openScore() {
    IsTabsPanelActive = false;
    toggleTabsPanel("Score");
}

void UIController::openGlobalScore() {
    IsTabsPanelActive = false;
    toggleTabsPanel("GlobalScore");
}

// The reverse of openScore: the flag is set to open before the toggle, so a panel that is already
// closed is not opened by mistake.
void UIController::closeScore() {
    IsTabsPanelActive = true;
    toggleTabsPanel("Score");
}

void UIController::closeGlobalScore() {
    IsTabsPanelActive = true;
    toggleTabsPanel("GlobalScore");
}

// --- tab selection -----------------------------------------------------------

void TabsPanelController::start() {
    // A panel without a "PanelTab" child, or whose tab has no button, gets no listener, but
    // DoSelect can still be called on it from code.
    if (auto* tab = gameObject().find("PanelTab"))
        if (auto* button = tab->getComponent<engine::Button>())
            button->onClick.addListener([this] { DoSelect(); });
}

// Brings this panel to the front of its siblings, shows its content alone, recolours the labels
// and records the choice. Without a parent there are no other tabs to change, so just the first
// step takes effect.
void TabsPanelController::DoSelect() {
    engine::GameObject& panel = gameObject();
    panel.setAsLastSibling();
    if (engine::GameObject* parent = panel.parent()) {
        // Only the tab in front shows its content: the others' rows would
        // show through its translucent background. A canvas switched off
        // hides them but keeps them found by path, so they are still filled.
        for (engine::GameObject* sibling : parent->children())
            if (engine::GameObject* content = sibling->find("PanelContent")) {
                // The canvas is added the first time a tab is handled, so the scene does not have
                // to provide one. Siblings without a "PanelContent" child are passed over.
                auto* cv = content->getComponent<engine::Canvas>();
                if (!cv) cv = content->addComponent<engine::Canvas>();
                cv->setEnabled(sibling == &panel);
            }
        // Every tab's label shows behind, the selected one's in front.
        for (engine::GameObject* sibling : parent->children())
            if (auto* label = UIController::textAt(sibling, "PanelTab/TabText"))
                label->color = toColor(ui::TAB_BACK);
        // Must follow the loop above, which paints this panel's label in the back colour along
        // with the rest.
        if (auto* own = UIController::textAt(&panel, "PanelTab/TabText"))
            own->color = toColor(ui::WHITE);
        // The UIController is expected two levels up, on the parent of the tabs' container. It is
        // given the panel's name as the selected tab; if it is not there, the selection is still
        // visible but not recorded.
        if (engine::GameObject* canvas = parent->parent())
            if (auto* ui = canvas->getComponent<UIController>()) ui->selectedTab = panel.name();
    }
}

}  // namespace domino
