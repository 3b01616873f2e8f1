#pragma once
// The one configuration and session record of the client: who the player
// is, the player's preferences, wallet and level, the table the player sits
// at, the server address and the session ticket. DasController holds the one
// instance; every behaviour reads and writes its fields directly.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "game/rules.h"
#include "platform/image.h"
#include "platform/nullable.h"
#include "profile/config_fields.h"

namespace domino {

// A mutex that can sit in a copyable record: a copy gets a fresh, unlocked one.
class SessionLock {
  public:
    SessionLock() = default;
    SessionLock(const SessionLock&) {}
    SessionLock& operator=(const SessionLock&) { return *this; }
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool try_lock() { return m_.try_lock(); }

  private:
    std::mutex m_;
};

struct ClientConfig {
    // Initial values are those of a freshly constructed record ("New");
    // the members and their order are in profile/config_fields.h.
    DOMINO_CONFIG_FIELDS(DOMINO_CONFIG_MEMBER)

    // Guards the fields the WebSocket client's thread writes (online, state,
    // asplayer, reconnect, alert, csrf, player) while the main loop reads
    // them: std::lock_guard guard(das.sessionLock).
    mutable SessionLock sessionLock;

    // A new record: the "New" values, and the configured server address.
    ClientConfig();

    // Fills the values of a brand-new guest profile (name and picture aside,
    // which the holder makes).
    void applyGuestDefaults();

    // proto + host + ":" + port + "/".
    std::string webAddress() const;
    // wsproto + host + ":" + wsport.
    std::string serverAddress() const;

    // The picture as JPEG at quality 100 in Base64, padded with "=" to a
    // multiple of 4.
    static std::string textureEncode(const Image& picture);
    // The text padded with "=" to a multiple of 4, Base64-decoded, loaded as
    // JPEG or PNG. Throws domino::FormatError for text that is not Base64;
    // bytes that are no picture leave the new 512 x 512 picture as created.
    static Image textureDecode(std::string text);
    // The platform this client runs on ("linux", "windows", "macos",
    // "android", ...): what `device` reports.
    static std::string runningPlatform();
};

}  // namespace domino
