#pragma once
// GameNet: the client's connection to the game server. It opens the
// WebSocket, turns a command name into a filled Container and queues its
// text, sends the queue one message at a time, acknowledges every received
// message, hands received messages to the receive queue (server notices
// straight to the dispatcher), raises the reconnect flag when the
// connection drops, and asks the server to resend what failed its checks.
//
// Threads: the WebSocket runs on its own thread and only queues events
// (open, message, error, close). Everything else, including the handling of
// those events, runs on the main loop when it calls pollEvents(), in arrival
// order, so ClientConfig and the game records are only ever touched by the
// main thread. See docs/net.md.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/game_control.h"
#include "game/message_queue.h"
#include "game/records.h"
#include "net/wire/container.h"
#include "net/ws_client.h"
#include "platform/nullable.h"
#include "table/game_controller.h"

namespace domino {

struct ClientConfig;
class UIController;

class GameNet : public MessageSender {
  public:
    // Takes the driver's records once: its GameControl, RoundControl, the
    // local seat's Hand and its interface (which may be null).
    GameNet(ClientConfig& das, GameController& driver);
    ~GameNet() override;

    // --- the connection --------------------------------------------------------------
    // Opens a new connection: "connect", "watch" or "reconnect" (any other
    // value acts as "connect"). The previous socket is not closed. While
    // cancelReconnect is set the socket is made but never opened.
    void Connect(const std::string& connectCmd);
    // Closes with 1000 and clears ClientConfig::reconnect.
    void Disconnect();
    bool isConnectionAlive() const;
    // Handles the connection's events that arrived since the last call, in
    // order. The round driver calls it once per frame while online.
    void pollEvents();

    // --- sending ---------------------------------------------------------------------
    // Builds and queues one message; false only when a "pTalk" text is refused.
    bool Do_send(const std::string& cmd, const NullableString& param = std::nullopt);
    // The table driver's way in (param: a JSON text for "pTalk", else ignored).
    Result Do_send(const std::string& cmd, const nlohmann::json& param) override;
    // Sends the oldest queued message when the socket is open; one per call.
    void actualSend();
    // Sends "pAck" at once, bypassing the queue.
    void Do_ack();
    // Queues the request that makes the server resend (see docs/net.md).
    void Retry(int32_t errno_);

    // --- receiving -------------------------------------------------------------------
    // Reads one received text and applies it; false when refused with a
    // numbered abort or dropped as unreadable.
    bool Command_dispatcher(const std::string& text);
    // Going online: the seat lists hold only the local player.
    void ResetGameStructures();

    // The chat filter (net/wire/chat_filter.h, the server's too).
    static bool chatTextAllowed(const std::string& text);
    // A raw text whose member "cmd" is "pAlert" followed by a comma.
    static bool isAlertText(const std::string& text);

    // --- fields ----------------------------------------------------------------------
    ClientConfig* das;
    GameController* GScript;
    GameControl* wholeG;
    RoundControl* G;
    Hand* P;
    UIController* UIPanel;
    std::shared_ptr<WsClient> ws;
    MessageQueue<std::string> sendQueue;
    bool noupdate = false;
    bool cancelReconnect = false;
    bool debug = false;
    // Players whose chat is sent back to the table as the local player's own.
    // Empty unless the owner configures it: relaying is impersonation, so no
    // client does it by default.
    std::vector<std::string> relayHandles;

    // --- figures (domino online --figures) -------------------------------------------
    // When set, each received text's arrival on the socket's thread is kept
    // until the text is dispatched, and replayStarted() takes the time from
    // the arrival of the message dispatched last to the start of what it
    // shows (another player's move or pass, a watched snapshot's replay).
    bool timeReplays = false;
    double lastArrival = -1;           // of the text dispatched last; < 0 unknown or taken
    std::vector<double> replayDelays;  // seconds, one per replay started
    void replayStarted();

  private:
    void log(int level, const std::string& text) const;
    std::string me() const;
    void onEvent(const NetEvent& e);
    bool abort(int32_t code, const char* text);

    void onWait(const Container& msg);
    void onOrder(const Json& raw, const Container& msg);
    void onJoined(const Json& raw, const Container& msg);
    void onHand(const Json& raw, const Container& msg);
    bool staleRoundEnd(const Container& msg) const;
    void onUpdate(const Json& raw, const Container& msg);
    void onWin(const Json& raw, const Container& msg);
    bool onAlert(const Container& msg);
    bool onTalk(const Container& msg);
    void onWatchUpdate(const Json& raw, const Container& msg);
    // Checks and installs the rules of a "pJoined" or "gUpdateW" (code 16).
    void installRules(const Container& msg);
    void addPictureSlots(const std::string& name, const Container& msg);

    std::shared_ptr<MessageQueue<NetEvent>> events_;
    std::map<uint64_t, std::string> connectCmds_;     // per socket: how it was opened
    std::vector<std::shared_ptr<WsClient>> earlier_;  // replaced sockets, left to close
    // With timeReplays: per received text's hash, the arrivals not yet dispatched.
    std::unordered_map<std::size_t, std::deque<double>> arrivals_;
    uint64_t nextSocket_ = 0;
};

}  // namespace domino
