#pragma once
// The table driver: the one behaviour that runs the "Table" scene. It sits on
// the object tagged "GameController", which is also the board: placed pieces
// are attached to it, and moving it slides the whole line of play.
//
// The class is declared here once; its members are defined in files grouped
// by concern:
//   game_controller.cpp          records, accessors, seats and teams
//   game_controller_deal.cpp     making the pieces, dealing, hands, the leader
//   game_controller_place.cpp    placing, the arrows, exchanging substitutes
//   game_controller_board.cpp    keeping the line on the table, board motion
// and the round driver's, online and presentation files for the rest. Add
// members in a block of your own below.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/table_view.h"
#include "game/game_control.h"
#include "game/records.h"
#include "game/round_rules.h"
#include "net/wire/web_records.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/nullable.h"
#include "profile/phrase.h"

namespace domino {

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

class Dominoist;
class UIController;
class PanZoom;
class LangController;
class TileController;
class TableObserver;
class GameNet;
class WebGuard;
class CredentialStore;
struct ClientConfig;
namespace engine {
class Text;
}

// Sends a command to the game server. The connection implements it; a test
// can make it fail. A failure comes back with its error text.
class MessageSender {
  public:
    struct Result {
        bool ok = true;
        std::string error;
    };
    virtual ~MessageSender() = default;
    virtual Result Do_send(const std::string& cmd, const nlohmann::json& param) = 0;
};

// What the table scene shows: the lobby, a solo game, a seat at an online
// table, or an online table watched.
enum class TableMode { Lobby, Solo, Online, Watch };
// "lobby", "solo", "online", "watch".
std::string_view tableModeName(TableMode mode);
// The mode of a name above; nullopt for any other text.
std::optional<TableMode> tableModeNamed(std::string_view name);

// Where an online table gets the player's session ticket before it
// connects. The web API client implements it; without one the ticket already
// in the configuration is used. `done` runs on the main loop with "" on
// success (the configuration then holds the ticket), else the notice to
// show ("m16" when the server refused the identity, "m06" otherwise).
class TicketSource {
  public:
    virtual ~TicketSource() = default;
    virtual void fetchTicket(ClientConfig& das, std::function<void(const std::string&)> done) = 0;
    // Loads the ranking board (tables and players); `done` runs with it
    // when it arrived, never on a failure.
    virtual void loadBoard(const ClientConfig& das,
                           std::function<void(const pBoardData&)> done) = 0;
    // The board with the table of an invitation link on it too (when the
    // server holds it); `done` runs in every case, with an empty board on a
    // failure. A source that cannot ask for a link's table loads the board
    // as it is.
    virtual void loadBoardFor(const ClientConfig& das, const std::string& tid,
                              std::function<void(const pBoardData&)> done) {
        (void)tid;
        loadBoard(das, std::move(done));
    }
};

class GameController : public engine::Behaviour, public TableView {
  public:
    GameController();
    ~GameController() override;

    // --- fields, by how long they live ---------------------------------------
    // Process: the holders' objects, the scene's settings and the sounds,
    // taken once when the behaviour starts.
    ClientConfig* das = nullptr;      // configuration and session state (the holder's)
    LangController* Lang = nullptr;   // translations (the holder's)
    UIController* UIPanel = nullptr;  // table user interface
    PanZoom* camctrl = nullptr;       // camera
    MessageSender* Net = nullptr;     // server connection
    // Hears what happens at the table (the simulator's transcript); may be null.
    TableObserver* observer = nullptr;
    float WAIT1 = 0.5f;  // base delay in seconds, a table-scene setting
    float WAIT2 = 1.0f, WAIT3 = 1.5f, WAIT0 = 0.0f;
    // The table's pace against the default base delay: the round end's
    // counted seconds scale with it (1 at WAIT1 0.5 s).
    double pace() const { return WAIT1 / 0.5; }
    float speed = 2.5f;        // board speed
    int32_t MAX_PLAYERS = 10;  // players a table's lists and the ranking hold at most
    // The sounds on the table driver's object, in this order.
    engine::AudioSource* startSound = nullptr;  // the deal sound
    engine::AudioSource* passSound = nullptr;
    engine::AudioSource* endingSound = nullptr;
    engine::AudioSource* buttonSound = nullptr;
    engine::AudioSource* winnerSound = nullptr;
    engine::AudioSource* musicSound = nullptr;
    engine::AudioSource* PlayerLabelSound = nullptr;
    engine::AudioSource* cancelSound = nullptr;
    engine::AudioSource* openTablePanelSound = nullptr;
    engine::AudioSource* closeTablePanelSound = nullptr;

