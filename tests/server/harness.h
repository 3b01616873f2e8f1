#pragma once
// Test helpers: a real dominod started on ports the system picks, with a
// fresh data folder, and a small libcurl client.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/store/store.h"
#include "server/web/web_api.h"

namespace dominod::test {

// A fresh, empty folder under the build tree, named after the running test.
std::filesystem::path freshDir(const std::string& tag = "");

class Dominod {
  public:
    // Starts dominod on 127.0.0.1 with --port 0 --ws-port 0 and `extra`
    // arguments, and waits until it has written its ports.
    explicit Dominod(std::filesystem::path dataDir, std::vector<std::string> extra = {});
    ~Dominod();
    Dominod(const Dominod&) = delete;
    Dominod& operator=(const Dominod&) = delete;

    int httpPort() const { return http_; }
    int wsPort() const { return ws_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::string base() const;  // "http://127.0.0.1:N" or "https://..."
    std::string log() const;   // what it wrote on stderr

    // SIGTERM and wait: the exit status (-1 when killed by a signal).
    int terminate();
    void kill();  // SIGKILL and wait

  private:
    std::filesystem::path dataDir_;
    pid_t pid_ = -1;
    int http_ = 0, ws_ = 0;
    bool tls_ = false;
};

struct Reply {
    long status = 0;  // 0 when the transfer failed
    std::string body;
    std::string contentType;
    std::string error;  // libcurl's text when status is 0
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

struct CurlOptions {
    std::string caFile;  // trust this CA (HTTPS)
};

Reply httpPost(const std::string& url, const std::string& body, const CurlOptions& o = {});
Reply httpGet(const std::string& url, const CurlOptions& o = {});

// Registers a new guest; the reply's JSON.
nlohmann::json registerGuest(const std::string& base, const std::string& name);

// Rows for the store, with the members tests care about.
TableRow tableRow(const std::string& id, const std::string& name, const std::string& rules,
                  const std::string& customRules, const std::string& team1,
                  const std::string& team2, int maxpoints, int entryBet, bool isPublic,
                  bool standing);
LedgerPosting posting(const std::string& ddupit, std::int64_t amount, const std::string& reason,
                      const std::string& table = "", std::optional<std::int64_t> game = {},
                      std::optional<std::int32_t> round = {});
// With a verifier that takes the token "ok:ID" for the identity ID of any
// provider and refuses every other.
WebOptions webOptions(const std::filesystem::path& dir);

// A small JPEG of w x h pixels, as Base64.
std::string jpegBase64(int w, int h);

}  // namespace dominod::test
