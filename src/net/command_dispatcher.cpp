// GameNet's receiving half: the command dispatcher. It reads one received
// text, decides whether it concerns this client, checks it, takes the
// server's state into the records and sets the online state number. It does
// not animate; the animation dispatcher plays what the new state calls for.
//
// Received input is hostile until checked: a member missing or of the wrong
// JSON type fails its check like a wrong value, and nothing received is used
// to index a list before it was bounded.
#include <algorithm>
#include <sstream>

#include "net/game_net.h"
#include "net/wire/round_mapping.h"
#include "platform/engine/log.h"
#include "profile/client_config.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

constexpr int kDebug = static_cast<int>(engine::LogLevel::Debug);
constexpr int kInfo = static_cast<int>(engine::LogLevel::Info);
constexpr int kWarning = static_cast<int>(engine::LogLevel::Warning);

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

void addIfAbsent(std::vector<std::string>& list, const std::string& s) {
    if (!contains(list, s)) list.push_back(s);
}

bool present(const Json* j) {
    return j && !j->is_null();
}

// An object whose members, where given, have the types of a RewardSystem.
bool isRewardSystem(const Json& j) {
    if (!j.is_object()) return false;
    for (const auto& [k, v] : j.items()) {
        (void)k;
        if (!isInt32(&v)) return false;
    }
    return true;
}

// `order` rotated so that it starts at `name` (which it holds).
std::vector<std::string> rotatedTo(const std::vector<std::string>& order, const std::string& name) {
    auto it = std::find(order.begin(), order.end(), name);
    std::vector<std::string> out(it, order.end());
    out.insert(out.end(), order.begin(), it);
    return out;
}

// A tile index the domino list has.
bool tileIndexValid(int32_t t, const GameControl& game) {
    return t >= 0 && t < game.DOMINO_TYPE && static_cast<std::size_t>(t) < game.dominoes.size();
}

// The hands to show face up: only tiles of the set are kept, so the table
// never looks up a tile it does not have.
std::shared_ptr<PlayerRecords> revealedHands(const PlayerRecords& hands, const GameControl& game) {
    auto all = std::make_shared<PlayerRecords>(hands);
    for (auto& [name, player] : *all) {
        (void)name;
        std::erase_if(player.tiles, [&](int32_t t) { return !tileIndexValid(t, game); });
    }
    return all;
}

// The same tiles placed at the same places by the same players: the same
// round as it stood.
bool samePlacements(const TileList& a, const TileList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].placed != b[i].placed) return false;
        if (a[i].placed && (a[i].place_position != b[i].place_position || a[i].who != b[i].who))
            return false;
    }
    return true;
}

}  // namespace

bool GameNet::abort(int32_t code, const char* text) {
    log(kWarning, std::string(text) + ": (" + std::to_string(code) + ")");
    return false;
}

bool GameNet::Command_dispatcher(const std::string& text) {
    if (timeReplays) {
        lastArrival = -1;
        auto it = arrivals_.find(std::hash<std::string>{}(text));
        if (it != arrivals_.end()) {
            lastArrival = it->second.front();
            it->second.pop_front();
            if (it->second.empty()) arrivals_.erase(it);
        }
    }
    ParsedObject parsed = parseObject(text);
    if (!parsed.value) {
        log(kWarning, std::string("dropped a received text: ") + describe(parsed.refusal));
        return false;
    }
    Json& raw = *parsed.value;
    liftDataPayload(raw);
    const Container msg = Container::read(raw);
    ClientConfig& d = *das;

    // Is it ours? Another table's message, or one addressed to another player, is ignored.
    if (d.utidt && msg.utidt != std::optional<std::string>("") && msg.utidt != d.utidt) return true;
    if (msg.player && !msg.player->empty() && msg.player != d.player) return true;

    const std::string cmd = msg.cmd.value_or("");
    if (cmd != "pJoined" && cmd != "pAlert") {
        d.csrf = msg.csrf;
    } else if (d.asplayer && !d.asplayer->empty() && d.asplayer != d.player) {
        d.player = d.asplayer;
    }

    if (cmd == "pWait") {
        if (!msg.nextCmd) return abort(80, "received invalid command");
        static const std::vector<std::string> allowed{"pWatch",  "pJoined", "pHand",
                                                      "gUpdate", "pOrder",  "pWin"};
        if (!contains(allowed, *msg.nextCmd)) return abort(81, "received unknown command");
        GScript->nextCmd = *msg.nextCmd;
        d.state = 30;
    } else if (cmd == "pOrder") {
        onOrder(raw, msg);
    } else if (cmd == "pPong" || cmd == "pIcan") {
        // nothing to do
    } else if (cmd == "pJoined") {
        onJoined(raw, msg);
    } else if (cmd == "pHand") {
        onHand(raw, msg);
    } else if (cmd == "gUpdate") {
        onUpdate(raw, msg);
    } else if (cmd == "pWin") {
        onWin(raw, msg);
    } else if (cmd == "pAlert") {
        return onAlert(msg);
    } else if (cmd == "pTalk") {
        return onTalk(msg);
    } else if (cmd == "gUpdateW") {
        onWatchUpdate(raw, msg);
    } else {
        log(kInfo, "Unknown command. Doing nothing");
    }
    return true;
}

