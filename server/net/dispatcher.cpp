/*
 * Parses a text frame into a JSON object and passes it to onMessage, where the idle dispatcher
 * answers.
 */
#include "server/net/dispatcher.h"

namespace dominod {

bool Dispatcher::onText(const std::shared_ptr<WsConnection>& connection, std::string_view text) {
    auto parsed = domino::parseObject(text, domino::kMaxFrameBytes, domino::Utf8::Checked);
    if (!parsed.value) return false;
    onMessage(connection, std::move(*parsed.value));
    return true;
}

void IdleDispatcher::onMessage(const std::shared_ptr<WsConnection>& connection,
                               domino::Json message) {
    auto cmd = message.find("cmd");
    // A message whose "cmd" is absent or not a string still gets the answer.
    if (cmd != message.end() && cmd->is_string() && *cmd == "pAck") return;
    connection->send(R"({"cmd":"pPong"})");
}

}  // namespace dominod
