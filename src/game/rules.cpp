/*
 * Keeps the rules in a vector searched from front to back, so iteration follows insertion order.
 * Setting a key goes through the lookup first, which keeps keys unique. The built-in sets are made
 * afresh on each call, so changing one result leaves others alone.
 */
#include "game/rules.h"

#include <algorithm>

namespace domino {

const Rule* RuleSets::find(const std::string& key) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

Rule* RuleSets::find(const std::string& key) {
    // as_const selects the const overload; without it this function would call itself endlessly.
    return const_cast<Rule*>(std::as_const(*this).find(key));
}

// Adding a key may reallocate the vector, so pointers from an earlier find() must not be kept
// across it.
void RuleSets::set(const std::string& key, const Rule& rule) {
    if (Rule* existing = find(key))
        *existing = rule;
    else
        entries_.emplace_back(key, rule);
}

bool RuleSets::erase(const std::string& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

std::vector<std::string> RuleSets::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [key, rule] : entries_) out.push_back(key);
    return out;
}

RuleSets RuleSets::named() {
    // The five flags are positional and a swapped pair still compiles: "UN" sets maxPoints 49,
    // then accOwnPoints, winOnTie and RoundRobinStart to true.
    auto rule = [](int32_t maxPoints, bool accOwn, bool force66, bool winOnTie, bool firstTeam,
                   bool roundRobin) {
        Rule r;
        r.maxPoints = maxPoints;
        r.accOwnPoints = accOwn;
        r.force66OnFirstMatch = force66;
        r.winOnTie = winOnTie;
        r.firstTeamWins = firstTeam;
        r.RoundRobinStart = roundRobin;
        return r;
    };
    RuleSets sets;
    sets.set("FID", rule(200, true, false, false, false, true));
    sets.set("MX", rule(100, false, true, true, true, false));
    sets.set("VE", rule(100, false, true, false, false, true));
    sets.set("CO", rule(100, false, true, true, false, false));
    sets.set("UN", rule(49, true, false, true, false, true));
    return sets;
}

}  // namespace domino