    // Scene: the records, the computer player and the table's mode, for as
    // long as the "Table" scene is open. The computer player keeps pointers to
    // both records: make it again after replacing them.
    std::unique_ptr<GameControl> wholeG;  // whole-game record
    std::unique_ptr<RoundControl> G;      // round record
    std::unique_ptr<RoundControl> oldG;   // watch mode's copy (unused until watch mode)
    std::unique_ptr<Dominoist> D;         // the computer player
    Hand localP, eP, nP, wP;              // seats 0 to 3
    TableMode mode = TableMode::Lobby;    // what the scene shows
    bool inLobby() const { return mode == TableMode::Lobby; }
    bool inSolo() const { return mode == TableMode::Solo; }
    bool watchingAnimation = false, watchingBehaviour = false;  // watch mode
    bool wait4GCancelled = false;                               // watch mode: leaving asked
    TableMode targetMode = TableMode::Lobby;                    // where a confirmed leave goes
    bool doAbandon = false;          // leaving abandons a running online game
    bool applyFine = false;          // the table was full when leaving was asked: the abandon fine
    bool tocayo = false;             // the local player holds a seat at the online table
    int32_t watchers = 0;            // spectators of the online table (the dispatcher's)
    std::vector<std::string> seats;  // the online table's seats (the dispatcher's)
    Reward onlineReward;             // the wallet and level the last "pWin" reported
    // Online: the double rewards put in the wallet as the local seat placed
    // them this round (the round's reward from the server holds them too),
    // and what the last round's end added on top.
    int32_t roundDoubleCoins = 0;
    int32_t lastRoundCoins = 0;
    int32_t lastGameCoins = 0;
    bool roundCoinsSettled = false;
    // Online: this round's deal has been shown (a state that arrives again,
    // after a reconnection, does not deal a second time), and the table
    // waits for the next round's deal (an earlier round's end that arrives
    // again is not taken over).
    bool roundDealt = false;
    double heldSince = -1;  // since when a received state waits for `Continue`
    bool awaitingDeal = false;
    // The coin stacks of the entry bets, one per seat, from the table's
    // completion to the end of its game (or its cancellation).
    std::vector<engine::Ref<engine::GameObject>> playersBets;
    // Sets one seat's entry-bet stack down in front of it.
    engine::Routine entryBet(int seat);
    // Pops the entry-bet stacks, one after another, and drops them.
    engine::Routine playOutEntryBets();
    NullableString encodedShot;                  // the final score's screenshot, Base64 JPEG
    engine::Ref<engine::GameObject> vegasPanel;  // the game-over panel shown last, or null
    int32_t rememberedLevel = 0;                 // the player's level when the scene opened
    float oneSecondElapsed = 0;                  // the next online intake tick
    // Online: the connection (made when first needed), where the ticket
    // comes from, failed reconnection attempts, the players whose labels are
    // shown, the private table just created, the other players' countdown.
    std::shared_ptr<GameNet> gameNet;
    TicketSource* tickets = nullptr;  // null: the web API client (GameWeb), when there is one
    std::unique_ptr<CredentialStore> credentials_;  // the device credential's store, when opened
    int32_t reconnectCounter = 0;
    std::vector<std::string> PlayerLabels;
    bool NewTable = false;
    int32_t playersElapsedTimer = 0;
    bool playersElapsedTimerEnabled = false;
    int32_t timers[4] = {30, 30, 30, 30};
    double nextResourceRelease = 0;  // unused pictures are released at most once a second

