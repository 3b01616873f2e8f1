// dominod: the game server (WebSocket) and its web API (HTTP or HTTPS).
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data_dir.h"
#include "server/net/dispatcher.h"
#include "server/net/log.h"
#include "server/net/metrics.h"
#include "server/net/server.h"
#include "server/store/store.h"
#include "server/tables/game_service.h"
#include "server/web/identity.h"
#include "server/web/ticket_mint.h"
#include "server/web/web_api.h"

#ifdef DOMINOD_JEMALLOC
// The allocator's settings (MALLOC_CONF in the environment still wins): a
// background thread gives pages freed for 0.3 s back to the system, and one
// arena serves every thread (each thread keeps its own cache in front of
// it), so thousands of idle tables do not keep what their busiest moments
// once used: at 1,000 tables under full load this took the memory per table
// from 74-79 to 60-64 KiB, with no cost in moves per core clear of the
// measurements' noise. On many more cores than four, or where CPU matters
// more than memory, MALLOC_CONF=narenas:N (and a longer dirty_decay_ms) may
// serve better.
extern "C" {
// Turns the command line, a config file and built-in defaults into option structs, builds the game
// server from them and runs it until it is stopped. Options travel as JSON values in maps keyed by
// the name without dashes: main lays the command line's map over the file's, and the typed readers
// (integer, text, flag, textList) check a value when it is asked for. Bad options end the process
// with 2; failure to prepare the data folder, store, ticket key, listeners or ports file ends it
// with 1.
extern const char* malloc_conf;
// jemalloc finds this global by its unmangled name while it sets itself up, before main runs;
// hence the C linkage and a plain string constant.
const char* malloc_conf = "background_thread:true,dirty_decay_ms:300,muzzy_decay_ms:0,narenas:1";
}
#include <jemalloc/jemalloc.h>
#endif

namespace {

#ifdef DOMINOD_JEMALLOC
// The allocator's own figures for /metrics: what the program holds
// (allocated), the pages that holds on (active), what is resident, and the
// allocator's bookkeeping, so memory per table can be told from the
// allocator's slack.
std::vector<std::string> heapFigures() {
    // The number written does not matter: the write itself makes jemalloc take a new snapshot of
    // its statistics. The reads below come from that snapshot; without it they would repeat old
    // figures.
    std::uint64_t epoch = 1;
    std::size_t len = sizeof epoch;
    mallctl("epoch", &epoch, &len, &epoch, len);  // refreshes the statistics
    std::vector<std::string> out = {
        "# HELP dominod_heap_bytes The allocator's figures: allocated, active, resident, "
        "metadata, mapped.",
        "# TYPE dominod_heap_bytes gauge"};
    for (const char* what : {"allocated", "active", "resident", "metadata", "mapped"}) {
        std::size_t value = 0;
        // mallctl takes the buffer's size through len and writes a length back to it, so it is set
        // again before each read.
        len = sizeof value;
        const std::string name = std::string("stats.") + what;
        // A figure that jemalloc cannot give, for instance when it was built without statistics,
        // is left out instead of being reported as 0.
        if (mallctl(name.c_str(), &value, &len, nullptr, 0) == 0)
            out.push_back(std::string("dominod_heap_bytes{kind=\"") + what + "\"} " +
                          std::to_string(value));
    }
    return out;
}
#endif

namespace fs = std::filesystem;
using nlohmann::json;
using namespace dominod;

constexpr const char* kVersion = "0.1.0";

const char* kUsage = R"(usage: dominod [OPTIONS]

The domino game server: the web API over HTTP (HTTPS with --tls-cert and
--tls-key) and the game over WebSocket (WSS with TLS).

