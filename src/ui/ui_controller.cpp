// The table interface's start-up: holders, colour tables, the objects it
// finds by path and tag, the buttons it wires, and the reset to the initial
// state.
#include "ui/ui_controller.h"

#include "presentation/text_backing.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "table/game_controller.h"
#include "ui/player_label_controller.h"

namespace domino {

// The header holds unique_ptrs to types it only forward-declares (ClientConfig, Rule), so the
// constructor and destructor have to be defined here, where those types can be complete.
// Defaulting them in the header would break files that include it alone.
UIController::UIController() = default;
UIController::~UIController() = default;

// Until start() has set Lang, every key gives the same missing-text string, so callers need no
// check of their own.
std::string UIController::T(std::string_view key) const {
    return Lang ? Lang->Translate(key) : std::string(LangController::missingTextString);
}

engine::Text* UIController::firstText(engine::GameObject* o) {
    return o ? o->getComponentInChildren<engine::Text>(true) : nullptr;
}

// An empty path means `root` itself. The text must sit on the object the path leads to; unlike
// firstText(), children are not searched. Nullptr comes back when the root, the object or its text
// is absent.
engine::Text* UIController::textAt(engine::GameObject* root, std::string_view relativePath) {
    if (!root) return nullptr;
    engine::GameObject* o = relativePath.empty() ? root : root->find(relativePath);
    return o ? o->getComponent<engine::Text>() : nullptr;
}

// The phrase is kept inside a closure rather than turned into a string once, so remakeTexts() can
// run it again after the dictionary has changed. The closure holds the dictionary pointer and not
// `this`.
void UIController::show(engine::Text* text, Phrase phrase) const {
    if (!text) return;
    // Without a dictionary there is nothing to make the phrase from, so a fixed string is written
    // and no closure is stored.
    if (!Lang) {
        text->text = std::string(LangController::missingTextString);
        return;
    }
    text->setMade([phrase = std::move(phrase), lang = Lang] { return phrase.in(*lang); });
}

Phrase UIController::nameOf(const std::string& player) const {
    return playerName(player, das && das->player ? std::string_view(*das->player) : "");
}

// Each object is asked for its own texts only, since the outer loop reaches children as objects in
// their own right.
void UIController::remakeTexts() {
    for (engine::GameObject* o : engine().allObjects())
        for (engine::Text* t : o->getComponents<engine::Text>()) t->rebuild();
}

// A path that leads to no text is passed over silently. The value is written as plain text, so for
// wording that must follow a language switch use show() instead.
void UIController::setText(engine::GameObject* root, std::string_view relativePath,
                           const std::string& value) {
    if (auto* t = textAt(root, relativePath)) t->text = value;
}

void UIController::saveProfile() {
    if (!DasController::Instance) return;
    // A profile that cannot be written is reported; the change on screen stands.
    try {
        DasController::Instance->saveProfile();
    } catch (const std::exception& e) {
        engine::logError(std::string("Exception: ") + e.what());
    }
}

// The pointer is borrowed: the driver's holder keeps ownership and may have nothing in it yet, so
// callers test the result each time.
GameControl* UIController::game() const {
    return GScript ? GScript->wholeG.get() : nullptr;
}
RoundControl* UIController::round() const {
    return GScript ? GScript->G.get() : nullptr;
}

double UIController::wait1() const {
    return GScript ? GScript->WAIT1 : 0.5;
}
double UIController::wait0() const {
    return GScript ? GScript->WAIT0 : 0.0;
}

// Each language's names are stored in the order of ui::teamColourKeys(), so an index found in one
// language's list names the same colour in another's. Without a dictionary the keys themselves
// stand in for the names.
void UIController::LoadAllTeamColorsTranslations() {
    TeamColorsTranslation.clear();
    for (std::string_view language : kLanguages) {
        std::vector<std::string> names;
        for (std::string_view key : ui::teamColourKeys())
            names.push_back(Lang ? Lang->Find(key, language) : std::string(key));
        TeamColorsTranslation[std::string(language)] = std::move(names);
    }
}

// The pair is always computed in the game's own order, so a team keeps its colour whichever way
// round a caller thinks of the two. With fewer than two teams, or a name that is neither of them,
// the other side is passed as "": index 0 takes the first colour of the pair, any other index the
// second.
engine::Color UIController::teamColorOf(const std::string& team, int teamIndex) const {
    if (const GameControl* g = game(); g && g->teams.size() >= 2) {
        const auto colours = ui::teamPairColours(g->teams[0], g->teams[1]);
        if (team == g->teams[0]) return toColor(colours.first);
        if (team == g->teams[1]) return toColor(colours.second);
    }
    return toColor(teamIndex == 0 ? ui::teamPairColours(team, "").first
                                  : ui::teamPairColours("", team).second);
}

std::pair<engine::Color, engine::Color> UIController::teamColoursOf(
    const std::string& team, const std::string& other) const {
    // Both names must match the game's teams; one match is not enough. For a game of teams A and
    // B, a call with (B, A) computes the colours for (A, B) and returns them swapped, so A looks
    // the same as in a call with (A, B).
    if (const GameControl* g = game(); g && g->teams.size() >= 2) {
        const auto colours = ui::teamPairColours(g->teams[0], g->teams[1]);
        if (team == g->teams[0] && other == g->teams[1])
            return {toColor(colours.first), toColor(colours.second)};
        if (team == g->teams[1] && other == g->teams[0])
            return {toColor(colours.second), toColor(colours.first)};
    }
    const auto colours = ui::teamPairColours(team, other);
    return {toColor(colours.first), toColor(colours.second)};
}

// The order matters: the holders come first because the later steps read `das`, `Lang` and
// `GScript`, the objects are found before they are wired or hidden, and reset() comes last because
// it works on all of these.
void UIController::start() {
    // 1. Holders and the round driver.
    DasController& holder = DasController::ensureInstance();
    das = &holder.das;
    Lang = &LangController::Instance();
    // With no object tagged "GameController" GScript stays null, which game(), round(), the waits
    // and update() all allow for.
    if (auto* driver = engine().findWithTag("GameController"))
        GScript = driver->getComponent<GameController>();

    // 2. The rank bar's memory, the card slots and the colour tables.
    oldDas = std::make_unique<ClientConfig>(*das);
    scrollPanel2TableID.assign(MAX_TABLES, "");
    loadTableListPictures();
    LoadAllTeamColorsTranslations();
    TeamColors.clear();
    color_names.clear();
    // TeamColors is a map and sorts by name, so color_names is filled alongside it to keep the
    // table's order for lookups by index.
    for (const auto& entry : ui::teamColours()) {
        TeamColors.emplace(std::string(entry.name), toColor(entry.colour));
        color_names.emplace_back(entry.name);
    }

    // 3. and 4. The objects and the buttons.
    findObjects();
    wireButtons();
    showUnavailable();
    populateRewardsPrefab();
    populateProfilePrefab();
    // The guard captures `this`, so onDestroy() has to take it away again.
    engine().setQuitGuard([this] { return allowWindowClose(); });

    // 5. Every halo off, every label hidden.
    for (int seat = 0; seat < 4; ++seat) {
        setHaloPlayer(seat, false, "green");
        if (AvatarLabel[seat]) AvatarLabel[seat]->setActive(false);
        if (Avatar[seat]) Avatar[seat]->setActive(false);
    }

    // 6. The initial state.
    reset();
}

// An object that is not in the scene leaves its member null. wire() and the other users of these
// members have to cope with that.
void UIController::findObjects() {
    auto& e = engine();
    GameButton = e.findWithTag("GameButton");
    LeftArrow = e.findWithTag("LeftArrow");
    RightArrow = e.findWithTag("RightArrow");
    NotificationPanel = e.find("/Canvas/NotificationDialog");
    NotificationButton1 = e.find("/Canvas/NotificationDialog/Answer1");
    NotificationButton2 = e.find("/Canvas/NotificationDialog/Answer2");
    TabsPanel = e.find("/Canvas/TabsPanel");
    ActualTable = e.find("/ClassicRoundTable1");
    TableMat = e.find("/ClassicRoundTable1/TableMat");
    SettingsMenu = e.findWithTag("Settings");
    if (auto* rules = e.find("/Canvas/RankBar/Rules Button"))
        RulesDropDown = rules->getComponent<engine::Dropdown>();
    // The button's "Label" and "Flag" show the rule set in force, written when
    // it is applied; refilling the list must not put an option's text there.
    if (RulesDropDown) {
        RulesDropDown->captionText = nullptr;
        RulesDropDown->captionImage = nullptr;
    }
    if (auto* halo = e.find("/Canvas/GameButton/Avatar/Halo"))
        gameButtonHalo = halo->getComponent<engine::Image>();

    auto bar = [&](const char* name) { return e.find(std::string("/Canvas/RankBar/") + name); };
    rkAvatarButton = bar("Avatar Button");
    rkRulesButton = bar("Rules Button");
    rkScoreButton = bar("Score Button");
    rkAchievementButton = bar("Achievement Button");
    rkWalletButton = bar("Wallet Button");
    rkExperienceButton = bar("Experience Button");
    rkSettingsButton = bar("SettingsButton");
    rkWatchersButton = bar("Watchers Button");
    rkTablesButton = bar("Tables Button");
    rkMyTableButton = bar("MyTable Button");
    rkInvitationButton = bar("Invitation Button");
    rkSoloButton = bar("Solo Button");
    rkLobbyButton = bar("Lobby Button");

    // The seat names are parts of tags and paths. For seat 1, "eP", the label has the tag "eP
    // Label", the picture is "Picture eP" below it, and the halo is at "/Canvas/ePLabel/Avatar
    // eP/Halo eP". The default names serve while the driver has no game yet, and the limit of 4
    // matches the per-seat arrays.
    const auto& seats = game() ? game()->default_players : defaultSeatNames();
    for (std::size_t i = 0; i < seats.size() && i < 4; ++i) {
        const std::string& seat = seats[i];
        AvatarLabel[i] = e.findWithTag(seat + " Label");
        engine::GameObject* label = AvatarLabel[i];
        Avatar[i] = label ? label->findDeep("Picture " + seat) : nullptr;
        HaloImages[i] = nullptr;
        if (auto* halo = e.find("/Canvas/" + seat + "Label/Avatar " + seat + "/Halo " + seat))
            HaloImages[i] = halo->getComponent<engine::Image>();
        AvatarText[i] = nullptr;
        if (label)
            if (auto* text = label->findDeep("Avatar Text " + seat))
                AvatarText[i] = text->getComponent<engine::Text>();
    }
}

// A missing object, or one without a Button, is skipped. The action is added to the button's
// listeners and replaces none, so wiring the same button twice would run its action twice per
// press.
void UIController::wire(engine::GameObject* object, Callback action) {
    if (!object) return;
    if (auto* button = object->getComponent<engine::Button>())
        button->onClick.addListener([action = std::move(action)] { action(); });
}

// The path is looked up once, at the time of wiring.
void UIController::wire(std::string_view path, Callback action) {
    wire(engine().find(path), std::move(action));
}

// Must run after findObjects(), because the members are passed by value here: one still null at
// this point gets no listener later.
void UIController::wireButtons() {
    auto& e = engine();
    wire(GameButton, [this] { GameButtonBehaviour(); });
    // A piece that fits both ends waits for the player to pick one.
    wire(LeftArrow, [this] {
        // The driver is tested when the arrow is pressed, not when it is wired.
        if (GScript) GScript->playLeft("local");
    });
    wire(RightArrow, [this] {
        if (GScript) GScript->playRight("local");
    });
    wire(e.findWithTag("Settings Button"), [this] { toggleSettings(); });
    wire(rkAvatarButton, [this] { toggleTabsPanelProfile(); });
    wire(rkScoreButton, [this] { toggleScore(); });
    if (RulesDropDown) {
        // The index handed over is ignored; changeGameRules() gets the drop-down itself.
        RulesDropDown->onValueChanged.addListener([this](int) { changeGameRules(RulesDropDown); });
        // One menu at a time: the list of rule sets closes the settings.
        RulesDropDown->onOpened.addListener([this] { showSettings(false); });
    }
    wire(rkTablesButton, [this] { toggleTableScroll(); });
    wire(rkMyTableButton, [this] { toggleMyTable(); });
    wire(rkInvitationButton, [this] { toggleInvitation(); });
    wire(rkSoloButton, [this] { toggleSoloMode(); });
    wire(rkLobbyButton, [this] { toggleLobbyMode(); });
    wire(rkWalletButton, [this] { toggleRewards(); });
    wire("/Canvas/TableScroll/Close", [this] { toggleTableScroll(); });
    // The page asked for can lie before the first or after the last one; showTablePage() clamps
    // it.
    wire("/Canvas/TableScroll/Previous", [this] { showTablePage(tablePage() - 1); });
    wire("/Canvas/TableScroll/Next", [this] { showTablePage(tablePage() + 1); });
    wire(TabsPanel, [this] { toggleTabsPanelSelected(); });
    wire(e.findWithTag("Music Button"), [this] { toggleMusic(); });
    wire(e.findWithTag("Color Button"), [this] { toggleColor(); });
    wire(e.findWithTag("Sound Button"), [this] { toggleSound(); });
    wire(e.findWithTag("Language Button"), [this] { toggleLanguage(); });
    wire("/Canvas/RankBar/SettingsButton/Settings/InviteButton", [this] {
        showSettings(false);
        toggleDoInviteDialog();
    });
    // The invite dialogs and the seat statistics belong to online tables:
    // their buttons are wired by the online work.
}

// Without a profile the language is "en" and both sound and music are on. setLanguage() is a
// routine, so it is started through startRoutine() and not simply called.
void UIController::reset() {
    startRoutine(setLanguage(das && das->language ? *das->language : std::string("en")));
    setSound(das ? das->sound : true);
    setMusic(das ? das->music : true);
    resetWallet();
    if (GameButton) GameButton->setActive(false);
    HideArrows();
    IsTabsPanelActive = true;
    closeScore();
    showNotificationDialog(false);
    setRankBar("lobby");
    setRules();
    setLED("offline");
}

void UIController::onDestroy() {
    // An empty guard replaces the one from start(), which would otherwise call into a destroyed
    // object.
    engine().setQuitGuard({});
}

void UIController::update() {
    // A window made narrower or wider lays the rank bar out again.
    if (rankBarFittedWidth_ >= 0 && engine().backend().screenSize().x != rankBarFittedWidth_)
        fitRankBar();
    if (IsTableScrollActive) pageTableScroll();
    // The two steps above also apply in the lobby; everything below needs a round and stops here
    // without one.
    if (!GScript || GScript->inLobby() || !round()) return;
    updateRankBar("Watchers");
    updateRankBar("Avatar");
    updateRankBar("Settings");
    if (GScript->Continue || round()->Winner != -1 || GScript->EndOfGame) updateWallet(false);
}

// Mirrors the conditions in update(): the wallet moves only when the driver's Continue is set, the
// round has a winner (not -1) or the game has ended. Then 0 keeps the frames coming until
// walletShown() is true. A change to the wallet's condition in update() has to be made here as
// well, or the count could stall.
double UIController::restsUntil() const {
    if (!GScript || GScript->inLobby() || !round()) return kRestsForever;
    if (!(GScript->Continue || round()->Winner != -1 || GScript->EndOfGame)) return kRestsForever;
    return walletShown() ? kRestsForever : 0;
}

// The strings are the names scene descriptions use for these types, so renaming one means changing
// the scenes too. The static flag turns repeated calls into no-ops.
void registerInterfaceBehaviours() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::registerComponentType<UIController>("UIController");
    engine::registerComponentType<TabsPanelController>("TabsPanelController");
    engine::registerComponentType<TextBacking>("TextBacking");
    engine::registerComponentType<PlayerLabelController>("PlayerLabelController");
}

}  // namespace domino
