#pragma once
// The chat filter that both ends apply to a "pTalk" text: the client before
// it sends or shows one, the server before it relays one.
#include <string>

namespace domino {

// 1 to 60 characters, each a letter or digit of ASCII, "_", white space,
// "-", ",", ".", "?" or "!".
bool chatTextAllowed(const std::string& text);

}  // namespace domino
