#pragma once
// The table scene's interface: the behaviour on the object tagged "UI Canvas".
//
// One class, members defined by concern:
//   ui_controller.cpp      start-up, reset, finding the objects, wiring the buttons
//   ui_settings.cpp        settings menu, language, sound, music, mat colour, rules, light
//   ui_notifications.cpp   the one notification dialog
//   ui_game_button.cpp     game button, arrows, banner, tabs panel, table per mode
//   rank_bar.cpp           rank bar entries, wallet, score entry, lobby/solo buttons
//   seat_labels.cpp        seat labels, halos, bottom bar
//   presentation/score_panels.cpp  the score tabs
//
// The round driver (GameController) and the online flow call these members;
// what needs a server connection is marked where it is left for later.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/image.h"
#include "platform/nullable.h"
#include "profile/phrase.h"
#include "ui/ui_palette.h"

namespace domino {

class GameController;
class LangController;
struct Rule;
struct tableData;
struct playerData;
struct pBoardData;
namespace ui {
struct InvitationLink;
}
struct ClientConfig;
struct GameControl;
struct RoundControl;

// An interface colour as the engine draws it.
inline engine::Color toColor(ui::Rgba c) {
    return engine::Color::rgba8(c.r, c.g, c.b, c.a);
}

class UIController : public engine::Behaviour {
  public:
    using Callback = std::function<void()>;

    UIController();
    ~UIController() override;

    std::string_view typeName() const override { return "UIController"; }
    void start() override;
    void update() override;
    // The rank bar is rewritten every frame with the same texts; only the
    // wallet's count toward the balance moves.
    double restsUntil() const override;
    void onDestroy() override;

    // --- holders and the round driver (taken at start) ---
    ClientConfig* das = nullptr;
    LangController* Lang = nullptr;
    GameController* GScript = nullptr;
    // The last values the rank bar has seen (language, sound, wallets, ...).
    std::unique_ptr<ClientConfig> oldDas;
    // The wallet shows the balance of the mode in force and has saved it.
    bool walletShown() const;

    // --- colour tables ---
    // Colour name -> colour, filled in the order of ui::teamColours().
    std::map<std::string, engine::Color> TeamColors;
    std::vector<std::string> color_names;
    // Language -> the nine team colour names in that language.
    std::map<std::string, std::vector<std::string>> TeamColorsTranslation;
    void LoadAllTeamColorsTranslations();
    // The colour a team is drawn in (ui::teamPairColours). A team of the
    // game in force takes its colour beside the game's other team; any other
    // name is taken as team `teamIndex` of a table whose other team has no
    // colour name.
    engine::Color teamColorOf(const std::string& team, int teamIndex) const;
    // The colours of `team` and `other`, the two teams of one table: in the
    // game's order when they are the game's teams, else as team 1 and 2.
    std::pair<engine::Color, engine::Color> teamColoursOf(const std::string& team,
                                                          const std::string& other) const;

    // --- objects found at start ---
    engine::GameObject* GameButton = nullptr;
    engine::GameObject* LeftArrow = nullptr;
    engine::GameObject* RightArrow = nullptr;
    engine::GameObject* NotificationPanel = nullptr;
    engine::GameObject* NotificationButton1 = nullptr;
    engine::GameObject* NotificationButton2 = nullptr;
    engine::GameObject* TabsPanel = nullptr;
    engine::GameObject* ActualTable = nullptr;
    engine::GameObject* TableMat = nullptr;
    engine::GameObject* SettingsMenu = nullptr;  // the object tagged "Settings"
    engine::Dropdown* RulesDropDown = nullptr;
    engine::Image* gameButtonHalo = nullptr;

    engine::GameObject* rkAvatarButton = nullptr;
    engine::GameObject* rkRulesButton = nullptr;
    engine::GameObject* rkScoreButton = nullptr;
    engine::GameObject* rkAchievementButton = nullptr;
    engine::GameObject* rkWalletButton = nullptr;
    engine::GameObject* rkExperienceButton = nullptr;
    engine::GameObject* rkSettingsButton = nullptr;
    engine::GameObject* rkWatchersButton = nullptr;
    engine::GameObject* rkTablesButton = nullptr;
    engine::GameObject* rkMyTableButton = nullptr;
    engine::GameObject* rkInvitationButton = nullptr;
    engine::GameObject* rkSoloButton = nullptr;
    engine::GameObject* rkLobbyButton = nullptr;

