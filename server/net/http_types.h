#pragma once
// What the HTTP listener hands to the web API and gets back: plain records,
// so the endpoints never see the network library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dominod {

struct HttpRequest {
    std::uint64_t id = 0;  // the request's number in the log
    std::string method;    // "GET", "POST", ...
    std::string target;    // path and query, as sent ("/pInvitation?tid=...")
    std::string host;      // the Host header
    std::string remote;    // the peer's address
    bool tls = false;
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // The endpoint's name for the metrics ("wanato", "img", "other", ...).
    std::string endpoint = "other";
};

class HttpHandler {
  public:
    virtual ~HttpHandler() = default;
    // The largest body accepted for a target; a larger one is refused with
    // 413 before it is read.
    virtual std::size_t bodyLimit(std::string_view target) const = 0;
    // Called on an I/O thread; may be called from several threads at once.
    virtual HttpResponse handle(const HttpRequest& request) = 0;
};

// A JSON error reply: {"error": message}.
HttpResponse errorResponse(int status, std::string_view message);

}  // namespace dominod
