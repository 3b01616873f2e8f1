#pragma once
// The listeners: the web API over HTTP(S) and the game over WebSocket
// (WS or WSS), run by one io_context on a pool of threads. The network
// library stays inside server.cpp and its session files.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace dominod {

class Dispatcher;
class HttpHandler;
class Metrics;

struct ServerOptions {
    std::string bind_address = "127.0.0.1";
    std::uint16_t http_port = 4200;  // 0: chosen by the system
    std::uint16_t ws_port = 4201;
    std::filesystem::path tls_cert, tls_key;  // both or neither
    int threads = 1;                          // with a context of its own
    // A request must arrive whole within this time, from its first byte.
    std::chrono::milliseconds request_timeout{10000};
    // A keep-alive connection that sends nothing for this long is closed.
    std::chrono::milliseconds idle_timeout{30000};
    // A WebSocket that stays silent (no frame, no pong) for this long is closed.
    std::chrono::milliseconds ws_idle_timeout{60000};
    std::size_t ws_max_message = 64 * 1024;
    std::size_t ws_max_queue = 1024;  // frames waiting to go out per connection
    std::size_t max_connections = 4096;
};

class Server {
  public:
    // With `contexts`, the game's listener runs on those (the ones the
    // game's tables run on too, so a move does not hop between two pools of
    // threads), spreading the connections over them, and run() runs each
    // on a thread of its own; they must outlive the server. The web API
    // then has a context of its own run by `threads` threads. Without, both
    // listeners run on one context of their own run by `threads` threads.
    Server(ServerOptions options, HttpHandler& web, Dispatcher& game, Metrics& metrics,
           std::vector<boost::asio::io_context*> contexts = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Loads the certificate, binds both listeners and starts accepting.
    // Throws std::runtime_error with a readable message on failure.
    void listen();
    std::uint16_t httpPort() const;
    std::uint16_t wsPort() const;
    bool tls() const;

    // Runs the thread pool until stop() or SIGTERM/SIGINT (when
    // `handleSignals`): then no new connection is accepted, WebSockets are
    // closed with 1001 after their queued frames, answers under way are
    // finished, and run() returns (on a shared context, once the last
    // connection is gone: the context is stopped then, whatever else it
    // still runs).
    void run(bool handleSignals);
    // Safe from any thread.
    void stop();

    struct Impl;

  private:
    // Shared with every session, so a session that outlives the server
    // (one left in a stopped shared context) still finds it.
    std::shared_ptr<Impl> impl_;
    // The web API's context beside shared ones (see Impl::httpContext);
    // gone before the state its sessions keep alive.
    std::unique_ptr<boost::asio::io_context> httpContext_;
};

}  // namespace dominod
