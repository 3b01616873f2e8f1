#pragma once
// A scripted game server for the connection tests: a small Beast WebSocket
// server on a loopback port the system picks, plain or over TLS. The test
// says what it sends and when it closes; the peer records every text it
// receives, in order.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace domino::net_test {

struct PeerTls {
    std::string certFile;  // PEM chain of the server
    std::string keyFile;
};

class ScriptedPeer {
  public:
    explicit ScriptedPeer(std::optional<PeerTls> tls = std::nullopt);
    ~ScriptedPeer();

    uint16_t port() const;
    // Connections accepted (and handshaken) so far.
    int connections() const;
    // Every text received on any connection, in arrival order.
    std::vector<std::string> received() const;
    // The commands ("cmd") of the received texts.
    std::vector<std::string> receivedCommands() const;

    // To the latest connection.
    void send(std::string text);
    // A close frame with this code.
    void closeWith(uint16_t code);
    // The TCP connection dropped without a close frame (the client sees 1006).
    void drop();

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

// Runs `step` until `done` holds or the time is up; true when it held.
bool pumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(5));

// A test CA and a server certificate it signed for "localhost" and
// 127.0.0.1, made by openssl in `dir`. Empty paths when openssl failed.
struct TestCertificates {
    std::string caFile, certFile, keyFile;
};
TestCertificates makeTestCertificates(const std::string& dir);

}  // namespace domino::net_test
