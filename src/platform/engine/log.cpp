/*
 * Keeps one sink and one minimum level for the whole process, both guarded by a single mutex.
 * log() holds that mutex while the sink runs, so lines reach it one at a time, and a sink must not
 * call back into these functions: std::mutex is not recursive.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <mutex>

namespace domino::engine {

namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
LogSink& sinkRef() {
    static LogSink sink;
    return sink;
}
LogLevel& levelRef() {
    static LogLevel level = LogLevel::Debug;
    return level;
}
}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    LogSink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}

void setLogLevel(LogLevel minimum) {
    std::lock_guard lock(logMutex());
    levelRef() = minimum;
}

LogLevel logLevel() {
    std::lock_guard lock(logMutex());
    return levelRef();
}

void log(LogLevel level, std::string_view line) {
    std::lock_guard lock(logMutex());
    if (level < levelRef()) return;
    if (sinkRef()) {
        sinkRef()(level, line);
        return;
    }
    // A string_view need not end in a null character, hence the explicit length.
    std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), static_cast<int>(line.size()),
                 line.data());
}

// The sink holds this, so the object must stay at one address while it captures. Lines below the
// set level do not arrive here.
LogCapture::LogCapture() {
    previous_ = setLogSink([this](LogLevel level, std::string_view line) {
        lines_.push_back({level, std::string(line)});
    });
}

// Nested captures must end in reverse order, or the sink of an ended one is put back.
LogCapture::~LogCapture() {
    setLogSink(std::move(previous_));
}

bool LogCapture::contains(std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace domino::engine
