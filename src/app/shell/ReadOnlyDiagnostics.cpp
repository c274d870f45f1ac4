/*
 * Writes the metrics file from a repeating main-queue task, with m_fd as the running state: -1
 * means stopped for good. fromEnvironment filters by channel and path, then start opens the file,
 * writes a first line at once and schedules the timer only if that line went through. A call to
 * record builds its line afresh from the source and the clock. A line that cannot be encoded or
 * written leads to stop, so there is no retry.
 */
#include "app/shell/ReadOnlyDiagnostics.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileIO.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

// Takes the errno value as an argument because a later call could overwrite errno itself. Errors
// outside the two named groups become writeFailed, even when the failing call was an open: ENOSPC,
// for example, gives writeFailed with the system's text after the path.
FileError errorFor(const std::filesystem::path& path, int error)
{
    const FileStatus status = error == ENOENT ? FileStatus::notFound
                              : error == EACCES || error == EPERM ? FileStatus::accessDenied
                                                                  : FileStatus::writeFailed;
    return {status, path.string() + ": " + std::strerror(error)};
}

} // namespace

std::unique_ptr<ReadOnlyDiagnostics> ReadOnlyDiagnostics::fromEnvironment(const ReadOnlyDiagnosticsSource& source,
                                                                          const AppConfiguration& configuration,
                                                                          MainQueue& queue,
                                                                          const Clock& clock,
                                                                          const std::optional<std::string>& metricsPath)
{
    using Channel = AppConfiguration::Channel;
    // Lists the channels that are turned away, so a channel added to the enum passes this test
    // unless it is added here too.
    if (configuration.channel == Channel::local || configuration.channel == Channel::beta
        || configuration.channel == Channel::production)
        return nullptr;
    if (configuration.allowsHelperTransport() || !metricsPath || metricsPath->empty())
        return nullptr;
    auto started = start(*metricsPath, source, configuration, queue, clock);
    // The error from start is dropped here; a caller that needs the reason has to call start
    // directly.
    return started ? std::move(*started) : nullptr;
}

std::unique_ptr<ReadOnlyDiagnostics> ReadOnlyDiagnostics::fromEnvironment(const ReadOnlyDiagnosticsSource& source,
                                                                          const AppConfiguration& configuration,
                                                                          MainQueue& queue,
                                                                          const Clock& clock)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // unset becomes nullopt.
    const char* value = std::getenv(environmentVariable);
    return fromEnvironment(source, configuration, queue, clock,
                           value ? std::optional<std::string>(value) : std::nullopt);
}

Expected<std::unique_ptr<ReadOnlyDiagnostics>, FileError> ReadOnlyDiagnostics::start(const std::filesystem::path& path,
                                                                                    const ReadOnlyDiagnosticsSource& source,
                                                                                    const AppConfiguration& configuration,
                                                                                    MainQueue& queue,
                                                                                    const Clock& clock)
{
    // Created apart from opening so that only a new file is made private; an existing one keeps
    // whatever permissions its owner gave it.
    const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes success mean that this call created the file. The mode given to open is reduced
    // by the umask (0600 under umask 0200 becomes 0400), so fchmod sets it again in full.
    if (created >= 0) {
        ::fchmod(created, 0600);
        ::close(created);
    } else if (errno != EEXIST) {
        return makeUnexpected(errorFor(path, errno));
    }
    // Reached for new and existing files alike. O_APPEND puts each write at the current end, and
    // without O_CREAT a file removed since the step above is reported as notFound.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return makeUnexpected(errorFor(path, errno));
    // From here the recorder owns the descriptor, and its destructor closes it on every way out.
    std::unique_ptr<ReadOnlyDiagnostics> recorder(
        new ReadOnlyDiagnostics(fd, source, configuration.allowsHelperTransport(), queue, clock));
    recorder->record();
    // A failed first line has already stopped the recorder, so no timer is made. The caller still
    // gets the object, with running() false.
    if (recorder->running())
        recorder->m_timer = queue.scheduleRepeating(interval, [self = recorder.get()] { self->record(); });
    return recorder;
}

ReadOnlyDiagnostics::ReadOnlyDiagnostics(int fd,
                                         const ReadOnlyDiagnosticsSource& source,
                                         bool helperTransportEnabled,
                                         MainQueue& queue,
                                         const Clock& clock)
    : m_fd(fd)
    , m_source(source)
    , m_helperTransportEnabled(helperTransportEnabled)
    , m_queue(queue)
    , m_clock(clock)
{
}

ReadOnlyDiagnostics::~ReadOnlyDiagnostics()
{
    stop();
}

void ReadOnlyDiagnostics::stop()
{
    // The timer's task points at this object: cancelled before the object can go.
    if (m_timer) {
        m_queue.cancel(*m_timer);
        // Cleared so that a second call skips the cancel. record may get here from inside the
        // timer's own task.
        m_timer.reset();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void ReadOnlyDiagnostics::record()
{
    if (m_fd < 0)
        return;
    json::Json line = m_source.readOnlyDiagnosticCounts();
    // The keys below can only be set on an object, so counts of another kind are replaced by an
    // empty one and the line is still written.
    if (!line.is_object())
        line = json::Json::object();
    line["timestamp"] = secondsSinceEpoch(m_clock.wallNow());
    line["pid"] = static_cast<std::int64_t>(::getpid());
    line["appHidden"] = m_source.appHidden();
    line["helperTransportEnabled"] = m_helperTransportEnabled;
    json::Json windows = json::Json::array();
    for (const auto& window : m_source.windows())
        windows.push_back({{"id", window.id},
                           {"miniaturized", window.miniaturized},
                           {"occlusionVisible", window.occlusionVisible},
                           {"visible", window.visible}});
    line["windows"] = std::move(windows);

    auto text = json::dump(line);
    if (!text) {
        stop();
        return;
    }
    *text += '\n';
    // The newline is already part of the text, so line and terminator go out in the same writeAll
    // call.
    if (!writeAll(m_fd, *text))
        stop();
}

} // namespace tavelin
