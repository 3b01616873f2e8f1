// The Entrance scene's behaviour: which buttons it offers, the automatic
// sign-in, registration and its reply, the avatar upload, the way to the
// table, against services a test plays.
#include <gtest/gtest.h>

#include <deque>

#include "../profile/profile_fixture.h"
#include "net/wire/wire_json.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "scenes/auth_controller.h"

namespace domino::testing {
namespace {

using nlohmann::json;

// A request the scene has sent, kept with its reply callback until the test chooses to answer.
struct Post {
    std::string url;
    json body;
    AuthServices::Reply reply;
};

// The callbacks hold a pointer to this object, so it must stay where it is and outlive their use.
// Posts and sign-ins wait for the test, while pictures are answered at once.
struct FakeServices {
    std::shared_ptr<AuthServices> services = std::make_shared<AuthServices>();
    std::deque<Post> posts;
    std::vector<std::string> pictures;
    bool pictureFails = false;
    std::function<void(const auth::BrowserSignIn&)> pendingSignIn;

    FakeServices() {
        services->registerPlayer = [this](const corvalixReg& record, AuthServices::Reply r) {
            // Registration carries no address of its own, so it gets a label with "/wanato" in it
            // for tests to look for. It shares one queue with the other posts, in the order sent.
            posts.push_back({"registration /wanato", toWire(record), std::move(r)});
        };
        services->post = [this](const std::string& url, const std::string& body,
                                AuthServices::Reply r) {
            // Parsing here makes a body that is not valid JSON fail at the moment it is sent.
            posts.push_back({url, json::parse(body), std::move(r)});
        };
        services->getPicture = [this](const std::string& url, AuthServices::PictureReply r) {
            pictures.push_back(url);
            // Replies inside the call, so the code that asked for the picture is finished with it
            // before the sign-in callback returns to the test.
            if (pictureFails)
                r(false, true, "HTTP 404", std::nullopt);
            else
                r(false, false, {}, Image(4, 4));
        };
        services->browserSignIn = [this](const std::string&,
                                         std::function<void(const auth::BrowserSignIn&)> done) {
            // Kept without being called, like a browser window left open, until a test calls it
            // with an outcome.
            pendingSignIn = std::move(done);
        };
    }
    // Answers the oldest post still waiting.
    void answer(bool httpError, const std::string& data, const std::string& error = "") {
        // A failed assertion here leaves only this helper; the test itself goes on.
        ASSERT_FALSE(posts.empty());
        // Taken off the queue before replying, because the reply can send the avatar upload at
        // once. After the call the queue holds only what is still waiting.
        Post p = std::move(posts.front());
        posts.pop_front();
        // Empty text is passed on as null, so a test leaves out the data or the error by giving an
        // empty string.
        p.reply(false, httpError, error.empty() ? NullableString() : NullableString(error),
                data.empty() ? NullableString() : NullableString(data));
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& p : posts) out.push_back(p.url);
        return out;
    }
};

class Entrance : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        // The scene's behaviours have to be registered before open loads the scene.
        registerProfileBehaviours();
        registerAuthBehaviours();
        AuthController::setBuildId("build-0123456789abc");
    }
    void TearDown() override {
        // Detaches the fake services, which are destroyed with the fixture soon after.
        AuthController::setServices(nullptr);
        ProfileTest::TearDown();
    }
    // A profile on disk as a player left it.
    void storedProfile(const char* auth, const char* ddupit) {
        auto& h = DasController::ensureInstance();
        if (auth) h.das.auth_type = auth;
        if (ddupit) h.das.ddupit = ddupit;
        h.das.version = "1.4.2";
        h.saveProfile();
        DasController::Instance = nullptr;
    }
    void open(std::set<std::string> offered = {}) {
        // The offered set and the services are in place before the scene loads, since the buttons
        // are set up from them when it starts.
        fake.services->offered = std::move(offered);
        AuthController::setServices(fake.services);
        engine = std::make_unique<engine::Engine>();
        // An empty scene is enough, as the tests only check that the game arrives there.
        engine->registerScene("Table", json::parse(R"({"objects": []})"));
        ASSERT_TRUE(engine->loadScene("Entrance"));
        // One frame lets the behaviours start; until then the buttons are not in their final
        // state.
        engine->runFrames(1);
        auth = engine->findObjectsOfType<AuthController>().front();
    }
    // Needs a live instance, so call it only after open or storedProfile's successor has created
    // one through the scene.
    ClientConfig& das() { return DasController::Instance->das; }
    engine::Button* button(const char* name) {
        auto* o = engine->find(std::string("/Canvas/Empty1/Buttons/") + name);
        return o ? o->getComponent<engine::Button>() : nullptr;
    }
    bool avatarOpen() {
        return engine->find("/Canvas/Empty0/Avatar")
            ->getComponent<engine::Animator>()
            ->getBool("open");
    }
    json wanatoReply(const std::string& ddupit, bool needPic) {
        return {{"ddupit", ddupit},
                {"wanato", "ticket-1"},
                {"needPic", needPic},
                {"needUpdate", true},
                {"ads_enabled", 2}};
    }

    FakeServices fake;
    // Declared after fake and so destroyed before it, which keeps the services' targets alive
    // while the scene goes away.
    std::unique_ptr<engine::Engine> engine;
    AuthController* auth = nullptr;
};

