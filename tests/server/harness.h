#pragma once
// Test helpers: a real dominod started on ports the system picks, with a
// fresh data folder, and a small libcurl client.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/dominod_process.h"
#include "server/store/store.h"
#include "server/web/web_api.h"

namespace dominod::test {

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
