// "domino profile show|reset": inspect or remove the player's profile.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/domino_commands.h"
#include "platform/data_dir.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "profile/profile_json.h"
#include "profile/server_address.h"

namespace {

// Prints the player's profile as JSON, or deletes it together with the stored sign-in token.
// runProfile accepts config options on either side of the one action word and acts after the whole
// line has been read, so a mistyped option stops a reset before anything is deleted. Wrong usage
// goes through fail and ends with 2; a profile still there after a reset ends with 1.
void printHelp() {
    std::printf(
        "usage: domino profile show [options]\n"
        "       domino profile reset [options]\n\n"
        "show   loads the profile as the game does at start-up (making a new guest\n"
        "       profile when there is none or it cannot be read) and prints it as\n"
        "       JSON; the session ticket and the sign-in token are masked.\n"
        "reset  deletes the profile and the stored sign-in token; the next start\n"
        "       makes a new guest profile.\n\n"
        "options:\n%s",
        domino::configOptionsHelp());
}

int fail(const std::string& message) {
    std::fprintf(stderr, "domino profile: %s (see domino profile --help)\n", message.c_str());
    return 2;
}

int runProfile(const std::vector<std::string>& args) {
    std::string action;
    // The header has no ++i because takeConfigOption moves i itself; the action branch steps by
    // hand.
    for (std::size_t i = 0; i < args.size();) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        }
        std::string error;
        if (domino::takeConfigOption(args, i, error)) {
            if (!error.empty()) return fail(error);
            continue;
        }
        if (!a.empty() && a[0] == '-') return fail("unknown option '" + a + "'");
        // Comes before the check of the word itself, so a repeated action such as "show show" is
        // refused too.
        if (!action.empty()) return fail("unexpected argument '" + a + "'");
        if (a != "show" && a != "reset") return fail("unknown action '" + a + "'");
        action = a;
        ++i;
    }
    if (action.empty()) return fail("say show or reset");

    if (action == "show") {
        domino::DasController& holder = domino::DasController::ensureInstance();
        // The replace handler prints bytes that are not valid UTF-8 as replacement characters; the
        // default handler would throw on them.
        std::printf("%s\n", domino::describeConfig(holder.das)
                                .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                                .c_str());
        return 0;
    }
    const auto path = domino::corvalixConfigData::path();
    std::error_code ec;
    // Noted before the deletion, so that the last message can tell "deleted" from "no profile at".
    const bool existed = std::filesystem::exists(path, ec);
    domino::corvalixConfigData::deleteData();
    domino::corvalixConfigData::credentials().erase(domino::corvalixConfigData::kAuthTokenKey);
    // Success is judged by looking for the file again, not by the deletion call.
    if (std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "domino profile: could not delete %s\n", path.c_str());
        return 1;
    }
    std::printf("%s %s\n", existed ? "deleted" : "no profile at", path.c_str());
    return 0;
}

const domino::app::DominoCommand command{"profile", "show or reset the player's profile",
                                         runProfile};

}  // namespace
