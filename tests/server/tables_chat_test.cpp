// Chat at a table: seated players' texts go to the other players through the
// chat filter, within a limit of their own; nobody else may talk.
#include <gtest/gtest.h>

#include "table_harness.h"

namespace dominod::testing {
namespace {

using std::chrono::milliseconds;

// Seats three players at a table in the test's own thread, then checks what talk returns against
// the "pTalk" messages in each session's inbox. The clock, accounts and queue stand before the
// table because it is built on them and must be destroyed first. No test here runs the queue, so a
// relayed text has to reach the inboxes within talk itself.
struct ChatTable {
    FakeClock clock;
    FakeAccounts accounts;
    WorkQueue work;
    Table table;
    TestPlayer a{"ana"}, b{"bob"}, c{"cid"};
    explicit ChatTable(TableSettings s = quick())
        : table(setupFor("UN", 3), std::move(s), clock, accounts, work.defer()) {
        // EXPECT rather than ASSERT, since ASSERT returns from the function and a constructor
        // cannot hold that.
        for (TestPlayer* p : {&a, &b, &c}) EXPECT_TRUE(p->join(table));
    }
    std::vector<json> heard(const TestPlayer& p) const { return p.session->named("pTalk"); }
};

TEST(Chat, ASeatedPlayersTextGoesToTheOtherPlayersOnly) {
    ChatTable t;
    ASSERT_TRUE(t.table.talk(t.a.session, "Hola, que tal?"));
    EXPECT_TRUE(t.heard(t.a).empty());
    for (TestPlayer* p : {&t.b, &t.c}) {
        const auto got = t.heard(*p);
        // Stops here on a wrong count, as got[0] below needs an element.
        ASSERT_EQ(got.size(), 1u) << p->who.player;
        EXPECT_EQ(got[0]["who"], "ana");
        EXPECT_EQ(got[0]["message"], "Hola, que tal?");
        // "player" names the receiver and "who" the speaker, so each copy differs.
        EXPECT_EQ(got[0]["player"], p->who.player);
        EXPECT_EQ(got[0]["utidt"], t.table.utidt());
    }
}

TEST(Chat, TextsTheFilterRefusesAndStrangersAreNotRelayed) {
    ChatTable t;
    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"empty", ""},
        {"61 characters", std::string(61, 'a')},
        {"a semicolon", "drop table;"},
        {"markup", "<b>hi</b>"},
        {"a quote", "say \"hi\""},
        {"not ASCII", "ni\xc3\xb1o"},
    };
    for (const auto& r : refused) EXPECT_FALSE(t.table.talk(t.a.session, r.text)) << r.what;
    // With the 61 characters refused above, this pins the longest text at exactly 60.
    EXPECT_TRUE(t.table.talk(t.a.session, std::string(60, 'a')));

    // A watcher, or a connection that never sat here, may not talk.
    auto watcher = std::make_shared<FakeSession>();
    t.table.watch(watcher);
    EXPECT_FALSE(t.table.talk(watcher, "hello"));
    EXPECT_FALSE(t.table.talk(std::make_shared<FakeSession>(), "hello"));
    // The one text bob heard is the 60-character one.
    EXPECT_EQ(t.heard(t.b).size(), 1u);
    EXPECT_TRUE(watcher->named("pTalk").empty());
}

TEST(Chat, EachPlayerHasALimitWithinTheWindowOfItsOwn) {
    TableSettings s = quick();
    s.talkLimit = 3;
    s.talkWindow = milliseconds(10000);
    ChatTable t(s);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.table.talk(t.a.session, "hi " + std::to_string(i)));
    EXPECT_FALSE(t.table.talk(t.a.session, "one more"));
    // Another player's texts are not counted against ana.
    EXPECT_TRUE(t.table.talk(t.b.session, "hello"));
    // All of ana's texts were sent at 0 ms, so 9999 is the last millisecond inside the window and
    // 10000 the first outside.
    t.clock.advance(milliseconds(9999));
    EXPECT_FALSE(t.table.talk(t.a.session, "still too soon"));
    t.clock.advance(milliseconds(1));
    EXPECT_TRUE(t.table.talk(t.a.session, "again"));
    // Three from ana, one from bob and ana's "again" make 5; the two refused texts add nothing.
    EXPECT_EQ(t.heard(t.c).size(), 5u);
}

}  // namespace
}  // namespace dominod::testing
