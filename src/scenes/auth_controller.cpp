/*
 * Runs the sign-in scene: shows the player's card, obtains an identity by guest, Google or
 * Facebook button, registers it with the server and loads the "Table" scene. awake binds the
 * services, profile and scene objects; start then either registers a saved non-guest sign-in
 * straight away or shows the buttons. Sign-in handlers write into the shared ClientConfig held by
 * DasController, and corvalixRegister later reads it from there to build the request. busy_ admits
 * one sign-in at a time, while browserOpen_ tells a browser answer that is still wanted from one
 * called off. Server answers arrive through callbacks that are dropped once the controller is
 * gone.
 */
#include "scenes/auth_controller.h"

#include <nlohmann/json.hpp>

#include "net/game_web_behaviour.h"
#include "net/wire/web_records.h"
#include "net/wire/wire_json.h"
#include "platform/engine/engine.h"
#include "platform/engine/picture.h"
#include "platform/engine/ui.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"

namespace domino {

namespace {

using nlohmann::json;

// A function-local static is built on first use, so setServices works however early it is called.
// It returns a reference so that the setter can replace the pointer; until then it is null.
std::shared_ptr<AuthServices>& sharedServices() {
    static std::shared_ptr<AuthServices> services;
    return services;
}

std::string& buildId() {
    static std::string id = "00000";
    return id;
}

// Erases every occurrence, searching again from the start after each one, so "HTTP/1.1 404 Not
// Found" becomes "404 Not Found". Text without the prefix comes back unchanged.
std::string withoutHttpPrefix(std::string text) {
    const std::string drop = "HTTP/1.1 ";
    for (auto at = text.find(drop); at != std::string::npos; at = text.find(drop))
        text.erase(at, drop.size());
    return text;
}

// Null and empty count alike as not set, which lets callers dereference the value right after a
// true result.
bool isSet(const NullableString& s) {
    return s && !s->empty();
}

}  // namespace

// A controller copies the services in awake, so a change made here reaches only controllers that
// awake afterwards.
void AuthController::setServices(std::shared_ptr<AuthServices> services) {
    sharedServices() = std::move(services);
}

void AuthController::setBuildId(std::string id) {
    buildId() = std::move(id);
}

// Dereferences holder_ without a check, so it must not be called before awake has set it. The
// reference is to the shared profile itself: writes are seen by all its users at once, but are
// stored only by save().
ClientConfig& AuthController::das() {
    return holder_->das;
}

void AuthController::diagnostic(const std::string& line) const {
    if (debug && services_ && services_->log) services_->log(line);
}

void AuthController::save() {
    if (holder_) holder_->saveProfile();
}

namespace {

// The services as this behaviour sees them: every callback does nothing
// once `alive` says the behaviour is gone (the scene changed first).
std::shared_ptr<AuthServices> guardedServices(const std::shared_ptr<AuthServices>& raw,
                                              std::weak_ptr<bool> alive) {
    if (!raw) return nullptr;
    // Starts from a full copy, so members that take no callback, such as poll, log and offered,
    // carry over as they are. offered is therefore a snapshot of the moment of copying.
    auto g = std::make_shared<AuthServices>(*raw);
    // Wraps a callback so that the flag is looked up when the answer arrives, not when the request
    // is sent. The handlers below capture a plain `this`, and this test is what keeps them from
    // running on a destroyed controller. The lock keeps the flag alive during the call, not the
    // controller.
    auto guard = [alive](auto callback) {
        return [alive, callback](auto&&... args) {
            if (auto a = alive.lock(); a && *a) callback(std::forward<decltype(args)>(args)...);
        };
    };
    // Each wrapper is installed only where the raw function exists, so an absent service stays
    // empty and the callers' own tests for it still work. The lambdas hold `raw` by shared
    // pointer, which keeps the original services alive as long as this copy.
    if (raw->registerPlayer)
        g->registerPlayer = [raw, guard](const corvalixReg& record, AuthServices::Reply r) {
            raw->registerPlayer(record, guard(r));
        };
    if (raw->post)
        g->post = [raw, guard](const std::string& url, const std::string& body,
                               AuthServices::Reply r) { raw->post(url, body, guard(r)); };
    if (raw->getPicture)
        g->getPicture = [raw, guard](const std::string& url, AuthServices::PictureReply r) {
            raw->getPicture(url, guard(r));
        };
    if (raw->browserSignIn)
        g->browserSignIn = [raw, guard](const std::string& provider,
                                        std::function<void(const auth::BrowserSignIn&)> done) {
            raw->browserSignIn(provider, guard(done));
        };
    if (raw->graphQuery)
        g->graphQuery = [raw, guard](const std::string& query, AuthServices::Reply r) {
            raw->graphQuery(query, guard(r));
        };
    if (raw->cancelSignIn) g->cancelSignIn = raw->cancelSignIn;
    if (raw->loadOffered)
        g->loadOffered = [raw, guard](std::function<void(std::set<std::string>)> done) {
            raw->loadOffered(guard(done));
        };
    if (raw->graphPicture)
        g->graphPicture = [raw, guard](AuthServices::PictureReply r) {
            raw->graphPicture(guard(r));
        };
    return g;
}

}  // namespace

// Must run before start, which uses holder_ and services_ directly. Scene objects that are not
// found leave their pointers unset, and the methods that use them test for that.
void AuthController::awake() {
    services_ = guardedServices(sharedServices(), alive_);
    holder_ = &DasController::ensureInstance();
    const ClientConfig& c = holder_->das;
    uri = c.proto.value_or("http://") + c.host.value_or("127.0.0.1") + ":" + c.port.value_or("80") +
          "/";
    auto& e = engine();
    if (auto* o = e.find("/Canvas/Empty0/Avatar/NameText"))
        nameText_ = o->getComponent<engine::Text>();
    avatar_ = e.find("/Canvas/Empty0/Avatar");
    if (auto* o = e.find("/Canvas/Empty0/Avatar/Picture"))
        picture_ = o->getComponent<engine::Image>();
    if (auto* o = e.find("/Canvas/Empty0/Avatar/Flag")) flag_ = o->getComponent<engine::Image>();
    buttons_ = e.find("/Canvas/Empty1/Buttons");
    auto buttonAt = [&](const char* path) {
        auto* o = e.find(path);
        return o ? o->getComponent<engine::Button>() : nullptr;
    };
    fbButton_ = buttonAt("/Canvas/Empty1/Buttons/FacebookButton");
    goButton_ = buttonAt("/Canvas/Empty1/Buttons/GoogleButton");
    anButton_ = buttonAt("/Canvas/Empty1/Buttons/AnonimousButton");
    if (auto* o = e.find("/Canvas/ErrorMessage/Text")) errorText_ = o->getComponent<engine::Text>();

    auto& lang = LangController::Instance();
    // The dictionary has to be loaded before the labels are translated below; without a saved
    // language the one already current is used.
    if (isSet(c.language)) lang.LoadCurrentDictionary(*c.language);
    const std::pair<const char*, const char*> labels[] = {
        {"/Canvas/Empty1/Buttons/FacebookButton/Text", "FBguest_register"},
        {"/Canvas/Empty1/Buttons/GoogleButton/Text", "GOguest_register"},
        {"/Canvas/Empty1/Buttons/AnonimousButton/Text", "ANguest_register"}};
    for (auto [path, key] : labels)
        if (auto* o = e.find(path))
            if (auto* t = o->getComponent<engine::Text>()) t->text = lang.Translate(key);
    // Hidden until start has decided whether the player needs to choose at all.
    setButtons(false);
}

void AuthController::start() {
    showName();
    // Only a null picture is replaced by the default avatar. This comes before showPicture, which
    // draws from local_picture, and the same data is what uploadAvatarTexture may send later.
    if (!holder_->das.local_picture) {
        if (holder_->loadDefaultAvatar)
            holder_->das.local_picture = ClientConfig::textureEncode(holder_->loadDefaultAvatar());
    }
    showPicture();
    showFlag();

    const NullableString& auth = das().auth_type;
    // A saved "GO" or "FB" sign-in goes straight to registration with the buttons hidden. A saved
    // guest ("AN") is treated like a new player and gets the choice again.
    if (isSet(auth) && *auth != "AN") {
        startRoutine(ShowAvatar());
        setButtons(false);
        startRoutine(corvalixRegister());
    } else {
        wireButtons();
        // The buttons first follow the copied list, so they are usable at once, and are adjusted
        // again when loadOffered answers.
        if (services_) offered_ = services_->offered;
        applyOffered();
        setButtons(true);
        if (services_ && services_->loadOffered)
            services_->loadOffered([this](std::set<std::string> offered) {
                offered_ = std::move(offered);
                applyOffered();
            });
    }
    const std::string& id = buildId();
    // Shows the version and the last five characters of the build id: version "2.1" with id
    // "1234567" gives "2.1-34567". An id of five characters or fewer is shown whole.
    setErrorLine(das().version.value_or("") + "-" +
                 (id.size() > 5 ? id.substr(id.size() - 5) : id));
}

void AuthController::update() {
    if (services_ && services_->poll) services_->poll();
}

// Adds listeners, so it is to be called once per controller; a second call would make each press
// act twice. The provider listeners look in offered_ at the time of the press, which is why a list
// arriving later needs no new wiring.
void AuthController::wireButtons() {
    if (fbButton_)
        fbButton_->onClick.addListener([this] {
            if (offered_.count("FB")) FBLogin();
        });
    if (goButton_)
        goButton_->onClick.addListener([this] {
            if (offered_.count("GO")) GOLogin();
        });
    if (anButton_) anButton_->onClick.addListener([this] { ANLogin(); });
}

// A provider the server does not offer keeps its button, dimmed, not
// pressable, with a line under it saying why; one offered is bright.
void AuthController::applyOffered() {
    for (auto [button, provider] : {std::pair{fbButton_, "FB"}, std::pair{goButton_, "GO"}}) {
        if (!button) continue;
        const bool usable = offered_.count(provider) > 0;
        button->interactable = usable;
        if (auto* image = button->gameObject().getComponent<engine::Image>())
            image->color.a = usable ? 1.0f : 0.35f;
        if (auto* note = button->gameObject().find("Note"))
            if (auto* text = note->getComponent<engine::Text>())
                text->text =
                    usable ? "" : LangController::Instance().Translate("signin_not_offered");
    }
    if (anButton_) anButton_->interactable = true;
}

void AuthController::showName() {
    if (nameText_) nameText_->text = das().player.value_or("");
}

void AuthController::showFlag() {
    if (!flag_) return;
    const std::string code = isSet(das().country) ? *das().country : "_unknown";
    // setSprite reports whether the path gave a picture: "MX" tries "Images/fl/MX", and a code
    // without one falls back to the unknown flag.
    if (!flag_->setSprite("Images/fl/" + code)) flag_->setSprite("Images/fl/_unknown");
}

void AuthController::showPicture() {
    if (!picture_ || !isSet(das().local_picture)) return;
    try {
        Image decoded = ClientConfig::textureDecode(*das().local_picture);
        // A decoded image of zero width is treated like a failed decode and leaves the card's
        // picture as it is.
        if (decoded.width > 0)
            picture_->setPicture(
                std::make_shared<engine::Picture>(engine::Picture::fromImage(decoded)));
    } catch (const std::exception&) {
        // a picture that does not decode leaves the card's own
    }
}

void AuthController::setButtons(bool shown) {
    if (buttons_) buttons_->setActive(shown);
}

std::string AuthController::landingText() {
    return LangController::Instance().Translate("signin_close_window");
}

bool AuthController::buttonsShown() const {
    return buttons_ && buttons_->activeSelf();
}

void AuthController::setErrorLine(const std::string& text) {
    if (errorText_) errorText_->text = text;
}

std::string AuthController::errorLine() const {
    return errorText_ ? errorText_->text : "";
}

void AuthController::ANLogin() {
    // A player who gave up in the browser may still play as a guest: the
    // sign-in waiting there is called off and its late answer dropped.
    if (browserOpen_) {
        // Clearing browserOpen_ makes the callbacks in GOLogin and FBLogin return early, so a late
        // answer cannot overwrite the guest identity. busy_ must be released too, or the test just
        // below would refuse the guest.
        browserOpen_ = false;
        busy_ = false;
        if (services_ && services_->cancelSignIn) services_->cancelSignIn();
    }
    if (busy_) return;
    busy_ = true;
    das().auth_type = "AN";
    // A guest has no provider id, so the stored name serves as the external id in the
    // registration.
    das().externalId = das().name;
    // GoToLobby reads this flag and skips its waits for a guest.
    holder_->Guest = true;
    startRoutine(corvalixRegister());
    setButtons(false);
}

void AuthController::GOLogin() {
    if (busy_ || !services_ || !services_->browserSignIn) return;
    busy_ = true;
    // Set before the request, since the callback ignores an answer that finds it false.
    browserOpen_ = true;
    services_->browserSignIn("GO", [this](const auth::BrowserSignIn& r) {
        if (!browserOpen_) return;  // called off by the guest button
        browserOpen_ = false;
        if (r.outcome != auth::BrowserSignIn::Outcome::SignedIn) {
            diagnostic(r.outcome == auth::BrowserSignIn::Outcome::Cancelled
                           ? "Canceled"
                           : "Got Error: " + r.error);
            busy_ = false;
            return;
        }
        HandleGOAuth(auth::googleProfileResponse(r));
    });
}

void AuthController::HandleGOAuth(const std::string& profileJson) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object,
    // so bad input ends in the branch below instead of a throw.
    auto p = json::parse(profileJson, nullptr, false);
    if (!p.is_object()) {
        busy_ = false;
        return;
    }
    // A missing key or a value that is not a string becomes null, so one odd field does not stop
    // the sign-in.
    auto text = [&](const char* k) -> NullableString {
        return p.contains(k) && p[k].is_string() ? NullableString(p[k].get<std::string>())
                                                 : NullableString();
    };
    holder_->Guest = false;
    das().auth_type = "GO";
    das().AuthToken = text("auth");
    das().externalId = text("AT");
    das().name = text("kV");
    das().player = das().name;
    // Built from ddupit, for example "img/spool/p7.jpg" for "p7". corvalixRegister rebuilds it
    // when the server answers with a different ddupit.
    das().remote_picture = "img/spool/" + das().ddupit.value_or("") + ".jpg";
    save();
    showName();
    const NullableString pictureAt = text("ZJ");
    if (!isSet(pictureAt) || !services_ || !services_->getPicture) {
        busy_ = false;
        return;
    }
    services_->getPicture(*pictureAt, [this](bool net, bool http, const NullableString& error,
                                             std::optional<Image> picture) {
        if (net || http || !picture) {
            // no registration: the buttons stay and can be used again
            diagnostic("picture: " + error.value_or("none"));
            busy_ = false;
            return;
        }
        // local_picture must be filled before showPicture, which decodes it from there.
        das().local_picture = ClientConfig::textureEncode(*picture);
        showPicture();
        das().remote_picture = "img/spool/" + das().ddupit.value_or("") + ".jpg";
        save();
        afterSignIn();
    });
}

