// GameNet's connection and sending half: connect, the event pump, building
// and queuing messages, acknowledgements and resend requests.
#include "net/game_net.h"

#include "net/wire/chat_filter.h"
#include "net/wire/round_mapping.h"
#include "platform/engine/log.h"
#include "profile/client_config.h"
#include "profile/server_address.h"

namespace domino {

namespace {
// Moves traffic between the socket and the game on the main loop. Connect() records how each
// opened socket was started, and onEvent() uses that record to pick the first message, or to
// ignore a socket it does not know. Received texts wait in the receive queue, except alerts, which
// are dispatched on the spot. Outgoing commands are filled from ClientConfig and the round records
// when Do_send() is called and wait as finished text until actualSend() finds an open socket, so
// state must be set before the command that reports it.
constexpr int32_t kNormalClose = 1000;
}

// These are plain pointers copied once and not owned, so the driver's records have to outlive this
// object.
GameNet::GameNet(ClientConfig& d, GameController& driver)
    : das(&d),
      GScript(&driver),
      wholeG(driver.wholeG.get()),
      G(driver.G.get()),
      P(&driver.localP),
      UIPanel(driver.UIPanel),
      events_(std::make_shared<MessageQueue<NetEvent>>()) {}

GameNet::~GameNet() = default;

std::string GameNet::me() const {
    return das->player.value_or("");
}

void GameNet::log(int level, const std::string& text) const {
    engine::log(static_cast<engine::LogLevel>(level), me() + ":: " + text);
}

void GameNet::Connect(const std::string& connectCmd) {
    // The replaced socket is kept alive here until its own Close event arrives; onEvent() then
    // drops it.
    if (ws) earlier_.push_back(std::move(ws));
    TlsSettings tls{configuredServerAddress().cafile};
    ws = std::make_shared<WsClient>(das->serverAddress(), tls, events_, ++nextSocket_);
    if (cancelReconnect) return;
    // Recorded before connect(), so that the Open event finds its command. A socket whose opening
    // was cancelled has no entry, and its events are ignored.
    connectCmds_[ws->id()] = connectCmd;
    ws->connect();
}

void GameNet::Disconnect() {
    if (ws) ws->close(kNormalClose);
    // The Close event is handled later by pollEvents(): code 1000 leaves this flag cleared,
    // another code raises it again.
    das->reconnect = false;
}

bool GameNet::isConnectionAlive() const {
    return ws && ws->isOpen();
}

// Drains until the queue is empty, so events that arrive during the handling are still taken in
// this call.
void GameNet::pollEvents() {
    while (auto e = events_->tryPop()) onEvent(*e);
}

void GameNet::onEvent(const NetEvent& e) {
    auto cmd = connectCmds_.find(e.socket);
    if (cmd == connectCmds_.end()) return;  // a socket made while reconnecting was cancelled
    switch (e.kind) {
        case NetEvent::Kind::Open:
            das->online = true;
            if (cmd->second == "reconnect") {
                // Set first, because Do_send() copies asplayer into the message while building it.
                das->asplayer = das->player;
                Do_send("pReconnect");
            } else if (cmd->second == "watch") {
                // The state also goes out as localstate, so it has to change before "pWatch" is
                // built.
                das->state = 0;
                Do_send("pWatch");
            } else {
                das->asplayer.reset();
                das->state = 1;
            }
            break;
        case NetEvent::Kind::Message:
            if (isAlertText(e.text)) {
                // A notice between a move's dispatch and its replay is no move.
                const double pending = lastArrival;
                Command_dispatcher(e.text);
                lastArrival = pending;
            } else {
                if (timeReplays) {
                    // Texts dropped unread (a queue emptied) leave theirs behind.
                    if (arrivals_.size() > 1024) arrivals_.clear();
                    // Equal texts share one entry, with their arrivals in order, oldest first.
                    arrivals_[std::hash<std::string>{}(e.text)].push_back(e.arrived);
                }
                wholeG->recvQueue.push(e.text);
            }
            // This confirms receipt, not success: an ordinary text has only been queued by now and
            // may still be refused when it is dispatched.
            Do_ack();
            break;
        case NetEvent::Kind::Error:
            log(static_cast<int>(engine::LogLevel::Error), "Connection error: " + e.text);
            break;
        case NetEvent::Kind::Close:
            if (e.code != kNormalClose) das->reconnect = true;
            // From here on, further events of this socket find no entry and are dropped.
            connectCmds_.erase(cmd);
            std::erase_if(earlier_, [&](const auto& s) { return s->id() == e.socket; });
            break;
    }
}

void GameNet::replayStarted() {
    if (!timeReplays || lastArrival < 0) return;
    replayDelays.push_back(steadySeconds() - lastArrival);
    // Taken once: a second replay without a new dispatch in between records nothing.
    lastArrival = -1;
}

bool GameNet::chatTextAllowed(const std::string& text) {
    return domino::chatTextAllowed(text);
}

bool GameNet::isAlertText(const std::string& t) {
    // "cmd", any character, ":", any character, "pAlert", any character, ","
    // (any character but a line end, as a pattern's "." means).
    const std::string_view s(t);
    // In {"cmd":"pAlert",...} the match starts at the c of cmd: the quote is at i+3, the colon at
    // i+4, the next quote at i+5, pAlert at i+6 to i+11, a quote at i+12 and the comma at i+13. A
    // space after the colon shifts this, and the text does not match.
    for (std::size_t i = s.find("cmd"); i != std::string_view::npos; i = s.find("cmd", i + 1)) {
        // The pattern spans 14 characters, and a later match would have even fewer left.
        if (i + 14 > s.size()) return false;
        auto any = [&](std::size_t k) { return s[k] != '\n' && s[k] != '\r'; };
        if (any(i + 3) && s[i + 4] == ':' && any(i + 5) && s.substr(i + 6, 6) == "pAlert" &&
            any(i + 12) && s[i + 13] == ',')
            return true;
    }
    return false;
}

GameNet::Result GameNet::Do_send(const std::string& cmd, const nlohmann::json& param) {
    NullableString text;
    // A parameter that is not a string stays null, which makes "pTalk" fail and changes nothing
    // for other commands.
    if (param.is_string()) text = param.get<std::string>();
    if (Do_send(cmd, text)) return {};
    return {false, "message refused"};
}

// The identity fields are filled for every command and the branches add what a command needs, so
// one without a branch, such as "reqHand", goes out with identity alone. True means queued, not
// sent.
bool GameNet::Do_send(const std::string& cmd, const NullableString& param) {
    const ClientConfig& d = *das;
    Container c;
    c.reset();
    c.cmd = cmd;
    c.localstate = d.state;
    c.ddupit = d.ddupit;
    c.player = d.player;
    c.team = d.team;
    c.table = d.table;
    c.utidt = d.utidt;
    c.csrf = d.csrf;
    if (cmd == "pReady") {
        c.color = d.color;
        c.rules = d.rules;
        c.name = d.name;
        c.country = d.country;
        if (d.rules == "CUSTOM" && d.customRules) c.customRules = d.customRules;
        // Without a picture of its own, the player is given the spool path: ddupit 42 becomes
        // img/spool/42.jpg.
        if (d.remote_picture && !d.remote_picture->empty())
            c.picture = d.remote_picture;
        else
            c.picture = "img/spool/" + d.ddupit.value_or("") + ".jpg";
        c.seat = d.seat;
        Reward r;
        r.position = d.position;
        r.experience_points = d.experience_points;
        r.current_level = d.current_level;
        r.coins_balance = d.coins_balance;
        c.reward = r;
        c.otherteam = d.otherteam;
        c.entry_bet = d.entry_bet;
        c.privategame = d.privategame;
        c.platform = d.device;
    } else if (cmd == "pInvite") {
        c.invitation = wholeG->invitation;
    } else if (cmd == "pWatch") {
        c.color = d.color;
        c.name = d.name;
        c.country = d.country;
        c.picture = d.remote_picture;
    } else if (cmd == "pReconnect") {
        c.asplayer = d.asplayer;
    } else if (cmd == "gUpdate") {
        c.gdata = G2Container(*G, *wholeG);
        c.rules = d.rules;
        c.mano = P->mano;
        c.tiles_left = P->tiles_left;
        // Our own state is checked as a received one would be; a fault is
        // logged and the message goes all the same (the server judges it).
        const Json state = toWire(*c.gdata);
        const int32_t code = Container2G(&state, *G, *wholeG, true, false);
        if (code > 0)
            log(static_cast<int>(engine::LogLevel::Warning),
                "Container2G failed in Do_send: " + validationText(*wholeG, code) + " (" +
                    std::to_string(code) + ")\n" + dumpIndented(state));
    } else if (cmd == "pTalk") {
        if (!param) {
            log(static_cast<int>(engine::LogLevel::Warning), "send message aborted: (60)");
            return false;
        }
        if (!chatTextAllowed(*param)) {
            log(static_cast<int>(engine::LogLevel::Warning), "send message aborted: (61)");
            return false;
        }
        c.message = param;
        c.who = d.player;
    }
    // The text is fixed here; later changes to the configuration or the round do not reach a
    // message already queued.
    sendQueue.push(c.write());
    return true;
}

void GameNet::actualSend() {
    // The connection is checked before popping, so messages stay queued in order while offline.
    if (sendQueue.empty() || !isConnectionAlive()) return;
    if (auto text = sendQueue.tryPop()) ws->send(std::move(*text));
}

void GameNet::Do_ack() {
    if (!ws) return;
    Container c;
    c.reset();
    c.cmd = "pAck";
    c.player = das->player;
    c.table = das->table;
    c.team = das->team;
    c.ddupit = das->ddupit;
    c.utidt = das->utidt;
    c.csrf = das->csrf;
    // Since it skips the queue, the acknowledgement can go out ahead of messages queued earlier.
    ws->send(c.write());
}

// Maps a check's code to the command to repeat: 16 falls in 10 to 19 and queues "pReady", 22
// queues "reqHand", and 24 matches no range and queues nothing.
void GameNet::Retry(int32_t code) {
    const char* cmd = nullptr;
    if (code >= 10 && code <= 19)
        cmd = "pReady";
    else if (code >= 20 && code <= 23)
        cmd = "reqHand";
    else if (code == 30)
        cmd = "pOrder";
    else if (code == 40 || code == 50)
        cmd = "gUpdate";
    if (!cmd) return;
    log(static_cast<int>(engine::LogLevel::Info),
        "retry: " + std::to_string(code) + " " + std::string(cmd));
    Do_send(cmd);
}

void GameNet::ResetGameStructures() {
    const std::string player = me();
    wholeG->players = {player};
    wholeG->teams.clear();
    wholeG->pictures.clear();
    PictureHandle picture;
    if (das->local_picture) {
        try {
            picture = std::make_shared<Image>(ClientConfig::textureDecode(*das->local_picture));
        } catch (const std::exception& e) {
            log(static_cast<int>(engine::LogLevel::Warning),
                std::string("the local picture cannot be decoded: ") + e.what());
        }
    }
    // Stored even when there is no picture or decoding failed, so the local player has an entry,
    // possibly null.
    wholeG->textures[player] = picture;
}

}  // namespace domino
