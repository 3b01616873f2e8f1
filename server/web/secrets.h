#pragma once
// Random secrets (tickets, device credentials, identifiers) and the hash
// under which the store keeps them.
#include <string>

namespace dominod {

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string randomHex(std::size_t bytes);
// The same as URL-safe Base64 without padding, for secrets sent to clients.
std::string randomToken(std::size_t bytes);
// SHA-256 of the text, as lower-case hex.
std::string sha256Hex(const std::string& text);

}  // namespace dominod
