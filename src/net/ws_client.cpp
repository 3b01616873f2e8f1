// The one file of the client that sees Beast: the WebSocket session, plain
// or over TLS, run on the client's own I/O thread.
#include "net/ws_client.h"

#include <deque>
#include <thread>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "net/wire/wire_json.h"

namespace domino {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

struct Url {
    bool ok = false;
    bool tls = false;
    std::string host, port, target = "/";
};

// "ws://host:port/path" or "wss://..."; the port defaults to the scheme's.
Url parseUrl(const std::string& url) {
    Url u;
    std::string rest;
    if (url.rfind("wss://", 0) == 0) {
        u.tls = true;
        rest = url.substr(6);
    } else if (url.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
    } else {
        return u;
    }
    auto slash = rest.find('/');
    if (slash != std::string::npos) {
        u.target = rest.substr(slash);
        rest = rest.substr(0, slash);
    }
    if (!rest.empty() && rest[0] == '[') {  // [v6 address]:port
        auto close = rest.find(']');
        if (close == std::string::npos) return u;
        // The brackets are dropped, since the resolver takes the bare address: "[::1]:9000" has
        // its ']' at 4, so the host is the 3 characters "::1" and the port starts at 6, "9000".
        u.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size() && rest[close + 1] == ':') u.port = rest.substr(close + 2);
    } else {
        auto colon = rest.rfind(':');
        // With no colon the position is npos, and substr(0, npos) takes the whole rest as the
        // host.
        u.host = rest.substr(0, colon);
        if (colon != std::string::npos) u.port = rest.substr(colon + 1);
    }
    if (u.port.empty()) u.port = u.tls ? "443" : "80";
    u.ok = !u.host.empty();
    return u;
}

// Close codes this side reports itself when the connection ends without one from the peer.
// finish() puts the code passed to close() before them.
constexpr int32_t kAbnormalClose = 1006;
constexpr int32_t kTooBigClose = 1009;

}  // namespace

// What the two kinds of connection share, seen from WsClient.
struct WsClient::Impl {
    std::unique_ptr<ssl::context> tls;  // outlives every stream made from it
    asio::io_context ioc;
    // Keeps ioc.run() from returning while nothing is pending, for example after the session has
    // ended, so the thread stays until ~Impl.
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    std::thread thread;

    // Hides the stream type, so that Impl holds a plain or a TLS Session alike. Its calls are
    // posted to ioc and run on the I/O thread only, which is why a Session needs no lock for its
    // own state.
    struct Conn {
        virtual ~Conn() = default;
        virtual void start() = 0;
        virtual void send(std::string text) = 0;
        virtual void close(int32_t code) = 0;
        virtual void abort() = 0;
    };
    std::shared_ptr<Conn> conn;

    ~Impl() {
        // The connection is dropped and the thread stopped: a closing
        // handshake the peer never answers must not keep the owner waiting.
        asio::post(ioc, [this, c = conn] {
            // conn is null when connect() gave up over the CA file. The stop follows at once, so
            // handlers that the abort makes ready do not run, and an owner going away gets no
            // Close event from it.
            if (c) c->abort();
            ioc.stop();
        });
        work.reset();
        // No thread exists yet when connect() gave up early. Otherwise the join must come before
        // the members are destroyed, because the thread is still using ioc.
        if (thread.joinable()) thread.join();
    }
};

namespace {

// One connection, driven by a chain of handlers: start, onResolve, onConnect, onTls (TLS only),
// onHandshake, then onRead again and again. Each handler captures `self`, which keeps the session
// alive while an operation is pending, so it must be created by make_shared. A failing step in the
// chain ends in finish().
template <typename Ws>
class Session : public WsClient::Impl::Conn, public std::enable_shared_from_this<Session<Ws>> {
  public:
    template <typename... Args>
    Session(asio::io_context& ioc, Url url, std::shared_ptr<MessageQueue<NetEvent>> events,
            uint64_t id, std::atomic<bool>& open, Args&&... streamArgs)
        : resolver_(ioc),
          ws_(std::forward<Args>(streamArgs)...),
          url_(std::move(url)),
          events_(std::move(events)),
          id_(id),
          open_(open) {}

    void start() override {
        auto self = this->shared_from_this();
        // One deadline for the connect and the TLS handshake together: it is not renewed between
        // them, and the time spent on the lookup counts against it.
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(15));
        resolver_.async_resolve(url_.host, url_.port,
                                [self](beast::error_code ec, tcp::resolver::results_type r) {
                                    self->onResolve(ec, std::move(r));
                                });
    }

