/*
 * Turns each log message into a set of "NAME=value" strings and hands them to the systemd journal
 * in one call. write() builds the strings with fields(), which converts the level through
 * priority(), and writes to stderr instead when the journal call fails. systemSink() gives out a
 * sink only after isReachable() has found a socket.
 */
#include "desktop/JournalLogSink.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace tavelin {

namespace {

int priority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::notice:
        return LOG_NOTICE;
    case LogLevel::error:
        return LOG_ERR;
    case LogLevel::fault:
        return LOG_CRIT;
    }
    // Reached only by a value outside the enumerators above, which is then logged as
    // informational.
    return LOG_INFO;
}

} // namespace

std::vector<std::string> JournalLogSink::fields(LogCategory category, LogLevel level, std::string_view message)
{
    return {
        "MESSAGE=" + std::string(message),
        "PRIORITY=" + std::to_string(priority(level)),
        std::string("SYSLOG_IDENTIFIER=") + identifier,
        "CATEGORY=" + std::string(logCategoryName(category)),
    };
}

void JournalLogSink::write(LogCategory category, LogLevel level, std::string_view message)
{
    const auto entry = fields(category, level, message);
    // The iovecs point into the strings of `entry` without copying, so `entry` must outlive the
    // send.
    std::vector<iovec> parts;
    for (const auto& field : entry)
        parts.push_back({const_cast<char*>(field.data()), field.size()});
    if (sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) >= 0)
        return;
    Log::writeToStandardError(category, level, message);
}

bool JournalLogSink::isReachable(const std::filesystem::path& socket)
{
    struct stat info {};
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::shared_ptr<LogSink> JournalLogSink::systemSink()
{
    if (!isReachable())
        return nullptr;
    return std::make_shared<JournalLogSink>();
}

} // namespace tavelin
