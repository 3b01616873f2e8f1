/*
 * Makes and checks tickets that carry their own proof, so checking one needs the key but no stored
 * row. The constructor sets up one HMAC context with the key, and appendMac() works on a copy of
 * it for each ticket. mint() writes expiry, nonce and identifier and appends the MAC of that text;
 * owner() computes the MAC again over the same text and reads the fields only once it agrees.
 */
#include "server/web/ticket_mint.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "server/web/secrets.h"

namespace dominod {

namespace {
constexpr const char* kPrefix = "m1.";
}

// Owns both OpenSSL objects; the free functions accept null, so a half-finished setup in the
// constructor is released too.
struct TicketMint::Keyed {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* ctx = nullptr;
    ~Keyed() {
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
};

TicketMint::TicketMint(std::string key) : key_(std::move(key)) {
    if (key_.size() < 32) throw std::runtime_error("the ticket key is shorter than 32 bytes");
    auto k = std::make_shared<Keyed>();
    k->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (k->mac) k->ctx = EVP_MAC_CTX_new(k->mac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (!k->ctx || !EVP_MAC_init(k->ctx, reinterpret_cast<const unsigned char*>(key_.data()),
                                 key_.size(), params))
        throw std::runtime_error("HMAC-SHA256 is not available");
    keyed_ = std::move(k);
}

TicketMint TicketMint::fromKeyFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        const std::string key = randomHex(32);
        // The mask keeps group and others out from the moment the file is created, before
        // permissions() runs. It belongs to the whole process, so both ways out of the block
        // restore it.
        const mode_t old = umask(077);
        {
            // The inner scope closes the stream, so the key has been written out before it is read
            // back below.
            std::ofstream out(file, std::ios::trunc);
            out << key << '\n';
            if (!out) {
                umask(old);
                throw std::runtime_error("cannot write the ticket key " + file.string());
            }
        }
        umask(old);
        std::filesystem::permissions(
            file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace, ec);
    }
    std::ifstream in(file);
    std::string key;
    std::getline(in, key);
    // A key without a final newline is still read, since getline() then sets only the end-of-file
    // flag; an empty file fails here, and a short key fails in the constructor.
    if (!in && key.empty()) throw std::runtime_error("cannot read the ticket key " + file.string());
    return TicketMint(key);
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 15];
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Works on a copy because finishing a MAC uses up its context; the shared one stays as the
// constructor left it.
void TicketMint::appendMac(std::string& out, std::string_view text) const {
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_dup(keyed_->ctx),
                                                                  EVP_MAC_CTX_free);
    unsigned char mac[EVP_MAX_MD_SIZE];
    std::size_t len = 0;
    if (!ctx ||
        !EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(text.data()),
                        text.size()) ||
        !EVP_MAC_final(ctx.get(), mac, &len, sizeof mac))
        throw std::runtime_error("HMAC failed");
    appendHex(out, mac, len);
}

// "m1." expiry "." nonce "." ddupit-hex "." mac: the player's identifier
// travels hex-encoded so no character of it can split the ticket.
std::string TicketMint::mint(const std::string& ddupit, Seconds expires) const {
    unsigned char nonce[8];
    arc4random_buf(nonce, sizeof nonce);
    std::string t;
    t.reserve(3 + 20 + 1 + 16 + 1 + 2 * ddupit.size() + 1 + 64);
    t += kPrefix;
    t += std::to_string(expires);
    t += '.';
    appendHex(t, nonce, sizeof nonce);
    t += '.';
    appendHex(t, reinterpret_cast<const unsigned char*>(ddupit.data()), ddupit.size());
    const std::size_t body = t.size();
    t += '.';
    // The view points into t, which appendMac() also extends. That works because the MAC is
    // finished before the first digit is appended, and t may move its storage only after that.
    appendMac(t, std::string_view(t).substr(0, body));
    return t;
}

std::optional<std::string> TicketMint::owner(const std::string& ticket, Seconds now) const {
    const std::string_view text(ticket);
    if (text.size() > 512 || !text.starts_with(kPrefix)) return std::nullopt;
    const auto last = text.rfind('.');
    if (last == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(0, last);
    const std::string_view given = text.substr(last + 1);
    std::string want;
    want.reserve(64);
    appendMac(want, body);
    // The lengths are compared first because CRYPTO_memcmp reads want.size() bytes from both; its
    // time does not depend on where they differ. The parsing below relies on this check: "m1."
    // alone has the body "m1", too short for substr(3).
    if (given.size() != want.size() || CRYPTO_memcmp(given.data(), want.data(), want.size()) != 0)
        return std::nullopt;
    // Made by this mint: expiry "." nonce "." identifier.
    const std::string_view rest = body.substr(3);
    const auto dot1 = rest.find('.');
    if (dot1 == std::string_view::npos) return std::nullopt;
    const auto dot2 = rest.find('.', dot1 + 1);
    if (dot2 == std::string_view::npos) return std::nullopt;
    const std::string_view expires = rest.substr(0, dot1), who = rest.substr(dot2 + 1);
    long long until = 0;
    const auto [end, ec] = std::from_chars(expires.data(), expires.data() + expires.size(), until);
    // A ticket still holds in the very second it expires, as until equal to now passes.
    if (ec != std::errc() || end == expires.data() || until < now) return std::nullopt;
    if (who.size() % 2) return std::nullopt;
    std::string ddupit;
    ddupit.reserve(who.size() / 2);
    for (std::size_t i = 0; i < who.size(); i += 2) {
        const int hi = hexValue(who[i]), lo = hexValue(who[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        ddupit += static_cast<char>(hi * 16 + lo);
    }
    return ddupit;
}

}  // namespace dominod
