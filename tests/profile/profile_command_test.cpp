// "domino profile": the program loads damaged profiles as the game does and
// always comes up with a usable one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "profile_fixture.h"

namespace domino::testing {
namespace {

// These tests run the built domino program as a child process on the fixture's data folder and
// judge it by exit status, standard output and standard error. A test puts a profile, and
// sometimes a credentials.json, into the folder, calls run with the arguments and then parses the
// printed JSON or looks at the files left behind. The program shares nothing with the test process
// except that folder, so the files have to be closed before it starts.
struct CommandRun {
    // Stays -1 when the program could not be started, and is set to -1 when it ended by a signal,
    // so a crash cannot pass for an exit code.
    int status = -1;
    std::string out;
    std::string err;
};

class ProfileCommandTest : public ProfileTest {
  protected:
    void SetUp() override {
        // The base class has to run first, since the tests rely on the folder it sets up.
        ProfileTest::SetUp();
        binary = std::filesystem::path(DOMINO_BINARY_DIR) / "apps" / "domino";
        // A skip raised in SetUp keeps the test body from running, so a build without the program
        // does not count as a failure.
        if (!std::filesystem::exists(binary)) GTEST_SKIP() << "no " << binary;
    }

    CommandRun run(const std::string& args) const {
        // The pipe carries standard output alone, so errors go to a file. It lies beside the data
        // folder, not in it, and cannot be mistaken for something the program wrote there.
        const auto errFile = dir.string() + ".stderr";
        // The data folder from the environment does not exist, so a profile can be found only
        // through --data-dir. The arguments reach the shell unchanged, and callers must quote them
        // where needed.
        const std::string cmd = "env DOMINO_CREDENTIAL_STORE=file DOMINO_DATA_DIR=/nonexistent '" +
                                binary.string() + "' profile " + args + " 2>'" + errFile + "'";
        CommandRun r;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
        // pclose waits for the program to end, so the error file is complete when it is read
        // below.
        const int status = ::pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errFile);
        r.err.assign(std::istreambuf_iterator<char>(in), {});
        std::filesystem::remove(errFile);
        return r;
    }

    std::string dataDirArg() const { return "--data-dir '" + dir.string() + "'"; }

    std::filesystem::path binary;
};

TEST_F(ProfileCommandTest, DamagedFilesGiveANewGuestProfileAndExitZero) {
    auto good = handMadeProfile();
    std::vector<std::uint8_t> random(2000);
    std::mt19937 rng(99);
    for (auto& b : random) b = std::uint8_t(rng());
    // A well-formed stream in which nothing but the root's class name is wrong.
    nrbf::Graph foreign = corvalixConfig(ClientConfig()).toGraph();
    std::get<nrbf::ClassObject>(foreign.nodes.at(foreign.rootId)).className = "Other";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"zero length", {}, false},
        {"truncated", {good.begin(), good.begin() + good.size() / 3}, true},
        {"random", random, true},
        {"foreign class", nrbf::write(foreign), false},
    };
    for (const auto& k : cases) {
        writeFile(k.bytes);
        const CommandRun r = run("show " + dataDirArg());
        EXPECT_EQ(r.status, 0) << k.what << ": " << r.err;
        // With false as the last argument a parse error gives a discarded value instead of an
        // exception, and the next line reports it with the output.
        const auto j = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << k.what << ": " << r.out;
        const std::string name = j.value("name", "");
        EXPECT_EQ(name.rfind("Guest ", 0), 0u) << k.what;
        EXPECT_EQ(name.size(), 9u) << k.what;
        EXPECT_EQ(j["rules"], "FID");
        // Checked both ways: bytes that cannot be read must be reported, while an empty file or a
        // foreign class must pass without a message.
        EXPECT_EQ(r.err.find("Exception: ") != std::string::npos, k.logged) << k.what << r.err;
        // The new guest profile was written in place of the damaged file.
        EXPECT_TRUE(corvalixConfigData::readData().has_value()) << k.what;
    }
}

TEST_F(ProfileCommandTest, ShowRestoresTheSameProfileAndMasksCredentials) {
    writeFile(handMadeProfile());
    {
        // The token as the store keeps it.
        std::ofstream(dir / "credentials.json") << R"({"AuthToken":"{\"IdToken\":\"tok-77\"}"})";
    }
    const CommandRun first = run("show " + dataDirArg());
    ASSERT_EQ(first.status, 0) << first.err;
    const auto j = nlohmann::json::parse(first.out);
    EXPECT_EQ(j["name"], "Ana");
    EXPECT_EQ(j["AuthToken"], "********");
    EXPECT_TRUE(j["csrf"].is_null());
    EXPECT_EQ(j["online"], false);
    EXPECT_EQ(j["customRules"]["maxPoints"], 150);
    // Searching the whole output also catches a token printed under another member.
    EXPECT_EQ(first.out.find("tok-77"), std::string::npos);
    EXPECT_EQ(j.size(), 52u);  // every member of the record
    // The first run may have rewritten the file, so equal output shows that showing a profile does
    // not change it from run to run.
    const CommandRun second = run("show " + dataDirArg());
    EXPECT_EQ(second.out, first.out);
}

