#pragma once
// A tile's piece on the table. Each of the 28 pieces is a scene object tagged
// with its tile identifier ("3:5") and carries this behaviour. In solo play
// the pieces hold the placement state of the round (which tiles lie on the
// line, who placed them, in which turn, next to which tiles); online they
// mirror the round record's tile records.
//
// This file declares the whole class. Its members are defined by concern:
// the record and its accessors in tile_controller.cpp, placing in
// game_controller_place.cpp, pointer input, motion and halos with the round
// driver's files.
#include <string>
#include <string_view>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"
#include "platform/nullable.h"

namespace domino {

namespace engine {
class AudioSource;
class Camera;
class Renderer;
class GameObject;
}  // namespace engine

class GameController;
class UIController;
class MessageSender;
struct ClientConfig;
struct Tile;

class TileController : public engine::Behaviour {
  public:
    // --- the record, in its declared order ---------------------------------
    float speed = 5.0f;                  // motion speed (the round-end display sets 8 or 3)
    float closeEnough = 0.01f;           // distance at which the piece counts as arrived
    engine::Vec3 destination{};          // where the piece moves to (world)
    engine::Quat rotation{};             // how it turns (world)
    engine::Vec3 OriginalDestination{};  // the hand slot it was dealt to
    engine::Quat OriginalRotation{};
    GameController* GScript = nullptr;   // the table driver
    UIController* UIPanel = nullptr;     // table user interface
    engine::GameObject* Game = nullptr;  // the board placed pieces are attached to
    ClientConfig* das = nullptr;
    float distance = 0;                    // camera distance kept while dragging
    engine::Renderer* trail = nullptr;     // child "Trail"
    engine::Renderer* halo = nullptr;      // child "Tile Halo"
    engine::Renderer* Handhalo = nullptr;  // child "Hand Halo"
    // The piece's four sound sources, in this order.
    engine::AudioSource* tileSound = nullptr;    // placing
    engine::AudioSource* wrongSound = nullptr;   // refused move
    engine::AudioSource* dropemSound = nullptr;  // round-end drop
    engine::AudioSource* popSound = nullptr;     // appearance
    MessageSender* Net = nullptr;                // the table driver's server connection
    int LValue = 0;
    int RValue = 0;
    std::string LTile = "-1";  // neighbour on the left side, "-1" for none
    std::string RTile = "-1";  // neighbour on the right side
    bool placed = false;
    std::string owner;   // player name of the holding seat
    int GameOrder = -1;  // turn number when placed
    bool glowing = true;
    bool swapping = false;
    bool swapped = false;
    bool given = false;   // the placed piece has arrived and stays still
    bool passive = true;  // ignores the pointer
    bool dragging = false, clicking = false, dclicking = false;
    float downTime = 0, upTime = 0, lastClick = 0;
    double GlowEndTime = 0;  // engine time the placement glow ends; 0 for none
    bool vertical = false;   // placed in an arm along the table's depth
    std::string currentToolTipText;
    // Resting in its hand row (dealt or laid out again), not on its way
    // elsewhere.
    bool inHandRow = false;
    // On the local turn: this piece fits the line (lifted) or not (dimmed).
    bool lifted = false, dimmed = false;
    double shakeEndTime = 0;  // engine time a refused piece stops shaking
    // The tooltip's two copies: yellow over a black shadow, made at start.
    engine::LabelStyle guiStyleFore, guiStyleBack;

    // --- accessors -----------------------------------------------------------
    void SetGiven(bool v) { given = v; }
    bool GetGiven() const { return given; }
    void SetPassive(bool v) { passive = v; }
    void SetSpeed(float v) {
        catchUp();
        speed = v;
    }
    void SetPlaced(bool v) { placed = v; }
    bool GetPlaced() const { return placed; }
    void SetOwner(const std::string& v) { owner = v; }
    const std::string& GetOwner() const { return owner; }
    void SetLValue(int v) { LValue = v; }
    int GetLValue() const { return LValue; }
    void SetRValue(int v) { RValue = v; }
    int GetRValue() const { return RValue; }
    void SetLTile(const std::string& v) { LTile = v; }
    const std::string& GetLTile() const { return LTile; }
    void SetRTile(const std::string& v) { RTile = v; }
    const std::string& GetRTile() const { return RTile; }
    void SetGameOrder(int v) { GameOrder = v; }
    int GetGameOrder() const { return GameOrder; }
    void ResetGlowing(bool v) { glowing = v; }
    void SetDestination(engine::Vec3 pValue, engine::Quat rValue) {
        catchUp();
        destination = pValue;
        rotation = rValue;
        inHandRow = false;
    }
    // A resting place in its seat's hand row: the piece shows there as the
    // hand is drawn for the player (see handView).
    void SetHandDestination(engine::Vec3 pValue, engine::Quat rValue) {
        SetDestination(pValue, rValue);
        inHandRow = true;
    }
    void SetOriginalDestination(engine::Vec3 pValue, engine::Quat rValue) {
        OriginalDestination = pValue;
        OriginalRotation = rValue;
    }

    // The tile identifier (the piece's tag).
    const std::string& id() const;
    bool isDouble() const { return LValue == RValue; }

    // Shows a half's picture ("Images/Die" + digit) on the left (k = 0) or
    // right (k = 1) half marker.
    void showHalf(int k, int digit);