    // Game: from the first deal to the next game.
    bool EndOfGame = false;  // the game has ended
    double gameEndedAt = 0;  // engine time at which it ended
    // The game button offers a game ("start" or "gameBtnImage_restart").
    bool nextGameOffered = false;

    // Round: the board's motion and the round-end count.
    engine::Vec3 destination{};  // the board's target
    engine::Quat rotation{};     // the board's target turn
    bool boardMoving = false;    // the board is on its way to `destination`
    int32_t animCounter = 0;     // tiles counted so far at the round's end
    // The piece placed last, lit until the next placement (markLastPlayed).
    engine::Ref<engine::GameObject> lastPlayed;

    // Turn: who may move now and what the local player or the server asked.
    bool Continue = false;  // turns may proceed
    bool OnLineAutoPlayOnce = true;
    // The round state's serial, raised whenever the turn may have changed
    // (a turn given on, a state from the server taken over), and the one
    // the local seat last decided its move on: online several routines may
    // open the same local turn (each tile shown at once opens it again), and
    // a second decision would be a second move or pass, out of turn.
    uint64_t stateSerial = 0;
    uint64_t decidedSerial = ~uint64_t{0};
    // The solo turn's automatic play, waiting for its moment: one routine a
    // turn, not one a frame.
    engine::RoutineHandle autoPlayRoutine;
    bool waiting = false;      // a game button press is being carried out
    std::string SelectedTile;  // identifier of the piece last chosen by the local player
    std::string nextCmd;       // the server's next command (the dispatcher's)
    int32_t subState = -1;     // the online turn's step (the dispatcher's)

    // Scene properties: "WAIT1", "speed", "debug".
    void configure(const nlohmann::json& properties) override;
    // Takes the ten sound sources on the object, in the order above.
    void awake() override;
    std::string_view typeName() const override { return "GameController"; }

    // --- round record accessors -------------------------------------------------
    int GetLValue() const { return G->LValue; }
    void SetLValue(int v) { G->LValue = v; }
    int GetRValue() const { return G->RValue; }
    void SetRValue(int v) { G->RValue = v; }
    const std::string& GetLTile() const { return G->LTile; }
    void SetLTile(const std::string& v) { G->LTile = v; }
    const std::string& GetRTile() const { return G->RTile; }
    void SetRTile(const std::string& v) { G->RTile = v; }
    const std::string& GetFirstTile() const { return G->FirstTile; }
    void SetFirstTile(const std::string& v) { G->FirstTile = v; }
    const std::string& GetLastTile() const { return G->LastTile; }
    void SetLastTile(const std::string& v) { G->LastTile = v; }
    int GetTileCount() const { return G->TileCount; }
    void SetTileCount(int v) { G->TileCount = v; }
    void IncrementTileCount() { ++G->TileCount; }
    int GetLTurns() const { return G->LTurns; }
    void SetLTurns(int v) { G->LTurns = v; }
    int GetRTurns() const { return G->RTurns; }
    void SetRTurns(int v) { G->RTurns = v; }
    // After WAIT1, one more bend on that arm.
    void IncrementLTurns();
    void IncrementRTurns();
    bool GetVerticalGame() const { return G->VerticalGame; }
    void SetVerticalGame(bool v) { G->VerticalGame = v; }
    bool GetIsHighLighted() const { return G->IsHighLighted; }
    void SetIsHighLighted(bool v) { G->IsHighLighted = v; }
    const std::string& GetNextPlayer() const { return G->NextPlayer; }
    const NullableString& GetPrevPlayer() const { return G->PrevPlayer; }
    // PrevPlayer takes the old NextPlayer.
    void SetNextPlayer(const std::string& v);
    int GetWinner() const { return G->Winner; }