    // Per seat (0 localP, 1 eP, 2 nP, 3 wP).
    std::array<engine::GameObject*, 4> AvatarLabel{};
    std::array<engine::GameObject*, 4> Avatar{};
    std::array<engine::Image*, 4> HaloImages{};
    std::array<engine::Text*, 4> AvatarText{};

    // --- state ---
    bool IsTabsPanelActive = false;
    bool IsNotificationDialogActive = false;
    bool IsTableScrollActive = false;
    bool IsTableScrollClosing = false;
    bool IsDoInviteDialogActive = false;
    bool IsInvitationDialogActive = false;
    std::string selectedTab;
    std::string BannerText;
    static constexpr int MAX_TABLES = 100;
    std::vector<std::string> scrollPanel2TableID;

    // --- start-up and reset ---
    // The interface's initial state: language, sound, music, wallet, game
    // button and arrows hidden, score tab and dialog closed, lobby rank bar,
    // rules, light "offline".
    void reset();

    // --- settings menu ---
    void toggleSettings();
    void showSettings(bool enabled);
    void updateSettingsButton();
    void toggleLanguage();
    engine::Routine setLanguage(std::string CurrentLanguage);
    void updatePanelTabLanguage(const std::string& panel);
    void toggleSound();
    void setSound(bool CurrentSound);
    void toggleMusic();
    void setMusic(bool CurrentMusic);
    void stopMusic();
    void toggleColor();
    void setMatColor(const std::string& CurrentColor, bool save);

    // --- rules drop-down and connection light ---
    void setRules();
    void changeGameRules(engine::Dropdown* dropDown);
    void enableRulesChange();
    void disableRulesChange();
    void setLED(const std::string& type);

    // --- notification dialog ---
    // Texts are shown as given (callers translate their keys); a missing
    // title shows the translation of "notification_title", a missing message
    // keeps the dialog's text, a missing answer hides its button.
    void showNotificationDialog(bool Open, NullableString title = std::nullopt,
                                NullableString message = std::nullopt,
                                NullableString answer1 = std::nullopt,
                                NullableString answer2 = std::nullopt, Callback callback1 = {},
                                Callback callback2 = {});
    void toggleNotificationDialog();
    engine::Routine playNotification();

    // --- game button and arrows ---
    // A routine: after WAIT1 the button shows the translation of `text`.
    engine::Routine ShowGameButton(std::string text);
    void HideGameButton();
    void GameButtonBehaviour();
    void ShowArrows();
    void HideArrows();

    // --- tabs panel ---
    void toggleTabsPanel(const std::string& tabName);
    void toggleTabsPanelSelected();
    void toggleTabsPanelProfile();
    void closeTabsPanel();
    void toggleMyTable();
    void closeMyTable();
    // The rewards tab (src/ui/rewards_panel.cpp): fills its texts with the
    // reward table's amounts; opens or closes it; closes it.
    void populateRewardsPrefab();
    void toggleRewards();
    void closeRewards();
    // The ranking tab (src/ui/ranking.cpp): the board's ten best-placed
    // players, rebuilt whenever board data arrives and at a language switch;
    // without board data it is left as it is. Opening it fills it anew.
    void populateRankingPrefab();
    void populateRankEntryPrefab(engine::GameObject* row, const playerData& player);
    void toggleRanking();
    void closeRanking();
    // The profile tab (src/ui/profile.cpp): name, flag, avatar and the
    // player's statistics, filled at the start, at a language switch, when
    // rewards change the numbers and when the tab opens. The name field
    // renames the player between games; the flag and avatar selectors open
    // from the flag and the avatar, likewise only while no tiles lie on the
    // table.
    void populateProfilePrefab();
    void AvatarSelectorInit();
    void updateName(const std::string& newValue);
    void toggleFlagSelector();
    void toggleAvatarSelector();
    // `id` is a flag button's name ("Flag0" ... "Flag11"); an unknown one
    // leaves the player without a country.
    void switchFlag(const std::string& id);
    // `lbl` is a generic avatar's name ("genericP00" ... "genericP19").
    void switchAvatar(const std::string& lbl);
    bool IsFlagSelectorActive = false;
    bool IsAvatarSelectorActive = false;
    // The flag code of a flag button ("Flag9": "MX"); "" for another name.
    static std::string flagCodeOf(std::string_view button);
    // The dictionary key of the profile's status line: off-line away from a
    // server (`atServer` false: none configured, or a solo table), else by
    // the online state (at no table, seated and waiting, playing).
    static std::string profileStatus(const ClientConfig& config, bool atServer);
    // Shows a board player's avatar on `image`: the player's generic avatar
    // (the same wherever the player is shown; the profile's picture for the
    // local player) until the player's own picture has come from the web
    // API; a picture that cannot be had leaves the generic avatar.
    void getPlayerTexture(engine::Image& image, const playerData& player);
    std::string genericAvatarOf(const playerData& player) const;
    // Shows the host's picture `path` ("img/...") on `image` once it is
    // here, fetching it at most once (every image waiting for it gets it, if
    // it still shows what it showed when it began to wait).
    void showBoardPicture(engine::Image& image, const std::string& path);
    // `translation` with every "VALUE" replaced by the amount as money,
    // coloured red for a charge and yellow otherwise.
    static std::string rewardText(const std::string& translation, int32_t amount, bool charge);