void GameNet::onOrder(const Json& raw, const Container& msg) {
    das->state = 4;
    const Json* order = member(raw, "order");
    if (!isTextList(order) || order->size() != 4) Retry(30);
    if (!msg.order) return;
    wholeG->playersOrder = *msg.order;
    // The seats follow the order from the local player on; an order without
    // the local player, or a table of fewer than four, leaves them as they are.
    if (msg.order->size() != 4 || !contains(*msg.order, me()) || wholeG->players.size() < 4) return;
    const auto seats = rotatedTo(*msg.order, me());
    std::copy(seats.begin(), seats.end(), wholeG->players.begin());
}

void GameNet::installRules(const Container& msg) {
    const NullableString& rules = msg.rules;
    if (rules != "CUSTOM") {
        if (!rules || !wholeG->Rules.contains(*rules)) Retry(16);
        return;
    }
    if (!msg.customRules) {
        Retry(16);
        return;
    }
    das->oldCustomRules = das->customRules;
    das->customRules = msg.customRules;
    wholeG->Rules.set("CUSTOM", *msg.customRules);
    if (UIPanel) UIPanel->updateRankBar("Rules");
}

void GameNet::addPictureSlots(const std::string& name, const Container& msg) {
    if (!wholeG->pictures.count(name)) {
        auto pic = msg.pictures.find(name);
        if (pic != msg.pictures.end()) wholeG->pictures[name] = pic->second;
    }
    if (!wholeG->textures.count(name)) wholeG->textures[name] = nullptr;
}

void GameNet::onJoined(const Json& raw, const Container& msg) {
    ClientConfig& d = *das;
    if (d.state != 8) d.state = 1;
    const Json* utidt = member(raw, "utidt");
    if (!isText(utidt) || utidt->get_ref<const std::string&>().size() != 38) Retry(10);
    if (msg.csrf) d.csrf = msg.csrf;
    const Json* order = member(raw, "order");
    if (!isTextList(order) || order->size() > 4) Retry(11);
    const Json* teams = member(raw, "teams");
    if (!isMap(teams)) Retry(12);
    const Json* fullnames = member(raw, "fullnames");
    if (!isMap(fullnames) || fullnames->size() > 4) Retry(13);
    const Json* rewardSystem = member(raw, "rewardSystem");
    const Json* rewards = member(raw, "rewards");
    bool rewardsOk = !present(rewardSystem) || isRewardSystem(*rewardSystem);
    if (present(rewards)) {
        rewardsOk = rewardsOk && rewards->is_array() &&
                    std::all_of(rewards->begin(), rewards->end(), isRewardSystem);
    }
    if (!rewardsOk) Retry(19);

    installRules(msg);

    GScript->seats.clear();
    if (msg.names)
        for (const auto& n : *msg.names) GScript->seats.push_back(n.value_or(""));

    // The teams as the server lists them. A table has two teams of two: what
    // lies beyond is asked again and not taken in, so a hostile message cannot
    // grow the seat lists.
    TeamMembers online;
    if (isMap(teams)) {
        if (teams->size() > 2) Retry(17);
        std::size_t taken = 0;
        for (const auto& [team, members] : teams->items()) {
            if (taken++ == 2) break;
            if (!isTextList(&members) || members.size() > 2) Retry(18);
            addIfAbsent(wholeG->teams, team);
            auto& list = online[team];
            if (!members.is_array()) continue;
            std::size_t seen = 0;
            for (const auto& m : members) {
                if (seen++ == 2) break;
                if (!m.is_string()) {
                    list.push_back("");
                    continue;
                }
                const std::string& name = m.get_ref<const std::string&>();
                list.push_back(name);
                // Players who left stay listed; past the driver's limit no
                // newcomer is added, so the lists stay bounded.
                const auto& players = wholeG->players;
                if (!contains(players, name) &&
                    players.size() >= static_cast<std::size_t>(GScript->MAX_PLAYERS))
                    continue;
                if (name == me() && d.team != team) d.team = team;
                addIfAbsent(wholeG->players, name);
                addIfAbsent(wholeG->playersOrder, name);
                if (!G->passed_at) G->passed_at = std::make_shared<PassRecord>();
                if (!name.empty()) (*G->passed_at)[name] = {};
                if (name != me() && !name.empty()) addPictureSlots(name, msg);
            }
        }
    }
    wholeG->onlineTeams = online;
    wholeG->onlineStats = msg.stats;
    if (auto s = msg.stats.find(me()); s != msg.stats.end()) d.stats = s->second;

    d.utidt = msg.utidt;
    d.rules = msg.rules;
    if (msg.rewardSystem) {
        wholeG->rewardSystem = *msg.rewardSystem;
        wholeG->currentRewards = msg.rewards.value_or(std::vector<RewardSystem>{});
    }
    if (UIPanel) UIPanel->updateWallet(true);
}

