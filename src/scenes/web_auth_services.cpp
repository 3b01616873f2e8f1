/*
 * Fills an AuthServices with callbacks that carry the sign-in scene's requests to GameWeb and to a
 * browser sign-in worker. The callbacks that need memory share one State. Order matters:
 * loadOffered() stores the providers' settings, browserSignIn() needs them to start, and a
 * finished "FB" sign-in leaves the token that graphQuery() and graphPicture() send. Replies carry
 * two failure flags, network first and HTTP second, then an error text and the data.
 */
#include "scenes/web_auth_services.h"

#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "net/game_web.h"
#include "net/wire/web_records.h"
#include "net/wire/wire_json.h"
#include "platform/engine/log.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"

namespace domino {

namespace {

using nlohmann::json;

// What the services keep between calls; main loop only, but for the worker.
struct State {
    WebAuthOptions options;
    // Always an object: it starts as an empty one and is replaced only by a value checked to be an
    // object. The value() calls below depend on this, as they throw on other types.
    json providers = json::object();  // the last answer of GET /signin
    auth::SignInWorker worker;
    std::string socialToken;  // the social network's access token, in memory only
};

ClientConfig profileCopy() {
    // Without a DasController the caller gets a default record instead of a failure.
    return DasController::Instance ? DasController::Instance->das : ClientConfig{};
}

// A missing key, a value that is not a string and a j that is not an object all give "", so
// callers test for empty only. The contains() check must come first, because [] on a const json
// requires the key to exist.
std::string text(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

// "me?fields=location{location{country, country_code}}" with its query
// percent-encoded but for '=' and '&', so it is a valid address.
std::string encodedQuery(const std::string& query) {
    const auto q = query.find('?');
    // The part up to and including '?' is passed on unchanged; without a '?' nothing is encoded.
    if (q == std::string::npos) return query;
    std::string out = query.substr(0, q + 1);
    // Unsigned, because isalnum() is undefined for negative values and a negative byte would print
    // as more than two hex digits.
    for (unsigned char c : query.substr(q + 1)) {
        // Commas stay as they are too. A '%' is encoded like other characters, so the query must
        // not be encoded beforehand: "location{country}" becomes "location%7Bcountry%7D", and a
        // second pass would turn each "%7B" into "%257B".
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '=' ||
            c == '&' || c == ',') {
            out += static_cast<char>(c);
        } else {
            // Room for '%', two hex digits and the closing zero.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

void noWebClient(const AuthServices::Reply& reply) {
    reply(true, false, std::string("the web client is not running"), {});
}

}  // namespace

std::shared_ptr<AuthServices> makeWebAuthServices(WebAuthOptions options) {
    // Shared by the callbacks that capture it, so the worker and the token live as long as one of
    // those callbacks does.
    auto state = std::make_shared<State>();
    state->options = std::move(options);
    auto s = std::make_shared<AuthServices>();

    s->registerPlayer = [](const corvalixReg& record, AuthServices::Reply reply) {
        GameWeb* web = GameWeb::Instance();
        if (!web) return noWebClient(reply);
        // GameWeb::Register works on a profile record; a copy carrying the
        // scene's record, so the scene itself sees the reply's identity.
        auto das = std::make_shared<ClientConfig>(profileCopy());
        das->auth_type = record.auth_type;
        das->externalId = record.external_id;
        das->player = record.player;
        das->name = record.name;
        das->country = record.country;
        das->ddupit = record.ddupit;
        das->AuthToken = record.AuthToken;
        das->version = record.version;
        das->device = record.device;
        // The callback holds das, which keeps the copied record alive until the reply has been
        // handled.
        web->Register(*das, [das, reply](const Registration& r) {
            if (r.ok) {
                Wanato answer = r.reply;
                answer.device_credential = {};  // the store has it; the scene needs it not
                return reply(false, false, {}, dumpCompact(toWire(answer)));
            }
            // Exactly one flag is set on failure: the notice "m16" counts as a refusal and sets
            // the HTTP flag, while other notices set the network flag.
            const bool refused = r.notice == "m16";
            NullableString error = r.error;
            // The reply's own error text wins; the translated notice only stands in when that is
            // missing or empty.
            if (!error || error->empty()) error = LangController::Instance().Translate(r.notice);
            reply(!refused, refused, error, {});
        });
    };

    s->post = [](const std::string& url, const std::string& body, AuthServices::Reply reply) {
        GameWeb* web = GameWeb::Instance();
        if (!web) return noWebClient(reply);
        web->LoadRemoteData(url, "POST", body, std::move(reply));
    };

    // Adapts a picture reply to the form GameWeb calls back with. It is captured by value below,
    // since this local is gone once the function returns.
    auto pictureReply = [](AuthServices::PictureReply reply) {
        return [reply = std::move(reply)](bool net, bool http, const NullableString& error,
                                          engine::PicturePtr picture) {
            std::optional<Image> image;
            // Converted only when neither flag is set. A success without a picture still replies,
            // with no image, so the receiver has to check for that.
            if (picture && !net && !http) image = picture->toImage();
            reply(net, http, error, std::move(image));
        };
    };
    s->getPicture = [pictureReply](const std::string& url, AuthServices::PictureReply reply) {
        GameWeb* web = GameWeb::Instance();
        if (!web) return reply(true, false, std::string("the web client is not running"), {});
        web->GetRemoteTexture(url, pictureReply(std::move(reply)));
    };

    s->loadOffered = [state](std::function<void(std::set<std::string>)> done) {
        GameWeb* web = GameWeb::Instance();
        // done is called only after a usable answer. With no web client, a failed request or a
        // malformed answer it is never called, so the caller must not wait for it.
        if (!web) return;
        web->LoadRemoteData(
            profileCopy().webAddress() + "signin", "GET", "",
            [state, done](bool net, bool http, const NullableString& error,
                          const NullableString& data) {
                if (net || http) {
                    engine::logDebug("signin providers: " + error.value_or(""));
                    return;
                }
                // With exceptions turned off, bad JSON gives a discarded value, which the
                // is_object() test below rejects.
                auto j = json::parse(data.value_or(""), nullptr, false);
                if (!j.is_object() || !j.contains("providers") || !j["providers"].is_object())
                    return;
                // Stored before done runs, so that a sign-in started from within done already
                // finds its settings.
                state->providers = j["providers"];
                // Only providers described by an object are offered: from {"GO": {}, "FB": null}
                // the set holds just "GO".
                std::set<std::string> offered;
                for (const auto& [provider, values] : state->providers.items())
                    if (values.is_object()) offered.insert(provider);
                done(std::move(offered));
            });
    };

    s->browserSignIn = [state](const std::string& provider,
                               std::function<void(const auth::BrowserSignIn&)> done) {
        // Captures by reference, so it may only be called before this function returns and must
        // not be handed to the worker.
        auto fail = [&](const std::string& why) {
            auth::BrowserSignIn r;
            r.error = why;
            done(r);
        };
        // Checked with contains() first, because [] on a json that is not const would insert a
        // null entry for an unknown provider.
        const json p = state->providers.contains(provider) ? state->providers[provider] : json();
        auth::SignInOptions o;
        o.browser = state->options.browser;
        o.timeout = state->options.timeout;
        o.landingText = AuthController::landingText();
        bool started = false;
        if (provider == "GO" && !text(p, "issuer").empty()) {
            // Copied into the job along with o, so that the job itself reads nothing from State,
            // which belongs to the main loop.
            const std::string issuer = text(p, "issuer"), clientId = text(p, "client_id");
            started = state->worker.start(
                [o, issuer, clientId](std::shared_ptr<std::atomic<bool>> stop) mutable {
                    o.stop = std::move(stop);
                    return auth::signInWithOpenId(issuer, clientId, o);
                },
                done);
        } else if (provider == "FB" && !text(p, "authorize_url").empty()) {
            auth::OAuthEndpoints e;
            e.authorize = text(p, "authorize_url");
            e.token = text(p, "token_url");
            e.clientId = text(p, "client_id");
            e.scope = "public_profile user_location email";
            // The worker is part of State, so a shared pointer in a callback given to it could
            // form a cycle that keeps State alive for good.
            std::weak_ptr<State> weak = state;
            started = state->worker.start(
                [o, e](std::shared_ptr<std::atomic<bool>> stop) mutable {
                    o.stop = std::move(stop);
                    return auth::signInWithOAuth(e, o);
                },
                [weak, done](const auth::BrowserSignIn& r) {
                    // Stored before done runs, so done can query the profile at once. If State is
                    // already gone the token is dropped, but done is still called.
                    if (auto st = weak.lock()) st->socialToken = r.accessToken;
                    done(r);
                });
        } else {
            // Also reached for a known provider while loadOffered() has not yet succeeded, since
            // its settings are then empty.
            return fail("the server offers no \"" + provider + "\" sign-in");
        }
        if (!started) fail("a sign-in is already under way");
    };

    s->graphQuery = [state](const std::string& query, AuthServices::Reply reply) {
        GameWeb* web = GameWeb::Instance();
        // The address comes from the server's provider settings, so a query made before they are
        // loaded fails at once through reply.
        const std::string graph = text(state->providers.value("FB", json()), "graph_url");
        if (!web || graph.empty()) return noWebClient(reply);
        web->GetWithToken(graph + encodedQuery(query), state->socialToken, std::move(reply));
    };
    s->graphPicture = [state, pictureReply](AuthServices::PictureReply reply) {
        GameWeb* web = GameWeb::Instance();
        const std::string graph = text(state->providers.value("FB", json()), "graph_url");
        if (!web || graph.empty())
            return reply(true, false, std::string("the web client is not running"), {});
        web->GetTextureWithToken(graph + "me/picture", state->socialToken,
                                 pictureReply(std::move(reply)));
    };

    s->poll = [state] { state->worker.poll(); };
    s->cancelSignIn = [state] { state->worker.cancel(); };
    s->log = [](const std::string& line) { engine::logDebug(line); };
    return s;
}

}  // namespace domino
