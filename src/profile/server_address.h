#pragma once
// Where the web API and the game server are: a host and two scheme/port
// pairs. Each is a configured value, taken from (first found) the command
// line, the environment, the settings file <data folder>/config.json, or the
// defaults below.
//
//   option           environment              config.json   default
//   --server-host    DOMINO_SERVER_HOST       "host"        "localhost"
//   --server-proto   DOMINO_SERVER_PROTO      "proto"       "https://"
//   --server-port    DOMINO_SERVER_PORT       "port"        "4200"
//   --server-wsproto DOMINO_SERVER_WSPROTO    "wsproto"     "wss://"
//   --server-wsport  DOMINO_SERVER_WSPORT     "wsport"      "4201"
//   --server-cafile  DOMINO_SERVER_CAFILE     "cafile"      "" (none)
//
// cafile names a PEM file of certificate authorities trusted beside the
// system's store for "wss://" (a self-hosted server's own CA). It never
// turns verification off.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace domino {

struct ServerAddress {
    std::string host = "localhost";
    std::string proto = "https://";
    std::string port = "4200";
    std::string wsproto = "wss://";
    std::string wsport = "4201";
    std::string cafile;  // extra trusted CAs for wss://; not part of a record's address

    bool operator==(const ServerAddress&) const = default;
};

// Puts the address into a record's five address members.
template <typename Record>
void assignServerAddress(Record& record, const ServerAddress& address) {
    record.host = address.host;
    record.proto = address.proto;
    record.port = address.port;
    record.wsproto = address.wsproto;
    record.wsport = address.wsport;
}

// The address in force now (recomputed on each call, so a changed data
// folder or environment is seen).
ServerAddress configuredServerAddress();

// Whether a server host was given at all (command line, environment or
// config.json). Without one the client plays solo and asks no server.
bool serverHostConfigured();

// Sets one member from the command line ("host", "proto", "port", "wsproto",
// "wsport"); returns false for an unknown member. clearServerAddressOverrides
// forgets them all.
bool setServerAddressOverride(const std::string& member, const std::string& value);
void clearServerAddressOverrides();

// Takes the options every domino command understands: --data-dir DIR and the
// five --server-* options above (also written --option=VALUE). Looks at
// args[i]; when it is one of them, applies it, advances i past it and its
// value and returns true. A missing value sets `error`.
bool takeConfigOption(const std::vector<std::string>& args, std::size_t& i, std::string& error);

// The usage lines of those options, for --help texts.
const char* configOptionsHelp();

}  // namespace domino
