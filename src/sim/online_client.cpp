/*
 * Plays the game's own table scene against a live server on an engine without a window, or watches
 * a public table there. The parsed options drive one frame loop, which opens the scene, registers
 * over blocking HTTP, takes a seat or a table to watch, waits for the connection and then reacts
 * once per frame until the table has been left. The client config (`das`) and the table driver are
 * the shared state: registration and seat choice write the config, and that has to happen before
 * the table changes mode. The observer prints rounds and passes server notices back to the loop.
 */
#include "sim/online_client.h"

#include <curl/curl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/round_rules.h"
#include "game/round_scoring.h"
#include "net/game_net.h"
#include "net/game_web.h"
#include "net/wire/web_records.h"
#include "platform/credential_store.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "profile/client_config.h"
#include "profile/das_controller.h"
#include "profile/server_address.h"
#include "scenes/art/register_art.h"
#include "scenes/table_objects.h"
#include "sim/sim_options.h"
#include "sim/solo_sim.h"
#include "table/game_controller.h"
#include "table/table_layout.h"
#include "table/table_observer.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

// --- the web API, as far as a table needs it ------------------------------------------

struct HttpReply {
    long status = 0;  // 0: no answer
    std::string body;
    // Filled when the request could not start or broke off. An HTTP error status leaves it empty,
    // and the server's own text is then in `body`.
    std::string error;
};

