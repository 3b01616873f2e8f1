// The sign-in scene end to end in the real window: the real services
// (GameWeb, the browser sign-in), a real dominod and the test identity
// provider on loopback; the test plays the browser.
#include <gtest/gtest.h>

#ifdef DOMINO_HAVE_WINDOW

#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "../server/oidc_provider.h"
#include "../support/dominod_process.h"
#include "../window/window_fixture.h"
#include "net/game_web.h"
#include "platform/data_dir.h"
#include "platform/engine/ui.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "profile/server_address.h"
#include "scenes/art/register_art.h"
#include "scenes/auth_controller.h"
#include "scenes/table_objects.h"
#include "scenes/web_auth_services.h"
#include "table/game_controller.h"
#include "ui/ui_controller.h"

namespace domino {
namespace {

using dominod::test::Dominod;
using dominod::test::followToRedirect;
using dominod::test::freshDir;
using dominod::test::OidcProvider;

// Gives the percent-decoded value of the first parameter with this name, or an empty string when
// the URL has no query or the query lacks the name. The name is matched together with its "=", so
// "state" does not match "state_id=5".
std::string queryParam(const std::string& url, const std::string& name) {
    const auto q = url.find('?');
    if (q == std::string::npos) return "";
    std::string rest = url.substr(q + 1);
    // In "a=1&b=2" the pairs start at 0 and 4; after the last one the position is 8, past the size
    // of 7, and the loop ends before substr could throw.
    for (std::size_t at = 0; at <= rest.size();) {
        auto end = rest.find('&', at);
        if (end == std::string::npos) end = rest.size();
        const std::string pair = rest.substr(at, end - at);
        if (pair.rfind(name + "=", 0) == 0) {
            int n = 0;
            // A length of 0 makes curl measure the text itself, and n receives the decoded length.
            // The buffer is curl's, so it is copied and then released with curl_free.
            char* s = curl_easy_unescape(nullptr, pair.c_str() + name.size() + 1, 0, &n);
            std::string out(s, n);
            curl_free(s);
            return out;
        }
        at = end + 1;
    }
    return "";
}

// The player's browser: follows the provider's redirects to the loopback
// address on a thread of its own and loads it there.
struct TestBrowser {
    std::mutex mutex;
    std::vector<std::string> opened;
    // The futures must be kept: one returned by std::async waits for its task when it is
    // destroyed, so dropping it would block the caller until the page had loaded.
    std::vector<std::future<void>> running;

    // The returned function holds a pointer to this object, which therefore has to outlive the
    // services it is given to. It only starts the work and returns true at once, so the engine's
    // frames can go on while the provider answers.
    auth::OpenBrowser seam() {
        return [this](const std::string& url) {
            std::lock_guard lock(mutex);
            opened.push_back(url);
            running.push_back(std::async(std::launch::async, [url] {
                const std::string landed = followToRedirect(url, queryParam(url, "redirect_uri"));
                if (landed.empty()) return;
                CURL* c = curl_easy_init();
                curl_easy_setopt(c, CURLOPT_URL, landed.c_str());
                // Without a write callback curl would print the page to stdout. Returning the full
                // byte count marks the data as taken; a smaller count would abort the transfer.
                curl_easy_setopt(
                    c, CURLOPT_WRITEFUNCTION,
                    +[](char*, size_t s, size_t n, void*) { return s * n; });
                curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
                curl_easy_perform(c);
                curl_easy_cleanup(c);
            }));
            return true;
        };
    }
    ~TestBrowser() {
        for (auto& r : running) r.wait();
    }
};

// Merges stderr into the returned text, so a check that something is not printed covers the error
// output too. The result is empty when popen fails, and the exit status is not reported.
std::string runCommand(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    pclose(p);
    return out;
}

class EntranceEndToEnd : public ::testing::Test {
  protected:
    // The order follows from the addresses: the provider's issuer goes into the server's
    // arguments, and the server's port into the client's address override. All of it has to stand
    // before startClient loads the scene.
    void SetUp() override {
        dir = freshDir();
        provider = std::make_unique<OidcProvider>(dir / "provider");
        const std::string issuer = provider->issuer();
        std::filesystem::create_directories(dir / "server");
        server = std::make_unique<Dominod>(
            dir / "server",
            std::vector<std::string>{
                "--oidc-issuer", issuer, "--oidc-client-id", "domino-test", "--social-graph-url",
                issuer + "/graph/", "--social-client-id", "domino-social", "--social-authorize-url",
                issuer + "/social/authorize", "--social-token-url", issuer + "/social/token"});
        clientDir = dir / "client";
        std::filesystem::create_directories(clientDir);
        setDataDirOverride(clientDir);
        setServerAddressOverride("host", "127.0.0.1");
        setServerAddressOverride("proto", "http://");
        setServerAddressOverride("port", std::to_string(server->httpPort()));
        WebAuthOptions o;
        o.browser = browser.seam();
        o.timeout = std::chrono::seconds(20);
        AuthController::setServices(makeWebAuthServices(o));
        AuthController::setBuildId("build-0123456789abc");
    }
    // The window goes first, while the services and overrides its scene was using are still in
    // place. The rest is static state that would otherwise carry over into the next test,
    // including a pointer to this fixture's browser.
    void TearDown() override {
        window.reset();
        AuthController::setServices(nullptr);
        clearServerAddressOverrides();
        setDataDirOverride({});
    }