void AuthController::FBLogin() {
    if (busy_ || !services_ || !services_->browserSignIn) return;
    busy_ = true;
    browserOpen_ = true;
    services_->browserSignIn("FB", [this](const auth::BrowserSignIn& r) {
        if (!browserOpen_) return;  // called off by the guest button
        browserOpen_ = false;
        HandleFBAuth(r);
    });
}

// First step of a chain: identity here, then fbName, fbLocation and the picture, ending in
// afterSignIn. Only a sign-in that did not succeed stops it; a later query that brings nothing
// usable just leaves the old value in place.
void AuthController::HandleFBAuth(const auth::BrowserSignIn& r) {
    if (r.outcome != auth::BrowserSignIn::Outcome::SignedIn) {
        diagnostic(r.outcome == auth::BrowserSignIn::Outcome::Cancelled ? "User cancelled login"
                                                                        : "Null Response");
        busy_ = false;
        return;
    }
    if (das().auth_type != "FB") {
        holder_->Guest = false;
        // The token is stored as JSON text, so "abc" becomes {"IdToken":"abc"}. If the answer has
        // no string "id", the previous externalId is kept.
        das().AuthToken = json{{"IdToken", r.accessToken}}.dump();
        das().externalId =
            r.userinfo.is_object() && r.userinfo.contains("id") && r.userinfo["id"].is_string()
                ? NullableString(r.userinfo["id"].get<std::string>())
                : das().externalId;
        das().auth_type = "FB";
        save();
    }
    if (!services_->graphQuery) {
        afterSignIn();
        return;
    }
    services_->graphQuery("me?fields=name", [this](bool, bool, const NullableString&,
                                                   const NullableString& data) { fbName(data); });
}