    // --- whole-game record operations ---------------------------------------------
    int GetRoundsCount() const { return wholeG->RoundsCount; }
    // The key of the rule set in force ("FID" without a configuration).
    std::string GetGameRules() const;
    // The rule set in force (the "FID" set when the key is unknown).
    const Rule& currentRule() const;
    // The round and game records with the rule set in force, as the rules play them.
    RoundTable roundTable() { return {*G, *wholeG, currentRule()}; }
    int GetMaxPoints() const { return currentRule().maxPoints; }
    const std::vector<std::string>& GetTeams() const { return wholeG->teams; }
    bool GetLocalAutoPlay() const { return wholeG->localAutoPlay; }
    void SetLocalAutoPlay(bool v) { wholeG->localAutoPlay = v; }
    bool GetContinue() const { return Continue; }
    void SetContinue(bool v) { Continue = v; }

    // --- seats, teams and turn order --------------------------------------------
    // Seat number of a player name in `players`, -1 when absent.
    int GetPlayerNum(const std::string& player) const;
    // The name at a seat number ("" for a seat that has none).
    std::string GetPlayer(int player) const;
    // "localPlayer", "ePlayer", "nPlayer", "wPlayer" for seats 0 to 3, else "".
    std::string GetPlayerGameObjectName(int player) const;
    // Online: the index in `teams` of the team listing the player (-1 for
    // none); solo: the seat's lowest bit.
    int GetTeam(const std::string& player) const;
    // The player after `current` in turn order; "" when `current` is not in it.
    std::string calculateNextPlayer(const std::string& current) const;
    // The Hand record of seat 0 to 3; nullptr otherwise.
    Hand* handOfSeat(int seat);
    // The scene object holding a seat's hand; nullptr when missing.
    engine::GameObject* handObject(int seat) const;
    // The hand objects found last, by seat: found again only once one is
    // gone, switched off or renamed (the update asks for them every turn).
    mutable engine::Ref<engine::GameObject> handObjects_[4];
    // The pieces found by tag at one version of the tags (the computer
    // player asks for them many times a move); emptied when a tagged object
    // comes or goes or anything is turned on or off or moved
    // (Engine::tagsVersion).
    mutable std::array<TileController*, 100> tileCache_{};  // by slot ("a:b": 10a + b)
    mutable std::unordered_map<std::string, TileController*> tileCacheByName_;  // any other tag
    mutable std::uint64_t tileCacheVersion_ = 0;
    // The solo seat pictures under each player name in `textures`.
    void setSoloSeatPictures();
    // Seat 0's player name ("" before the seats are named); asked every
    // frame by the pieces' rest checks, so not copied.
    const std::string& localPlayerName() const;
    bool isOnline() const;

    // --- the pieces ---------------------------------------------------------------
    // The piece of a tile identifier; nullptr when there is none.
    TileController* findTile(const std::string& id) const;
    // The piece of a tile index (0 .. 27); nullptr when there is none.
    TileController* findTileByIndex(int index) const;
    // The index of a tile identifier in `dominoes`; -1 when absent.
    int tileIndex(const std::string& id) const;
    // The pieces attached to a seat's hand object, in attachment order.
    std::vector<TileController*> handPieces(int seat) const;
    // The unplaced pieces of a seat's hand, in attachment order, and their identifiers.
    std::vector<TileController*> heldPieces(int seat) const;
    std::vector<std::string> handIdentifiers(int seat) const;
    // Any of the 28 pieces exists.
    bool piecesOnTable() const;

    // --- dealing ----------------------------------------------------------------
    // Makes the 28 pieces scattered over the table (nothing when any exists).
    engine::Routine newTiles(bool watchMode);
    // Seven indexes drawn from `tileAssignment`.
    std::vector<int32_t> Deal();
    // Deals seat `pl`, lays its pieces out and, in solo play, lets the
    // computer player analyse the hand.
    void newHand(int pl, bool watchMode);
    // Moves a piece into a seat's hand at slot position N.
    void addTile2Player(TileController* Tile, int plIndx, int N, bool watchMode);
    // Lays a seat's remaining pieces out again.
    void packTiles(const std::string& player);

