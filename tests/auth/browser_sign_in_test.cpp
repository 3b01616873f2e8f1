// Browser sign-in against a real OpenID provider and a social network's
// endpoints on loopback; the test plays the browser.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "../server/oidc_provider.h"
#include "net/auth/browser_sign_in.h"

namespace domino::auth {
namespace {

using dominod::test::followToRedirect;
using dominod::test::OidcProvider;
using nlohmann::json;

// curl takes any return value other than the number of bytes it handed over as a failure and stops
// the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// A load that fails is not reported: the caller gets whatever arrived, or an empty string, and has
// to look at the text.
std::string fetchPage(const std::string& url) {
    std::string body;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    return body;
}

// Gives the decoded value, or an empty string when the name is absent. From
// "?scope=openid%20profile&x=1" the scope comes back as "openid profile". For the last parameter
// no "&" follows, and npos as the length takes the rest of the text.
std::string queryParam(const std::string& url, const std::string& name) {
    auto at = url.find(name + "=");
    if (at == std::string::npos) return "";
    auto end = url.find('&', at);
    std::string raw = url.substr(at + name.size() + 1,
                                 end == std::string::npos ? end : end - at - name.size() - 1);
    int n = 0;
    // The decoded text is a buffer owned by curl with its length in n, so it is copied out and
    // then released with curl_free.
    char* s = curl_easy_unescape(nullptr, raw.c_str(), static_cast<int>(raw.size()), &n);
    std::string out(s, n);
    curl_free(s);
    return out;
}

// A browser on another thread, as the real one is another program: follows
// the provider's redirects to the loopback address and loads it there.
struct TestBrowser {
    std::mutex mutex;
    std::string opened, redirectedTo, landingPage;
    std::future<void> running;
    bool deliver = true;  // false: the player closes the window instead

