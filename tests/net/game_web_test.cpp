// The web client against a real dominod (registration and credentials,
// tickets, pictures, the board, TLS) and against a small scripted HTTP
// server on loopback (statuses, timeouts, order of callbacks, shutdown).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/dominod_process.h"
#include "../support/scripted_http.h"
#include "net/game_web.h"
#include "platform/base64.h"
#include "platform/credential_store.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/image_codec.h"
#include "profile/client_config.h"
#include "profile/corvalix_config_data.h"
#include "scripted_peer.h"

namespace domino {
namespace {

using namespace std::chrono_literals;
using domino::net_test::makeTestCertificates;
using domino::net_test::pumpUntil;
using domino::testing::ScriptedHttp;
using dominod::test::Dominod;
using dominod::test::freshDir;

// What a data callback received.
struct Outcome {
    // Stays false until the callback has run. The flag is needed because a success leaves both net
    // and http false, just as the initial state does.
    bool called = false;
    bool net = false, http = false;
    NullableString error, data;
};

// The callback keeps a reference to o, so o must live until the callback has run or the client is
// gone. Assigning the whole struct replaces what an earlier call left, so a repeated callback
// shows only its last values.
WebCallback recordInto(Outcome& o) {
    return [&o](bool net, bool http, const NullableString& error, const NullableString& data) {
        o = {true, net, http, error, data};
    };
}

// Calls pollEvents over and over until done holds or the limit runs out. The callbacks in these
// tests write to plain locals without a lock, which relies on their running on this thread, inside
// pollEvents.
bool pump(GameWeb& web, const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    return pumpUntil([&] { web.pollEvents(); }, done, limit);
}

// A guest's session record pointed at `base` ("http://127.0.0.1:N").
ClientConfig guestAt(const std::string& base, const std::string& name) {
    ClientConfig das;
    das.applyGuestDefaults();
    const auto scheme = base.find("://") + 3;
    const auto colon = base.rfind(':');
    das.proto = base.substr(0, scheme);
    das.host = base.substr(scheme, colon - scheme);
    das.port = base.substr(colon + 1);
    das.auth_type = "AN";
    das.player = name;
    das.name = name;
    das.version = "1.0";
    das.device = "linux";
    return das;
}

// Runs one registration to its end; a null store is passed on as it is. das is the caller's own
// record, and a successful registration writes the ticket and ddupit into it, which the tests then
// read.
Registration registerNow(GameWeb& web, ClientConfig& das, CredentialStore* store) {
    std::optional<Registration> got;
    web.Register(das, store, [&](const Registration& r) { got = r; });
    // An ASSERT would not compile in a function that returns a value, so a timeout is only
    // recorded here and the caller goes on with a default Registration.
    EXPECT_TRUE(pump(web, [&] { return got.has_value(); }));
    return got.value_or(Registration{});
}

// The counterpart of Outcome for picture requests: a decoded picture takes the place of the data
// and stays null when the request fails.
struct PictureOutcome {
    bool called = false;
    bool net = false, http = false;
    NullableString error;
    engine::PicturePtr picture;
};
PictureCallback recordPictureInto(PictureOutcome& o) {
    return [&o](bool net, bool http, const NullableString& error, engine::PicturePtr picture) {
        o = {true, net, http, error, std::move(picture)};
    };
}

std::string smallJpegBase64() {
    // The size of 8 by 8 is what the download test checks after the trip through the server. The
    // bytes get one common value because the content is not compared.
    Image image(8, 8);
    for (auto& b : image.rgba) b = 200;
    return base64Encode(encodeJpeg(image, 90));
}

// --- against dominod -----------------------------------------------------------------

// Each test its own server (ctest runs tests as processes side by side).
class WebClient : public ::testing::Test {
  protected:
    void SetUp() override { server = std::make_unique<Dominod>(freshDir("server")); }
    std::unique_ptr<Dominod> server;
    // Lives as long as the test and not as one client, so a credential survives when one GameWeb
    // is destroyed and the next is made, as it would across a restart of the program.
    std::unique_ptr<CredentialStore> store = makeMemoryCredentialStore();
};

TEST_F(WebClient, RegistersAGuestAndKeepsItsCredentialOnlyInTheStore) {
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt(server->base(), "Ana");
    Registration r = registerNow(web, das, store.get());
    ASSERT_TRUE(r.ok) << r.error.value_or("");
    EXPECT_EQ(r.notice, "");
    ASSERT_TRUE(das.ddupit && !das.ddupit->empty());
    ASSERT_TRUE(das.csrf && !das.csrf->empty());
    EXPECT_TRUE(web.registered());
    // The key is built from the session record and ddupit, so for a new guest it can be worked out
    // only after registration has filled in ddupit.
    auto kept = store->get(GameWeb::credentialKey(das, *das.ddupit));
    ASSERT_TRUE(kept && !kept->empty());
    // The session record holds the ticket but never the credential.
    for (const NullableString* field : {&das.csrf, &das.AuthToken, &das.ddupit, &das.player}) {
        if (*field) {
            // Searches for the credential anywhere in the field, so that it would also be noticed
            // as part of a longer value. Null fields are skipped.
            EXPECT_EQ((*field)->find(*kept), std::string::npos);
        }
    }
    // The fixture starts dominod without "--guests-play"; MayPlayFollowsTheServer covers the other
    // answer.
    EXPECT_FALSE(web.mayPlay()) << "guests sit only where the server allows it";
}

TEST_F(WebClient, ASecondStartWithTheStoredCredentialIsTheSamePlayer) {
    ClientConfig das = guestAt(server->base(), "Bruno");
    // The block below destroys the first client before the second is made, so nothing held in its
    // memory can help the second one. Only these copies and the store carry over.
    std::string first, firstTicket;
    {
        GameWeb web(WebOptions{});
        ASSERT_TRUE(registerNow(web, das, store.get()).ok);
        first = *das.ddupit;
        firstTicket = *das.csrf;
    }
    // A new process: the profile kept ddupit, the store kept the credential.
    ClientConfig again = guestAt(server->base(), "Bruno");
    // ddupit is restored but not the ticket: the player is recognised by ddupit together with the
    // credential the store holds for it, and the registration issues a new ticket.
    again.ddupit = first;
    GameWeb web(WebOptions{});
    Registration r = registerNow(web, again, store.get());
    ASSERT_TRUE(r.ok) << r.error.value_or("");
    EXPECT_EQ(again.ddupit, first);
    EXPECT_NE(again.csrf, firstTicket) << "a fresh ticket replaces the old";

    // Without the credential the same ddupit is somebody else's: a new guest.
    ClientConfig stranger = guestAt(server->base(), "Mallory");
    stranger.ddupit = first;
    auto empty = makeMemoryCredentialStore();
    // A known ddupit without a credential is no error: registration succeeds but hands out a
    // different ddupit. A wrong credential, in contrast, is refused with a 401.
    ASSERT_TRUE(registerNow(web, stranger, empty.get()).ok);
    EXPECT_NE(stranger.ddupit, first);
}

TEST_F(WebClient, WithoutAStoreNamedTheProfilesStoreKeepsTheCredential) {
    std::shared_ptr<CredentialStore> profileStore = makeMemoryCredentialStore();
    corvalixConfigData::setCredentialStore(profileStore);
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt(server->base(), "Cleo");
    std::optional<Registration> got;
    // This is the overload without a store argument. registerNow cannot be used here, as it always
    // passes a store pointer, even if a null one.
    web.Register(das, [&](const Registration& r) { got = r; });
    ASSERT_TRUE(pump(web, [&] { return got.has_value(); }));
    // Cleared before the outcome is checked, because a failing ASSERT returns at once and would
    // leave the store set for whatever runs next in this process. profileStore still owns the
    // store, so the credential can be read below.
    corvalixConfigData::setCredentialStore(nullptr);
    ASSERT_TRUE(got->ok) << got->error.value_or("");
    EXPECT_TRUE(profileStore->get(GameWeb::credentialKey(das, *das.ddupit)));
}

TEST_F(WebClient, AWrongCredentialIsRefusedWithTheNoticeForA401) {
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt(server->base(), "Carla");
    ASSERT_TRUE(registerNow(web, das, store.get()).ok);
    const auto ddupit = das.ddupit;
    const auto ticket = das.csrf;
    // The first registration created the player with a valid credential. Overwriting that entry
    // under the same key makes the second registration present a wrong credential for an existing
    // ddupit.
    ASSERT_TRUE(store->set(GameWeb::credentialKey(das, *ddupit), "not-the-credential"));
    Registration r = registerNow(web, das, store.get());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.notice, "m16");
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("401"), std::string::npos) << *r.error;
    EXPECT_EQ(das.ddupit, ddupit);
    EXPECT_EQ(das.csrf, ticket) << "a refused registration leaves the session as it was";
}