    // --- who leads ----------------------------------------------------------------
    void chooseLeader(const std::string& player, const std::vector<std::string>& hand,
                      int fixed_inicia) override;

    // --- placing ------------------------------------------------------------------
    // Automatic and replayed moves: "local" means seat 0.
    void playTile(const std::string& tile, const std::string& player, const std::string& side);
    void playLeft(const std::string& player);
    void playRight(const std::string& player);
    // Brings the piece `tile` into `player`'s hand at an online or watched
    // table, exchanging it with one of that hand's substitutes.
    bool swapTiles(const std::string& player, const std::string& tile, bool endOfGame);
    void ShowArrows();
    void HideArrows();
    void disableRulesChange();

    // --- the board ----------------------------------------------------------------
    // Where the board should be so that the line stays on the table.
    engine::Vec3 AdjustGamePosition();
    engine::Vec3 getGamePosition() const;
    // After a placement (the turn-end routine calls it): when the board is
    // close to where it should be, opens the next turn at once
    // (highlightNextPlayer) and answers true; otherwise sends the board there,
    // pauses play (Continue cleared) and answers false, and the board opens
    // the next turn when it arrives.
    bool RecentreBoard();
    // One frame of the board's motion toward its destination (the per-frame
    // update calls it with the frame time). Headless, the board may slide
    // through frames that are not run (see putOffFrame): it then first
    // takes their steps, one each, as those frames would have.
    void MoveBoard(float frameTime);

    // --- computer player's view of the table --------------------------------------
    Hand* findHand(int seat) override { return handOfSeat(seat); }
    RoundControl& roundControl() override { return *G; }
    GameControl& gameControl() override { return *wholeG; }
    std::optional<PieceView> findPiece(const std::string& name) const override;
    std::string rulesKey() const override { return GetGameRules(); }
    bool online() const override { return isOnline(); }

    // ---- mode switch, leaving a table, the score tabs' routines ----------------
    // Defined in game_controller_mode.cpp and presentation/score_panels_driver.cpp.
    // Switches the table scene to a mode; "online" and "watch" connect to
    // the game server.
    void toggleMode(TableMode mode);
    // Asks before leaving a running game, then leaves to `mode`.
    engine::Routine toggleConnectDialog(TableMode mode);
    void CancelGame();
    engine::Routine doCancelGame();
    void GoOffLine();
    // Online (src/net/game_controller_online.cpp): the ticket, the
    // connection, each round's "pReady", reconnection, leaving.
    void GoOnLine(bool alreadyConnected, bool watching);
    engine::Routine wait4Connect(bool watching);
    engine::Routine pReady();
    engine::Routine pInvite();
    engine::Routine Reconnect();
    engine::Routine ReconnectNotifyFailure();
    void KeepTryingReconnect();
    void doDisconnect();
    // The abandon question quoting the fine of the table ("$500").
    std::string abandonQuestion() const;
    // Leaving a full running table: the fine off the online wallet, once.
    void chargeAbandonFine();
    // Closes the connection once the table is left (doCancelGame).
    void closeConnectionForLeave();
    // Asks the ranking board whether the table is full (applyFine).
    void checkIfTableIsComplete();
    // The board entry of `playerName` at the table `utidt`; nullptr for none.
    const playerData* findPlayer(const std::string& playerName, const std::string& utidt) const;
    // The last ranking board the web API sent (empty without one).
    pBoardData pBoard;
    // The connection is open.
    bool connected() const;
    // The animation dispatcher: what the online state number calls for, and
    // the replay of another player's move.
    engine::Routine AnimationDispatcher();
    // False when there was nothing to replay (the tile is shown already).
    bool updatePlayAnimation();
    // The tiles the round state holds as placed that the table does not
    // show, in the order they were placed (indexes), and showing them.
    std::vector<int> tilesNotShown() const;
    // Local pieces the table shows placed that the server's state has not
    // placed go back to the local hand.
    bool returnStrayPieces();
    void showPlacedTiles(const std::vector<int>& tiles);
    std::string showHandsAndNameWinner();  // a round's end as the server sent it
    // Puts the local player's team first in the game's team list.
    void localTeamFirst();
    // After a round's table is cleared: new pieces, then the next solo round.
    engine::Routine setupNextRound();
    // The score tabs: empty the rounds or the games list, rebuild them from
    // the round record's per-round lists or from the finished games.
    engine::Routine ResetScore();
    engine::Routine ResetGlobalScore();
    engine::Routine PopulateScore();
    engine::Routine PopulateGlobalScore();
    // A coded alert of the game server ("m01 Ana") shown as a notification
    // (definitions: ui/game_controller_alerts.cpp).
    void showNotification(const std::string& notification);
    // Signs the player out and quits; a guest stays.
    void LogOut();

