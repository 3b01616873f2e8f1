// Where the data lives, the server address settings and the credential store.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/credential_store.h"
#include "platform/data_dir.h"
#include "profile/client_config.h"
#include "profile/server_address.h"
#include "profile_fixture.h"

namespace domino::testing {
namespace {

// Sets or clears environment variables for the life of the object.
class EnvScope {
  public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // Copies the old value before the change, because the pointer from getenv may not outlive
        // setenv. A null value removes the variable, which differs from setting it to an empty
        // string.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvScope() {
        // Undone newest first, so a name set twice ends at its first value. The server address
        // test clears DOMINO_SERVER_HOST and then sets it: going back, it is first unset and then
        // given what it had before the test.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

  private:
    // An empty optional marks a variable that did not exist, so it is removed again rather than
    // left empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DataDir, ChosenInOrderOfPrecedence) {
    struct Case {
        const char* override_;
        const char* env;
        const char* xdg;
        const char* home;
        const char* want;
    };
    // Each row takes away the strongest source of the row before. The last two show that a
    // relative XDG_DATA_HOME is passed over and that empty variables count as unset, so both fall
    // back to HOME.
    const Case cases[] = {
        {"/opt/d", "/env/d", "/xdg", "/home/u", "/opt/d"},
        {nullptr, "/env/d", "/xdg", "/home/u", "/env/d"},
        {nullptr, nullptr, "/xdg", "/home/u", "/xdg/domino"},
        {nullptr, nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/domino"},
        {nullptr, "", "", "/home/u", "/home/u/.local/share/domino"},
    };
    for (const Case& k : cases) {
        // Lives for one pass of the loop, so each case starts from the real environment.
        EnvScope env;
        env.set("DOMINO_DATA_DIR", k.env);
        env.set("XDG_DATA_HOME", k.xdg);
        env.set("HOME", k.home);
        // An empty path means no override, which lets the environment decide in all rows but the
        // first.
        setDataDirOverride(k.override_ ? k.override_ : "");
        EXPECT_EQ(dataDir(), std::filesystem::path(k.want)) << k.want;
    }
    setDataDirOverride({});
}

TEST_F(ProfileTest, ServerAddressFromOptionEnvironmentSettingsOrDefault) {
    EnvScope env;
    // Clears whatever the developer's shell may have set, since the next check expects the
    // built-in defaults.
    for (const char* v : {"DOMINO_SERVER_HOST", "DOMINO_SERVER_PROTO", "DOMINO_SERVER_PORT",
                          "DOMINO_SERVER_WSPROTO", "DOMINO_SERVER_WSPORT"})
        env.set(v, nullptr);
    EXPECT_EQ(configuredServerAddress(), ServerAddress{});

    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // they are read.
    std::ofstream(dir / "config.json")
        << R"({"host": "file.example", "port": "9000", "wsport": 7})";
    env.set("DOMINO_SERVER_HOST", "env.example");
    env.set("DOMINO_SERVER_WSPROTO", "ws://");
    std::vector<std::string> args = {"--server-proto", "http://", "--server-wsport=9100"};
    std::string error;
    // There is no increment because takeConfigOption moves i itself: from 0 to 2 past the option
    // with a separate value, then to 3 past the one joined with "=".
    for (std::size_t i = 0; i < args.size();) ASSERT_TRUE(takeConfigOption(args, i, error));
    EXPECT_TRUE(error.empty());

    const ServerAddress a = configuredServerAddress();
    EXPECT_EQ(a.host, "env.example");  // environment over the settings file
    EXPECT_EQ(a.proto, "http://");     // command line
    EXPECT_EQ(a.port, "9000");         // settings file
    EXPECT_EQ(a.wsproto, "ws://");     // environment
    EXPECT_EQ(a.wsport, "9100");       // command line over a setting that is not text
    ClientConfig c;
    EXPECT_EQ(c.webAddress(), "http://env.example:9000/");
    EXPECT_EQ(c.serverAddress(), "ws://env.example:9100");
    // The overrides belong to the process, not to this fixture object.
    clearServerAddressOverrides();
}

TEST(ConfigOptions, FormsAndErrors) {
    struct Case {
        std::vector<std::string> args;
        bool taken;
        std::size_t next;
        bool error;
    };
    // An option without its value still counts as taken, but sets the error. An unknown name is
    // not an error here: it is left untaken with i unmoved, so the caller can try it as something
    // else.
    const Case cases[] = {
        {{"--data-dir", "/d"}, true, 2, false},   {{"--data-dir=/d"}, true, 1, false},
        {{"--data-dir"}, true, 1, true},          {{"--data-dir="}, true, 1, true},
        {{"--server-host", "h"}, true, 2, false}, {{"--server-colour", "h"}, false, 0, false},
        {{"--headless"}, false, 0, false},        {{"show"}, false, 0, false},
    };
    for (const Case& k : cases) {
        std::size_t i = 0;
        std::string error;
        EXPECT_EQ(takeConfigOption(k.args, i, error), k.taken) << k.args[0];
        EXPECT_EQ(i, k.next) << k.args[0];
        EXPECT_EQ(!error.empty(), k.error) << k.args[0];
    }
    // The accepted cases really set the data folder and the host, and this test has no fixture to
    // reset them.
    setDataDirOverride({});
    clearServerAddressOverrides();
}

TEST_F(ProfileTest, FileCredentialStoreIsPrivateToTheUser) {
    const auto file = dir / "credentials.json";
    auto s = makeFileCredentialStore(file);
    EXPECT_FALSE(s->get("AuthToken").has_value());
    ASSERT_TRUE(s->set("AuthToken", "secret-1"));
    ASSERT_TRUE(s->set("Other", "secret-2"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second store on the same file shows that the value is on disk, and that setting "Other"
    // kept it.
    EXPECT_EQ(makeFileCredentialStore(file)->get("AuthToken"), "secret-1");

    // A widened mode is narrowed again on the next use.
    ::chmod(file.c_str(), 0644);
    // A plain read is enough to narrow the mode; no write is needed.
    EXPECT_EQ(s->get("Other"), "secret-2");
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(s->erase("AuthToken"));
    EXPECT_FALSE(s->get("AuthToken").has_value());
    EXPECT_EQ(s->get("Other"), "secret-2");

    // A damaged store holds nothing and can be written again.
    std::ofstream(file, std::ios::trunc) << "{not json";
    EXPECT_FALSE(s->get("Other").has_value());
    EXPECT_TRUE(s->set("AuthToken", "secret-3"));
    EXPECT_EQ(s->get("AuthToken"), "secret-3");
}

TEST_F(ProfileTest, FileStoreIsChosenWhenAskedFor) {
    EnvScope env;
    env.set("DOMINO_CREDENTIAL_STORE", "file");
    auto s = openCredentialStore(dir);
    EXPECT_EQ(s->kind(), "file");
    // The value is written first because the next line expects the file to exist.
    ASSERT_TRUE(s->set("k", "v"));
    EXPECT_TRUE(std::filesystem::exists(dir / "credentials.json"));
}

}  // namespace
}  // namespace domino::testing