TEST_F(WebClient, MayPlayFollowsTheServer) {
    // A second server beside the fixture's, with its own folder name so that the two do not share
    // data. The fixture's server stays idle in this test.
    Dominod playingServer(freshDir("playing"), {"--guests-play"});
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt(playingServer.base(), "Dora");
    ASSERT_TRUE(registerNow(web, das, store.get()).ok);
    EXPECT_TRUE(web.mayPlay());
}

TEST_F(WebClient, ScreenshotNeedsTheSessionTicketAndCanBeDownloaded) {
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt(server->base(), "Eva");
    ASSERT_TRUE(registerNow(web, das, store.get()).ok);

    struct Case {
        const char* what;
        NullableString ticket;
        bool accepted;
    };
    // Built after registration because two of the cases copy das.csrf and das.ddupit. The requests
    // differ in the ticket alone, so the ticket must be what decides whether the picture is
    // accepted.
    const Case cases[] = {
        {"the session ticket", das.csrf, true},
        {"no ticket", std::nullopt, false},
        {"the player's own identifier as ticket", das.ddupit, false},
        {"a forged ticket", std::string(64, 'a'), false},
    };
    // The loop overwrites das.csrf and its last case leaves a forged ticket there, so the real one
    // is kept and put back before the download.
    const auto realTicket = das.csrf;
    for (const auto& c : cases) {
        das.csrf = c.ticket;
        Outcome o;
        web.SendPicture(das, "sPicture", smallJpegBase64(), recordInto(o));
        ASSERT_TRUE(pump(web, [&] { return o.called; })) << c.what;
        // Accepted means that both flags are false. A refusal must set http, which shows that the
        // server itself answered and the transfer did not merely fail.
        EXPECT_EQ(!o.net && !o.http, c.accepted) << c.what << ": " << o.error.value_or("");
        if (!c.accepted) {
            EXPECT_TRUE(o.http) << c.what;
            ASSERT_TRUE(o.error) << c.what;
            EXPECT_NE(o.error->find("401"), std::string::npos) << *o.error;
        }
    }
    das.csrf = realTicket;

    // The stored screenshot comes back as a picture, and into the engine's
    // pictures by its path.
    engine::Resources resources("/nonexistent");
    // The "sPicture" upload is read back under img/spool/shots/, while the "pPicture" upload of
    // the next test is read from img/spool/ itself. Both files are named after the player's
    // ddupit.
    const std::string path = "img/spool/shots/" + *das.ddupit + ".jpg";
    PictureOutcome shot;
    web.LoadPlayerPicture(das, path, resources, recordPictureInto(shot));
    ASSERT_TRUE(pump(web, [&] { return shot.called; }));
    EXPECT_FALSE(shot.net || shot.http) << shot.error.value_or("");
    ASSERT_TRUE(shot.picture);
    EXPECT_EQ(shot.picture->width(), 8);
    auto registered = resources.picture(path);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->height(), 8);

    // A missing picture is an HTTP error and no picture.
    PictureOutcome missing;
    // GetRemoteTexture takes a complete address, whereas LoadPlayerPicture takes the path on the
    // host and also registers the result under it. webAddress() has to end in a slash for the two
    // parts to join up.
    web.GetRemoteTexture(das.webAddress() + "img/spool/nobody.jpg", recordPictureInto(missing));
    ASSERT_TRUE(pump(web, [&] { return missing.called; }));
    EXPECT_TRUE(missing.http);
    EXPECT_TRUE(missing.error);
    EXPECT_FALSE(missing.picture);
}

