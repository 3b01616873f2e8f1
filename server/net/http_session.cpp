// One HTTP(S) connection: reads requests with a deadline and a body limit,
// hands them to the web API, writes the answers, keeps the connection alive
// while the client wants it.
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>

#include "server/net/http_types.h"
#include "server/net/impl.h"
#include "server/net/log.h"
#include "server/net/metrics.h"

namespace dominod {
namespace {

namespace http = beast::http;

// A request whose headers exceed this is answered with 431 in onReadError.
constexpr std::size_t kHeaderLimit = 16 * 1024;

// Each step starts one asynchronous operation whose handler starts the next: readRequest,
// onHeader, onBody, reply, then readRequest again or close. Every handler holds a shared_ptr to
// the session, so the session lives until its last handler is done. Plain and TLS connections
// share the code; kTls picks the handshake and the way of closing.
template <class Stream>
class HttpSession final : public SessionBase,
                          public std::enable_shared_from_this<HttpSession<Stream>> {
  public:
    static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

    template <class... Args>
    HttpSession(Server::Impl& server, std::uint64_t id, Args&&... args)
        : server_(server),
          stream_(std::forward<Args>(args)...),
          timer_(stream_.get_executor()),
          id_(id),
          context_("http#" + std::to_string(id)) {
        // Taken while the peer is still connected; every later request and log line uses this
        // copy.
        remote_ = peerAddress(socket());
        ++server_.metrics.http_connections;
    }

    // Runs for a session that add() refused as well, since the constructor has already counted it.
    ~HttpSession() override {
        --server_.metrics.http_connections;
        server_.remove(id_);
    }

    void start() {
        if constexpr (kTls) {
            // The handshake has the same deadline as a request: on expiry the socket is cancelled
            // and the handler below gets an error.
            arm(server_.options.request_timeout);
            stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](
                                                                  boost::system::error_code ec) {
                self->timer_.cancel();
                if (ec) {
                    logLine(LogLevel::Debug, self->context_,
                            "TLS handshake failed: " + ec.message());
                    self->close();
                    return;
                }
                self->readRequest();
            });
        } else {
            readRequest();
        }
    }

