#pragma once
// Signed JSON Web Tokens (compact form) and RSA JSON Web Keys: the parts an
// OpenID Connect ID token needs. The signature arithmetic is OpenSSL's.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dominod {

// A token split into its three parts. Nothing in it is trusted until
// verifySignature() says so.
struct Jwt {
    nlohmann::json header;   // "alg", "kid", ...
    nlohmann::json payload;  // the claims
    std::string signedPart;  // "<header>.<payload>" as sent, what the signature covers
    std::vector<unsigned char> signature;
};

// Splits and decodes a compact token; nullopt for anything that is not
// three Base64url parts whose first two are JSON objects.
std::optional<Jwt> parseJwt(std::string_view token);

// Base64url without padding (RFC 7515); nullopt for other characters.
std::optional<std::vector<unsigned char>> base64UrlDecode(std::string_view text);
std::string base64UrlEncode(const unsigned char* data, std::size_t size);

// Whether the token's signature is that of the RSA key `jwk` (members "kty"
// "RSA", "n", "e") under the token's own "alg", which must be RS256, RS384
// or RS512 and agree with the key's "alg" when the key names one. A key
// that cannot be read verifies nothing.
bool verifySignature(const Jwt& token, const nlohmann::json& jwk);

}  // namespace dominod