    // ---- round driver members the interface and the mode switch call ----------
    // Defined with the round driver (game_controller_round.cpp and the files below).
    void doGameReset();
    void GoSolo();
    engine::Routine startNewRound(bool newGame);
    void ContinueGame();
    engine::Routine PauseAll(int wait);
    void SetGameRules(const std::string& Value);
    engine::Routine UpdateScore(NullableString winner);
    void rotatePlacedTiles();
    engine::Routine deleteAllTiles(bool justDelete);
    void setHandHalo(int player, bool enabled, const std::string& color);
    void turnPointsTextOff();
    // Empties the round's point texts (the pips counted, the sums, the team
    // names over them).
    void clearPointTexts();
    // Lights the piece placed last and puts out the one before; none puts
    // out the mark.
    void markLastPlayed(TileController* piece);
    // Removes the game-over panel before its time, when it is shown.
    void putAwayGameOverPanel();
    // Routine: a short "Pass" at the seat that passed, for a moment.
    engine::Routine showPassAt(int seat);

    // --- members of the round driver the table calls ----------------------------
    void StopChrono();
    bool CheckEndOfRound();
    engine::Routine showEndOfRound();
    engine::Routine tileTurnOffPrevPlayer();
    engine::Routine highlightNextPlayer();
    void playersChrono(const std::string& what);

    // ---- round driver, round end and scoring ----
    // (definitions: game_controller_round.cpp, game_controller_turn.cpp,
    //  game_controller_score.cpp, presentation/round_end*.cpp,
    //  rewards/solo_rewards_driver.cpp)
  public:
    // Solo play chosen from the lobby, and the game button pressed: what the
    // player does, for a table driven without a person (the simulator).
    void enterSoloMode();
    void pressGameButton();
    // The final score is captured for sharing; a table nobody looks at (the
    // simulator's) has no use for the picture.
    bool finalScoreShot = true;

    void start() override;
    void update() override;
    // At rest while no turn waits to be played, the board stands still and
    // the local clock has no tick to start (solo; online it never rests).
    double restsUntil() const override;
    // Headless (Engine::catchUpStep), two things need no frame of their own:
    // starting a solo turn's automatic play (it starts at once, due when it
    // would be due started in the next frame) and the board's slide (it
    // rests until the frame it arrives on and, called in the frames run
    // meanwhile, takes the steps of those not run).
    bool canPutOffFrame() const override;
    void putOffFrame() override;
    bool calledWhileResting() const override { return boardCatchingUp_; }
    // Off-line, a seat's turn is open and waits for its automatic play (a
    // computer seat's move, or the local seat's pass or its clock).
    bool soloTurnAwaitsAutoPlay() const;

    engine::Routine startNewGame();
    engine::Routine auto_play(double wait);
    engine::Routine SetLocalHighLigthed();
    void highlightPlayerPass(bool local);
    engine::Routine updatePassAnimation(bool local);
    void turnOffPrevPlayer();
    void turnOffPrevPrevPlayer();
    void StartChrono();
    engine::Routine UpdateChrono();
    // The local clock ran out: the computer player moves for the local seat.
    void localClockRanOut();
    // Counts the local clock's starts and stops: a tick waited for belongs
    // to the run it was started in.
    uint64_t chronoRun = 0;
    void SetNextCmd(const std::string& Value) { nextCmd = Value; }
    void toggleAutoPlayOnce() { OnLineAutoPlayOnce = !OnLineAutoPlayOnce; }
    engine::Routine SendNextCmd(std::string cmd);
    void continueToNextGame();

