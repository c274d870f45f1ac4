/*
 * Routes each message to one process-wide sink, or to a formatted line on stderr while no sink is
 * installed. The sink pointer is the shared state and sinkMutex guards it; a writer copies the
 * pointer under the lock and calls the sink after releasing it.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tavelin {

std::string_view logCategoryName(LogCategory category)
{
    switch (category) {
    case LogCategory::lifecycle:
        return "lifecycle";
    case LogCategory::helper:
        return "helper";
    case LogCategory::control:
        return "control";
    }
    return "lifecycle";
}

std::string_view logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::notice:
        return "notice";
    case LogLevel::error:
        return "error";
    case LogLevel::fault:
        return "fault";
    }
    return "info";
}

namespace {

std::mutex sinkMutex;
std::shared_ptr<LogSink> currentSink;

void writeToStderr(LogCategory category, LogLevel level, std::string_view message)
{
    // Debug lines would drown the journal; they reach a capturing sink only.
    if (level == LogLevel::debug)
        return;
    std::string line = "com.pellam.corvane[";
    line += logCategoryName(category);
    line += "] ";
    line += logLevelName(level);
    line += ": ";
    line += message;
    line += '\n';
    // One fwrite per line: stdio locks the stream for each call, so lines from different threads
    // do not mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

namespace Log {

std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink)
{
    std::lock_guard lock(sinkMutex);
    // After the swap the parameter holds the previous sink, which goes back to the caller.
    std::swap(currentSink, sink);
    return sink;
}

void write(LogCategory category, LogLevel level, std::string_view message)
{
    std::shared_ptr<LogSink> sink;
    {
        // The copy keeps the sink alive if setSink replaces it meanwhile, and calling it unlocked
        // lets a sink log without deadlock.
        std::lock_guard lock(sinkMutex);
        sink = currentSink;
    }
    if (sink)
        sink->write(category, level, message);
    else
        writeToStderr(category, level, message);
}

void writeToStandardError(LogCategory category, LogLevel level, std::string_view message)
{
    writeToStderr(category, level, message);
}

} // namespace Log

} // namespace tavelin