    // A client started as `domino` starts: the window, the game's pieces,
    // the sign-in scene.
    bool startClient() {
        // Assigning the new window alone would destroy the old one only after the new one was
        // built, so on a restart two engines would exist for a moment.
        window.reset();
        window = std::make_unique<testing::WindowedEngine>();
        if (!window->ok()) return false;
        auto& e = *window->engine;
        art::registerArt(e.resources());
        art::registerSounds(e.resources());
        registerTableTemplates(e.resources());
        registerTableBehaviours();
        registerInterfaceBehaviours();
        registerProfileBehaviours();
        registerAuthBehaviours();
        return e.loadScene("Entrance");
    }
    engine::Engine& engine() { return *window->engine; }
    // Looked up again on every call, so no pointer is kept across a scene change or a restart. It
    // is null when the scene has no controller, which is why conditions test auth() before using
    // it.
    AuthController* auth() {
        auto found = engine().findObjectsOfType<AuthController>();
        return found.empty() ? nullptr : found.front();
    }
    engine::Button* button(const char* name) {
        auto* o = engine().find(std::string("/Canvas/Empty1/Buttons/") + name);
        return o ? o->getComponent<engine::Button>() : nullptr;
    }
    // Frames (1/30 s of game time each) until `done`, for at most `seconds`
    // of real time: the server and the provider answer in real time.
    template <class Done>
    bool runUntil(Done done, double seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            // Checked before the frame, so a condition that already holds costs no frame, and an
            // action inside it, such as a press, is not repeated once it has succeeded.
            if (done()) return true;
            engine().runFrame();
            // Leaves the server and the provider time to run. With at least 2 ms a pass, 30
            // seconds allow at most 15000 frames, or 500 seconds of game time.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // Asks for the capture before running the frame that supplies it, so each call also advances
    // the game by one frame. A failed assertion here ends only this helper, not the test.
    void screenshot(const std::string& name) {
        window->backend->captureNextFrame();
        engine().runFrame();
        const auto& shot = window->backend->capturedFrame();
        ASSERT_TRUE(shot);
        auto png = shot->encodePng();
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    std::string nameShown() {
        auto* o = engine().find("/Canvas/Empty0/Avatar/NameText");
        auto* t = o ? o->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "";
    }
    bool avatarOpen() {
        auto* o = engine().find("/Canvas/Empty0/Avatar");
        auto* a = o ? o->getComponent<engine::Animator>() : nullptr;
        return a && a->getBool("open");
    }

    std::filesystem::path dir, clientDir;
    TestBrowser browser;
    std::unique_ptr<OidcProvider> provider;
    std::unique_ptr<Dominod> server;
    std::unique_ptr<testing::WindowedEngine> window;
};

TEST_F(EntranceEndToEnd, OpenIdSignInRegistersAndTheNextStartSignsInByItself) {
    if (!startClient()) GTEST_SKIP() << "no window can be opened: " << window->error;

    // A fresh profile: the three buttons, both providers offered by the server.
    ASSERT_TRUE(runUntil([&] {
        return auth() && auth()->buttonsShown() && button("GoogleButton")->interactable &&
               button("FacebookButton")->interactable;
    })) << server->log();
    ASSERT_TRUE(button("AnonimousButton")->interactable);
    EXPECT_EQ(DasController::Instance->das.auth_type.value_or(""), "");
    screenshot("entrance.png");

    ASSERT_TRUE(engine().press("/Canvas/Empty1/Buttons/GoogleButton"));
    ASSERT_TRUE(runUntil([&] { return avatarOpen(); })) << provider->log();
    EXPECT_EQ(nameShown(), "Tess Provider");
    EXPECT_FALSE(auth()->buttonsShown());
    engine().runFrames(30);  // the card has finished opening
    screenshot("entrance-signed-in.png");
    ASSERT_TRUE(runUntil([&] { return engine().sceneName() == "Table"; })) << server->log();

    // dominod verified the token and registered the player.
    const ClientConfig first = DasController::Instance->das;
    EXPECT_EQ(first.auth_type.value_or(""), "GO");
    EXPECT_EQ(first.externalId.value_or(""), "test-user-1");
    ASSERT_TRUE(first.ddupit && !first.ddupit->empty());
    ASSERT_TRUE(first.csrf && !first.csrf->empty());
    ASSERT_TRUE(GameWeb::Instance() && GameWeb::Instance()->registered());
    ASSERT_TRUE(first.local_picture && !first.local_picture->empty());
    // The provider's picture (a single pixel), not the default avatar.
    const Image picture = ClientConfig::textureDecode(*first.local_picture);
    ASSERT_EQ(picture.width, 1);
    // With exceptions turned off, text that is not JSON parses to a discarded value, for which
    // is_object() is false, so the assertion below fails and prints the text instead of the parser
    // throwing.
    const auto token = nlohmann::json::parse(first.AuthToken.value_or("{}"), nullptr, false);
    ASSERT_TRUE(token.is_object() && token["IdToken"].is_string()) << first.AuthToken.value_or("");
    const std::string idToken = token["IdToken"];

    // The token is in the credential store, never in the profile file.
    std::ifstream in(clientDir / "profile.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // An empty or absent file would let both searches below pass without proving anything.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(idToken), std::string::npos);
    EXPECT_EQ(bytes.find(idToken.substr(0, 40)), std::string::npos);

    // The next start signs in by itself: no buttons, the same player, a
    // fresh ticket.
    ASSERT_TRUE(startClient());
    bool buttonsSeen = false;
    ASSERT_TRUE(runUntil([&] {
        // Noted at each poll, because buttons that appeared only briefly would be gone by the time
        // the Table scene is reached.
        if (auth() && auth()->buttonsShown()) buttonsSeen = true;
        return engine().sceneName() == "Table";
    })) << server->log();
    EXPECT_FALSE(buttonsSeen);
    EXPECT_EQ(DasController::Instance->das.ddupit, first.ddupit);
    EXPECT_TRUE(DasController::Instance->das.csrf &&
                DasController::Instance->das.csrf != first.csrf);
    // The count covers both starts: one page for the button press, none for the second sign-in.
    EXPECT_EQ(browser.opened.size(), 1u);

    // "profile show" shows the player but never the token.
    window.reset();
    const std::string shown =
        runCommand(std::string("DOMINO_CREDENTIAL_STORE=file ") + DOMINO_BINARY_DIR +
                   "/apps/domino profile show --data-dir " + clientDir.string());
    // Finding the name proves that the command read the profile; without that, the missing token
    // below would mean nothing.
    EXPECT_NE(shown.find("Tess Provider"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(idToken.substr(0, 40)), std::string::npos) << shown;
}

TEST_F(EntranceEndToEnd, SocialSignInQueriesTheProfileAndRegisters) {
    if (!startClient()) GTEST_SKIP() << "no window can be opened: " << window->error;
    ASSERT_TRUE(runUntil([&] {
        return auth() && auth()->buttonsShown() && button("FacebookButton")->interactable;
    })) << server->log();
    ASSERT_TRUE(engine().press("/Canvas/Empty1/Buttons/FacebookButton"));
    ASSERT_TRUE(runUntil([&] { return engine().sceneName() == "Table"; })) << server->log();
    const ClientConfig& das = DasController::Instance->das;
    EXPECT_EQ(das.auth_type.value_or(""), "FB");
    // The name and the country came from the profile API's queries.
    EXPECT_EQ(das.name.value_or(""), "Sol Social");
    EXPECT_EQ(das.country.value_or(""), "VE");
    // The picture query's redirect was followed to the picture itself.
    ASSERT_TRUE(das.local_picture);
    EXPECT_EQ(ClientConfig::textureDecode(*das.local_picture).width, 1);
    EXPECT_TRUE(das.ddupit && !das.ddupit->empty());
    EXPECT_TRUE(GameWeb::Instance() && GameWeb::Instance()->registered());
}

TEST_F(EntranceEndToEnd, AGuestWhoLeavesTheLobbyComesBackAsAFreshGuest) {
    if (!startClient()) GTEST_SKIP() << "no window can be opened: " << window->error;
    ASSERT_TRUE(runUntil([&] { return auth() && auth()->buttonsShown(); }));
    // Read before the button is pressed, so that the name after leaving the lobby can be compared
    // with the one this start began with.
    const std::string firstName = DasController::Instance->das.player.value_or("");
    ASSERT_TRUE(engine().press("/Canvas/Empty1/Buttons/AnonimousButton"));
    ASSERT_TRUE(runUntil([&] { return engine().sceneName() == "Table"; })) << server->log();
    ASSERT_TRUE(DasController::Instance->Guest);
    EXPECT_EQ(DasController::Instance->das.auth_type.value_or(""), "AN");
    ASSERT_TRUE(DasController::Instance->das.ddupit);

    // The lobby's button, and "yes" to the question.
    auto uis = engine().findObjectsOfType<UIController>();
    ASSERT_FALSE(uis.empty());
    // The table may still be starting or waiting when its scene loads, so the lobby button is held
    // back until the table has settled in the lobby.
    ASSERT_TRUE(runUntil([&] {
        auto* o = engine().findWithTag("GameController");
        auto* table = o ? o->getComponent<GameController>() : nullptr;
        return table && table->started() && !table->waiting && table->inLobby();
    }));
    uis.front()->toggleLobbyMode();
    // The press fails until the dialog is there, so the condition tries again each frame; runUntil
    // stops at the first success, and the answer is given once.
    ASSERT_TRUE(runUntil([&] { return engine().press("/Canvas/NotificationDialog/Answer1"); }));
    ASSERT_TRUE(runUntil([&] { return auth() && auth()->buttonsShown(); }, 10))
        << engine().sceneName() << " " << (auth() != nullptr);
    const ClientConfig& fresh = DasController::Instance->das;
    EXPECT_FALSE(DasController::Instance->Guest);
    // An unset value and an empty one both count as not signed in.
    EXPECT_FALSE(fresh.auth_type && !fresh.auth_type->empty());
    EXPECT_FALSE(fresh.ddupit && !fresh.ddupit->empty());
    EXPECT_NE(fresh.player.value_or(""), firstName);
}

}  // namespace
}  // namespace domino

#endif