    // Round end and score (CheckEndOfRound and showEndOfRound are declared above).
    bool IsGameBlocked() const { return G->GameBlocked; }
    engine::Routine UpdateFinalScore(bool zapato);

    // Round-end presentation.
    engine::Routine dropTiles();
    engine::Routine dropTilesPlayer(int p, bool isTheLastPlayer, bool justdrop, int seconds);
    engine::Routine ShowTileCenter(engine::Ref<engine::GameObject> tile, bool isTheLastTile,
                                   int seconds);
    engine::Routine ALV(engine::Ref<engine::GameObject> tile, bool isTheLastTile);
    engine::Routine EmulateGameButton();
    void turnOnWinnerHalo();
    engine::Routine ShowPlayersLabels(std::string position);
    void writeBannerText(const Phrase& message);
    void turnBannerTextOff();
    void turnPartialPointsTextOn();
    engine::Routine turnPartialPointsTextOff();
    engine::Routine toggleVegasPanel(bool zapato, std::string title, std::string message,
                                     std::string winnerTeam);
    engine::Routine destroyVegasPanel(engine::Ref<engine::GameObject> panel, double wait,
                                      bool toggleMusic);

    // Coins of the solo wallet.
    engine::Routine RewardRoundWinner();
    engine::Routine RewardGameWinner(bool zapato);
    // The double reward, paid by a placed piece when its glow ends.
    void payDoubleReward(int value);

    // Helpers of the round driver.
    std::string translate(std::string_view key) const;
    void setTaggedText(std::string_view tag, const std::string& text);
    std::string taggedText(std::string_view tag) const;
    double now() const;

    std::string localTeamName() const;
    std::string teamNameOfSeat(int seat) const;
    int ownerSeatOf(const std::string& tileId) const;
    void showTagged(std::string_view tag, bool shown);
    engine::Text* taggedTextElement(std::string_view tag) const;
    // The colour of a halo by name ("red", "green", "gold").
    engine::Color haloColour(const std::string& name) const;
    void setCameraZoom(bool enabled);
    // The camera's lobby view, zooming on.
    void lobbyCamera();

    // Settles the round once its last tile is counted, then the game's score.
    engine::Routine settleRoundRoutine();
    void turnPartialPointsTextOffNow();

    // The web API's board (src/net/game_controller_web.cpp). LoadPBoardData
    // loads it into GameWeb::Instance()->pBoard and calls `callback` when it
    // has arrived; nothing when there is no GameWeb or the load fails, and
    // no callback once the driver is gone.
    void LoadPBoardData(std::function<void()> callback);
    // Loads the board with the table `tid` of an invitation link into
    // pBoard and calls `callback` (also after a failure, with pBoard empty),
    // unless the driver is gone by then.
    void loadBoardWith(const std::string& tid, std::function<void()> callback);
    // Routine: re-reads the player's own wallet and rank from the board, at
    // once with `trytwice`, else after WAIT3 and WAIT1; takeOwnRewards is
    // what it does with the board once it has arrived.
    engine::Routine retrieveOwnRewards(bool trytwice);
    void takeOwnRewards(bool trytwice, const pBoardData& board);
    std::shared_ptr<WebGuard> webGuard;  // drops the web callbacks with the driver