TEST_F(Entrance, AFreshPlayerChoosesAndOnlyOfferedProvidersCanBePressed) {
    struct Case {
        std::set<std::string> offered;
        bool fb, go;
    };
    for (const auto& c :
         {Case{{}, false, false}, Case{{"GO"}, false, true}, Case{{"FB", "GO"}, true, true}}) {
        // Both the file and the live instance must go, or the next case would not begin as a new
        // player.
        corvalixConfigData::deleteData();
        DasController::Instance = nullptr;
        open(c.offered);
        EXPECT_TRUE(auth->buttonsShown());
        EXPECT_EQ(button("FacebookButton")->interactable, c.fb);
        EXPECT_EQ(button("GoogleButton")->interactable, c.go);
        EXPECT_TRUE(button("AnonimousButton")->interactable);
        auto note = [&](const char* name) {
            return button(name)->gameObject().find("Note")->getComponent<engine::Text>()->text;
        };
        // The comparison is on both sides a yes or no: the refusal must be shown exactly when the
        // provider is not offered.
        EXPECT_EQ(note("GoogleButton") == "This server offers no such sign-in", !c.go);
        EXPECT_EQ(note("FacebookButton").empty(), c.fb);
        // Three seconds is well past the one-second delay of the automatic registration, so an
        // unwanted one would show.
        engine->runFor(3);
        EXPECT_TRUE(fake.posts.empty()) << "nobody registers before choosing";
        EXPECT_EQ(engine->sceneName(), "Entrance");
    }
    // The error line shows the last five characters of the build id after a dash. The id itself
    // has no "-89abc", so a match proves that it was shortened.
    EXPECT_NE(auth->errorLine().find("-89abc"), std::string::npos) << auth->errorLine();
}

TEST_F(Entrance, APlayerSignedInBeforeRegistersByItselfAndReachesTheTable) {
    for (const char* type : {"GO", "FB"}) {
        storedProfile(type, "d-1");
        open({"GO", "FB"});
        EXPECT_FALSE(auth->buttonsShown()) << type;
        // The times add up: 0.9 s is still before the registration at one second, 1.1 s is after
        // it, and 2.1 s is after the card opens at two.
        engine->runFor(0.9);
        EXPECT_TRUE(fake.posts.empty()) << "registration waits a second";
        engine->runFor(0.2);
        ASSERT_EQ(fake.urls().size(), 1u) << type;
        EXPECT_NE(fake.posts.front().url.find("/wanato"), std::string::npos);
        EXPECT_EQ(fake.posts.front().body["ddupit"], "d-1");
        EXPECT_EQ(fake.posts.front().body["auth_type"], type);
        engine->runFor(1.0);
        EXPECT_TRUE(avatarOpen()) << "the card opens two seconds in";
        fake.answer(false, wanatoReply("d-1", false).dump());
        EXPECT_EQ(das().csrf, "ticket-1");
        EXPECT_TRUE(das().needUpdate);
        // Counted from the reply, not from the start of the scene: at 2.9 s the player is still
        // here, at 3.1 s at the table.
        engine->runFor(2.9);
        EXPECT_EQ(engine->sceneName(), "Entrance") << "three seconds after the reply";
        engine->runFor(0.2);
        EXPECT_EQ(engine->sceneName(), "Table") << type;
        EXPECT_TRUE(fake.posts.empty()) << "same ddupit, no needPic: no upload";
        DasController::Instance = nullptr;
    }
}