// libcurl's write callback, called once for each chunk of the answer. The data has no terminating
// zero, hence the explicit length, and returning anything but the full byte count would make
// libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Sends one JSON request on a fresh handle and blocks the calling thread until the answer or a
// timeout, so no frame runs meanwhile when the frame loop's thread calls it. Failures come back in
// the reply: `status` stays 0 and `error` says why.
HttpReply post(const std::string& url, const std::string& body) {
    const std::string caFile = configuredServerAddress().cafile;
    HttpReply r;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "libcurl cannot start";
        return r;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // Zeroed so that an empty first character means libcurl left no detailed message. The general
    // text for the result code is used then.
    char err[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer and does not copy the body, so `body` has to live until the
    // transfer is over. The size is given separately so that the length does not depend on a
    // terminating zero.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, err);
    // Connecting may take 5 s of the 15 s allowed for the whole request, so 15 s is about the
    // longest a caller is held up.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);
    // Keeps libcurl from using signals for its timeouts, which would be a hazard in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without a configured file libcurl keeps its default certificate authorities.
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // An answer such as 401 also counts as CURLE_OK here, because libcurl is not told to fail on
    // HTTP errors. The callers therefore check `status` themselves.
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    else
        r.error = err[0] ? err : curl_easy_strerror(rc);
    // The handle only refers to the header list, so the list can be freed no earlier than the end
    // of the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

// --- what the table shows, as lines --------------------------------------------------

class OnlineObserver : public TableObserver {
  public:
    // Both pointers must be set before the observer is attached to a table, since the callbacks
    // use them without a check.
    GameController* table = nullptr;
    std::ostream* out = nullptr;
    // `game` and `round` number the output lines, while `games` and `rounds` count what is
    // finished and decide when to leave. After a first game of five rounds and two rounds of the
    // next they read game 2, round 2, games 1, rounds 7.
    int game = 1, round = 0, games = 0, rounds = 0;
    // Notices since the loop's last pass. The run loop looks through them for a refusal and then
    // empties the list.
    std::vector<std::string> notices;

    void onRound(int winner, const std::string& lastWinner, bool blocked, int points,
                 const std::string& team, int total0, int total1) override {
        (void)winner;
        // Counted before printing, so the first round of a game is printed as round 1.
        ++round;
        ++rounds;
        const std::string line = lineInPlayOrder(*table->wholeG, *table->G);
        *out << "game " << game << " round " << round << ": winner " << lastWinner
             << (blocked ? " (blocked)" : "") << ", points " << points << " to "
             << (team.empty() ? "nobody" : team) << ", totals " << total0 << "-" << total1
             << ", line " << line;
        // When the table watches, the tiles and passes it replayed are added, so that they can be
        // compared with the line taken from the game state.
        if (table->watchingBehaviour) {
            std::string replayed;
            for (const std::string& tile : table->watchedLine)
                replayed += (replayed.empty() ? "" : " ") + tile;
            *out << ", replayed " << replayed << ", passes " << table->watchedPasses;
        }
        *out << std::endl;
    }
    void onGameOver(const std::string& winnerTeam, bool zapato, int total0, int total1) override {
        *out << "game " << game << " over: " << winnerTeam << " wins " << total0 << "-" << total1
             << (zapato ? " (zapato)" : "") << ", coins " << table->das->coins_balance << std::endl;
        // Raised after the line is printed, so that the line still carries the number of the game
        // that ended. The round number starts again for the next game.
        ++games;
        ++game;
        round = 0;
    }
    void onNotice(const std::string& notice) override {
        notices.push_back(notice);
        *out << "notice: " << notice << std::endl;
    }
};

// --- what --figures measures ---------------------------------------------------------

// CPU seconds of the whole process or of the calling thread.
double cpuSeconds(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// "median M ms, mean A ms, p90 P ms, p99 Q ms, max X ms" of seconds.
std::string spread(std::vector<double> v) {
    // Needed before the index arithmetic below: the size is unsigned, and subtracting 1 from an
    // empty list would wrap to a huge number.
    if (v.empty()) return "none";
    std::sort(v.begin(), v.end());
    // Picks the nearest sample and does not interpolate. With ten values the median is 0.5 * 9 +
    // 0.5 = 5, the sixth smallest, and p90 is 0.9 * 9 + 0.5 = 8.6, cut to index 8, the ninth.
    auto at = [&](double q) { return v[static_cast<std::size_t>(q * (v.size() - 1) + 0.5)]; };
    double sum = 0;
    for (double x : v) sum += x;
    auto ms = [](double s) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f ms", s * 1000);
        return std::string(b);
    };
    return "median " + ms(at(0.5)) + ", mean " + ms(sum / static_cast<double>(v.size())) +
           ", p90 " + ms(at(0.9)) + ", p99 " + ms(at(0.99)) + ", min " + ms(v.front()) + ", max " +
           ms(v.back());
}

// The client's cost while online, from the connection to the end: every
// frame's CPU on the main thread, and the whole process's (the socket's and
// the web client's threads too).
struct OnlineFigures {
    // Readings taken at the start, not durations; `print` subtracts them from the current ones.
    double wall = 0, process = 0;
    std::vector<double> frames;  // the main thread's CPU seconds of each frame
    // The process clock counts from the start of the process, so the value stored here is also the
    // CPU spent before going online. `print` reports it as the start-up cost.
    void start() {
        wall = steadySeconds();
        process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    }
    template <class Run>
    void frame(Run&& run) {
        // The thread clock stands still while the thread sleeps, so time a frame spends waiting
        // for its turn is not counted as cost.
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        run();
        frames.push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before);
    }
    void print(std::ostream& out, const std::vector<double>& replayDelays) const {
        const double seconds = steadySeconds() - wall;
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process;
        // At least 1, so that a run without frames does not divide by zero. For example, 1.2 s of
        // process CPU over 600 frames gives 2 ms a frame.
        const double n = static_cast<double>(std::max<std::size_t>(frames.size(), 1));
        char line[224];
        std::snprintf(line, sizeof line,
                      "figures: online %.1f s, %zu frames (%.1f a second), process CPU %.3f s: "
                      "%.3f ms a frame; before, the start-up took %.3f s of CPU",
                      seconds, frames.size(), static_cast<double>(frames.size()) / seconds, cpu,
                      cpu * 1000 / n, process);
        out << line << std::endl;
        const auto over =
            std::count_if(frames.begin(), frames.end(), [](double f) { return f > 0.002; });
        out << "figures: main thread CPU per frame: " << spread(frames) << "; " << over
            << " frames over 2 ms" << std::endl;
        out << "figures: arrival to replay, " << replayDelays.size()
            << " replays: " << spread(replayDelays) << std::endl;
    }
};

// Notices that end a seat: the server refused the client.
bool refusal(const std::string& notice) {
    // Matched as prefixes, so a notice with more text after its key counts too. The "m06" that
    // `fetchTicket` reports for other failures is not among them.
    for (const char* key : {"m11", "m12", "m13", "m16", "m17"})
        if (notice.rfind(key, 0) == 0) return true;
    return false;
}

// The table to watch: the public one named `name`, else the first public
// one with four players, from the web API's board. False with a message.
template <class RunUntil>
bool watchTarget(GuestTickets& tickets, ClientConfig& das, const std::string& name,
                 RunUntil& runUntil, std::ostream& err) {
    bool registered = false;
    // `fetchTicket` calls back before it returns, so `registered` already holds the result on the
    // next line. An empty notice means success.
    tickets.fetchTicket(das, [&](const std::string& notice) { registered = notice.empty(); });
    if (!registered) {
        err << "domino online: "
            << (tickets.failure.empty() ? "no session ticket" : tickets.failure) << "\n";
        return false;
    }
    // The board may not list a table yet just after the server started.
    std::optional<tableData> found;
    // One request to the board per call. A board that could not be loaded leaves `found` empty,
    // and the waiting function passed in simply asks again.
    auto look = [&] {
        tickets.loadBoard(das, [&](const pBoardData& board) {
            for (const auto& [key, t] : board.tables) {
                (void)key;
                // A table without an id cannot be watched, because the id is what goes into the
                // config below.
                if (!t.id) continue;
                const bool named = !name.empty() && t.name == name;
                if (named || (name.empty() && t.players == std::string("4"))) found = t;
                if (named) break;
            }
        });
        return found.has_value();
    };
    // The caller chooses how to wait: the run loop's version draws frames between requests, the
    // one in `startWatching` sleeps. The 10 s are checked between requests, so a slow last request
    // can exceed them.
    if (!runUntil(look, 10)) {
        err << "domino online: no public table "
            << (name.empty() ? std::string("with four players") : "named " + name) << " to watch\n";
        return false;
    }
    // Watch mode takes its table from here, so this has to be filled before the table is switched
    // to that mode.
    das.utidt = found->id;
    das.table = found->name;
    return true;
}

// The private table `o` opens or joins, else a public one, for a player seat.
void takeSeatAt(GameController& table, ClientConfig& das, const OnlineOptions& o) {
    // True only for a table this client opens. Joining by id leaves it false and is expressed
    // through `utidt` and `seat`.
    das.privategame = !o.table.empty();
    if (!o.table.empty()) {
        das.table = o.table;
        das.rules = o.rules;
        if (o.custom) das.customRules = *o.custom;
        das.team = "Gold";
        das.otherteam = "Blue";
        das.entry_bet = o.entryBet;
    } else if (!o.join.empty()) {
        das.utidt = o.join;
        das.seat = o.seat;
    }
    // No table named yet: the first "pJoined" names it (an empty name would
    // make the dispatcher ignore every message of a real table).
    if (o.join.empty()) das.utidt = std::nullopt;
    // Last, because the switch to online play starts from the config filled in above.
    table.toggleMode(TableMode::Online);
}

}  // namespace

