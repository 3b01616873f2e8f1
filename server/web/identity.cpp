/*
 * Decides whether a sign-in token proves who a player is, for two kinds of provider. verify picks
 * the path: a "GO" token is a signed JWT checked here against its issuer's published keys, an "FB"
 * token is sent to the provider's profile endpoint, whose answer settles it. Both paths end in a
 * Verification: verified with an identity, refused, or unavailable when the provider gave no
 * usable answer. The key cache, guarded by a mutex, is shared between calls.
 */
#include "server/web/identity.h"

#include <algorithm>

#include "server/web/jwt.h"

namespace dominod {

namespace {

using nlohmann::json;
using Outcome = Verification::Outcome;

Verification refused(std::string reason) {
    return {Outcome::Refused, {}, std::move(reason)};
}
Verification unavailable(std::string reason) {
    return {Outcome::Unavailable, {}, std::move(reason)};
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::string withSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

// `status` is set before any check, so when nothing is returned the caller can still tell a 4xx
// from no answer at all (0).
std::optional<json> fetchJson(const HttpFetch& fetch, const std::string& url,
                              const std::string& bearer, long& status, std::string& error) {
    FetchResult r = fetch(url, bearer);
    status = r.status;
    if (r.status == 0) {
        error = url + ": " + r.error;
        return std::nullopt;
    }
    if (r.status != 200) {
        error = url + " answered " + std::to_string(r.status);
        return std::nullopt;
    }
    // The false turns parse exceptions off: bad text comes back as a discarded value instead.
    auto j = json::parse(r.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = url + " did not answer a JSON object";
        return std::nullopt;
    }
    return j;
}

// Whether a numeric claim is there and is a number; its value in `out`.
bool numericClaim(const json& payload, const char* name, std::int64_t& out) {
    auto it = payload.find(name);
    if (it == payload.end() || !it->is_number()) return false;
    // JWT times may carry a fraction, which the cast cuts off: 1700000000.5 becomes 1700000000.
    out = it->is_number_float() ? static_cast<std::int64_t>(it->get<double>())
                                : it->get<std::int64_t>();
    return true;
}

}  // namespace

ProviderVerifier::ProviderVerifier(IdentityOptions options, HttpFetch fetch)
    : options_(std::move(options)), fetch_(std::move(fetch)) {}

// A provider that is not configured is left out, by the same conditions verify uses to refuse it.
// Where several issuers or client ids are accepted, the first is the one offered.
json ProviderVerifier::offered() const {
    json out = json::object();
    if (!options_.oidc.issuers.empty() && !options_.oidc.client_ids.empty())
        out["GO"] = {{"issuer", options_.oidc.issuers.front()},
                     {"client_id", options_.oidc.client_ids.front()}};
    if (!options_.social.graph_url.empty())
        out["FB"] = {{"client_id", options_.social.client_id},
                     {"authorize_url", options_.social.authorize_url},
                     {"token_url", options_.social.token_url},
                     {"graph_url", withSlash(options_.social.graph_url)}};
    return out;
}

Verification ProviderVerifier::verify(const std::string& provider, const std::string& token,
                                      std::int64_t now) {
    if (token.empty() || token.size() > 16384) return refused("no usable sign-in token");
    if (provider == "GO") {
        if (options_.oidc.issuers.empty() || options_.oidc.client_ids.empty())
            return refused("this server offers no \"GO\" sign-in");
        return verifyIdToken(token, now);
    }
    if (provider == "FB") {
        if (options_.social.graph_url.empty())
            return refused("this server offers no \"FB\" sign-in");
        return verifySocial(token);
    }
    return refused("no sign-in provider \"" + provider + "\"");
}

// Returns the issuer's key set from the cache, or fetches the discovery document and then the set
// it names. `refresh` asks for a new set even when one is cached, but not within
// key_refetch_interval of the last attempt. The lock is held across the fetches, so other callers
// wait instead of fetching the same keys again.
std::optional<json> ProviderVerifier::keys(const std::string& issuer, bool refresh,
                                           std::int64_t now, std::string& error) {
    std::lock_guard lock(mutex_);
    Cached& c = cache_[issuer];
    if (c.valid && (!refresh || now - c.fetched < options_.key_refetch_interval)) return c.keys;
    // After a failed first fetch the next try waits 5 seconds: failed at 100, calls up to 104 get
    // this error and 105 asks again. Zero means not tried yet.
    if (!c.valid && c.fetched != 0 && now - c.fetched < 5) {
        error = "the issuer's keys could not be fetched a moment ago";
        return std::nullopt;
    }
    // Set before the fetch, so that a failure counts as an attempt too.
    c.fetched = now;
    long status = 0;
    auto discovery = fetchJson(fetch_, withSlash(issuer) + ".well-known/openid-configuration", "",
                               status, error);
    // With a valid set in the cache, a failed refresh falls back on that one rather than on
    // nothing.
    if (!discovery) return c.valid ? std::optional<json>(c.keys) : std::nullopt;
    // The document must speak for the issuer it was fetched from.
    if (discovery->value("issuer", "") != issuer || !(*discovery)["jwks_uri"].is_string()) {
        error = "the discovery document of " + issuer + " names another issuer or no keys";
        return c.valid ? std::optional<json>(c.keys) : std::nullopt;
    }
    auto jwks = fetchJson(fetch_, (*discovery)["jwks_uri"].get<std::string>(), "", status, error);
    if (!jwks || !(*jwks)["keys"].is_array()) {
        if (jwks) error = "the key set of " + issuer + " holds no keys";
        return c.valid ? std::optional<json>(c.keys) : std::nullopt;
    }
    c.keys = (*jwks)["keys"];
    c.valid = true;
    return c.keys;
}

Verification ProviderVerifier::verifyIdToken(const std::string& token, std::int64_t now) {
    auto jwt = parseJwt(token);
    if (!jwt) return refused("the ID token is not a signed JWT");
    // A copy: a missing member reads as null here (const access would not).
    json claims = jwt->payload;
    // Read before the signature is checked, as it chooses whose keys to use; the list keeps it to
    // the configured issuers.
    const std::string iss = claims.value("iss", "");
    if (!claims["iss"].is_string() || !contains(options_.oidc.issuers, iss))
        return refused("the ID token's issuer is not trusted");

    // The key: by "kid" when the token names one; an unknown id refetches
    // the set once (keys rotate), no more often than the interval allows.
    const std::string kid = jwt->header.value("kid", "");
    // Without a "kid" in the token each key object is a candidate, and the loop below tries them
    // in turn.
    auto matching = [&](const json& set) {
        std::vector<json> found;
        for (const auto& k : set)
            if (k.is_object() && (kid.empty() || k.value("kid", "") == kid)) found.push_back(k);
        return found;
    };
    std::string error;
    auto set = keys(iss, false, now, error);
    if (!set) return unavailable(error);
    auto candidates = matching(*set);
    if (candidates.empty()) {
        set = keys(iss, true, now, error);
        if (!set) return unavailable(error);
        candidates = matching(*set);
    }
    bool signedByIssuer = false;
    for (const auto& k : candidates)
        if (verifySignature(*jwt, k)) {
            signedByIssuer = true;
            break;
        }
    if (!signedByIssuer) return refused("the ID token's signature is not the issuer's");

    // Audience: a string or a list holding one of our client ids.
    bool forUs = false;
    if (claims["aud"].is_string())
        forUs = contains(options_.oidc.client_ids, claims["aud"].get<std::string>());
    else if (claims["aud"].is_array())
        for (const auto& a : claims["aud"])
            if (a.is_string() && contains(options_.oidc.client_ids, a.get<std::string>()))
                forUs = true;
    if (!forUs) return refused("the ID token is meant for another client");

    // The skew allows for clocks that disagree: with a skew of 60 and exp 1000, the token passes
    // up to 1060 and is refused from 1061. iat works the other way: issued at 1000, it passes from
    // 940 on. Both must be there, while "nbf" may be missing.
    std::int64_t exp = 0, iat = 0;
    if (!numericClaim(claims, "exp", exp) || exp + options_.skew < now)
        return refused("the ID token has expired");
    if (!numericClaim(claims, "iat", iat) || iat - options_.skew > now)
        return refused("the ID token was issued in the future");
    if (std::int64_t nbf = 0; numericClaim(claims, "nbf", nbf) && nbf - options_.skew > now)
        return refused("the ID token is not valid yet");
    if (!claims["sub"].is_string() || claims["sub"].get<std::string>().empty())
        return refused("the ID token names no subject");

    Verification v{Outcome::Verified, {}, ""};
    v.identity.external_id = claims["sub"].get<std::string>();
    if (claims["name"].is_string()) v.identity.name = claims["name"].get<std::string>();
    return v;
}

// The token is not read here: it goes out as the bearer, and the profile that comes back says
// whose it is.
Verification ProviderVerifier::verifySocial(const std::string& token) {
    long status = 0;
    std::string error;
    auto me = fetchJson(fetch_, withSlash(options_.social.graph_url) + "me?fields=id,name", token,
                        status, error);
    if (!me) {
        // The provider said no (a 4xx): the token is not good. No answer or
        // a failure of its own: nobody can tell, so nobody is refused for it.
        if (status >= 400 && status < 500) return refused("the social network rejected the token");
        return unavailable(error);
    }
    Verification v{Outcome::Verified, {}, ""};
    // The id may come as text or as an integer, 42 becoming "42"; another type leaves external_id
    // empty, which the check below refuses.
    if ((*me)["id"].is_string())
        v.identity.external_id = (*me)["id"].get<std::string>();
    else if ((*me)["id"].is_number_integer())
        v.identity.external_id = std::to_string((*me)["id"].get<std::int64_t>());
    if (v.identity.external_id.empty()) return refused("the social profile names no one");
    if ((*me)["name"].is_string()) v.identity.name = (*me)["name"].get<std::string>();
    return v;
}

}  // namespace dominod
