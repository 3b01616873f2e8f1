/*
 * Runs a Node identity provider as a child process and plays the browser and the app that sign in
 * against it. The constructor returns only once the child has printed its issuer address, and
 * closing the pipe to the child's stdin is the signal to stop. signInWithCode builds an
 * authorization request, has followToRedirect walk the redirects to the one carrying the code,
 * then trades that code for tokens. A failed start throws, while a failed sign-in shows in the
 * status or in empty strings.
 */
#include "oidc_provider.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <nlohmann/json.hpp>

#include "platform/base64.h"

extern char** environ;

namespace dominod::test {

namespace fs = std::filesystem;

OidcProvider::OidcProvider(const fs::path& logDir, const std::string& clientId) {
    const fs::path dir = DOMINO_OIDC_DIR;
    if (!fs::exists(dir / "node_modules" / "oidc-provider"))
        throw std::runtime_error("the test identity provider is not installed in " + dir.string() +
                                 ": run scripts/oidc-setup.sh " + dir.string());
    fs::create_directories(logDir);
    out_ = logDir / "provider.log";
    // The loop below polls this file, and a line left by an earlier run must not pass for this
    // child's issuer.
    fs::remove(out_);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    std::string node = "node", script = (dir / "provider.mjs").string(), client = clientId;
    std::vector<char*> argv = {node.data(), script.data(), client.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // If the child kept a copy of the writing end, its stdin would not reach end of file when the
    // parent closes stdin_.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (logDir / "provider.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    stdin_ = fds[1];
    if (rc != 0) {
        // A throwing constructor gets no destructor call, so each failing path from here on has to
        // release the pipe and the child itself.
        close(stdin_);
        throw std::runtime_error("cannot start node");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(out_);
        std::string line;
        if (std::getline(in, line) && in) {
            // With exceptions off, a half-written line parses to a discarded value, which is no
            // object, and the file is read afresh 20 ms later.
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j["issuer"].is_string()) {
                issuer_ = j["issuer"];
                return;
            }
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            close(stdin_);
            throw std::runtime_error("the test identity provider stopped: " + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    throw std::runtime_error("the test identity provider did not start");
}

OidcProvider::~OidcProvider() {
    stop();
}

// Closing stdin asks the child to end; it then has 100 polls of 20 ms, about 2 s, before SIGKILL.
// Both fields go back to -1, so a second call does nothing and kill() is not reached with -1,
// which would signal every process it may.
void OidcProvider::stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ <= 0) return;
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string OidcProvider::log() const {
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// The result needs no escaping in a URL: a 32-byte digest gives 44 base64 characters, the last a
// '=', and so 43 here.
std::string base64Url(const unsigned char* data, std::size_t size) {
    std::string s = domino::base64Encode(data, size);
    while (!s.empty() && s.back() == '=') s.pop_back();
    for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return s;
}

std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

std::string escape(CURL* c, const std::string& s) {
    char* e = curl_easy_escape(c, s.c_str(), static_cast<int>(s.size()));
    std::string out = e;
    curl_free(e);
    return out;
}

}  // namespace

std::string followToRedirect(const std::string& url, const std::string& redirectPrefix) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // cookies in memory, as a browser keeps them
    std::string next = url, body;
    for (int hop = 0; hop < 12; ++hop) {
        body.clear();
        curl_easy_setopt(c, CURLOPT_URL, next.c_str());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(c) != CURLE_OK) return "";
        // Redirect following is left off in libcurl, so each hop stops here with the absolute
        // address of the next, which is compared with the prefix before anything loads it.
        char* location = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        if (!location) return "";
        next = location;
        if (next.rfind(redirectPrefix, 0) == 0) return next;
    }
    return "";
}

Tokens signInWithCode(const std::string& issuer, const std::string& clientId) {
    Tokens t;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    CURL* c = curl.get();
    // PKCE wants 43 to 128 unreserved characters; these 46 can also go into the form unescaped.
    const std::string verifier = "test-verifier-0123456789-0123456789-0123456789";
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    const std::string challenge = base64Url(digest, sizeof digest);
    const std::string redirect = "http://127.0.0.1:5555/";
    const std::string authorize =
        issuer + "/auth?response_type=code&scope=" + escape(c, "openid profile email") +
        "&client_id=" + escape(c, clientId) + "&redirect_uri=" + escape(c, redirect) +
        "&code_challenge=" + challenge + "&code_challenge_method=S256&state=s1";
    const std::string landed = followToRedirect(authorize, redirect);
    auto at = landed.find("code=");
    if (at == std::string::npos) return t;
    // In "?code=abc&state=s1" the '&' lies 8 past at, so 8 - 5 = 3 characters are taken. The code
    // stays URL-encoded as it came, ready for the form.
    std::string code = landed.substr(at + 5, landed.find('&', at) - at - 5);
    const std::string form = "grant_type=authorization_code&code=" + code +
                             "&redirect_uri=" + escape(c, redirect) +
                             "&client_id=" + escape(c, clientId) + "&code_verifier=" + verifier;
    const std::string tokenUrl = issuer + "/token";
    curl_easy_setopt(c, CURLOPT_URL, tokenUrl.c_str());
    // Setting POSTFIELDS makes the request a POST; libcurl keeps only the pointer, so form must
    // outlive the perform call.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t.body);
    if (curl_easy_perform(c) != CURLE_OK) return t;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
    auto j = nlohmann::json::parse(t.body, nullptr, false);
    if (j.is_object()) {
        t.idToken = j.value("id_token", "");
        t.accessToken = j.value("access_token", "");
    }
    return t;
}

}  // namespace dominod::test