  --port N                  web API port (default 4200; 0: any free port)
  --ws-port N               game port (default 4201; 0: any free port)
  --bind ADDRESS            address to listen on (default 127.0.0.1 without TLS,
                            0.0.0.0 with it; a public address without TLS must
                            be asked for here)
  --tls-cert FILE           PEM certificate chain for HTTPS and WSS
  --tls-key FILE            PEM private key of that certificate
  --data-dir DIR            database, pictures and config (default
                            $XDG_DATA_HOME/dominod, /var/lib/dominod as root)
  --config FILE             JSON file of these options (default DIR/dominod.json,
                            read when it exists); the command line wins
  --threads N               threads (default: the number of cores); the
                            listeners and the tables share them
  --two-pools               the tables run on a pool of --threads threads of
                            their own beside the listeners' (more CPU per
                            move: each move wakes threads of both pools)
  --one-pool                the tables on the listeners' threads (the default)
  --guests-play             guests may sit at tables, not only watch
  --commit-sync WHEN        when a table's move counts as kept and is relayed:
                            "disk" (default) once it is on disk, "os" once the
                            system holds it (it survives a crash of dominod,
                            a power loss may undo the last moments)
  --commit-gather MS        once moves come faster than the disk syncs, the
                            store writes them together at most every MS
                            milliseconds (default 2; 0: as soon as the last
                            write is through): fewer syncs, less CPU a move,
                            at most MS more wait before a move is relayed
  --ticket-ttl SECONDS      how long a session ticket is valid (default 86400)
  --request-timeout MS      a request must arrive whole within this (default 10000)
  --ws-idle-timeout MS      a WebSocket silent this long is closed; it is pinged
                            at half of it (default 60000)
  --max-picture-bytes N     largest JPEG accepted (default 2097152)
  --ads-enabled N           advertising level told to clients (default 0)
  --latest-client-version V clients older than V are told to update
  --public-url URL          base address of invitation links (default: from the
                            request's Host header)
  --public-tables N         public tables kept open for players (default 4)
  --public-rules KEY        rule set of the public tables (default FID)
  --turn-time MS            a player's turn before the computer plays it
                            (default 45000)
  --computer-pacing MS      a computer seat's pause before its move (default 900)
  --reconnect-grace MS      how long a dropped player's seat is kept (default 60000)
  --leave-pause MS          the pause after a player leaves a game (default 60000)
  --message-rate N          messages a connection may send a second, on average
                            (default 20; three seconds' worth at once)
  --connections-per-address N  WebSockets one address may hold (default 16)
  --max-connections N       open connections, HTTP and WebSocket together, beyond
                            which new ones are dropped (default 4096; dominod
                            raises its open-files limit to match, up to the hard
                            limit)
  --oidc-issuer URL[,URL]   OpenID Connect issuers trusted for the "GO" sign-in
  --oidc-client-id ID[,ID]  the client ids their ID tokens must be meant for
                            (the first issuer and id are told to clients)
  --social-graph-url URL    the social network's profile API ("FB" sign-in);
                            URL + "me?fields=id,name" names a token's owner
  --social-client-id ID     the client id, authorization and token endpoints
  --social-authorize-url URL  of the social network, told to clients
  --social-token-url URL
  --chat-limit N            chat texts ("pTalk") a player may send in 10 seconds
                            (default 5)
  --computer-tables N       public tables of four computer seats kept playing
                            for watchers (default 0)
  --finished-table-wait MS  how long a table whose game is over waits for its
                            players to start the next (default 300000)
  --log-level LEVEL         debug, info, warn or error (default info)
  --help                    this text
  --version                 the version

Once listening, dominod writes DIR/ports.json ({"http": N, "ws": M}) and logs
the addresses. SIGTERM or SIGINT stops it cleanly.
)";

// One accepted option. The name has no dashes, so the same text serves as the key in the config
// file.
struct OptionSpec {
    const char* name;
    bool flag;  // takes no value
};
// The names accepted on the command line and, except for config, in the config file. A new option
// needs an entry here, or main rejects it, and a reader call in main to have an effect. help and
// version are missing because main answers them before it looks here.
constexpr OptionSpec kOptions[] = {
    {"port", false},
    {"ws-port", false},
    {"bind", false},
    {"tls-cert", false},
    {"tls-key", false},
    {"data-dir", false},
    {"config", false},
    {"threads", false},
    {"guests-play", true},
    {"one-pool", true},
    {"two-pools", true},
    {"commit-sync", false},
    {"commit-gather", false},
    {"ticket-ttl", false},
    {"request-timeout", false},
    {"ws-idle-timeout", false},
    {"max-picture-bytes", false},
    {"ads-enabled", false},
    {"latest-client-version", false},
    {"public-url", false},
    {"log-level", false},
    {"public-tables", false},
    {"public-rules", false},
    {"turn-time", false},
    {"computer-pacing", false},
    {"reconnect-grace", false},
    {"leave-pause", false},
    {"message-rate", false},
    {"connections-per-address", false},
    {"max-connections", false},
    {"oidc-issuer", false},
    {"oidc-client-id", false},
    {"social-graph-url", false},
    {"social-client-id", false},
    {"social-authorize-url", false},
    {"social-token-url", false},
    {"chat-limit", false},
    {"computer-tables", false},
    {"finished-table-wait", false},
};

// Returns null for an unknown name. The match is exact, so a shortened name such as "thread" is
// not found. The pointer leads into the static table and stays valid.
const OptionSpec* findOption(const std::string& name) {
    for (const auto& o : kOptions)
        if (name == o.name) return &o;
    return nullptr;
}

// Being noreturn, it lets callers carry on without a return of their own: main dereferences
// findOption's result right after the null check that calls this.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "dominod: %s\n(dominod --help lists the options)\n", message.c_str());
    std::exit(2);
}

