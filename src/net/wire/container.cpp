/*
 * Gives Gdata and Container a sender's starting values, and converts a Container to JSON text and
 * from parsed JSON. liftDataPayload() edits the raw JSON, so it has to run before
 * Container::read(), which has no "data" member to fill.
 */
#include "net/wire/container.h"

#include "game/game_control.h"

namespace domino {

// The assignment clears what the later lines do not set, such as the counters, points and teams.
void Gdata::reset() {
    *this = Gdata{};
    id = left_value = right_value = left_tile = right_tile = first_tile = last_tile = "";
    next_player = prev_player = "";
    winners.emplace();
    elapsed_time.emplace();
    global_elapsed.emplace();
    global_winners.emplace();
    global_rules.emplace();
    global_score.emplace();
    global_points.emplace();
    passed_at.emplace();
    tiles = *RoundControl::buildTiles(dominoTileNames());
}

// customRules stays null, unlike the other optional members.
void Container::reset() {
    *this = Container{};
    cmd = ddupit = player = team = table = utidt = csrf = asplayer = rules = "";
    color = country = message = nextCmd = who = name = picture = otherteam = platform = "";
    names.emplace();
    hand.emplace();
    order.emplace();
    rewards.emplace();
    reward.emplace();
    invitation.emplace();
    rewardSystem.emplace();
    gdata.emplace();
    // emplace() alone leaves null texts and no tiles.
    gdata->reset();
}

std::string Container::write() const {
    return dumpCompact(toWire(*this));
}

Container Container::read(const Json& obj) {
    Container c;
    fromWire(obj, c);
    return c;
}

const char* dataPayloadMember(std::string_view cmd) {
    if (cmd == "pJoined") return "teams";
    if (cmd == "pOrder") return "order";
    if (cmd == "pHand") return "hand";
    return nullptr;
}

void liftDataPayload(Json& obj) {
    const Json* cmd = member(obj, "cmd");
    if (!isText(cmd)) return;
    const char* target = dataPayloadMember(cmd->get_ref<const std::string&>());
    if (!target) return;
    auto it = obj.find("data");
    if (it == obj.end()) {
        // Without "data" the payload is missing, whatever the member holds.
        obj.erase(target);
        return;
    }
    // The payload is moved out before the erase, which invalidates `it`; the assignment then
    // replaces any value the target already held.
    Json payload = std::move(*it);
    obj.erase(it);
    obj[target] = std::move(payload);
}

}  // namespace domino
