#pragma once
// The engine's log: lines with a level go to one sink (stderr by default).
// Behaviours write their diagnostic lines through Behaviour::debugLog, which
// only writes when the behaviour's `debug` flag is set.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace domino::engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* logLevelName(LogLevel level);

using LogSink = std::function<void(LogLevel, std::string_view line)>;

// Replaces the sink; an empty function restores stderr. Returns the old sink.
LogSink setLogSink(LogSink sink);
// Lines below this level are dropped (default: Debug, everything passes).
void setLogLevel(LogLevel minimum);
LogLevel logLevel();

void log(LogLevel level, std::string_view line);
inline void logDebug(std::string_view line) {
    log(LogLevel::Debug, line);
}
inline void logInfo(std::string_view line) {
    log(LogLevel::Info, line);
}
inline void logWarning(std::string_view line) {
    log(LogLevel::Warning, line);
}
inline void logError(std::string_view line) {
    log(LogLevel::Error, line);
}

// Collects lines while it lives (for tests); restores the previous sink after.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;

  private:
    std::vector<Line> lines_;
    LogSink previous_;
};

}  // namespace domino::engine
