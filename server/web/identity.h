#pragma once
// Who a sign-in token proves a player to be. "GO" tokens are OpenID Connect
// ID tokens, checked against the issuer's published keys; "FB" tokens are
// OAuth access tokens, checked by asking the social network's profile
// endpoint who they belong to. Providers and their settings are the
// operator's (dominod's options); a provider not configured proves nothing.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/web/http_fetch.h"

namespace dominod {

struct OidcProvider {
    std::vector<std::string> issuers;     // trusted "iss" values; the first is published
    std::vector<std::string> client_ids;  // accepted audiences; the first is published
};

struct SocialProvider {
    std::string client_id;
    std::string authorize_url;
    std::string token_url;
    // The profile API's base ("https://graph.example.com/"): "me?fields=id,name"
    // after it answers who an access token belongs to.
    std::string graph_url;
};

struct IdentityOptions {
    OidcProvider oidc;                       // "GO"; no issuer: not offered
    SocialProvider social;                   // "FB"; no graph_url: not offered
    std::int64_t skew = 60;                  // seconds of clock difference tolerated
    std::int64_t key_refetch_interval = 60;  // an unknown key id refetches at most this often
};

struct Identity {
    std::string external_id;  // "sub" of the ID token, "id" of the social profile
    std::string name;         // as the provider gives it, "" when it does not
};

struct Verification {
    enum class Outcome { Verified, Refused, Unavailable } outcome = Outcome::Refused;
    Identity identity;
    std::string reason;  // for the log and the error reply; never holds the token
};

class IdentityVerifier {
  public:
    virtual ~IdentityVerifier() = default;
    // `provider` is "GO" or "FB"; `token` the ID token or access token.
    virtual Verification verify(const std::string& provider, const std::string& token,
                                std::int64_t now) = 0;
    // What clients need to sign in with each offered provider, as the JSON
    // of GET /signin.
    virtual nlohmann::json offered() const = 0;
};

class ProviderVerifier final : public IdentityVerifier {
  public:
    explicit ProviderVerifier(IdentityOptions options, HttpFetch fetch = curlFetch);

    Verification verify(const std::string& provider, const std::string& token,
                        std::int64_t now) override;
    nlohmann::json offered() const override;

  private:
    Verification verifyIdToken(const std::string& token, std::int64_t now);
    Verification verifySocial(const std::string& token);
    // The issuer's keys, fetched through its discovery document; refetched
    // when `refresh` and the last fetch is old enough. nullopt: unreachable.
    std::optional<nlohmann::json> keys(const std::string& issuer, bool refresh, std::int64_t now,
                                       std::string& error);

    IdentityOptions options_;
    HttpFetch fetch_;
    struct Cached {
        nlohmann::json keys;  // the JWKS "keys" array
        std::int64_t fetched = 0;
        bool valid = false;
    };
    std::mutex mutex_;
    std::map<std::string, Cached> cache_;
};

}  // namespace dominod
