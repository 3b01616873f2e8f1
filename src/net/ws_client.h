#pragma once
// The client's WebSocket to the game server: Boost.Beast over Asio on a
// thread of its own (its own io_context), "ws://" over TCP and "wss://" over
// OpenSSL with the certificate chain and the host name verified against the
// system's trust store plus an optional extra CA file. A failed
// verification is a connection error; there is no fallback to plain text.
//
// Nothing here touches game state: every event (open, message, error,
// close) is put on the event queue the owner gave, in the order it happened,
// and the owner's main loop takes them from there.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "game/message_queue.h"

namespace domino {

// Seconds of the steady clock, which every process of the machine shares.
inline double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct NetEvent {
    enum class Kind { Open, Message, Error, Close };
    Kind kind = Kind::Message;
    std::string text;     // the message, or the error's description
    int32_t code = 0;     // close code (1000 normal, 1006 abnormal, 1009 too big)
    uint64_t socket = 0;  // which WsClient it came from
    double arrived = 0;   // steadySeconds() when the socket's thread had it
};

struct TlsSettings {
    std::string extraCaFile;  // PEM file trusted beside the system's store; "" for none
};

class WsClient {
  public:
    // `events` receives this socket's events, tagged with `id`.
    WsClient(std::string url, TlsSettings tls, std::shared_ptr<MessageQueue<NetEvent>> events,
             uint64_t id);
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // Starts connecting in the background; the result arrives as an Open or
    // an Error followed by a Close (1006) event.
    void connect();
    // Sends one text frame (after those sent before it).
    void send(std::string text);
    // Closes with a code; the Close event follows.
    void close(int32_t code);
    bool isOpen() const { return open_.load(); }
    uint64_t id() const { return id_; }
    const std::string& url() const { return url_; }

    struct Impl;

  private:
    std::string url_;
    TlsSettings tls_;
    std::shared_ptr<MessageQueue<NetEvent>> events_;
    uint64_t id_;
    std::atomic<bool> open_{false};
    std::shared_ptr<Impl> impl_;
};

}  // namespace domino
