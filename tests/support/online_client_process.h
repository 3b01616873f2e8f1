#pragma once
// A headless `domino online` player for the window tests: the shared test
// client at the slower pace a window beside it follows (the table's base
// delay 0.05 s, five minutes to finish). Killed when the object goes.
#include <string>
#include <utility>
#include <vector>

#include "headless_client.h"

namespace dominod::test {

class OnlineClient : public Client {
  public:
    OnlineClient(const Dominod& server, const std::string& name,
                 std::vector<std::string> extra = {})
        : Client(server, name, atWindowPace(std::move(extra))) {}

    // Waits (real time) until stdout matches `pattern`.
    bool waitFor(const std::string& pattern, double seconds) {
        return !Client::waitFor(pattern, seconds).empty();
    }

  private:
    // Later options win, so these override the shared client's own pace.
    static std::vector<std::string> atWindowPace(std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"--wait1", "0.05", "--timeout", "300"});
        return extra;
    }
};

}  // namespace dominod::test