void GameNet::onHand(const Json& raw, const Container& msg) {
    das->state = 2;
    const Json* hand = member(raw, "hand");
    const int32_t size = wholeG->DOMINO_TYPE / 4;
    if (!isList(hand) || !isIntList(hand) || static_cast<int32_t>(hand->size()) > size) Retry(20);
    for (int32_t i = 0; i < size; ++i) {
        const Json* entry =
            isList(hand) && static_cast<std::size_t>(i) < hand->size() ? &(*hand)[i] : nullptr;
        auto t = int32Of(entry);
        if (!t || !tileIndexValid(*t, *wholeG)) Retry(21);
    }
    // The hand keeps every entry that names a tile; one that names none is
    // never let into the stack, where the table would look it up.
    P->tiles.clear();
    if (msg.hand)
        for (int32_t t : *msg.hand)
            if (tileIndexValid(t, *wholeG)) P->tiles.push_back(t);
    for (auto& l : P->playing_at) l = {};
    for (auto& l : P->secondary_playing_at) l = {};
    noupdate = msg.noupdate;
}

// Between rounds (after "pReady"), the end of a round already shown that
// arrives again (the answer to a reconnection) is not taken over: the table
// waits for the next deal.
bool GameNet::staleRoundEnd(const Container& msg) const {
    return GScript->awaitingDeal && msg.gdata && msg.gdata->next_player == "none";
}

void GameNet::onUpdate(const Json& raw, const Container& msg) {
    ClientConfig& d = *das;
    if (staleRoundEnd(msg)) {
        log(kInfo, "the end of a round already shown arrived again: not taken over");
        return;
    }
    d.state = 6;
    if (GScript->subState == 6) GScript->subState = 7;
    const Json* gdata = member(raw, "gdata");
    // The local seat's running turn clock is the table's own: the state's
    // time does not restart it.
    const int64_t localTicks = G->ElapsedTimer;
    const int32_t r =
        Container2G(gdata, *G, *wholeG, false, false, msg.gdata ? &*msg.gdata : nullptr);
    if (wholeG->Chrono) G->ElapsedTimer = localTicks;
    if (r > 0) {
        log(kWarning, "Container2G failed: " + validationText(*wholeG, r) + " (" +
                          std::to_string(r) + ")\n" + (gdata ? dumpIndented(*gdata) : "null"));
        Retry(40);
    }
    if (r != 0) {
        ++GScript->subState;
        return;
    }
    ++GScript->stateSerial;
    if (G->NextPlayer != "none") GScript->awaitingDeal = false;
    // What the previous player placed tells the computer player what that seat holds.
    if (G->TileCount >= 1 && G->PrevPlayer && *G->PrevPlayer != me()) {
        const auto& doms = wholeG->dominoes;
        auto last = std::find(doms.begin(), doms.end(), G->LastTile);
        const auto& players = wholeG->players;
        auto seat = std::find(players.begin(), players.end(), *G->PrevPlayer);
        if (last != doms.end() && seat != players.end()) {
            const auto tileAt = static_cast<std::size_t>(last - doms.begin());
            const auto seatNo = static_cast<std::size_t>(seat - players.begin());
            if (tileAt < G->tiles->size() && seatNo < P->playing_at.size()) {
                const Tile& tile = (*G->tiles)[tileAt];
                auto& seen = P->playing_at[seatNo];
                if (tile.who == *G->PrevPlayer && seen.empty()) {
                    const TileHalves h = splitTileName(*last);
                    seen.push_back(h.first);
                    seen.push_back(h.second);
                }
            }
        }
    }
    if (!d.partner && d.team) {
        auto team = G->teams->find(*d.team);
        if (team != G->teams->end() && team->second.size() >= 2)
            d.partner = team->second[0] != me() ? team->second[0] : team->second[1];
    }
    if (wholeG->RoundsCount < 1 && G->NextPlayer == me() && !P->mano) P->mano = true;
    GScript->watchers = msg.watchers;
}

