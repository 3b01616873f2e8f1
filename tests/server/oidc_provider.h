#pragma once
// The test identity provider (tests/server/oidc/provider.mjs, installed by
// scripts/oidc-setup.sh with the oidc-provider package): a real OpenID
// provider and a social network's endpoints on a loopback port, started by
// the test and stopped with it.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace dominod::test {

class OidcProvider {
  public:
    explicit OidcProvider(const std::filesystem::path& logDir,
                          const std::string& clientId = "domino-test");
    ~OidcProvider();
    OidcProvider(const OidcProvider&) = delete;
    OidcProvider& operator=(const OidcProvider&) = delete;

    const std::string& issuer() const { return issuer_; }  // "http://127.0.0.1:N"
    std::string log() const;

  private:
    void stop();
    pid_t pid_ = -1;
    int stdin_ = -1;  // closing it stops the provider
    std::filesystem::path out_;
    std::string issuer_;
};

// What a browser does for a native app's sign-in: follows the provider's
// redirects with its cookies until one leads to `redirectPrefix`, whose
// address it returns without loading it ("" when the chain ends elsewhere).
std::string followToRedirect(const std::string& url, const std::string& redirectPrefix);

struct Tokens {
    long status = 0;
    std::string idToken, accessToken, body;
};
// The authorization code flow with PKCE against `issuer`, ending in the
// token endpoint's answer.
Tokens signInWithCode(const std::string& issuer, const std::string& clientId);

}  // namespace dominod::test
