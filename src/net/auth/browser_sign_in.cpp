/*
 * Signs a user in through an external browser and returns the tokens in a BrowserSignIn. Both
 * public flows meet in codeFlow: authorize opens a loopback listener, sends the browser to the
 * provider and takes the code out of the redirect, then exchange trades that code for tokens
 * through fetchJson. The OpenID flow adds a discovery request before this and a merge of claims
 * after it. SignInWorker runs such a blocking job on its own thread, sharing with it a stop flag
 * and a mutex-guarded result, and the callback runs only once poll finds that result.
 */
#include "net/auth/browser_sign_in.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/base64.h"

extern char** environ;

namespace domino::auth {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The URL-safe alphabet without padding needs no percent-escaping, so authorize can append the
// state and the challenge to the URL as they are.
std::string base64Url(const unsigned char* data, std::size_t size) {
    std::string s = base64Encode(data, size);
    while (!s.empty() && s.back() == '=') s.pop_back();
    for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return s;
}

// The argument counts random bytes, not characters: 16 bytes give 22 characters and 48 give 64,
// which lies within the 43 to 128 that PKCE allows for a verifier.
std::string randomText(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("no random bytes");
    return base64Url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// The hash is taken over the verifier's text, not the random bytes behind it, because the server
// hashes the text it receives in the exchange. The 32-byte digest becomes 43 characters.
std::string challengeOf(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64Url(digest, sizeof digest);
}

std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
    auto* body = static_cast<std::string*>(user);
    // Bodies are capped at 1 MiB. Returning fewer bytes than were handed over makes libcurl abort
    // the transfer, so fetchJson reports an error instead of parsing a truncated body.
    if (body->size() + size * n > (1u << 20)) return 0;
    body->append(data, size * n);
    return size * n;
}

// Percent-encodes everything but the unreserved characters, for queries and form bodies alike: "/"
// is 0x2F and becomes "%2F". The loop variable is unsigned so that bytes from 0x80 up stay valid
// for isalnum and index the hex table correctly.
std::string escape(const std::string& s) {
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Decodes form encoding, so "a%2Fb+c" gives "a/b c". A "%" without two hex digits after it is kept
// literally rather than rejected.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(s[i + 1]) &&
                   std::isxdigit(s[i + 2])) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Returns the first match when a name is repeated, and "" both for a missing name and for an empty
// value, so callers treat the two alike. Splitting happens before decoding; otherwise an encoded
// "&" or "=" inside a value would cut it short.
std::string queryValue(const std::string& query, const std::string& name) {
    std::size_t i = 0;
    // With "<=" an empty query still makes one harmless pass; after the last part i becomes size +
    // 1, which ends the loop.
    while (i <= query.size()) {
        auto end = query.find('&', i);
        if (end == std::string::npos) end = query.size();
        auto part = query.substr(i, end - i);
        auto eq = part.find('=');
        if (eq != std::string::npos && part.substr(0, eq) == name)
            return unescape(part.substr(eq + 1));
        i = end + 1;
    }
    return "";
}

// One request over libcurl: GET, or POST of a form when `form` is set.
std::optional<json> fetchJson(const std::string& url, const std::string* form,
                              const std::string& bearer, std::string& error) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        error = "libcurl could not start";
        return std::nullopt;
    }
    CURL* c = curl.get();
    std::string body, authorization = "Authorization: Bearer " + bearer;
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    if (!bearer.empty()) headers = curl_slist_append(headers, authorization.c_str());
    // libcurl does not copy the header list, so it has to stay alive until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(headers, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The endpoint addresses may come from a discovery document, so other schemes that libcurl
    // knows, such as file, are refused here.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which matters because sign-ins are meant
    // to run on a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    // Setting the fields turns the request into a POST. libcurl keeps just the pointer, so the
    // caller's form must outlive the call.
    if (form) curl_easy_setopt(c, CURLOPT_POSTFIELDS, form->c_str());
    if (CURLcode rc = curl_easy_perform(c); rc != CURLE_OK) {
        error = url + ": " + curl_easy_strerror(rc);
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // falls into the error branch below.
    auto j = json::parse(body, nullptr, false);
    // Redirects are not followed, libcurl's default, so a 3xx answer ends here as an error too.
    if (status != 200 || !j.is_object()) {
        error = url + " answered " + std::to_string(status);
        if (j.is_object() && j["error"].is_string())
            error += " (" + j["error"].get<std::string>() + ")";
        return std::nullopt;
    }
    return j;
}