TEST_F(ProfileCommandTest, ShowGivesThePicturesSizeAndAPrefixAndTheRunningDevice) {
    const CommandRun r = run("show " + dataDirArg());  // a new guest with the default avatar
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    const std::string shown = j["local_picture"];
    EXPECT_LT(shown.size(), 120u) << shown;
    EXPECT_NE(shown.find(" picture, "), std::string::npos) << shown;
    // Base64 turns the first JPEG bytes FF D8 FF into the values 63, 61, 35 and 63, which are the
    // characters "/9j/".
    EXPECT_NE(shown.find(" characters of Base64: /9j/"), std::string::npos) << shown;  // JPEG
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_NE(shown.substr(0, 3), "not") << shown;
    EXPECT_EQ(j["device"], ClientConfig::runningPlatform());
}

// Profiles whose bytes were changed at random, many of them inside strings
// (bytes of 0x80 and above, which make ill-formed UTF-8): show never aborts,
// and prints valid UTF-8 JSON.
TEST_F(ProfileCommandTest, ShowSurvivesMutatedProfiles) {
    const auto good = handMadeProfile();
    std::mt19937 rng(20261225);
    std::vector<std::vector<std::uint8_t>> mutants;
    // A sure case: the name "Ana" with a lone continuation byte and a cut sequence.
    for (std::size_t i = 0; i + 3 <= good.size(); ++i) {
        if (std::equal(good.begin() + i, good.begin() + i + 3, "Ana")) {
            auto m = good;
            // The bytes are replaced one for one, so the length prefix of the string still fits
            // and the file itself remains readable.
            m[i + 1] = 0x80;
            m[i + 2] = 0xE2;
            mutants.push_back(m);
            break;
        }
    }
    // Stops the test if the name was not found, since the check on mutant 0 below depends on it
    // being first.
    ASSERT_EQ(mutants.size(), 1u) << "the hand-made profile names Ana";
    for (int n = 0; n < 40; ++n) {
        auto m = good;
        const int flips = 1 + int(rng() % 3);
        // Setting the top bit gives a value from 0x80 to 0xFF, which is never plain ASCII.
        for (int f = 0; f < flips; ++f) m[rng() % m.size()] = std::uint8_t(0x80 | rng());
        mutants.push_back(std::move(m));
    }
    int mutantNo = 0;
    for (const auto& m : mutants) {
        writeFile(m);
        const CommandRun r = run("show " + dataDirArg());
        ASSERT_EQ(r.status, 0) << "mutant " << mutantNo << ": " << r.err;
        const auto j = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << "mutant " << mutantNo << ": " << r.out;
        if (mutantNo == 0) {
            // "A" stays, and the lone 0x80 and the cut sequence after 0xE2 become one U+FFFD each.
            EXPECT_NE(r.out.find("A\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos);
        }
        ++mutantNo;
    }
}

TEST_F(ProfileCommandTest, ResetDeletesProfileAndToken) {
    writeFile(handMadeProfile());
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the program starts.
    std::ofstream(dir / "credentials.json") << R"({"AuthToken":"x"})";
    const CommandRun r = run("reset " + dataDirArg());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(profilePath()));
    // A new store is opened on the same file, so the check sees what the program left on disk.
    auto stored = makeFileCredentialStore(dir / "credentials.json");
    EXPECT_FALSE(stored->get("AuthToken").has_value());
}

TEST_F(ProfileCommandTest, BadUsageFailsWithAMessage) {
    // In turn: no command, an unknown option, an option without its value, a surplus argument and
    // an unknown command.
    for (const char* args : {"", "--bogus", "show --data-dir", "show extra", "list"}) {
        const CommandRun r = run(args);
        EXPECT_NE(r.status, 0) << args;
        EXPECT_NE(r.err.find("domino profile: "), std::string::npos) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    // Help that was asked for is no error: it goes to standard output and the status is 0.
    const CommandRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: domino profile show"), std::string::npos);
}

}  // namespace
}  // namespace domino::testing