// Signs in or registers with one blocking request, writes the session into `das` and calls `done`
// exactly once before returning: with "" on success, "m16" when the server answered 401 and "m06"
// for other failures. The readable reason goes to `failure`.
void GuestTickets::fetchTicket(ClientConfig& das, std::function<void(const std::string&)> done) {
    // A data folder that already holds a player and its device credential
    // signs in as that player again; a new one registers a guest.
    if (!credentials) credentials = openCredentialStore(dataDir());
    NullableString credential;
    if (das.ddupit && !das.ddupit->empty())
        credential = credentials->get(GameWeb::credentialKey(das, *das.ddupit));
    corvalixReg reg = GameWeb::registrationFor(das, credential);
    if (!reg.auth_type || reg.auth_type->empty()) reg.auth_type = "AN";
    // Without a stored credential the player cannot prove an earlier identity, so the old `ddupit`
    // is left out and the request becomes a guest registration under the player's name. The reply
    // then supplies the `ddupit` to use.
    if (!credential) {
        reg.auth_type = "AN";
        reg.external_id = das.player;
        reg.ddupit = std::nullopt;
    }
    reg.name = das.name ? das.name : das.player;
    reg.country = das.country.value_or("VE");
    const HttpReply r = post(das.webAddress() + "wanato", dumpCompact(toWire(reg)));
    Wanato w;
    // Parsed with exceptions off, so an empty body or an HTML error page gives a discarded value
    // and does not throw.
    const Json j = Json::parse(r.body, nullptr, false);
    if (r.status == 200 && fromWire(j, w) && w.wanato && !w.wanato->empty()) {
        // The credential is stored under the `ddupit` from the reply, as the one in `das` may be
        // older or absent. If storing fails, the session still goes on and only a warning is
        // printed.
        if (w.ddupit && w.device_credential && !w.device_credential->empty() &&
            !credentials->set(GameWeb::credentialKey(das, *w.ddupit), *w.device_credential))
            std::fprintf(stderr, "domino online: the device credential could not be kept\n");
        das.ddupit = w.ddupit;
        // This is the session ticket; `takeOnlineSeat` takes an absent value as a failed sign-in.
        das.csrf = w.wanato;
        das.needUpdate = w.needUpdate;
        das.ads_enabled = 0;
        done("");
        return;
    }
    // Status 0 means that no answer came. Anything else is reported with its code and at most 200
    // characters of the body, including a 200 whose content could not be used.
    failure = r.status == 0
                  ? "the web API at " + das.webAddress() + " cannot be reached: " + r.error
                  : "the web API refused the registration (HTTP " + std::to_string(r.status) +
                        "): " + r.body.substr(0, 200);
    done(r.status == 401 ? "m16" : "m06");
}