TEST_F(Entrance, TheAvatarIsUploadedWhenTheIdentityChangedOrTheServerAsks) {
    struct Case {
        const char* stored;
        const char* replied;
        bool needPic;
        bool upload;
    };
    // The four reasons in turn: nothing changed, the server asks for the picture, the identity
    // changed, and there was no identity before. All but the first upload.
    for (const auto& c : {Case{"d-1", "d-1", false, false}, Case{"d-1", "d-1", true, true},
                          Case{"d-1", "d-2", false, true}, Case{nullptr, "d-3", false, true}}) {
        corvalixConfigData::deleteData();
        storedProfile("GO", c.stored);
        open({"GO"});
        engine->runFor(1.1);
        ASSERT_EQ(fake.posts.size(), 1u);
        if (!c.stored) {
            // A missing identity is sent as JSON null, not as an empty string.
            EXPECT_TRUE(fake.posts.front().body["ddupit"].is_null());
        }
        fake.answer(false, wanatoReply(c.replied, c.needPic).dump());
        EXPECT_EQ(das().ddupit, c.replied);
        // No frame runs between the answer and this check, so the upload must be sent from within
        // the reply itself.
        ASSERT_EQ(fake.posts.size(), c.upload ? 1u : 0u) << c.replied << " " << c.needPic;
        if (c.upload) {
            const auto& up = fake.posts.front();
            EXPECT_NE(up.url.find("/pPicture"), std::string::npos);
            EXPECT_EQ(up.body["ddupit"], c.replied);
            EXPECT_EQ(up.body["ticket"], "ticket-1");
            // The picture path is checked only for a new identity, where it is built from the new
            // ddupit: "d-2" gives img/spool/d-2.jpg.
            if (c.stored == nullptr || std::string(c.stored) != c.replied) {
                EXPECT_EQ(up.body["picture"], std::string("img/spool/") + c.replied + ".jpg");
            }
            EXPECT_TRUE(up.body["data"].is_string());
            // The upload is never answered, and removing it leaves the queue empty for the next
            // case.
            fake.posts.clear();
        }
        DasController::Instance = nullptr;
    }
}

TEST_F(Entrance, ARegistrationErrorIsShownAndTheTableStillLoads) {
    storedProfile("GO", "d-1");
    open({"GO"});
    engine->runFor(1.1);
    fake.answer(true, "", "HTTP/1.1 503 Service Unavailable: the database is not available");
    // The protocol prefix "HTTP/1.1 " is cut off, and the status code and text remain.
    EXPECT_EQ(auth->errorLine(), "503 Service Unavailable: the database is not available");
    EXPECT_FALSE(das().csrf.has_value() && *das().csrf == "ticket-1");
    // An error keeps the same three-second wait as a good reply, which leaves time to read the
    // message.
    engine->runFor(3.1);
    EXPECT_EQ(engine->sceneName(), "Table");
}

TEST_F(Entrance, AGuestRegistersAndGoesToTheTableAtOnce) {
    open();
    ASSERT_TRUE(engine->press("/Canvas/Empty1/Buttons/AnonimousButton"));
    EXPECT_FALSE(auth->buttonsShown());
    EXPECT_EQ(das().auth_type, "AN");
    // A guest has no outside account, so the name stands in as the external id.
    EXPECT_EQ(das().externalId, das().name);
    EXPECT_TRUE(DasController::Instance->Guest);
    engine->runFor(1.1);
    ASSERT_EQ(fake.posts.size(), 1u);
    EXPECT_EQ(fake.posts.front().body["auth_type"], "AN");
    fake.answer(false, wanatoReply("g-1", false).dump());
    fake.posts.clear();  // the new identity's avatar
    // Two frames suffice, because a guest skips the three-second wait and the unanswered upload
    // does not hold up the change of scene.
    engine->runFrames(2);
    EXPECT_EQ(engine->sceneName(), "Table");
}

