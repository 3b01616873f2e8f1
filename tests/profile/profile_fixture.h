/*
 * Builds a serialized profile byte by byte and gives each test its own scratch surroundings for
 * the profile code. Bytes appends fields to one buffer, and handMadeProfile chains its calls into
 * a whole stream that does not depend on the project's own writer. ProfileTest replaces
 * process-wide settings (data folder, credential store, log sink, controller instance) in SetUp
 * and resets them in TearDown, so a derived fixture that overrides either must call the base
 * version too. fileBytes and writeFile reach the profile file directly, past the profile code.
 */
#pragma once
// A throwaway data folder, an in-memory credential store and a captured log
// for each test, so no test touches the user's files or keyring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/credential_store.h"
#include "platform/data_dir.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "profile/server_address.h"

namespace domino::testing {

// Writes the raw bytes of an MS-NRBF stream, field by field.
struct Bytes {
    std::vector<std::uint8_t> b;
    Bytes& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& i32(std::int32_t v) {
        // Lowest byte first, whatever the host's byte order: 1200 becomes B0 04 00 00. The
        // unsigned cast keeps the shift free of sign extension for values such as the -1 in the
        // stream header.
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v) {
        std::uint32_t bits;
        // Copies the bit pattern rather than converting the number: 3.5 is 0x40600000 and goes out
        // as 00 00 60 40.
        std::memcpy(&bits, &v, 4);
        return i32(std::int32_t(bits));
    }
    // A LengthPrefixedString (lengths below 128 take one byte).
    Bytes& str(const std::string& s) {
        std::uint32_t n = std::uint32_t(s.size());
        // Seven bits per byte, low bits first, with the top bit set while more follow: a length of
        // 200 is written as C8 01. The loop tests at the end so that an empty string still gets
        // its single zero byte.
        do {
            std::uint8_t c = n & 0x7F;
            n >>= 7;
            if (n) c |= 0x80;
            b.push_back(c);
        } while (n);
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// A profile laid out record by record as another writer of the format lays
// it out: strings written once and referenced later, null runs, nested
// objects after the top object, the second Rule written with ClassWithId.
inline std::vector<std::uint8_t> handMadeProfile() {
    // The order of the names is the order of the values written further down. Adding or moving a
    // member means moving its value too, or every later field is read from the wrong place.
    const std::vector<std::string> textMembers1 = {
        "utidt",    "name",           "player",        "partner", "team",    "oldTeam",
        "table",    "oldTable",       "color",         "country", "ddupit",  "rules",
        "oldRules", "remote_picture", "local_picture", "tblid",   "asplayer"};
    // The kinds are codes local to this function, translated to the format's own type codes below;
    // a bool is 9 here but 1 in the stream.
    struct M {
        std::string name;
        int kind;  // 1 string, 8 int32, 9 bool, 11 single, 40 Rule, 41 Stats
    };
    std::vector<M> members;
    for (const auto& n : textMembers1) members.push_back({n, 1});
    for (const M& m : std::vector<M>{{"state", 8},
                                     {"csrf", 1},
                                     {"loop", 9},
                                     {"position", 8},
                                     {"experience_points", 8},
                                     {"current_level", 8},
                                     {"coins_balance", 8},
                                     {"global_rank", 11},
                                     {"offline_coins_balance", 8},
                                     {"alert", 1},
                                     {"online", 9},
                                     {"music", 9},
                                     {"sound", 9},
                                     {"matcolor", 1},
                                     {"language", 1},
                                     {"otherteam", 1},
                                     {"entry_bet", 8},
                                     {"privategame", 9},
                                     {"seat", 8},
                                     {"customRules", 40},
                                     {"oldCustomRules", 40},
                                     {"stats", 41},
                                     {"AuthToken", 1},
                                     {"externalId", 1},
                                     {"auth_type", 1},
                                     {"version", 1},
                                     {"needUpdate", 9},
                                     {"ads_enabled", 8},
                                     {"device", 1},
                                     {"host", 1},
                                     {"proto", 1},
                                     {"port", 1},
                                     {"wsproto", 1},
                                     {"wsport", 1}})
        members.push_back(m);

    Bytes f;
    // The first 1 names the root object, so it must match the id given to corvalixConfig below.
    f.u8(0).i32(1).i32(-1).i32(1).i32(0);  // SerializedStreamHeader
    // Gives the library the id 2, which each class description in the stream refers to.
    f.u8(12).i32(2).str("OtherWriter, Version=2.1.0.0, Culture=neutral, PublicKeyToken=null");
    f.u8(5).i32(1).str("corvalixConfig").i32(std::int32_t(members.size()));
    for (const auto& m : members) f.str(m.name);
    // One type byte per member, all of them before any further detail: 1 for a string, 4 for a
    // class of a named library, 0 for a primitive.
    for (const auto& m : members) f.u8(m.kind == 1 ? 1 : m.kind >= 40 ? 4 : 0);
    // The detail for those type bytes, in the same member order. Strings have none, primitives add
    // their type code, and classes add their name and library id.
    for (const auto& m : members) {
        if (m.kind == 8) f.u8(8);
        if (m.kind == 9) f.u8(1);
        if (m.kind == 11) f.u8(11);
        if (m.kind == 40) f.str("Rule").i32(2);
        if (m.kind == 41) f.str("Stats").i32(2);
    }
    f.i32(2);  // library of corvalixConfig
    // utidt .. asplayer
    f.u8(10);
    f.u8(6).i32(3).str("Ana");
    // A reference to string 3, so player is "Ana" like name. The reader has to keep each string by
    // its id to resolve this.
    f.u8(9).i32(3);
    // The empty string gets an id of its own, which alert and otherteam refer to later. It is
    // distinct from null.
    f.u8(6).i32(4).str("");
    f.u8(6).i32(5).str("Red");
    f.u8(9).i32(5);
    f.u8(6).i32(6).str("Corvalix");
    f.u8(9).i32(6);
    f.u8(6).i32(7).str("purple");
    f.u8(6).i32(8).str("VE");
    f.u8(6).i32(9).str("p-77");
    f.u8(6).i32(10).str("MX");
    f.u8(9).i32(10);
    f.u8(6).i32(11).str("img/spool/p-77.jpg");
    f.u8(13).u8(3);  // local_picture, tblid, asplayer
    f.i32(5);        // state
    f.u8(6).i32(12).str("ticket-123");
    f.u8(1);                             // loop
    f.i32(7).i32(1200).i32(4).i32(950);  // position .. coins_balance
    f.f32(3.5f);                         // global_rank
    f.i32(3000);                         // offline_coins_balance
    f.u8(9).i32(4);                      // alert -> ""
    f.u8(1).u8(0).u8(1);                 // online, music, sound
    f.u8(6).i32(14).str("Blue");
    f.u8(6).i32(15).str("es");
    f.u8(9).i32(4);                               // otherteam -> ""
    f.i32(50);                                    // entry_bet
    f.u8(0);                                      // privategame
    f.i32(2);                                     // seat
    // These three ids are used before their objects appear, so a reader can fill the members only
    // after reading on.
    f.u8(9).i32(20).u8(9).i32(21).u8(9).i32(22);  // customRules, oldCustomRules, stats
    f.u8(10);                                     // AuthToken
    // The longer form of a null run, with a 32-bit count where the run at local_picture has a
    // count of one byte.
    f.u8(14).i32(2);                              // externalId, auth_type
    f.u8(6).i32(16).str("v1.0.0");
    f.u8(0);   // needUpdate
    f.i32(2);  // ads_enabled
    f.u8(6).i32(17).str("android");
    f.u8(6).i32(18).str("old.example");
    f.u8(6).i32(19).str("http://");
    // Ids continue at 23 because 20 to 22 are already promised to the nested objects.
    f.u8(6).i32(23).str("80");
    f.u8(6).i32(24).str("ws://");
    f.u8(6).i32(25).str("81");
    // The nested objects, after the top object.
    f.u8(5).i32(20).str("Rule").i32(6);
    for (const char* n : {"maxPoints", "accOwnPoints", "force66OnFirstMatch", "winOnTie",
                          "firstTeamWins", "RoundRobinStart"})
        f.str(n);
    f.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    f.u8(8).u8(1).u8(1).u8(1).u8(1).u8(1);
    f.i32(2);
    // The values in member order: maxPoints 150, then force66OnFirstMatch and firstTeamWins true
    // and the other three false.
    f.i32(150).u8(0).u8(1).u8(0).u8(1).u8(0);
    // Takes names and types from object 20, so the values follow at once and object 20 has to come
    // first.
    f.u8(1).i32(21).i32(20);  // ClassWithId: another Rule
    f.i32(75).u8(1).u8(1).u8(1).u8(1).u8(1);
    f.u8(5).i32(22).str("Stats").i32(10);
    for (const char* n :
         {"played_sessions", "rounds_won", "rounds_lost", "rounds_tie", "games_won", "games_lost",
          "zapatos_won", "zapatos_lost", "games_abandoned", "average_play_time"})
        f.str(n);
    for (int i = 0; i < 10; ++i) f.u8(0);
    for (int i = 0; i < 9; ++i) f.u8(8);
    f.u8(11);
    f.i32(2);
    // Each counter gets a different value, from played_sessions 1 to games_abandoned 9, so a
    // swapped pair shows up in a comparison.
    for (int i = 1; i <= 9; ++i) f.i32(i);
    f.f32(12.25f);
    f.u8(11);  // MessageEnd
    return f.b;
}

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A random folder name keeps test processes running at the same time out of each other's
        // files.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("domino-profile-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        setDataDirOverride(dir);
        clearServerAddressOverrides();
        store = std::shared_ptr<CredentialStore>(makeMemoryCredentialStore());
        corvalixConfigData::setCredentialStore(store);
        // The sink holds a pointer to this fixture, so it must be removed before the fixture is
        // destroyed; TearDown does that.
        corvalixConfigData::setLogSink([this](const std::string& line) { log.push_back(line); });
        // The instance is static and would otherwise carry one test's profile into the next.
        DasController::Instance = nullptr;
    }
    void TearDown() override {
        DasController::Instance = nullptr;
        corvalixConfigData::setLogSink({});
        corvalixConfigData::setCredentialStore(nullptr);
        setDataDirOverride({});
        // With an error code the removal does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path profilePath() const { return dir / "profile.dat"; }

    // Returns an empty vector, not an error, when the file cannot be opened.
    std::vector<std::uint8_t> fileBytes() const {
        std::ifstream in(profilePath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Replaces the whole file. The stream closes on return, so the bytes can be read back straight
    // after the call.
    void writeFile(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(profilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static bool contains(const std::vector<std::uint8_t>& haystack, const std::string& needle) {
        return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
               haystack.end();
    }

    std::filesystem::path dir;
    // The same store the profile code was given, so a test can look at what was put there.
    std::shared_ptr<CredentialStore> store;
    std::vector<std::string> log;
};

}  // namespace domino::testing
