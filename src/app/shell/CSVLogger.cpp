/*
 * Buffers hardware readings as CSV rows and appends them to log files away from the calling
 * thread. log tests the enabled flag under m_stateLock and posts the reading to m_queue, where
 * takeRow formats it and groups rows into batches by header and day. flushLocked then opens the
 * folder if needed and passes each batch to writeBatchLocked, which reports it as written, to be
 * kept for a retry, or to be dropped. The configuration, batches, folder descriptor and status are
 * used on that queue without the lock; the Locked suffix does not mean m_stateLock is held.
 */
#include "app/shell/CSVLogger.h"

#include "app/automation/UserText.h"
#include "platform/files/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavelin {

namespace {

// The prefix must end in an open bracket, which is closed here: "CSV open failed (errno " with 13
// gives "CSV open failed (errno 13).".
std::string errnoText(const char* prefix, int error)
{
    return std::string(prefix) + std::to_string(error) + ").";
}

// Repeats a call that a signal interrupted; after any other failure errno is left for the caller
// to read.
int retryOnInterrupt(const std::function<int()>& call)
{
    int result = 0;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Up to `length` bytes from `offset`; fewer at the end of the file or on a read error.
std::string readAt(int fd, std::size_t length, off_t offset)
{
    std::string bytes(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        const ssize_t count = ::pread(fd, bytes.data() + got, length - got, offset + static_cast<off_t>(got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    // A short result is how callers notice the end of the file or an error: a failed one-byte read
    // gives an empty string, which does not equal a newline.
    bytes.resize(got);
    return bytes;
}

// An open log file for one candidate: the lock is released before the descriptor closes, on
// every path out of the write.
class LockedFile
{
public:
    explicit LockedFile(int fd)
        : m_fd(fd)
    {
    }
    ~LockedFile()
    {
        if (m_locked)
            ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    // The object owns the descriptor, and a copy would close the same number a second time.
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    int fd() const { return m_fd; }
    // To be called only once flock has succeeded, since it makes the destructor unlock.
    void markLocked() { m_locked = true; }

private:
    int m_fd;
    bool m_locked = false;
};

} // namespace

CSVLogger::CSVLogger(WallTime launchDate,
                     const Clock& clock,
                     Calendar calendar,
                     std::optional<std::uint64_t> maxBytesOverride,
                     StatusHandler onStatusChange)
    : m_clock(clock)
    , m_calendar(std::move(calendar))
    , m_launchStamp(launchStampString(launchDate, m_calendar))
    , m_maxBytesOverride(maxBytesOverride)
    , m_onStatusChange(std::move(onStatusChange))
{
}

CSVLogger::~CSVLogger()
{
    // Waits for the close to run on the queue, so the object is still alive while it does. Rows
    // still buffered are not written here; flushAsync has to be called beforehand for that.
    m_queue.sync([this] { closeDirectory(); });
}

void CSVLogger::setStatusHandler(StatusHandler handler)
{
    m_queue.async([this, handler = std::move(handler)]() mutable {
        m_onStatusChange = std::move(handler);
        // A new handler gets the current status at once, because publishStatus reports only
        // changes.
        if (m_onStatusChange)
            m_onStatusChange(m_status);
    });
}

void CSVLogger::updateConfig(CSVLoggingConfig config)
{
    {
        // The flag is set before the queue applies the rest, so log calls made after a switch-off
        // return early even while older work is still waiting.
        std::lock_guard lock(m_stateLock);
        m_isEnabled = config.enabled;
    }
    m_queue.async([this, config = std::move(config)] { applyConfig(config); });
}

void CSVLogger::log(const HardwareReading& reading,
                    const std::map<FanId, FanMode>& modes,
                    const std::vector<std::string>& activeAlerts,
                    WallTime at)
{
    log(reading.fans, reading.sensors, reading.stats, modes, activeAlerts, at);
}

void CSVLogger::log(const std::vector<Fan>& fans,
                    const std::vector<Sensor>& sensors,
                    const SystemSnapshot& stats,
                    const std::map<FanId, FanMode>& modes,
                    const std::vector<std::string>& activeAlerts,
                    WallTime at)
{
    {
        std::lock_guard lock(m_stateLock);
        if (!m_isEnabled)
            return;
    }
    m_queue.async([this, input = RowInput {fans, sensors, stats, modes, activeAlerts, at}] { takeRow(input); });
}

void CSVLogger::flushAsync(std::shared_ptr<DispatchGroup> group)
{
    // Entering before the work is queued means a wait on the group started right after this call
    // already covers the flush.
    if (group)
        group->enter();
    m_queue.async([this, group = std::move(group)] {
        flushLocked(m_clock.wallNow());
        if (group)
            group->leave();
    });
}

// ---- On the queue ----

void CSVLogger::takeRow(const RowInput& input)
{
    // Tested again because the settings may have changed, or the logger stopped, while the row
    // waited on the queue.
    if (!m_config.enabled || m_permanentlyStopped || trimmedText(m_config.directoryPath).empty())
        return;
    const std::string day = dayString(input.at, m_calendar);
    const std::string key = rotationKey(day);
    if (m_cappedDayStamps.count(key))
        return;

    auto formatted = format(input.fans, input.sensors, input.stats, input.modes, input.activeAlerts, input.at);
    // Only the newest batch can take the row, which keeps rows in order; a changed header or a new
    // day starts another batch.
    if (!m_pendingBatches.empty() && m_pendingBatches.back().header == formatted.header
        && m_pendingBatches.back().dayStamp == day) {
        m_pendingBatches.back().rows.push_back(std::move(formatted.row));
    } else {
        if (!m_pendingBatches.empty()) {
            // Earlier rows get their chance to be written before the new batch opens. That flush
            // can cap this row's key or stop the logger, hence the second test.
            flushLocked(input.at);
            if (m_permanentlyStopped || m_cappedDayStamps.count(key))
                return;
        }
        m_pendingBatches.push_back({std::move(formatted.header), day, {std::move(formatted.row)}});
    }
    enforceBufferBoundLocked();

    std::size_t pendingRows = 0;
    for (const auto& batch : m_pendingBatches)
        pendingRows += batch.rows.size();
    // m_lastFlush moves only on a successful write, so before the first one, and after failures
    // that outlast the interval, each new row tries again.
    if (pendingRows >= flushRowCount || !m_lastFlush || input.at - *m_lastFlush >= flushInterval)
        flushLocked(input.at);
}

void CSVLogger::applyConfig(const CSVLoggingConfig& config)
{
    if (config == m_config)
        return;
    // Buffered rows belong to the old folder and rotation, so they are written before the settings
    // change. Those that could not be written are dropped rather than carried into the new files.
    flushLocked(m_clock.wallNow());
    m_pendingBatches.clear();
    closeDirectory();
    m_config = config;
    // Different settings give capped files and a stopped logger a fresh start; applying equal
    // settings returns above and does not.
    m_cappedDayStamps.clear();
    m_permanentlyStopped = false;
    if (m_status.currentFilePath || m_status.lastError) {
        m_status = {};
        if (m_onStatusChange)
            m_onStatusChange(m_status);
    }
}

void CSVLogger::flushLocked(WallTime at)
{
    if (m_pendingBatches.empty() || !ensureDirectoryLocked() || m_activeDirFD < 0 || !m_activeDirPath)
        return;
    // A copy, because writeBatchLocked may close the folder and reset m_activeDirPath while the
    // loop is still using the path.
    const std::string dirPath = *m_activeDirPath;
    // Only batches moved in here survive the flush; those skipped below as empty, stopped or
    // capped are dropped.
    std::vector<PendingBatch> kept;
    for (auto& batch : m_pendingBatches) {
        if (batch.rows.empty() || m_permanentlyStopped)
            continue;
        if (m_cappedDayStamps.count(rotationKey(batch.dayStamp)))
            continue;
        // A batch before this one found the folder gone and let it go: the rest wait for the
        // next flush to open it again rather than fail against a closed descriptor.
        if (m_activeDirFD < 0) {
            kept.push_back(std::move(batch));
            continue;
        }
        if (writeBatchLocked(batch, dirPath, at) == WriteOutcome::keep)
            kept.push_back(std::move(batch));
    }
    m_pendingBatches = std::move(kept);
    enforceBufferBoundLocked();
}

bool CSVLogger::ensureDirectoryLocked()
{
    namespace fs = std::filesystem;
    if (m_activeDirFD >= 0)
        return true;
    const std::string trimmed = trimmedText(m_config.directoryPath);
    if (trimmed.empty())
        return false;

    std::error_code error;
    fs::path folder = fs::absolute(fs::path(trimmed), error).lexically_normal();
    if (error) {
        publishStatus(std::nullopt, "CSV logging error: " + error.message());
        return false;
    }
    // "a/b/" normalises to "a/b/" with an empty last element; reported paths are joined to it.
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    fs::create_directories(folder, error);
    if (error) {
        publishStatus(std::nullopt, "CSV logging error: " + error.message());
        return false;
    }

    // O_NOFOLLOW refuses a symbolic link as the last path element only; links further up are still
    // followed. Log files are later opened relative to this descriptor, so they stay in this
    // folder even if it is renamed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Stops logging until different settings arrive, and drops the buffer because nothing will
    // write it.
    auto refuse = [this] {
        m_permanentlyStopped = true;
        m_pendingBatches.clear();
        publishStatus(std::nullopt, "CSV log folder is not a valid directory.");
        return false;
    };
    if (fd < 0) {
        const int openError = errno;
        // These errors mean a link or something other than a directory stands there. Others, such
        // as missing permission, leave the rows buffered for the next flush.
        if (openError == ELOOP || openError == ENOTDIR)
            return refuse();
        publishStatus(std::nullopt, errnoText("Cannot open CSV log folder (errno ", openError));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ::close(fd);
        return refuse();
    }
    m_activeDirFD = fd;
    m_activeDirPath = folder.string();
    return true;
}

CSVLogger::WriteOutcome CSVLogger::writeBatchLocked(const PendingBatch& batch, const std::string& dirPath, WallTime at)
{
    std::string rowsText;
    for (const auto& row : batch.rows) {
        rowsText += row;
        rowsText += '\n';
    }
    const std::string fullText = batch.header + '\n' + rowsText;
    const std::string base = baseName(batch.dayStamp);
    const std::string key = rotationKey(batch.dayStamp);

    // The first name has no number, the next ends in "-2", then "-3". The loop moves on only when
    // an existing file has another header or an unfinished last line; every other outcome returns.
    for (int candidate = 1; candidate <= candidateCount; ++candidate) {
        const std::string name = base + (candidate == 1 ? "" : "-" + std::to_string(candidate)) + ".csv";
        const std::string path = (std::filesystem::path(dirPath) / name).string();

        // O_NONBLOCK keeps a FIFO or device planted under the name from blocking the queue; it
        // changes nothing for the regular files that get written.
        const int fd = retryOnInterrupt([&] {
            return ::openat(m_activeDirFD, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        });
        if (fd < 0) {
            const int openError = errno;
            if (openError == ELOOP) {
                m_permanentlyStopped = true;
                publishStatus(std::nullopt, "Refusing to follow symbolic link for CSV log.");
                return WriteOutcome::discard;
            }
            publishStatus(std::nullopt, errnoText("CSV open failed (errno ", openError));
            // Creating a file fails this way only when the held folder was removed: let the next
            // flush create and open it again instead of failing until the settings change.
            if (openError == ENOENT)
                closeDirectory();
            return WriteOutcome::keep;
        }
        LockedFile file(fd);

        // LOCK_NB returns at once instead of holding up the queue; the batch is kept and tried
        // again at a later flush.
        if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
            const int lockError = errno;
            if (lockError == EWOULDBLOCK)
                publishStatus(path, "CSV log file is locked by another process.");
            else
                publishStatus(path, errnoText("Could not lock CSV log file (errno ", lockError));
            return WriteOutcome::keep;
        }
        file.markLocked();

        struct stat info {};
        // The check is made on the open descriptor, so it concerns the very file that will be
        // written, whatever happens to the name.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            m_permanentlyStopped = true;
            publishStatus(std::nullopt, "CSV target is not a regular file.");
            return WriteOutcome::discard;
        }
        const auto size = static_cast<std::uint64_t>(info.st_size);

        const std::string* text = &fullText;
        if (size > 0) {
            // The probe must reach the newline after the header: a header of 10000 bytes needs
            // 10001, more than the usual 8192.
            const std::size_t probe = std::max<std::size_t>(8192, batch.header.size() + 1);
            const std::string head = readAt(fd, probe, 0);
            const auto newline = head.find('\n');
            const bool headerMatches = newline != std::string::npos && head.compare(0, newline, batch.header) == 0;
            const bool endsWithNewline = readAt(fd, 1, static_cast<off_t>(size - 1)) == "\n";
            if (!headerMatches || !endsWithNewline)
                continue;
            // The file already has this header, so only the rows are appended.
            text = &rowsText;
        }

        const std::uint64_t cap = m_maxBytesOverride ? *m_maxBytesOverride : m_config.capBytes();
        // The whole batch counts and is never split: 900 bytes plus a batch of 200 exceeds a cap
        // of 1000, while a batch of 100 just fits. Later rows with the same key are then dropped.
        if (size + text->size() > cap) {
            m_cappedDayStamps.insert(key);
            publishStatus(path, "CSV log reached the " + std::to_string(m_config.maxFileSizeMB) + " MB size cap.");
            return WriteOutcome::discard;
        }

        if (::lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0) {
            publishStatus(path, errnoText("CSV seek failed (errno ", errno));
            return WriteOutcome::keep;
        }
        if (!writeAll(fd, *text)) {
            // Saved first, because ftruncate may overwrite errno.
            const int writeError = errno;
            // A half-written batch would leave a torn last line, and no later batch could append
            // to the file again; cut it back to the last whole line so the retry lands here.
            while (::ftruncate(fd, static_cast<off_t>(size)) != 0 && errno == EINTR) {
            }
            publishStatus(path, errnoText("CSV write failed (errno ", writeError));
            return WriteOutcome::keep;
        }
        m_lastFlush = at;
        publishStatus(path, std::nullopt);
        return WriteOutcome::written;
    }

    // No candidate could be used, so the key is marked as capped to keep later rows from going
    // through all the names again.
    m_cappedDayStamps.insert(key);
    publishStatus(std::nullopt, "Could not allocate a compatible CSV log file.");
    return WriteOutcome::discard;
}

void CSVLogger::enforceBufferBoundLocked()
{
    std::size_t total = 0;
    for (const auto& batch : m_pendingBatches)
        total += batch.rows.size();
    // The oldest rows go first. With an excess of 5, a first batch of 3 rows is removed whole and
    // a longer one after it loses its first 2.
    while (total > maxPendingRows && !m_pendingBatches.empty()) {
        const std::size_t excess = total - maxPendingRows;
        auto& oldest = m_pendingBatches.front();
        if (oldest.rows.size() <= excess) {
            total -= oldest.rows.size();
            m_pendingBatches.erase(m_pendingBatches.begin());
        } else {
            oldest.rows.erase(oldest.rows.begin(), oldest.rows.begin() + static_cast<std::ptrdiff_t>(excess));
            total -= excess;
        }
    }
}

void CSVLogger::publishStatus(std::optional<std::string> path, std::optional<std::string> error)
{
    CSVLoggerStatus next {std::move(path), std::move(error)};
    // A failure that repeats with the same path and text reaches the handler once, not at every
    // flush.
    if (next == m_status)
        return;
    m_status = std::move(next);
    if (m_onStatusChange)
        m_onStatusChange(m_status);
}

std::string CSVLogger::rotationKey(const std::string& dayStamp) const
{
    // Without daily rotation all days share the empty key, so one capped mark stops logging until
    // the settings change.
    return m_config.rotation == CSVLoggingConfig::Rotation::daily ? dayStamp : std::string();
}

std::string CSVLogger::baseName(const std::string& dayStamp) const
{
    switch (m_config.rotation) {
    case CSVLoggingConfig::Rotation::single:
        return "tavelin-log";
    case CSVLoggingConfig::Rotation::perLaunch:
        // The stamp is fixed in the constructor, so the name stays the same past midnight.
        return "tavelin-" + m_launchStamp;
    case CSVLoggingConfig::Rotation::daily:
        break;
    }
    return "tavelin-" + dayStamp;
}

void CSVLogger::closeDirectory()
{
    if (m_activeDirFD >= 0)
        ::close(m_activeDirFD);
    // Resetting to -1 makes a second call harmless and tells ensureDirectoryLocked to open the
    // folder again.
    m_activeDirFD = -1;
    m_activeDirPath.reset();
}

} // namespace tavelin
