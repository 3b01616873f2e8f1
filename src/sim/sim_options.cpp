#include "sim/sim_options.h"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

namespace domino {

namespace {

template <typename T>
bool parseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// The largest point target a simulated game accepts; beyond it a game would
// take practically forever.
constexpr int32_t kMaxSimPoints = 10000;

}  // namespace

bool parseCustomRule(const std::string& text, Rule& out, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "--custom must be a JSON object with the rule fields";
        return false;
    }
    static const char* const kFields[] = {"maxPoints", "accOwnPoints",  "force66OnFirstMatch",
                                          "winOnTie",  "firstTeamWins", "RoundRobinStart"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* f : kFields) known = known || it.key() == f;
        if (!known) {
            error = "--custom: unknown rule field '" + it.key() + "'";
            return false;
        }
        const bool wantInt = it.key() == "maxPoints";
        if (wantInt ? !it.value().is_number_integer() : !it.value().is_boolean()) {
            error = "--custom: '" + it.key() + "' must be " +
                    (wantInt ? "a whole number" : "true or false");
            return false;
        }
    }
    Rule r = j.get<Rule>();
    if (!j.contains("maxPoints")) {
        error = "--custom: the rule set needs a point target (maxPoints)";
        return false;
    }
    const auto mp = j["maxPoints"].get<int64_t>();
    if (mp < 0 || mp > kMaxSimPoints) {
        error = "--custom: maxPoints must be between 0 and " + std::to_string(kMaxSimPoints);
        return false;
    }
    out = r;
    return true;
}

bool parseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
    SimOptions o;
    std::optional<std::string> customJson;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        static const char* const kValued[] = {"--games", "--rules",      "--custom",  "--seed",
                                              "--level", "--transcript", "--data-dir"};
        std::string name = a, value;
        bool hasValue = false;
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        bool known = false;
        for (const char* k : kValued) known = known || name == k;
        if (!known) {
            error = "unknown option '" + a + "'";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (name == "--games") {
            if (!parseNumber(value, o.games) || o.games < 1) {
                error = "--games must be a whole number of 1 or more, not '" + value + "'";
                return false;
            }
        } else if (name == "--rules") {
            o.rules = value;
        } else if (name == "--custom") {
            customJson = value;
        } else if (name == "--seed") {
            if (!parseNumber(value, o.seed)) {
                error = "--seed must be a whole number of 0 or more, not '" + value + "'";
                return false;
            }
        } else if (name == "--level") {
            if (!parseNumber(value, o.level) || (o.level != 1 && o.level != 2)) {
                error = "--level must be 1 or 2, not '" + value + "'";
                return false;
            }
        } else if (name == "--transcript") {
            if (value.empty()) {
                error = "--transcript needs a file name";
                return false;
            }
            o.transcript = value;
        } else if (name == "--data-dir") {
            if (value.empty()) {
                error = "--data-dir needs a folder name";
                return false;
            }
            o.dataDir = value;
        }
    }
    if (o.help) {
        out = o;
        return true;
    }
    if (o.rules == "CUSTOM") {
        if (!customJson) {
            error = "--rules CUSTOM needs the rule set in --custom JSON";
            return false;
        }
        Rule r;
        if (!parseCustomRule(*customJson, r, error)) return false;
        o.custom = r;
    } else {
        if (customJson) {
            error = "--custom is only used with --rules CUSTOM";
            return false;
        }
        if (!RuleSets::named().contains(o.rules)) {
            std::string keys;
            for (const auto& k : RuleSets::named().keys()) keys += (keys.empty() ? "" : ", ") + k;
            error = "unknown rule set '" + o.rules + "' (one of " + keys + ", or CUSTOM)";
            return false;
        }
    }
    out = o;
    return true;
}

std::string simUsage() {
    return "usage: domino sim [--games N] [--rules KEY | --rules CUSTOM --custom JSON]\n"
           "                  [--seed S] [--level 1|2] [--transcript FILE] [--data-dir DIR]\n"
           "\n"
           "Plays whole solo games headless on a simulated clock; the computer player\n"
           "plays every seat, the local one as when its turn clock runs out.\n"
           "\n"
           "  --games N         games to play (default 1)\n"
           "  --rules KEY       rule set: FID, MX, VE, CO, UN, or CUSTOM (default FID)\n"
           "  --custom JSON     the CUSTOM rule set, e.g. '{\"maxPoints\":60,\"winOnTie\":false}'\n"
           "  --seed S          seed of the random source (default 1)\n"
           "  --level 1|2       the computer player's strategy level (default 2)\n"
           "  --transcript FILE write every event as JSON Lines (see docs/transcript.md)\n"
           "  --data-dir DIR    data folder for the profile (default: a temporary folder)\n";
}

}  // namespace domino
