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
#include <chrono>
#include <functional>
#include <string>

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

}  // namespace domino::auth
