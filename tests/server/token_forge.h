#pragma once
// A stand-in identity provider for tests: RSA keys, their JWKS, ID tokens
// signed with them, and a fetch that serves the discovery document, the
// keys and a social profile endpoint from memory.
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/web/http_fetch.h"

struct evp_pkey_st;

namespace dominod::test {

class RsaKey {
  public:
    explicit RsaKey(std::string kid);
    ~RsaKey();
    RsaKey(const RsaKey&) = delete;
    RsaKey& operator=(const RsaKey&) = delete;

    const std::string& kid() const { return kid_; }
    nlohmann::json jwk() const;  // the public half
    // header.payload.signature with "alg" `alg` (RS256 unless told).
    std::string sign(const nlohmann::json& claims, const std::string& alg = "RS256") const;

  private:
    std::string kid_;
    ::evp_pkey_st* key_ = nullptr;
};

// An unsigned token of any header ("alg": "none" and the like).
std::string unsignedToken(const nlohmann::json& header, const nlohmann::json& claims,
                          const std::string& signature = "");

struct FakeProvider {
    std::string issuer = "https://id.example.test";
    nlohmann::json keys = nlohmann::json::array();         // what jwks_uri serves
    std::map<std::string, nlohmann::json> socialProfiles;  // access token -> "me" reply
    long socialStatusForOthers = 401;
    int keyFetches = 0;
    bool down = false;  // every fetch fails as unreachable

    HttpFetch fetch();
    // Claims of a good ID token for `sub`, issued at `now`.
    nlohmann::json claims(const std::string& sub, const std::string& aud, long long now) const;
};

}  // namespace dominod::test
