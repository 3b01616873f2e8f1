#pragma once
// A protected place for secrets (sign-in tokens), kept apart from the
// profile: the desktop's Secret Service (libsecret) when a session bus
// answers, else a file in the data folder that only the user can read.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace domino {

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // Both return false when the store could not be changed.
    virtual bool set(const std::string& key, const std::string& secret) = 0;
    virtual bool erase(const std::string& key) = 0;
    // "secret-service", "file" or "memory", for messages.
    virtual std::string kind() const = 0;
};

// Secrets in a JSON file of mode 0600 (rewritten whole, atomically).
std::unique_ptr<CredentialStore> makeFileCredentialStore(const std::filesystem::path& file);

// Secrets held in memory only; for tests.
std::unique_ptr<CredentialStore> makeMemoryCredentialStore();

// The Secret Service, its items told apart by the data folder they belong
// to; nullptr when no session bus or no service answers.
std::unique_ptr<CredentialStore> makeSecretServiceStore(const std::filesystem::path& dataDir);

// The store for a data folder: the Secret Service when one answers, else
// the file dataDir/"credentials.json". DOMINO_CREDENTIAL_STORE=file skips
// the Secret Service (the tests set it so they never touch a keyring).
std::unique_ptr<CredentialStore> openCredentialStore(const std::filesystem::path& dataDir);

}  // namespace domino
