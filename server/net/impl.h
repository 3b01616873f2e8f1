#pragma once
// Inside the listeners: the network library's types. Only the three files
// of the listeners include this header.
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "server/net/server.h"

namespace dominod {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

class SessionBase {
  public:
    virtual ~SessionBase() = default;
    // The server is stopping: finish what is under way, then close.
    virtual void shutdown() = 0;
};

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
    Impl(ServerOptions o, HttpHandler& w, Dispatcher& g, Metrics& m,
         std::vector<asio::io_context*> shared)
        : options(std::move(o)),
          web(w),
          game(g),
          metrics(m),
          ownIoc(shared.empty() ? std::make_unique<asio::io_context>() : nullptr),
          pool(shared.empty() ? std::vector<asio::io_context*>{ownIoc.get()} : std::move(shared)),
          ioc(*pool.front()),
          control(asio::make_strand(ioc)),
          httpAcceptor(control),
          wsAcceptor(control),
          forceStop(control) {}

    ServerOptions options;
    HttpHandler& web;
    Dispatcher& game;
    Metrics& metrics;

    std::unique_ptr<asio::io_context> ownIoc;  // null when the contexts are shared
    // The contexts connections are spread over. Shared ones are run by one
    // thread each, so a connection needs no strand: everything of it runs
    // on its context's one thread. The own one is run by the pool of
    // `threads`, and each connection is on a strand of it.
    std::vector<asio::io_context*> pool;
    asio::io_context& ioc;  // the first: acceptors, signals, stop
    // With shared contexts, the web API's connections run on a context of
    // their own (the server's, run by `threads` threads): an answer that
    // takes long (a board of many tables, a write of the store) then holds
    // up no game connection that shares its thread. Null without.
    asio::io_context* httpContext = nullptr;
    std::atomic<std::size_t> nextContext{0};
    asio::strand<asio::io_context::executor_type> control;  // acceptors, signals, stop
    std::optional<ssl::context> tls;
    tcp::acceptor httpAcceptor;
    tcp::acceptor wsAcceptor;
    asio::steady_timer forceStop;
    std::optional<asio::signal_set> signals;
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> nextConnection{0};
    std::atomic<std::uint64_t> nextRequest{0};

    std::mutex sessionsMutex;
    std::map<std::uint64_t, std::weak_ptr<SessionBase>> sessions;

    // False when the server is full or stopping: the caller drops the socket.
    bool add(std::uint64_t id, std::weak_ptr<SessionBase> session);
    void remove(std::uint64_t id);

    void accept(tcp::acceptor& acceptor, bool websocket);
    // Stopping and no connection left: a shared context, which other work
    // keeps busy, is stopped so that run() returns.
    void lastConnectionGone();
    // Stops every shared context (run() then returns).
    void stopContexts();
    // Where the next connection runs.
    asio::any_io_executor connectionExecutor(bool websocket);
};

void startHttpSession(Server::Impl& server, tcp::socket socket, std::uint64_t id);
void startWsSession(Server::Impl& server, tcp::socket socket, std::uint64_t id);

// "1.2.3.4" (or "?" when the socket has no peer any more).
std::string peerAddress(const tcp::socket& socket);

}  // namespace dominod
