// The web API in-process: the board's meanings and the life of a ticket.
#include <gtest/gtest.h>

#include "harness.h"
#include "server/net/metrics.h"
#include "server/store/store.h"
#include "server/web/web_api.h"

namespace dominod::test {
namespace {

using nlohmann::json;

// Runs a WebApi in the test process over an SQLite store in a fresh folder. Members are built in
// the order they stand, so the folder exists before the store opens and the store before the api
// that refers to it; keep that order.
struct Api {
    std::filesystem::path dir = freshDir();
    std::unique_ptr<Store> store = openSqliteStore(dir / "db.sqlite");
    Metrics metrics;
    Seconds now = 1'700'000'000;
    WebApi api{*store, metrics, webOptions(dir)};
    Api() {
        // The clock reads now at every call, so a test moves time by changing that member.
        api.setClock([this] { return now; });
    }
    HttpResponse post(const std::string& path, const json& body) {
        HttpRequest r;
        r.method = "POST";
        r.target = path;
        r.body = body.dump();
        return api.handle(r);
    }
    // EXPECT_EQ does not stop on a failure, so a refused registration still goes on to the parse
    // and returns whatever JSON the error reply holds.
    json guest(const std::string& name) {
        auto r = post("/wanato", {{"auth_type", "AN"}, {"player", name}});
        EXPECT_EQ(r.status, 200) << r.body;
        return json::parse(r.body);
    }
    json board() { return json::parse(post("/pBoard", json::object()).body); }
};

TEST(Board, TicketsExpire) {
    Api a;
    auto reg = a.guest("Ana");
    json ad = {{"ddupit", reg["ddupit"]}, {"csrf", reg["wanato"]}, {"type", "banner"}};
    EXPECT_EQ(a.post("/pAdCount", ad).status, 200);
    // One second past the lifetime the reply itself names, so the test holds for whatever lifetime
    // the server sets. The same request passed with 200 just before, which leaves age as the only
    // reason for the 401.
    a.now += reg["ticket_ttl"].get<Seconds>() + 1;
    EXPECT_EQ(a.post("/pAdCount", ad).status, 401);
}

TEST(Board, TablesAndPlayersCarryTheirMeanings) {
    Api a;
    auto ana = a.guest("Ana");
    // AuthToken is a string that itself holds JSON. The harness verifier takes "ok:bea" and makes
    // "bea" the identity.
    auto reg = a.post("/wanato", {{"auth_type", "GO"},
                                  {"player", "Bea"},
                                  {"country", "br"},
                                  {"AuthToken", R"({"IdToken": "ok:bea"})"}});
    auto bea = json::parse(reg.body);
    auto cid =
        a.post("/wanato",
               {{"auth_type", "FB"}, {"player", "Cid"}, {"AuthToken", R"({"IdToken": "ok:cid"})"}});
    auto cidj = json::parse(cid.body);

    TableRow standing = tableRow("{t1}", "Caracas", "VE", "", "Gold", "Blue", 100, 0, true, true);
    // An hour of age must not show: a standing table reports "-1" minutes however old it is.
    standing.created = a.now - 3600;
    TableRow waiting = tableRow("{t2}", "Mine", "MX", "", "Red", "Green", 200, 50, true, false);
    // The age is 310 seconds, and 310 / 60 gives 5 whole minutes with 10 seconds dropped, hence
    // the "5" expected below.
    waiting.created = a.now - 5 * 60 - 10;
    TableRow gone = tableRow("{t3}", "Old", "FID", "", "Gold", "Blue", 200, 0, true, true);
    gone.closed = a.now - 10;
    // A private table shows only to its members, whom the live tables know.
    TableRow secret = tableRow("{t4}", "Ours", "FID", "", "Gold", "Blue", 200, 0, false, false);
    // The braces copy the rows, so created and closed have to be set before this line.
    for (const auto& t : {standing, waiting, gone, secret}) a.store->saveTable(t);

    // Bea outranks Cid; the wallet follows the ledger, clamped to 32 bits.
    auto row = *a.store->player(bea["ddupit"]);
    // The row is a copy; the new rank reaches the store only through updatePlayerRecord.
    row.rank = 9.5f;
    a.store->updatePlayerRecord(row);
    row = *a.store->player(cidj["ddupit"]);
    row.rank = 3.0f;
    a.store->updatePlayerRecord(row);
    // Positions are worked out here from the stored ranks, so both updates must come first: 9.5
    // puts Bea first and 3.0 puts Cid second.
    a.store->rerank();
    a.store->post({posting(bea["ddupit"], 3'000'000'000LL, "grant"),
                   posting(cidj["ddupit"], -20, "abandon_fine")});

    auto b = a.board();
    // Four rows were saved. The closed {t3} and the private {t4} must be missing, and the ASSERT
    // ends the test before the lookups below could work on absent tables.
    ASSERT_EQ(b["tables"].size(), 2u);
    auto t1 = b["tables"]["{t1}"], t2 = b["tables"]["{t2}"];
    EXPECT_EQ(t1["gcmins"], "-1");
    EXPECT_EQ(t2["gcmins"], "5");
    EXPECT_EQ(t1["state"], "open");
    // This api was given no live board, so the count of players comes out as "0".
    EXPECT_EQ(t1["players"], "0");
    EXPECT_EQ(t1["maxpoints"], "100");
    EXPECT_EQ(t2["entry_bet"], "50");
    EXPECT_TRUE(t1["perms"]["publica"].get<bool>());
    EXPECT_FALSE(b["tables"].contains("{t4}"));

    auto pa = b["players"][ana["ddupit"].get<std::string>()];
    auto pb = b["players"][bea["ddupit"].get<std::string>()];
    auto pc = b["players"][cidj["ddupit"].get<std::string>()];
    EXPECT_EQ(pa["gcmins"], "-2");  // guests stay out of the ranking
    EXPECT_EQ(pb["gcmins"], "-1");
    // Ana, a guest, takes no place, so the ranked players still start at 1.
    EXPECT_EQ(pa["position"], -1);
    EXPECT_EQ(pb["position"], 1);
    EXPECT_EQ(pc["position"], 2);
    EXPECT_EQ(pb["country"], "BR");
    // The ledger holds 3,000,000,000, which is above the largest signed 32-bit value, so the board
    // shows that largest value. Cid's -20 fits and keeps its sign.
    EXPECT_EQ(pb["coins_balance"], 2147483647);
    EXPECT_EQ(pc["coins_balance"], -20);
    EXPECT_EQ(pb["state"], "3");
    EXPECT_EQ(pb["games_won"], "0");

    // Cid overtakes Bea: positions swap and each remembers the one before.
    row = *a.store->player(cidj["ddupit"]);
    // 20.0 is above Bea's 9.5, so the next rerank moves Cid from 2 to 1 and Bea from 1 to 2.
    row.rank = 20.0f;
    a.store->updatePlayerRecord(row);
    a.store->rerank();
    // The earlier pb and pc are copies out of the old reply and would not change, so the board is
    // asked for again.
    b = a.board();
    pb = b["players"][bea["ddupit"].get<std::string>()];
    pc = b["players"][cidj["ddupit"].get<std::string>()];
    EXPECT_EQ(pc["position"], 1);
    EXPECT_EQ(pc["prev_position"], 2);
    EXPECT_EQ(pb["position"], 2);
    EXPECT_EQ(pb["prev_position"], 1);
}

TEST(Board, OlderClientsAreToldToUpdate) {
    auto dir = freshDir();
    auto store = openSqliteStore(dir / "db.sqlite");
    Metrics metrics;
    auto options = webOptions(dir);
    // The options go in when the WebApi is built, so this test sets up its own instead of using
    // Api.
    options.latest_client_version = "1.9.2";
    WebApi api(*store, metrics, options);
    struct Case {
        json version;
        bool update;
    };
    // Version parts compare as numbers, not as text: 1.10 is newer than 1.9.2 because 10 > 9, and
    // 0.10 is older because 0 < 1. An equal version or a null one asks for no update.
    for (const auto& c : {Case{"1.9.1", true}, Case{"0.10", true}, Case{"1.9.2", false},
                          Case{"1.10", false}, Case{nullptr, false}}) {
        json reg = {{"auth_type", "AN"}, {"player", "Ana"}, {"version", c.version}};
        HttpRequest r;
        r.method = "POST";
        r.target = "/wanato";
        r.body = reg.dump();
        EXPECT_EQ(json::parse(api.handle(r).body)["needUpdate"], c.update) << c.version;
    }
}

// The board a live table service adds to.
class FakeLive final : public LiveBoard {
  public:
    std::uint64_t gen = 1;
    std::string seated;
    std::uint64_t generation() const override { return gen; }
    // Works on the board already filled from the store and overwrites only what the live side
    // knows: the player count of each table, and the state and table of the seated player.
    void fill(domino::pBoardData& board) override {
        for (auto& [id, t] : board.tables) t.players = "1";
        // find leaves the board as it is when the seated id is not on it, where indexing would add
        // an empty player.
        if (auto it = board.players.find(seated); it != board.players.end()) {
            it->second.state = "1";
            it->second.utidt = "{t1}";
        }
    }
};

TEST(Board, LiveTablesOverlayTheStoredBoardAndRefreshIt) {
    auto dir = freshDir();
    auto store = openSqliteStore(dir / "db.sqlite");
    Metrics metrics;
    FakeLive live;
    WebApi api(*store, metrics, webOptions(dir), &live);
    store->saveTable(tableRow("{t1}", "Caracas", "VE", "", "Gold", "Blue", 100, 0, true, true));
    // The values follow the order in which HttpRequest declares its members. The backslashes in
    // the raw string belong to the JSON, since AuthToken is a string with JSON inside.
    HttpRequest reg{0,
                    "POST",
                    "/wanato",
                    "",
                    "",
                    false,
                    R"({"auth_type":"FB","player":"Bea","AuthToken":"{\"IdToken\":\"ok:bea\"}"})"};
    auto ddupit = json::parse(api.handle(reg).body)["ddupit"].get<std::string>();
    HttpRequest board{0, "POST", "/pBoard", "", "", false, "{}"};
    auto b = json::parse(api.handle(board).body);
    // The stored row alone would give "0"; the "1" shows that fill ran over it.
    EXPECT_EQ(b["tables"]["{t1}"]["players"], "1");
    EXPECT_EQ(b["players"][ddupit]["state"], "3");
    live.seated = ddupit;
    // The seat and the generation change together: the generation is how the live side reports
    // that its data is new, and the second reply must show the seat.
    ++live.gen;
    b = json::parse(api.handle(board).body);
    EXPECT_EQ(b["players"][ddupit]["state"], "1");
    EXPECT_EQ(b["players"][ddupit]["utidt"], "{t1}");
}

}  // namespace
}  // namespace dominod::test
