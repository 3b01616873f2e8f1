#pragma once
// One line per event on stderr: time (UTC), level, the request or connection
// it belongs to, and the message. Callers never pass a ticket, a credential,
// a token or a picture payload.
#include <string_view>

namespace dominod {

enum class LogLevel { Debug, Info, Warn, Error };

// Lines below `level` are dropped (default Info).
void setLogLevel(LogLevel level);
// `context` is e.g. "http#12" or "ws#3", or "" for the process itself.
void logLine(LogLevel level, std::string_view context, std::string_view message);

}  // namespace dominod
