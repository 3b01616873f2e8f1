/*
 * Draws random bytes from OpenSSL and writes them as hex or URL-safe text, and hashes text with
 * SHA-256; a failure in OpenSSL throws, so a caller never gets a partial secret or hash.
 */
#include "server/web/secrets.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace dominod {
namespace {
std::vector<unsigned char> randomBytes(std::size_t n) {
    std::vector<unsigned char> b(n);
    if (RAND_bytes(b.data(), static_cast<int>(n)) != 1)
        throw std::runtime_error("the system's random generator failed");
    return b;
}

std::string hex(const unsigned char* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}
}  // namespace

std::string randomHex(std::size_t bytes) {
    auto b = randomBytes(bytes);
    return hex(b.data(), b.size());
}

std::string randomToken(std::size_t bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    auto b = randomBytes(bytes);
    std::string out;
    unsigned bits = 0, acc = 0;
    for (unsigned char c : b) {
        // acc is never cleared: bits already written move up and out, and the mask of 63 picks the
        // six wanted.
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(alphabet[(acc >> bits) & 63]);
        }
    }
    // Left-over bits are padded with zeros on the right: 32 bytes are 256 bits, 42 full characters
    // with 4 bits over, so 43 characters in all.
    if (bits > 0) out.push_back(alphabet[(acc << (6 - bits)) & 63]);
    return out;
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hex(digest, len);
}

}  // namespace dominod
