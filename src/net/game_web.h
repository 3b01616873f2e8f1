#pragma once
// GameWeb: the client's one HTTP(S) client for the web API. It registers the
// player ("wanato"), loads the board ("pBoard"), uploads the avatar and the
// final score's screenshot ("pPicture", "sPicture"), counts watched
// advertisements ("pAdCount") and downloads players' pictures.
//
// Threads: requests are queued from the main loop and run on one worker
// thread (libcurl's multi interface, every transfer at once). Each finished
// transfer becomes an event on a queue; the main loop's pollEvents() takes
// them in the order the transfers finished and runs their callbacks there,
// one at a time. No callback ever runs on the worker, and none runs after
// the GameWeb is destroyed: the destructor stops the worker and drops what
// has not been delivered. See docs/web-client.md.
//
// Security: "https://" verifies the server's chain and host name against
// the system's trust store plus the optional extra CA file of the server
// address (the same file the WebSocket trusts); a failed verification is a
// network error, never a fallback. Every transfer has a connect and a total
// timeout, and a reply larger than the cap is cut off as a network error.
// The device credential lives in the credential store only; neither it nor
// the session ticket is ever logged.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/wire/web_records.h"
#include "platform/engine/picture.h"
#include "platform/nullable.h"

namespace domino {

struct ClientConfig;
class CredentialStore;
namespace engine {
class Resources;
}

// What a transfer is allowed.
struct WebOptions {
    std::string extraCaFile;        // PEM file trusted beside the system's store; "" for none
    long connectTimeoutMs = 10000;  // to reach the server (TCP and TLS)
    long totalTimeoutMs = 30000;    // for the whole transfer
    std::size_t maxReplyBytes = std::size_t(16) << 20;
};

// The options for the configured server address (its CA file).
WebOptions configuredWebOptions();

// The end of every data request: the network-error flag (no HTTP answer:
// unreachable, refused, timed out, TLS refused, cut off), the HTTP-error
// flag (a status of 400 or above, whose text "HTTP <status>" and the
// server's error begin `error`), the error text (null on success) and the
// reply's text (the body also for an HTTP error; null when there is none).
using WebCallback = std::function<void(bool isNetworkError, bool isHttpError,
                                       const NullableString& error, const NullableString& data)>;
// The end of a picture request: as above, with the decoded picture (null
// unless both flags are false).
using PictureCallback =
    std::function<void(bool isNetworkError, bool isHttpError, const NullableString& error,
                       engine::PicturePtr picture)>;

// The outcome of a registration.
struct Registration {
    bool ok = false;
    // The notice to show on failure: "m16" when the server refused the
    // identity (HTTP 401), "m06" for any other failure; "" on success.
    std::string notice;
    NullableString error;  // the transfer's error text
    Wanato reply;          // the server's answer (on success)
};
using RegistrationCallback = std::function<void(const Registration&)>;

// Callbacks of an object that may go before its requests finish: wrap them
// with a guard it owns, and once the guard is destroyed (or reset) they do
// nothing. Main loop only.
class WebGuard {
  public:
    WebGuard() : alive_(std::make_shared<bool>(true)) {}
    ~WebGuard() { *alive_ = false; }
    WebGuard(const WebGuard&) = delete;
    WebGuard& operator=(const WebGuard&) = delete;
    // Drops every callback wrapped so far.
    void reset() {
        *alive_ = false;
        alive_ = std::make_shared<bool>(true);
    }
    template <typename F>
    auto wrap(F f) const {
        return [alive = alive_, f = std::move(f)](auto&&... args) {
            if (*alive) f(std::forward<decltype(args)>(args)...);
        };
    }

  private:
    std::shared_ptr<bool> alive_;
};

class GameWeb {
  public:
    explicit GameWeb(WebOptions options = configuredWebOptions());
    // Stops the worker (transfers under way are abandoned) and joins it; no
    // callback runs afterwards.
    ~GameWeb();
    GameWeb(const GameWeb&) = delete;
    GameWeb& operator=(const GameWeb&) = delete;

    // The process's GameWeb: the first one made that still lives (a second
    // one works but does not replace it). nullptr when there is none.
    static GameWeb* Instance();