  private:
    // The board slides through frames not run: the time of the last frame
    // whose step it has taken, and of the frame it arrives on.
    bool boardCatchingUp_ = false;
    double boardStepTime_ = 0, boardArrivesAt_ = 0;
    // Takes the steps of the frames before this one that the board slid
    // through without their being run.
    void catchUpBoard();
    // One step of the board's slide in the frame at `frameAt`, `frameTime`
    // long, the pieces it carries taking theirs of the frames before first.
    void stepBoard(float frameTime, double frameAt);
    // Frames of `frameTime` until the board arrives from where it stands;
    // 0 when it would take implausibly long.
    int boardStepsLeft(float frameTime) const;
    engine::Routine coinBursts(int count, int maxParticles);
    void emitPlay(int seat, const std::string& tile, const std::vector<std::string>& hand);
    void emitGameOver(bool zapato);
    void setPieceTrigger(TileController* piece, bool trigger);
    void sleepPiece(TileController* piece);
    void makeComputerPlayer();

    // Calls into the table interface; each tolerates a table without one.
    void findInterface();
    bool hasInterface() const;
    void resetInterface();
    void enterLobby();
    void closeScorePanel();
    void openScorePanel();
    void resetScorePanel();
    void addRowToScore(const std::string& list, const std::string& row);
    void populateGlobalScore();
    void updateScoreButton();
    void showGameButton(const std::string& key);
    void enableRulesChange();
    void toggleBottomBarData(bool shown, bool local);
    void clearBottomBar();
    void setPlayerHalo(int seat, bool enabled, const std::string& color);
    void togglePlayerLabel(int seat, const std::string& position);
    void setPlayerLabelShown(int seat, bool shown);
    void setPlayerLabelTextShown(int seat, bool shown);
    engine::Color teamColour(int team) const;
    void forgetBannerText();
    void closeSettingsPanel();
    void hideNotificationDialog();
    void refreshProfilePanel();
    void setMusic(bool on);
    void tintBackground(LevelTint tint);
    void takeScreenShot();
    void resetCamera();
    // False when no advertisement could be shown.
    bool offerVideoAd(bool zapato);
    void startCoinBurst(engine::GameObject& burst, int maxParticles);

    // The online and watch-mode steps (src/net/game_controller_online.cpp,
    // which the online flow replaces).
    void watchIntake();
    void onlineIntake();
    void onlineHousekeeping();
    void onlineNextRound();
    void watchNextRound();

  public:
    // Watch mode (src/net/game_controller_watch.cpp): waits for a snapshot
    // naming four players, sets the watched round up, replays the tiles and
    // passes of each snapshot in place order, turns the view.
    engine::Routine wait4G(bool firstTime);
    engine::Routine setupWatchRound(bool firstTime);
    // `heldCount` and `heldLast`: the round as the last replayed snapshot
    // left it.
    engine::Routine playWatcher(int32_t heldCount, std::string heldLast);
    engine::Routine setWatchModeUI(bool start);
    // A watched round's score is the server's: its points and winners
    // replace what counting the pieces gave (`out`, the round's record and
    // the game's score entries).
    void takeRecordedRound(RoundOutcome& out);
    // The watched game's rounds before this one, as the server recorded
    // them: the score tab's rows and the rank bar's totals.
    void fillRecordedScore();
    std::vector<Loosers> recordedScore() const;  // the watched game's rounds, the server's
    void setNoWatchModeUI(bool watchmode);
    std::vector<std::string> watchedLine;  // the watched round's tiles as replayed
    int32_t watchedPasses = 0;             // the passes shown in the watched round
    int32_t watchedRoundStart = 0;         // rounds won when the watched round began
    int32_t handsSeenEarly = 0;            // snapshots holding hands of a running round
    // The tiles of the watched round shown last, kept from its end until a
    // snapshot of another round is taken. The server answers "pWatch" with
    // its table as it stands, which is that round again until the next deal:
    // taken over, it would put the shown round back under a table set up
    // for the next one, and the next round's start would then be refused.
    std::optional<TileList> shownWatchedTiles;
    bool watchViewTurned = false;  // the logo and labels stand turned

  private:
    void sendPass();
    void sendCommand(const std::string& cmd);
    // Online, at every round's end: the wallet takes the coins the server
    // booked for the round, less the doubles it already showed.
    void settleOnlineRoundCoins();
    int32_t applyOnlineGameReward();

  private:
    engine::Routine raiseTurns(bool left);
};

}  // namespace domino
