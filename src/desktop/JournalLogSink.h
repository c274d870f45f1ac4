#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/TavelinIdentity.h"
#include "platform/Log.h"

namespace tavelin {

// The application log in the systemd journal: identifier "com.pellam.corvane", the category in
// the CATEGORY field, the level as the syslog priority. Chosen at start only where a journal
// listens (systemSink()); a message the journal then refuses is written to stderr in the default
// form instead. Thread-safe.
class JournalLogSink final : public LogSink
{
public:
    static constexpr const char* identifier = TavelinIdentity::bundleID.data();
    static constexpr const char* socketPath = "/run/systemd/journal/socket";

    void write(LogCategory category, LogLevel level, std::string_view message) override;

    // The journal's fields for one message, "NAME=value" each.
    static std::vector<std::string> fields(LogCategory category, LogLevel level, std::string_view message);
    // True when a journal listens at `socket`.
    static bool isReachable(const std::filesystem::path& socket = socketPath);
    // The sink for the application: the journal where it is reachable, else none (stderr).
    static std::shared_ptr<LogSink> systemSink();
};

} // namespace tavelin