TEST_F(WebClient, AvatarAndAdCountGoWithTheTicket) {
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt(server->base(), "Fabio");
    ASSERT_TRUE(registerNow(web, das, store.get()).ok);
    // Both requests are under way at once, so each has its own Outcome and the wait ends only when
    // both have called back.
    Outcome avatar, ad;
    web.SendPicture(das, "pPicture", smallJpegBase64(), recordInto(avatar));
    web.SendAdCount(das, "rewarded", "test", recordInto(ad));
    ASSERT_TRUE(pump(web, [&] { return avatar.called && ad.called; }));
    EXPECT_FALSE(avatar.net || avatar.http) << avatar.error.value_or("");
    EXPECT_FALSE(ad.net || ad.http) << ad.error.value_or("");
    // The avatar is now on the host under the player's path.
    PictureOutcome stored;
    // Reading the upload back shows that the server stored it under this player's name, which the
    // accepted request alone would not prove.
    web.GetRemoteTexture(das.webAddress() + "img/spool/" + *das.ddupit + ".jpg",
                         recordPictureInto(stored));
    ASSERT_TRUE(pump(web, [&] { return stored.called; }));
    EXPECT_FALSE(stored.net || stored.http) << stored.error.value_or("");
    EXPECT_TRUE(stored.picture);
}

