/*
 * Accepts connections for the web API and the game's WebSocket, gives them to sessions, and winds
 * everything down on a stop. listen() prepares TLS and both ports and must come before run(),
 * which lends threads to the contexts and blocks. An accepted socket gets its executor from
 * connectionExecutor() and goes to a session; a WebSocket session registers through add() and
 * leaves through remove() in its destructor. stop() sets the `stopping` flag and asks live
 * sessions to shut down; the last remove(), or a timer, then ends the wait.
 */
#include "server/net/server.h"

#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/net/impl.h"
#include "server/net/log.h"

namespace dominod {

// The peer may already be gone, and then the endpoint lookup fails; the error_code form turns that
// into "?" instead of an exception.
std::string peerAddress(const tcp::socket& socket) {
    boost::system::error_code ec;
    auto ep = socket.remote_endpoint(ec);
    return ec ? std::string("?") : ep.address().to_string();
}

bool Server::Impl::add(std::uint64_t id, std::weak_ptr<SessionBase> session) {
    std::lock_guard lock(sessionsMutex);
    // Checked under the lock that stop() takes for its snapshot, after it has set the flag: a
    // session is either in that snapshot or refused here. With max_connections at 4096, the 4097th
    // session is refused.
    if (stopping || sessions.size() >= options.max_connections) return false;
    sessions.emplace(id, std::move(session));
    return true;
}

void Server::Impl::remove(std::uint64_t id) {
    bool last = false;
    {
        std::lock_guard lock(sessionsMutex);
        // A WebSocket session that add() refused still comes here from its destructor; erasing an
        // id that is not in the map does nothing.
        sessions.erase(id);
        last = sessions.empty() && stopping;
    }
    // The handler holds a shared pointer because the session being destroyed may be the last owner
    // of this state.
    if (last) asio::post(control, [self = shared_from_this()] { self->lastConnectionGone(); });
}

void Server::Impl::lastConnectionGone() {
    // Otherwise the pending five-second wait would still count as work and hold up the end of
    // run().
    forceStop.cancel();
    if (!ownIoc) stopContexts();
}

void Server::Impl::stopContexts() {
    for (auto* context : pool) context->stop();
    if (httpContext) httpContext->stop();
}

asio::any_io_executor Server::Impl::connectionExecutor(bool websocket) {
    // Several threads may run this context, so a strand keeps one connection's handlers from
    // overlapping; the same goes for the web API's context below.
    if (ownIoc) return asio::make_strand(ioc);
    if (!websocket && httpContext) return asio::make_strand(*httpContext);
    // Round robin: with three contexts, successive connections get 0, 1, 2, 0. No strand is
    // needed, as run() gives a pool context a single thread.
    return pool[nextContext++ % pool.size()]->get_executor();
}

void Server::Impl::accept(tcp::acceptor& acceptor, bool websocket) {
    // Accepted on the acceptors' own context, then handed to the context the
    // connection runs on: an accept left pending at a stop then holds no
    // socket of another context, which may be gone before its own.
    acceptor.async_accept(
        ownIoc ? asio::any_io_executor(asio::make_strand(ioc)) : acceptor.get_executor(),
        [this, &acceptor, websocket](boost::system::error_code ec, tcp::socket socket) {
            // Returning without calling accept() again is what ends the loop; a socket accepted
            // just as the stop began is closed by its destructor.
            if (ec == asio::error::operation_aborted || stopping) return;
            if (!ec && !ownIoc) {
                // assign() needs to know whether the descriptor is IPv4 or IPv6. A failure in any
                // of these steps lands in `ec` and is logged below like a failed accept.
                const auto protocol = socket.local_endpoint(ec).protocol();
                if (!ec) {
                    const auto handle = socket.release(ec);
                    if (!ec) {
                        tcp::socket moved(connectionExecutor(websocket));
                        moved.assign(protocol, handle, ec);
                        // After release() no socket owns the descriptor, so if assign() fails it
                        // would leak unless closed by hand.
                        if (ec) ::close(handle);
                        socket = std::move(moved);
                    }
                }
            }
            if (!ec) {
                auto id = ++nextConnection;
                // Small frames go out at once: without this a reply waits on
                // the peer's delayed acknowledgement (tens of milliseconds).
                boost::system::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                if (websocket)
                    startWsSession(*this, std::move(socket), id);
                else
                    startHttpSession(*this, std::move(socket), id);
            } else {
                logLine(LogLevel::Warn, "", "accept failed: " + ec.message());
            }
            // Reached after a failed accept too, so one error does not silence the listener.
            accept(acceptor, websocket);
        });
}

Server::Server(ServerOptions options, HttpHandler& web, Dispatcher& game, Metrics& metrics,
               std::vector<boost::asio::io_context*> contexts)
    : impl_(std::make_shared<Impl>(std::move(options), web, game, metrics, std::move(contexts))) {
    if (!impl_->ownIoc) {
        httpContext_ = std::make_unique<asio::io_context>();
        impl_->httpContext = httpContext_.get();
    }
}

Server::~Server() {
    // The state may outlive the server (its sessions keep it); its context
    // for the web API does not.
    impl_->httpContext = nullptr;
}

namespace {
// Each step runs only if the one before succeeded, so `ec` keeps the first failure for the
// message. The reuse option has to be set before bind() to have an effect on it.
void bindAcceptor(tcp::acceptor& acceptor, const asio::ip::address& address, std::uint16_t port) {
    tcp::endpoint endpoint(address, port);
    boost::system::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + address.to_string() + ":" +
                                 std::to_string(port) + ": " + ec.message());
}
}  // namespace

