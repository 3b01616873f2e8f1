/*
 * Turns the words after "sim" into a SimOptions and decides whether they make sense together.
 * parseSimOptions walks the arguments once, checking each value as it comes, then checks the
 * combinations. The rule set is settled last because --rules and --custom may come in either
 * order: ruleOptions takes both and hands the JSON to parseCustomRule. All three write their
 * result only on success, and on failure leave a message in `error` and return false.
 */
#include "sim/sim_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>

namespace domino {

namespace {

// Accepts the text only if the whole of it is one number that fits T: "12x" stops at the x and is
// refused, as are a leading space, a plus sign and an overflow. `out` may still be written on
// failure ("12x" leaves 12 there), so callers must drop it when this returns false.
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

// Compares "CUSTOM" exactly, so the caller has to bring the key into its proper case first, as
// parseSimOptions does. `custom` is left alone for a named set.
bool ruleOptions(const std::string& rules, const std::optional<std::string>& customJson,
                 std::optional<Rule>& custom, std::string& error) {
    if (rules == "CUSTOM") {
        if (!customJson) {
            error = "--rules CUSTOM needs the rule set in --custom JSON";
            return false;
        }
        Rule r;
        if (!parseCustomRule(*customJson, r, error)) return false;
        custom = r;
        return true;
    }
    // A rule set that would go unused is refused rather than silently ignored.
    if (customJson) {
        error = "--custom is only used with --rules CUSTOM";
        return false;
    }
    if (!RuleSets::named().contains(rules)) {
        std::string keys;
        for (const auto& k : RuleSets::named().keys()) keys += (keys.empty() ? "" : ", ") + k;
        error = "unknown rule set '" + rules + "' (one of " + keys + ", or CUSTOM)";
        return false;
    }
    return true;
}

bool parseCustomRule(const std::string& text, Rule& out, std::string& error) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing, so
    // one test covers both bad JSON and JSON that is not an object.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "--custom must be a JSON object with the rule fields";
        return false;
    }
    static const char* const kFields[] = {"maxPoints", "accOwnPoints",  "force66OnFirstMatch",
                                          "winOnTie",  "firstTeamWins", "RoundRobinStart"};
    // Every field's name and type is checked before the conversion to Rule, so a misspelt field is
    // reported instead of quietly leaving its default in place.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* f : kFields) known = known || it.key() == f;
        if (!known) {
            error = "--custom: unknown rule field '" + it.key() + "'";
            return false;
        }
        const bool wantInt = it.key() == "maxPoints";
        // The number must be written as an integer: 60 passes, 60.0 and "60" do not. The other
        // fields take only true or false, not 0 or 1.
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
    // Read as 64 bits so that the range check sees the number as given: 4294967356 cut to 32 bits
    // would look like 60 and pass.
    const auto mp = j["maxPoints"].get<int64_t>();
    if (mp < 0 || mp > kMaxSimPoints) {
        error = "--custom: maxPoints must be between 0 and " + std::to_string(kMaxSimPoints);
        return false;
    }
    out = r;
    return true;
}

namespace {

// A level of the computer player: 0 (a random fitting tile), 1 or 2.
bool parseLevel(const std::string& text, int& out) {
    return parseNumber(text, out) && out >= 0 && out <= 2;
}

// hardware_concurrency may return 0 when the count is unknown, which becomes 1. The cap of 256 is
// the same limit --jobs has.
int coreCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 256u));
}

