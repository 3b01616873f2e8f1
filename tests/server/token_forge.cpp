/*
 * Signs JWTs with freshly made RSA keys and answers, in memory, the web requests needed to check
 * them. A checker reads the discovery document, follows its jwks_uri to the key set and finds the
 * key by the kid that sign() wrote in the token header. The set holds just what `keys` contains,
 * so a key's jwk() must be there before its tokens can be verified.
 */
#include "token_forge.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <stdexcept>
#include <vector>

#include "server/web/jwt.h"

namespace dominod::test {

using nlohmann::json;

namespace {

std::string b64(const std::string& s) {
    return base64UrlEncode(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// A JWK number is its big-endian bytes without leading zeros, which BN_num_bytes sizes exactly:
// exponent 65537 gives 01 00 01, encoded "AQAB". OpenSSL allocates the number because `bn` starts
// null, so it is freed here.
std::string bnMember(EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) throw std::runtime_error("no RSA member");
    std::vector<unsigned char> bytes(BN_num_bytes(bn));
    BN_bn2bin(bn, bytes.data());
    BN_free(bn);
    return base64UrlEncode(bytes.data(), bytes.size());
}

}  // namespace

RsaKey::RsaKey(std::string kid) : kid_(std::move(kid)) {
    key_ = EVP_RSA_gen(2048);
    if (!key_) throw std::runtime_error("cannot make an RSA key");
}

RsaKey::~RsaKey() {
    EVP_PKEY_free(key_);
}

json RsaKey::jwk() const {
    return {{"kty", "RSA"},
            {"kid", kid_},
            {"use", "sig"},
            {"alg", "RS256"},
            {"n", bnMember(key_, OSSL_PKEY_PARAM_RSA_N)},
            {"e", bnMember(key_, OSSL_PKEY_PARAM_RSA_E)}};
}

// `alg` goes into the header as given, but anything except RS384 and RS512 is signed with SHA-256.
// The signature covers the encoded text including its dot, not the JSON.
std::string RsaKey::sign(const json& claims, const std::string& alg) const {
    json header = {{"alg", alg}, {"typ", "JWT"}, {"kid", kid_}};
    std::string signedPart = b64(header.dump()) + "." + b64(claims.dump());
    const EVP_MD* md = alg == "RS512" ? EVP_sha512() : alg == "RS384" ? EVP_sha384() : EVP_sha256();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t size = 0;
    EVP_DigestSignInit(ctx, nullptr, md, nullptr, key_);
    // With no buffer this call only reports the size needed, 256 bytes for a 2048-bit key; the
    // second call signs.
    EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(signedPart.data()),
                   signedPart.size());
    std::vector<unsigned char> sig(size);
    EVP_DigestSign(ctx, sig.data(), &size,
                   reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size());
    EVP_MD_CTX_free(ctx);
    return signedPart + "." + base64UrlEncode(sig.data(), size);
}

// `signature` is appended as is, so it must already be encoded; an empty one leaves a trailing
// dot.
std::string unsignedToken(const json& header, const json& claims, const std::string& signature) {
    return b64(header.dump()) + "." + b64(claims.dump()) + "." + signature;
}

HttpFetch FakeProvider::fetch() {
    // Captures `this`: the provider must outlive the returned function, and later changes to its
    // fields show in the next fetch.
    return [this](const std::string& url, const std::string& bearer) {
        FetchResult r;
        if (down) {
            r.error = "Couldn't connect to server";
            return r;
        }
        r.status = 200;
        if (url == issuer + "/.well-known/openid-configuration") {
            r.body = json{{"issuer", issuer}, {"jwks_uri", issuer + "/jwks"}}.dump();
        } else if (url == issuer + "/jwks") {
            ++keyFetches;
            r.body = json{{"keys", keys}}.dump();
        } else if (url == "https://graph.example.test/me?fields=id,name") {
            auto it = socialProfiles.find(bearer);
            if (it != socialProfiles.end()) {
                r.body = it->second.dump();
            } else {
                r.status = socialStatusForOthers;
                r.body = R"({"error": {"message": "Invalid OAuth access token"}})";
            }
        } else {
            r.status = 404;
        }
        return r;
    };
}

json FakeProvider::claims(const std::string& sub, const std::string& aud, long long now) const {
    return {{"iss", issuer}, {"sub", sub},       {"aud", aud},
            {"iat", now},    {"exp", now + 600}, {"name", "Ana Prov"}};
}

}  // namespace dominod::test