namespace {

// The board, with the table of an invitation link when `tid` names one.
std::optional<pBoardData> fetchBoard(const ClientConfig& das, const std::string& tid) {
    playerProfileData p;
    p.ddupit = das.ddupit;
    p.player = das.player;
    const std::string query = tid.empty() ? "" : "?tid=" + tid;
    const HttpReply r = post(das.webAddress() + "pBoard" + query, dumpCompact(toWire(p)));
    pBoardData board;
    // A refused request and a body that does not convert both end as an empty result. The two
    // callers below treat that differently.
    if (r.status == 200 && fromWire(Json::parse(r.body, nullptr, false), board)) return board;
    return std::nullopt;
}

// The paste dialog's own way: the link from the clipboard, checked against
// the board, and the table joined. False with `error` when it was refused.
bool followLink(GameController& table, const std::string& link, std::string& error) {
    if (!table.UIPanel) {
        error = "the table scene has no interface to take the link";
        return false;
    }
    engine::Engine& engine = table.engine();
    // The link goes through the clipboard because the paste dialog reads it from there, so the
    // dialog's own checks apply unchanged.
    engine.backend().setClipboard(link);
    table.UIPanel->pasteLink();
    // An open notification dialog is the only sign of a refusal, and its title and message become
    // the error text. No dialog counts as accepted.
    if (!table.UIPanel->IsNotificationDialogActive) return true;
    auto shown = [&](const char* name) {
        return engine.textAt(std::string("/Canvas/NotificationDialog/") + name).value_or("");
    };
    error = "the link was refused: " + shown("Title") + " " + shown("Message");
    return false;
}

}  // namespace

// On a failed request `done` is not called at all, so a caller must be able to do without an
// answer, as the polling in `watchTarget` is.
void GuestTickets::loadBoard(const ClientConfig& das, std::function<void(const pBoardData&)> done) {
    if (auto board = fetchBoard(das, "")) done(*board);
}

// Unlike `loadBoard`, this one calls `done` in either case: a failed request gives an empty board,
// so the caller gets its answer and finds no table in it.
void GuestTickets::loadBoardFor(const ClientConfig& das, const std::string& tid,
                                std::function<void(const pBoardData&)> done) {
    done(fetchBoard(das, tid).value_or(pBoardData{}));
}

bool takeOnlineSeat(GameController& table, GuestTickets& tickets, const OnlineOptions& o,
                    std::string& error) {
    ClientConfig& das = *table.das;
    // Set before any change of mode, since entering online play needs the ticket source.
    table.tickets = &tickets;
    if (o.watch) {
        // The watched table was named from the board (das.utidt).
        table.toggleMode(TableMode::Watch);
    } else if (!o.link.empty()) {
        if (!followLink(table, o.link, error)) return false;
    } else {
        takeSeatAt(table, das, o);
    }
    // Looks at what `fetchTicket` left behind, after the seat was requested: a failure text, or no
    // ticket in the config. A refused link has already returned above with its own message.
    if (!tickets.failure.empty() || !das.csrf) {
        error = tickets.failure.empty() ? "no session ticket" : tickets.failure;
        return false;
    }
    return true;
}

