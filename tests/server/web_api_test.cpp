// The web API of a real dominod, over loopback, as a client sees it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <fstream>

#include "harness.h"
#include "platform/base64.h"
#include "platform/image_codec.h"
#include "server/store/store.h"

namespace dominod::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Body for POST /wanato. A null credential leaves device_credential out of the request altogether,
// which is how the tests play a client that holds none. A null ddupit, in contrast, would still be
// sent as a null member.
json registration(const std::string& auth, const json& ddupit, const json& credential) {
    json reg = {{"auth_type", auth},    {"external_id", "x"}, {"player", "Pat"},
                {"name", "Pat"},        {"country", "MX"},    {"ddupit", ddupit},
                {"AuthToken", nullptr}, {"version", "0.1.0"}, {"device", "test"}};
    if (!credential.is_null()) reg["device_credential"] = credential;
    return reg;
}

// Every upload names the path "../../etc/x.jpg", so a test that stores a picture also shows that
// the path sent by the client plays no part in where the file goes.
json picture(const std::string& ddupit, const json& ticket, const std::string& data) {
    return {{"ddupit", ddupit}, {"ticket", ticket}, {"picture", "../../etc/x.jpg"}, {"data", data}};
}

// Three outcomes are told apart for a known ddupit: the right credential gives the same identity
// back, no credential gives a new identity, and a wrong one is refused with 401.
TEST(WebApi, GuestRegistersAndComesBackOnlyWithItsCredential) {
    Dominod server(freshDir());
    auto first = registerGuest(server.base(), "Ana");
    const std::string ddupit = first["ddupit"];
    ASSERT_EQ(ddupit.size(), 32u);
    ASSERT_TRUE(first["device_credential"].is_string());
    EXPECT_TRUE(first["wanato"].is_string());
    EXPECT_TRUE(first["needPic"].get<bool>());
    EXPECT_FALSE(first["may_play"].get<bool>());  // guests watch unless the operator says so

    // Back with its credential: the same identity, a new ticket, no new credential.
    auto back = httpPost(server.base() + "/wanato",
                         registration("AN", ddupit, first["device_credential"]).dump());
    ASSERT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(back.json()["ddupit"], ddupit);
    EXPECT_NE(back.json()["wanato"], first["wanato"]);
    EXPECT_TRUE(back.json()["device_credential"].is_null());

    // Somebody who only knows the (public) ddupit never gets that player's ticket.
    auto claim = httpPost(server.base() + "/wanato", registration("AN", ddupit, nullptr).dump());
    ASSERT_EQ(claim.status, 200);
    // Lacking a credential is no error for "AN": the reply is 200, but for another ddupit. Only a
    // credential that is present and wrong is refused, as the first case below shows.
    EXPECT_NE(claim.json()["ddupit"], ddupit);
    struct Refused {
        std::string auth;
        json credential;
    };
    for (const auto& c :
         {Refused{"AN", "forged"}, Refused{"FB", nullptr}, Refused{"GO", "forged"}}) {
        auto r =
            httpPost(server.base() + "/wanato", registration(c.auth, ddupit, c.credential).dump());
        EXPECT_EQ(r.status, 401) << c.auth << " " << c.credential;
        EXPECT_TRUE(r.json()["error"].is_string());
        // Holds for a missing member as well as for an explicit null, so a refusal may leave the
        // ticket out.
        EXPECT_TRUE(r.json()["wanato"].is_null());
    }
    // The impostor's ticket does not act for the victim.
    auto upload = httpPost(server.base() + "/pPicture",
                           picture(ddupit, claim.json()["wanato"], jpegBase64(8, 8)).dump());
    // The ticket sent here is genuine but was issued for the new ddupit, so the 401 depends on
    // ticket and ddupit being matched, not just on the ticket being known.
    EXPECT_EQ(upload.status, 401);

    // Searched last, so that the log already covers the successful, the refused and the mismatched
    // requests above.
    EXPECT_EQ(server.log().find(first["wanato"].get<std::string>()), std::string::npos)
        << "a ticket reached the log";
    EXPECT_EQ(server.log().find(first["device_credential"].get<std::string>()), std::string::npos);
}

