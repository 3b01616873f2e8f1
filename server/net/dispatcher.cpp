#include "server/net/dispatcher.h"

namespace dominod {

void IdleDispatcher::onMessage(const std::shared_ptr<WsConnection>& connection,
                               domino::Json message) {
    auto cmd = message.find("cmd");
    if (cmd != message.end() && cmd->is_string() && *cmd == "pAck") return;
    connection->send(R"({"cmd":"pPong"})");
}

}  // namespace dominod