// Reads a whole number given as a JSON integer or as text. The command line delivers "--port 80"
// as the text "80"; the config file may hold 80 or "80", but 80.0 is refused as a floating-point
// value. The range lo to hi includes both ends. A missing option returns fallback before the range
// check, so that check does not cover defaults.
long long integer(const std::map<std::string, json>& opts, const std::string& name,
                  long long fallback, long long lo, long long hi) {
    auto it = opts.find(name);
    if (it == opts.end()) return fallback;
    long long v = 0;
    if (it->second.is_number_integer()) {
        v = it->second.get<long long>();
    } else if (it->second.is_string()) {
        const std::string& s = it->second.get_ref<const std::string&>();
        char* end = nullptr;
        // strtoll signals overflow through errno and does not clear it on success; a value left by
        // an earlier call would make a good number fail.
        errno = 0;
        v = std::strtoll(s.c_str(), &end, 10);
        // end points at the first character not read: "12x" stops at the x and is refused. The
        // empty text needs its own test, because strtoll reads it as 0 with end at the terminator.
        if (s.empty() || *end != '\0' || errno != 0)
            usageError("--" + name + " needs a whole number, not \"" + s + "\"");
    } else {
        usageError("--" + name + " needs a whole number");
    }
    if (v < lo || v > hi)
        usageError("--" + name + " must be between " + std::to_string(lo) + " and " +
                   std::to_string(hi));
    return v;
}

// The fallback stands in for a missing option, not for an empty one: an empty text that was given
// is returned as it is. A bare number in the config file is refused, not converted.
std::string text(const std::map<std::string, json>& opts, const std::string& name,
                 const std::string& fallback = "") {
    auto it = opts.find(name);
    if (it == opts.end()) return fallback;
    if (!it->second.is_string()) usageError("--" + name + " needs a text value");
    return it->second.get<std::string>();
}

// Missing counts as false. For a flag on the command line main stores true itself, so a value of
// another type comes from the config file: "guests-play": "yes" ends the program here.
bool flag(const std::map<std::string, json>& opts, const std::string& name) {
    auto it = opts.find(name);
    if (it == opts.end()) return false;
    if (!it->second.is_boolean()) usageError(name + " in the config file must be true or false");
    return it->second.get<bool>();
}

// Picks the first folder that applies: the system one for root, then XDG_DATA_HOME, then HOME. A
// variable that is set but empty is passed over. With none of them the result is relative to the
// working directory, so it depends on where dominod is started.
fs::path defaultDataDir() {
    if (geteuid() == 0) return "/var/lib/dominod";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "dominod";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "dominod";
    return "dominod-data";
}

