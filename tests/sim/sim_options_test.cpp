/*
 * Checks how command-line arguments become a SimOptions and how TranscriptWriter turns game events
 * into lines of JSON. The option tests hand an argument list to parseSimOptions, which returns
 * whether it accepted the list, fills the struct and gives an error text on refusal; they then
 * read the fields back. The transcript tests write into a string stream, split it at the newlines
 * and parse each line again, so they see what a reader of the transcript would.
 */
#include "sim/sim_options.h"

#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/transcript.h"

namespace domino {
namespace {

TEST(SimOptions, ParsesEveryOption) {
    SimOptions o;
    std::string err;
    // Covers both ways of giving a value: as the next argument, and joined with '=' as in
    // --data-dir=/tmp/d.
    ASSERT_TRUE(parseSimOptions({"--games", "200", "--rules", "MX", "--seed", "7", "--level", "1",
                                 "--transcript", "t.jsonl", "--data-dir=/tmp/d"},
                                o, err))
        << err;
    EXPECT_EQ(o.games, 200);
    EXPECT_EQ(o.rules, "MX");
    EXPECT_EQ(o.seed, 7u);
    // A single --level sets both entries; --levels sets them one by one.
    EXPECT_EQ(o.levels[0], 1);
    EXPECT_EQ(o.levels[1], 1);
    EXPECT_EQ(o.transcript, "t.jsonl");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_FALSE(o.custom);
}

TEST(SimOptions, DefaultsAndHelp) {
    SimOptions o;
    std::string err;
    ASSERT_TRUE(parseSimOptions({}, o, err));
    EXPECT_EQ(o.games, 1);
    EXPECT_EQ(o.rules, "FID");
    EXPECT_EQ(o.levels[0], 2);
    EXPECT_EQ(o.levels[1], 2);
    EXPECT_GE(o.jobs, 1);  // the cores
    EXPECT_FALSE(o.oneTable);
    // Help counts as a successful parse, so a caller has to look at the help flag itself.
    ASSERT_TRUE(parseSimOptions({"--help"}, o, err));
    EXPECT_TRUE(o.help);
}

TEST(SimOptions, LevelsJobsAndOneTable) {
    SimOptions o;
    std::string err;
    ASSERT_TRUE(parseSimOptions({"--levels", "2,0", "--jobs", "3"}, o, err)) << err;
    EXPECT_EQ(o.levels[0], 2);
    EXPECT_EQ(o.levels[1], 0);
    EXPECT_EQ(o.jobs, 3);
    // The struct still holds jobs == 3 from the parse above, so the 1 expected below has to come
    // from this call.
    ASSERT_TRUE(parseSimOptions({"--one-table"}, o, err)) << err;
    EXPECT_TRUE(o.oneTable);
    EXPECT_EQ(o.jobs, 1);
}

TEST(SimOptions, RuleSetKeysAreTakenInAnyCase) {
    struct Case {
        const char* given;
        const char* key;
    } cases[] = {{"mx", "MX"}, {"Fid", "FID"}, {"un", "UN"}, {"vE", "VE"}, {"co", "CO"}};
    for (const auto& c : cases) {
        SimOptions o;
        std::string err;
        ASSERT_TRUE(parseSimOptions({"--rules", c.given}, o, err)) << c.given << ": " << err;
        EXPECT_EQ(o.rules, c.key);
    }
    SimOptions o;
    std::string err;
    ASSERT_TRUE(parseSimOptions({"--rules", "custom", "--custom", R"({"maxPoints":60})"}, o, err))
        << err;
    EXPECT_EQ(o.rules, "CUSTOM");
}

TEST(SimOptions, CustomRuleSet) {
    SimOptions o;
    std::string err;
    ASSERT_TRUE(parseSimOptions(
        {"--rules", "CUSTOM", "--custom", R"({"maxPoints":60,"winOnTie":false})"}, o, err))
        << err;
    // Asserted rather than expected, because the next lines dereference it.
    ASSERT_TRUE(o.custom);
    EXPECT_EQ(o.custom->maxPoints, 60);
    EXPECT_FALSE(o.custom->winOnTie);
    EXPECT_TRUE(o.custom->accOwnPoints);  // a new rule's value
}

TEST(SimOptions, BadOptionsAreRefusedWithAMessage) {
    // Besides malformed values, the rows cover options that clash or depend on each other: --level
    // with --levels, --one-table with four jobs, and CUSTOM and --custom, which are refused
    // without each other. Levels 3 and -1 are out of range, while 0, 1 and 2 are accepted in the
    // tests above. A custom rule without maxPoints is refused, and so is one with an unknown key
    // such as colour.
    const std::vector<std::vector<std::string>> bad = {
        {"--games", "0"},
        {"--games", "x"},
        {"--games"},
        {"--level", "3"},
        {"--level", "-1"},
        {"--levels", "2"},
        {"--levels", "2,3"},
        {"--levels", "a,1"},
        {"--level", "1", "--levels", "2,1"},
        {"--jobs", "0"},
        {"--jobs", "x"},
        {"--one-table", "--jobs", "4"},
        {"--rules", "XX"},
        {"--rules", "CUSTOM"},
        {"--rules", "CUSTOM", "--custom", "[1]"},
        {"--rules", "CUSTOM", "--custom", "{\"maxPoints\":\"a\"}"},
        {"--rules", "CUSTOM", "--custom", "{\"winOnTie\":true}"},
        {"--rules", "CUSTOM", "--custom", "{\"maxPoints\":-5}"},
        {"--rules", "CUSTOM", "--custom", "{\"maxPoints\":50,\"colour\":1}"},
        {"--custom", "{\"maxPoints\":50}"},
        {"--seed", "-1"},
        {"--frobnicate"},
        {"--transcript", ""},
    };
    for (const auto& args : bad) {
        // Fresh for each row, so a message left by an earlier row cannot satisfy the check for a
        // non-empty one.
        SimOptions o;
        std::string err;
        EXPECT_FALSE(parseSimOptions(args, o, err)) << args[0];
        EXPECT_FALSE(err.empty()) << args[0];
    }
}

TEST(Transcript, EventsAreOneJsonObjectPerLineInOrder) {
    std::ostringstream out;
    TranscriptWriter w(out);
    w.game(1, "FID", *RuleSets::named().find("FID"), {2, 1}, {"Ana", "E", "N", "W"},
           {"Gold", "Blue"});
    w.play(1, 1, 2, "3:5", "left", {"3:5", "6:6"}, 3, 4);
    w.round(1, 1, -1, "----", true, 0, "Gold", 0, 0, 500);
    std::istringstream in(out.str());
    std::string line;
    // nlohmann::json sorts object keys when parsing, so these events cannot show the written
    // order; that is checked on the raw text at the end.
    std::vector<nlohmann::json> events;
    while (std::getline(in, line)) events.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["rule"]["maxPoints"], 200);
    // Pins the number of rule fields written, so adding or dropping one in the transcript shows up
    // here.
    EXPECT_EQ(events[0]["rule"].size(), 6u);
    EXPECT_EQ(events[0]["levels"], nlohmann::json::array({2, 1}));
    EXPECT_EQ(events[1]["ends"], nlohmann::json::array({3, 4}));
    EXPECT_EQ(events[1]["end"], "left");
    EXPECT_EQ(events[2]["last_winner"], "----");
    EXPECT_EQ(events[2]["totals"], nlohmann::json::array({0, 0}));
    // The documented key order is kept.
    EXPECT_EQ(out.str().rfind("{\"event\":\"game\",\"game\":1,\"rules\":\"FID\"", 0), 0u);
}

TEST(Transcript, ANameThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    std::ostringstream out;
    TranscriptWriter w(out);
    // The byte 0xff never occurs in valid UTF-8, and the JSON library's dump throws on such input
    // unless told otherwise.
    w.game(1, "FID", *RuleSets::named().find("FID"), {2, 2}, {"Ana\xff", "E", "N", "W"},
           {"Gold", "Blue"});
    w.round(1, 1, 0, "Ana\xff", false, 10, "Gold", 10, 0, 0);
    std::istringstream in(out.str());
    std::string line;
    std::vector<nlohmann::json> events;
    while (std::getline(in, line)) events.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(events.size(), 2u);
    // EF BF BD is the UTF-8 form of U+FFFD: the one bad byte becomes one replacement character and
    // the rest of the name stays.
    EXPECT_EQ(events[0]["players"][0], "Ana\xEF\xBF\xBD");
    EXPECT_EQ(events[1]["last_winner"], "Ana\xEF\xBF\xBD");
}

}  // namespace
}  // namespace domino