TEST(WebApi, GuestsMayPlayWhenTheOperatorAllowsIt) {
    {
        // The block ends this server before the second one starts. Each has a folder of its own,
        // so the setting of the first cannot carry over into the second.
        Dominod server(freshDir("-cli"), {"--guests-play"});
        EXPECT_TRUE(registerGuest(server.base(), "Ana")["may_play"].get<bool>());
    }
    // The same from the config file in the data folder.
    auto dir = freshDir("-config");
    // The stream is a temporary that is closed at the end of this statement. The file is therefore
    // complete on disk before the server below starts and reads it.
    std::ofstream(dir / "dominod.json") << R"({"guests-play": true, "ticket-ttl": 600})";
    Dominod server(dir);
    auto reg = registerGuest(server.base(), "Ana");
    EXPECT_TRUE(reg["may_play"].get<bool>());
    EXPECT_EQ(reg["ticket_ttl"], 600);
}

TEST(WebApi, PicturesAreStoredReencodedWhereTheServerChooses) {
    Dominod server(freshDir(), {"--max-picture-bytes", "20000"});
    auto reg = registerGuest(server.base(), "Ana");
    const std::string ddupit = reg["ddupit"], ticket = reg["wanato"];

    auto up =
        httpPost(server.base() + "/pPicture", picture(ddupit, ticket, jpegBase64(64, 48)).dump());
    ASSERT_EQ(up.status, 200) << up.body;
    // The reply names a path built from the ddupit. The client's own "picture" value does not come
    // back.
    EXPECT_EQ(up.json()["picture"], "img/spool/" + ddupit + ".jpg");
    // Joined to the spool folder, "../../etc/x.jpg" would climb out of spool and then out of the
    // data folder, ending in an etc folder beside it.
    EXPECT_FALSE(fs::exists(server.dataDir() / ".." / "etc"));
    auto got = httpGet(server.base() + "/img/spool/" + ddupit + ".jpg");
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.contentType, "image/jpeg");
    // Decoding the served bytes shows that a readable image was kept, with its 64 by 48 size
    // unchanged by the re-encoding.
    auto img = domino::decodeImage(std::vector<std::uint8_t>(got.body.begin(), got.body.end()));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 64);
    EXPECT_EQ(img->height, 48);
    auto board = httpPost(server.base() + "/pBoard", "{}").json();
    EXPECT_EQ(board["players"][ddupit]["picture"], "img/spool/" + ddupit + ".jpg");

    // The screenshot wants the session ticket, not the ddupit.
    auto shot = picture(ddupit, ddupit, jpegBase64(32, 32));
    EXPECT_EQ(httpPost(server.base() + "/sPicture", shot.dump()).status, 401);
    // Nothing but the ticket changes between the two requests, so the 401 above can only come from
    // using the ddupit in its place.
    shot["ticket"] = ticket;
    ASSERT_EQ(httpPost(server.base() + "/sPicture", shot.dump()).status, 200);
    // Screenshots share the file name of the profile picture but lie in shots/, so one does not
    // overwrite the other.
    EXPECT_EQ(httpGet(server.base() + "/img/spool/shots/" + ddupit + ".jpg").status, 200);
}

