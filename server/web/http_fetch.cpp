/*
 * Fetches one URL in a blocking libcurl transfer, gathering the reply in a bounded string and
 * returning either the HTTP status with the body or status 0 with an error text.
 */
#include "server/web/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace dominod {

namespace {

constexpr std::size_t kMaxReply = 1 << 20;

// libcurl calls this with each piece as it arrives. Taking fewer bytes than offered makes the
// transfer fail, so a reply over 1,048,576 bytes ends as an error and not as a shortened body.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
    auto* body = static_cast<std::string*>(user);
    if (body->size() + size * n > kMaxReply) return 0;  // aborts the transfer
    body->append(data, size * n);
    return size * n;
}

}  // namespace

FetchResult curlFetch(const std::string& url, const std::string& bearer) {
    static std::once_flag once;
    // libcurl's global setup must be done before the first handle; call_once makes other threads
    // wait until it is.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    FetchResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.error = "libcurl could not start";
        return result;
    }
    curl_slist* headers = nullptr;
    std::string authorization;
    if (!bearer.empty()) {
        authorization = "Authorization: Bearer " + bearer;
        headers = curl_slist_append(headers, authorization.c_str());
    }
    headers = curl_slist_append(headers, "Accept: application/json");
    // libcurl keeps the pointer and not a copy, so the list has to live until the transfer is
    // over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                           curl_slist_free_all);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &result.body);
    CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
        // Part of the reply may have arrived before the failure; it is dropped so that an error
        // carries no body.
        result.body.clear();
        return result;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace dominod
