// One WebSocket (WS or WSS) connection: text frames of one JSON object each,
// under a size limit, handed to the dispatcher; outgoing frames queue and go
// one at a time; a close waits for the queue to drain.
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <array>
#include <chrono>
#include <list>
#include <optional>
#include <vector>

#include "server/net/dispatcher.h"
#include "server/net/impl.h"
#include "server/net/log.h"
#include "server/net/metrics.h"

namespace dominod {
namespace {

namespace websocket = beast::websocket;
using SteadyClock = std::chrono::steady_clock;

// Buffers that held a message, kept per thread for the next message that
// thread reads: a message is read into one with room already, instead of
// into a new buffer grown (and copied) as it arrives. A waiting connection
// still holds none. A few per thread, none larger than one message may be.
class MessageBuffers {
  public:
    beast::flat_buffer take() {
        if (free_.empty()) return beast::flat_buffer();
        beast::flat_buffer b = std::move(free_.back());
        free_.pop_back();
        return b;
    }
    void giveBack(beast::flat_buffer b, std::size_t maxMessage) {
        b.clear();
        if (free_.size() < kKept && b.capacity() <= maxMessage) free_.push_back(std::move(b));
    }

  private:
    static constexpr std::size_t kKept = 8;
    std::vector<beast::flat_buffer> free_;
};
thread_local MessageBuffers messageBuffers;

template <class Next>
class WsSession final : public SessionBase,
                        public WsConnection,
                        public std::enable_shared_from_this<WsSession<Next>> {
  public:
    static constexpr bool kTls = !std::is_same_v<Next, tcp::socket>;

    template <class... Args>
    WsSession(Server::Impl& server, std::uint64_t id, Args&&... args)
        : server_(server),
          ws_(std::forward<Args>(args)...),
          id_(id),
          context_("ws#" + std::to_string(id)) {
        remote_ = peerAddress(beast::get_lowest_layer(ws_));
    }

    ~WsSession() override { server_.remove(id_); }

    void start() {
        if constexpr (kTls) {
            timer_.emplace(ws_.get_executor(), server_.options.request_timeout);
            timer_->async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
                if (!ec) {
                    boost::system::error_code ignored;
                    beast::get_lowest_layer(self->ws_).cancel(ignored);
                }
            });
            ws_.next_layer().async_handshake(
                ssl::stream_base::server,
                [self = this->shared_from_this()](boost::system::error_code ec) {
                    self->timer_.reset();  // its wait ends, cancelled
                    if (ec) {
                        logLine(LogLevel::Debug, self->context_,
                                "TLS handshake failed: " + ec.message());
                        return;
                    }
                    self->acceptUpgrade();
                });
        } else {
            acceptUpgrade();
        }
    }

    std::uint64_t id() const override { return id_; }
    const std::string& remote() const override { return remote_; }

    void send(std::string text) override {
        sendShared(SharedFrame{std::move(text), nullptr, nullptr});
    }

    void sendShared(SharedFrame frame) override {
        // At once when this thread runs the connection's context (its own
        // message's answer, or a table run here that relays to it).
        asio::dispatch(ws_.get_executor(), [self = this->shared_from_this(),
                                            frame = std::move(frame)]() mutable {
            if (self->closing_ || self->done_) return;
            if (self->queue_.size() >= self->server_.options.ws_max_queue) {
                logLine(LogLevel::Warn, self->context_,
                        "closing: too many frames waiting to go out");
                self->queue_.clear();
                self->beginClose(websocket::close_code::policy_error, "too many messages waiting");
                return;
            }
            self->queue_.push_back(std::move(frame));
            self->writeNext();
        });
    }

    void close(int code, const std::string& reason) override {
        asio::post(ws_.get_executor(), [self = this->shared_from_this(), code, reason] {
            self->beginClose(static_cast<websocket::close_code>(code), reason);
        });
    }

    void shutdown() override { close(websocket::close_code::going_away, "server shutting down"); }