    // Posted to the stream's executor, because the flags are used without a lock. Only a pending
    // read is cancelled, even if part of a request has arrived; an answer being written goes out
    // first, and readRequest then sees `stopping` and closes.
    void shutdown() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            if (self->reading_) {
                self->stopped_ = true;
                socketCancel(self->socket());
            }
        });
    }

  private:
    tcp::socket& socket() { return beast::get_lowest_layer(stream_); }
    static void socketCancel(tcp::socket& s) {
        boost::system::error_code ignored;
        s.cancel(ignored);
    }

    // One timer serves every stage. Setting a new expiry cancels the previous wait, whose handler
    // gets an error and returns without touching the socket.
    void arm(std::chrono::milliseconds d) {
        timedOut_ = false;
        timer_.expires_after(d);
        timer_.async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
            if (ec) return;
            // Set before the cancel, so that onReadError can tell a missed deadline from other
            // aborted reads.
            self->timedOut_ = true;
            socketCancel(self->socket());
        });
    }

    void readRequest() {
        if (server_.stopping) {
            close();
            return;
        }
        // A parser handles one message only, so each request gets a new one. buffer_ stays, since
        // it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        reading_ = true;
        // This one deadline covers the wait for a request, its headers and its body; onHeader does
        // not extend it.
        arm(server_.options.request_timeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](boost::system::error_code ec, std::size_t) {
                self->onHeader(ec);
            });
    }

    void onHeader(boost::system::error_code ec) {
        if (ec) return onReadError(ec);
        // Timing starts once the headers are in, so idle keep-alive time does not count as
        // latency, but reading the body does.
        started_ = std::chrono::steady_clock::now();
        auto limit = server_.web.bodyLimit(std::string_view(parser_->get().target()));
        auto length = parser_->content_length();
        // A declared length over the limit is refused before the body is read. A body without a
        // declared length is stopped by the parser's limit during the read.
        if (length && *length > limit)
            return reply(errorResponse(413, "the request body is too large"), true);
        parser_->body_limit(limit);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](boost::system::error_code ec,
                                                           std::size_t) { self->onBody(ec); });
    }

    void onReadError(boost::system::error_code ec) {
        timer_.cancel();
        reading_ = false;
        // Tested first: a timeout arrives as operation_aborted, which the next check would close
        // without an answer.
        if (timedOut_) {
            // A quiet keep-alive connection just ends; a request that
            // trickles in is told why it was cut off.
            if (!parser_->got_some() && buffer_.size() == 0) return close();
            return reply(errorResponse(408, "the request did not arrive in time"), true);
        }
        // Only errors of the HTTP parser's own category are worth an answer; those of the socket
        // or TLS layer mean that the connection itself has failed.
        if (stopped_ || ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
            ec.category() != http::make_error_code(http::error::end_of_stream).category())
            return close();
        if (ec == http::error::body_limit)
            return reply(errorResponse(413, "the request body is too large"), true);
        if (ec == http::error::header_limit)
            return reply(errorResponse(431, "the request headers are too large"), true);
        return reply(errorResponse(400, "malformed HTTP request: " + ec.message()), true);
    }

    void onBody(boost::system::error_code ec) {
        if (ec) return onReadError(ec);
        timer_.cancel();
        reading_ = false;
        // Refers into parser_, which stays in place until the next readRequest, so keep_alive()
        // can still be asked after the body has been moved out.
        auto& req = parser_->get();
        HttpRequest in;
        in.id = ++server_.nextRequest;
        in.method = std::string(req.method_string());
        in.target = std::string(req.target());
        in.host = std::string(req[http::field::host]);
        in.remote = remote_;
        in.tls = kTls;
        in.body = std::move(req.body());
        HttpResponse out;
        // An exception must not escape into the I/O thread's run loop; the client gets a 500 and
        // the details go only to the log.
        try {
            out = server_.web.handle(in);
        } catch (const std::exception& e) {
            logLine(LogLevel::Error, context_, std::string("request failed: ") + e.what());
            out = errorResponse(500, "internal error");
        }
        reply(std::move(out), !req.keep_alive(), in.id, in.method + " " + pathOf(in.target));
    }

    // Keeps the query out of the log: "/pInvitation?tid=7" becomes "/pInvitation". Without a '?',
    // find gives npos and substr returns the whole target.
    static std::string pathOf(const std::string& target) {
        return target.substr(0, target.find('?'));
    }

    // Every answer passes through here, errors included. Errors found while reading pass
    // closeAfter, since the rest of the request may still be on its way and would be taken for the
    // next one; they have no request id.
    void reply(HttpResponse out, bool closeAfter, std::uint64_t requestId = 0,
               std::string what = {}) {
        // From here shutdown() must leave the socket alone, or it would cut off the answer.
        reading_ = false;
        // async_write only refers to the message, so the handler shares ownership until the write
        // is done.
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(11);
        res->result(static_cast<unsigned>(out.status));
        res->set(http::field::server, "dominod");
        res->set(http::field::content_type, out.content_type);
        // Set after the defaults, so the handler's headers can replace them; of two with the same
        // name the last wins.
        for (auto& [name, value] : out.headers) res->set(name, value);
        res->body() = std::move(out.body);
        // Decided once and captured by the write handler, so that what happens next matches the
        // header sent.
        bool keep = !closeAfter && !server_.stopping;
        res->keep_alive(keep);
        // Derives Content-Length from the body, so it must come after the body is set.
        res->prepare_payload();

        // started_ is empty when the headers never arrived in full; such a request counts as 0
        // seconds.
        double seconds =
            started_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - *started_)
                           .count()
                     : 0.0;
        started_.reset();
        server_.metrics.request(out.endpoint, out.status, seconds);
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1fms", seconds * 1000);
        std::string line = requestId ? "req " + std::to_string(requestId) + " " + what
                                     : std::string("(unread request)");
        logLine(out.status >= 500 ? LogLevel::Error : LogLevel::Info, context_,
                line + " " + std::to_string(out.status) + " " + ms + " from " + remote_);

        // A client that does not read its answer is cut off by the same timeout.
        arm(server_.options.request_timeout);
        http::async_write(stream_, *res,
                          [self = this->shared_from_this(), res, keep](boost::system::error_code ec,
                                                                       std::size_t) {
                              self->timer_.cancel();
                              if (ec || !keep) return self->close();
                              self->readRequest();
                          });
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        if constexpr (kTls) {
            // The peer gets one second to complete the TLS shutdown; then the cancelled operation
            // ends in the handler, which closes the socket.
            arm(std::chrono::milliseconds(1000));
            stream_.async_shutdown([self = this->shared_from_this()](boost::system::error_code) {
                self->timer_.cancel();
                boost::system::error_code ignored;
                self->socket().close(ignored);
            });
        } else {
            // Closing with unread bytes would reset the connection and could
            // destroy the answer before the client reads it: say we are
            // done, then read what is still coming for a moment.
            boost::system::error_code ignored;
            socket().shutdown(tcp::socket::shutdown_send, ignored);
            arm(std::chrono::milliseconds(1000));
            drain();
        }
    }

    // Discards input until the peer closes, an error occurs, 8 MiB (8u << 20 = 8388608 bytes) have
    // come in, or the one-second timer set in close() cancels the read. The timer is not restarted
    // per read, so a slow sender cannot prolong this.
    void drain() {
        if (!drainBuffer_) drainBuffer_ = std::make_unique<std::array<char, 16384>>();
        socket().async_read_some(
            asio::buffer(*drainBuffer_),
            [self = this->shared_from_this()](boost::system::error_code ec, std::size_t n) {
                self->drained_ += n;
                if (!ec && self->drained_ < (8u << 20)) return self->drain();
                self->timer_.cancel();
                boost::system::error_code ignored;
                self->socket().close(ignored);
            });
    }

    // Must stay declared before keep_, whose initialiser reads it.
    Server::Impl& server_;
    // On a context shared with others, which may outlive the server, the
    // server's state lives as long as any of its sessions.
    std::shared_ptr<Server::Impl> keep_ = server_.ownIoc ? nullptr : server_.shared_from_this();
    // Must precede timer_, which takes its executor from the stream during construction.
    Stream stream_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::uint64_t id_;
    std::string context_;
    std::string remote_;
    std::optional<std::chrono::steady_clock::time_point> started_;
    bool timedOut_ = false;
    bool reading_ = false;
    bool stopped_ = false;
    bool closed_ = false;
    std::unique_ptr<std::array<char, 16384>> drainBuffer_;
    std::size_t drained_ = 0;
};

}  // namespace

void startHttpSession(Server::Impl& server, tcp::socket socket, std::uint64_t id) {
    auto begin = [&](auto session) {
        // The server keeps only a weak_ptr; from start() on, the pending handlers own the session.
        if (!server.add(id, session))
            return;  // full or stopping: the socket closes with the session
        session->start();
    };
    if (server.tls)
        begin(std::make_shared<HttpSession<ssl::stream<tcp::socket>>>(server, id, std::move(socket),
                                                                      *server.tls));
    else
        begin(std::make_shared<HttpSession<tcp::socket>>(server, id, std::move(socket)));
}

}  // namespace dominod
