#pragma once
// The Entrance scene's services against the real world: the web API through
// the process's GameWeb (registration with the device credential of the
// credential store, "pPicture", pictures, `GET /signin`), the browser
// sign-in on a SignInWorker, and the social network's profile queries with
// the access token of its sign-in (kept in memory only).
#include <chrono>
#include <memory>

#include "net/auth/browser_sign_in.h"
#include "scenes/auth_controller.h"

namespace domino {

struct WebAuthOptions {
    auth::OpenBrowser browser = auth::openSystemBrowser;  // tests play the browser
    std::chrono::seconds timeout{180};                    // for the player to finish in the browser
};

// Every request goes through GameWeb::Instance() at the moment it is made
// (the scene's "GameWeb" object makes it); with none, a request fails at
// once as a network error.
std::shared_ptr<AuthServices> makeWebAuthServices(WebAuthOptions options = {});

}  // namespace domino