// The loopback end of the redirect: one listening socket on 127.0.0.1 and
// a port the system picks, answering the browser's request with a page.
class LoopbackRedirect {
  public:
    LoopbackRedirect() {
        // Close-on-exec keeps the browser process started later from inheriting the listening
        // socket.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0 so that bind picks a free one; getsockname then overwrites the
        // address with the real port, which uri() needs.
        socklen_t len = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(fd_, 4) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen on a loopback port");
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackRedirect() {
        if (fd_ >= 0) close(fd_);
    }
    std::string uri() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // The query of the first request for "/" before the deadline or `stop`
    // (nullopt when none came); every request gets the page.
    std::optional<std::string> wait(Clock::time_point deadline, const std::string& page,
                                    const std::atomic<bool>* stop) {
        // A null stop pointer means the wait ends by the deadline alone.
        while (Clock::now() < deadline && !(stop && *stop)) {
            pollfd p{fd_, POLLIN, 0};
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Slices of at most 200 ms let a raised stop flag be noticed soon. The lower bound of
            // 1 matters if the deadline passes after the loop test: a negative timeout would make
            // poll block indefinitely.
            const long long slice = std::clamp<long long>(left.count(), 1, 200);
            if (poll(&p, 1, static_cast<int>(slice)) <= 0) continue;
            int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char buf[2048];
            // Reads until the blank line that ends the headers. It gives up at 16384 bytes, or
            // when the client stays silent for 2 seconds, and goes on with what has arrived.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
                pollfd cp{client, POLLIN, 0};
                if (poll(&cp, 1, 2000) <= 0) break;
                ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            // The page text is inserted as it stands, so the caller must pass it already
            // HTML-escaped, as authorize does.
            std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + page +
                               "</title></head><body><p>" + page + "</p></body></html>";
            std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                std::to_string(html.size()) + "\r\n\r\n" + html;
            (void)!send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
            // "GET /?code=...&state=... HTTP/1.1"
            if (request.rfind("GET /", 0) != 0) continue;
            // Offset 4 is the slash after "GET ". For "GET /?code=abc&state=xyz HTTP/1.1" the
            // target is "/?code=abc&state=xyz", the path "/" and the result "code=abc&state=xyz".
            // If no second space exists, substr simply runs to the end.
            auto end = request.find(' ', 4);
            std::string target = request.substr(4, end - 4);
            auto q = target.find('?');
            std::string path = target.substr(0, q);
            if (path != "/") continue;  // the browser's favicon and the like
            // A bare "/" gives an empty query, not nullopt: an answer did arrive, and authorize
            // then rejects it for its missing state.
            return q == std::string::npos ? std::string() : target.substr(q + 1);
        }
        return std::nullopt;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// An empty code marks failure, with error giving the reason. The redirect address and verifier
// travel along because the exchange must repeat what the authorization request was built from.
struct CodeGrant {
    std::string code, redirectUri, verifier, error;
    bool cancelled = false;
};

CodeGrant authorize(const OAuthEndpoints& e, const SignInOptions& o, bool pkce) {
    CodeGrant g;
    // The listener exists before the browser is opened, so a fast redirect finds the port open and
    // waits in the backlog until wait() accepts it.
    LoopbackRedirect loopback;
    g.redirectUri = loopback.uri();
    g.verifier = randomText(48);
    const std::string state = randomText(16);
    // An endpoint that already has a query is extended with "&", since a second "?" would not
    // start a new one.
    std::string url = e.authorize + (e.authorize.find('?') == std::string::npos ? "?" : "&") +
                      "response_type=code&client_id=" + escape(e.clientId) +
                      "&redirect_uri=" + escape(g.redirectUri) + "&scope=" + escape(e.scope) +
                      "&state=" + state;
    if (pkce) url += "&code_challenge=" + challengeOf(g.verifier) + "&code_challenge_method=S256";
    if (!o.browser || !o.browser(url)) {
        g.error = "the browser could not be opened";
        return g;
    }
    // The timeout starts after the browser callback returns, so time spent launching does not
    // count against the player.
    auto query = loopback.wait(Clock::now() + o.timeout, htmlEscape(o.landingText), o.stop.get());
    if (!query) {
        g.cancelled = true;
        g.error = "no answer from the browser in time";
        return g;
    }
    // This comes before the error and code are read, so a request to the port that does not belong
    // to this sign-in cannot supply either. A missing state reads as "" and fails as well.
    if (queryValue(*query, "state") != state) {
        g.error = "the redirect carried another state";
        return g;
    }
    if (auto err = queryValue(*query, "error"); !err.empty()) {
        // Refusing consent at the provider counts as the player cancelling; other provider errors
        // count as failures.
        g.cancelled = err == "access_denied";
        g.error = "the provider answered " + err;
        return g;
    }
    g.code = queryValue(*query, "code");
    if (g.code.empty()) g.error = "the redirect carried no code";
    return g;
}

std::optional<json> exchange(const OAuthEndpoints& e, const CodeGrant& g, std::string& error) {
    const std::string form = "grant_type=authorization_code&code=" + escape(g.code) +
                             "&redirect_uri=" + escape(g.redirectUri) +
                             "&client_id=" + escape(e.clientId) +
                             "&code_verifier=" + escape(g.verifier);
    return fetchJson(e.token, &form, "", error);
}

BrowserSignIn failed(std::string error, bool cancelled = false) {
    BrowserSignIn r;
    r.outcome = cancelled ? BrowserSignIn::Outcome::Cancelled : BrowserSignIn::Outcome::Failed;
    r.error = std::move(error);
    return r;
}

// The browser's part and the code's exchange: the token endpoint's answer,
// or nullopt with `failure` saying why.
std::optional<json> codeFlow(const OAuthEndpoints& e, const SignInOptions& o,
                             BrowserSignIn& failure) {
    CodeGrant grant;
    try {
        // Opening the listener or drawing random bytes can throw; the catch turns that into an
        // ordinary failed result.
        grant = authorize(e, o, true);
    } catch (const std::exception& ex) {
        failure = failed(ex.what());
        return std::nullopt;
    }
    if (grant.code.empty()) {
        failure = failed(grant.error, grant.cancelled);
        return std::nullopt;
    }
    std::string error;
    auto tokens = exchange(e, grant, error);
    if (!tokens) failure = failed(error);
    return tokens;
}

// The claims of an ID token, read without checking its signature: the
// client only shows them; the server verifies the token itself.
json unverifiedClaims(const std::string& idToken) {
    // A token is three parts joined by dots, and the claims are the middle one: in "h.p.s" the
    // dots are at 1 and 3, so the part is "p".
    auto a = idToken.find('.'), b = idToken.find('.', a + 1);
    if (a == std::string::npos || b == std::string::npos) return json::object();
    std::string part = idToken.substr(a + 1, b - a - 1);
    // Undoes the URL-safe alphabet and restores the padding before decoding: a part of 6
    // characters gets two "=" to reach 8.
    for (char& c : part) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (part.size() % 4) part += '=';
    try {
        auto bytes = base64Decode(part);
        auto j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
        return j.is_object() ? j : json::object();
    } catch (const FormatError&) {
        return json::object();
    }
}

}  // namespace

bool openSystemBrowser(const std::string& url) {
    const char* browser = std::getenv("BROWSER");
    // The variable's whole value is taken as one program name, looked up on PATH; it is not split
    // into arguments.
    std::string program = browser && *browser ? browser : "xdg-open";
    std::string target = url;
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    // Blocks until the launched program exits and reaps it. Success means exit status 0, so a
    // program that stays in the foreground holds up the sign-in until it closes.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

BrowserSignIn signInWithOpenId(const std::string& issuer, const std::string& clientId,
                               const SignInOptions& options) {
    std::string error;
    std::string base = issuer;
    // One trailing slash is dropped just to build the discovery address. The comparison below uses
    // the issuer as given, so its slash must match the document's.
    if (!base.empty() && base.back() == '/') base.pop_back();
    auto discovery = fetchJson(base + "/.well-known/openid-configuration", nullptr, "", error);
    if (!discovery) return failed(error);
    // Indexing a missing member of a non-const object inserts null, so the is_string tests cover
    // absent and wrongly typed endpoints alike.
    if (discovery->value("issuer", "") != issuer ||
        !(*discovery)["authorization_endpoint"].is_string() ||
        !(*discovery)["token_endpoint"].is_string())
        return failed("the discovery document of " + issuer + " does not describe it");
    OAuthEndpoints e{(*discovery)["authorization_endpoint"], (*discovery)["token_endpoint"],
                     clientId, "openid profile email"};
    BrowserSignIn r;
    auto tokens = codeFlow(e, options, r);
    if (!tokens) return r;
    r.idToken = tokens->value("id_token", "");
    r.accessToken = tokens->value("access_token", "");
    if (r.idToken.empty()) return failed("the token endpoint gave no ID token");
    r.userinfo = unverifiedClaims(r.idToken);
    if ((*discovery)["userinfo_endpoint"].is_string() && !r.accessToken.empty()) {
        // userinfo fills in what the ID token leaves out, about the same subject only
        auto info = fetchJson((*discovery)["userinfo_endpoint"], nullptr, r.accessToken, error);
        // Where both sources hold a claim, the userinfo value wins. If the request fails or the
        // subject differs, the ID token's claims stand alone and the sign-in still succeeds.
        if (info && info->value("sub", "") == r.userinfo.value("sub", ""))
            for (auto& [k, v] : info->items()) r.userinfo[k] = v;
    }
    r.outcome = BrowserSignIn::Outcome::SignedIn;
    return r;
}

BrowserSignIn signInWithOAuth(const OAuthEndpoints& endpoints, const SignInOptions& options) {
    BrowserSignIn r;
    auto tokens = codeFlow(endpoints, options, r);
    if (!tokens) return r;
    r.accessToken = tokens->value("access_token", "");
    if (r.accessToken.empty()) return failed("the token endpoint gave no access token");
    r.outcome = BrowserSignIn::Outcome::SignedIn;
    return r;
}

std::string googleProfileResponse(const BrowserSignIn& s) {
    // A claim that is absent or not a string becomes null, so the reader finds the same members
    // whatever the provider sent.
    auto text = [&](const char* claim) {
        auto it = s.userinfo.find(claim);
        return it != s.userinfo.end() && it->is_string() ? json(*it) : json(nullptr);
    };
    json profile = {{"AT", text("sub")},
                    {"Ve", nullptr},
                    {"kV", text("name")},
                    {"fT", nullptr},
                    {"ZJ", text("picture")},
                    {"ku", nullptr},
                    {"auth", json{{"IdToken", s.idToken}}.dump()}};
    return profile.dump();
}

// The join is required because the thread's lambda uses this object. A result not yet polled is
// dropped without calling the callback.
SignInWorker::~SignInWorker() {
    if (stop_) *stop_ = true;
    if (thread_.joinable()) thread_.join();
}

bool SignInWorker::start(std::function<BrowserSignIn(std::shared_ptr<std::atomic<bool>> stop)> job,
                         std::function<void(const BrowserSignIn&)> done) {
    // The thread stays joinable after its job ends until poll() joins it, so a new start is also
    // refused while a result waits to be delivered.
    if (thread_.joinable()) return false;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    done_ = std::move(done);
    thread_ = std::thread([this, job = std::move(job), stop = stop_] {
        BrowserSignIn r;
        try {
            // An exception leaving a thread's function would terminate the process, so it is
            // turned into a failed result for poll() to deliver.
            r = job(stop);
        } catch (const std::exception& e) {
            r.outcome = BrowserSignIn::Outcome::Failed;
            r.error = e.what();
        }
        std::lock_guard lock(mutex_);
        finished_ = std::move(r);
    });
    return true;
}

void SignInWorker::cancel() {
    if (stop_) *stop_ = true;
}

void SignInWorker::poll() {
    std::optional<BrowserSignIn> result;
    {
        std::lock_guard lock(mutex_);
        // Swapping with an empty optional takes the result and clears the slot in one step, so
        // each result is delivered once.
        result.swap(finished_);
    }
    if (!result) return;
    // The result is stored as the thread's last step, so this join is brief. It also makes the
    // worker free for another start().
    thread_.join();
    // The callback is moved out and the member cleared before the call, so the callback may itself
    // call start() without overwriting the function being run.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(*result);
}

}  // namespace domino::auth
