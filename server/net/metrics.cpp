/*
 * Counts web requests and their latencies under one mutex and renders them as text together with
 * the atomic gauges. request() feeds a counter per endpoint and status and a histogram per
 * endpoint; render() walks both maps and then appends the ready-made lines.
 */
#include "server/net/metrics.h"

#include <cstdio>

namespace dominod {
namespace {
// Upper bounds in seconds, ascending; a bucket's index is its bound's index here.
constexpr double kBounds[] = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                              0.05,   0.1,   0.25,   0.5,   1,    2.5};
constexpr std::size_t kBucketCount = sizeof kBounds / sizeof kBounds[0];

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}
}  // namespace

void Metrics::request(const std::string& endpoint, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{endpoint, status}];
    auto& h = latency_[endpoint];
    // An endpoint's first request creates its histogram without buckets.
    if (h.buckets.empty()) h.buckets.assign(kBucketCount, 0);
    // Each bucket counts all requests up to its bound: 0.003 s raises those from 0.005 to 2.5. A
    // request over 2.5 s raises none and shows only in `count`, which render() prints as "+Inf".
    for (std::size_t i = 0; i < kBucketCount; ++i)
        if (seconds <= kBounds[i]) ++h.buckets[i];
    ++h.count;
    h.sum += seconds;
}

std::string Metrics::render(const std::vector<std::string>& extra) const {
    std::string out;
    out += "# HELP dominod_connections Open connections by listener.\n";
    out += "# TYPE dominod_connections gauge\n";
    out +=
        "dominod_connections{listener=\"http\"} " + std::to_string(http_connections.load()) + "\n";
    out += "dominod_connections{listener=\"ws\"} " + std::to_string(ws_connections.load()) + "\n";
    out += "# HELP dominod_tables Tables the server holds.\n# TYPE dominod_tables gauge\n";
    out += "dominod_tables " + std::to_string(tables.load()) + "\n";
    // Held until the return, so counters and histograms match. more() runs under it too and must
    // not call request() or render() on this object, as the mutex is not recursive.
    std::lock_guard lock(mutex_);
    out += "# HELP dominod_requests_total Web requests by endpoint and status.\n";
    out += "# TYPE dominod_requests_total counter\n";
    for (const auto& [key, n] : requests_)
        out += "dominod_requests_total{endpoint=\"" + key.first + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(n) + "\n";
    out += "# HELP dominod_request_seconds Time to answer a web request.\n";
    out += "# TYPE dominod_request_seconds histogram\n";
    for (const auto& [endpoint, h] : latency_) {
        for (std::size_t i = 0; i < kBucketCount; ++i)
            out += "dominod_request_seconds_bucket{endpoint=\"" + endpoint + "\",le=\"" +
                   number(kBounds[i]) + "\"} " + std::to_string(h.buckets[i]) + "\n";
        out += "dominod_request_seconds_bucket{endpoint=\"" + endpoint + "\",le=\"+Inf\"} " +
               std::to_string(h.count) + "\n";
        out += "dominod_request_seconds_sum{endpoint=\"" + endpoint + "\"} " + number(h.sum) + "\n";
        out += "dominod_request_seconds_count{endpoint=\"" + endpoint + "\"} " +
               std::to_string(h.count) + "\n";
    }
    for (const auto& line : extra) out += line + "\n";
    if (more)
        for (const auto& line : more()) out += line + "\n";
    return out;
}

}  // namespace dominod