std::string upper(std::string s) {
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool parseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
    SimOptions o;
    o.jobs = coreCount();
    std::optional<std::string> customJson;
    bool jobsGiven = false, levelGiven = false, levelsGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (a == "--one-table") {
            o.oneTable = true;
            continue;
        }
        // Each name here needs its own branch below; without one its value would be consumed and
        // dropped without a message.
        static const char* const kValued[] = {"--games", "--rules",      "--custom",
                                              "--seed",  "--level",      "--levels",
                                              "--jobs",  "--transcript", "--data-dir"};
        std::string name = a, value;
        bool hasValue = false;
        // Splits at the first '=' only, so a value may itself contain one. hasValue tells
        // "--games=", whose empty value is refused, from "--games", which takes the next argument.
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
            // Rule-set keys are known in any case ("mx" is "MX").
            o.rules = value;
            // If no key matches, the text stays as typed and ruleOptions quotes it in its error.
            if (upper(value) == "CUSTOM") o.rules = "CUSTOM";
            for (const auto& k : RuleSets::named().keys())
                if (upper(k) == upper(value)) o.rules = k;
        } else if (name == "--custom") {
            customJson = value;
        } else if (name == "--seed") {
            // The seed is unsigned, so "-1" fails to parse instead of wrapping round to a huge
            // number.
            if (!parseNumber(value, o.seed)) {
                error = "--seed must be a whole number of 0 or more, not '" + value + "'";
                return false;
            }
        } else if (name == "--level") {
            int level = 0;
            if (!parseLevel(value, level)) {
                error = "--level must be 0, 1 or 2, not '" + value + "'";
                return false;
            }
            o.levels[0] = o.levels[1] = level;
            levelGiven = true;
        } else if (name == "--levels") {
            const auto comma = value.find(',');
            // "2,1" gives 2 and 1. "2,1,0" leaves "1,0" for the second level, which fails as a
            // number.
            if (comma == std::string::npos || !parseLevel(value.substr(0, comma), o.levels[0]) ||
                !parseLevel(value.substr(comma + 1), o.levels[1])) {
                error = "--levels must be two levels of 0, 1 or 2 as A,B, not '" + value + "'";
                return false;
            }
            levelsGiven = true;
        } else if (name == "--jobs") {
            if (!parseNumber(value, o.jobs) || o.jobs < 1 || o.jobs > 256) {
                error = "--jobs must be a whole number from 1 to 256, not '" + value + "'";
                return false;
            }
            jobsGiven = true;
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
    // Help skips the checks between options, but a bad option anywhere on the line has already
    // failed in the loop.
    if (o.help) {
        out = o;
        return true;
    }
    if (levelGiven && levelsGiven) {
        error = "give either --level or --levels, not both";
        return false;
    }
    if (o.oneTable) {
        // jobsGiven matters because o.jobs starts as the core count: without it a plain
        // --one-table would be refused on any machine with several cores. An explicit --jobs 1 is
        // allowed.
        if (jobsGiven && o.jobs > 1) {
            error = "--one-table plays every game at one table, one after another: no --jobs";
            return false;
        }
        o.jobs = 1;
    }
    if (!ruleOptions(o.rules, customJson, o.custom, error)) return false;
    out = o;
    return true;
}

// The defaults and rule keys in this text are written by hand, so a change to SimOptions' initial
// values, to coreCount's use or to the named rule sets has to be repeated here.
std::string simUsage() {
    return "usage: domino sim [--games N] [--rules KEY | --rules CUSTOM --custom JSON]\n"
           "                  [--seed S] [--level L | --levels A,B] [--jobs N] [--one-table]\n"
           "                  [--transcript FILE] [--data-dir DIR]\n"
           "\n"
           "Plays whole solo games headless on a simulated clock; the computer player\n"
           "plays every seat, the local one as when its turn clock runs out. Each game\n"
           "starts from the same table, its random source seeded from the seed and the\n"
           "game's number, so the games are the same whatever the number of jobs.\n"
           "\n"
           "  --games N         games to play (default 1)\n"
           "  --rules KEY       rule set: FID, MX, VE, CO, UN (in any case), or CUSTOM\n"
           "                    (default FID)\n"
           "  --custom JSON     the CUSTOM rule set, e.g. '{\"maxPoints\":60,\"winOnTie\":false}'\n"
           "  --seed S          seed of the random source (default 1)\n"
           "  --level L         the computer player's level at every seat (default 2):\n"
           "                    2 plans, 1 plays the first tile that fits, 0 a random one\n"
           "  --levels A,B      level A for seats 0 and 2, level B for seats 1 and 3\n"
           "  --jobs N          games played at once by as many worker processes, each\n"
           "                    game from the table as it stood before the first\n"
           "                    (default: the number of cores)\n"
           "  --one-table       play the games one after another at one table, as a player\n"
           "                    would: the random source, the computer players' beliefs\n"
           "                    and the wallet run on from game to game (one job)\n"
           "  --transcript FILE write every event as JSON Lines (see docs/transcript.md)\n"
           "  --data-dir DIR    data folder for the profile (default: a temporary folder)\n";
}

}  // namespace domino
