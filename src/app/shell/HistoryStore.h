#pragma once

#include "app/hardware/HardwareReading.h"
#include "app/hardware/History.h"
#include "app/hardware/SeriesKeyIndex.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/model/Fan.h"
#include "app/model/Sensor.h"
#include "app/shell/DispatchGroup.h"
#include "app/shell/HistoryBucket.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialQueue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// The last 24 hours of fan speeds, selected temperatures and eight system figures as one-minute
// buckets (at most 1440 per series), and the highest value ever seen per fan and sensor, kept in
// "history-v1.json" so that both survive restarts. Everything is owned and called on the main
// queue; file reads and writes run on the serial queue "com.pellam.corvane.historystore". A write
// reads the store itself, one series at a time under a lock that recording takes too, so a flush
// costs neither a copy of the day nor the main queue's time; each series in the file is whole, the
// series together span the moments the write took. Writes are atomic. A file that cannot be read
// is set aside (".damaged", ".damaged-2" …) before anything replaces it, so a flush never destroys
// what it could not read.
// Buckets age out of the day only against a wall clock that has held: after the clock jumped (or
// the store started) they stay, whatever their date, until readings have followed on for
// `clockSettleSeconds`, so a clock set right soon after a wrong step finds the day still there.
// With no file location the store lives in memory only. The main queue must outlive it. Time is
// the readings' own: the wall-clock time each is recorded at.
class HistoryStore
{
public:
    // Called on the work queue after each write: none on success, else the user's text.
    using WriteErrorHandler = std::function<void(const std::optional<std::string>&)>;

    static constexpr std::size_t maxBucketsPerSeries = 1440;
    // Until the clock has held: room for the day before a jump and the day after it.
    static constexpr std::size_t maxBucketsUnsettled = 2 * maxBucketsPerSeries;
    static constexpr double windowSeconds = 86400;
    static constexpr double flushIntervalSeconds = 60;
    // A reading more than this before or after the last one is a jump of the clock (or a sleep).
    static constexpr double clockJumpSeconds = 60;
    // How long readings must follow a jump before the clock is taken to stand where it went.
    static constexpr double clockSettleSeconds = 600;
    // A full day of a few dozen series is a few megabytes; anything far beyond is not ours.
    static constexpr std::size_t maxFileBytes = 64 * 1024 * 1024;

    // The file as it is stored.
    struct DiskPayload
    {
        std::int64_t schemaVersion = 1;
        std::map<std::string, std::vector<HistoryBucket>> series;
        std::map<std::string, double> persistentPeaks;
        bool operator==(const DiskPayload&) const = default;
    };

    // With `loadSynchronously` the file is read now, on the calling thread. Otherwise, when a file
    // is given, the initial load is pending until loadAsync() has run; flushes wait for it.
    HistoryStore(std::optional<std::filesystem::path> fileURL,
                 bool loadSynchronously,
                 MainQueue& mainQueue,
                 WriteErrorHandler onWriteError = {});
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // "<data home>/com.pellam.corvane/history-v1.json": an absolute XDG_DATA_HOME, else
    // "<home>/.local/share"; none without either.
    static std::optional<std::filesystem::path> defaultFileURL();
    static std::optional<std::filesystem::path> fileURLFromEnvironment(const char* xdgDataHome, const char* home);

    // Reads the file on the work queue (after `beforeRead`, if given) and merges it on the main
    // queue: a minute recorded meanwhile that the file holds too gets the readings of both (unless
    // the store had taken or written the file already: then memory holds the file's and wins), and a
    // clear made meanwhile wins over the file; then `completion` runs on the main queue. Without a
    // file: nothing at all.
    void loadAsync(std::function<void()> beforeRead, std::function<void()> completion);
    // Asks the work queue to write the store as it is when the write starts; `group` is entered now
    // and left after the write. At most one write waits for the disk: flushes meanwhile join it, so
    // a slow disk costs writes, never memory. While the initial load is pending the flush waits for
    // it and the group is not entered.
    void flushAsync(std::shared_ptr<DispatchGroup> group = nullptr);

    // One reading at its wall-clock time: fan speeds, the chart temperatures, the system figures,
    // and the peaks of every fan and sensor. Non-finite values are ignored, as is a value that
    // would take its bucket's sum beyond the finite range (the file could not hold it). A reading
    // dated before a series' last minute (the clock was set back) goes into its own minute among
    // the earlier ones. Once the clock has held, buckets more than a day before or after the
    // reading are dropped; until then a series may hold two days. At most one flush per 60 s of
    // reading time, counted afresh when the clock went back.
    void record(const HardwareReading& reading, WallTime at);
    // The same from the parts of a reading that the store uses.
    void record(const std::vector<Fan>& fans,
                const std::vector<Sensor>& sensors,
                const SystemSnapshot& stats,
                WallTime at);

