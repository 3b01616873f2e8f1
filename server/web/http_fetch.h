#pragma once
// The server's own outgoing requests: the identity providers' discovery
// documents, keys and profile endpoints.
#include <functional>
#include <string>

namespace dominod {

struct FetchResult {
    long status = 0;  // 0: no HTTP answer (unreachable, timed out, too large, ...)
    std::string body;
    std::string error;  // what went wrong when status is 0
};

// GET `url`, with "Authorization: Bearer <bearer>" unless `bearer` is empty.
using HttpFetch = std::function<FetchResult(const std::string& url, const std::string& bearer)>;

// libcurl: http and https only, the system's trust store, no redirects
// followed, 5 s to connect, 10 s in all, replies up to 1 MiB.
FetchResult curlFetch(const std::string& url, const std::string& bearer);

}  // namespace dominod
