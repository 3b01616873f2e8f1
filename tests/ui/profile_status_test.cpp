// The profile's status line and the flag buttons' codes, from the
// configuration alone.
#include <gtest/gtest.h>

#include "profile/client_config.h"
#include "ui/ui_controller.h"

namespace domino::testing {
namespace {

// Being away from a server outranks the state: 6 reads as playing at a server but as off-line
// without one. The waiting states are not a range, since 1 and 3 wait while 2 between them plays.
TEST(ProfileStatus, AwayFromAServerOffLineElseByTheOnlineState) {
    struct Case {
        bool atServer;
        int32_t state;
        const char* key;
    };
    const Case cases[] = {
        {false, 0, "sbrdmenubar_status_offline"},  {false, 6, "sbrdmenubar_status_offline"},
        {true, 0, "sbrdmenubar_status_available"}, {true, 1, "sbrdmenubar_status_waiting"},
        {true, 3, "sbrdmenubar_status_waiting"},   {true, 2, "sbrdmenubar_status_playing"},
        {true, 6, "sbrdmenubar_status_playing"},   {true, 8, "sbrdmenubar_status_playing"},
    };
    for (const Case& c : cases) {
        ClientConfig config;
        config.state = c.state;
        EXPECT_EQ(UIController::profileStatus(config, c.atServer), c.key)
            << c.atServer << " " << c.state;
    }
}

// The number in the button's name selects the code. "Flag12", a name without a number and an empty
// name all give an empty code instead of failing.
TEST(ProfileStatus, FlagButtonsNameTheirCountries) {
    const std::pair<const char*, const char*> cases[] = {
        {"Flag0", "VE"}, {"Flag9", "MX"}, {"Flag11", "US"}, {"Flag12", ""}, {"Flag", ""}, {"", ""}};
    for (const auto& [button, code] : cases) EXPECT_EQ(UIController::flagCodeOf(button), code);
}

}  // namespace
}  // namespace domino::testing
