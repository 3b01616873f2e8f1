// dominod against a real OpenID provider (oidc-provider) and a social
// network's endpoints, all on loopback.
#include <gtest/gtest.h>

#include "harness.h"
#include "oidc_provider.h"
#include "server/web/jwt.h"
#include "token_forge.h"

namespace dominod::test {
namespace {

using nlohmann::json;

// AuthToken holds JSON as text, so the token is encoded twice: by the inner dump() here, then
// again when the caller dumps the whole body. The null ddupit names no player, which leaves
// finding or creating one to the server.
json registration(const std::string& auth, const std::string& token) {
    return {{"auth_type", auth},
            {"external_id", "whatever"},
            {"player", "Tess"},
            {"name", "Tess"},
            {"country", "VE"},
            {"ddupit", nullptr},
            {"AuthToken", json{{"IdToken", token}}.dump()},
            {"version", "0.1.0"},
            {"device", "test"}};
}

TEST(ProviderSignIn, TokensOfARealProviderAreAcceptedAndForgeriesRefused) {
    auto dir = freshDir();
    OidcProvider provider(dir / "provider");
    // The provider has to be up first, since its issuer address is known only once its constructor
    // returns. Being declared later, the server is also destroyed first, while the provider still
    // runs.
    Dominod server(freshDir("-server"),
                   {"--oidc-issuer", provider.issuer(), "--oidc-client-id", "domino-test",
                    "--social-graph-url", provider.issuer() + "/graph/"});

    Tokens tokens = signInWithCode(provider.issuer(), "domino-test");
    ASSERT_EQ(tokens.status, 200) << tokens.body << provider.log();
    ASSERT_FALSE(tokens.idToken.empty()) << tokens.body;

    auto accepted = httpPost(server.base() + "/wanato", registration("GO", tokens.idToken).dump());
    ASSERT_EQ(accepted.status, 200) << accepted.body << server.log();
    const std::string ddupit = accepted.json()["ddupit"];
    EXPECT_TRUE(accepted.json()["wanato"].is_string());

    // The same claims under the provider's key id, signed by somebody else.
    auto jwt = parseJwt(tokens.idToken);
    ASSERT_TRUE(jwt);
    // The forger reuses the real kid and signs the unchanged payload, so the signature is the
    // difference under test.
    RsaKey forger(jwt->header.value("kid", ""));
    auto forged =
        httpPost(server.base() + "/wanato", registration("GO", forger.sign(jwt->payload)).dump());
    EXPECT_EQ(forged.status, 401) << forged.body;
    EXPECT_TRUE(forged.json()["wanato"].is_null());

    // A second sign-in reaches the same player.
    Tokens again = signInWithCode(provider.issuer(), "domino-test");
    auto back = httpPost(server.base() + "/wanato", registration("GO", again.idToken).dump());
    ASSERT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(back.json()["ddupit"], ddupit);

    // The social network's profile endpoint decides about its tokens.
    auto social =
        httpPost(server.base() + "/wanato", registration("FB", "social-good-token").dump());
    EXPECT_EQ(social.status, 200) << social.body << server.log();
    auto rejected = httpPost(server.base() + "/wanato", registration("FB", "stolen").dump());
    EXPECT_EQ(rejected.status, 401) << rejected.body;

    // Read after the last request, so it covers accepted and refused sign-ins alike. An empty
    // string is found at position 0, so a second sign-in that yielded no token would fail the loop
    // below too.
    const std::string log = server.log();
    for (const auto& secret : {tokens.idToken, again.idToken, std::string("social-good-token")})
        EXPECT_EQ(log.find(secret), std::string::npos) << "a token reached the log";
}

}  // namespace
}  // namespace dominod::test
