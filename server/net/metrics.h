#pragma once
// Counters for /metrics, in the Prometheus text format.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dominod {

class Metrics {
  public:
    std::atomic<std::int64_t> http_connections{0};
    std::atomic<std::int64_t> ws_connections{0};
    std::atomic<std::int64_t> tables{0};

    // More lines from outside the listeners (already formatted), asked for
    // at every render: the allocator's figures, when it reports any.
    std::function<std::vector<std::string>()> more;

    void request(const std::string& endpoint, int status, double seconds);
    // The whole text; `extra` lines (already formatted) are appended.
    std::string render(const std::vector<std::string>& extra) const;

  private:
    struct Histogram {
        std::vector<std::uint64_t> buckets;  // cumulative counts by bound
        std::uint64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Histogram> latency_;
};

}  // namespace dominod
