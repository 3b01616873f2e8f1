#pragma once
// The seam between the WebSocket listener and whatever serves the game:
// the listener owns the connections, checks frames (text only, one JSON
// object each, under the size limit) and hands every message to the
// dispatcher; the dispatcher answers through the connection.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/wire/wire_json.h"
#include "server/net/frame.h"

namespace dominod {

class WsConnection {
  public:
    virtual ~WsConnection() = default;
    virtual std::uint64_t id() const = 0;
    virtual const std::string& remote() const = 0;
    // Queues one text frame; safe from any thread. A peer that lets too
    // many frames pile up is closed (1008).
    virtual void send(std::string text) = 0;
    // The same for a frame whose body other connections share.
    virtual void sendShared(SharedFrame frame) { send(frame.joined()); }
    // Sends the queued frames, then closes with `code` (1000 normal, 1001
    // going away, 1008 policy, ...). Safe from any thread.
    virtual void close(int code, const std::string& reason) = 0;

    // The dispatcher's own record of this connection, so that it need not
    // look it up for every frame; touched only on the connection's strand
    // (in onOpen, onText, onMessage and onClose).
    std::shared_ptr<void> dispatcherData;
};

class Dispatcher {
  public:
    virtual ~Dispatcher() = default;
    // All three are called on the connection's own strand: calls for one
    // connection never overlap, calls for different ones may.
    virtual void onOpen(const std::shared_ptr<WsConnection>& connection) = 0;
    virtual void onMessage(const std::shared_ptr<WsConnection>& connection,
                           domino::Json message) = 0;
    // One received text frame. False when it is not one JSON object (the
    // listener then closes with 1007). The listener has checked that the
    // text is valid UTF-8 (a text frame that is not is closed with 1007
    // before it gets here), so the JSON reader need not check it again. By
    // default the text is parsed into a tree for onMessage; a dispatcher that
    // can answer a message from a few members reads it without building one.
    virtual bool onText(const std::shared_ptr<WsConnection>& connection, std::string_view text);
    virtual void onClose(const std::shared_ptr<WsConnection>& connection) = 0;
};

// Until tables are served: answers every message but an acknowledgement
// with "pPong", which clients accept and ignore.
class IdleDispatcher final : public Dispatcher {
  public:
    void onOpen(const std::shared_ptr<WsConnection>&) override {}
    void onMessage(const std::shared_ptr<WsConnection>& connection, domino::Json message) override;
    void onClose(const std::shared_ptr<WsConnection>&) override {}
};

}  // namespace dominod