TEST_F(WebClient, TheBoardIsReadIntoTheRecordsAndTwoLoadsEachCallBack) {
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt(server->base(), "Gina");
    ASSERT_TRUE(registerNow(web, das, store.get()).ok);

    // Counters and not flags, so that a callback run twice would be noticed.
    int first = 0, second = 0;
    web.LoadPBoardData(das, [&] { ++first; });
    // No pollEvents has run since the load began, so its reply cannot have filled the board yet.
    EXPECT_TRUE(web.pBoard.players.empty());
    web.LoadPBoardData(das, [&] { ++second; });
    EXPECT_TRUE(web.pBoard.players.empty()) << "the second load empties the board again";
    ASSERT_TRUE(pump(web, [&] { return first && second; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    const playerData* me = web.findBoardPlayer(das.ddupit);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->name, das.player);
    EXPECT_EQ(me->gcmins, "-2") << "a guest";
    // An unknown ddupit gives a null pointer, so callers must test the result before they use it.
    EXPECT_FALSE(web.findBoardPlayer(std::string("no-such-player")));
}

TEST_F(WebClient, TheBoardRequestCarriesOnlyThePlayersOwnMembers) {
    ClientConfig das = guestAt(server->base(), "Hugo");
    das.ddupit = "abc";
    // A balance the request must not carry: it is nonzero here, and the loop below expects 0 under
    // coins_balance.
    das.coins_balance = 999;
    // Nothing is sent. boardRequestFor needs no client object, only the session record, and toWire
    // turns its result into the JSON that is inspected here.
    const Json sent = toWire(GameWeb::boardRequestFor(das));
    EXPECT_TRUE(sent.at("location").is_null());
    EXPECT_TRUE(sent.at("browser").is_null());
    EXPECT_TRUE(sent.at("fb").is_null());
    EXPECT_EQ(sent.at("ddupit"), "abc");
    EXPECT_EQ(sent.at("full_name"), "Hugo");
    EXPECT_EQ(sent.at("picture"), "img/spool/genericP30.jpg");
    for (const char* number : {"coins_balance", "experience_points", "current_level", "global_rank",
                               "position", "games_abandoned", "ini_stamp"})
        EXPECT_EQ(sent.at(number), 0) << number;
}

// Three clients meet the same server and differ only in extraCaFile: not set, set to the test CA,
// and set to a file that does not exist.
TEST(WebClientTls, ReachesAServerSignedByTheConfiguredAuthorityOnly) {
    auto dir = freshDir();
    auto certs = makeTestCertificates((dir / "certs").string());
    // The certificates are made while the test runs; where that is not possible the test is
    // skipped and does not fail.
    if (certs.caFile.empty()) GTEST_SKIP() << "openssl could not make the test CA";
    std::filesystem::create_directories(dir / "data");
    Dominod server(dir / "data", {"--tls-cert", certs.certFile, "--tls-key", certs.keyFile,
                                  "--bind", "127.0.0.1"});
    auto store = makeMemoryCredentialStore();
    ClientConfig das = guestAt(server.base(), "Ivo");
    {
        GameWeb untrusted(WebOptions{});
        Registration r = registerNow(untrusted, das, store.get());
        EXPECT_FALSE(r.ok);
        // A certificate failure gets the same notice as a server that cannot be reached; the error
        // text is what tells them apart.
        EXPECT_EQ(r.notice, "m06");
        ASSERT_TRUE(r.error);
        EXPECT_NE(r.error->find("certificate"), std::string::npos) << *r.error;
    }
    {
        WebOptions o;
        o.extraCaFile = certs.caFile;
        GameWeb trusted(o);
        Registration r = registerNow(trusted, das, store.get());
        EXPECT_TRUE(r.ok) << r.error.value_or("");
    }
    {
        WebOptions o;
        // A CA file that is named but missing must not be passed over in silence: the request ends
        // as a network error whose text mentions the CA file.
        o.extraCaFile = (dir / "missing.pem").string();
        GameWeb broken(o);
        Outcome out;
        broken.LoadRemoteData(server.base() + "/healthz", "GET", "", recordInto(out));
        ASSERT_TRUE(pump(broken, [&] { return out.called; }));
        EXPECT_TRUE(out.net);
        ASSERT_TRUE(out.error);
        EXPECT_NE(out.error->find("CA file"), std::string::npos) << *out.error;
    }
}

// --- against a scripted HTTP server ----------------------------------------------------

TEST(WebRequests, OutcomesOfDataRequests) {
    ScriptedHttp http;
    http.answer("ok", {200, R"({"fine":true})"});
    http.answer("refused", {401, R"({"error":"wrong ticket"})"});
    http.answer("broken", {500, "oops"});
    http.answer("empty", {204, ""});
    const std::string local = (freshDir() / "local.json").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the client reads it.
    std::ofstream(local) << R"({"from":"disk"})";

    struct Case {
        const char* what;
        std::string verb, endpoint, payload;
        bool net, http;
        // Three expectations fit in here: nullopt wants a null error, a text wants an error that
        // contains it, and "" wants an error with any wording, because find("") gives 0 and not
        // npos.
        std::optional<std::string> errorHas;  // nullopt: the error is null
        NullableString data;
    };
    // For LOCAL the payload is the path of a file and the endpoint stays empty. A failed read sets
    // both flags. A 401 or 500 sets http alone and still hands over the body. A request that got
    // no reply sets net alone and gives null data.
    const Case cases[] = {
        {"a POST answered", "POST", http.base() + "ok", "{}", false, false, {}, R"({"fine":true})"},
        {"a GET answered", "GET", http.base() + "ok", "", false, false, {}, R"({"fine":true})"},
        {"401", "POST", http.base() + "refused", "{}", false, true, "401: wrong ticket",
         R"({"error":"wrong ticket"})"},
        {"500", "POST", http.base() + "broken", "{}", false, true, "HTTP 500", "oops"},
        {"no content", "POST", http.base() + "empty", "{}", false, false, {}, ""},
        {"LOCAL, a file", "LOCAL", "", local, false, false, {}, R"({"from":"disk"})"},
        {"LOCAL, no file", "LOCAL", "", local + ".missing", true, true,
         "Could not find Data: " + local + ".missing", std::nullopt},
        {"LOCAL, a folder", "LOCAL", "", "/", true, true, "Could not find Data: /", std::nullopt},
        {"nobody listening", "POST", "http://127.0.0.1:1/x", "{}", true, false, "", std::nullopt},
        {"not http", "GET", "file:///etc/passwd", "", true, false, "", std::nullopt},
    };
    GameWeb web(WebOptions{});
    for (const auto& c : cases) {
        Outcome o;
        web.LoadRemoteData(c.endpoint, c.verb, c.payload, recordInto(o));
        ASSERT_TRUE(pump(web, [&] { return o.called; })) << c.what;
        EXPECT_EQ(o.net, c.net) << c.what;
        EXPECT_EQ(o.http, c.http) << c.what;
        if (c.errorHas) {
            ASSERT_TRUE(o.error) << c.what;
            EXPECT_NE(o.error->find(*c.errorHas), std::string::npos) << c.what << ": " << *o.error;
        } else {
            EXPECT_FALSE(o.error) << c.what << ": " << *o.error;
        }
        // Null and empty text are different here: the 204 reply must give "" while the failed
        // transfers must give null.
        EXPECT_EQ(o.data, c.data) << c.what;
    }
    // Any other verb does nothing: no request, no callback.
    Outcome never;
    const int before = http.requests();
    web.LoadRemoteData(http.base() + "ok", "PUT", "{}", recordInto(never));
    EXPECT_EQ(web.pending(), 0u);
    // That something does not happen cannot be waited for with pump, so a stray request gets 100
    // ms to reach the server before the counts are compared.
    std::this_thread::sleep_for(100ms);
    web.pollEvents();
    EXPECT_FALSE(never.called);
    EXPECT_EQ(http.requests(), before);
}

TEST(WebRequests, RegistrationFailuresGiveTheirNotices) {
    struct Case {
        const char* what;
        ScriptedHttp::Answer answer;
        const char* notice;
    };
    // Only the 401 has a notice of its own. A 200 is no success by itself: a body that is empty,
    // lacks the ticket or is not JSON counts as a failure too.
    const Case cases[] = {
        {"401", {401, R"({"error":"wrong credential"})"}, "m16"},
        {"500", {500, ""}, "m06"},
        {"an empty reply", {200, ""}, "m06"},
        {"no ticket in the reply", {200, R"({"ddupit":"x"})"}, "m06"},
        {"not JSON", {200, "<html>"}, "m06"},
    };
    for (const auto& c : cases) {
        // Server and client are new for each case, so the state of registered() cannot be left
        // over from an earlier one.
        ScriptedHttp http;
        http.answer("wanato", c.answer);
        GameWeb web(WebOptions{});
        // http.base() ends in a slash, which guestAt would take as part of the port, so the last
        // character is cut off.
        ClientConfig das = guestAt(http.base().substr(0, http.base().size() - 1), "Jo");
        // A ticket from before, so that a failure that overwrote or cleared it would show.
        das.csrf = "old";
        Registration r = registerNow(web, das, nullptr);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.notice, c.notice) << c.what;
        EXPECT_TRUE(r.error) << c.what;
        EXPECT_EQ(das.csrf, "old") << c.what;
        EXPECT_FALSE(web.registered()) << c.what;
    }
    // A server that cannot be reached.
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt("http://127.0.0.1:1", "Jo");
    EXPECT_EQ(registerNow(web, das, nullptr).notice, "m06");
}

TEST(WebRequests, ABoardLoadThatFailsNeitherFillsTheBoardNorCallsBack) {
    ScriptedHttp http;
    http.answer("pBoard", {500, ""});
    GameWeb web(WebOptions{});
    // An entry from before gives the check after the call something to prove: the board is emptied
    // as soon as the load starts, even if that load then fails.
    web.pBoard.players["old"] = playerData{};
    ClientConfig das = guestAt(http.base().substr(0, http.base().size() - 1), "Kai");
    bool called = false;
    web.LoadPBoardData(das, [&] { called = true; });
    EXPECT_TRUE(web.pBoard.players.empty());
    // There is no callback to wait for, so the test waits until the client has no transfer left.
    ASSERT_TRUE(pump(web, [&] { return web.pending() == 0; }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(web.pBoard.players.empty());

    // The status is fine and the body is valid JSON, but a list is no board. called is not reset
    // between the loads, so the last check covers both.
    http.answer("pBoard", {200, "[1,2]"});
    web.LoadPBoardData(das, [&] { called = true; });
    ASSERT_TRUE(pump(web, [&] { return web.pending() == 0; }));
    EXPECT_FALSE(called) << "a reply that is no board";
}

// Two loads in a row, the first answered last: each empties the board when
// it starts, each reply replaces the board when it arrives, and each calls
// its own callback, with its own reply on the board.
TEST(WebRequests, TwoBoardLoadsInARowEachReplaceTheBoardWithTheirReply) {
    ScriptedHttp http;
    auto boardOf = [](const char* who) {
        return std::string(R"({"tables":{},"players":{"k":{"ddupit":")") + who + R"(","name":")" +
               who + R"("}}})";
    };
    // The third member holds the answer back for 400 ms, which lets the reply to the second load
    // overtake it.
    http.answer("pBoard", {200, boardOf("first"), 400ms});
    GameWeb web(WebOptions{});
    ClientConfig das = guestAt(http.base().substr(0, http.base().size() - 1), "Ivo");
    web.pBoard.players["old"] = playerData{};
    std::vector<std::string> seen;  // per callback: whose board was there
    // Makes one callback per load. which is copied into the inner lambda because it is a parameter
    // of note and would be gone when the callback runs; web and seen are locals of the test and
    // may be held by reference.
    auto note = [&](const char* which) {
        return [&, which] {
            // The lookup happens inside the callback, so it sees the board as it stands at that
            // moment: each callback must find the player of its own reply.
            const playerData* p = web.findBoardPlayer(std::string(which));
            seen.push_back(std::string(which) + (p ? " found" : " missing"));
        };
    };
    web.LoadPBoardData(das, note("first"));
    EXPECT_TRUE(web.pBoard.players.empty());
    // The answer for "pBoard" may be changed only after the first request has reached the server.
    // Otherwise that request could be given the second board, without the delay.
    ASSERT_TRUE(pump(web, [&] { return http.requests() == 1; }));
    http.answer("pBoard", {200, boardOf("second")});
    // The board is already empty from the first load, so an entry is added for the second one to
    // remove.
    web.pBoard.players["meanwhile"] = playerData{};
    web.LoadPBoardData(das, note("second"));
    EXPECT_TRUE(web.pBoard.players.empty()) << "the second load empties the board again";
    ASSERT_TRUE(pump(web, [&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"second found", "first found"}));
    EXPECT_TRUE(web.findBoardPlayer(std::string("first")));
    EXPECT_FALSE(web.findBoardPlayer(std::string("second"))) << "the last reply replaced it";
}