TEST_F(Entrance, WithoutAServerTheGuestPlaysSoloWithoutAnError) {
    // Does the work of open by hand, because open would install the fake services.
    AuthController::setServices(nullptr);
    engine = std::make_unique<engine::Engine>();
    engine->registerScene("Table", json::parse(R"({"objects": []})"));
    ASSERT_TRUE(engine->loadScene("Entrance"));
    engine->runFrames(1);
    auth = engine->findObjectsOfType<AuthController>().front();
    ASSERT_TRUE(auth->buttonsShown());
    EXPECT_FALSE(button("GoogleButton")->interactable);
    const std::string versionLine = auth->errorLine();
    // The line is kept through the change of scene, to be read afterwards.
    engine::GameObject* line = engine->find("/Canvas/ErrorMessage/Text");
    ASSERT_TRUE(line);
    engine->dontDestroyOnLoad(line);
    ASSERT_TRUE(engine->press("/Canvas/Empty1/Buttons/AnonimousButton"));
    engine->runFor(1.5);
    EXPECT_EQ(engine->sceneName(), "Table");
    // Compared with the text from before the press, so any message written on the way to the table
    // would be noticed.
    EXPECT_EQ(line->getComponent<engine::Text>()->text, versionLine)
        << "no network error in the player's face";
}

TEST_F(Entrance, TheGuestButtonCallsOffASignInLeftInTheBrowser) {
    int cancelled = 0;
    // Set before open, so the hook is there when the button is pressed.
    fake.services->cancelSignIn = [&] { ++cancelled; };
    open({"GO"});
    ASSERT_TRUE(engine->press("/Canvas/Empty1/Buttons/GoogleButton"));
    ASSERT_TRUE(fake.pendingSignIn);
    ASSERT_TRUE(engine->press("/Canvas/Empty1/Buttons/AnonimousButton"));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(das().auth_type, "AN");
    // The browser's late answer changes nothing.
    auth::BrowserSignIn late;
    late.outcome = auth::BrowserSignIn::Outcome::SignedIn;
    late.idToken = "late-token";
    late.userinfo = {{"sub", "s-1"}, {"name", "Late"}, {"picture", "http://p/x.jpg"}};
    // Calls the old callback after the cancellation. It must neither change the account type nor
    // fetch the picture.
    fake.pendingSignIn(late);
    EXPECT_EQ(das().auth_type, "AN");
    EXPECT_TRUE(fake.pictures.empty());
    engine->runFor(1.1);
    // Exactly one registration, the guest's; the late sign-in must not add a second.
    ASSERT_EQ(fake.posts.size(), 1u);
    EXPECT_EQ(fake.posts.front().body["auth_type"], "AN");
}

TEST_F(Entrance, ProvidersTheServerNamesAfterTheStartBecomePressable) {
    std::function<void(std::set<std::string>)> answer;
    // Keeps the callback instead of answering, so the scene first starts with no provider offered
    // and learns of them later.
    fake.services->loadOffered = [&](std::function<void(std::set<std::string>)> done) {
        answer = std::move(done);
    };
    open();
    EXPECT_FALSE(button("GoogleButton")->interactable);
    ASSERT_TRUE(answer) << "the scene asks the server which providers it offers";
    answer({"GO"});
    EXPECT_TRUE(button("GoogleButton")->interactable);
    EXPECT_FALSE(button("FacebookButton")->interactable);
    EXPECT_TRUE(button("GoogleButton")
                    ->gameObject()
                    .find("Note")
                    ->getComponent<engine::Text>()
                    ->text.empty());
    ASSERT_TRUE(engine->press("/Canvas/Empty1/Buttons/GoogleButton"));
    EXPECT_TRUE(fake.pendingSignIn) << "the browser sign-in started";
    // A press on a button that is not interactable is refused and returns false.
    EXPECT_FALSE(engine->press("/Canvas/Empty1/Buttons/FacebookButton"));
}

