/*
 * Splits a compact signed token and checks its RSA signature against a JSON Web Key. parseJwt()
 * decodes the three parts and keeps the signed text beside them; verifySignature() takes that
 * result, picks the digest from the header's algorithm, builds an OpenSSL key from the JWK and
 * compares. The payload must not be acted on until verifySignature() returns true, and even then
 * its expiry, issuer and audience have not been looked at here.
 */
#include "server/web/jwt.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

#include "platform/base64.h"

namespace dominod {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;

std::optional<nlohmann::json> jsonObject(std::string_view part) {
    auto bytes = base64UrlDecode(part);
    if (!bytes) return std::nullopt;
    auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// Reads an unsigned big-endian number, the form a JWK uses for "n" and "e": "AQAB" decodes to the
// bytes 1, 0, 1, which is 65537.
BnPtr bignum(const nlohmann::json& jwk, const char* member) {
    auto it = jwk.find(member);
    if (it == jwk.end() || !it->is_string()) return nullptr;
    auto bytes = base64UrlDecode(it->get_ref<const std::string&>());
    if (!bytes || bytes->empty()) return nullptr;
    return BnPtr(BN_bin2bn(bytes->data(), static_cast<int>(bytes->size()), nullptr));
}

PkeyPtr rsaKey(const nlohmann::json& jwk) {
    if (!jwk.is_object() || jwk.value("kty", "") != "RSA") return nullptr;
    BnPtr n = bignum(jwk, "n"), e = bignum(jwk, "e");
    // Counted from the highest set bit, so leading zero bytes do not lift a short modulus over the
    // limit.
    if (!n || !e || BN_num_bits(n.get()) < 2048) return nullptr;
    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    // The builder only refers to n and e until this call copies them, so both must still be alive
    // here.
    ParamsPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return nullptr;
    return PkeyPtr(key);
}

const EVP_MD* digestFor(const std::string& alg) {
    if (alg == "RS256") return EVP_sha256();
    if (alg == "RS384") return EVP_sha384();
    if (alg == "RS512") return EVP_sha512();
    return nullptr;
}

}  // namespace

std::optional<std::vector<unsigned char>> base64UrlDecode(std::string_view text) {
    std::string standard;
    standard.reserve(text.size() + 3);
    for (char c : text) {
        if (c == '-')
            standard += '+';
        else if (c == '_')
            standard += '/';
        else if (c == '+' || c == '/' || c == '=')
            return std::nullopt;
        else
            standard += c;
    }
    // Four characters carry three bytes, so a remainder of 2 or 3 stands for one or two bytes and
    // is padded with "==" or "="; a remainder of 1 holds 6 bits, less than a byte, and cannot be
    // valid.
    if (standard.size() % 4 == 1) return std::nullopt;
    while (standard.size() % 4 != 0) standard += '=';
    try {
        auto bytes = domino::base64Decode(standard);
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    } catch (const domino::FormatError&) {
        return std::nullopt;
    }
}

std::string base64UrlEncode(const unsigned char* data, std::size_t size) {
    std::string s = domino::base64Encode(data, size);
    while (!s.empty() && s.back() == '=') s.pop_back();
    for (char& c : s) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return s;
}

std::optional<Jwt> parseJwt(std::string_view token) {
    auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return std::nullopt;
    Jwt jwt;
    auto header = jsonObject(token.substr(0, first));
    auto payload = jsonObject(token.substr(first + 1, second - first - 1));
    auto signature = base64UrlDecode(token.substr(second + 1));
    if (!header || !payload || !signature || signature->empty()) return std::nullopt;
    jwt.header = std::move(*header);
    jwt.payload = std::move(*payload);
    // Kept as sent because the signature covers the encoded text; encoding the parsed JSON again
    // could change spacing or member order.
    jwt.signedPart = std::string(token.substr(0, second));
    jwt.signature = std::move(*signature);
    return jwt;
}

bool verifySignature(const Jwt& token, const nlohmann::json& jwk) {
    auto alg = token.header.find("alg");
    if (alg == token.header.end() || !alg->is_string()) return false;
    const std::string& name = alg->get_ref<const std::string&>();
    const EVP_MD* md = digestFor(name);
    if (!md) return false;  // "none", HMAC with a public key, ...: never
    // A key that names an algorithm or a use is held to it. contains() goes first because
    // operator[] on a const object needs the member to exist.
    if (jwk.contains("alg") && jwk["alg"] != name) return false;
    if (jwk.contains("use") && jwk["use"] != "sig") return false;
    PkeyPtr key = rsaKey(jwk);
    if (!key) return false;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1) return false;
    // Only 1 is a match: 0 is a mismatch and a negative value an error, which a plain truth test
    // would let through.
    return EVP_DigestVerify(ctx.get(), token.signature.data(), token.signature.size(),
                            reinterpret_cast<const unsigned char*>(token.signedPart.data()),
                            token.signedPart.size()) == 1;
}

}  // namespace dominod