    // --- requests --------------------------------------------------------------------
    // `endpoint` is the full address; `verb` "POST" (the payload is the JSON
    // body, "Content-Type: application/json"), "GET" (same header, no body)
    // or "LOCAL" (the payload is a file path; its text is the reply, or both
    // flags and "Could not find Data: " + path when it cannot be read). Any
    // other verb does nothing and the callback never runs. Returns at once.
    void LoadRemoteData(const std::string& endpoint, const std::string& verb,
                        const std::string& payload, WebCallback callback);
    // GET with "Accept: image/*", the reply decoded (JPEG or PNG). Bytes that
    // are no picture give both flags and an error text.
    void GetRemoteTexture(const std::string& pictureURI, PictureCallback callback);
    // GETs of a sign-in provider's API with "Authorization: Bearer <token>":
    // redirects are followed (at most 3, http and https only; libcurl does
    // not carry the header to another host). The token is never logged.
    void GetWithToken(const std::string& url, const std::string& token, WebCallback callback);
    void GetTextureWithToken(const std::string& url, const std::string& token,
                             PictureCallback callback);
    // Fetches the picture at the web address + `picturePath` (a player's
    // `picture`, "img/spool/<ddupit>.jpg") and registers it in `resources`
    // under `picturePath`, so the engine's pictures find it by that path;
    // then the callback (which may be empty). A path outside the host's
    // "img/" folder is refused (both flags). A player the board (pBoard)
    // lists without a picture is not asked for: the callback gets the HTTP
    // flag and "HTTP 404: the player has no picture". A missing picture is
    // no error: at most one debug line; any other failure logs a warning.
    // `resources` must outlive the request or the GameWeb.
    void LoadPlayerPicture(const ClientConfig& das, const std::string& picturePath,
                           engine::Resources& resources, PictureCallback callback = {});

    // Runs the callbacks of the transfers finished since the last call, in
    // the order they finished. The main loop calls it once per frame.
    void pollEvents();
    // Requests started and not yet delivered.
    std::size_t pending() const;

    // --- the session -----------------------------------------------------------------
    // Posts "wanato" with the registration built from `das` (registrationFor)
    // and the device credential kept in `store` for `das.ddupit`. On
    // success: `das.ddupit` and `das.csrf` take the reply's identifier and
    // ticket (the fresh ticket replaces the old), `needUpdate` and
    // `ads_enabled` are taken, a device credential in the reply is stored
    // (never in the profile), and mayPlay() follows the reply. The caller
    // saves the profile. An empty or unreadable reply is a failure ("m06").
    // `store` may be null (nothing kept or sent); it must outlive the request.
    void Register(ClientConfig& das, CredentialStore* store, RegistrationCallback callback);
    // The same with the profile's credential store
    // (corvalixConfigData::credentials()).
    void Register(ClientConfig& das, RegistrationCallback callback);
    // Whether the registered player may sit at tables (false for a guest
    // unless the server allows guests to play; false before registering).
    bool mayPlay() const { return mayPlay_; }
    // Whether a registration succeeded in this process.
    bool registered() const { return registered_; }

    // "pPicture" (the avatar) or "sPicture" (the final score's screenshot):
    // `jpegBase64` posted with `das.ddupit` and the session ticket.
    void SendPicture(const ClientConfig& das, const std::string& endpoint,
                     const std::string& jpegBase64, WebCallback callback);
    // "pAdCount": one advertisement of `type` shown by `network`, with the
    // session ticket.
    void SendAdCount(const ClientConfig& das, const std::string& type, const std::string& network,
                     WebCallback callback);

    // --- the board -------------------------------------------------------------------
    // The last board the server sent; empty while a load is on its way.
    pBoardData pBoard;
    // Empties pBoard, posts "pBoard" (boardRequestFor) and, when the reply
    // arrives and reads, makes it pBoard and calls `callback`. On a failure
    // pBoard stays empty and the callback is not called. Two loads in a row
    // each empty the board, each reply replaces it, each calls its own
    // callback.
    void LoadPBoardData(const ClientConfig& das, std::function<void()> callback);
    // The same with the table of an invitation link also on the board when
    // the server holds it (a private table shows only to its members and to
    // whoever holds its link); `done` runs in every case, false on a failure.
    void LoadPBoardFor(const ClientConfig& das, const std::string& tid,
                       std::function<void(bool)> done);
    // The entry of `ddupit` in pBoard's players; nullptr when absent.
    const playerData* findBoardPlayer(const NullableString& ddupit) const;

    // --- records ---------------------------------------------------------------------
    static corvalixReg registrationFor(const ClientConfig& das, const NullableString& credential);
    // Only ddupit, player, full_name, color, country and picture are filled.
    static playerProfileData boardRequestFor(const ClientConfig& das);
    // The credential store's key of the device credential for `ddupit` at
    // the server `das` names.
    static std::string credentialKey(const ClientConfig& das, const std::string& ddupit);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    bool mayPlay_ = false;
    bool registered_ = false;
};

}  // namespace domino