void AuthController::fbName(const NullableString& data) {
    // Null data is parsed as empty text, which yields no object, so a failed query skips the
    // update and the chain goes on.
    auto j = json::parse(data.value_or(""), nullptr, false);
    if (j.is_object() && j.contains("name") && j["name"].is_string()) {
        das().name = j["name"].get<std::string>();
        das().player = das().name;
        save();
        showName();
    }
    services_->graphQuery("me?fields=location{location{country, country_code}}",
                          [this](bool, bool, const NullableString&, const NullableString& data) {
                              fbLocation(data);
                          });
}

void AuthController::fbLocation(const NullableString& data) {
    auto j = json::parse(data.value_or(""), nullptr, false);
    // Each level is checked before it is indexed, because indexing a JSON value of the wrong type
    // throws. The accepted shape is {"location":{"location":{"country_code":"MX"}}}, which sets
    // the country to "MX" and redraws the flag.
    if (j.is_object() && j.contains("location") && j["location"].is_object() &&
        j["location"].contains("location") && j["location"]["location"].is_object() &&
        j["location"]["location"].contains("country_code") &&
        j["location"]["location"]["country_code"].is_string()) {
        das().country = j["location"]["location"]["country_code"].get<std::string>();
        save();
        showFlag();
    }
    // Shared by both branches below, so that afterSignIn is reached with a picture, without one,
    // and when no picture service exists.
    auto done = [this](bool, bool, const NullableString&, std::optional<Image> picture) {
        if (picture) {
            das().local_picture = ClientConfig::textureEncode(*picture);
            showPicture();
            save();
        }
        afterSignIn();
    };
    if (services_->graphPicture)
        services_->graphPicture(done);
    else
        done(false, false, {}, std::nullopt);
}

