// Sign-in tokens: "wanato" with an "FB" or "GO" token gets a ticket only
// for the identity the provider vouches for.
#include <gtest/gtest.h>

#include "harness.h"
#include "server/net/metrics.h"
#include "server/web/identity.h"
#include "server/web/jwt.h"
#include "server/web/web_api.h"
#include "token_forge.h"

namespace dominod::test {
namespace {

using nlohmann::json;

// The audience written into the test tokens and the client id the verifier accepts; a good token
// needs both to be the same.
constexpr const char* kClient = "domino-desktop";

// Joins a real ProviderVerifier to a fake provider, so that tokens are truly signed and checked
// without a network. The order of the members matters: provider comes before the verifier that
// takes its fetch function, and verifier before the api that uses it.
struct SignIn {
    std::filesystem::path dir = freshDir();
    std::unique_ptr<Store> store = openSqliteStore(dir / "db.sqlite");
    Metrics metrics;
    Seconds now = 1'700'000'000;
    FakeProvider provider;
    RsaKey key{"k1"};
    ProviderVerifier verifier{[] {
                                  IdentityOptions o;
                                  o.oidc.issuers = {"https://id.example.test"};
                                  o.oidc.client_ids = {kClient};
                                  o.social.graph_url = "https://graph.example.test";
                                  o.social.client_id = "social-app";
                                  // Seconds between fetches of the issuer's keys; the key rotation
                                  // test below depends on this value.
                                  o.key_refetch_interval = 60;
                                  return o;
                              }(),
                              provider.fetch()};
    std::unique_ptr<WebApi> api;

    SignIn() {
        // Publishes the public half of key, without which no token signed by it could be verified.
        provider.keys.push_back(key.jwk());
        WebOptions o = webOptions(dir);
        // Replaces the accept-all-"ok:" verifier that webOptions puts in. The api gets a pointer,
        // so verifier has to outlive it.
        o.identities = &verifier;
        api = std::make_unique<WebApi>(*store, metrics, o);
        api->setClock([this] { return now; });
    }
    HttpResponse post(const std::string& path, const json& body) {
        HttpRequest r;
        r.method = "POST";
        r.target = path;
        r.body = body.dump();
        return api->handle(r);
    }
    // Sends a registration as a client would. external_id is always the same false claim, so a
    // test can see whether the server believed it. An empty token is sent as null, any other as
    // JSON text inside a string, and a null credential leaves its member out altogether.
    HttpResponse wanato(const std::string& auth, const std::string& token,
                        const json& ddupit = nullptr, const json& credential = nullptr) {
        json reg = {{"auth_type", auth},  {"external_id", "claimed-by-client"},
                    {"player", "Ana"},    {"name", "Ana"},
                    {"country", "VE"},    {"ddupit", ddupit},
                    {"version", "0.1.0"}, {"device", "test"}};
        reg["AuthToken"] = token.empty() ? json(nullptr) : json(json{{"IdToken", token}}.dump());
        if (!credential.is_null()) reg["device_credential"] = credential;
        return post("/wanato", reg);
    }
    // Claims are dated by the fixture's clock, so a token made before a test advances now grows
    // old, and one made after is fresh.
    std::string idToken(const std::string& sub) const {
        return key.sign(provider.claims(sub, kClient, now));
    }
};

TEST(SignIn, IdTokenOfTheTrustedIssuerRegistersItsSubject) {
    SignIn s;
    auto first = s.wanato("GO", s.idToken("user-1"));
    ASSERT_EQ(first.status, 200) << first.body;
    auto reply = json::parse(first.body);
    const std::string ddupit = reply["ddupit"];
    EXPECT_TRUE(reply["wanato"].is_string());
    EXPECT_TRUE(reply["may_play"].get<bool>());
    auto row = s.store->player(ddupit);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->external_id, "user-1") << "the provider's subject, not what the client claims";

