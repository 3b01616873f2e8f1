#pragma once
// Session tickets the game server hands out with every message, without a
// database row each: a ticket names its player and its expiry and carries a
// keyed MAC (HMAC-SHA256) over both, so any part of the server holding the
// key can tell a ticket it made from a forged or expired one. The key is a
// setting (a file in the data folder, made once), never built in.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
    // The MAC of `text` as 64 hex digits appended to `out`.
    void appendMac(std::string& out, std::string_view text) const;
    std::string key_;
    // The HMAC context with the key already set, copied for each ticket
    // (setting up the key and looking up the algorithm cost more than the
    // MAC of a ticket).
    struct Keyed;
    std::shared_ptr<const Keyed> keyed_;
};

}  // namespace dominod