    // --- placing (game_controller_place.cpp) ------------------------------------
    // Places this piece at an end of the line: "left" or "right", the placing
    // player's name, whether the table is online, whether a watched table is
    // being replayed (with the tile's record). False, with nothing changed,
    // when the move is refused.
    bool place_tile(const std::string& side, const std::string& player, bool Online, bool WATCHING,
                    const Tile* thisTile = nullptr);
    // The local player's tap: tries the preferred side, then the other one;
    // shows the arrows and places nothing when either end would take it.
    bool play_tile(const std::string& side);

    // --- pointer input, motion, glow, halos, tooltip (tile_controller_input.cpp)
    void start() override;
    void update() override;
    // At rest once it stands at its place, nobody handles it, and until its
    // placement glow ends.
    double restsUntil() const override;
    // Headless (Engine::catchUpStep), a piece rests through its motion once
    // it has taken the first step: the frames in which only pieces move are
    // not run, and the piece takes their steps when it is next called, or
    // when something is about to change where it goes (catchUp). Each step
    // is the one the frame would have taken, so it arrives, and counts as
    // placed, on the same frame as when every frame runs.
    bool calledWhileResting() const override { return catchingUp_; }
    // ... and needs no frame of its own to start a motion: it rests through
    // it from the frame in which its destination changed, as if it had
    // taken that frame's step (it had none to take).
    bool canPutOffFrame() const override;
    void putOffFrame() override;
    // Takes the steps of the frames before the current one (or before the
    // frame at `frameAt`) that were not run while the piece rested through
    // its motion; nothing otherwise. Whoever moves the destination, the
    // speed or the piece's parent calls it first.
    void catchUp();
    void catchUp(double frameAt);
    // Switched off, the piece stops where the frames so far took it.
    void onDisable() override;
    void onGUI() override;
    void onPointerEnter() override;
    void onPointerExit() override;
    void onPointerDown() override;
    void onPointerUp() override;
    void setHandHalo(const std::string& color, bool enabled);
    // The effect a placed double shows, by its value.
    static const char* doubleEffect(int value);
    // Seconds that make a press a tap, a long press, and the pause between
    // two presses before a drag may start.
    static constexpr float kTapSeconds = 0.3f;
    static constexpr float kLongPressSeconds = 2.0f;
    static constexpr float kDragGuardSeconds = 1.0f;
    // How much larger the local player's own pieces show in their hand, so
    // that they read at a glance.
    static constexpr float kLocalHandScale = 1.5f;
    // ... and how much farther apart they lie, a little less, so the row
    // stays close to the width of a dealt hand's seven slots.
    static constexpr float kLocalHandSpread = 1.45f;
    // Where and how large a piece resting in its hand row shows. The hands
    // keep their place on the screen whatever the zoom, beside their seats'
    // labels, and the local hand is drawn larger; the line of play alone
    // zooms. A piece lifted on the local turn stands a little forward.
    struct View {
        engine::Vec3 position;
        float scale = 1;
    };
    View handView(engine::Vec3 slot) const;
    // Starts the shake of a piece the line refused.
    void shake();
    // The local seat is to move and the turn is open to a tap.
    bool localTurnOpen() const;
    // The piece could be laid at an end of the line now (either end, or as
    // the opening piece the rules allow).
    bool fitsTheLine() const;
    // What a press of `held` seconds was.
    enum class PressKind { Tap, Neither, LongPress };
    static PressKind pressKind(float held);
    // The new place of a dragged piece among `count` pieces of its hand.
    static int dragIndex(int index, float x, int count);

    void awake() override;
    std::string_view typeName() const override { return "TileController"; }

  private:
    // Where the piece rested when a drag began, and its place in the hand.
    struct Rest {
        engine::Vec3 destination{};
        bool inHandRow = false;
        int index = -1;
    };
    Rest beforeDrag_;
    // The piece rests through its motion; `motionTime_` is the engine time
    // of the last frame whose step it has taken.
    bool catchingUp_ = false;
    double motionTime_ = 0;
    // Where the piece shows at rest now.
    View restingView() const;
    // The rest check's answer for a piece that is not being handled: it
    // stands elsewhere than at restingView(). The last answer that found it
    // there is kept with what it came from (the placement's stamp along its
    // parents, the destination, the lift, the zoom) and stays good while
    // they do: most pieces rest, and are asked every frame.
    bool awayFromRest() const;
    struct RestKey {
        std::uint64_t placement = 0;  // Transform::chainStamp(); 0: none kept
        engine::Vec3 destination{};
        engine::Quat rotation{};
        bool inHandRow = false, lifted = false, localHand = false;
        bool operator==(const RestKey&) const = default;
    };
    mutable RestKey atRest_;
    // The local player's own pieces show larger in their hand row.
    bool inLocalHand() const;
    // The zoom moves the hand rows toward the middle of the view (the
    // camera's size is not its first one).
    bool zoomMovesHands(const engine::Camera*& cam, float& k) const;
    // The piece stands elsewhere, turned or sized otherwise than there.
    bool awayFrom(const View& view) const;
    // One frame's step of the motion toward `view`, `dt` seconds long.
    void stepMotion(const View& view, float dt);
};

}  // namespace domino
