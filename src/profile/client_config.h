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
    // Initial values are those of a freshly constructed record ("New").
    NullableString utidt;
    NullableString name;
    NullableString player;
    NullableString partner;
    NullableString team;
    NullableString oldTeam;
    NullableString table;
    NullableString oldTable;
    NullableString color;
    NullableString country;
    NullableString ddupit;
    NullableString rules;
    NullableString oldRules;
    NullableString remote_picture;
    NullableString local_picture;
    NullableString tblid;
    NullableString asplayer;
    int32_t state = 0;
    NullableString csrf;
    bool loop = false;
    int32_t position = 0;
    float global_rank = 0;
    int32_t experience_points = 0;
    int32_t current_level = 0;
    int32_t coins_balance = 0;
    int32_t offline_coins_balance = 0;
    NullableString alert = "";
    bool online = true;
    bool music = true;
    bool sound = true;
    NullableString matcolor = "";
    NullableString language = "";
    bool reconnect = false;
    NullableString otherteam = "";
    int32_t entry_bet = 0;
    bool privategame = false;
    int32_t seat = 0;
    std::optional<Rule> customRules;
    std::optional<Rule> oldCustomRules;
    std::optional<Stats> stats;
    NullableString AuthToken;
    NullableString externalId;
    NullableString auth_type;
    NullableString version;
    bool needUpdate = false;
    int32_t ads_enabled = 1;
    NullableString device;
    // The server address: the configured host, schemes and ports.
    NullableString host;
    NullableString proto;
    NullableString port;
    NullableString wsproto;
    NullableString wsport;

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