void AuthController::afterSignIn() {
    startRoutine(ShowAvatar());
    setButtons(false);
    startRoutine(corvalixRegister());
}

// The config is held by reference and read after the wait, so the request carries the values as
// they are then, not as they were when the routine was started.
engine::Routine AuthController::corvalixRegister() {
    co_await engine::wait(1.0);
    const ClientConfig& c = das();
    corvalixReg reg;
    reg.auth_type = c.auth_type;
    reg.external_id = c.externalId;
    reg.player = c.player;
    reg.name = c.name;
    reg.country = c.country;
    reg.AuthToken = c.AuthToken;
    reg.version = c.version;
    reg.device = c.device;
    // An existing ddupit goes along only with a set auth_type; otherwise the field keeps its
    // default.
    if (isSet(c.auth_type) && isSet(c.ddupit)) reg.ddupit = c.ddupit;
    if (!services_ || !services_->registerPlayer) {
        // No server is configured: solo play needs none, so the player goes
        // on to the table without an error in their face.
        diagnostic("no server configured: not registering");
        startRoutine(GoToLobby());
        co_return;
    }
    services_->registerPlayer(
        reg, [this](bool net, bool http, const NullableString& error, const NullableString& data) {
            // A transport error, an HTTP error or an empty reply only changes the error line. The
            // player still goes on to the lobby at the end of this callback.
            if (net || http || !isSet(data)) {
                setErrorLine(withoutHttpPrefix(error.value_or("")));
            } else {
                Wanato reply;
                auto parsed = parseObject(*data);
                if (parsed.value && fromWire(*parsed.value, reply)) {
                    // A ddupit unlike the stored one means the server has no picture under it yet
                    // as far as this client knows, so an upload is marked. With null stored and
                    // "p7" in the reply, the upload follows; when "p7" is already stored, needPic
                    // decides.
                    if (reply.ddupit != das().ddupit) {
                        uploadMarked_ = true;
                        das().ddupit = reply.ddupit;
                        das().csrf = reply.wanato;
                        das().remote_picture = "img/spool/" + das().ddupit.value_or("") + ".jpg";
                    } else {
                        das().csrf = reply.wanato;
                        uploadMarked_ = reply.needPic;
                    }
                    save();
                    das().needUpdate = reply.needUpdate;
                    holder_->GuestsMayPlay = reply.may_play;
                    das().ads_enabled = reply.ads_enabled;
                } else {
                    setErrorLine("the server's reply could not be read");
                }
            }
            // Runs after the reply has been stored, because the upload sends the new ddupit, the
            // csrf value as its ticket and the rebuilt picture path.
            if (uploadMarked_) uploadAvatarTexture();
            startRoutine(GoToLobby());
        });
}