// A comma-separated list (or a JSON array of texts in the config file).
std::vector<std::string> textList(const std::map<std::string, json>& opts,
                                  const std::string& name) {
    std::vector<std::string> out;
    auto it = opts.find(name);
    if (it == opts.end()) return out;
    std::vector<std::string> parts;
    if (it->second.is_array()) {
        for (const auto& v : it->second) {
            if (!v.is_string()) usageError(name + " in the config file must list texts");
            parts.push_back(v.get<std::string>());
        }
    } else {
        std::string all = text(opts, name), part;
        // Runs one step past the end so that the last part is stored by the same branch as the
        // others: "a,b" gives a at the comma (i = 1) and b at i = 3, the end.
        for (std::size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == ',') {
                parts.push_back(part);
                part.clear();
            } else {
                part += all[i];
            }
        }
    }
    // Empty parts are dropped: "a,,b" gives a and b, and an empty text gives an empty list, which
    // main treats like an option that was not given. Spaces are kept, so "a, b" yields a second
    // entry that begins with a space.
    for (auto& p : parts)
        if (!p.empty()) out.push_back(p);
    return out;
}

// Hands value back unchanged, so that main can check and assign in one expression. An empty value
// passes, as it stands for an option that was not given. The scheme is compared in lower case and
// nothing after it is looked at.
std::string webAddress(const std::string& name, const std::string& value) {
    if (!value.empty() && value.rfind("https://", 0) != 0 && value.rfind("http://", 0) != 0)
        usageError("--" + name + " must be an http:// or https:// address");
    return value;
}

bool isLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

}  // namespace