void inviteComputers(GameController& table, int count) {
    // At most three, because seat 0 is not given away. Seats are filled from the end, so a count
    // of 2 invites for seat 3 and then seat 2.
    for (int k = 0; k < count && k < 3; ++k) {
        // Starts from an empty invitation each time, so that nothing from the one before is sent
        // along.
        table.wholeG->invitation = Invitation{};
        table.wholeG->invitation.otherid = "proid";
        table.wholeG->invitation.seat = 3 - k;
        if (table.gameNet) table.gameNet->Do_send("pInvite");
    }
}

// The defaults and ranges in this text repeat those in OnlineOptions and `parseOnlineOptions`, so
// a change there has to be made here too.
const char* onlineUsage() {
    return "usage: domino online [options]\n\n"
           "Plays at an online table without a window: the computer moves for the local seat.\n"
           "Prints one line per round and a summary; exits 0 when the games were played.\n\n"
           "  --games N          games to play, then leave (default 1)\n"
           "  --rounds N         leave after N rounds instead (with --watch too)\n"
           "  --name NAME        the guest name to register (default: the profile's)\n"
           "  --table NAME       open a private table of this name (default: a public table)\n"
           "  --rules KEY        the private table's rule set (default FID)\n"
           "  --custom JSON      with --rules CUSTOM, e.g. '{\"maxPoints\":50}'\n"
           "  --invite N         give N seats of the private table to the computer\n"
           "  --entry-bet N      the private table's entry bet, 0 to 1000 (default 0)\n"
           "  --join UTIDT       sit at this private table ...\n"
           "  --seat K           ... at seat K (1 to 3; 2 is the creator's partner)\n"
           "  --link URL         sit where an invitation link says, through the invitation\n"
           "                     dialog's checks (the table open, the entry bet affordable)\n"
           "  --wait1 SECONDS    the table's base delay (default 0.5)\n"
           "  --timeout SECONDS  give up after this much time (default 900)\n"
           "  --leave-at STATE   leave once the online state reaches STATE (6: two tiles down)\n"
           "  --trace            write the table's state once a second to stderr\n"
           "  --figures          print at the end the time from each move's arrival to the\n"
           "                     start of its replay, and the CPU used per frame while online\n"
           "  --watch            watch a public table (with --table NAME, that one) for\n"
           "                     --games N whole games instead of playing\n";
}

