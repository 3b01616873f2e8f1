// The lobby's table list: a paged row of cards, one per table of the server's
// board, each with its teams, seated players and counts, and the Play and
// Watch buttons that hand over to the online table flow.
#include "ui/table_scroll.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>

#include "net/game_web.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {

// --- the board alone ------------------------------------------------------------

namespace lobby {

// Reads the whole text as a decimal number or gives the fallback. The text must be used up to its
// end, so "12" gives 12, while "12a", "+5", " 5" and a number too large for an int give the
// fallback.
int integerText(const NullableString& text, int fallback) {
    if (!text || text->empty()) return fallback;
    int value = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [at, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && at == end ? value : fallback;
}

// The fallback is -2 because -1 has a meaning of its own here: a table with "-1" is listed in
// whatever state, one with 0 or more only while it is open.
bool listedTable(const tableData& table) {
    // A table whose waiting minutes cannot be read is not listed.
    const int gcmins = integerText(table.gcmins, -2);
    return gcmins == -1 || (gcmins >= 0 && table.state == std::string("open"));
}

// Collects the table's players without the local one and puts them in seat order, so that team
// mates sit across from each other. The first player found decides which team fills the first
// group; whoever has another team goes to the second. Both playChoice and the card rely on this
// order.
std::vector<playerData> seatedPlayers(const pBoardData& board, const tableData& table,
                                      const NullableString& localDdupit) {
    std::vector<playerData> a, b;
    for (const auto& [key, p] : board.players) {
        (void)key;
        if (!p.utidt || !table.id || *p.utidt != *table.id) continue;
        if (localDdupit && p.ddupit == localDdupit) continue;
        // A state that cannot be read counts as 99, so such a player is left out just like one
        // whose state is above 2.
        if (integerText(p.state, 99) > 2) continue;
        if (a.empty() || p.team == a.front().team)
            a.push_back(p);
        else
            b.push_back(p);
    }
    // No team holds more than two: what a corrupt board adds is dropped.
    if (a.size() > 2) a.resize(2);
    if (b.size() > 2) b.resize(2);
    const std::size_t n = a.size() + b.size();
    // After the cut to two per team, three players are always a pair and a single one. The single
    // one goes in the middle: Red, Red, Blue becomes Red, Blue, Red, and playChoice finds the team
    // with a free seat at index 1.
    if (n == 3) {
        const auto& big = a.size() > b.size() ? a : b;
        const auto& small = a.size() > b.size() ? b : a;
        return {big[0], small[0], big[1]};
    }
    if (n == 4) return {a[0], b[0], a[1], b[1]};
    // With up to two players no alternation is needed: they are one of each team, or two of the
    // same team, in group order.
    std::vector<playerData> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Decides which team a newcomer can join, from the seated players in the order seatedPlayers
// gives. Either the team is settled and ask is false, or first and second carry the teams to offer
// in a dialog.
PlayChoice playChoice(const tableData& table, const std::vector<playerData>& players) {
    PlayChoice c;
    auto team = [](const playerData& p) { return p.team.value_or(""); };
    const std::string team1 = table.team1.value_or(""), team2 = table.team2.value_or("");
    if (players.size() == 3) {
        // Three are seated, so one seat is left, beside the player in the middle. For Red, Blue,
        // Red the newcomer joins Blue without being asked, and Red is the other team.
        c.ask = false;
        c.team = team(players[1]);
        c.otherTeam = team(players[0]);
    } else if (players.size() == 2 && team(players[0]) == team(players[1])) {
        // Both seats of one team are taken, so only the opposite team is offered and second keeps
        // its default. With two Reds at a Red and Blue table the offer is Blue.
        c.first = team(players[0]) == team1 ? team2 : team1;
    } else if (players.size() == 2) {
        c.first = team(players[0]);
        c.second = team(players[1]);
    } else {
        // Any other number of players offers the two teams the table itself names.
        c.first = team1;
        c.second = team2;
    }
    return c;
}

// Adds up "minutes:seconds" entries and writes the sum in the same form. "01:30" and "02:45" are
// 90 and 165 seconds, together 255, which reads "04:15". Minutes do not roll over into hours, so
// 75 minutes read "75:00".
std::string calculateElapsedTime(const std::vector<std::string>& times) {
    long long total = 0;
    for (const std::string& entry : times) {
        const auto colon = entry.find(':');
        // An entry needs exactly one colon; one with none or with two is skipped and adds nothing
        // to the sum.
        if (colon == std::string::npos || entry.find(':', colon + 1) != std::string::npos) continue;
        // Accepts a piece only when all of it is a number, so an empty or half readable piece
        // drops its whole entry.
        auto number = [](std::string_view s, long long& out) {
            auto [at, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
            return !s.empty() && ec == std::errc() && at == s.data() + s.size();
        };
        long long minutes = 0, seconds = 0;
        if (!number(std::string_view(entry).substr(0, colon), minutes) ||
            !number(std::string_view(entry).substr(colon + 1), seconds))
            continue;
        total += minutes * 60 + seconds;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", total / 60, total % 60);
    return text;
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// calculateElapsedTime skips those, as they have no colon.
std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const auto comma = text.find(',', from);
        // For the last piece comma is npos, and the huge length that results is cut by substr to
        // the end of the text.
        out.push_back(text.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

}  // namespace lobby

// --- the list in the scene ---------------------------------------------------------

namespace {

engine::GameObject* tableScrollObject(engine::Engine& e) {
    return e.find("/Canvas/TableScroll");
}

// The view sits on the list's "Content" child. Null comes back when any link of the chain is
// missing, and callers have to test for it.
engine::SnapScrollView* scrollView(engine::Engine& e) {
    auto* o = tableScrollObject(e);
    auto* content = o ? o->find("Content") : nullptr;
    return content ? content->getComponent<engine::SnapScrollView>() : nullptr;
}

// Searches the whole depth of the card. A null card, a missing object and an object without a text
// all give null, so the callers need a single test.
engine::Text* cardText(engine::GameObject* card, std::string_view name) {
    auto* o = card ? card->findDeep(name) : nullptr;
    return o ? o->getComponent<engine::Text>() : nullptr;
}

engine::Image* cardImage(engine::GameObject* card, std::string_view name) {
    auto* o = card ? card->findDeep(name) : nullptr;
    return o ? o->getComponent<engine::Image>() : nullptr;
}

std::string text(const NullableString& s) {
    return s ? *s : std::string();
}

}  // namespace

void UIController::loadTableListPictures() {
    auto& resources = engine().resources();
    // Probes numbered pictures from 0 until the first one missing, or until 100 are found. The
    // numbers must run without a gap: if 3 is missing, 4 and later are not found. With twoDigits
    // the number 7 is written "07".
    auto found = [&](const std::string& prefix, bool twoDigits) {
        std::vector<std::string> paths;
        for (int i = 0; i < 100; ++i) {
            std::string number = std::to_string(i);
            if (twoDigits && number.size() < 2) number = "0" + number;
            std::string path = prefix + number;
            if (!resources.picture(path)) break;
            paths.push_back(std::move(path));
        }
        return paths;
    };
    gameImages = found("Images/gameSamples/sample", false);
    genericPlayersImages = found("Images/Avatars/genericP/genericP", true);
}

// Either source is enough: the flag on the DasController or the answer of the web object. With
// neither present a guest may not play.
bool UIController::guestMayPlay() const {
    if (DasController::Instance && DasController::Instance->GuestsMayPlay) return true;
    GameWeb* web = GameWeb::Instance();
    return web && web->mayPlay();
}

// Asks for a new board through the tickets when the driver has them, else through its own loading.
// Both ways end in driver->pBoard, which the list is filled from.
void UIController::requestBoardData() {
    if (!GScript || !das) return;
    GameController* driver = GScript;
    // The callbacks capture the driver and not this controller, so it is the driver that must
    // still exist when they run.
    if (driver->tickets) {
        driver->tickets->loadBoard(*das, [driver](const pBoardData& b) { driver->pBoard = b; });
        return;
    }
    driver->LoadPBoardData([driver] {
        if (GameWeb* web = GameWeb::Instance()) driver->pBoard = web->pBoard;
    });
}

void UIController::openTableScroll() {
    if (!IsTableScrollActive) toggleTableScroll();
}

void UIController::closeTableScroll() {
    if (IsTableScrollActive) toggleTableScroll();
}

// Opens or closes the list; openTableScroll and closeTableScroll only test the flag and come here.
// Opening on a board without tables does not show an empty list but asks for the board and tries
// again later.
void UIController::toggleTableScroll() {
    const bool opening = !IsTableScrollActive;
    if (opening) {
        // The own table's tab is closed before the invite dialog is tested, so it goes even when
        // that dialog then keeps the list from opening.
        if (IsTabsPanelActive && selectedTab == "MyTable") closeMyTable();
        if (IsDoInviteDialogActive) return;
    }
    // An open list always closes (the board it was filled from may have
    // emptied since); it opens only on a board with tables.
    if (!opening || (GScript && !GScript->pBoard.tables.empty())) {
        engine::GameObject* list = tableScrollObject(engine());
        auto* animator = list ? list->getComponent<engine::Animator>() : nullptr;
        if (animator) {
            // The flag turns only when there is an animator to show the change, so it stays in
            // step with what is on the screen. The routines and the banner below read the new
            // value.
            IsTableScrollActive = !IsTableScrollActive;
            if (IsTableScrollActive) {
                startRoutine(populateTableScroll());
                // Set while opening, so that the next close plays its sound; tableScrollSound
                // clears it again once that is done.
                IsTableScrollClosing = true;
            }
            animator->setBool("open", IsTableScrollActive);
            startRoutine(tableScrollSound());
            writeBannerText(IsTableScrollActive ? Phrase::key("tables_list") : Phrase());
        }
        // Opening and closing both ask for the board, so that a later filling has more recent
        // data.
        requestBoardData();
        return;
    }
    requestBoardData();
    // Each failed try waits one second longer than the one before. After a wait of 10, RETRY is
    // 11, which is over the limit, so the next wait is 1 second and the row starts again.
    float delay = RETRY;
    if (delay > 10) delay = 1;
    RETRY = delay + 1;
    startRoutine(retryTableScroll(delay));
}

// Tries the opening again after the delay. Because toggleTableScroll starts this routine anew on a
// board that is still empty, the tries go on until the list opens or the lobby is left.
engine::Routine UIController::retryTableScroll(float delay) {
    if (!GScript || !GScript->inLobby()) co_return;
    co_await engine::wait(delay);
    // Tested again, because during the wait the player may have left the lobby or opened the list;
    // a toggle would then close it.
    if (GScript && GScript->inLobby() && !IsTableScrollActive) toggleTableScroll();
}

// The list object carries its sounds by position: the first audio source is for opening, the
// second for closing. Both stay silent when the player has sound off.
engine::Routine UIController::tableScrollSound() {
    engine::GameObject* list = tableScrollObject(engine());
    auto sounds =
        list ? list->getComponents<engine::AudioSource>() : std::vector<engine::AudioSource*>{};
    if (IsTableScrollActive) {
        co_await engine::wait(wait1());
        if (!sounds.empty() && das && das->sound) sounds[0]->play();
    } else if (IsTableScrollClosing) {
        co_await engine::wait(0.25);
        if (sounds.size() > 1 && das && das->sound) sounds[1]->play();
        IsTableScrollClosing = false;
    }
}

// Brings the cards in line with the board: a table that has a card keeps it and is written afresh,
// a new table gets a card at the end, and cards of tables that are gone are removed.
// scrollPanel2TableID links card positions to table ids throughout.
engine::Routine UIController::populateTableScroll() {
    engine::GameObject* list = tableScrollObject(engine());
    engine::SnapScrollView* view = scrollView(engine());
    if (GScript && list && view && !GScript->pBoard.tables.empty()) {
        const pBoardData board = GScript->pBoard;
        show(textAt(list, "Players"),
             Phrase::key("connected_users") + " " + std::to_string(board.players.size()));
        show(textAt(list, "Tables"),
             Phrase::key("playing_tables") + " " + std::to_string(board.tables.size()));

        // Entry n gets the id of the table written to card n in this run. Ids that are in
        // scrollPanel2TableID but not here belong to cards to remove.
        std::vector<std::string> seen(MAX_TABLES, "");
        // Forgets earlier presses, so that the buttons of a fresh list answer at once.
        alreadyClickedOnLine.clear();
        alreadyClickedOnLineWatch.clear();
        if (scrollPanel2TableID.size() != static_cast<std::size_t>(MAX_TABLES))
            scrollPanel2TableID.assign(MAX_TABLES, "");
        const NullableString own = das ? das->ddupit : NullableString();
        for (const auto& [key, table] : board.tables) {
            (void)key;
            // An empty id must not get through: it would match the first unused entry of
            // scrollPanel2TableID, as those are empty too.
            if (!lobby::listedTable(table) || !table.id || table.id->empty()) continue;
            std::vector<playerData> players = lobby::seatedPlayers(board, table, own);
            auto at = std::find(scrollPanel2TableID.begin(), scrollPanel2TableID.end(), *table.id);
            int n = -1;
            if (at != scrollPanel2TableID.end()) {
                n = static_cast<int>(at - scrollPanel2TableID.begin());
            } else if (view->panelCount() < static_cast<std::size_t>(MAX_TABLES)) {
                // A new card lands behind the existing ones, so its position is the new count less
                // one. When MAX_TABLES cards exist, n stays -1 and the table gets no card.
                if (!view->addPanel("Prefabs/GameObjectTableElemet")) continue;
                n = static_cast<int>(view->panelCount()) - 1;
                scrollPanel2TableID[n] = *table.id;
            }
            if (n < 0) continue;
            auto cards = view->panels();
            if (n >= static_cast<int>(cards.size())) continue;
            populateTablePrefab(cards[n], table, players, n);
            seen[n] = *table.id;
        }

        // Cards of tables no longer listed go; the others close up, so entry
        // i of scrollPanel2TableID stays the id of card i.
        std::vector<std::string> stale;
        for (const std::string& id : scrollPanel2TableID)
            if (!id.empty() && std::find(seen.begin(), seen.end(), id) == seen.end())
                stale.push_back(id);
        // Each removal moves the later cards forward, so the cards are fetched anew for every id
        // and the right one is found by its "ID" text instead of a remembered position.
        for (const std::string& id : stale) {
            auto cards = view->panels();
            for (std::size_t i = 0; i < cards.size(); ++i) {
                engine::Text* t = cardText(cards[i], "ID");
                if (t && t->text == id) {
                    view->removePanel(i);
                    break;
                }
            }
            auto at = std::find(scrollPanel2TableID.begin(), scrollPanel2TableID.end(), id);
            if (at != scrollPanel2TableID.end()) {
                // Taking the entry out and adding an empty one at the end keeps the length at
                // MAX_TABLES. Without B, the entries A, B, C, "" become A, C, "", "".
                scrollPanel2TableID.erase(at);
                scrollPanel2TableID.push_back("");
            }
        }
        // The number of cards may have changed, so the current page is shown again, which brings
        // it back into range and renews the arrows.
        showTablePage(tablePage());
    }
    co_await engine::wait(wait0());
}

// Writes one table to its card. The card may have shown other data before, so whatever depends on
// the table is set or cleared here, not only added.
void UIController::populateTablePrefab(engine::GameObject* Table, const tableData& table,
                                       const std::vector<playerData>& players, int n) {
    if (!Table) return;
    // 1. The team colours.
    // Those the table's seats are drawn with once one sits there, the same
    // at every filling of the list.
    const std::string team1 = text(table.team1), team2 = text(table.team2);
    const auto [c1, c2] = teamColoursOf(team1, team2);

    // 2. The buttons.
    const std::string id = text(table.id), name = text(table.name);
    const bool open = table.state == std::string("open");
    const bool closed = table.state == std::string("closed");
    const bool isPublic = table.perms.publica;
    // Hides the button before returning it. Play and Watch are shown again below only when their
    // conditions hold.
    auto button = [&](const char* buttonName) -> engine::Button* {
        auto* o = Table->findDeep(buttonName);
        if (o) o->setActive(false);
        return o ? o->getComponent<engine::Button>() : nullptr;
    };
    if (auto* play = button("ButtonPlay")) {
        alreadyClickedOnLine[id] = false;
        // A card is filled many times; without this a press would run the listeners of each
        // earlier filling as well.
        play->onClick.removeAllListeners();
        // Whether a press leads to the table or to the guest warning is settled now, when the card
        // is filled, not when the button is pressed.
        const bool guest = DasController::Instance && DasController::Instance->Guest;
        if (guest && !guestMayPlay())
            play->onClick.addListener([this] { toggleGuestWarning(); });
        else
            play->onClick.addListener([this, table, players] { toggleOnLine(table, players); });
        // A public table offers Play while open and Watch while closed, so a card shows at most
        // one of the two. A private table shows neither.
        play->gameObject().setActive(isPublic && open);
    }
    if (auto* watch = button("ButtonWatch")) {
        alreadyClickedOnLineWatch[id] = false;
        watch->onClick.removeAllListeners();
        watch->onClick.addListener([this, id, name] { toggleOnLineWatch(id, name); });
        watch->gameObject().setActive(isPublic && closed);
    }
    button("ButtonContend");

    // 3. The seats.
    for (std::size_t i = 0; i < players.size() && i < 4; ++i)
        putPlayerInTable(Table, table, players[i], static_cast<int>(i) + 1,
                         static_cast<int>(players.size()), players[i].team == team1 ? c1 : c2);
    // Clears the seats nobody sits in, from the fourth down: with three players only seat 4, with
    // none all four. A reused card would otherwise keep showing players who have left.
    for (int i = 4; i > static_cast<int>(players.size()); --i) {
        const std::string label = "playerPLabel" + std::to_string(i);
        engine::GameObject* seat = Table->findDeep(label);
        if (!seat) continue;
        if (auto* avatar = seat->findDeep("Avatar playerP")) avatar->setActive(false);
        if (auto* t = cardText(seat, "Avatar Text playerP")) t->text = "";
        if (auto* halo = cardImage(seat, "Halo playerP")) halo->setEnabled(false);
    }

    // 4. The pictures.
    if (auto* image = cardImage(Table, "ImageTableElement"); image && !gameImages.empty())
        image->setSprite(gameImages[static_cast<std::size_t>(n) % gameImages.size()]);
    if (auto* image = cardImage(Table, "ImagePrivatePublic"))
        image->setSprite(isPublic ? "ColorfulButtons/Lock-Unlock-Icon-PNG-Graphic-Cave1"
                                  : "ColorfulButtons/Lock-Icon-PNG-Graphic-Cave");
    if (auto* image = cardImage(Table, "ImageRules"))
        image->setSprite("Images/fl/" + text(table.rules));

    // 5. The texts.
    auto set = [&](std::string_view textName, const std::string& value) {
        if (auto* t = cardText(Table, textName)) t->text = value;
    };
    auto say = [&](std::string_view textName, Phrase phrase) {
        if (auto* t = cardText(Table, textName)) show(t, std::move(phrase));
    };
    auto coloured = [&](std::string_view textName, Phrase phrase, engine::Color c) {
        if (auto* t = cardText(Table, textName)) {
            show(t, std::move(phrase));
            t->color = c;
        }
    };
    set("ID", id);
    // Cards count from 0 but read from 1, so card 0 starts with "1. ".
    say("TextTableName",
        Phrase(std::to_string(n + 1) + ". ") + Phrase::key("notification_table") + " " + name);
    // Any state other than "closed" reads as waiting.
    say("TextTableStatus",
        Phrase::key(closed ? "sbrdmenubar_status_playing" : "sbrdmenubar_status_waiting"));
    say("TextPrivatePublicLegend",
        Phrase::key(isPublic ? "table_permissions2" : "table_permissions1"));
    say("TextRulesLegend",
        Phrase(text(table.maxpoints) + " ") + Phrase::key("statistics_player_points_abbr"));
    set("TextEntryBetLegend", ui::formatMoney(ui::shownAmount(text(table.entry_bet)).value_or(0)));
    coloured("TextTeam1", Phrase::name(team1), c1);
    coloured("TextTeam2", Phrase::name(team2), c2);
    coloured("TextPointsTeam1", Phrase(text(table.points1)), c1);
    coloured("TextPointsTeam2", Phrase(text(table.points2)), c2);
    set("TextRoundsCount", text(table.rounds_played));
    set("TextGamesCount", text(table.games_played));
    set("TextWatchersCount", text(table.watchers));
    set("TextContendersCount", text(table.contenders));
    set("TextElapsed",
        closed ? lobby::calculateElapsedTime(lobby::splitAtCommas(text(table.time_elapsed))) : "");
    say("TextRoundsLegend", Phrase::key("statistics_rounds"));
    say("TextGamesLegend", Phrase::key("tscore_leyend"));
    say("TextWatchersLegend", Phrase::key("statistics_watchers"));
    say("TextContendersLegend", Phrase::key("statistics_contenders"));
    say("TextButtonPlayLegend", Phrase::key("start"));
    say("TextButtonWatchLegend", Phrase::key("watch"));
    say("TextButtonContendLegend", Phrase::key("contend"));
}

void UIController::putPlayerInTable(engine::GameObject* Table, const tableData& table,
                                    const playerData& player, int I, int N, engine::Color color) {
    (void)table;
    (void)N;
    if (I < 1 || I > 4 || !Table) return;
    engine::GameObject* seat = Table->findDeep("playerPLabel" + std::to_string(I));
    engine::GameObject* avatar = seat ? seat->findDeep("Avatar playerP") : nullptr;
    if (!avatar) return;
    avatar->setActive(true);
    // The player's generic avatar until the player's own picture is here.
    if (auto* picture = cardImage(avatar, "Picture playerP")) getPlayerTexture(*picture, player);
    if (auto* t = cardText(seat, "Avatar Text playerP")) {
        show(t, Phrase::name(text(player.name)));
        t->color = color;
    }
    if (auto* halo = cardImage(avatar, "Halo playerP")) halo->setEnabled(false);
}

// Gives two positions in color_names for a table's teams. A team whose name is a known colour gets
// that colour; for the others one is drawn, and drawn again while both look alike.
std::pair<int, int> UIController::twoRandomColors(const NullableString& color1,
                                                  const NullableString& color2) {
    if (color_names.empty()) return {0, 0};  // before the scene's start
    const std::string language = das && das->language ? *das->language : std::string("en");
    // A language without its own list of colours uses the English one.
    auto it = TeamColorsTranslation.find(language);
    if (it == TeamColorsTranslation.end()) it = TeamColorsTranslation.find("en");
    const auto keys = ui::teamColourKeys();
    // The position in color_names of the k-th colour of the language (its
    // English name when the translation is not a colour name).
    auto indexOf = [&](std::size_t k) {
        if (it != TeamColorsTranslation.end() && k < it->second.size()) {
            auto at = std::find(color_names.begin(), color_names.end(), it->second[k]);
            if (at != color_names.end()) return static_cast<int>(at - color_names.begin());
        }
        auto at =
            std::find(color_names.begin(), color_names.end(), std::string(keys[k % keys.size()]));
        return at != color_names.end() ? static_cast<int>(at - color_names.begin()) : 0;
    };
    // A missing name and one that is no known colour are treated alike: the colour counts as not
    // given and is drawn.
    auto given = [&](const NullableString& c) -> std::optional<int> {
        if (!c) return std::nullopt;
        auto at = std::find(color_names.begin(), color_names.end(), *c);
        if (at == color_names.end()) return std::nullopt;
        return static_cast<int>(at - color_names.begin());
    };
    const std::size_t length = keys.size();
    // One less than the number of colours, so that k + 1 below is still a valid position. With 8
    // colours, draw gives 1 to 7 and the remainder by 7 makes that 0 to 6, so k + 1 is at most 7.
    // There must be at least two colours, or the remainder would divide by zero.
    const std::size_t m = length - 1;
    // A generator of its own: the game's (the deal) is left as it was.
    static std::minstd_rand generator{std::random_device{}()};
    auto draw = [&] {
        std::uniform_real_distribution<float> range(1.0f, static_cast<float>(length));
        return static_cast<std::size_t>(range(generator)) % m;
    };
    const std::size_t k = draw();
    const std::optional<int> g1 = given(color1), g2 = given(color2);
    int first = g1 ? *g1 : indexOf(k);
    int second = g2 ? *g2 : indexOf(k + 1);
    // Compares what is seen, not the positions, since two names can stand for the same red, green
    // and blue.
    auto same = [&] {
        const engine::Color a = TeamColors[color_names[first]], b = TeamColors[color_names[second]];
        return a.r == b.r && a.g == b.g && a.b == b.b;
    };
    // Both given and alike cannot be helped; otherwise draw until they differ.
    for (int tries = 0; same() && !(g1 && g2) && tries < 1000; ++tries) {
        // Only a colour that was not given is drawn again; a team's own colour stays.
        if (!g1) first = indexOf(draw());
        if (!g2) second = indexOf(draw());
    }
    return {first, second};
}

// --- the card buttons ------------------------------------------------------------

void UIController::toggleOnLine(const tableData& table, const std::vector<playerData>& players) {
    const std::string id = text(table.id);
    // A press on a table already marked does not join again; it only starts the routine that lifts
    // the mark after ten seconds. Filling the list lifts it too.
    if (alreadyClickedOnLine[id]) {
        startRoutine(resetClick("online", id));
        return;
    }
    alreadyClickedOnLine[id] = true;
    if (!das || !GScript) return;

    // A bet that cannot be read counts as 0, and then the balance is not tested.
    const int bet = lobby::integerText(table.entry_bet, 0);
    if (bet > 0 && das->coins_balance < bet) {
        showNotificationDialog(
            true, T("signin_error7"),
            T("statistics_coins_balance") + ": " + ui::formatMoney(das->coins_balance),
            T("picture_ok"));
        return;
    }
    const lobby::PlayChoice choice = lobby::playChoice(table, players);
    if (!choice.ask) {
        // The previous values are put aside before the new table's overwrite them; the other order
        // would lose them.
        das->oldTeam = das->team;
        das->oldTable = das->table;
        das->oldRules = das->rules;
        das->table = table.name;
        das->utidt = table.id;
        das->team = choice.team;
        das->otherteam = choice.otherTeam;
        das->entry_bet = bet;
        das->privategame = false;
        das->seat = 0;
        GScript->startRoutine(GScript->toggleConnectDialog(TableMode::Online));
        return;
    }
    // A colour name reads in the player's language; the server gets it as sent.
    auto shownTeam = [this](const std::string& team) -> NullableString {
        // An empty team gives no answer text here and no callback in answer, so a choice with one
        // team shows one answer that does something.
        if (team.empty()) return std::nullopt;
        return Lang ? localName(team, *Lang) : team;
    };
    auto answer = [this, table](const std::string& team) -> Callback {
        if (team.empty()) return {};
        // The answer comes after toggleOnLine has returned, so the callback carries copies of the
        // team and the table.
        return [this, team, table] { chooseTeam(team, table); };
    };
    showNotificationDialog(true, T("choose_team"), T("choose_team_message"),
                           shownTeam(choice.first), shownTeam(choice.second), answer(choice.first),
                           answer(choice.second));
}

// Runs when a team was picked in the dialog and joins the table as toggleOnLine does when there is
// nothing to ask.
void UIController::chooseTeam(const std::string& team, const tableData& table) {
    if (!das || !GScript) return;
    showNotificationDialog(false);
    das->oldTeam = das->team;
    das->oldTable = das->table;
    das->oldRules = das->rules;
    das->table = table.name;
    das->utidt = table.id;
    das->team = team;
    // The other team is whichever of the table's two was not chosen: for Red at a Red and Blue
    // table it is Blue.
    das->otherteam = team == text(table.team1) ? table.team2 : table.team1;
    das->entry_bet = lobby::integerText(table.entry_bet, 0);
    das->privategame = false;
    das->seat = 0;
    GScript->startRoutine(GScript->toggleConnectDialog(TableMode::Online));
}

// Starts watching a table. The id and the name are enough, as a watcher takes no seat and picks no
// team.
void UIController::toggleOnLineWatch(const std::string& utidt, const std::string& name) {
    if (alreadyClickedOnLineWatch[utidt]) {
        startRoutine(resetClick("watch", utidt));
        return;
    }
    alreadyClickedOnLineWatch[utidt] = true;
    if (!das || !GScript) return;
    das->oldTeam = das->team;
    das->oldTable = das->table;
    das->table = name;
    das->utidt = utidt;
    das->privategame = false;
    GScript->toggleMode(TableMode::Watch);
}

// The texts are taken by value because the routine lives on for ten seconds after its caller
// returned; references would point to strings that are gone.
engine::Routine UIController::resetClick(std::string type, std::string utidt) {
    co_await engine::wait(10);
    if (type == "online")
        alreadyClickedOnLine[utidt] = false;
    else if (type == "watch")
        alreadyClickedOnLineWatch[utidt] = false;
}

void UIController::toggleGuestWarning() {
    showNotificationDialog(true, T("guest_title"), T("guest_notallowed"), T("guest_answer1"));
}

// --- paging ---------------------------------------------------------------------

int UIController::tablePage() const {
    auto* view = scrollView(engine());
    return view ? view->currentPage() : 0;
}

// Shows the cards around the given one and hides the rest. Any number may be passed, as it is
// brought into range first, so callers can add a step without testing the ends.
void UIController::showTablePage(int centre) {
    engine::SnapScrollView* view = scrollView(engine());
    if (!view) return;
    // The view's page is the card in the middle; the window lays the others
    // out beside it, and only its neighbours are shown.
    auto cards = view->panels();
    const int count = static_cast<int>(cards.size());
    const int side = kCardsPerPage / 2;
    // Keeps a full set of neighbours on both sides of the middle card. With six cards and one
    // neighbour a side the middle runs from 1 to 4; with too few cards for that it is always 0.
    const int lowest = count > 2 * side ? side : 0;
    const int highest = count > 2 * side ? count - 1 - side : 0;
    centre = std::clamp(centre, lowest, highest);
    view->goToPage(centre);
    // Fewer cards than a page holds stand in the middle, not from the centre on.
    view->centreShift = count > 0 && count <= 2 * side ? (count - 1) / 2.0f - centre : 0;
    for (int i = 0; i < count; ++i) cards[i]->setActive(std::abs(i - centre) <= side);
    auto arrow = [&](const char* name, bool shown) {
        if (auto* o = tableScrollObject(engine()))
            if (auto* a = o->find(name)) a->setActive(shown);
    };
    // An arrow shows only while there are cards hidden on its side. With six cards and one
    // neighbour a side, page 1 has no "Previous", and page 4 has no "Next".
    arrow("Previous", centre - side > 0);
    arrow("Next", centre + side < count - 1);
}

// Turns keys, wheel and drags into page steps. It reads what was pressed in this frame, so it has
// to run once per frame; it does nothing while a notification dialog is up.
void UIController::pageTableScroll() {
    engine::GameObject* list = tableScrollObject(engine());
    auto* rt = list ? list->getComponent<engine::RectTransform>() : nullptr;
    if (!rt || IsNotificationDialogActive) return;
    const engine::InputState& in = engine().inputState();
    const engine::Rect box = rt->screenRect(engine().backend().screenSize());
    auto inside = [&](engine::Vec2 p) {
        return p.x >= box.x && p.x <= box.x + box.width && p.y >= box.y &&
               p.y <= box.y + box.height;
    };
    int step = 0;
    // The steps add up, so both arrow keys pressed in the same frame cancel out.
    if (in.keyPressed(engine::Key::Right)) step += 1;
    if (in.keyPressed(engine::Key::Left)) step -= 1;
    if (in.wheelDelta != 0 && inside(in.pointerPosition)) step += in.wheelDelta < 0 ? 1 : -1;
    // A drag counts only when it starts on the list, but it may end anywhere.
    if (in.pointerPressedThisFrame && inside(in.pointerPosition)) dragFrom_ = in.pointerPosition.x;
    if (in.pointerReleasedThisFrame && dragFrom_) {
        const float moved = in.pointerPosition.x - *dragFrom_;
        // A drag to the left brings the next cards, as a finger would.
        constexpr float kDragPixels = 60;
        // A press at 400 released at 330 moved by -70 and steps forward. Less than 60 pixels
        // either way is taken as a click and does not page.
        if (moved <= -kDragPixels) step += 1;
        if (moved >= kDragPixels) step -= 1;
        // Forgotten at every release, so the next drag needs its own press on the list.
        dragFrom_.reset();
    }
    if (step != 0) showTablePage(tablePage() + step);
}

}  // namespace domino