TEST(WebApi, RefusedPicturesLeaveNothingStored) {
    Dominod server(freshDir(), {"--max-picture-bytes", "20000"});
    auto reg = registerGuest(server.base(), "Ana");
    const std::string ddupit = reg["ddupit"], ticket = reg["wanato"];
    domino::Image small(4, 4);
    std::vector<std::uint8_t> fakeJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6};
    std::vector<std::uint8_t> bigJpeg = fakeJpeg;
    // Padded from 10 to 30000 bytes, past the cap of 20000. The content is no more decodable than
    // the short version that gets 415, so the expected 413 also shows that size is judged before
    // decoding.
    bigJpeg.resize(30000, 0x55);
    struct Case {
        const char* what;
        std::string data;
        long status;
    };
    // 400 stands for data that is empty or not Base64, and 415 for data that decodes to bytes but
    // not to a JPEG. A valid PNG therefore gets 415 too.
    const Case cases[] = {
        {"PNG", domino::base64Encode(domino::encodePng(small)), 415},
        {"JPEG header only", domino::base64Encode(fakeJpeg), 415},
        {"not Base64", "@@@@", 400},
        {"empty", "", 400},
        {"over the byte cap", domino::base64Encode(bigJpeg), 413},
    };
    for (const auto& c : cases) {
        for (const char* endpoint : {"/pPicture", "/sPicture"}) {
            auto r = httpPost(server.base() + endpoint, picture(ddupit, ticket, c.data).dump());
            EXPECT_EQ(r.status, c.status) << c.what << " " << endpoint << " " << r.body;
            EXPECT_TRUE(r.json()["error"].is_string()) << c.what;
        }
    }
    EXPECT_EQ(httpGet(server.base() + "/img/spool/" + ddupit + ".jpg").status, 404);
    EXPECT_EQ(httpGet(server.base() + "/img/spool/shots/" + ddupit + ".jpg").status, 404);
    // is_empty throws when the folder does not exist, so this also requires the server to have
    // created spool/shots.
    EXPECT_TRUE(fs::is_empty(server.dataDir() / "spool" / "shots"));
    // %2F is an encoded slash: the name decodes to "../dominod.sqlite", which from the spool
    // folder would reach the database in the data folder.
    EXPECT_EQ(httpGet(server.base() + "/img/spool/..%2Fdominod.sqlite").status, 404);
}

TEST(WebApi, AdCountsNeedTheTicket) {
    auto dir = freshDir();
    std::string ddupit;
    {
        Dominod server(dir);
        auto reg = registerGuest(server.base(), "Ana");
        ddupit = reg["ddupit"];
        // The session ticket travels in the member "csrf" here, not in "ticket" as it does for
        // pictures.
        json ad = {{"ddupit", ddupit},  {"csrf", reg["wanato"]}, {"type", "rewarded"},
                   {"player", "Ana"},   {"country", "VE"},       {"device", "test"},
                   {"network", "local"}};
        // Two identical posts must count as two; repeats are not merged.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(httpPost(server.base() + "/pAdCount", ad.dump()).status, 200);
        ad["type"] = "popup";
        EXPECT_EQ(httpPost(server.base() + "/pAdCount", ad.dump()).status, 400);
        // The type is made valid again, so that the 401 below is owed to the forged ticket alone.
        ad["type"] = "banner";
        ad["csrf"] = "forged";
        EXPECT_EQ(httpPost(server.base() + "/pAdCount", ad.dump()).status, 401);
        // The server is stopped before its database is opened directly below, so the counts read
        // are those it left on disk.
        EXPECT_EQ(server.terminate(), 0);
    }
    auto store = openSqliteStore(dir / "dominod.sqlite");
    EXPECT_EQ(store->adCount(ddupit, "rewarded"), 2);
    EXPECT_EQ(store->adCount(ddupit, "banner"), 0);
}