// Reads all arguments first and checks combinations afterwards, so their order does not matter. On
// false, `o` may already hold some of the values.
bool parseOnlineOptions(const std::vector<std::string>& args, OnlineOptions& o,
                        std::string& error) {
    std::optional<std::string> customJson;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves the loop past it: in `--name
        // --trace` the name becomes "--trace". The returned pointer refers into `args`.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        auto number = [&](double lo, double hi, double& out) {
            const std::string* v = value();
            if (!v) return false;
            char* end = nullptr;
            out = std::strtod(v->c_str(), &end);
            // `*end` catches trailing text such as "5x". The empty string needs its own test,
            // because strtod stops at its terminating zero and `*end` would look fine. Both bounds
            // are allowed values.
            if (v->empty() || *end || out < lo || out > hi) {
                error =
                    a + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi);
                return false;
            }
            return true;
        };
        double n = 0;
        if (a == "--games" || a == "--seat" || a == "--invite" || a == "--leave-at" ||
            a == "--entry-bet" || a == "--rounds") {
            const double hi = a == "--games" || a == "--rounds" ? 1000
                              : a == "--leave-at"               ? 99
                              : a == "--entry-bet"              ? 1000
                                                                : 3;
            // Games and rounds start at 1, the others at 0. The defaults "no round limit" (0) and
            // "play to the end" (-1) can therefore be had only by leaving the option out.
            if (!number(a == "--games" || a == "--rounds" ? 1 : 0, hi, n)) return false;
            // 2.5 becomes 2 and differs, so it is turned down, while "2.0" and "1e2" pass as whole
            // numbers.
            if (n != static_cast<int>(n)) {
                error = a + " takes a whole number";
                return false;
            }
            (a == "--games"       ? o.games
             : a == "--rounds"    ? o.rounds
             : a == "--seat"      ? o.seat
             : a == "--invite"    ? o.invite
             : a == "--entry-bet" ? o.entryBet
                                  : o.leaveAt) = static_cast<int>(n);
        } else if (a == "--wait1" || a == "--timeout") {
            // The base delay must stay above zero because the frame rate is later computed by
            // dividing by it.
            if (!number(a == "--wait1" ? 0.001 : 1, a == "--wait1" ? 5 : 86400, n)) return false;
            (a == "--wait1" ? o.wait1 : o.timeout) = n;
        } else if (a == "--name" || a == "--table" || a == "--rules" || a == "--join" ||
                   a == "--custom" || a == "--link") {
            const std::string* v = value();
            if (!v) return false;
            if (a == "--custom")
                customJson = *v;
            else if (a == "--link")
                o.link = *v;
            else
                (a == "--name"    ? o.name
                 : a == "--table" ? o.table
                 : a == "--rules" ? o.rules
                                  : o.join) = *v;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--figures") {
            o.figures = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    // Done after the loop because the rule set and its JSON belong together and may come in either
    // order.
    if (!ruleOptions(o.rules, customJson, o.custom, error)) return false;
    // `seat` is 0 unless given, so `--join` without `--seat` also ends here.
    if (!o.join.empty() && (o.seat < 1 || o.seat > 3)) {
        error = "--join needs --seat 1, 2 or 3";
        return false;
    }
    // `--table` is allowed with `--watch`, where it names the public table to look for. A
    // `leaveAt` of -1 means the option was not given.
    if (o.watch && (!o.join.empty() || o.invite > 0 || o.leaveAt >= 0)) {
        error = "--watch takes no seat: --join, --invite and --leave-at do not go with it";
        return false;
    }
    if (!o.link.empty() && (!o.join.empty() || !o.table.empty() || o.watch)) {
        error = "--link names the seat: --join, --table and --watch do not go with it";
        return false;
    }
    if ((o.invite > 0 || o.entryBet > 0) && o.table.empty()) {
        error = "--invite and --entry-bet go with --table (the private table opened)";
        return false;
    }
    if (!o.join.empty() && !o.table.empty()) {
        error = "--table opens a table and --join sits at one: give one of them";
        return false;
    }
    return true;
}

std::unique_ptr<TicketSource> startWatching(GameController& table, const std::string& tableName,
                                            std::string& error) {
    auto tickets = std::make_unique<GuestTickets>();
    ClientConfig& das = *table.das;
    das.privategame = false;
    // The board is asked again a few times a second until it lists the table.
    auto waitFor = [](const std::function<bool()>& done, double seconds) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    };
    std::ostringstream err;
    // The messages are written for a stream and end in a newline, which is taken off for the error
    // string. On failure the table's ticket source and mode have not been touched.
    if (!watchTarget(*tickets, das, tableName, waitFor, err)) {
        error = err.str();
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return nullptr;
    }
    // The table holds only a plain pointer; ownership goes to the caller with the return value.
    table.tickets = tickets.get();
    table.toggleMode(TableMode::Watch);
    return tickets;
}