    // Another device (no ddupit, or somebody else's) with a token of the
    // same subject reaches the same player, with a credential of its own.
    auto guest = json::parse(s.wanato("AN", "").body);
    // Tries no ddupit and then the guest's. The guest's credential goes along both times, so the
    // token must win over the player that the device names.
    for (const json& named : {json(nullptr), guest["ddupit"]}) {
        auto again = s.wanato("GO", s.idToken("user-1"), named, guest["device_credential"]);
        ASSERT_EQ(again.status, 200) << again.body;
        auto r = json::parse(again.body);
        EXPECT_EQ(r["ddupit"], ddupit);
        // The device came with a credential for the guest, not for this player, so the reply must
        // bring a new one.
        EXPECT_TRUE(r["device_credential"].is_string());
    }
    // Without a token the device credential still signs it in.
    auto back = s.wanato("GO", "", ddupit, reply["device_credential"]);
    // This request carries no token at all; the ddupit and the credential from the first reply are
    // enough together.
    EXPECT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(json::parse(back.body)["ddupit"], ddupit);
}

TEST(SignIn, RefusedTokensGet401AndNoTicket) {
    SignIn s;
    // The matching key id makes the verifier find the issuer's key, so it is the signature check
    // itself that has to fail.
    RsaKey other("k1");  // same key id, other key
    const auto good = s.provider.claims("user-1", kClient, s.now);
    // Takes the claims by value, so good stays intact for the next case. A null value removes the
    // member instead of setting it to null.
    auto with = [&](json claims, const char* member, json value) {
        if (value.is_null())
            claims.erase(member);
        else
            claims[member] = value;
        return claims;
    };
    struct Case {
        const char* what;
        std::string auth;
        std::string token;
    };
    // Most cases start from good and spoil one thing, so a 200 points to the check that did not
    // work. The expired token is 120 seconds past its end, so any tolerance for clock differences
    // has to be smaller than that.
    const Case cases[] = {
        {"signed by another key", "GO", other.sign(good)},
        {"another audience", "GO", s.key.sign(with(good, "aud", "someone-else"))},
        {"audience list without us", "GO", s.key.sign(with(good, "aud", json{"a", "b"}))},
        {"expired", "GO", s.key.sign(with(good, "exp", s.now - 120))},
        {"no expiry", "GO", s.key.sign(with(good, "exp", nullptr))},
        {"issued in the future", "GO", s.key.sign(with(good, "iat", s.now + 3600))},
        {"untrusted issuer", "GO", s.key.sign(with(good, "iss", "https://evil.example.test"))},
        {"no subject", "GO", s.key.sign(with(good, "sub", ""))},
        {"no issuer, audience nor subject", "GO",
         s.key.sign(with(with(with(good, "iss", nullptr), "aud", nullptr), "sub", nullptr))},
        {"unsigned without any claim", "GO", unsignedToken({{"alg", "none"}}, json::object())},
        {"alg none", "GO", unsignedToken({{"alg", "none"}, {"kid", "k1"}}, good)},
        {"HMAC with the public key", "GO",
         unsignedToken({{"alg", "HS256"}, {"kid", "k1"}}, good, "c2lnbmF0dXJl")},
        {"payload changed after signing", "GO",
         [&] {
             auto t = s.key.sign(good);
             // Swaps only the middle part and keeps header and signature. For "h.p.s" the dots are
             // at 1 and 3: "h." is kept, the new payload follows, and ".s" closes it. The old
             // signature no longer covers the text.
             auto a = t.find('.'), b = t.find('.', a + 1);
             auto forged = with(good, "sub", "admin").dump();
             return t.substr(0, a + 1) +
                    base64UrlEncode(reinterpret_cast<const unsigned char*>(forged.data()),
                                    forged.size()) +
                    t.substr(b);
         }()},
        {"not a JWT", "GO", "hello"},
        {"social token rejected", "FB", "stolen"},
    };
    for (const auto& c : cases) {
        auto r = s.wanato(c.auth, c.token);
        EXPECT_EQ(r.status, 401) << c.what << ": " << r.body;
        auto j = json::parse(r.body, nullptr, false);
        EXPECT_TRUE(j["error"].is_string()) << c.what;
        // contains comes first because indexing a missing member would add it. A reply may hold a
        // null ticket, but not a string.
        EXPECT_FALSE(j.contains("wanato") && j["wanato"].is_string()) << c.what;
    }
    // Covers all the cases at once: the token has to be checked before a player is created.
    EXPECT_TRUE(s.store->players().empty()) << "a refused sign-in left a player behind";
    // A provider sign-in without any token, for nobody known: refused too.
    EXPECT_EQ(s.wanato("GO", "").status, 401);
    EXPECT_EQ(s.wanato("FB", "").status, 401);
}

TEST(SignIn, AStaleTokenWithTheIdentitysDeviceCredentialStillSignsIn) {
    SignIn s;
    auto first = json::parse(s.wanato("GO", s.idToken("user-1")).body);
    const std::string ddupit = first["ddupit"];
    const json credential = first["device_credential"];
    // Signed before the clock moves, as a device would have kept it from an earlier session.
    const std::string stale = s.idToken("user-1");
    s.now += 7200;  // the ID token expired an hour ago

    struct Case {
        const char* what;
        std::string auth;
        std::string token;
        json ddupit, credential;
        int status;
    };
    // Registered after the clock moved, so its credential is current and the last case cannot fail
    // through age.
    auto guest = json::parse(s.wanato("AN", "").body);
    // The credential can stand in for a bad token only when it belongs to the named player and
    // that player is an identity of the same provider. The first two cases meet this, even with a
    // token that cannot be read. The others each break one condition: no credential, "FB" for a
    // "GO" identity, and a guest, who needs a valid token to become an identity.
    const Case cases[] = {
        {"stale token, its identity's credential", "GO", stale, ddupit, credential, 200},
        {"forged token, its identity's credential", "GO", "x.y.z", ddupit, credential, 200},
        {"stale token, no credential", "GO", stale, ddupit, nullptr, 401},
        {"stale token, another provider's identity", "FB", stale, ddupit, credential, 401},
        {"stale token, a guest's credential", "GO", stale, guest["ddupit"],
         guest["device_credential"], 401},
    };
    for (const auto& c : cases) {
        auto r = s.wanato(c.auth, c.token, c.ddupit, c.credential);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (c.status == 200) {
            // A 200 alone could also come from a newly made player, so the id is compared too.
            EXPECT_EQ(json::parse(r.body)["ddupit"], c.ddupit) << c.what;
        }
    }
    EXPECT_EQ(s.store->player(guest["ddupit"])->auth_type, "AN") << "the guest was not bound";
}

TEST(SignIn, RotatedKeysAreFetchedOnceAndUnknownKeysDoNotHammerTheIssuer) {
    SignIn s;
    ASSERT_EQ(s.wanato("GO", s.idToken("user-1")).status, 200);
    // Nothing is fetched until a token needs a key, so the first sign-in accounts for this single
    // fetch.
    EXPECT_EQ(s.provider.keyFetches, 1);
    ASSERT_EQ(s.wanato("GO", s.idToken("user-1")).status, 200);
    EXPECT_EQ(s.provider.keyFetches, 1) << "the keys are cached";

    // The issuer rotates: a token under the new key id refetches once.
    RsaKey next("k2");
    // Replaces the whole set, so k1 is no longer published and k2 is unknown to the verifier's
    // cache.
    s.provider.keys = json::array({next.jwk()});
    // 120 seconds is more than the refetch interval of 60, so the unknown key id may cause a
    // fetch. Without this step the new token could not be verified yet.
    s.now += 120;
    auto rotated = s.wanato("GO", next.sign(s.provider.claims("user-1", kClient, s.now)));
    EXPECT_EQ(rotated.status, 200) << rotated.body;
    EXPECT_EQ(s.provider.keyFetches, 2);

    // Made-up key ids within the interval cost no fetch at all.
    RsaKey bogus("k9");
    // The clock stands still since the last fetch, so all five attempts fall within the interval.
    // Each is refused from the cached keys, and the count must stay at 2.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.wanato("GO", bogus.sign(s.provider.claims("x", kClient, s.now))).status, 401);
    EXPECT_EQ(s.provider.keyFetches, 2);
}

TEST(SignIn, AnUnreachableProviderIsNotARefusal) {
    SignIn s;
    // No key has been cached yet, so this sign-in depends on reaching the provider. A 503 tells
    // the client that the token was not judged, while a 401 would say that it was refused.
    s.provider.down = true;
    EXPECT_EQ(s.wanato("GO", s.idToken("user-1")).status, 503);
    // "any" has no profile in the fake provider and so gets this status. A server error from the
    // profile endpoint says nothing about the token, so it must also lead to 503.
    s.provider.socialStatusForOthers = 500;
    s.provider.down = false;
    EXPECT_EQ(s.wanato("FB", "any").status, 503);
    // Neither failure may leave a player behind, as nobody's identity was confirmed.
    EXPECT_TRUE(s.store->players().empty());
}

TEST(SignIn, SocialTokenNamesThePlayerThroughTheProfileEndpoint) {
    SignIn s;
    // Profiles are looked up by token. The id in the profile becomes the player's external_id,
    // whatever the client sent under that name.
    s.provider.socialProfiles["good-token"] = {{"id", "4711"}, {"name", "Ana Social"}};
    auto r = s.wanato("FB", "good-token");
    ASSERT_EQ(r.status, 200) << r.body;
    auto row = s.store->player(json::parse(r.body)["ddupit"]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->auth_type, "FB");
    EXPECT_EQ(row->external_id, "4711");
    // The same person on the other provider is another identity.
    auto go = s.wanato("GO", s.idToken("4711"));
    ASSERT_EQ(go.status, 200);
    // Identities are told apart by provider and id together: "4711" from "FB" and "4711" from "GO"
    // are two players.
    EXPECT_NE(json::parse(go.body)["ddupit"], row->ddupit);
}

TEST(SignIn, AGuestSigningInKeepsItsCoinsOnlyForAnIdentityWithoutPlayer) {
    SignIn s;
    auto guest = json::parse(s.wanato("AN", "").body);
    const std::string g = guest["ddupit"];
    // Gives the guest a balance that can be followed through the sign-ins below.
    s.store->post({posting(g, 250, "round_win")});

    // First sign-in of user-1 from the guest: the guest becomes user-1.
    auto r = s.wanato("GO", s.idToken("user-1"), g, guest["device_credential"]);
    ASSERT_EQ(r.status, 200) << r.body;
    auto reply = json::parse(r.body);
    // The same ddupit shows that the guest's own row was bound to the identity, which is why the
    // 250 coins need no transfer.
    EXPECT_EQ(reply["ddupit"], g);
    EXPECT_TRUE(reply["device_credential"].is_null()) << "the guest's credential still holds";
    auto row = s.store->player(g);
    EXPECT_EQ(row->auth_type, "GO");
    EXPECT_EQ(row->external_id, "user-1");
    EXPECT_EQ(row->wallet, 250);

    // A second guest signing in as user-1 gets user-1's player; its own
    // coins stay with the guest.
    auto other = json::parse(s.wanato("AN", "").body);
    // A different amount from the first guest's, so a merge would show: user-1 would hold 290
    // instead of 250.
    s.store->post({posting(other["ddupit"], 40, "round_win")});
    auto r2 = s.wanato("GO", s.idToken("user-1"), other["ddupit"], other["device_credential"]);
    ASSERT_EQ(r2.status, 200);
    // user-1 already has a player, so the token leads there and the second guest's row stays as it
    // was, coins and "AN" included.
    EXPECT_EQ(json::parse(r2.body)["ddupit"], g);
    EXPECT_EQ(s.store->player(g)->wallet, 250);
    EXPECT_EQ(s.store->player(other["ddupit"])->wallet, 40);
    EXPECT_EQ(s.store->player(other["ddupit"])->auth_type, "AN");

    // A token for user-2 with the credential of user-1's device: user-2,
    // a new player; user-1 is untouched.
    auto r3 = s.wanato("GO", s.idToken("user-2"), g, guest["device_credential"]);
    ASSERT_EQ(r3.status, 200);
    // The token decides who signs in. The credential belongs to a player who already has an
    // identity, and that player must not be bound again to user-2.
    EXPECT_NE(json::parse(r3.body)["ddupit"], g);
    EXPECT_EQ(s.store->player(g)->external_id, "user-1");
}

TEST(SignIn, TheServerTellsWhichProvidersItOffers) {
    SignIn s;
    HttpRequest r;
    r.method = "GET";
    r.target = "/signin";
    auto res = s.api->handle(r);
    ASSERT_EQ(res.status, 200);
    auto p = json::parse(res.body)["providers"];
    // The reply gives a client what it needs to start a sign-in, taken from the options in the
    // fixture.
    EXPECT_EQ(p["GO"]["issuer"], "https://id.example.test");
    EXPECT_EQ(p["GO"]["client_id"], kClient);
    // The option was set without the final slash; the offered address has it added.
    EXPECT_EQ(p["FB"]["graph_url"], "https://graph.example.test/");

    // With no issuer and no profile address configured, nothing is offered. Both providers must
    // then answer Refused, not the outcome for a provider that cannot be reached.
    ProviderVerifier none{IdentityOptions{}};
    EXPECT_EQ(none.offered(), json::object());
    EXPECT_EQ(none.verify("GO", "x.y.z", s.now).outcome, Verification::Outcome::Refused);
    EXPECT_EQ(none.verify("FB", "token", s.now).outcome, Verification::Outcome::Refused);
}

// The samples break the form in different ways, among them too few or too many parts, an empty
// signature, characters outside the base64url alphabet, and padding, which a JWT leaves out.
TEST(Jwt, MalformedTokensAreNotParsed) {
    for (const char* t :
         {"", "a.b", "a.b.c.d", "e30.e30.", "e30.!!.c2ln", "W10.e30.c2ln", "e30.e30=.c2ln"})
        EXPECT_FALSE(parseJwt(t)) << t;
    // The smallest accepted form. Parsing looks at the shape only, so a token without claims
    // passes here and is left for the verifier to refuse.
    EXPECT_TRUE(parseJwt("e30.e30.c2ln"));  // {} . {} . "sig"
}

}  // namespace
}  // namespace dominod::test