TEST_F(Entrance, OpenIdSignInFillsTheProfileAndRegistersWithTheToken) {
    open({"GO"});
    ASSERT_TRUE(engine->press("/Canvas/Empty1/Buttons/GoogleButton"));
    ASSERT_TRUE(fake.pendingSignIn);
    auth::BrowserSignIn r;
    r.outcome = auth::BrowserSignIn::Outcome::SignedIn;
    r.idToken = "id.token.sig";
    // The provider's fields map to the profile: sub becomes externalId, name becomes player, and
    // picture is the address to fetch.
    r.userinfo = {{"sub", "user-1"}, {"name", "Tess"}, {"picture", "http://127.0.0.1:9/a.jpg"}};
    fake.pendingSignIn(r);
    EXPECT_EQ(fake.pictures, std::vector<std::string>{"http://127.0.0.1:9/a.jpg"});
    EXPECT_EQ(das().auth_type, "GO");
    EXPECT_EQ(das().player, "Tess");
    EXPECT_EQ(das().externalId, "user-1");
    EXPECT_FALSE(auth->buttonsShown());
    auto* name = engine->find("/Canvas/Empty0/Avatar/NameText")->getComponent<engine::Text>();
    EXPECT_EQ(name->text, "Tess");
    engine->runFor(1.1);
    ASSERT_EQ(fake.posts.size(), 1u);
    // The AuthToken field is itself JSON text inside a string, so it is parsed a second time to
    // reach the IdToken.
    EXPECT_EQ(json::parse(fake.posts.front().body["AuthToken"].get<std::string>())["IdToken"],
              "id.token.sig");
    // The token is in the credential store, not in the profile file.
    EXPECT_FALSE(contains(fileBytes(), "id.token.sig"));
}

TEST_F(Entrance, AFailedOrCancelledSignInLeavesTheButtons) {
    struct Case {
        const char* what;
        auth::BrowserSignIn::Outcome outcome;
        bool pictureFails;
    };
    // The third case signs in but cannot fetch the picture, and that counts as a failed sign-in:
    // no registration, and the buttons stay.
    for (const auto& c : {Case{"cancelled", auth::BrowserSignIn::Outcome::Cancelled, false},
                          Case{"failed", auth::BrowserSignIn::Outcome::Failed, false},
                          Case{"no picture", auth::BrowserSignIn::Outcome::SignedIn, true}}) {
        corvalixConfigData::deleteData();
        DasController::Instance = nullptr;
        fake.pictureFails = c.pictureFails;
        // Cleared so that a callback left from the case before cannot pass for a new one.
        fake.pendingSignIn = nullptr;
        open({"GO"});
        ASSERT_TRUE(engine->press("/Canvas/Empty1/Buttons/GoogleButton")) << c.what;
        auth::BrowserSignIn r;
        r.outcome = c.outcome;
        r.idToken = "t.t.t";
        r.userinfo = {{"sub", "u"}, {"name", "N"}, {"picture", "http://127.0.0.1:9/x.jpg"}};
        fake.pendingSignIn(r);
        // Longer than the one-second registration delay, so a registration started by mistake
        // would be in the queue.
        engine->runFor(2);
        EXPECT_TRUE(auth->buttonsShown()) << c.what;
        EXPECT_TRUE(fake.posts.empty()) << c.what;
        // and the button works again
        fake.pendingSignIn = nullptr;
        ASSERT_TRUE(engine->press("/Canvas/Empty1/Buttons/GoogleButton"));
        EXPECT_TRUE(fake.pendingSignIn) << c.what;
    }
}

TEST_F(Entrance, AnAnswerAfterTheSceneChangedIsDropped) {
    storedProfile("GO", "d-1");
    open({"GO"});
    engine->runFor(1.1);
    // The changed identity makes the reply send an upload, which is left waiting while the scene
    // changes.
    fake.answer(false, wanatoReply("d-2", false).dump());  // a new identity: upload
    ASSERT_EQ(fake.posts.size(), 1u);
    engine->runFor(3.2);
    ASSERT_EQ(engine->sceneName(), "Table");
    engine->runFrames(2);
    // The reply arrives after its sender is gone with the old scene. The test passes if this call
    // returns without touching it.
    fake.answer(true, "", "HTTP 500");  // the upload's answer finds no behaviour
    SUCCEED();
}

}  // namespace
}  // namespace domino::testing
