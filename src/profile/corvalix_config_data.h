#pragma once
// The profile file: its path, and the writing, reading and deleting of it.
// The file is <data folder>/profile.dat, one MS-NRBF object graph of a
// corvalixConfig. The sign-in token never goes into it: it lives in the
// credential store, and the session ticket is written as null.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/credential_store.h"
#include "profile/corvalix_config.h"

namespace domino {

// The one binary serialiser of the profile.
struct ProfileFormatter {
    std::vector<std::uint8_t> serialize(const corvalixConfig& data) const;
    // Throws nrbf::FormatError for bytes that are not an object graph;
    // nullopt for a graph whose object is not a corvalixConfig.
    std::optional<corvalixConfig> deserialize(const std::vector<std::uint8_t>& bytes) const;
};

class corvalixConfigData {
  public:
    // The key of the sign-in token in the credential store.
    static constexpr const char* kAuthTokenKey = "AuthToken";
    // Profiles larger than this are not read.
    static constexpr std::size_t kMaxFileSize = 32u << 20;

    static const ProfileFormatter formatter;

    // dataDir() / "profile.dat".
    static std::filesystem::path path();

    // Writes the copy whole, atomically. While `online`, `rules` is written
    // as `oldRules` (a table's rules are not kept); otherwise `oldRules`
    // becomes `rules`. The AuthToken goes to the credential store (a null one
    // is removed from it); csrf, AuthToken and oldCustomRules are written as
    // null. Throws std::filesystem::filesystem_error when the file cannot be
    // written.
    static void saveData(corvalixConfig data);

    // The profile, or nullopt when there is none that can be used: no file,
    // an empty one, or one that does not hold a corvalixConfig. A failure to
    // open or decode the file is logged as "Exception: " and its text.
    static std::optional<corvalixConfig> readData();

    // Deletes the file if it exists.
    static void deleteData();

    // The token to restore for a profile just read: a token still held in the
    // profile's own member is moved into the store (the caller then rewrites
    // the file without it); otherwise the store's token, if any.
    static NullableString restoreAuthToken(const corvalixConfig& read, bool& movedFromFile);

    // The credential store: the injected one, else the one of the current
    // data folder (openCredentialStore).
    static CredentialStore& credentials();
    // Replaces the store (tests inject one); nullptr goes back to the default.
    static void setCredentialStore(std::shared_ptr<CredentialStore> store);

    // Where log lines go (default: the engine's log, as warnings).
    using LogSink = std::function<void(const std::string&)>;
    static void setLogSink(LogSink sink);
    static void log(const std::string& line);
};

}  // namespace domino
