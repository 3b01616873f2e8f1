// The bounded mutation loop: random and mutated messages (seeded from real
// ones) go through the dispatcher and the state mapping without a crash, a
// sanitizer report or growth of the records.
#include <gtest/gtest.h>

#include "fuzz_driver.h"

namespace domino::net_test {
namespace {

TEST(Fuzz, MutatedMessagesNeverHarmTheClient) {
    const auto seeds = seedMessages();
    engine::setLogLevel(engine::LogLevel::Error);  // the loop's own refusals are expected
    engine::LogCapture quiet;
    std::mt19937 rng(11);
    auto table = std::make_unique<FuzzTable>();
    std::string current = seeds[0];
    for (int i = 0; i < 4000; ++i) {
        if (i % 500 == 0) table = std::make_unique<FuzzTable>();
        // Chains of mutations from a seed, restarted now and then.
        if (i % 8 == 0) current = seeds[rng() % seeds.size()];
        current = mutate(current, rng, seeds);
        if (current.size() > 64 * 1024) current = seeds[rng() % seeds.size()];
        table->feed(current);
        const GameControl& g = *table->driver.wholeG;
        ASSERT_LE(g.players.size(), static_cast<std::size_t>(table->driver.MAX_PLAYERS));
        ASSERT_LE(g.textures.size(), static_cast<std::size_t>(table->driver.MAX_PLAYERS));
        for (int32_t t : table->driver.localP.tiles) ASSERT_TRUE(t >= 0 && t < 28);
        for (const auto& [name, p] : *table->driver.G->P)
            for (int32_t t : p.tiles) ASSERT_TRUE(t >= 0 && t < 28) << name;
    }
    engine::setLogLevel(engine::LogLevel::Debug);
    // The seeds themselves are taken in.
    FuzzTable fresh;
    for (const auto& s : seeds) fresh.feed(s);
    EXPECT_EQ(fresh.das.state, 30) << "the last seed of the round is the pWait";
}

}  // namespace
}  // namespace domino::net_test
