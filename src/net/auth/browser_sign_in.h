#pragma once
// Signing in through the system browser, as native apps do: the
// authorization code flow with PKCE, the code coming back on a loopback
// redirect (http://127.0.0.1:<free port>/). "GO" is OpenID Connect (the
// issuer's discovery document, the ID token, userinfo); "FB" is plain OAuth
// 2.0 with configured endpoints.
//
// Everything here blocks: run it on a worker thread and bring the result
// back to the main loop. Tokens are returned to the caller only; nothing
// here logs or stores them.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace domino::auth {

// Opens `url` in the player's browser; false when it could not. Tests put
// their own in its place and follow the redirects themselves.
using OpenBrowser = std::function<bool(const std::string& url)>;
// xdg-open (or $BROWSER), without a shell.
bool openSystemBrowser(const std::string& url);

struct OAuthEndpoints {
    std::string authorize, token;
    std::string clientId;
    std::string scope;
};

struct BrowserSignIn {
    enum class Outcome { SignedIn, Cancelled, Failed } outcome = Outcome::Failed;
    std::string error;        // for a diagnostic line; never holds a token
    std::string accessToken;  // both flows
    std::string idToken;      // "GO" only
    nlohmann::json userinfo;  // "GO": the ID token's claims, then userinfo over them
};

struct SignInOptions {
    OpenBrowser browser = openSystemBrowser;
    std::string landingText = "You may close this window.";  // the player's language
    std::chrono::seconds timeout{180};  // for the player to finish in the browser
    // Set from another thread to give up waiting for the browser (counts
    // as cancelled); may be null.
    std::shared_ptr<std::atomic<bool>> stop;
};

// OpenID Connect: discovery of `issuer`, then the code flow with "openid
// profile email", the ID token's claims and userinfo.
BrowserSignIn signInWithOpenId(const std::string& issuer, const std::string& clientId,
                               const SignInOptions& options);
// OAuth 2.0 with the given endpoints.
BrowserSignIn signInWithOAuth(const OAuthEndpoints& endpoints, const SignInOptions& options);

// The JSON text of a GoogleProfileResponse for a "GO" sign-in: `AT` the
// subject, `kV` the name, `ZJ` the picture address, `auth` the text of
// {"IdToken": <ID token>}; `Ve`, `fT` and `ku` null.
std::string googleProfileResponse(const BrowserSignIn& signIn);

// Runs one browser sign-in at a time on a thread of its own and hands its
// result to the main loop: poll() (each frame) calls the callback there.
// Destroying it stops a sign-in still waiting for the browser and joins.
class SignInWorker {
  public:
    SignInWorker() = default;
    ~SignInWorker();
    SignInWorker(const SignInWorker&) = delete;
    SignInWorker& operator=(const SignInWorker&) = delete;

    // `job` gets the stop flag to put in its SignInOptions. False (and
    // nothing starts) while another sign-in is under way.
    bool start(std::function<BrowserSignIn(std::shared_ptr<std::atomic<bool>> stop)> job,
               std::function<void(const BrowserSignIn&)> done);
    void poll();
    // Stops the wait for the browser of the sign-in under way (it ends as
    // cancelled and poll() still hands that over).
    void cancel();
    bool busy() const { return thread_.joinable(); }

  private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::mutex mutex_;
    std::optional<BrowserSignIn> finished_;
    std::function<void(const BrowserSignIn&)> done_;
};

}  // namespace domino::auth