    // --- table per mode and banner ---
    void switchTable(const std::string& mode);
    void writeBannerText(const Phrase& message);
    void setBannerText(const std::string& value) { BannerText = value; }
    const std::string& getBannerText() const { return BannerText; }

    // --- rank bar ---
    void setRankBar(const std::string& mode);
    // Shows or hides one entry ("Rules", "Score", ...); false for a name
    // that is not an entry.
    bool switchRankBarButton(const std::string& btnName, bool enable);
    void updateRankBar(const std::string& btnName);
    void updateWallet(bool init);
    // Shows "$0"; the balances themselves are kept.
    void resetWallet();
    void updateScoreButton();
    // The rank bar's "Solo Button" and "Lobby Button".
    void toggleSoloMode();
    void toggleLobbyMode();

    // --- the lobby's table list (src/ui/table_scroll.cpp) ---
    // Opens, closes or flips the list; with no board data yet the list stays
    // closed, the board is asked for and the flip is tried again after 1, 2,
    // ... 10 seconds (then 1 again), in the lobby only.
    void toggleTableScroll();
    void openTableScroll();
    void closeTableScroll();
    // Fills the list from the round driver's board: a card per listed table,
    // cards of tables no longer listed removed.
    engine::Routine populateTableScroll();
    // Fills card `n` (0-based) for `table` with its seated `players` in seat order.
    void populateTablePrefab(engine::GameObject* Table, const tableData& table,
                             const std::vector<playerData>& players, int n);
    // Shows `player` in seat label `I` (1 to 4) of the card in `color`.
    void putPlayerInTable(engine::GameObject* Table, const tableData& table,
                          const playerData& player, int I, int N, engine::Color color);
    // Two indexes into color_names of different colours; a given name keeps
    // its own colour (at most one is given).
    std::pair<int, int> twoRandomColors(const NullableString& color1, const NullableString& color2);
    // The card buttons: Play (with the team question or the last free seat),
    // the chosen team, Watch, and the reset of their click guards.
    void toggleOnLine(const tableData& table, const std::vector<playerData>& players);
    void chooseTeam(const std::string& team, const tableData& table);
    void toggleOnLineWatch(const std::string& utidt, const std::string& name);
    engine::Routine resetClick(std::string type, std::string utidt);
    void toggleGuestWarning();
    // Asks the web API for fresh board data for the round driver.
    void requestBoardData();
    // A guest may sit at the server's tables (the server said so at sign-in).
    bool guestMayPlay() const;
    // The cards shown: `centre` (clamped so that three show when there are
    // three) with its neighbours on either side.
    void showTablePage(int centre);
    int tablePage() const;
    static constexpr int kCardsPerPage = 3;
    std::map<std::string, bool> alreadyClickedOnLine, alreadyClickedOnLineWatch;
    float RETRY = 1;
    std::vector<std::string> gameImages;
    std::vector<std::string> genericPlayersImages;
    // Finds the sample pictures and the generic avatars the resources have.
    void loadTableListPictures();