void AuthController::uploadAvatarTexture() {
    // Cleared before anything is sent, so one mark leads to at most one upload. The result is not
    // waited for, and a failure goes only to the diagnostic log.
    uploadMarked_ = false;
    playerImageData img;
    img.ddupit = das().ddupit;
    img.ticket = das().csrf;
    img.picture = das().remote_picture;
    img.data = das().local_picture;
    if (!services_->post) return;
    services_->post(
        uri + "pPicture", toWire(img).dump(),
        [this](bool net, bool http, const NullableString& error, const NullableString&) {
            if (net || http) diagnostic("upAvatar error: " + error.value_or(""));
        });
}

engine::Routine AuthController::GoToLobby() {
    // A signed-in player sees the card for three more seconds in total (1.0 + 2.0) before the
    // scene changes; a guest goes to the table at once.
    if (!holder_->Guest) {
        co_await engine::wait(1.0);
        startRoutine(HideAvatar());
        co_await engine::wait(2.0);
    }
    engine().loadScene("Table");
}

// Runs beside corvalixRegister, neither waiting for the other. A missing avatar object or Animator
// just means no animation.
engine::Routine AuthController::ShowAvatar() {
    co_await engine::wait(2.0);
    if (auto* a = avatar_ ? avatar_->getComponent<engine::Animator>() : nullptr)
        a->setBool("open", true);
}

engine::Routine AuthController::HideAvatar() {
    co_await engine::wait(2.0);
    if (auto* a = avatar_ ? avatar_->getComponent<engine::Animator>() : nullptr)
        a->setBool("open", false);
}

void registerAuthBehaviours() {
    engine::registerComponentType<AuthController>("AuthController");
    registerWebBehaviours();  // the scene's "GameWeb" makes the web client
}

}  // namespace domino
