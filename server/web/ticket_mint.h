#pragma once
// Session tickets the game server hands out with every message, without a
// database row each: a ticket names its player and its expiry and carries a
// keyed MAC (HMAC-SHA256) over both, so any part of the server holding the
// key can tell a ticket it made from a forged or expired one. The key is a
// setting (a file in the data folder, made once), never built in.
#include <optional>
#include <string>

#include "server/store/store.h"

namespace dominod {

class TicketMint {
  public:
    // `key`: at least 32 bytes of secret.
    explicit TicketMint(std::string key);
    // The key kept in `file`, made (mode 0600) when it does not exist yet.
    // Throws std::runtime_error when the file cannot be read or made.
    static TicketMint fromKeyFile(const std::filesystem::path& file);

    std::string mint(const std::string& ddupit, Seconds expires) const;
    // The player a ticket of this mint acts for, when it is valid at `now`.
    std::optional<std::string> owner(const std::string& ticket, Seconds now) const;

  private:
    std::string mac(const std::string& text) const;
    std::string key_;
};

}  // namespace dominod
