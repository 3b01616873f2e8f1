#pragma once
// AuthController: the "Entrance" scene's behaviour. It shows the profile's
// name, picture and flag, signs a player who signed in before in again by
// itself, or offers the three ways in (the social network "FB", the OpenID
// provider "GO", a guest "AN"); then registers with the web API ("wanato"),
// uploads the avatar when the server wants it, and loads "Table".
//
// What reaches outside (the web API, the browser sign-in, the social
// network's profile queries) goes through AuthServices, so the scene runs
// the same against the real services and against a test's. Everything runs
// on the main loop; the services call back there.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "net/auth/browser_sign_in.h"
#include "net/wire/web_records.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/image.h"
#include "platform/nullable.h"
#include "profile/client_config.h"

namespace domino {

class DasController;
namespace engine {
class GameObject;
class Text;
class Image;
class Button;
}  // namespace engine

struct AuthServices {
    // A web request's end: network-error flag, HTTP-error flag, the error
    // text, the reply's text.
    using Reply = std::function<void(bool isNetworkError, bool isHttpError,
                                     const NullableString& error, const NullableString& data)>;
    using PictureReply =
        std::function<void(bool isNetworkError, bool isHttpError, const NullableString& error,
                           std::optional<Image> picture)>;
    // The registration ("wanato") of `record`: the service adds the device
    // credential it keeps for the record's identity, keeps the one a new
    // identity's reply brings (never in the profile), and answers with the
    // reply's text (GameWeb::Register does all this).
    std::function<void(const corvalixReg& record, Reply)> registerPlayer;
    // POST of JSON text to an address of the web API ("pPicture").
    std::function<void(const std::string& url, const std::string& json, Reply)> post;
    // GET of a picture anywhere.
    std::function<void(const std::string& url, PictureReply)> getPicture;
    // The browser sign-in of "GO" or "FB", away from the main loop.
    std::function<void(const std::string& provider,
                       std::function<void(const auth::BrowserSignIn&)>)>
        browserSignIn;
    // Calls off the browser sign-in under way (its answer still comes, as
    // cancelled, and is dropped).
    std::function<void()> cancelSignIn;
    // The social network's profile queries with the signed-in token:
    // "me?fields=name", "me?fields=location{location{country, country_code}}".
    std::function<void(const std::string& query, Reply)> graphQuery;
    std::function<void(PictureReply)> graphPicture;  // "/me/picture"
    // The providers the server offers ("FB", "GO"), as known when the scene
    // starts; `loadOffered`, when set, asks the server and answers with them.
    std::set<std::string> offered;
    std::function<void(std::function<void(std::set<std::string>)>)> loadOffered;
    // Called every frame on the main loop (hands a finished browser sign-in over).
    std::function<void()> poll;
    // Diagnostic lines (only when `debug`); never given a token or ticket.
    std::function<void(const std::string&)> log;
};

class AuthController : public engine::Behaviour {
  public:
    // The services of every AuthController made from now on.
    static void setServices(std::shared_ptr<AuthServices> services);
    // The build's identifier; the error line shows its last five characters.
    static void setBuildId(std::string id);

    std::string uri;  // the web API's base address, with its "/"
    bool debug = false;

    AuthController() = default;
    ~AuthController() override { *alive_ = false; }
    AuthController(const AuthController&) = delete;
    AuthController& operator=(const AuthController&) = delete;

    void awake() override;
    void start() override;
    void update() override;
    std::string_view typeName() const override { return "AuthController"; }

    // The three buttons' actions.
    void FBLogin();
    void GOLogin();
    void ANLogin();
    void HandleFBAuth(const auth::BrowserSignIn& result);
    void HandleGOAuth(const std::string& profileJson);

    engine::Routine corvalixRegister();
    engine::Routine GoToLobby();
    engine::Routine ShowAvatar();
    engine::Routine HideAvatar();
    void uploadAvatarTexture();

    // The page the browser lands on after a sign-in, in the player's language.
    static std::string landingText();

    // What the scene shows, for tests and the window.
    bool buttonsShown() const;
    std::string errorLine() const;

  private:
    ClientConfig& das();
    void showName();
    void showFlag();
    void showPicture();
    void setButtons(bool shown);
    void wireButtons();
    void applyOffered();
    void setErrorLine(const std::string& text);
    void diagnostic(const std::string& line) const;
    void save();
    void afterSignIn();
    void fbName(const NullableString& data);
    void fbLocation(const NullableString& data);

    // False once the behaviour is gone: late answers of the services are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<AuthServices> services_;
    DasController* holder_ = nullptr;
    engine::Text* nameText_ = nullptr;
    engine::Image* picture_ = nullptr;
    engine::Image* flag_ = nullptr;
    engine::GameObject* avatar_ = nullptr;
    engine::GameObject* buttons_ = nullptr;
    engine::Button* fbButton_ = nullptr;
    engine::Button* goButton_ = nullptr;
    engine::Button* anButton_ = nullptr;
    engine::Text* errorText_ = nullptr;
    bool uploadMarked_ = false;
    bool busy_ = false;         // a sign-in is under way: the buttons wait
    bool browserOpen_ = false;  // waiting for the browser sign-in's answer
    std::set<std::string> offered_;
};

// Registers "AuthController" with the engine's component registry.
void registerAuthBehaviours();

}  // namespace domino