void GameNet::onWin(const Json& raw, const Container& msg) {
    if (staleRoundEnd(msg)) {
        log(kInfo, "the end of a round already shown arrived again: not taken over");
        return;
    }
    das->state = 8;
    const Json* hands = member(raw, "P");
    if (!isMap(hands) || hands->size() > 4) Retry(50);
    if (!msg.reward) return;
    const Reward& r = *msg.reward;
    if (r.position < 0 || r.experience_points < 0 || r.current_level < 0 || r.coins_balance < 0)
        Retry(60);
    const int32_t code = Container2G(member(raw, "gdata"), *G, *wholeG, false, false,
                                     msg.gdata ? &*msg.gdata : nullptr);
    if (code > 0) {
        log(kWarning, "Container2G failed in pWin: " + validationText(*wholeG, code) + " (" +
                          std::to_string(code) + ")");
        Retry(50);
    }
    G->P = revealedHands(msg.P, *wholeG);
    GScript->onlineReward = r;
}

bool GameNet::onAlert(const Container& msg) {
    if (!msg.message) return abort(70, "received message aborted");
    std::istringstream words(*msg.message);
    std::string first, word, rest;
    words >> first;
    while (words >> word) rest += (rest.empty() ? "" : " ") + word;
    bool key = false;
    for (std::size_t i = 0; i + 2 < first.size() && !key; ++i)
        key = first[i] == 'm' && std::isdigit(static_cast<unsigned char>(first[i + 1])) &&
              std::isdigit(static_cast<unsigned char>(first[i + 2]));
    if (!key && !contains(wholeG->playersOrder, rest)) return abort(72, "received message aborted");
    das->alert = msg.message;
    return true;
}

bool GameNet::onTalk(const Container& msg) {
    if (!msg.who) return abort(50, "received message aborted");
    if (!contains(wholeG->playersOrder, *msg.who)) return abort(51, "received message aborted");
    if (!msg.message) return abort(60, "received message aborted");
    if (!chatTextAllowed(*msg.message)) return abort(61, "received message aborted");
    if (contains(relayHandles, *msg.who))
        Do_send("pTalk", msg.message);
    else
        log(kInfo, "pTalk: " + *msg.who + ": " + *msg.message);
    return true;
}

void GameNet::onWatchUpdate(const Json& raw, const Container& msg) {
    ClientConfig& d = *das;
    if (d.utidt != msg.utidt) return;
    // The round the watcher has just shown, sent again before the next deal:
    // the table stays set up for the next round.
    if (GScript->shownWatchedTiles && msg.gdata && msg.gdata->tiles &&
        samePlacements(*msg.gdata->tiles, *GScript->shownWatchedTiles)) {
        if (debug) log(kDebug, "a snapshot of the round just shown: ignored");
        return;
    }
    const std::string next = G->NextPlayer;
    const NullableString prev = G->PrevPlayer;
    d.rules = msg.rules;
    installRules(msg);
    // A watched table seats four: a longer order is not taken in.
    if (msg.order && msg.order->size() <= 4) {
        if (!contains(*msg.order, me())) {
            wholeG->players = wholeG->playersOrder = *msg.order;
        } else {
            wholeG->players = wholeG->playersOrder = rotatedTo(*msg.order, me());
            GScript->tocayo = true;
        }
    }
    for (const std::string& name : wholeG->players) addPictureSlots(name, msg);
    const Json* gdata = member(raw, "gdata");
    const int32_t r =
        Container2G(gdata, *G, *wholeG, false, true, msg.gdata ? &*msg.gdata : nullptr);
    if (r > 0) {
        log(kWarning, "Container2G failed in gUpdateW: " + validationText(*wholeG, r) + " (" +
                          std::to_string(r) + ")\n" + (gdata ? dumpIndented(*gdata) : "null"));
        return;
    }
    if (r != 0) return;
    GScript->shownWatchedTiles.reset();
    // The watcher's animation moves the turn on itself.
    G->NextPlayer = next;
    G->PrevPlayer = prev;
    wholeG->teams.clear();
    for (const auto& [team, members] : msg.gdata->teams) {
        (void)members;
        wholeG->teams.push_back(team);
    }
    if (!wholeG->teams.empty()) d.team = wholeG->teams.front();
    wholeG->onlineTeams = msg.gdata->teams;
    G->P = revealedHands(msg.P, *wholeG);
    GScript->watchers = msg.watchers;
    d.state = 40;
}

}  // namespace domino
