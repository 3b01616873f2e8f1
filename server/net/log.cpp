/*
 * Drops lines below an atomic minimum level and writes the rest to stderr. Each line is built in
 * full before the lock is taken, so threads wait for each other only during the write.
 */
#include "server/net/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace dominod {
namespace {
std::atomic<LogLevel> minimum{LogLevel::Info};
std::mutex out;

const char* name(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

void setLogLevel(LogLevel level) {
    minimum = level;
}

void logLine(LogLevel level, std::string_view context, std::string_view message) {
    // Relies on the enumerators' order: with the minimum at Warn, Debug and Info are dropped.
    if (level < minimum.load()) return;
    auto now = std::chrono::system_clock::now();
    // Split into whole seconds and a rest: 1500 ms gives second 1 and ".500".
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms % 1000));
    std::string line = std::string(stamp) + " " + name(level);
    if (!context.empty()) line.append(" [").append(context).append("]");
    line.append(" ").append(message).append("\n");
    // Keeps lines from different threads from mixing.
    std::lock_guard lock(out);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace dominod