    void send(std::string text) override {
        // A text stays at the front of outbox_ until its write completes, so a size of 1 after the
        // push means no write is under way. Beast allows one at a time. Texts sent before the
        // opening wait here for onHandshake.
        outbox_.push_back(std::move(text));
        if (outbox_.size() == 1 && open_.load()) write();
    }

    void close(int32_t code) override {
        // One closing handshake: Beast allows no second one under way.
        if (finished_ || closing_) return;
        // Kept even when the connection never opened: after close(1000) during the connect, the
        // Close event carries 1000, not 1006.
        closeCode_ = code;
        if (open_.load()) {
            closing_ = true;
            auto self = this->shared_from_this();
            // The handler has nothing to do: the pending read fails when the connection closes,
            // and onRead reports the end.
            ws_.async_close(websocket::close_reason(static_cast<uint16_t>(code)),
                            [self](beast::error_code) {});
        } else {
            abort();
        }
    }

    // Drops the connection at once (the owner is going away, or it never opened).
    void abort() override {
        beast::error_code ignored;
        // Stops a lookup; closing the socket makes a pending connect, handshake or read complete
        // with an error, and that handler calls finish().
        resolver_.cancel();
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

  private:
    void push(NetEvent::Kind kind, std::string text = {}, int32_t code = 0) {
        events_->push(NetEvent{kind, std::move(text), code, id_, steadySeconds()});
    }

    // The end of the connection, reported once: an error line, then the close.
    void finish(const std::string& error, int32_t code) {
        if (finished_) return;
        finished_ = true;
        // Cleared before the events are pushed, so whoever takes the Close event already finds the
        // flag false.
        open_.store(false);
        if (!error.empty()) push(NetEvent::Kind::Error, error);
        push(NetEvent::Kind::Close, {}, closeCode_ ? closeCode_ : code);
    }

    void onResolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (ec) return finish("cannot resolve " + url_.host + ": " + ec.message(), kAbnormalClose);
        auto self = this->shared_from_this();
        beast::get_lowest_layer(ws_).async_connect(
            results, [self](beast::error_code ec, const tcp::endpoint&) { self->onConnect(ec); });
    }

    void onConnect(beast::error_code ec) {
        if (ec)
            return finish("cannot connect to " + url_.host + ":" + url_.port + ": " + ec.message(),
                          kAbnormalClose);
        // Small messages, each awaited: no coalescing delay.
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
        // The branch is compiled only for the TLS stream; the plain one has no native_handle() at
        // this layer.
        if constexpr (std::is_same_v<Ws, websocket::stream<ssl::stream<beast::tcp_stream>>>) {
            auto& tls = ws_.next_layer();
            // A server with several host names picks its certificate by this name, so it must be
            // set before the handshake.
            if (!SSL_set_tlsext_host_name(tls.native_handle(), url_.host.c_str()))
                return finish("TLS: cannot set the server name", kAbnormalClose);
            tls.set_verify_mode(ssl::verify_peer);
            // verify_peer alone would accept a valid certificate issued for another host; this
            // ties it to the one in the address.
            tls.set_verify_callback(ssl::host_name_verification(url_.host));
            auto self = this->shared_from_this();
            tls.async_handshake(ssl::stream_base::client,
                                [self](beast::error_code ec) { self->onTls(ec); });
        } else {
            handshake();
        }
    }

    void onTls(beast::error_code ec) {
        if constexpr (std::is_same_v<Ws, websocket::stream<ssl::stream<beast::tcp_stream>>>) {
            if (ec) {
                std::string why = ec.message();
                // OpenSSL's verify result names the cause (an expired certificate, say) where the
                // error code only tells that verification failed.
                long verify = SSL_get_verify_result(ws_.next_layer().native_handle());
                if (verify != X509_V_OK) why = X509_verify_cert_error_string(verify);
                return finish("TLS handshake with " + url_.host +
                                  " failed, the server's certificate is not trusted: " + why,
                              kAbnormalClose);
            }
        }
        handshake();
    }

    void handshake() {
        // The TCP stream's deadline must be lifted before the WebSocket stream's own timeouts take
        // over, or it would cut an open connection.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        // The limit parseObject uses by default: a message of 1048576 bytes passes, one byte more
        // ends the read with message_too_big.
        ws_.read_message_max(kMaxFrameBytes);
        auto self = this->shared_from_this();
        ws_.async_handshake(url_.host + ":" + url_.port, url_.target,
                            [self](beast::error_code ec) { self->onHandshake(ec); });
    }

    void onHandshake(beast::error_code ec) {
        if (ec) return finish("WebSocket handshake failed: " + ec.message(), kAbnormalClose);
        open_.store(true);
        push(NetEvent::Kind::Open);
        if (closeCode_) return close(closeCode_);
        if (!outbox_.empty()) write();
        read();
    }

