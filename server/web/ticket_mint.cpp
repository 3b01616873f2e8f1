#include "server/web/ticket_mint.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/web/secrets.h"

namespace dominod {

namespace {
constexpr const char* kPrefix = "m1.";
}

TicketMint::TicketMint(std::string key) : key_(std::move(key)) {
    if (key_.size() < 32) throw std::runtime_error("the ticket key is shorter than 32 bytes");
}

TicketMint TicketMint::fromKeyFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        const std::string key = randomHex(32);
        const mode_t old = umask(077);
        {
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
    if (!in && key.empty()) throw std::runtime_error("cannot read the ticket key " + file.string());
    return TicketMint(key);
}

std::string TicketMint::mac(const std::string& text) const {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &len))
        throw std::runtime_error("HMAC failed");
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned int i = 0; i < len; ++i) {
        s += hex[out[i] >> 4];
        s += hex[out[i] & 15];
    }
    return s;
}

// "m1." expiry "." nonce "." ddupit-hex "." mac: the player's identifier
// travels hex-encoded so no character of it can split the ticket.
std::string TicketMint::mint(const std::string& ddupit, Seconds expires) const {
    static const char* hex = "0123456789abcdef";
    std::string who;
    for (unsigned char c : ddupit) {
        who += hex[c >> 4];
        who += hex[c & 15];
    }
    const std::string body = kPrefix + std::to_string(expires) + "." + randomHex(8) + "." + who;
    return body + "." + mac(body);
}

std::optional<std::string> TicketMint::owner(const std::string& ticket, Seconds now) const {
    if (ticket.size() > 512 || ticket.rfind(kPrefix, 0) != 0) return std::nullopt;
    const auto last = ticket.rfind('.');
    if (last == std::string::npos) return std::nullopt;
    const std::string body = ticket.substr(0, last);
    const std::string given = ticket.substr(last + 1);
    const std::string want = mac(body);
    if (given.size() != want.size() || CRYPTO_memcmp(given.data(), want.data(), want.size()) != 0)
        return std::nullopt;
    std::istringstream parts(body.substr(3));
    std::string expires, nonce, who;
    if (!std::getline(parts, expires, '.') || !std::getline(parts, nonce, '.') ||
        !std::getline(parts, who))
        return std::nullopt;
    try {
        if (std::stoll(expires) < now) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (who.size() % 2) return std::nullopt;
    std::string ddupit;
    for (std::size_t i = 0; i < who.size(); i += 2)
        ddupit += static_cast<char>(std::stoi(who.substr(i, 2), nullptr, 16));
    return ddupit;
}

}  // namespace dominod