TEST(WebApi, BadRequestsGetAClearErrorAndTheServerKeepsServing) {
    Dominod server(freshDir());
    struct Case {
        const char* what;
        const char* path;
        std::string body;  // "" : a GET
        long status;
    };
    // The huge body is 204800 spaces, which is not valid JSON either. Expecting 413 and not 400
    // means the size limit acts before the parser.
    const Case cases[] = {
        {"malformed JSON", "/wanato", "{\"auth_type\": ", 400},
        {"not an object", "/wanato", "[1,2]", 400},
        {"wrong type", "/wanato", R"({"auth_type": 5})", 400},
        {"wrong type in the board request", "/pBoard", R"({"coins_balance": "many"})", 400},
        {"unknown auth type", "/wanato", R"({"auth_type": "XX"})", 400},
        {"control characters in a name", "/wanato", R"({"auth_type": "AN", "player": "a\u0007b"})",
         400},
        {"bad country", "/wanato", R"({"auth_type": "AN", "country": "Venezuela"})", 400},
        {"huge body", "/pBoard", std::string(200 * 1024, ' '), 413},
        {"unknown endpoint", "/pSteal", "{}", 404},
        {"GET of a POST endpoint", "/wanato", "", 405},
    };
    for (const auto& c : cases) {
        auto r = c.body.empty() ? httpGet(server.base() + c.path)
                                : httpPost(server.base() + c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body << r.error;
        // Errors for an unknown path or a wrong method must be JSON as well. is_object comes first
        // because looking up a member by name in an array or a string throws.
        EXPECT_TRUE(r.json().is_object() && r.json()["error"].is_string())
            << c.what << ": " << r.body;
    }
    EXPECT_EQ(httpGet(server.base() + "/healthz").status, 200);
}

// A request that trickles in is cut off with 408 once its time is up.
TEST(WebApi, SlowRequestIsCutOff) {
    Dominod server(freshDir(), {"--request-timeout", "300"});
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server.httpPort()));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Content-Length promises 40 bytes but only 6 follow, so the server is left waiting for the
    // other 34.
    const std::string part =
        "POST /wanato HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40\r\n\r\n{\"auth";
    ASSERT_EQ(write(fd, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    // Limits each read to five seconds: if the server neither answers nor closes, read fails and
    // the loop ends, so the test fails instead of hanging.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string got;
    char buf[1024];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    close(fd);
    EXPECT_EQ(got.rfind("HTTP/1.1 408", 0), 0u) << got;
    EXPECT_NE(got.find("did not arrive in time"), std::string::npos) << got;
    EXPECT_EQ(httpGet(server.base() + "/healthz").status, 200);
}

TEST(WebApi, InvitationPageNamesTheTableSeatAndTeam) {
    auto dir = freshDir();
    {
        // The row is written straight to the database, and the block closes the store before the
        // server opens the same file. The markup in the name is there for the escaping checks
        // below.
        auto store = openSqliteStore(dir / "dominod.sqlite");
        TableRow t;
        t.id = "{4f6c3a2e-0000-4000-8000-000000000001}";
        t.name = "Mesa <b>1</b>";
        t.rules = "FID";
        t.team1 = "Gold";
        t.team2 = "Blue";
        t.maxpoints = 200;
        t.created = 1;
        store->saveTable(t);
    }
    Dominod server(dir);
    auto r =
        httpGet(server.base() +
                "/pInvitation?tid=%7B4f6c3a2e-0000-4000-8000-000000000001%7D&seat=2&team=Gold");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
    EXPECT_NE(r.body.find("Mesa &lt;b&gt;1&lt;/b&gt;"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("<b>1</b>"), std::string::npos);
    EXPECT_NE(r.body.find("Seat 2, team Gold"), std::string::npos);
    // The page repeats its own link: the braces of the id stay percent-encoded, and each & becomes
    // &amp; because the link stands in HTML.
    EXPECT_NE(
        r.body.find(
            server.base() +
            "/pInvitation?tid=%7B4f6c3a2e-0000-4000-8000-000000000001%7D&amp;seat=2&amp;team=Gold"),
        std::string::npos)
        << r.body;
    EXPECT_EQ(httpGet(server.base() + "/pInvitation?tid=nope&seat=1&team=Gold").status, 404);
    // The table "x" does not exist either, yet the answer is 400 and not 404: a seat of 4, a
    // missing seat or a missing team is refused ahead of the unknown table.
    for (const char* q : {"seat=4&team=Gold&tid=x", "tid=x&team=Gold", "tid=x&seat=1"})
        EXPECT_EQ(httpGet(server.base() + "/pInvitation?" + q).status, 400) << q;
}

TEST(WebApi, HealthAndMetrics) {
    Dominod server(freshDir());
    auto health = httpGet(server.base() + "/healthz");
    ASSERT_EQ(health.status, 200);
    EXPECT_EQ(health.json()["database"], "ok");
    registerGuest(server.base(), "Ana");
    // An unfinished object gives the one 400. With the registration above that makes two wanato
    // requests, hence one per status and a seconds count of 2 below.
    httpPost(server.base() + "/wanato", "{");
    auto m = httpGet(server.base() + "/metrics");
    ASSERT_EQ(m.status, 200);
    for (const char* line :
         {"dominod_requests_total{endpoint=\"wanato\",status=\"200\"} 1",
          "dominod_requests_total{endpoint=\"wanato\",status=\"400\"} 1",
          "dominod_request_seconds_count{endpoint=\"wanato\"} 2",
          "dominod_connections{listener=\"ws\"} 0", "dominod_ledger_entries_total 0"})
        EXPECT_NE(m.body.find(line), std::string::npos) << line << "\n" << m.body;
}

}  // namespace
}  // namespace dominod::test