    // --- what needs a server or a signed-in player, and leaving ---
    // Dims `control`, makes it unpressable and writes `reason` on one line
    // along its lower edge ("Reason").
    void markUnavailable(engine::GameObject* control, const Phrase& reason);
    bool isUnavailable(const engine::GameObject* control) const;
    // Lifts the mark of markUnavailable: pressable again, its label white.
    void markAvailable(engine::GameObject* control);
    // The settings' "Invite" opens the invite dialog of the online table the
    // player sits at: usable in "online" mode, dimmed with its reason in the
    // others (so it never looks usable and does nothing).
    void showInviteEntry(const std::string& mode);
    // The entries that wait for the server or a sign-in: Tables, Invitation,
    // the settings' Invite, the Profile, Ranking and Rewards tabs.
    void showUnavailable();
    // Asks through the notification dialog whether to leave (quit, or for a
    // guest in the lobby sign in); "Yes" runs `leave`, "No" closes the
    // dialog and runs `stay`.
    void askBeforeLeaving(Callback leave, Callback stay = {});
    // The window's close request: at once in the lobby, asked first during a
    // game (false: the program keeps running while the player answers).
    bool allowWindowClose();

    // --- seat labels, halos, bottom bar ---
    void setHaloPlayer(int NP, bool enabled, const std::string& color);
    engine::Routine togglePlayerLabel(int p, bool active, std::string posTag, float wait);
    void togglePlayerLabelText(int p, bool active, const std::string& position);
    void toggleBottomBarData(bool passed, bool local);
    void clearBottomBarData();
    // The picture shown for a seated player (the round driver's textures).
    engine::PicturePtr seatPicture(const std::string& playerName) const;
    // That picture, or the generic avatar for a player who has none.
    engine::PicturePtr seatPictureOrGeneric(const std::string& playerName);
    // Puts the generic avatar of `seat` on `image`, or `player`'s board
    // picture when there is one.
    void showSeatAvatar(engine::Image& image, int seat, const std::string& player);
    // The destination moved just enough that the whole label (avatar, name,
    // clock) stays on the screen.
    ui::Point3 keptOnScreen(engine::GameObject& label, ui::Point3 where);
    // At a watched table: the destination that puts the label beside its
    // seat's hand, on the side away from the table's middle, clear of the top
    // and bottom bars; `where` when there is no camera to place it by.
    ui::Point3 besideWatchedHand(engine::GameObject& label, int seat, ui::Point3 where);

    // --- score tabs ---
    void addScoreHeader();
    void addGlobalScoreHeader();
    void addRowToScore(const std::string& textString, const std::string& rowID);
    void addRowToGlobalScore(const std::string& textString, const std::string& rowID);
    void delRowToScore(const std::string& rowID);
    void delRowToGlobalScore(const std::string& rowID);
    // Removes every row of the rounds or the games list: also rows numbered
    // past the list's 24 or 249 (a long game of empty rounds), so none is
    // left over into the next game.
    void clearScoreList(bool global);
    void toggleScore();
    void toggleGlobalScore();
    void openScore();
    void openGlobalScore();
    void closeScore();
    void closeGlobalScore();

    // --- private tables (src/ui/my_table.cpp, invite_dialog.cpp, paste_link.cpp) ---
    // The my-table form: fills it (not while a new table waits for the
    // server); the proposed table name; the rule-set drop-down and the
    // custom rule editor; a field's pattern; the Create button.
    void populateMyTablePrefab();
    std::string getNewTableName() const;
    void changeMyTableRules(engine::Dropdown* rulesDropDown);
    void populateRulesPrefab(const std::string& rule, const Rule& selectedRule);
    void validateRule(const std::string& field, Rule& selectedRule);
    static bool validate(const std::string& xtag, const std::string& data);
    void createNewTable();
    // The invite dialog of a private table that is filling. Seats are the
    // dialog's player numbers minus 1 (2 the partner, 1 and 3 the
    // opponents, 4 the watchers' link).
    void toggleDoInviteDialog();
    void openDoInviteDialog();
    void closeDoInviteDialog();
    void populateDoInviteDialog();
    void copyLink(int seat);
    void launchProid(int seat);
    void disableSeat(int aseat, const std::string& whom, const std::string& player);
    void enableSeat(int aseat);
    std::string invitationLinkFor(int seat) const;
    // The server's seats (its "names", "" for a free one) as the invite
    // dialog shows them: newcomers disabled, seats left enabled again.
    void updateInviteSeats(const std::vector<std::string>& seats, const std::string& local);
    // The invitation paste dialog.
    void toggleInvitation();
    void openInvitation();
    void closeInvitation();
    void populateInvitationPaste();
    void pasteLink();
    void clearInvitation();

