/*
 * Keeps secrets by key behind one interface, in a JSON file, in memory or in the desktop's Secret
 * Service. The file store holds no state between calls: each one reads the whole map again, and a
 * change writes the whole map back. The Secret Service store passes each call on to libsecret,
 * with the data folder as a second attribute beside the key. openCredentialStore picks the backend
 * once, when the store is opened; a later failure shows up in that call's result and does not
 * switch backends.
 */
#include "platform/credential_store.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

#include "platform/data_dir.h"

namespace domino {

namespace {

// 1 MiB, the limit given to readWholeFile, which throws for a larger file.
constexpr std::size_t kMaxStoreFile = 1u << 20;

class FileStore : public CredentialStore {
  public:
    explicit FileStore(std::filesystem::path file) : file_(std::move(file)) {}

    std::optional<std::string> get(const std::string& key) override {
        auto all = load();
        auto it = all.find(key);
        if (it == all.end()) return std::nullopt;
        return it->second;
    }
    bool set(const std::string& key, const std::string& secret) override {
        auto all = load();
        all[key] = secret;
        return save(all);
    }
    bool erase(const std::string& key) override {
        auto all = load();
        // A key that is not there counts as erased, and the file is not rewritten.
        if (!all.erase(key)) return true;
        return save(all);
    }
    std::string kind() const override { return "file"; }

  private:
    std::map<std::string, std::string> load() {
        std::map<std::string, std::string> all;
        try {
            auto bytes = readWholeFile(file_, kMaxStoreFile);
            // No file yet means no secrets, which is the normal state before the first set.
            if (!bytes) return all;
            // Someone may have widened the mode; secrets stay the user's alone.
            ::chmod(file_.c_str(), 0600);
            // The last argument turns parse exceptions off: broken JSON gives a discarded value,
            // which is not an object and so ends at the check below.
            auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
            if (!j.is_object()) return all;
            for (auto& [k, v] : j.items())
                if (v.is_string()) all[k] = v.get<std::string>();
        } catch (const std::exception&) {
            // An unreadable store holds nothing we can use.
        }
        return all;
    }
    bool save(const std::map<std::string, std::string>& all) {
        try {
            const std::string text =
                nlohmann::json(all).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            // 0600 is set on the temporary file before any secret is written to it, so the text is
            // at no moment readable by other users.
            writeFileAtomically(file_, std::vector<std::uint8_t>(text.begin(), text.end()), 0600);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::filesystem::path file_;
};

class MemoryStore : public CredentialStore {
  public:
    std::optional<std::string> get(const std::string& key) override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool set(const std::string& key, const std::string& secret) override {
        values_[key] = secret;
        return true;
    }
    bool erase(const std::string& key) override {
        values_.erase(key);
        return true;
    }
    std::string kind() const override { return "memory"; }

  private:
    std::map<std::string, std::string> values_;
};

// The attribute names here must match the name and value pairs passed to the libsecret calls
// below. With SECRET_SCHEMA_NONE the schema's name is matched too, so changing it would hide items
// stored earlier. The object is static because libsecret is handed a pointer to it.
const SecretSchema* schema() {
    static const SecretSchema s = {"org.domino.Credential",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SecretSchemaAttributeType(0)},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

class SecretServiceStore : public CredentialStore {
  public:
    explicit SecretServiceStore(std::string folder) : folder_(std::move(folder)) {}

    std::optional<std::string> get(const std::string& key) override {
        GError* error = nullptr;
        // The attributes are a variadic list of name and value pairs, which must end with nullptr.
        // A null result covers both a missing item and a failed call, so the caller sees nullopt
        // for either.
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "folder",
                                                    folder_.c_str(), "key", key.c_str(), nullptr);
        if (error) g_error_free(error);
        if (!secret) return std::nullopt;
        // Copied first, because libsecret owns the returned buffer's format and
        // secret_password_free wipes it before releasing it.
        std::string value(secret);
        secret_password_free(secret);
        return value;
    }
    bool set(const std::string& key, const std::string& secret) override {
        GError* error = nullptr;
        // The label is only what keyring programs show to the user; lookups go by the attributes.
        // Storing again under the same folder and key updates the existing item.
        const std::string label = "domino " + key;
        const gboolean ok = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
            "folder", folder_.c_str(), "key", key.c_str(), nullptr);
        if (error) g_error_free(error);
        return ok;
    }
    bool erase(const std::string& key) override {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "folder", folder_.c_str(), "key",
                                   key.c_str(), nullptr);
        // Success is judged by the error and not by the return value, which is also false when
        // nothing matched. Erasing an absent key thus succeeds, as in the other stores.
        const bool ok = error == nullptr;
        if (error) g_error_free(error);
        return ok;
    }
    std::string kind() const override { return "secret-service"; }

  private:
    std::string folder_;
};

}  // namespace

std::unique_ptr<CredentialStore> makeFileCredentialStore(const std::filesystem::path& file) {
    return std::make_unique<FileStore>(file);
}

std::unique_ptr<CredentialStore> makeMemoryCredentialStore() {
    return std::make_unique<MemoryStore>();
}

std::unique_ptr<CredentialStore> makeSecretServiceStore(const std::filesystem::path& dataDir) {
    // Without a session bus address, GLib would try to start a bus of its own.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    GError* error = nullptr;
    // Only a probe for whether a service answers; the reference is dropped at once, since the
    // store's own calls pass a schema and no service object.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) g_error_free(error);
    if (!service) return nullptr;
    g_object_unref(service);
    std::error_code ec;
    // The folder becomes part of each item's identity, so different spellings must give one
    // string: started in /home/u, both "data" and "x/../data" become "/home/u/data". The clean-up
    // is purely textual and does not resolve symbolic links. If absolute fails, the path is used
    // as given.
    auto folder = std::filesystem::absolute(dataDir, ec);
    return std::make_unique<SecretServiceStore>(
        (ec ? dataDir : folder).lexically_normal().string());
}

std::unique_ptr<CredentialStore> openCredentialStore(const std::filesystem::path& dataDir) {
    const char* choice = std::getenv("DOMINO_CREDENTIAL_STORE");
    const std::string wanted = choice ? choice : "";
    // Only the exact value "file" skips the service; any other value, or none, tries it first.
    if (wanted != "file") {
        if (auto store = makeSecretServiceStore(dataDir)) return store;
    }
    return makeFileCredentialStore(dataDir / "credentials.json");
}

}  // namespace domino