TEST(WebRequests, CallbacksRunInTheOrderTransfersFinish) {
    ScriptedHttp http;
    http.answer("slow", {200, "slow", 400ms});
    http.answer("fast", {200, "fast"});
    GameWeb web(WebOptions{});
    std::vector<std::string> order;
    auto note = [&](bool, bool, const NullableString&, const NullableString& data) {
        order.push_back(data.value_or("?"));
    };
    // The slow request starts first but its answer is held back for 400 ms. If the client ran its
    // transfers one after another the order would be "slow", "fast", so the test also shows that
    // they overlap.
    web.LoadRemoteData(http.base() + "slow", "GET", "", note);
    web.LoadRemoteData(http.base() + "fast", "GET", "", note);
    ASSERT_TRUE(pump(web, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST(WebRequests, ARequestNobodyAnswersEndsAtTheTimeout) {
    ScriptedHttp http;  // "silent" has no answer: the connection is held open
    WebOptions o;
    // Far below the 10 s that pump waits, so the callback has to come from the client's own limit
    // for the test to pass.
    o.totalTimeoutMs = 300;
    GameWeb web(o);
    Outcome out;
    web.LoadRemoteData(http.base() + "silent", "POST", "{}", recordInto(out));
    ASSERT_TRUE(pump(
        web, [&] { return out.called; }, 10s));
    EXPECT_TRUE(out.net);
    EXPECT_FALSE(out.http);
    ASSERT_TRUE(out.error);
    // The first letter is left out so that both "Timeout" and "timeout" match.
    EXPECT_NE(out.error->find("imeout"), std::string::npos) << *out.error;
}

TEST(WebRequests, AReplyOverTheCapIsCutOff) {
    ScriptedHttp http;
    http.answer("big", {200, std::string(64 * 1024, 'x')});
    WebOptions o;
    // The reply of 64 * 1024 = 65536 bytes is well above this cap. It counts as a network failure
    // although the server answered 200, and no part of the body is handed over.
    o.maxReplyBytes = 1024;
    GameWeb web(o);
    Outcome out;
    web.LoadRemoteData(http.base() + "big", "GET", "", recordInto(out));
    ASSERT_TRUE(pump(web, [&] { return out.called; }));
    EXPECT_TRUE(out.net);
    EXPECT_FALSE(out.data);
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->find("larger than 1024"), std::string::npos) << *out.error;
}

TEST(WebRequests, NoCallbackAfterTheClientOrTheGuardIsGone) {
    ScriptedHttp http;
    http.answer("ok", {200, "{}"});
    bool called = false;
    {
        GameWeb web(WebOptions{});
        // The server has no answer for "silent", so the transfer is still open when the client is
        // destroyed at the end of the block. called is declared outside the block so that it can
        // be checked afterwards.
        web.LoadRemoteData(http.base() + "silent", "GET", "", [&](auto&&...) { called = true; });
        EXPECT_EQ(GameWeb::Instance(), &web);
        // Leaving the scope with the transfer under way stops the worker.
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(GameWeb::Instance(), nullptr);

    GameWeb web(WebOptions{});
    {
        GameWeb second(WebOptions{});
        // A second client does not take over Instance(), and its destruction must not clear the
        // pointer either, which the check after the block shows.
        EXPECT_EQ(GameWeb::Instance(), &web) << "the first one stays the process's";
    }
    EXPECT_EQ(GameWeb::Instance(), &web);
    auto guard = std::make_unique<WebGuard>();
    web.LoadRemoteData(http.base() + "ok", "GET", "",
                       guard->wrap([&](auto&&...) { called = true; }));
    // No pollEvents has run since the request, so the guard is gone before the callback could be
    // delivered. The transfer itself still finishes, as pending() falling to 0 shows; only the
    // callback is dropped.
    guard.reset();
    ASSERT_TRUE(pump(web, [&] { return web.pending() == 0; }));
    EXPECT_FALSE(called);
}

TEST(WebRequests, PicturesThatAreNotPicturesAreRefused) {
    ScriptedHttp http;
    http.answer("junk.jpg", {200, "not a picture"});
    GameWeb web(WebOptions{});
    PictureOutcome junk;
    web.GetRemoteTexture(http.base() + "junk.jpg", recordPictureInto(junk));
    ASSERT_TRUE(pump(web, [&] { return junk.called; }));
    // The transfer succeeded and the failure lies in the content. It is marked by both flags at
    // once, whereas an HTTP status such as 401 sets http alone.
    EXPECT_TRUE(junk.net && junk.http);
    EXPECT_TRUE(junk.error);
    EXPECT_FALSE(junk.picture);
}

TEST(WebRequests, PlayerPicturesComeOnlyFromTheHostsPictureFolder) {
    ScriptedHttp http;
    Image image(4, 3);
    const auto png = encodePng(image);
    // PNG data contains zero bytes, so the string is built from the iterator range and not from a
    // C string, which would end at the first of them.
    http.answer("img/spool/p.png", {200, std::string(png.begin(), png.end())});
    ClientConfig das = guestAt(http.base().substr(0, http.base().size() - 1), "Lu");
    engine::Resources resources("/nonexistent");
    GameWeb web(WebOptions{});

    PictureOutcome fine;
    web.LoadPlayerPicture(das, "img/spool/p.png", resources, recordPictureInto(fine));
    ASSERT_TRUE(pump(web, [&] { return fine.called; }));
    EXPECT_FALSE(fine.net || fine.http) << fine.error.value_or("");
    ASSERT_TRUE(resources.picture("img/spool/p.png"));
    EXPECT_EQ(resources.picture("img/spool/p.png")->width(), 4);

    // Each path breaks the rule in its own way: outside img/, leaving it through "..", with a
    // query, with "@", with an address inside, and empty. The client refuses them itself, so the
    // server's request count must not move.
    for (const char* path : {"Images/Die3", "img/../Images/Die3", "img/spool/p.png?x=1",
                             "img/x@evil", "img/http://evil/p.png", ""}) {
        SCOPED_TRACE(path);
        const int before = http.requests();
        PictureOutcome refused;
        web.LoadPlayerPicture(das, path, resources, recordPictureInto(refused));
        ASSERT_TRUE(pump(web, [&] { return refused.called; }));
        EXPECT_TRUE(refused.net && refused.http);
        EXPECT_FALSE(refused.picture);
        EXPECT_EQ(http.requests(), before);
        EXPECT_FALSE(resources.picture(path));
    }
}

// A player without a picture is normal: the host answers 404 and the generic
// avatar stays, without an error in the log; a player the board lists without
// a picture is not even asked for. A host that fails still shows in the log.
TEST(WebRequests, AMissingPlayerPictureIsNoErrorAndAFailingHostIs) {
    ScriptedHttp http;
    http.answer("img/spool/" + std::string(32, 'a') + ".jpg", {404, R"({"error":"no such"})"});
    http.answer("img/spool/" + std::string(32, 'b') + ".jpg", {503, "busy"});
    Image image(4, 3);
    const auto png = encodePng(image);
    http.answer("img/spool/" + std::string(32, 'c') + ".jpg",
                {200, std::string(png.begin(), png.end())});
    ClientConfig das = guestAt(http.base().substr(0, http.base().size() - 1), "Lu");
    engine::Resources resources("/nonexistent");
    WebOptions o;
    // Nobody answers for 'e', so that case ends only at this timeout.
    o.totalTimeoutMs = 300;
    GameWeb web(o);
    // The board lists "a" and "c" with a picture, "d" without.
    auto listed = [&](char who, const char* picture) {
        playerData p;
        p.ddupit = std::string(32, who);
        p.picture = picture;
        web.pBoard.players[std::string(1, who)] = p;
    };
    listed('a', "img/spool/aaaa.jpg");
    listed('c', "img/spool/cccc.jpg");
    listed('d', "");

    struct Case {
        const char* what;
        char who;
        bool asked, net, http, picture;
        bool logsFailure;  // a warning or an error line naming the path
    };
    // 'b' and 'e' are not on the board at all, and such players are still asked for. For 'd' the
    // client reports the same flags as for a 404 without sending a request.
    const Case cases[] = {
        {"no such picture on the host", 'a', true, false, true, false, false},
        {"the host fails", 'b', true, false, true, false, true},
        {"the host does not answer", 'e', true, true, false, false, true},
        {"the board says it has none", 'd', false, false, true, false, false},
        {"a picture", 'c', true, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "img/spool/" + std::string(32, c.who) + ".jpg";
        // Made anew for each case, so that it holds the log lines of this request alone.
        engine::LogCapture log;
        const int before = http.requests();
        PictureOutcome got;
        web.LoadPlayerPicture(das, path, resources, recordPictureInto(got));
        ASSERT_TRUE(pump(web, [&] { return got.called; }));
        // Greater, and not exactly one more, so the number of attempts is left open.
        EXPECT_EQ(http.requests() > before, c.asked);
        EXPECT_EQ(got.net, c.net);
        EXPECT_EQ(got.http, c.http);
        EXPECT_EQ(got.picture != nullptr, c.picture);
        int failures = 0, debug = 0;
        for (const auto& line : log.lines()) {
            // Counts everything from Warning upwards, and each such line has to name the path, so
            // that the log tells which picture failed.
            if (line.level >= engine::LogLevel::Warning) {
                ++failures;
                EXPECT_NE(line.text.find(path), std::string::npos) << line.text;
            }
            if (line.level == engine::LogLevel::Debug) ++debug;
        }
        EXPECT_EQ(failures > 0, c.logsFailure);
        EXPECT_LE(debug, 1);
    }
}

}  // namespace
}  // namespace domino