// Goes through fixed stages, each with its own time limit: open the scene, find a table if
// watching, ask for the seat, connect, then play. A failed stage writes its message to `err` and
// returns 1 at once, without reaching the profile saving and the summary at the end.
int runOnlineClient(const OnlineOptions& o, std::ostream& out, std::ostream& err) {
    using Clock = std::chrono::steady_clock;
    engine::EngineOptions eo;
    eo.backend = std::make_unique<engine::HeadlessBackend>();
    eo.clock = engine::makeRealClock();
    engine::Engine engine(std::move(eo));

    // Cleared first so that this run gets its own holder and not one left from before.
    DasController::Instance = nullptr;
    DasController& holder = DasController::ensureInstance();
    ClientConfig& das = holder.das;
    // Both are set because a new guest is registered with `player` as its external id and `name`
    // as the name shown.
    if (!o.name.empty()) das.player = das.name = o.name;
    assignServerAddress(das, configuredServerAddress());
    das.ads_enabled = 0;

    std::string error;
    if (!loadTableScene(engine, error)) {
        err << "domino online: " << error << "\n";
        return 1;
    }
    engine::GameObject* driver = engine.findWithTag("GameController");
    GameController* table = driver ? driver->getComponent<GameController>() : nullptr;
    if (!table) {
        err << "domino online: the table scene has no table driver\n";
        return 1;
    }
    // The pace is set before the table starts, which derives its other
    // waits from it.
    table->WAIT1 = static_cast<float>(o.wait1);
    // The board slides at the same pace.
    table->speed = static_cast<float>(table->speed / table->pace());
    table->finalScoreShot = false;
    GuestTickets tickets;
    OnlineObserver observer;
    observer.table = table;
    observer.out = &out;
    table->observer = &observer;

    const auto started = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    // Waits by running frames, so the table's routines and connection go on working. The condition
    // is tested before the first frame, so one that already holds costs none.
    auto runUntil = [&](const std::function<bool()>& done, double seconds) {
        const double until = elapsed() + seconds;
        while (!done()) {
            if (elapsed() > until) return false;
            engine.runFrame();
        }
        return true;
    };
    if (!runUntil([&] { return table->started() && !table->waiting; }, 30)) {
        err << "domino online: the table did not open\n";
        return 1;
    }
    // A shorter base delay needs shorter frames to mean anything.
    if (o.wait1 < 0.5)
        engine.setTargetFrameRate(std::min(120, static_cast<int>(std::ceil(30 * 0.5 / o.wait1))));

    if (o.watch) {
        // Watching registers and picks its table here, ahead of `takeOnlineSeat`, which then only
        // has to switch the mode. The old `utidt` is cleared so that the one found is the one
        // used.
        table->tickets = &tickets;
        das.privategame = false;
        das.utidt = std::nullopt;
        if (!watchTarget(tickets, das, o.table, runUntil, err)) return 1;
    }
    if (!takeOnlineSeat(*table, tickets, o, error)) {
        err << "domino online: " << error << "\n";
        return 1;
    }
    // Taking the seat only starts the connection; it comes up during the frames run here.
    if (!runUntil([&] { return table->connected(); }, o.connectTimeout)) {
        err << "domino online: the game server at " << das.serverAddress()
            << " cannot be reached\n";
        return 1;
    }
    out << "connected to " << das.serverAddress() << " as " << das.player.value_or("") << " ("
        << das.ddupit.value_or("") << "), coins " << das.coins_balance << std::endl;
    OnlineFigures figures;
    // Started after the connection, so that scene loading and sign-in count as start-up and not as
    // cost per frame.
    if (o.figures) {
        if (table->gameNet) table->gameNet->timeReplays = true;
        figures.start();
    }

    // Each of `announced`, `invited` and `leaving` is set once and stays set; `lost` follows the
    // connection back and forth.
    bool announced = false, invited = false, leaving = false, lost = false;
    // Engine time at which the leave question was asked, or -1 when no question is waiting for an
    // answer.
    double leaveAsked = -1;
    int exitCode = 0;
    const double budget = o.timeout;
    while (true) {
        // Counted from before the table opened, so opening and connecting use up part of the same
        // budget.
        if (elapsed() > budget) {
            err << "domino online: the games did not end in " << budget << " s\n";
            return 1;
        }
        // Once leaving, a table that goes away ("m11") is no refusal.
        for (const std::string& n : observer.notices)
            if (!leaving && refusal(n)) {
                err << "domino online: the server refused the seat: " << n << "\n";
                return 1;
            }
        observer.notices.clear();
        // The exit code doubles as the "already reported" mark. Watching goes on to its normal
        // end, and the run then returns 1.
        if (o.watch && exitCode == 0 && table->handsSeenEarly > 0) {
            err << "domino online: a snapshot showed the hands of a running round\n";
            exitCode = 1;
        }
        // For a seat at a new table the id is empty until the server names it, so this waits for
        // one of full length. Invitations and the reports of lost connections wait for it as well.
        if (!announced && das.utidt && das.utidt->size() == 38) {
            announced = true;
            out << "table " << *das.utidt << std::endl;
        }
        if (announced && !invited && o.invite > 0 && !o.table.empty()) {
            invited = true;
            inviteComputers(*table, o.invite);
        }
        // A dropped connection and its return.
        if (!leaving && announced) {
            // A drop is reported once, however many frames it lasts. For the return an open
            // connection is not enough: the attempt counter must be back at 0 and the config must
            // say online.
            const bool up = table->connected();
            if (!up && !lost) {
                lost = true;
                out << "connection lost" << std::endl;
            } else if (up && lost && table->reconnectCounter == 0 && das.online) {
                lost = false;
                out << "reconnected, attempts counted: " << table->reconnectCounter << std::endl;
            }
        }
        // The automatic reconnection gave up: the player is asked, and
        // answers "try again".
        if (table->UIPanel && table->UIPanel->IsNotificationDialogActive &&
            engine.textAt("/Canvas/NotificationDialog/Title").value_or("") ==
                table->translate("reconnect_title")) {
            // The dialog is recognised by its translated title, so other notifications are not
            // answered by this press.
            out << "asked: reconnect_title after " << table->reconnectCounter
                << " attempts; answered reconnect_answer1" << std::endl;
            engine.press("/Canvas/NotificationDialog/Answer1");
        }
        // The computer moves for the local seat.
        if (table->wholeG) table->SetLocalAutoPlay(true);
        // Asks to leave; without tiles on the table the table leaves at
        // once, else the question is answered a moment later.
        auto askToLeave = [&] {
            // Set first, because it turns off the refusal check, the connection reports, the next
            // game and a second request to leave.
            leaving = true;
            leaveAsked = table->piecesOnTable() ? engine.time() : -1;
            table->startRoutine(table->toggleConnectDialog(TableMode::Lobby));
        };
        if (o.leaveAt >= 0 && !leaving &&
            (das.state == o.leaveAt && (o.leaveAt != 6 || table->G->TileCount >= 2)))
            askToLeave();
        // Gives the question time to appear: with the default delay of 0.5 this is 3 s of engine
        // time.
        if (leaving && leaveAsked >= 0 && engine.time() > leaveAsked + 6 * table->WAIT1) {
            // The player answers the question with yes.
            out << "leaving: " << (table->doAbandon ? "abandon" : "done")
                << (table->applyFine && !o.watch ? ", " + table->abandonQuestion() : std::string())
                << std::endl;
            // Marks the question as answered, which keeps it from being answered twice and lets
            // the exit test below succeed.
            leaveAsked = -1;
            // Read before cancelling, so that the line shows what leaving did to the coins.
            const int32_t before = das.coins_balance;
            table->CancelGame();
            out << "wallet on leaving: " << before << " -> " << das.coins_balance << std::endl;
        }
        // Leaves the loop only when no question is open, the table is back in the lobby and the
        // connection is closed.
        if (leaving && leaveAsked < 0 && table->inLobby() && !table->connected()) break;
        if (!leaving &&
            (observer.games >= o.games || (o.rounds > 0 && observer.rounds >= o.rounds)))
            askToLeave();
        if (!leaving && table->nextGameOffered && table->EndOfGame && observer.games < o.games) {
            // Taken back before the press, so that one offer is answered by one press.
            table->nextGameOffered = false;
            table->pressGameButton();
        }
        if (o.trace) {
            // Static so that it keeps its value between passes; the first trace line comes after
            // one second of run time.
            static double lastTrace = 0;
            if (elapsed() > lastTrace + 1) {
                lastTrace = elapsed();
                err << "trace: mode " << tableModeName(table->mode) << " state " << das.state
                    << " sub " << table->subState << " queue " << table->wholeG->recvQueue.size()
                    << " online " << das.online << " tiles " << table->G->TileCount << " next "
                    << table->G->NextPlayer << " continue " << table->Continue << " winner "
                    << table->G->Winner << " blocked " << table->G->GameBlocked << " anim "
                    << table->animCounter << " winners "
                    << (table->G->winners ? table->G->winners->size() : 0) << std::endl;
            }
        }
        // The frame runs last, so the checks at the top of the next pass see its results. Only
        // frames of this loop are measured, not those spent waiting earlier.
        if (o.figures)
            figures.frame([&] { engine.runFrame(); });
        else
            engine.runFrame();
    }
    holder.saveProfile();
    if (o.watch) out << "hands seen before a round ended: " << table->handsSeenEarly << std::endl;
    // Without a connection object there are no delays to report, and the empty list is printed as
    // "none".
    if (o.figures)
        figures.print(out, table->gameNet ? table->gameNet->replayDelays : std::vector<double>{});
    out << "games: " << observer.games << ", rounds: " << observer.rounds
        << ", coins: " << das.coins_balance << ", wall time: " << static_cast<int>(elapsed())
        << " s" << std::endl;
    return exitCode;
}

}  // namespace domino
