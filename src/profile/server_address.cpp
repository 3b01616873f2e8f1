/*
 * Resolves each server setting on its own, so the host may come from the command line while the
 * port comes from config.json. One table ties a setting's name to its environment variable and its
 * ServerAddress member, and the lookups and the option parser share it. Command line values live
 * in a process-wide map behind a mutex. The settings file is read again on each query, so options
 * have to be taken before the address is asked for.
 */
#include "profile/server_address.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/data_dir.h"

namespace domino {

namespace {
struct Source {
    const char* member;
    const char* env;
    std::string ServerAddress::*field;
};
// A row here also makes --server-<member> a known option; the help text has to be extended by
// hand.
const Source kSources[] = {
    {"host", "DOMINO_SERVER_HOST", &ServerAddress::host},
    {"proto", "DOMINO_SERVER_PROTO", &ServerAddress::proto},
    {"port", "DOMINO_SERVER_PORT", &ServerAddress::port},
    {"wsproto", "DOMINO_SERVER_WSPROTO", &ServerAddress::wsproto},
    {"wsport", "DOMINO_SERVER_WSPORT", &ServerAddress::wsport},
    {"cafile", "DOMINO_SERVER_CAFILE", &ServerAddress::cafile},
};

std::mutex overridesMutex;
std::map<std::string, std::string> overrides;

// Yields a null JSON value for a file that is absent, malformed or not an object. Finding a member
// in null gives end(), so callers need no check of their own.
nlohmann::json readSettings() {
    try {
        auto bytes = readWholeFile(dataDir() / "config.json", 1u << 20);
        if (!bytes) return {};
        auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
        return j.is_object() ? j : nlohmann::json{};
    } catch (const std::exception&) {
        return {};
    }
}
}  // namespace

ServerAddress configuredServerAddress() {
    ServerAddress address;
    const nlohmann::json settings = readSettings();
    std::lock_guard lock(overridesMutex);
    for (const auto& s : kSources) {
        if (auto it = overrides.find(s.member); it != overrides.end()) {
            address.*s.field = it->second;
        } else if (const char* v = std::getenv(s.env); v && *v) {
            // An empty variable counts as unset and lets the settings file decide. A value there
            // must be a string: "port": 4200 without quotes is passed over and the default stays.
            address.*s.field = v;
        } else if (auto it = settings.find(s.member); it != settings.end() && it->is_string()) {
            address.*s.field = it->get<std::string>();
        }
    }
    return address;
}

bool serverHostConfigured() {
    {
        // The inner block releases the lock before the settings file is read.
        std::lock_guard lock(overridesMutex);
        if (overrides.count("host")) return true;
    }
    if (const char* v = std::getenv("DOMINO_SERVER_HOST"); v && *v) return true;
    const nlohmann::json settings = readSettings();
    auto it = settings.find("host");
    return it != settings.end() && it->is_string() && !it->get<std::string>().empty();
}

bool setServerAddressOverride(const std::string& member, const std::string& value) {
    for (const auto& s : kSources) {
        if (member == s.member) {
            std::lock_guard lock(overridesMutex);
            overrides[member] = value;
            return true;
        }
    }
    return false;
}

void clearServerAddressOverrides() {
    std::lock_guard lock(overridesMutex);
    overrides.clear();
}

// Needs i < args.size(). False leaves i and error untouched, so a caller can try the argument as
// something else. True means only that the option was recognised: error must be checked as well.
bool takeConfigOption(const std::vector<std::string>& args, std::size_t& i, std::string& error) {
    const std::string& arg = args[i];
    std::string name = arg;
    std::optional<std::string> value;
    // Only the first '=' splits, so --server-cafile=a=b gives the value "a=b".
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
    }
    std::string member;
    if (name == "--data-dir") {
        member = "data-dir";
    } else if (name.rfind("--server-", 0) == 0) {
        // Nine is the length of "--server-": "--server-port" leaves "port".
        member = name.substr(9);
        bool known = false;
        for (const auto& s : kSources) known = known || member == s.member;
        if (!known) return false;
    } else {
        return false;
    }
    std::size_t used = 1;
    if (!value) {
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            i += 1;
            return true;
        }
        value = args[i + 1];
        used = 2;
    }
    if (value->empty()) {
        // An empty value, as in --server-host=, applies nothing, but i still moves past the
        // option.
        error = name + " needs a value";
    } else if (member == "data-dir") {
        setDataDirOverride(*value);
    } else {
        setServerAddressOverride(member, *value);
    }
    i += used;
    return true;
}

// The defaults printed here repeat ServerAddress's initialisers and must change together with
// them.
const char* configOptionsHelp() {
    return "  --data-dir DIR          the folder of the profile and settings\n"
           "                          (default $DOMINO_DATA_DIR, $XDG_DATA_HOME/domino,\n"
           "                          ~/.local/share/domino)\n"
           "  --server-host HOST      host of the web API and the game server\n"
           "  --server-proto SCHEME   scheme of the web API (default https://)\n"
           "  --server-port PORT      port of the web API (default 4200)\n"
           "  --server-wsproto SCHEME scheme of the game server (default wss://)\n"
           "  --server-wsport PORT    port of the game server (default 4201)\n"
           "  --server-cafile FILE    PEM file of a CA trusted beside the system's, for a\n"
           "                          server with a certificate of its own\n";
}

}  // namespace domino
