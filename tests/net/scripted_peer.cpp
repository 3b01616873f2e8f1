/*
 * Serves WebSocket connections on a loopback port, plain or over TLS, with the socket work done by
 * one background thread that runs the io_context. An accepted socket goes through the TLS
 * handshake if there is one, then the WebSocket upgrade, and then reads until an error. Calls that
 * act on a connection are posted to that thread, so the connections need no lock of their own. The
 * mutex guards what both threads touch: the recorded texts, the count and the latest connection.
 */
#include "scripted_peer.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <nlohmann/json.hpp>

namespace domino::net_test {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

struct ScriptedPeer::Impl {
    struct Conn {
        virtual ~Conn() = default;
        virtual void send(std::string text) = 0;
        virtual void closeWith(uint16_t code) = 0;
        virtual void drop() = 0;
    };

    asio::io_context ioc;
    std::optional<ssl::context> tls;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::string> texts;
    int accepted = 0;
    std::shared_ptr<Conn> latest;

    void record(std::string t) {
        std::lock_guard lock(mutex);
        texts.push_back(std::move(t));
    }
    void opened(std::shared_ptr<Conn> c) {
        std::lock_guard lock(mutex);
        ++accepted;
        latest = std::move(c);
    }
    void accept();
};

namespace {

// Each pending operation's handler holds a shared_ptr to the connection, which keeps it alive
// until the handler has run.
template <typename Ws>
class PeerConn : public ScriptedPeer::Impl::Conn,
                 public std::enable_shared_from_this<PeerConn<Ws>> {
  public:
    template <typename... A>
    PeerConn(ScriptedPeer::Impl& peer, A&&... a) : peer_(peer), ws_(std::forward<A>(a)...) {}

    void start() {
        auto self = this->shared_from_this();
        if constexpr (std::is_same_v<Ws, websocket::stream<ssl::stream<tcp::socket>>>) {
            ws_.next_layer().async_handshake(ssl::stream_base::server,
                                             [self](beast::error_code ec) {
                                                 // After a failed handshake nothing more is started,
                                                 // so the connection is released without being
                                                 // counted.
                                                 if (!ec) self->wsAccept();
                                             });
        } else {
            wsAccept();
        }
    }
    void send(std::string text) override {
        out_.push_back(std::move(text));
        // Beast allows one write at a time, so a text starts one only when the queue was empty. If
        // "b" is sent while "a" is being written, the size is 2 and the handler of "a" starts "b".
        if (out_.size() == 1) write();
    }
    void closeWith(uint16_t code) override {
        ws_.async_close(websocket::close_reason(code), [self = this->shared_from_this()](auto) {});
    }
    void drop() override {
        beast::error_code ec;
        // Closing the TCP socket beneath the WebSocket and TLS layers skips both of their
        // farewells. Errors go to ec and are ignored, as the client may have gone already.
        beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).close(ec);
    }

  private:
    void wsAccept() {
        auto self = this->shared_from_this();
        ws_.async_accept([self](beast::error_code ec) {
            if (ec) return;
            // Counted before the first read, so by the time a text is recorded its connection is
            // in the count.
            self->peer_.opened(self);
            self->read();
        });
    }
    void read() {
        auto self = this->shared_from_this();
        ws_.async_read(buf_, [self](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->peer_.record(beast::buffers_to_string(self->buf_.data()));
            // async_read appends to the buffer, so without this the next text would begin with
            // this one.
            self->buf_.consume(self->buf_.size());
            self->read();
        });
    }
    void write() {
        auto self = this->shared_from_this();
        // The buffer only refers to the string, which must stay in the queue until the write is
        // over. Adding to the end of a deque does not move its other elements.
        ws_.async_write(asio::buffer(out_.front()), [self](beast::error_code ec, std::size_t) {
            self->out_.pop_front();
            if (!ec && !self->out_.empty()) self->write();
        });
    }

    ScriptedPeer::Impl& peer_;
    Ws ws_;
    beast::flat_buffer buf_;
    std::deque<std::string> out_;
};

}  // namespace