  private:
    void acceptUpgrade() {
        // The stream's own idle timer is re-armed by every read, a timer
        // operation and a cancelled wait per frame: the idle limit is kept
        // by one timer of the session's instead (watchIdle), and the
        // stream keeps only its limit on the handshake and the close.
        websocket::stream_base::timeout t{};
        t.handshake_timeout = server_.options.request_timeout;
        t.idle_timeout = websocket::stream_base::none();
        t.keep_alive_pings = false;
        ws_.set_option(t);
        // Pongs (and pings) count as heard from the peer.
        ws_.control_callback(
            [this](websocket::frame_type, beast::string_view) { heard_ = SteadyClock::now(); });
        ws_.read_message_max(server_.options.ws_max_message);
        // Each frame goes out whole in one write: split into fragments of
        // the write buffer's size, a round state would cost two writes.
        ws_.auto_fragment(false);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(beast::http::field::server, "dominod"); }));
        ws_.async_accept([self = this->shared_from_this()](boost::system::error_code ec) {
            if (ec) {
                logLine(LogLevel::Debug, self->context_, "upgrade refused: " + ec.message());
                return;
            }
            self->open_ = true;
            self->heard_ = SteadyClock::now();
            self->watchIdle(self->heard_ + self->server_.options.ws_idle_timeout / 2);
            ++self->server_.metrics.ws_connections;
            logLine(LogLevel::Info, self->context_, "open from " + self->remote_);
            self->server_.game.onOpen(self);
            if (self->server_.stopping)
                self->beginClose(websocket::close_code::going_away, "server shutting down");
            self->read();
        });
    }

    // A connection mostly waits, and while it waits it holds no buffer of
    // its own: it first waits for the start of the next message with an
    // empty buffer (the stream reads the frame's header into its small
    // fixed one), then reads that message into `buffer_`, one that its
    // thread kept from an earlier message (MessageBuffers) or a new one,
    // given back once the message was handled.
    void read() {
        // Empty, but not null: the stream's text check reads from the
        // pointer it is given even for no bytes.
        ws_.async_read_some(
            asio::mutable_buffer(&noBytes_, 0),
            [self = this->shared_from_this()](boost::system::error_code ec, std::size_t) {
                self->onMessageStart(ec);
            });
    }

    // The idle limit: one wait at a time, not one per frame. At half the
    // limit of silence (nothing read, not even a pong) the peer is pinged;
    // at the whole limit the connection is closed.
    void watchIdle(SteadyClock::time_point at) {
        if (!idleTimer_) idleTimer_.emplace(ws_.get_executor());
        idleTimer_->expires_at(at);
        idleTimer_->async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
            if (!ec) self->onIdleCheck();
        });
    }

    void onIdleCheck() {
        if (done_) return;
        const auto limit = server_.options.ws_idle_timeout;
        const auto now = SteadyClock::now();
        if (now - heard_ >= limit) {
            logLine(LogLevel::Info, context_, "closing: silent for too long");
            boost::system::error_code ignored;
            beast::get_lowest_layer(ws_).close(ignored);
            return;
        }
        if (now - heard_ >= limit / 2 && pingedFor_ != heard_) {
            pingedFor_ = heard_;
            pingDue_ = true;
            writeNext();
        }
        watchIdle(now - heard_ >= limit / 2 ? heard_ + limit : heard_ + limit / 2);
    }

    void onMessageStart(boost::system::error_code ec) {
        heard_ = SteadyClock::now();
        // An empty message is whole already.
        if (ec || ws_.is_message_done()) return onRead(ec);
        buffer_ = messageBuffers.take();
        ws_.async_read(
            buffer_, [self = this->shared_from_this()](boost::system::error_code ec, std::size_t) {
                self->onRead(ec);
            });
    }

    void onRead(boost::system::error_code ec) {
        if (ec) {
            if (ec == websocket::error::message_too_big)
                logLine(LogLevel::Warn, context_, "closing: a message over the size limit");
            return finish(ec == websocket::error::closed ? "closed by the peer" : ec.message());
        }
        if (closing_) {
            releaseBuffer();
            return read();
        }
        if (!ws_.got_text()) {
            releaseBuffer();
            beginClose(websocket::close_code::unknown_data, "text frames only");
            return read();
        }
        const auto data = buffer_.cdata();
        bool isObject = true;
        try {
            isObject = server_.game.onText(
                this->shared_from_this(),
                std::string_view(static_cast<const char*>(data.data()), data.size()));
        } catch (const std::exception& e) {
            logLine(LogLevel::Error, context_, std::string("message failed: ") + e.what());
            beginClose(websocket::close_code::internal_error, "internal error");
        }
        releaseBuffer();
        if (!isObject)
            beginClose(websocket::close_code::bad_payload, "each message is one JSON object");
        read();
    }

    // Given back after every message rather than kept by every waiting
    // connection; the next message read on this thread takes it.
    void releaseBuffer() {
        messageBuffers.giveBack(std::move(buffer_), server_.options.ws_max_message);
        buffer_ = beast::flat_buffer();
    }

    void writeNext() {
        if (writing_ || done_) return;
        if (pingDue_ && !closing_) {
            pingDue_ = false;
            writing_ = true;
            ws_.async_ping({}, [self = this->shared_from_this()](boost::system::error_code ec) {
                self->writing_ = false;
                if (ec) return self->finish(ec.message());
                self->writeNext();
            });
            return;
        }
        if (queue_.empty()) {
            if (closing_ && !closeSent_) {
                closeSent_ = true;
                ws_.async_close(websocket::close_reason(closeCode_, closeText_),
                                [self = this->shared_from_this()](boost::system::error_code) {});
            }
            return;
        }
        writing_ = true;
        ws_.text(true);
        const SharedFrame& f = queue_.front();
        const std::array<asio::const_buffer, 3> parts{
            asio::buffer(f.head), f.body ? asio::buffer(*f.body) : asio::const_buffer(),
            f.tail ? asio::buffer(*f.tail) : asio::const_buffer()};
        ws_.async_write(
            parts, [self = this->shared_from_this()](boost::system::error_code ec, std::size_t) {
                self->writing_ = false;
                if (ec) return self->finish(ec.message());
                self->queue_.pop_front();
                self->writeNext();
            });
    }

    void beginClose(websocket::close_code code, const std::string& reason) {
        if (closing_ || done_) return;
        closing_ = true;
        closeCode_ = code;
        closeText_ = reason;
        if (!open_) {
            boost::system::error_code ignored;
            beast::get_lowest_layer(ws_).close(ignored);
            return;
        }
        writeNext();
    }

    void finish(const std::string& why) {
        if (done_) return;
        done_ = true;
        queue_.clear();
        if (idleTimer_) idleTimer_->cancel();
        if (open_) {
            --server_.metrics.ws_connections;
            logLine(LogLevel::Info, context_, "closed: " + why);
            server_.game.onClose(this->shared_from_this());
        }
    }

    Server::Impl& server_;
    // On a context shared with others, which may outlive the server, the
    // server's state lives as long as any of its sessions.
    std::shared_ptr<Server::Impl> keep_ = server_.ownIoc ? nullptr : server_.shared_from_this();
    // Without the code and state of compression, which dominod never offers.
    websocket::stream<Next, false> ws_;
    // The TLS handshake's time limit, only while it runs.
    std::optional<asio::steady_timer> timer_;
    beast::flat_buffer buffer_;
    char noBytes_ = 0;
    // The idle limit's one timer, and when the peer was last heard.
    std::optional<asio::steady_timer> idleTimer_;
    SteadyClock::time_point heard_{};
    SteadyClock::time_point pingedFor_{};
    bool pingDue_ = false;
    // A list, not a deque: an idle connection's queue holds no memory (a
    // deque keeps a block even when empty) and frames are few at a time.
    std::list<SharedFrame> queue_;
    websocket::close_code closeCode_ = websocket::close_code::normal;
    std::string closeText_;
    std::uint64_t id_;
    std::string context_;
    std::string remote_;
    bool open_ = false;
    bool writing_ = false;
    bool closing_ = false;
    bool closeSent_ = false;
    bool done_ = false;
};

}  // namespace

void startWsSession(Server::Impl& server, tcp::socket socket, std::uint64_t id) {
    auto begin = [&](auto session) {
        if (!server.add(id, session)) return;
        session->start();
    };
    if (server.tls)
        begin(std::make_shared<WsSession<ssl::stream<tcp::socket>>>(server, id, std::move(socket),
                                                                    *server.tls));
    else
        begin(std::make_shared<WsSession<tcp::socket>>(server, id, std::move(socket)));
}

}  // namespace dominod