    // The key's buckets starting at or after `since`, oldest first.
    std::vector<HistoryBucket> buckets(const std::string& key, WallTime since) const;
    // Chart points of about `maximumCount` in all: runs of buckets without a gap of more than one
    // minute, each thinned in proportion to its length (the highest bucket of each group when
    // `preferPeak`, else the group's last bucket at its mean).
    std::vector<std::vector<History::Sample>> chartSegments(const std::string& key,
                                                            WallTime since,
                                                            bool preferPeak,
                                                            int maximumCount) const;
    std::optional<double> persistentPeak(const std::string& key) const;

    void setWriteErrorHandler(WriteErrorHandler handler);
    void clearHistory();
    void resetPeaks();
    void clearAll();

    // The stored file's contents, or none: missing, unreadable, damaged, too large or another
    // schema version. Buckets with non-finite values or without a positive count are dropped one
    // by one, as are non-finite peaks; of each series the last two days' worth of buckets are kept.
    // Their dates are not judged here: the clock at launch may be the wrong one, so the store ages
    // them once its clock has held.
    static std::optional<DiskPayload> readFromDisk(const std::optional<std::filesystem::path>& fileURL);
    // The file's text; empty when a number is not finite.
    static std::string encode(const DiskPayload& payload);

    bool isInitialLoadPending() const { return m_pendingInitialLoad; }
    bool isDirty() const { return m_dirty; }

private:
    // How often a series was replaced or emptied as a whole, and how many buckets have left its
    // front: between two writes with the same generation, the buckets that were complete at the
    // first are still there, unchanged, after the trimmed ones.
    struct SeriesRevision
    {
        std::uint64_t generation = 0;
        std::uint64_t trimmed = 0;
    };
    // What the last write put in the file for one series.
    struct WrittenSeries
    {
        SeriesRevision revision;
        std::uint64_t start = 0;          // where its first bucket's text begins in the file
        std::vector<std::uint32_t> ends;  // where each bucket's text ends, counted from `start`
        std::uint64_t hash = 0;           // of the buckets' texts, to tell them from anything else
    };
    // What the work queue alone knows about the file.
    struct FileState
    {
        // A file was there but could not be read, and could not yet be moved aside.
        bool unreadableInPlace = false;
        // By key index, after a write that succeeded: the next write copies the text of buckets
        // unchanged since from the file instead of converting their numbers again. Empty ones had
        // no series.
        std::vector<WrittenSeries> written;
    };
    // The one write waiting for the work queue, shared between the main queue (which asks for it)
    // and the work queue (which starts it).
    struct PendingWrite
    {
        std::mutex mutex;
        std::vector<std::shared_ptr<DispatchGroup>> groups;
        WriteErrorHandler handler;
        bool scheduled = false;
    };

    // `ages`: the clock has held, so the series keeps the day around `minute` only.
    void addBucket(std::size_t key, std::optional<double> value, double minute, bool ages);
    // Drops the buckets of the series more than a day before or after `minute`.
    void ageSeries(std::size_t key, double minute);
    // Drops the series' oldest buckets beyond `limit`.
    void trimToCount(std::size_t key, std::size_t limit);
    void applyPeak(std::size_t key, double value);
    void mergeLoaded(const DiskPayload& payload, bool mergeHistory, bool mergePeaks);
    // Work queue only.
    static std::optional<DiskPayload> readAndPreserve(const std::optional<std::filesystem::path>& fileURL,
                                                      FileState& state);
    // Writes what the store holds, reading it under m_contentsLock.
    void write(const std::filesystem::path& fileURL, const WriteErrorHandler& onError);

    const std::optional<std::filesystem::path> m_fileURL;
    MainQueue& m_mainQueue;
    WriteErrorHandler m_onWriteError;
    // Held by the main queue while it changes the four below, and by the work queue while it
    // reads them; the main queue reads them without it.
    std::mutex m_contentsLock;
    // By the index of their key: a key without buckets has no series, one without a peak no peak.
    SeriesKeyIndex m_keys;
    std::vector<std::vector<HistoryBucket>> m_series;
    std::vector<SeriesRevision> m_revisions; // beside m_series
    std::vector<std::optional<double>> m_persistentPeaks;
    std::uint64_t m_historyEpoch = 0;
    std::uint64_t m_peaksEpoch = 0;
    bool m_pendingInitialLoad = false;
    bool m_deferredFlushAfterLoad = false;
    std::optional<double> m_lastFlush; // seconds since 1970 of the reading; none: the distant past
    std::optional<double> m_lastReading; // seconds since 1970 of the last reading recorded
    // When the clock last jumped (the first reading counts as one), while it has not held since.
    std::optional<double> m_clockUnsettledSince;
    // The file's contents are in memory already, or memory's went to the file: a later load of it
    // would count the same readings twice if it combined its minutes with memory's.
    bool m_fileTaken = false;
    bool m_dirty = false;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    FileState m_fileState; // touched on m_ioQueue only (and during construction)
    PendingWrite m_pendingWrite;

    // Last, so that queued writes finish before the state above goes.
    SerialQueue m_ioQueue {"com.pellam.corvane.historystore"};
};

} // namespace tavelin
