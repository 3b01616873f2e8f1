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

fs::path freshDir(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (auto& c : name)
        if (c == '/') c = '_';
    const fs::path root = fs::path(DOMINO_BINARY_DIR) / "test-data" / "server";
    const std::string prefix = name + tag + "-";
    // Earlier runs' folders of the same test go; this run's stays to be looked at.
    std::error_code ec;
    if (fs::exists(root, ec))
        for (const auto& e : fs::directory_iterator(root, ec))
            if (e.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(e.path(), ec);
    fs::path dir = root / (prefix + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

Dominod::Dominod(fs::path dataDir, std::vector<std::string> extra) : dataDir_(std::move(dataDir)) {
    std::vector<std::string> args = {DOMINOD_PATH, "--data-dir", dataDir_.string(), "--port", "0",
                                     "--ws-port",  "0",          "--threads",       "2"};
    for (auto& a : extra) {
        if (a == "--tls-cert") tls_ = true;
        args.push_back(a);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fs::remove(dataDir_ / "ports.json");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string logFile = (dataDir_ / "dominod.log").string();
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    int rc = posix_spawn(&pid_, DOMINOD_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start dominod");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(dataDir_ / "ports.json");
        auto j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_discarded() && j.is_object()) {
            http_ = j.at("http").get<int>();
            ws_ = j.at("ws").get<int>();
            return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("dominod exited at start: " + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
    throw std::runtime_error("dominod did not report its ports: " + log());
}

Dominod::~Dominod() {
    if (pid_ > 0) kill();
}

std::string Dominod::base() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(http_);
}

std::string Dominod::log() const {
    std::ifstream in(dataDir_ / "dominod.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Dominod::terminate() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Dominod::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

namespace {
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

Reply perform(const std::string& url, const std::string* body, const CurlOptions& o) {
    Reply r;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!o.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, o.caFile.c_str());
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        char* type = nullptr;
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
    auto r = httpPost(base + "/wanato", reg.dump());
    EXPECT_EQ(r.status, 200) << r.body << r.error;
    return r.json();
}

TableRow tableRow(const std::string& id, const std::string& name, const std::string& rules,
                  const std::string& customRules, const std::string& team1,
                  const std::string& team2, int maxpoints, int entryBet, bool isPublic,
                  bool standing) {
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
        if (token.rfind("ok:", 0) != 0) return {Verification::Outcome::Refused, {}, "not ok"};
        return {Verification::Outcome::Verified, {token.substr(3), ""}, ""};
    }
    nlohmann::json offered() const override { return nlohmann::json::object(); }
};
}  // namespace

WebOptions webOptions(const fs::path& dir) {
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
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = 90;
            p[3] = 255;
        }
    return domino::base64Encode(domino::encodeJpeg(img, 90));
}

}  // namespace dominod::test
