#pragma once

#include <memory>
#include <string_view>

namespace tavelin {

// The application's log: subsystem "com.pellam.corvane", three categories. Every argument is
// logged as given (nothing is redacted), so callers never pass secrets. Thread-safe. The default
// sink writes one line per message to stderr (the journal picks it up under systemd); tests may
// install a capturing sink.
enum class LogCategory
{
    lifecycle,
    helper,
    control,
};

enum class LogLevel
{
    debug,
    info,
    notice,
    error,
    fault,
};

std::string_view logCategoryName(LogCategory category);
std::string_view logLevelName(LogLevel level);

class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void write(LogCategory category, LogLevel level, std::string_view message) = 0;
};

namespace Log {

// Replaces the sink for the whole process; nullptr restores stderr. Returns the previous sink.
std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink);
void write(LogCategory category, LogLevel level, std::string_view message);
// The default sink's line on stderr ("com.pellam.corvane[category] level: message"); debug
// messages write nothing. For sinks that fall back to it.
void writeToStandardError(LogCategory category, LogLevel level, std::string_view message);

inline void debug(LogCategory c, std::string_view m) { write(c, LogLevel::debug, m); }
inline void info(LogCategory c, std::string_view m) { write(c, LogLevel::info, m); }
inline void notice(LogCategory c, std::string_view m) { write(c, LogLevel::notice, m); }
inline void error(LogCategory c, std::string_view m) { write(c, LogLevel::error, m); }
inline void fault(LogCategory c, std::string_view m) { write(c, LogLevel::fault, m); }

} // namespace Log

} // namespace tavelin