    void read() {
        auto self = this->shared_from_this();
        ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == websocket::error::closed) return finish({}, ws_.reason().code);
        if (ec == websocket::error::message_too_big) {
            // Beast has already failed the connection with 1009.
            return finish("a frame larger than " + std::to_string(kMaxFrameBytes) +
                              " bytes arrived; connection closed",
                          kTooBigClose);
        }
        // The end of a close we asked for is no error.
        if (ec) return finish(closeCode_ ? std::string() : ec.message(), kAbnormalClose);
        // Binary messages are read and dropped.
        if (ws_.got_text()) push(NetEvent::Kind::Message, beast::buffers_to_string(buffer_.data()));
        // async_read appends to the buffer, so without this the next message would arrive glued to
        // this one.
        buffer_.consume(buffer_.size());
        read();
    }

    void write() {
        auto self = this->shared_from_this();
        ws_.text(true);
        // The buffer only points at the front text, which must stay put until the handler runs;
        // push_back on a deque does not move the elements already there.
        ws_.async_write(asio::buffer(outbox_.front()), [self](beast::error_code ec, std::size_t) {
            self->outbox_.pop_front();
            if (!ec && !self->outbox_.empty() && self->open_.load()) self->write();
        });
    }

    tcp::resolver resolver_;
    Ws ws_;
    Url url_;
    std::shared_ptr<MessageQueue<NetEvent>> events_;
    uint64_t id_;
    // The owner's flag, so the I/O thread must end before the WsClient does.
    std::atomic<bool>& open_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    // 0 while no close has been asked for.
    int32_t closeCode_ = 0;
    bool finished_ = false;
    bool closing_ = false;
};

}  // namespace

WsClient::WsClient(std::string url, TlsSettings tls, std::shared_ptr<MessageQueue<NetEvent>> events,
                   uint64_t id)
    : url_(std::move(url)), tls_(std::move(tls)), events_(std::move(events)), id_(id) {}

WsClient::~WsClient() {
    // Joins the I/O thread while open_ and the other members still exist.
    impl_.reset();
}

void WsClient::connect() {
    // impl_ stays set after the connection ends, so one WsClient makes one connection. Only a bad
    // address or CA file leaves it empty for another try.
    if (impl_) return;
    Url u = parseUrl(url_);
    if (!u.ok) {
        events_->push({NetEvent::Kind::Error, "not a WebSocket address: " + url_, 0, id_});
        events_->push({NetEvent::Kind::Close, {}, kAbnormalClose, id_});
        return;
    }
    impl_ = std::make_shared<Impl>();
    if (u.tls) {
        impl_->tls = std::make_unique<ssl::context>(ssl::context::tls_client);
        ssl::context& ctx = *impl_->tls;
        beast::error_code ec;
        ctx.set_default_verify_paths(ec);
        if (!tls_.extraCaFile.empty()) {
            // Adds to the system's default authorities, and does not replace them.
            ctx.load_verify_file(tls_.extraCaFile, ec);
            if (ec) {
                events_->push({NetEvent::Kind::Error,
                               "cannot read the CA file " + tls_.extraCaFile + ": " + ec.message(),
                               0, id_});
                events_->push({NetEvent::Kind::Close, {}, kAbnormalClose, id_});
                impl_.reset();
                return;
            }
        }
        ctx.set_verify_mode(ssl::verify_peer);
        using Ws = websocket::stream<ssl::stream<beast::tcp_stream>>;
        impl_->conn =
            std::make_shared<Session<Ws>>(impl_->ioc, u, events_, id_, open_, impl_->ioc, ctx);
    } else {
        using Ws = websocket::stream<beast::tcp_stream>;
        impl_->conn = std::make_shared<Session<Ws>>(impl_->ioc, u, events_, id_, open_, impl_->ioc);
    }
    auto conn = impl_->conn;
    // Queued before the thread runs and before send() or close() can post, so start() comes first.
    asio::post(impl_->ioc, [conn] { conn->start(); });
    // The thread takes a plain pointer: a shared one would keep Impl alive, and its destructor,
    // which joins this thread, could not run from the owner's reset.
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

void WsClient::send(std::string text) {
    // Before connect() the text is dropped; after it, the session queues the text until the
    // connection opens.
    if (!impl_) return;
    asio::post(impl_->ioc,
               [conn = impl_->conn, t = std::move(text)]() mutable { conn->send(std::move(t)); });
}

void WsClient::close(int32_t code) {
    if (!impl_) return;
    asio::post(impl_->ioc, [conn = impl_->conn, code] { conn->close(code); });
}

}  // namespace domino