    // The returned function keeps a pointer to this browser, which therefore has to outlive the
    // sign-in that uses it.
    OpenBrowser seam() {
        return [this](const std::string& url) {
            std::lock_guard lock(mutex);
            opened = url;
            // The callback has to return at once: the page at the end of the redirects is served
            // by the sign-in itself, which cannot answer while it is still waiting for its browser
            // to open.
            running = std::async(std::launch::async, [this, url] {
                const std::string redirect = queryParam(url, "redirect_uri");
                std::string landed = followToRedirect(url, redirect);
                // Taken only after the redirects were followed, so the mutex is not held during
                // that wait. It also makes this thread wait until the callback has stored the
                // future and let go.
                std::lock_guard lock(mutex);
                redirectedTo = landed;
                if (deliver && !landed.empty()) landingPage = fetchPage(landed);
            });
            return true;
        };
    }
    ~TestBrowser() {
        // The thread writes into this object, so it has to end first. The future is empty if no
        // browser was ever opened, and waiting on an empty one is not allowed.
        if (running.valid()) running.wait();
    }
};

// Gives each test a folder under its own name for the provider's files. It has to be called from
// inside a running test, since there is no current test info elsewhere.
std::filesystem::path logDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::filesystem::path(DOMINO_BINARY_DIR) / "test-data" / "auth" / info->name();
}

TEST(BrowserSignIn, OpenIdCodeFlowWithPkceFillsTheProfileResponse) {
    OidcProvider provider(logDir());
    TestBrowser browser;
    SignInOptions o;
    o.browser = browser.seam();
    // The angle brackets are there on purpose: the landing page has to show them as text, and the
    // check further down looks for their escaped form.
    o.landingText = "Puede cerrar esta ventana <ya>";
    o.timeout = std::chrono::seconds(20);
    BrowserSignIn r = signInWithOpenId(provider.issuer(), "domino-test", o);
    ASSERT_EQ(r.outcome, BrowserSignIn::Outcome::SignedIn) << r.error << provider.log();

    // What the browser was sent to, and where it came back.
    EXPECT_EQ(browser.opened.rfind(provider.issuer() + "/auth?", 0), 0u) << browser.opened;
    EXPECT_EQ(queryParam(browser.opened, "code_challenge_method"), "S256");
    EXPECT_EQ(queryParam(browser.opened, "scope"), "openid profile email");
    const std::string redirect = queryParam(browser.opened, "redirect_uri");
    EXPECT_EQ(redirect.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(redirect.back(), '/');
    EXPECT_NE(browser.landingPage.find("Puede cerrar esta ventana &lt;ya&gt;"), std::string::npos)
        << browser.landingPage;

    auto profile = json::parse(googleProfileResponse(r));
    EXPECT_EQ(profile["AT"], "test-user-1");
    EXPECT_EQ(profile["kV"], "Tess Provider");
    EXPECT_EQ(profile["ZJ"], provider.issuer() + "/avatar.jpg");
    EXPECT_TRUE(profile["Ve"].is_null());
    // The auth field is itself JSON stored as a string, so it needs a second parse.
    auto auth = json::parse(profile["auth"].get<std::string>());
    EXPECT_EQ(auth["IdToken"], r.idToken);
    EXPECT_FALSE(r.idToken.empty());
}

TEST(BrowserSignIn, SocialNetworkCodeFlowGivesItsAccessToken) {
    OidcProvider provider(logDir());
    TestBrowser browser;
    SignInOptions o;
    o.browser = browser.seam();
    o.timeout = std::chrono::seconds(20);
    // Here the endpoints are given directly, while the OpenID tests pass only an issuer. The
    // result carries an access token and leaves the ID token empty.
    OAuthEndpoints e{provider.issuer() + "/social/authorize", provider.issuer() + "/social/token",
                     "social-app", "public_profile user_location email"};
    BrowserSignIn r = signInWithOAuth(e, o);
    ASSERT_EQ(r.outcome, BrowserSignIn::Outcome::SignedIn) << r.error;
    EXPECT_EQ(r.accessToken.rfind("social-", 0), 0u);
    EXPECT_TRUE(r.idToken.empty());
}

TEST(BrowserSignIn, NoAnswerOrNoBrowserEndsWithoutTokens) {
    OidcProvider provider(logDir());
    struct Case {
        const char* what;
        bool browserOpens;
        BrowserSignIn::Outcome outcome;
    };
    for (const auto& c : {Case{"window closed", true, BrowserSignIn::Outcome::Cancelled},
                          Case{"no browser", false, BrowserSignIn::Outcome::Failed}}) {
        TestBrowser browser;
        // The redirects are still followed but the loopback address is never loaded, so the
        // sign-in hears nothing and runs until its timeout. That is why the timeout below is only
        // two seconds.
        browser.deliver = false;
        SignInOptions o;
        o.browser =
            c.browserOpens ? browser.seam() : OpenBrowser([](const std::string&) { return false; });
        o.timeout = std::chrono::seconds(2);
        BrowserSignIn r = signInWithOpenId(provider.issuer(), "domino-test", o);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_TRUE(r.idToken.empty() && r.accessToken.empty()) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
    // A redirect that does not carry this sign-in's state is not taken.
    SignInOptions o;
    // Kept outside the callback because a future from std::async waits in its destructor. A local
    // one would hold the callback until the page was loaded, while the sign-in waits for the
    // callback.
    std::future<std::string> forger;
    o.browser = [&](const std::string& url) {
        const std::string redirect = queryParam(url, "redirect_uri");
        forger = std::async(std::launch::async, [redirect] {
            // The code arrives at the right address but with another state. The sign-in has to end
            // as Failed and name the state, not run on to its timeout.
            return fetchPage(redirect + "?code=stolen&state=other");
        });
        return true;
    };
    o.timeout = std::chrono::seconds(5);
    BrowserSignIn r = signInWithOpenId(provider.issuer(), "domino-test", o);
    EXPECT_EQ(r.outcome, BrowserSignIn::Outcome::Failed);
    EXPECT_NE(r.error.find("state"), std::string::npos) << r.error;
    forger.wait();
}

TEST(SignInWorker, TheResultReachesTheMainLoopAndALeftSignInStops) {
    OidcProvider provider(logDir());
    TestBrowser browser;
    // Declared outside both blocks, so that calls made while a worker is being destroyed are
    // counted too.
    int calls = 0;
    {
        SignInWorker worker;
        BrowserSignIn got;
        ASSERT_TRUE(worker.start(
            [&](std::shared_ptr<std::atomic<bool>> stop) {
                SignInOptions o;
                o.browser = browser.seam();
                o.stop = stop;
                o.timeout = std::chrono::seconds(20);
                return signInWithOpenId(provider.issuer(), "domino-test", o);
            },
            [&](const BrowserSignIn& r) {
                ++calls;
                got = r;
            }));
        // Nothing has been polled yet, so the worker counts as busy even if the first job has
        // already finished.
        EXPECT_FALSE(worker.start([](auto) { return BrowserSignIn{}; }, {}))
            << "one sign-in at a time";
        // The result is handed over through poll, so the loop stands in for the main loop. It
        // gives up after 500 tries of ten milliseconds, about five seconds.
        for (int i = 0; i < 500 && calls == 0; ++i) {
            worker.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got.outcome, BrowserSignIn::Outcome::SignedIn) << got.error;
        EXPECT_FALSE(worker.busy());
    }
    // A sign-in the player never finishes: leaving stops it at once.
    const auto before = std::chrono::steady_clock::now();
    {
        SignInWorker worker;
        worker.start(
            [](std::shared_ptr<std::atomic<bool>> stop) {
                SignInOptions o;
                o.browser = [](const std::string&) { return true; };  // nobody comes back
                o.stop = stop;
                o.timeout = std::chrono::seconds(120);
                OAuthEndpoints e{"http://127.0.0.1:9/authorize", "http://127.0.0.1:9/token", "c",
                                 "s"};
                return signInWithOAuth(e, o);
            },
            [&](const BrowserSignIn&) { ++calls; });
        // Gives the job time to reach its wait. The end of the block then destroys the worker,
        // which has to stop the job: without that, the wait would last up to the 120 seconds set
        // above.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    // The one call is from the first worker. Destroying the second drops its result instead of
    // delivering it.
    EXPECT_EQ(calls, 1) << "no callback after the worker is gone";
}

// Calling off differs from destroying the worker: the callback still comes, with Cancelled as its
// outcome, and the worker can be used again afterwards.
TEST(SignInWorker, ACalledOffSignInEndsCancelledAndFreesTheWorker) {
    SignInWorker worker;
    std::optional<BrowserSignIn> got;
    ASSERT_TRUE(worker.start(
        [](std::shared_ptr<std::atomic<bool>> stop) {
            SignInOptions o;
            o.browser = [](const std::string&) { return true; };  // nobody comes back
            o.stop = stop;
            o.timeout = std::chrono::seconds(120);
            OAuthEndpoints e{"http://127.0.0.1:9/authorize", "http://127.0.0.1:9/token", "c", "s"};
            return signInWithOAuth(e, o);
        },
        [&](const BrowserSignIn& r) { got = r; }));
    // This may come before the job has started waiting, so the stop request has to hold from the
    // moment start returns.
    worker.cancel();
    // The loop lasts about ten seconds, far below the timeout of 120. A timeout ends as Cancelled
    // too, so the shorter limit is what shows that the stop request ended the sign-in.
    for (int i = 0; i < 1000 && !got; ++i) {
        worker.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(got) << "the called-off sign-in still reaches the main loop";
    EXPECT_EQ(got->outcome, BrowserSignIn::Outcome::Cancelled);
    EXPECT_FALSE(worker.busy());
    EXPECT_TRUE(worker.start([](auto) { return BrowserSignIn{}; }, [](const BrowserSignIn&) {}));
}

TEST(BrowserSignIn, AnIssuerWithoutDiscoveryFails) {
    SignInOptions o;
    // The provider has to be asked for its endpoints before there is an address to open, so with
    // nobody answering at the issuer the browser must not be reached at all.
    o.browser = [](const std::string&) {
        ADD_FAILURE() << "the browser opened without a provider";
        return false;
    };
    BrowserSignIn r = signInWithOpenId("http://127.0.0.1:1", "domino-test", o);
    EXPECT_EQ(r.outcome, BrowserSignIn::Outcome::Failed);
    EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace domino::auth