    // --- helpers for the members above ---
    std::string T(std::string_view key) const;
    // Shows `phrase` on `text` so that a language switch makes it again.
    void show(engine::Text* text, Phrase phrase) const;
    // The name of a seated player as a phrase part (the local player's own
    // name stays as typed).
    Phrase nameOf(const std::string& player) const;
    // Makes again every text of the scene shown through show(), hidden ones
    // too: what a language switch does after changing the dictionary.
    void remakeTexts();
    // The first text below an object (itself included), inactive ones too.
    static engine::Text* firstText(engine::GameObject* o);
    static engine::Text* textAt(engine::GameObject* root, std::string_view relativePath);
    void setText(engine::GameObject* root, std::string_view relativePath, const std::string& value);
    void saveProfile();
    // The round driver's records; nullptr before the driver has made them.
    GameControl* game() const;
    RoundControl* round() const;
    // The round driver's waits (0.5 s and 0 without a driver).
    double wait1() const;
    double wait0() const;

  private:
    engine::GameObject* profileObject(std::string_view name) const;
    void showProfileAvatar();
    void showProfileFlag();
    bool profileWired_ = false;
    void findObjects();
    void wireButtons();
    void wire(std::string_view path, Callback action);
    void wire(engine::GameObject* object, Callback action);
    engine::GameObject* rankBarEntry(const std::string& btnName) const;
    // Narrows the shown left-hand entries of the rank bar so they end before
    // the right-hand ones (Lobby, settings) on a narrow screen; a wide one
    // gets them as they were made.
    void fitRankBar();
    std::map<engine::GameObject*, std::pair<float, float>> rankBarMade_;  // x and width
    // Places the contents of a rank bar entry narrowed to `share` of its width.
    void narrowContents(engine::GameObject* entry, float share);
    float rankBarFittedWidth_ = -1;
    void writeScoreRecord(bool global, const std::string& textString, const std::string& rowID);
    void clearFixedRow(engine::GameObject* root, std::string_view row);
    engine::GameObject* scoreRoot(bool global) const;
    std::string tableType() const;

    // Private tables.
    engine::GameObject* myTableObject(std::string_view relativePath) const;
    engine::InputField* myTableField(std::string_view name) const;
    engine::GameObject* inviteObject(std::string_view relativePath) const;
    engine::GameObject* pasteObject(std::string_view relativePath) const;
    engine::InputField* pasteField() const;
    // Two different team colours (indexes into color_names) drawn from the
    // current language's colour names.
    const tableData* currentBoardTable() const;
    bool currentTablePrivate() const;
    void setInviteText(std::string_view name, const std::string& value, engine::Color colour);
    void setSeatButton(const std::string& button, bool usable, engine::Color colour);
    void showInviteTablePicture(engine::Color team, engine::Color other);
    void joinFromLink(const ui::InvitationLink& link);
    std::vector<std::string> myTableRuleKeys_;  // the drop-down's options, by index
    // The rule set the editor shows (made on first use).
    Rule& editedRule();
    std::unique_ptr<Rule> editedRule_;
    // Who the invite dialog shows at players 1 to 4 ("proid": a computer
    // player asked for; "": free).
    std::array<std::string, 4> inviteSeats_{};

    engine::Routine holdPlayWhileAsking();
    engine::Routine tableScrollSound();
    engine::Routine retryTableScroll(float delay);
    // Drag, wheel and arrow keys over the open list turn its pages.
    void pageTableScroll();
    std::optional<float> dragFrom_;
    // Players' pictures being fetched, and those that could not be had.
    struct PictureRequests;
    std::shared_ptr<PictureRequests> pictureRequests_;
    // The board the ranking lists: the web API's latest, else the driver's.
    const pBoardData* rankingBoard() const;
    bool askingToLeave_ = false;
    std::vector<engine::GameObject*> unavailable_;
    // Seat images already turned into pictures.
    mutable std::map<std::shared_ptr<Image>, engine::PicturePtr> seatPictures_;
};

// The behaviour on each tab panel under "/Canvas/TabsPanel/": brings its tab
// to the front when its "PanelTab" is pressed.
class TabsPanelController : public engine::Behaviour {
  public:
    std::string_view typeName() const override { return "TabsPanelController"; }
    TabsPanelController() { restForever(); }
    void start() override;
    void DoSelect();
};

// Makes the interface behaviours known to scene descriptions ("UIController",
// "TabsPanelController"). Safe to call more than once.
void registerInterfaceBehaviours();

}  // namespace domino
