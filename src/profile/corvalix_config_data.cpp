/*
 * Writes, reads and deletes the profile record on disk and keeps its sign-in token apart from it.
 * A save settles the rules, hands the token to the credential store, blanks the members the file
 * must not carry, then writes the rest. A read turns every exception into a log line and an empty
 * result, and restoreAuthToken then joins the record with its token.
 */
#include "profile/corvalix_config_data.h"

#include <mutex>

#include "platform/data_dir.h"
#include "platform/engine/log.h"

namespace domino {

namespace {
// Guards the four variables below; the store or sink picked under it is used after it is released.
std::mutex stateMutex;
std::shared_ptr<CredentialStore> injectedStore;
std::shared_ptr<CredentialStore> openedStore;
std::filesystem::path openedFor;
corvalixConfigData::LogSink logSink;
}  // namespace

const ProfileFormatter corvalixConfigData::formatter{};

std::vector<std::uint8_t> ProfileFormatter::serialize(const corvalixConfig& data) const {
    return nrbf::write(data.toGraph());
}

std::optional<corvalixConfig> ProfileFormatter::deserialize(
    const std::vector<std::uint8_t>& bytes) const {
    return corvalixConfig::fromGraph(nrbf::read(bytes));
}

std::filesystem::path corvalixConfigData::path() {
    return dataDir() / "profile.dat";
}

void corvalixConfigData::saveData(corvalixConfig data) {
    if (data.online) {
        data.rules = data.oldRules;
    } else {
        data.oldRules = data.rules;
    }
    CredentialStore& store = credentials();
    // The token must reach the store before the reset below; a member already null would take the
    // erase branch.
    if (data.AuthToken) {
        if (!store.set(kAuthTokenKey, *data.AuthToken))
            log("The sign-in token could not be kept in the " + store.kind() + " store.");
    } else {
        store.erase(kAuthTokenKey);
    }
    data.AuthToken.reset();
    data.csrf.reset();
    data.oldCustomRules.reset();
    writeFileAtomically(path(), formatter.serialize(data), 0600);
}

std::optional<corvalixConfig> corvalixConfigData::readData() {
    try {
        auto bytes = readWholeFile(path(), kMaxFileSize);
        if (!bytes || bytes->empty()) return std::nullopt;
        return formatter.deserialize(*bytes);
    } catch (const std::exception& e) {
        log(std::string("Exception: ") + e.what());
        return std::nullopt;
    }
}

void corvalixConfigData::deleteData() {
    // With an error code, remove reports failure without throwing, so a missing file is no error.
    std::error_code ec;
    std::filesystem::remove(path(), ec);
}

NullableString corvalixConfigData::restoreAuthToken(const corvalixConfig& read,
                                                    bool& movedFromFile) {
    movedFromFile = false;
    CredentialStore& store = credentials();
    if (read.AuthToken) {
        if (store.set(kAuthTokenKey, *read.AuthToken)) {
            movedFromFile = true;
        } else {
            log("The sign-in token could not be kept in the " + store.kind() + " store.");
        }
        // Returned even if the store refused it: the session keeps its token, and movedFromFile
        // stays false so the caller does not rewrite the file that still holds it.
        return read.AuthToken;
    }
    return store.get(kAuthTokenKey);
}

CredentialStore& corvalixConfigData::credentials() {
    std::lock_guard lock(stateMutex);
    if (injectedStore) return *injectedStore;
    const auto dir = dataDir();
    // The store belongs to one data folder, so a changed folder opens another.
    if (!openedStore || openedFor != dir) {
        openedStore = openCredentialStore(dir);
        openedFor = dir;
    }
    return *openedStore;
}

void corvalixConfigData::setCredentialStore(std::shared_ptr<CredentialStore> store) {
    std::lock_guard lock(stateMutex);
    injectedStore = std::move(store);
}

void corvalixConfigData::setLogSink(LogSink sink) {
    std::lock_guard lock(stateMutex);
    logSink = std::move(sink);
}

void corvalixConfigData::log(const std::string& line) {
    // The sink is copied under the lock and called outside it, so a sink that itself calls log or
    // setLogSink does not deadlock.
    LogSink sink;
    {
        std::lock_guard lock(stateMutex);
        sink = logSink;
    }
    if (sink) {
        sink(line);
    } else {
        engine::logWarning(line);
    }
}

}  // namespace domino