// The start-up steps build on each other: the options name the data folder, the store and the
// ticket key live in it, the game service needs both, and ports.json needs the ports that
// listening has opened.
int main(int argc, char** argv) {
    std::map<std::string, json> cli;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("dominod %s\n", kVersion);
            return 0;
        }
        if (a.rfind("--", 0) != 0) usageError("unexpected argument \"" + a + "\"");
        std::string name = a.substr(2), value;
        bool inlineValue = false;
        // Accepts --port=80 beside --port 80. The cut is at the first equals sign, so a value may
        // contain more of them: --social-client-id=a=b gives the value a=b.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const OptionSpec* spec = findOption(name);
        if (!spec) usageError("unknown option --" + name);
        if (spec->flag) {
            if (inlineValue) usageError("--" + name + " takes no value");
            cli[name] = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) usageError("--" + name + " needs a value");
            // The next argument is taken whatever it begins with, so "--port -1" reaches integer
            // and is refused there for its range.
            value = argv[++i];
        }
        // Values stay text until a reader asks for them. A repeated option overwrites the earlier
        // one, so the last wins.
        cli[name] = value;
    }

    // The config file first, then the command line over it.
    std::map<std::string, json> opts, fromFile;
    // The command line alone decides where the config file is looked for, since the file cannot
    // say where it is itself. A data-dir inside the file is applied further down and moves the
    // data, not this search.
    fs::path dataDir = cli.count("data-dir") ? fs::path(text(cli, "data-dir")) : fs::path();
    fs::path configFile = cli.count("config") ? fs::path(text(cli, "config"))
                          : !dataDir.empty()  ? dataDir / "dominod.json"
                                              : defaultDataDir() / "dominod.json";
    std::error_code ec;
    if (fs::exists(configFile, ec)) {
        std::ifstream in(configFile);
        // The false turns exceptions off: bad syntax comes back as a discarded value. The check
        // below catches that and also valid JSON of another kind, such as a list.
        json config = json::parse(in, nullptr, false);
        if (config.is_discarded() || !config.is_object()) {
            std::fprintf(stderr, "dominod: %s is not a JSON object\n", configFile.c_str());
            return 2;
        }
        for (auto& [key, value] : config.items()) {
            // config is refused inside the file, because the file has already been chosen by then
            // and the entry could have no effect.
            if (!findOption(key) || key == "config") {
                std::fprintf(stderr, "dominod: %s: unknown option \"%s\"\n", configFile.c_str(),
                             key.c_str());
                return 2;
            }
            opts[key] = value;
            // A second copy of the file's options, because the merge below loses which source a
            // value came from and the choice between one and two pools needs to know.
            fromFile[key] = value;
        }
    } else if (cli.count("config")) {
        // A missing file is an error when --config asked for it; the default file may be absent,
        // and the defaults then apply.
        usageError("no config file " + configFile.string());
    }
    for (auto& [k, v] : cli) opts[k] = v;
    if (dataDir.empty())
        dataDir = opts.count("data-dir") ? fs::path(text(opts, "data-dir")) : defaultDataDir();

    const std::string level = text(opts, "log-level", "info");
    if (level == "debug")
        setLogLevel(LogLevel::Debug);
    else if (level == "warn")
        setLogLevel(LogLevel::Warn);
    else if (level == "error")
        setLogLevel(LogLevel::Error);
    else if (level != "info")
        usageError("--log-level must be debug, info, warn or error");

    ServerOptions so;
    so.http_port = static_cast<std::uint16_t>(integer(opts, "port", 4200, 0, 65535));
    so.ws_port = static_cast<std::uint16_t>(integer(opts, "ws-port", 4201, 0, 65535));
    so.tls_cert = text(opts, "tls-cert");
    so.tls_key = text(opts, "tls-key");
    // True when exactly one of the two is given. Both empty means no TLS, which also decides the
    // default listening address below.
    if (so.tls_cert.empty() != so.tls_key.empty())
        usageError("--tls-cert and --tls-key go together");
    const std::string commitSync = text(opts, "commit-sync", "disk");
    if (commitSync != "disk" && commitSync != "os")
        usageError("--commit-sync must be disk or os, not " + commitSync);
    const std::chrono::milliseconds commitGather(integer(opts, "commit-gather", 2, 0, 100));
    StoreOptions storeOptions;
    storeOptions.syncEachCommit = commitSync == "disk";
    storeOptions.walLayoutPages = kWalLayoutPages;
    const bool tls = !so.tls_cert.empty();
    so.bind_address = text(opts, "bind", tls ? "0.0.0.0" : "127.0.0.1");
    // hardware_concurrency may return 0 when the number of cores cannot be told, hence the floor
    // of 1.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    so.threads = static_cast<int>(integer(opts, "threads", cores, 1, 256));
    so.request_timeout =
        std::chrono::milliseconds(integer(opts, "request-timeout", 10000, 100, 600000));
    so.ws_idle_timeout =
        std::chrono::milliseconds(integer(opts, "ws-idle-timeout", 60000, 100, 3600000));
    so.max_connections =
        static_cast<std::size_t>(integer(opts, "max-connections", 4096, 1, 1000000));
    // Every connection is a file descriptor: take what the hard limit allows.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // The extra 256 leave room for descriptors that are not connections, such as the database
        // and the listeners. The default of 4096 connections asks for 4352.
        const rlim_t wanted = static_cast<rlim_t>(so.max_connections) + 256;
        if (files.rlim_cur < wanted) {
            // An unprivileged process may raise its soft limit up to the hard one and no further;
            // a request beyond that would fail and leave the limit as it was.
            files.rlim_cur = std::min(wanted, files.rlim_max);
            setrlimit(RLIMIT_NOFILE, &files);
        }
        // Still true after the cap: a hard limit of 1024 leaves 1024 against the 4352 wanted. The
        // server starts all the same, with this line in its log.
        if (files.rlim_cur < wanted)
            logLine(LogLevel::Warn, "",
                    "the open-files limit (" + std::to_string(files.rlim_cur) +
                        ") is below --max-connections: connections beyond it fail");
    }

    WebOptions wo;
    wo.spool = dataDir / "spool";
    wo.guests_play = flag(opts, "guests-play");
    wo.ticket_ttl = integer(opts, "ticket-ttl", 86400, 60, 365LL * 86400);
    wo.max_picture_bytes = static_cast<std::size_t>(
        integer(opts, "max-picture-bytes", 2 * 1024 * 1024, 1024, 64 << 20));
    wo.ads_enabled = static_cast<std::int32_t>(integer(opts, "ads-enabled", 0, 0, 100));
    wo.latest_client_version = text(opts, "latest-client-version");
    wo.public_url = text(opts, "public-url");

    IdentityOptions io;
    io.oidc.issuers = textList(opts, "oidc-issuer");
    // Called for its check alone; the returned address is the one already in the list.
    for (const auto& issuer : io.oidc.issuers) webAddress("oidc-issuer", issuer);
    io.oidc.client_ids = textList(opts, "oidc-client-id");
    if (io.oidc.issuers.empty() != io.oidc.client_ids.empty())
        usageError("--oidc-issuer and --oidc-client-id go together");
    // The pairs are copies, but field points into io, so the assignment in the body fills the
    // struct itself.
    for (auto [name, field] : {std::pair{"social-graph-url", &io.social.graph_url},
                               std::pair{"social-authorize-url", &io.social.authorize_url},
                               std::pair{"social-token-url", &io.social.token_url}})
        *field = webAddress(name, text(opts, name));
    io.social.client_id = text(opts, "social-client-id");
    // wo keeps a plain pointer to this object. As a local declared before the web API, it is
    // destroyed after it.
    ProviderVerifier identities(io);
    wo.identities = &identities;

    // Writing to a connection that the other side has closed raises SIGPIPE, whose default action
    // ends the process. Ignored, the write fails with an error that concerns that connection
    // alone.
    std::signal(SIGPIPE, SIG_IGN);

    // Makes the data folder on the way to its subfolders, so it has to come before the
    // permissions, the store and the key file. Folders that already exist are not an error.
    fs::create_directories(dataDir / "spool" / "shots", ec);
    if (ec) {
        std::fprintf(stderr, "dominod: cannot make the data folder %s: %s\n", dataDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    // replace takes away the rights that group and others had: the folder holds the database and
    // the ticket key.
    fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::replace, ec);

    std::unique_ptr<Store> store;
    try {
        store = openSqliteStore(dataDir / "dominod.sqlite", storeOptions);
        store->rerank();
        // A wallet that differs from its ledger is logged as an error, and start-up goes on.
        for (const auto& who : store->ledgerMismatches())
            logLine(LogLevel::Error, "", "the wallet of " + who + " is not the sum of its ledger");
    } catch (const StoreError& e) {
        std::fprintf(stderr, "dominod: %s\n", e.what());
        return 1;
    }

    // Held by pointer so that it can be made inside the try block and still live until main ends.
    // The web API, through wo, and the game service share this one mint.
    std::unique_ptr<TicketMint> mint;
    try {
        mint = std::make_unique<TicketMint>(TicketMint::fromKeyFile(dataDir / "ticket.key"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dominod: %s\n", e.what());
        return 1;
    }
    wo.game_tickets = mint.get();

    GameServiceOptions go;
    go.publicTables = static_cast<int>(integer(opts, "public-tables", 4, 0, 1000));
    go.publicRules = text(opts, "public-rules", "FID");
    if (!domino::RuleSets::named().contains(go.publicRules))
        usageError("--public-rules must be one of FID, MX, VE, CO, UN");
    go.table.turnTime = std::chrono::milliseconds(integer(opts, "turn-time", 45000, 0, 3600000));
    go.table.computerPacing =
        std::chrono::milliseconds(integer(opts, "computer-pacing", 900, 0, 60000));
    go.table.reconnectGrace =
        std::chrono::milliseconds(integer(opts, "reconnect-grace", 60000, 0, 3600000));
    go.table.leavePause = std::chrono::milliseconds(integer(opts, "leave-pause", 60000, 0, 600000));
    go.messagesPerSecond = static_cast<double>(integer(opts, "message-rate", 20, 1, 100000));
    // The default of 20 messages a second allows a burst of 60.
    go.messageBurst = 3 * go.messagesPerSecond;
    go.connectionsPerAddress =
        static_cast<int>(integer(opts, "connections-per-address", 16, 1, 100000));
    go.table.talkLimit = static_cast<int>(integer(opts, "chat-limit", 5, 0, 1000));
    go.computerTables = static_cast<int>(integer(opts, "computer-tables", 0, 0, 1000));
    go.table.finishedWait =
        std::chrono::milliseconds(integer(opts, "finished-table-wait", 300000, 0, 86400000));
    // By default the tables run on the listeners' threads: a move is read,
    // checked and relayed by one pool, without waking a second one.
    // --two-pools gives the tables a pool of their own (the former wiring).
    // The file's choice first, the command line's over it.
    bool onePool = true;
    // The merged opts would not do here. The clash test applies within one source, so "one-pool"
    // in the file and --two-pools on the command line are no conflict: the file's turn sets
    // onePool to true, the command line's turn then sets it to false.
    for (const auto* source : {&fromFile, &cli}) {
        const bool one = flag(*source, "one-pool"), two = flag(*source, "two-pools");
        if (one && two) usageError("--one-pool and --two-pools go against each other");
        // flag returns false for a missing name as well as for a false one, so the last branch
        // asks count whether "one-pool" was written at all. "two-pools": false leaves the choice
        // as it was.
        if (one || two)
            onePool = one;
        else if (source->count("one-pool"))
            onePool = false;  // "one-pool": false in the file
    }
    // With 0 the game service has no threads of its own; the server's threads then drive the
    // contexts that are passed to the server below.
    go.threads = onePool ? 0 : so.threads;
    // With one pool, a context per thread: a connection and the tables
    // are each on one, and a context's one thread needs no lock for it.
    go.contexts = onePool ? so.threads : 1;
    go.guestsPlay = wo.guests_play;
    go.commitGather = commitGather;
    go.ticketTtl = wo.ticket_ttl;

    Metrics metrics;
#ifdef DOMINOD_JEMALLOC
    metrics.more = heapFigures;
#endif
    // These objects refer to one another and to the store, the mint and the metrics. Locals are
    // destroyed in reverse order, so the server goes first and what it refers to is still there;
    // keep the order of declaration.
    GameService game(*store, *mint, go);
    WebApi web(*store, metrics, wo, &game);
    // The contexts exist once game has been built, so the server comes after it. With two pools
    // the list is empty and the tables' context is not shared with the listeners.
    Server server(so, web, game, metrics,
                  onePool ? game.contexts() : std::vector<boost::asio::io_context*>{});
    try {
        // Separate from run, so that a port already in use is reported with exit code 1 before
        // ports.json is written.
        server.listen();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dominod: %s\n", e.what());
        return 1;
    }
    if (!tls && !isLoopback(so.bind_address))
        logLine(LogLevel::Warn, "",
                "serving without TLS on " + so.bind_address +
                    ": tickets cross the network in the clear");

    // An IPv6 address contains colons, so brackets set it off from the port: ::1 with port 4200 is
    // logged as [::1]:4200. The address used for listening stays without them.
    const std::string host = so.bind_address.find(':') != std::string::npos
                                 ? "[" + so.bind_address + "]"
                                 : so.bind_address;
    try {
        // Holds the ports the server reports after listen, not those asked for: with --port 0 the
        // system chooses, and this file is where another program can read the result. The ports
        // are already open when it appears.
        json ports = {{"http", server.httpPort()},
                      {"ws", server.wsPort()},
                      {"tls", tls},
                      {"pid", static_cast<long>(getpid())}};
        std::string body =
            ports.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        domino::writeFileAtomically(dataDir / "ports.json",
                                    std::vector<std::uint8_t>(body.begin(), body.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dominod: cannot write %s: %s\n", (dataDir / "ports.json").c_str(),
                     e.what());
        return 1;
    }
    logLine(LogLevel::Info, "",
            std::string("dominod ") + kVersion + " listening: web API " +
                (tls ? "https://" : "http://") + host + ":" + std::to_string(server.httpPort()) +
                "/, game " + (tls ? "wss://" : "ws://") + host + ":" +
                std::to_string(server.wsPort()) + "/, data " + dataDir.string() + ", " +
                std::to_string(so.threads) +
                (onePool ? " threads" : " threads in each of two pools"));

    // Comes before run, which keeps main busy until the server is stopped.
    game.start();
    server.run(true);
    // The game service is stopped after the server has returned and while the store and the mint
    // still exist.
    game.stop();
    // Removed on an orderly stop, so that the file points to a running server. A killed process
    // leaves it behind; the pid in it lets a reader check.
    fs::remove(dataDir / "ports.json", ec);
    logLine(LogLevel::Info, "", "stopped");
    return 0;
}
