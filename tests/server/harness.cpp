/*
 * Gives the server tests a blocking HTTP client, ready-made store rows, web options and generated
 * JPEG images. httpPost and httpGet share one transfer routine, which tells them apart by whether
 * there is a body and reports a failed transfer as text instead of throwing. registerGuest goes
 * through httpPost to a running server, while the row and option builders serve tests that work on
 * a store or WebApi directly. All web options point to one verifier that lives as long as the
 * process.
 */
#include "harness.h"

#include "server/web/identity.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base64.h"
#include "platform/image_codec.h"

extern char** environ;

namespace dominod::test {

namespace fs = std::filesystem;

namespace {
// libcurl may deliver a body in several pieces, so each is appended. Returning anything other than
// the size received would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// A null body means GET. Each call uses a handle of its own, so no connection or setting carries
// over from one request to the next.
Reply perform(const std::string& url, const std::string* body, const CurlOptions& o) {
    Reply r;
    CURL* curl = curl_easy_init();
    // libcurl does not copy this list, so it is freed only after the transfer.
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    // Limits the whole transfer to 20 seconds; a server that hangs then yields status 0 and an
    // error text.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!o.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, o.caFile.c_str());
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so body must live until the transfer ends. The explicit
        // size below lets a body with zero bytes go out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    CURLcode rc = curl_easy_perform(curl);
    // CURLE_OK means that the transfer worked, not that the server agreed: a 401 or 503 also lands
    // here, with its status and body.
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        char* type = nullptr;
        // The text belongs to the handle and is null without a Content-Type header, so it is
        // checked and copied before the cleanup.
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (type) r.contentType = type;
    } else {
        r.error = curl_easy_strerror(rc);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}
}  // namespace

Reply httpPost(const std::string& url, const std::string& body, const CurlOptions& o) {
    return perform(url, &body, o);
}

Reply httpGet(const std::string& url, const CurlOptions& o) {
    return perform(url, nullptr, o);
}

nlohmann::json registerGuest(const std::string& base, const std::string& name) {
    nlohmann::json reg = {{"auth_type", "AN"},    {"external_id", name}, {"player", name},
                          {"name", name},         {"country", "VE"},     {"ddupit", nullptr},
                          {"AuthToken", nullptr}, {"version", "0.1.0"},  {"device", "test"}};
    // The check does not stop the test. After a failed transfer the body does not parse, and the
    // caller gets a discarded JSON value, not an exception.
    auto r = httpPost(base + "/wanato", reg.dump());
    EXPECT_EQ(r.status, 200) << r.body << r.error;
    return r.json();
}

TableRow tableRow(const std::string& id, const std::string& name, const std::string& rules,
                  const std::string& customRules, const std::string& team1,
                  const std::string& team2, int maxpoints, int entryBet, bool isPublic,
                  bool standing) {
    // Members not set here, such as created and closed, keep the defaults of TableRow; a test that
    // needs them sets them afterwards.
    TableRow t;
    t.id = id;
    t.name = name;
    t.rules = rules;
    t.custom_rules = customRules;
    t.team1 = team1;
    t.team2 = team2;
    t.maxpoints = maxpoints;
    t.entry_bet = entryBet;
    t.is_public = isPublic;
    t.standing = standing;
    return t;
}

LedgerPosting posting(const std::string& ddupit, std::int64_t amount, const std::string& reason,
                      const std::string& table, std::optional<std::int64_t> game,
                      std::optional<std::int32_t> round) {
    LedgerPosting p;
    p.ddupit = ddupit;
    p.amount = amount;
    p.reason = reason;
    p.table_id = table;
    p.game_id = game;
    p.round = round;
    return p;
}

namespace {
class AcceptingVerifier final : public IdentityVerifier {
  public:
    Verification verify(const std::string&, const std::string& token, std::int64_t) override {
        // Searching from position 0 makes this a prefix test. "ok:bea" gives the identity "bea" by
        // dropping three characters; the provider and the time play no part.
        if (token.rfind("ok:", 0) != 0) return {Verification::Outcome::Refused, {}, "not ok"};
        return {Verification::Outcome::Verified, {token.substr(3), ""}, ""};
    }
    nlohmann::json offered() const override { return nlohmann::json::object(); }
};
}  // namespace

WebOptions webOptions(const fs::path& dir) {
    // WebOptions holds only a pointer, so the verifier is static to outlive every WebApi built
    // from these options.
    static AcceptingVerifier verifier;
    WebOptions o;
    o.spool = dir / "spool";
    o.identities = &verifier;
    return o;
}

std::string jpegBase64(int w, int h) {
    domino::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = img.pixel(x, y);
            // The casts wrap past 255, so x = 37 gives 259 - 256 = 3. The pixels depend only on x
            // and y, and equal sizes give equal images.
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = 90;
            p[3] = 255;
        }
    return domino::base64Encode(domino::encodeJpeg(img, 90));
}

}  // namespace dominod::test