void ScriptedPeer::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
        if (ec) return;
        s.set_option(tcp::no_delay(true), ec);
        if (tls) {
            using Ws = websocket::stream<ssl::stream<tcp::socket>>;
            std::make_shared<PeerConn<Ws>>(*this, std::move(s), *tls)->start();
        } else {
            using Ws = websocket::stream<tcp::socket>;
            std::make_shared<PeerConn<Ws>>(*this, std::move(s))->start();
        }
        // Each accept takes one connection, so the next is asked for here. A failed accept ends
        // the chain.
        accept();
    });
}

ScriptedPeer::ScriptedPeer(std::optional<PeerTls> tls) : impl_(std::make_shared<Impl>()) {
    if (tls) {
        impl_->tls.emplace(ssl::context::tls_server);
        impl_->tls->use_certificate_chain_file(tls->certFile);
        impl_->tls->use_private_key_file(tls->keyFile, ssl::context::pem);
    }
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    // Queued before the thread starts, because run() returns at once when the io_context has no
    // work.
    impl_->accept();
    impl_->thread = std::thread([i = impl_.get()] { i->ioc.run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // The pending accept would keep run() going, so the join would not return without the stop.
    impl_->ioc.stop();
    impl_->thread.join();
}

uint16_t ScriptedPeer::port() const {
    return impl_->acceptor.local_endpoint().port();
}

int ScriptedPeer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

std::vector<std::string> ScriptedPeer::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->texts;
}

std::vector<std::string> ScriptedPeer::receivedCommands() const {
    std::vector<std::string> out;
    for (const auto& t : received()) {
        // A text that isn't JSON gives a discarded value instead of an exception and is listed as
        // "?", so the result has one entry per received text, at the same index.
        auto j = nlohmann::json::parse(t, nullptr, false);
        out.push_back(j.is_object() && j.contains("cmd") && j["cmd"].is_string()
                          ? j["cmd"].get<std::string>()
                          : "?");
    }
    return out;
}

namespace {
// Picks the connection at the time of the call, not when f runs, and does nothing when none has
// opened yet. The posted handler shares ownership of it.
template <typename F>
void onLatest(ScriptedPeer::Impl& i, F f) {
    std::shared_ptr<ScriptedPeer::Impl::Conn> c;
    {
        std::lock_guard lock(i.mutex);
        c = i.latest;
    }
    if (c) asio::post(i.ioc, [c, f] { f(*c); });
}
}  // namespace

void ScriptedPeer::send(std::string text) {
    onLatest(*impl_, [t = std::move(text)](Impl::Conn& c) { c.send(t); });
}
void ScriptedPeer::closeWith(uint16_t code) {
    onLatest(*impl_, [code](Impl::Conn& c) { c.closeWith(code); });
}
void ScriptedPeer::drop() {
    onLatest(*impl_, [](Impl::Conn& c) { c.drop(); });
}

bool pumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last try after the deadline, so step runs at least once even with a limit of zero.
    step();
    return done();
}

TestCertificates makeTestCertificates(const std::string& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    const std::string d = dir + "/";
    {
        // The names go into a file because the signing command below takes the certificate's
        // extensions from it.
        std::FILE* f = std::fopen((d + "san.ext").c_str(), "w");
        if (!f) return {};
        std::fputs("subjectAltName=DNS:localhost,IP:127.0.0.1\n", f);
        std::fclose(f);
    }
    // With -nodes the keys are written unencrypted, so nothing asks for a passphrase.
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The order matters: the last command signs the second one's request with the CA made by the
    // first.
    const std::string cmds[] = {
        "openssl req -x509 " + key + " -keyout " + d + "ca.key -out " + d +
            "ca.pem -days 2 -subj /CN=DominoTestCA",
        "openssl req " + key + " -keyout " + d + "server.key -out " + d +
            "server.csr -subj /CN=localhost",
        "openssl x509 -req -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d +
            "ca.key -CAcreateserial -out " + d + "server.pem -days 2 -extfile " + d + "san.ext",
    };
    for (const auto& c : cmds)
        if (std::system((c + " >/dev/null 2>&1").c_str()) != 0) return {};
    return {d + "ca.pem", d + "server.pem", d + "server.key"};
}

}  // namespace domino::net_test
