/*
 * Turns one HTTP request into one response: handle() splits the target, checks path and method
 * against a table and calls the method for that endpoint. JSON bodies go through parseBody() into
 * typed records before a field is used. wanato() registers or recognises a player and issues the
 * ticket that picture() and adCount() later demand through ticketActsFor(). Players, tables and
 * tickets live in the shared store. board() answers from a text cached under a mutex, unless the
 * asker is to see a private table.
 */
#include "server/web/web_api.h"

#include "server/web/ticket_mint.h"

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <regex>

#include "platform/base64.h"
#include "platform/data_dir.h"
#include "platform/image_codec.h"
#include "server/net/log.h"
#include "server/net/metrics.h"
#include "server/web/identity.h"
#include "server/web/secrets.h"

namespace dominod {

using domino::NullableString;
using nlohmann::json;

namespace {

constexpr std::size_t kJsonBodyLimit = 64 * 1024;
constexpr std::size_t kMaxText = 64;
constexpr int kJpegQuality = 85;

HttpResponse jsonResponse(const json& body, std::string endpoint) {
    HttpResponse r;
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw on them.
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    r.endpoint = std::move(endpoint);
    return r;
}

HttpResponse fail(int status, std::string_view message, std::string endpoint) {
    auto r = errorResponse(status, message);
    r.endpoint = std::move(endpoint);
    return r;
}

// Text shown to other players: short and without control characters.
bool acceptableText(const NullableString& s, std::size_t max = kMaxText) {
    // Absent text passes, and the caller decides what a missing field means. The limit counts
    // bytes, not characters.
    if (!s) return true;
    if (s->size() > max) return false;
    // The cast lets UTF-8 through: where char is signed, a byte of 0x80 or more is negative and
    // would count as a control character.
    return std::none_of(s->begin(), s->end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Null and empty both mean that no country was given. Either letter case passes, since wanato()
// stores the code in capitals.
bool acceptableCountry(const NullableString& s) {
    if (!s || s->empty()) return true;
    return s->size() == 2 && std::all_of(s->begin(), s->end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The provider's token of a registration: `AuthToken` is the text of a JSON
// object whose "IdToken" holds it; "" when it is absent or of another shape.
std::string sentToken(const NullableString& authToken) {
    if (!authToken || authToken->empty()) return "";
    auto j = json::parse(*authToken, nullptr, false);
    // A parse error gives a discarded value, which is no object. On a real object operator[] adds
    // a null for a missing member, so absence and a wrong type both fail is_string().
    if (!j.is_object() || !j["IdToken"].is_string()) return "";
    return j["IdToken"].get<std::string>();
}

// "1.10.2" < "1.9" is false: dotted numbers compare part by part.
bool versionLess(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& v) {
        std::vector<long> out;
        std::size_t i = 0;
        // Running up to and including the end gives even an empty last part its number: "" becomes
        // {0} and "1." becomes {1, 0}.
        while (i <= v.size()) {
            auto j = v.find('.', i);
            if (j == std::string::npos) j = v.size();
            // strtol stops at the first character that is no digit, so "2b" counts as 2 and "x" as
            // 0.
            out.push_back(std::strtol(v.substr(i, j - i).c_str(), nullptr, 10));
            i = j + 1;
        }
        return out;
    };
    // When one list is the beginning of the other, the shorter is the lesser: "1.9" comes before
    // "1.9.0".
    return parts(a) < parts(b);
}

std::string toText(std::int64_t v) {
    return std::to_string(v);
}

// Clamps instead of wrapping: 3,000,000,000 becomes 2,147,483,647, where a bare cast would give a
// negative number.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Covers both kinds of quote, so the result fits inside a quoted attribute as well as between
// tags. Each character is looked at once, so the '&' of an entity just written is not escaped
// again.
std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Leaves the unreserved characters of a URL alone and writes each other byte as a percent sign and
// two digits: a space becomes %20. The bytes are read as unsigned so that the shift gives an index
// from 0 to 15.
std::string urlEncode(const std::string& s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<std::string> urlDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            // Both digits must be present: in "%4" i + 2 is past the end, and the whole text is
            // refused. They are checked before stoi, which would throw on some input and accept a
            // sign or a space in other.
            if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
                return std::nullopt;
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits at '&' and then at the first '=', so "a=1=2" gives a the value "1=2". A name without '='
// gets an empty value, a pair that does not decode is dropped, and of repeated names the first
// wins: "a=1&a=2" gives 1.
std::map<std::string, std::string> parseQuery(std::string_view q) {
    std::map<std::string, std::string> out;
    while (!q.empty()) {
        auto amp = q.find('&');
        auto part = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        auto eq = part.find('=');
        auto key = urlDecode(part.substr(0, eq));
        auto value =
            urlDecode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
        if (key && value && !out.count(*key)) out.emplace(*key, *value);
    }
    return out;
}

// Reads a JSON body into a record: one object within the size and depth
// limits, every member the record knows of the right type. nullopt with the
// reason in `error` otherwise.
template <typename T>
std::optional<T> parseBody(const std::string& body, std::string& error) {
    auto parsed = domino::parseObject(body);
    if (!parsed.value) {
        error = parsed.refusal == domino::ParseRefusal::NotObject
                    ? "the body must be a JSON object"
                    : std::string("malformed JSON: ") + domino::describe(parsed.refusal);
        return std::nullopt;
    }
    T record{};
    // Runs before fromWire() so that a mistyped member ends in an error naming it, not in a record
    // filled from it.
    if (const char* bad = wrongMember(*parsed.value, record)) {
        error = std::string("member \"") + bad + "\" has the wrong type";
        return std::nullopt;
    }
    domino::fromWire(*parsed.value, record);
    return record;
}

template <typename T>
HttpResponse recordResponse(const T& record, std::string endpoint) {
    HttpResponse r;
    r.body = domino::dumpCompact(domino::toWire(record));
    r.endpoint = std::move(endpoint);
    return r;
}

}  // namespace

// Builds the board from stored rows alone, public tables first and then players. Fields the rows
// have no value for get a fixed starting text; boardBody() and board() then hand the result to the
// live tables.
domino::pBoardData boardFromStore(Store& store, Seconds now) {
    domino::pBoardData board;
    for (const auto& t : store.liveTables()) {
        // A private table shows only to its members (the live tables add it).
        if (!t.is_public) continue;
        domino::tableData d;
        d.id = t.id;
        d.name = t.name;
        d.state = "open";
        d.perms.publica = t.is_public;
        d.picture = t.picture;
        d.points1 = "0";
        d.points2 = "0";
        d.players = "0";
        // Whole minutes since the table was made: 150 seconds give "2". max() keeps a creation
        // time ahead of the clock from showing as negative, and a standing table gets "-1" in
        // place of an age.
        d.gcmins = t.standing ? "-1" : toText(std::max<Seconds>(0, now - t.created) / 60);
        d.rules = t.rules;
        d.maxpoints = toText(t.maxpoints);
        d.team1 = t.team1;
        d.team2 = t.team2;
        d.rounds_played = "0";
        d.games_played = "0";
        d.entry_bet = toText(t.entry_bet);
        d.time_elapsed = "";
        d.watchers = "0";
        d.contenders = "0";
        board.tables.emplace(t.id, std::move(d));
    }
    constexpr Seconds kShownFor = 30 * 86400;  // unranked players drop off after a month away
    for (const auto& p : store.players()) {
        // Only a player without a position can drop off, and only when unseen for more than
        // 2,592,000 seconds; a ranked one stays however long it is away.
        if (p.position <= 0 && now - p.last_seen > kShownFor) continue;
        domino::playerData d;
        d.ddupit = p.ddupit;
        d.name = p.name;
        d.fullname = p.fullname;
        d.color = p.color;
        d.country = p.country;
        d.picture = p.picture;
        d.state = "3";
        d.utidt = "";
        d.table = "";
        d.team = "";
        d.gcmins = p.auth_type == "AN" ? "-2" : "-1";
        d.reconnected = "0";
        d.coins_balance = clamp32(p.wallet);
        d.experience_points = p.experience;
        d.current_level = p.level;
        d.global_rank = p.rank;
        d.position = p.position;
        d.prev_position = p.prev_position;
        const auto& s = p.stats;
        d.played_sessions = toText(s.played_sessions);
        d.rounds_won = toText(s.rounds_won);
        d.rounds_lost = toText(s.rounds_lost);
        d.rounds_tie = toText(s.rounds_tie);
        d.games_won = toText(s.games_won);
        d.games_lost = toText(s.games_lost);
        d.zapatos_won = toText(s.zapatos_won);
        d.zapatos_lost = toText(s.zapatos_lost);
        d.games_abandoned = toText(s.games_abandoned);
        d.ini_stamp = toText(p.created);
        d.average_play_time = s.average_play_time;
        board.players.emplace(p.ddupit, std::move(d));
    }
    return board;
}

// live may be null, and the board code tests it before use. The methods below take the time from
// clock_, set here to the system's wall clock in whole seconds.
WebApi::WebApi(Store& store, Metrics& metrics, WebOptions options, LiveBoard* live)
    : store_(store), metrics_(metrics), options_(std::move(options)), live_(live) {
    clock_ = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

// Pictures arrive as Base64 inside JSON, so their limit is the encoded size, four characters for
// each started group of three bytes, plus 4096 for the rest of the body. A picture limit of
// 300,000 bytes gives 400,000 + 4096 = 404,096.
std::size_t WebApi::bodyLimit(std::string_view target) const {
    auto path = target.substr(0, target.find('?'));
    if (path == "/pPicture" || path == "/sPicture")
        return (options_.max_picture_bytes + 2) / 3 * 4 + 4096;
    return kJsonBodyLimit;
}

HttpResponse WebApi::handle(const HttpRequest& r) {
    auto q = r.target.find('?');
    std::string path = r.target.substr(0, q);
    std::string query = q == std::string::npos ? "" : r.target.substr(q + 1);
    if (path.empty() || path[0] != '/')
        return fail(400, "the request target must be a path", "other");
    // The route names and the pattern in image() are written without the leading slash.
    path.erase(0, 1);

    struct Route {
        const char* name;
        const char* method;
    };
    static const Route posts[] = {
        {"wanato", "POST"},   {"pBoard", "POST"},   {"pPicture", "POST"},
        {"sPicture", "POST"}, {"pAdCount", "POST"}, {"pInvitation", "GET"},
        {"healthz", "GET"},   {"metrics", "GET"},   {"signin", "GET"}};
    const bool isImage = path.rfind("img/spool/", 0) == 0;
    const Route* route = nullptr;
    for (const auto& rt : posts)
        if (path == rt.name) route = &rt;
    // Unknown paths share the endpoint name "other", so made-up paths do not each bring a new
    // name. This comes before the method check, as there is no method to ask for yet.
    if (!route && !isImage) return fail(404, "no such endpoint: /" + path, "other");
    std::string endpoint = route ? route->name : "img";
    std::string method = route ? route->method : "GET";
    if (r.method != method) {
        auto res = fail(405, "/" + path + " takes " + method, endpoint);
        res.headers.emplace_back("Allow", method);
        return res;
    }
    // The handlers let StoreError pass, and it becomes a 503 here: the log gets the cause, the
    // client a fixed sentence. Exceptions of other types go on to the caller.
    try {
        if (isImage) return image(path);
        if (endpoint == "wanato") return wanato(r);
        if (endpoint == "pBoard") return board(r, query);
        if (endpoint == "pPicture") return picture(r, false);
        if (endpoint == "sPicture") return picture(r, true);
        if (endpoint == "pAdCount") return adCount(r);
        if (endpoint == "pInvitation") return invitation(r, query);
        if (endpoint == "healthz") return health();
        if (endpoint == "signin") return signInProviders();
        return metrics();
    } catch (const StoreError& e) {
        logLine(LogLevel::Error, "req " + std::to_string(r.id), e.what());
        return fail(503, "the database is not available", endpoint);
    }
}

// The store gets only the hash; the ticket itself goes back to the caller, so the stored rows do
// not yield usable tickets.
std::string WebApi::issueTicket(const std::string& ddupit) {
    auto ticket = randomToken(32);
    store_.addTicket(sha256Hex(ticket), ddupit, clock_() + options_.ticket_ttl);
    return ticket;
}

// True only when the ticket belongs to the very player the request names. Absent or empty values
// do not pass, so after a true result callers may dereference ddupit.
bool WebApi::ticketActsFor(const NullableString& ticket, const NullableString& ddupit) {
    if (!ticket || ticket->empty() || !ddupit || ddupit->empty()) return false;
    // A ticket the mint recognises is settled here without the store, whether or not it names this
    // player. One it does not recognise, an expired one included, is looked up by its hash.
    if (options_.game_tickets)
        if (auto minted = options_.game_tickets->owner(*ticket, clock_()))
            return *minted == *ddupit;
    auto owner = store_.ticketOwner(sha256Hex(*ticket), clock_());
    return owner && *owner == *ddupit;
}

// Registers a player or welcomes one back. After the shape checks, existing is settled from a
// sign-in token or a device credential; if it stays empty without a refusal, a new player is made.
// Both branches end with a fresh ticket.
HttpResponse WebApi::wanato(const HttpRequest& r) {
    std::string error;
    auto reg = parseBody<domino::corvalixReg>(r.body, error);
    if (!reg) return fail(400, error, "wanato");
    const std::string auth = reg->auth_type.value_or("");
    if (auth != "FB" && auth != "GO" && auth != "AN")
        return fail(400, "auth_type must be \"FB\", \"GO\" or \"AN\"", "wanato");
    if (!acceptableText(reg->player) || !acceptableText(reg->name) ||
        !acceptableText(reg->external_id, 256) || !acceptableText(reg->version) ||
        !acceptableText(reg->device))
        return fail(400, "a name is too long or holds control characters", "wanato");
    if (!acceptableCountry(reg->country))
        return fail(400, "country must be a two-letter code", "wanato");

    const Seconds now = clock_();
    store_.dropExpiredTickets(now);
    const std::string context = "req " + std::to_string(r.id);
    std::optional<PlayerRow> named;
    // An identifier the store does not know leaves named empty, and the request goes on as if it
    // had sent none.
    if (reg->ddupit && !reg->ddupit->empty()) named = store_.player(*reg->ddupit);
    const bool hasCredential = reg->device_credential && !reg->device_credential->empty();
    const bool credentialFits =
        named && hasCredential &&
        store_.deviceCredentialMatches(named->ddupit, sha256Hex(*reg->device_credential));
    // A credential that is sent but does not fit ends the request, even when a good token came
    // with it; one that is merely missing does not.
    if (named && hasCredential && !credentialFits) {
        logLine(LogLevel::Warn, context, "wrong device credential for " + named->ddupit);
        return fail(401, "the device credential does not belong to this identity", "wanato");
    }

    // Who the request may act for. A provider's token, when sent, is
    // verified and decides alone; without one, only the device credential
    // of the identity named by ddupit does. A guest without its credential
    // starts afresh.
    std::optional<PlayerRow> existing;
    std::optional<Identity> verified;
    bool newDevice = false;
    const std::string token = sentToken(reg->AuthToken);
    if (auth != "AN" && !token.empty()) {
        Verification v = options_.identities
                             ? options_.identities->verify(auth, token, now)
                             : Verification{Verification::Outcome::Refused,
                                            {},
                                            "this server offers no sign-in with " + auth};
        // An ID token lives an hour; a player signed in before comes back
        // with a stale one and the device credential of that very identity,
        // which proves as much as the credential alone does.
        const bool byCredential = v.outcome != Verification::Outcome::Verified && credentialFits &&
                                  named->auth_type == auth;
        // byCredential covers an unreachable provider as well as a refused token. It asks for the
        // same auth_type, so a guest's credential cannot stand in for a failed "GO" sign-in.
        if (byCredential) {
            logLine(LogLevel::Info, context,
                    "the " + auth + " token of " + named->ddupit + " did not verify (" + v.reason +
                        "); its device credential did");
        } else if (v.outcome == Verification::Outcome::Unavailable) {
            logLine(LogLevel::Warn, context, "cannot verify a " + auth + " token: " + v.reason);
            return fail(503, "the sign-in provider cannot be reached; try again later", "wanato");
        } else if (v.outcome != Verification::Outcome::Verified) {
            logLine(LogLevel::Warn, context, "refused a " + auth + " token: " + v.reason);
            return fail(401, v.reason, "wanato");
        }
        if (byCredential) {
            existing = named;
        } else {
            // From here on the verified identifier counts; the external_id written in the request
            // plays no part.
            verified = v.identity;
            existing = store_.playerByIdentity(auth, verified->external_id);
            // A guest signing in for the first time brings its coins and
            // statistics along; an identity that already has a player keeps
            // its own, and the guest stays what it was.
            if (!existing && credentialFits && named->auth_type == "AN" &&
                store_.bindIdentity(named->ddupit, auth, verified->external_id)) {
                existing = store_.player(named->ddupit);
                logLine(LogLevel::Info, context,
                        "guest " + named->ddupit + " signed in with " + auth);
            } else if (!existing) {
                // Looks again in case the identity got its player between the first lookup and a
                // bind that failed. For a new identity the result stays empty, and a player is
                // created below.
                existing = store_.playerByIdentity(auth, verified->external_id);
            }
            // A device that proved itself by token alone needs a credential for next time. So does
            // a guest's device whose identity already has another player, since its credential
            // fits the guest and not existing. A guest just bound keeps the credential it has.
            newDevice = existing && !(credentialFits && named->ddupit == existing->ddupit);
        }
    } else if (named) {
        // A provider account without its credential is refused. A guest without one passes with
        // existing left empty and gets a new player, so knowing a ddupit is not enough to take it
        // over.
        if (!credentialFits && auth != "AN") {
            logLine(LogLevel::Warn, context, "no device credential for " + named->ddupit);
            return fail(401, "this identity needs its device credential or a sign-in token",
                        "wanato");
        }
        if (credentialFits) existing = named;
    } else if (auth != "AN") {
        return fail(401, "a sign-in with " + auth + " needs its token", "wanato");
    }

    domino::Wanato reply;
    if (existing) {
        // Works on a copy and replaces only what was sent with text, so an absent or empty name or
        // country keeps the stored value.
        PlayerRow p = *existing;
        if (reg->player && !reg->player->empty()) p.name = *reg->player;
        if (reg->name && !reg->name->empty()) p.fullname = *reg->name;
        if (reg->country && !reg->country->empty()) p.country = upper(*reg->country);
        p.last_seen = now;
        store_.updatePlayerIdentity(p);
        reply.ddupit = p.ddupit;
        reply.needPic = p.picture.empty();
        if (newDevice) {
            // Sent in clear this once; only the hash is stored, so the same credential cannot be
            // given out again later.
            auto credential = randomToken(32);
            store_.addDeviceCredential(p.ddupit, sha256Hex(credential), now);
            reply.device_credential = credential;
        }
        logLine(LogLevel::Info, context, "welcome back " + p.ddupit);
    } else {
        PlayerRow p;
        p.ddupit = randomHex(16);
        p.auth_type = auth;
        // Only guests get this far without a verified identity, so the external_id from the
        // request is not stored for a provider account.
        p.external_id = verified ? verified->external_id : reg->external_id.value_or("");
        // The first name that holds text wins: the player name, the full name, the provider's name
        // cut to 64 bytes, then "Guest".
        p.name = reg->player.value_or("");
        if (p.name.empty()) p.name = reg->name.value_or("");
        if (p.name.empty() && verified) p.name = verified->name.substr(0, kMaxText);
        if (p.name.empty()) p.name = "Guest";
        p.fullname = reg->name.value_or(p.name);
        p.country = upper(reg->country.value_or(""));
        p.created = p.last_seen = now;
        // The player goes in first, so the credential and the ticket added after it name a row
        // that exists.
        store_.createPlayer(p);
        auto credential = randomToken(32);
        store_.addDeviceCredential(p.ddupit, sha256Hex(credential), now);
        reply.ddupit = p.ddupit;
        reply.device_credential = credential;
        reply.needPic = true;
        logLine(LogLevel::Info, context, "new " + auth + " identity " + p.ddupit);
    }
    reply.wanato = issueTicket(*reply.ddupit);
    reply.ticket_ttl = options_.ticket_ttl;
    reply.may_play = auth != "AN" || options_.guests_play;
    reply.ads_enabled = options_.ads_enabled;
    // Set only when a latest version is configured and the client sent its own: with "1.10"
    // configured, "1.9" is told to update and "1.10.1" is not.
    reply.needUpdate = !options_.latest_client_version.empty() && reg->version &&
                       versionLess(*reg->version, options_.latest_client_version);
    return recordResponse(reply, "wanato");
}

HttpResponse WebApi::signInProviders() {
    // Without a verifier this is an empty object and not null, so the reply keeps its shape.
    json providers = options_.identities ? options_.identities->offered() : json::object();
    return jsonResponse({{"providers", providers}}, "signin");
}

// Returns the cached board, rebuilt first when it is out of date. The mutex is held through the
// rebuild, so requests arriving together wait for one build instead of each making their own. The
// shared pointer keeps a caller's text alive after a later rebuild replaces it.
std::shared_ptr<const std::string> WebApi::boardBody() {
    const Seconds now = clock_();
    std::lock_guard lock(boardMutex_);
    // The store's and the tables' generations, and the minute (tables
    // waiting show their minutes), decide whether the cached text holds.
    std::uint64_t storeGen =
        store_.generation() * 1'000'003u + static_cast<std::uint64_t>(now / 60);
    // Both generations are read before the board is built. A change during the build then leaves
    // the older number on record, and the next request builds again.
    std::uint64_t liveGen = live_ ? live_->generation() : 0;
    if (!boardBody_ || storeGen != boardStoreGeneration_ || liveGen != boardLiveGeneration_) {
        auto board = boardFromStore(store_, now);
        if (live_) live_->fill(board);
        metrics_.tables = static_cast<std::int64_t>(board.tables.size());
        boardBody_ =
            std::make_shared<const std::string>(domino::dumpCompact(domino::toWire(board)));
        boardStoreGeneration_ = storeGen;
        boardLiveGeneration_ = liveGen;
    }
    return boardBody_;
}

HttpResponse WebApi::board(const HttpRequest& r, const std::string& query) {
    // Who asks changes nothing: the request carries no ticket, so its
    // names and numbers are only checked for shape.
    std::string error;
    auto asker = parseBody<domino::playerProfileData>(r.body, error);
    if (!asker) return fail(400, error, "pBoard");
    HttpResponse res;
    res.endpoint = "pBoard";
    const std::string ddupit = asker->ddupit.value_or("");
    // "?tid=": the table of an invitation link the asker holds.
    std::string invited = parseQuery(query)["tid"];
    // A tid of any length but 38 counts as not sent, and the asker gets the board it would get
    // without one.
    if (invited.size() != 38) invited.clear();
    const bool member = live_ && !ddupit.empty() && live_->seatedPrivately(ddupit);
    if (live_ && (member || !invited.empty())) {
        // A member of a private table, or the holder of a link to one: the
        // board with that table, built for this answer alone.
        auto board = boardFromStore(store_, clock_());
        // This board must not be kept in boardBody_, which answers other askers too.
        live_->fill(board);
        if (member) live_->fillPrivate(board, ddupit);
        if (!invited.empty()) live_->fillInvited(board, invited);
        res.body = domino::dumpCompact(domino::toWire(board));
        return res;
    }
    res.body = *boardBody();
    return res;
}

// The checks run from cheap to costly: ticket, encoded length, decoded length, first bytes, stated
// dimensions, and only then the full decode.
HttpResponse WebApi::picture(const HttpRequest& r, bool screenshot) {
    const std::string endpoint = screenshot ? "sPicture" : "pPicture";
    std::string error;
    auto img = parseBody<domino::playerImageData>(r.body, error);
    if (!img) return fail(400, error, endpoint);
    if (!ticketActsFor(img->ticket, img->ddupit))
        return fail(401, "a valid session ticket for this player is required", endpoint);
    if (!img->data || img->data->empty()) return fail(400, "no picture data", endpoint);
    const auto limit = options_.max_picture_bytes;
    // Refuses by length before spending work on decoding. The bound is rounded up to whole groups:
    // a limit of 10 bytes allows 16 characters, which can hold 12 bytes, so the exact size is
    // tested again afterwards.
    if (img->data->size() > (limit + 2) / 3 * 4)
        return fail(413, "the picture is larger than " + std::to_string(limit) + " bytes",
                    endpoint);
    std::vector<std::uint8_t> bytes;
    try {
        bytes = domino::base64Decode(*img->data);
    } catch (const domino::FormatError&) {
        return fail(400, "the picture data is not Base64", endpoint);
    }
    if (bytes.size() > limit)
        return fail(413, "the picture is larger than " + std::to_string(limit) + " bytes",
                    endpoint);
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return fail(415, "only JPEG pictures are accepted", endpoint);
    int w = 0, h = 0, channels = 0;
    // Reads the dimensions without decoding the pixels, so a small file that claims a huge picture
    // is refused before memory is taken for it.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
        return fail(415, "the picture is not a readable JPEG", endpoint);
    if (w > options_.max_picture_side || h > options_.max_picture_side)
        return fail(413,
                    "the picture is larger than " + std::to_string(options_.max_picture_side) +
                        " pixels on a side",
                    endpoint);
    auto decoded = domino::decodeImage(bytes);
    if (!decoded || decoded->empty())
        return fail(415, "the picture is not a readable JPEG", endpoint);
    // Stored as we encode it, never as sent: nothing but pixels survives.
    auto jpeg = domino::encodeJpeg(*decoded, kJpegQuality);
    // Named after the player the ticket was matched to, so a new upload replaces that player's
    // earlier file. An identifier from randomHex(16) has the 32 digits that image() asks for.
    const std::string name = *img->ddupit + ".jpg";
    const std::string webPath = screenshot ? "img/spool/shots/" + name : "img/spool/" + name;
    auto file = screenshot ? options_.spool / "shots" / name : options_.spool / name;
    // The file is in place before the store points to it. A screenshot is only written to disk;
    // the player's row does not change.
    domino::writeFileAtomically(file, jpeg);
    if (!screenshot) store_.setPicture(*img->ddupit, webPath);
    logLine(LogLevel::Info, "req " + std::to_string(r.id),
            "stored " + webPath + " (" + std::to_string(jpeg.size()) + " bytes)");
    return jsonResponse({{"ok", true}, {"picture", webPath}}, endpoint);
}

HttpResponse WebApi::adCount(const HttpRequest& r) {
    std::string error;
    auto ad = parseBody<domino::AdRequest>(r.body, error);
    if (!ad) return fail(400, error, "pAdCount");
    // In this request the session ticket travels in the member csrf.
    if (!ticketActsFor(ad->csrf, ad->ddupit))
        return fail(401, "a valid session ticket for this player is required", "pAdCount");
    const std::string type = ad->type.value_or("");
    if (type != "banner" && type != "video" && type != "rewarded")
        return fail(400, "type must be \"banner\", \"video\" or \"rewarded\"", "pAdCount");
    if (!acceptableText(ad->network))
        return fail(400, "the network name is too long or holds control characters", "pAdCount");
    store_.countAd(*ad->ddupit, type, ad->network.value_or(""), clock_());
    return jsonResponse({{"ok", true}}, "pAdCount");
}

HttpResponse WebApi::image(const std::string& path) {
    // The whole path has to match, so only 32 lower-case hex digits reach the file name, with no
    // room for ".." or a further slash.
    static const std::regex pattern("img/spool/(shots/)?([0-9a-f]{32})\\.jpg");
    std::smatch m;
    if (!std::regex_match(path, m, pattern)) return fail(404, "no such picture", "img");
    auto file = m[1].matched ? options_.spool / "shots" / (m[2].str() + ".jpg")
                             : options_.spool / (m[2].str() + ".jpg");
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        // The file holds our own encoding, whose size the upload limit does not bound, so reading
        // allows eight times that limit. No bytes and a file system error both end in the same
        // 404.
        bytes = domino::readWholeFile(file, options_.max_picture_bytes * 8);
    } catch (const std::filesystem::filesystem_error&) {
        bytes.reset();
    }
    if (!bytes) return fail(404, "no such picture", "img");
    HttpResponse res;
    res.endpoint = "img";
    res.content_type = "image/jpeg";
    res.body.assign(bytes->begin(), bytes->end());
    // The next upload puts a new picture under the same path, so a cache has to ask again before
    // it reuses its copy.
    res.headers.emplace_back("Cache-Control", "no-cache");
    return res;
}

HttpResponse WebApi::invitation(const HttpRequest& r, const std::string& query) {
    // The title is escaped here, but inner goes in as it is, so callers must escape what they put
    // into it.
    auto page = [](int status, const std::string& title, const std::string& inner) {
        HttpResponse res;
        res.status = status;
        res.endpoint = "pInvitation";
        res.content_type = "text/html; charset=utf-8";
        res.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                   htmlEscape(title) + "</title></head>\n<body>\n" + inner + "</body></html>\n";
        return res;
    };
    auto args = parseQuery(query);
    const std::string tid = args["tid"], seatText = args["seat"], team = args["team"];
    // Takes one digit from 1 to 3 and gives 0 for the rest, which is refused below: "2" gives 2,
    // while "4" and "12" give 0.
    int seat =
        (seatText.size() == 1 && seatText[0] >= '1' && seatText[0] <= '3') ? seatText[0] - '0' : 0;
    if (tid.empty() || tid.size() > 64 || seat == 0 || team.empty() || !acceptableText(team))
        return page(400, "Invitation",
                    "<p>This invitation is incomplete: it needs a table, a seat from 1 to 3 "
                    "and a team.</p>\n");
    auto table = store_.table(tid);
    if (!table || table->closed != 0)
        return page(404, "Invitation", "<p>This table is no longer open.</p>\n");
    std::string base = options_.public_url;
    if (base.empty()) {
        // Without a public_url the link is built from the Host the client sent, so that is used
        // only when it looks like a host name or a bracketed IPv6 address, with an optional port;
        // otherwise the link names localhost.
        static const std::regex hostPattern(
            "[A-Za-z0-9.\\-]+(:[0-9]{1,5})?|\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?");
        std::string host = std::regex_match(r.host, hostPattern) ? r.host : "localhost";
        base = (r.tls ? "https://" : "http://") + host;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The values are URL-encoded here so that a '&' or a space in a team name stays part of it.
    // The finished link is escaped once more for HTML when it goes into the attribute, and the
    // browser undoes that.
    const std::string link = base + "/pInvitation?tid=" + urlEncode(tid) +
                             "&seat=" + std::to_string(seat) + "&team=" + urlEncode(team);
    return page(200, "Invitation to " + table->name,
                "<h1>Invitation to the table " + htmlEscape(table->name) +
                    "</h1>\n"
                    "<p>Seat " +
                    std::to_string(seat) + ", team " + htmlEscape(team) +
                    ".</p>\n"
                    "<p>Copy this link and paste it in the game's invitation box:</p>\n"
                    "<p><input readonly size=\"80\" value=\"" +
                    htmlEscape(link) + "\"></p>\n");
}

HttpResponse WebApi::health() {
    // A store that does not answer gives a 503, so a monitor can go by the status alone.
    if (!store_.ping()) return fail(503, "the database does not answer", "healthz");
    return jsonResponse({{"status", "ok"}, {"database", "ok"}, {"schema", store_.schemaVersion()}},
                        "healthz");
}

HttpResponse WebApi::metrics() {
    // The totals are read from the store for each request and handed to render() as finished
    // lines, with the HELP and TYPE lines of a metric ahead of its values.
    auto totals = store_.ledgerTotals();
    HttpResponse res;
    res.endpoint = "metrics";
    res.content_type = "text/plain; version=0.0.4";
    res.body = metrics_.render({
        "# HELP dominod_ledger_coins_total Coins moved by the ledger, by direction.",
        "# TYPE dominod_ledger_coins_total counter",
        "dominod_ledger_coins_total{direction=\"credit\"} " + std::to_string(totals.credits),
        "dominod_ledger_coins_total{direction=\"debit\"} " + std::to_string(totals.debits),
        "# HELP dominod_ledger_entries_total Rows of the ledger.",
        "# TYPE dominod_ledger_entries_total counter",
        "dominod_ledger_entries_total " + std::to_string(totals.entries),
    });
    return res;
}

}  // namespace dominod
