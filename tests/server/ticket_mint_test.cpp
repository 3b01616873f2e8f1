// The tickets dominod puts in every message: each names its player until it
// expires, and anything changed in one, or made with another key, names
// nobody.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/web/ticket_mint.h"

namespace dominod {
namespace {

const std::string kKey(40, 'k');

TEST(TicketMint, ATicketNamesItsPlayerUntilItExpires) {
    const TicketMint mint(kKey);
    for (const std::string who : {"0123456789abcdef0123456789abcdef", "", "a.b\"c\xC3\xA9\n"}) {
        const std::string t = mint.mint(who, 1000);
        EXPECT_EQ(mint.owner(t, 999), who);
        EXPECT_EQ(mint.owner(t, 1000), who);
        EXPECT_EQ(mint.owner(t, 1001), std::nullopt) << "expired";
        // Only characters that need no escaping in a message.
        EXPECT_EQ(t.find_first_not_of("0123456789abcdefm."), std::string::npos) << t;
    }
    // Fresh every time, for the same player and expiry.
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) seen.insert(mint.mint("p", 1000));
    EXPECT_EQ(seen.size(), 50u);
}

TEST(TicketMint, AChangedTicketOrAnotherKeysNamesNobody) {
    const TicketMint mint(kKey), other(std::string(40, 'x'));
    const std::string t = mint.mint("player-1", 5000);
    EXPECT_EQ(other.owner(t, 0), std::nullopt);
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::string bad = t;
        bad[i] = bad[i] == '1' ? '2' : '1';
        EXPECT_EQ(mint.owner(bad, 0), std::nullopt) << "byte " << i;
    }
    for (const std::string& bad :
         {std::string(), std::string("m1."), t.substr(0, t.size() - 1), t + "0", "x" + t,
          t.substr(0, t.rfind('.')), std::string(600, 'm')})
        EXPECT_EQ(mint.owner(bad, 0), std::nullopt) << bad;
    EXPECT_THROW(TicketMint(std::string(31, 'k')), std::runtime_error);
}

TEST(TicketMint, ThreadsMintAndCheckAtOnce) {
    const TicketMint mint(kKey);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < 500; ++i) {
                const std::string who = "p" + std::to_string(k * 1000 + i);
                if (mint.owner(mint.mint(who, 10), 0) != who) ++wrong[k];
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace dominod