void Server::listen() {
    auto& o = impl_->options;
    // True when exactly one of the two paths is given; with neither, the server runs without TLS.
    if (o.tls_cert.empty() != o.tls_key.empty())
        throw std::runtime_error("TLS needs both a certificate and a key");
    if (!o.tls_cert.empty()) {
        impl_->tls.emplace(ssl::context::tls_server);
        auto& ctx = *impl_->tls;
        ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                        ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                        ssl::context::single_dh_use);
        boost::system::error_code ec;
        ctx.use_certificate_chain_file(o.tls_cert.string(), ec);
        if (ec)
            throw std::runtime_error("cannot load the TLS certificate " + o.tls_cert.string() +
                                     ": " + ec.message());
        // Loaded after the certificate, so that OpenSSL also rejects a key that does not match it.
        ctx.use_private_key_file(o.tls_key.string(), ssl::context::pem, ec);
        if (ec)
            throw std::runtime_error("cannot load the TLS key " + o.tls_key.string() + ": " +
                                     ec.message());
    }
    boost::system::error_code ec;
    auto address = asio::ip::make_address(o.bind_address, ec);
    if (ec) throw std::runtime_error("not an IP address: " + o.bind_address);
    // Both ports are bound before either accepts, so a port already in use throws with no accept
    // pending.
    bindAcceptor(impl_->httpAcceptor, address, o.http_port);
    bindAcceptor(impl_->wsAcceptor, address, o.ws_port);
    impl_->accept(impl_->httpAcceptor, false);
    impl_->accept(impl_->wsAcceptor, true);
}

// Reads the port really bound, which matters when the option was 0. Throws if the acceptor is not
// open, so call it after listen() and before a stop.
std::uint16_t Server::httpPort() const {
    return impl_->httpAcceptor.local_endpoint().port();
}
std::uint16_t Server::wsPort() const {
    return impl_->wsAcceptor.local_endpoint().port();
}
bool Server::tls() const {
    return impl_->tls.has_value();
}

void Server::run(bool handleSignals) {
    if (handleSignals) {
        impl_->signals.emplace(impl_->control, SIGINT, SIGTERM);
        impl_->signals->async_wait([this](boost::system::error_code ec, int sig) {
            if (ec) return;
            logLine(LogLevel::Info, "",
                    std::string("stopping on ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
            stop();
        });
    }
    std::vector<std::thread> pool;
    if (impl_->ownIoc) {
        int n = std::max(1, impl_->options.threads);
        // The calling thread is one of the n: with `threads` at 4, three are started here; 0 or
        // less still gives one.
        for (int i = 1; i < n; ++i) pool.emplace_back([this] { impl_->ioc.run(); });
        impl_->ioc.run();
    } else {
        // One thread a context; a context without connections yet waits
        // for them rather than returning at once.
        using Guard = asio::executor_work_guard<asio::io_context::executor_type>;
        std::vector<Guard> work;
        for (auto* context : impl_->pool) work.emplace_back(context->get_executor());
        // Starts at 1, while the calling thread runs impl_->ioc below. Three contexts and
        // `threads` at 2 make two threads here and two for the web API.
        for (std::size_t i = 1; i < impl_->pool.size(); ++i)
            pool.emplace_back([context = impl_->pool[i]] { context->run(); });
        work.emplace_back(httpContext_->get_executor());
        for (int i = 0; i < std::max(1, impl_->options.threads); ++i)
            pool.emplace_back([context = httpContext_.get()] { context->run(); });
        impl_->ioc.run();
    }
    // The guards went out of scope with the block above, so these threads end once their context
    // is stopped or has no work left.
    for (auto& t : pool) t.join();
}

void Server::stop() {
    // Only the first call goes on, whether it comes from the signal handler or from another
    // thread.
    if (impl_->stopping.exchange(true)) return;
    // The handler holds a bare pointer, so the Server must stay alive until it has run.
    asio::post(impl_->control, [impl = impl_.get()] {
        boost::system::error_code ignored;
        impl->httpAcceptor.close(ignored);
        impl->wsAcceptor.close(ignored);
        if (impl->signals) impl->signals->cancel(ignored);
        // Holding the sessions until the handler returns keeps the last remove() from happening
        // before forceStop is armed. It also lets them be released outside the lock: a session's
        // destructor calls remove(), which takes the same mutex.
        std::vector<std::shared_ptr<SessionBase>> live;
        {
            std::lock_guard lock(impl->sessionsMutex);
            for (auto& [id, weak] : impl->sessions)
                if (auto s = weak.lock()) live.push_back(std::move(s));
        }
        for (auto& s : live) s->shutdown();
        // No session is left whose destructor would report the end, so it is done here. A second
        // call from a late remove() only repeats the cancel and the stops.
        if (live.empty()) return impl->lastConnectionGone();
        // Peers that never finish are not waited for longer than this.
        impl->forceStop.expires_after(std::chrono::seconds(5));
        impl->forceStop.async_wait([impl](boost::system::error_code ec) {
            // An error here means lastConnectionGone() cancelled the timer, and nothing needs
            // forcing.
            if (!ec) {
                logLine(LogLevel::Warn, "", "connections still open after 5 s; stopping anyway");
                impl->ioc.stop();
                if (!impl->ownIoc) impl->stopContexts();
            }
        });
    });
}

}  // namespace dominod
