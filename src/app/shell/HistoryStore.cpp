#include "app/shell/HistoryStore.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "core/TavelinIdentity.h"
#include "platform/json/JsonCodec.h"
#include "platform/json/JsonNumberText.h"
#include "platform/Log.h"
#include "platform/files/FileIO.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace fs = std::filesystem;

namespace {

constexpr double bytesPerGiB = 1073741824.0;

bool hasSeries(const Sensor& sensor)
{
    static constexpr std::string_view aggregates[] = {"cpu.avg",  "cpu.max", "gpu.avg",
                                                      "gpu.max",  "chip.max", "chassis.airflow"};
    if (sensor.group == SensorGroup::storage || sensor.group == SensorGroup::battery)
        return true;
    // Views compare lengths first: most sensors are told apart without reading their names.
    return std::any_of(std::begin(aggregates), std::end(aggregates),
                       [&](std::string_view id) { return sensor.id == id; });
}

std::optional<double> optionalScaled(const std::optional<double>& value, double factor)
{
    if (!value)
        return std::nullopt;
    return *value * factor;
}

// Adds `bucket` to the bucket of its minute in `byMinute`: the readings of both, as two runs of the
// application recorded them in the same minute. Where the two together exceed what a bucket can
// hold, the later stands alone.
void combineInto(std::map<double, HistoryBucket>& byMinute, const HistoryBucket& bucket)
{
    const auto [at, added] = byMinute.try_emplace(bucket.minuteStart, bucket);
    if (added)
        return;
    HistoryBucket& both = at->second;
    std::int64_t count = 0;
    if (__builtin_add_overflow(both.count, bucket.count, &count) || !std::isfinite(both.sum + bucket.sum)) {
        both = bucket;
        return;
    }
    both.min = std::min(both.min, bucket.min);
    both.max = std::max(both.max, bucket.max);
    both.sum += bucket.sum;
    both.count = count;
}

// Moves an unreadable history file out of the way without replacing an earlier copy.
Expected<fs::path, std::string> setAside(const fs::path& file)
{
    for (int attempt = 1; attempt <= 100; ++attempt) {
        fs::path candidate = file;
        candidate += attempt == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(attempt);
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(candidate, ignored)))
            continue;
        if (std::rename(file.c_str(), candidate.c_str()) == 0)
            return candidate;
        return makeUnexpected(std::error_code(errno, std::generic_category()).message());
    }
    return makeUnexpected(std::string("too many damaged copies"));
}

std::optional<HistoryStore::DiskPayload> decodePayload(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed)
        return std::nullopt;
    try {
        const auto& object = json::expectObject(*parsed);
        HistoryStore::DiskPayload payload;
        payload.schemaVersion = json::required<std::int64_t>(object, "schemaVersion");
        const auto series = object.find("series");
        const auto peaks = object.find("persistentPeaks");
        if (series == object.end() || peaks == object.end())
            return std::nullopt;
        for (const auto& [key, buckets] : json::expectObject(*series).items())
            payload.series[key] = json::decodeAs<std::vector<HistoryBucket>>(buckets);
        for (const auto& [key, peak] : json::expectObject(*peaks).items())
            payload.persistentPeaks[key] = json::decodeDouble(peak);
        return payload;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

HistoryStore::HistoryStore(std::optional<fs::path> fileURL,
                           bool loadSynchronously,
                           MainQueue& mainQueue,
                           WriteErrorHandler onWriteError)
    : m_fileURL(std::move(fileURL))
    , m_mainQueue(mainQueue)
    , m_onWriteError(std::move(onWriteError))
{
    if (loadSynchronously) {
        if (auto payload = readAndPreserve(m_fileURL, m_fileState))
            mergeLoaded(*payload, true, true);
    } else {
        m_pendingInitialLoad = m_fileURL.has_value();
    }
}

HistoryStore::~HistoryStore() = default;

std::optional<fs::path> HistoryStore::defaultFileURL()
{
    return fileURLFromEnvironment(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<fs::path> HistoryStore::fileURLFromEnvironment(const char* xdgDataHome, const char* home)
{
    fs::path dataHome;
    if (xdgDataHome && fs::path(xdgDataHome).is_absolute())
        dataHome = xdgDataHome;
    else if (home && fs::path(home).is_absolute())
        dataHome = fs::path(home) / ".local" / "share";
    else
        return std::nullopt;
    return dataHome / std::string(TavelinIdentity::bundleID) / "history-v1.json";
}

// ---- Loading and flushing ----

void HistoryStore::loadAsync(std::function<void()> beforeRead, std::function<void()> completion)
{
    if (!m_fileURL) {
        m_pendingInitialLoad = false;
        return;
    }
    m_pendingInitialLoad = true;
    const auto historyEpoch = m_historyEpoch;
    const auto peaksEpoch = m_peaksEpoch;
    std::weak_ptr<char> alive = m_alive;
    m_ioQueue.async([this, alive, historyEpoch, peaksEpoch, beforeRead = std::move(beforeRead),
                     completion = std::move(completion)] {
        if (beforeRead)
            beforeRead();
        auto payload = std::make_shared<std::optional<DiskPayload>>(readAndPreserve(m_fileURL, m_fileState));
        m_mainQueue.post([this, alive, historyEpoch, peaksEpoch, payload, completion] {
            if (alive.lock()) {
                if (*payload)
                    mergeLoaded(**payload, historyEpoch == m_historyEpoch, peaksEpoch == m_peaksEpoch);
                m_pendingInitialLoad = false;
                if (m_deferredFlushAfterLoad || m_dirty) {
                    m_deferredFlushAfterLoad = false;
                    flushAsync();
                }
            }
            if (completion)
                completion();
        });
    });
}

void HistoryStore::flushAsync(std::shared_ptr<DispatchGroup> group)
{
    if (!m_fileURL)
        return;
    if (m_pendingInitialLoad) {
        m_deferredFlushAfterLoad = true;
        return;
    }
    m_dirty = false;
    m_fileTaken = true;
    if (group)
        group->enter();
    std::lock_guard lock(m_pendingWrite.mutex);
    // A write that has not started yet writes what the store holds when it does: this flush
    // joins it.
    m_pendingWrite.handler = m_onWriteError;
    if (group)
        m_pendingWrite.groups.push_back(std::move(group));
    if (m_pendingWrite.scheduled)
        return;
    m_pendingWrite.scheduled = true;
    m_ioQueue.async([this, path = *m_fileURL] {
        std::vector<std::shared_ptr<DispatchGroup>> groups;
        WriteErrorHandler handler;
        {
            std::lock_guard taken(m_pendingWrite.mutex);
            groups.swap(m_pendingWrite.groups);
            handler = m_pendingWrite.handler;
            m_pendingWrite.scheduled = false;
        }
        write(path, handler);
        for (const auto& waiting : groups)
            waiting->leave();
    });
}

std::optional<HistoryStore::DiskPayload> HistoryStore::readFromDisk(const std::optional<fs::path>& fileURL)
{
    if (!fileURL)
        return std::nullopt;
    auto bytes = readFileBounded(*fileURL, maxFileBytes);
    if (!bytes)
        return std::nullopt;
    auto decoded = decodePayload(*bytes);
    if (!decoded || decoded->schemaVersion != 1)
        return std::nullopt;

    DiskPayload result;
    for (auto& [key, buckets] : decoded->series) {
        std::vector<HistoryBucket> kept;
        for (const auto& bucket : buckets)
            if (std::isfinite(bucket.minuteStart) && std::isfinite(bucket.min) && std::isfinite(bucket.sum) &&
                std::isfinite(bucket.max) && bucket.count > 0)
                kept.push_back(bucket);
        // A file written before the clock had held may hold the day before a jump and the day
        // after it.
        if (kept.size() > maxBucketsUnsettled)
            kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(maxBucketsUnsettled));
        if (!kept.empty())
            result.series.emplace(key, std::move(kept));
    }
    for (const auto& [key, peak] : decoded->persistentPeaks)
        if (std::isfinite(peak))
            result.persistentPeaks.emplace(key, peak);
    return result;
}

std::optional<HistoryStore::DiskPayload>
HistoryStore::readAndPreserve(const std::optional<fs::path>& fileURL, FileState& state)
{
    if (fileURL)
        // Leftovers of writes killed midway. A younger one could be another copy of the
        // application writing right now; none takes anywhere near this long.
        removeStaleTemporaryFiles(*fileURL, std::chrono::minutes(10));
    auto payload = readFromDisk(fileURL);
    if (payload || !fileURL)
        return payload;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(*fileURL, error)))
        return std::nullopt;
    // The next flush would replace a file this version cannot read (damaged, or written by a
    // newer one); keep it beside the new one instead of losing it.
    auto movedTo = setAside(*fileURL);
    if (movedTo) {
        Log::error(LogCategory::lifecycle, "History file could not be read; kept as \"" + movedTo->string() + "\"");
    } else {
        state.unreadableInPlace = true;
        Log::error(LogCategory::lifecycle, "History file could not be read or set aside: " + movedTo.error());
    }
    return std::nullopt;
}

namespace {

// Writes the stored form straight into text, in the bytes a JSON tree would dump (keys sorted,
// nlohmann's number and string forms), without building the tree: a day of a few dozen series is
// a few hundred thousand numbers, and a tree of them costs many times the store's own memory.
// The text is made in one buffer of fixed size and handed to the sink whenever it fills, so a
// bucket costs a few copies of bytes and no check of a growing string per field.
class HistoryTextWriter
{
public:
    using Sink = std::function<bool(std::string_view)>;

    explicit HistoryTextWriter(const Sink& sink)
        : m_sink(sink)
        , m_buffer(std::make_unique<char[]>(bufferBytes))
        , m_end(m_buffer.get())
    {
    }

    // Hands over what the buffer still holds. False once a number was not finite (such a document
    // has no JSON form) or the sink failed.
    bool finish()
    {
        drain();
        return m_ok;
    }
    // How many bytes of text were made so far.
    std::uint64_t position() const
    {
        return m_handedOver + static_cast<std::uint64_t>(m_end - m_buffer.get());
    }

    // Room for `bytes` more. raw() and number() do not look: the caller reserves for them, a
    // piece (maxPiece) or a bucket (maxBucket) at a time.
    void reserve(std::size_t bytes)
    {
        if (static_cast<std::size_t>(m_buffer.get() + bufferBytes - m_end) < bytes)
            drain();
    }
    template <std::size_t N>
    void raw(const char (&text)[N])
    {
        std::memcpy(m_end, text, N - 1);
        m_end += N - 1;
    }
    // Text of any length.
    void text(std::string_view bytes)
    {
        while (!bytes.empty()) {
            reserve(1);
            const auto room = static_cast<std::size_t>(m_buffer.get() + bufferBytes - m_end);
            const auto part = std::min(room, bytes.size());
            std::memcpy(m_end, bytes.data(), part);
            m_end += part;
            bytes.remove_prefix(part);
        }
    }
    void key(const std::string& name)
    {
        // Names come from the hardware: the tree's own escaping (and replacement of bytes that
        // are not UTF-8) keeps them byte for byte what they were.
        text(json::Json(name).dump(-1, ' ', false, json::Json::error_handler_t::replace));
        reserve(maxPiece);
        *m_end++ = ':';
    }
    void number(double value)
    {
        if (!std::isfinite(value)) {
            m_ok = false;
            return;
        }
        m_end = json::writeDoubleText(m_end, value);
    }
    void number(std::int64_t value) { m_end = std::to_chars(m_end, m_end + maxNumber, value).ptr; }
    // One bucket, after a comma unless it is the first of its series; returns the bucket's text
    // without the comma (valid until the next call).
    std::string_view bucket(const HistoryBucket& bucket, bool first)
    {
        // Keys in the order a JSON object sorts them.
        reserve(maxBucket);
        if (!first)
            *m_end++ = ',';
        const char* start = m_end;
        raw("{\"count\":");
        number(bucket.count);
        raw(",\"max\":");
        number(bucket.max);
        raw(",\"min\":");
        number(bucket.min);
        raw(",\"minuteStart\":");
        number(bucket.minuteStart);
        raw(",\"sum\":");
        number(bucket.sum);
        raw("}");
        return std::string_view(start, static_cast<std::size_t>(m_end - start));
    }

    // The largest piece one call of raw() or number() writes.
    static constexpr std::size_t maxNumber = json::maxDoubleTextBytes;
    static constexpr std::size_t maxPiece = 64;

private:
    static constexpr std::size_t maxBucket = 5 * maxNumber + 64;
    static constexpr std::size_t bufferBytes = 256 * 1024;

    void drain()
    {
        if (m_end == m_buffer.get())
            return;
        const auto size = static_cast<std::size_t>(m_end - m_buffer.get());
        m_ok = m_ok && m_sink(std::string_view(m_buffer.get(), size));
        m_handedOver += size;
        m_end = m_buffer.get();
    }

    const Sink& m_sink;
    std::unique_ptr<char[]> m_buffer;
    char* m_end;
    std::uint64_t m_handedOver = 0;
    bool m_ok = true;
};

// `forEachPeak(visit)` calls visit(key, peak) and `forEachSeries(visit)` visit(key, writeBuckets),
// keys ascending, where writeBuckets(writer) writes the series' buckets.
template <class Peaks, class Series>
bool encodeDocument(std::int64_t schemaVersion,
                    const Peaks& forEachPeak,
                    const Series& forEachSeries,
                    const HistoryTextWriter::Sink& sink)
{
    HistoryTextWriter out(sink);

    // Keys in the order a JSON object sorts them: "persistentPeaks", "schemaVersion", "series".
    out.reserve(HistoryTextWriter::maxPiece);
    out.raw("{\"persistentPeaks\":{");
    bool first = true;
    forEachPeak([&](const std::string& key, double peak) {
        out.reserve(HistoryTextWriter::maxPiece);
        if (!std::exchange(first, false))
            out.raw(",");
        out.key(key);
        out.number(peak);
    });
    out.reserve(HistoryTextWriter::maxPiece);
    out.raw("},\"schemaVersion\":");
    out.number(schemaVersion);
    out.raw(",\"series\":{");
    first = true;
    forEachSeries([&](const std::string& key, const auto& writeBuckets) {
        out.reserve(HistoryTextWriter::maxPiece);
        if (!std::exchange(first, false))
            out.raw(",");
        out.key(key);
        out.raw("[");
        writeBuckets(out);
        out.reserve(HistoryTextWriter::maxPiece);
        out.raw("]");
    });
    out.reserve(HistoryTextWriter::maxPiece);
    out.raw("}}");
    return out.finish();
}

// A hash of one bucket's text, and of a series' bucket texts in order: enough to tell the text a
// write left in the file from anything else found there later.
std::uint64_t textHash(std::string_view text)
{
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
    constexpr std::uint64_t mixer = 0xC2B2AE3D27D4EB4Fu;
    // Four lanes of eight bytes, independent of each other so that they run side by side.
    std::uint64_t lanes[4] = {multiplier, mixer, multiplier ^ mixer, text.size()};
    const auto mix = [&](const char* block) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word = 0;
            std::memcpy(&word, block + 8 * lane, 8);
            lanes[lane] = std::rotl(lanes[lane] ^ (word * mixer), 31) * multiplier;
        }
    };
    if (text.size() < 32) {
        char block[32] = {};
        std::memcpy(block, text.data(), text.size());
        mix(block);
    } else {
        const char* const last = text.data() + text.size() - 32;
        for (const char* block = text.data(); block < last; block += 32)
            mix(block);
        // The last 32 bytes, overlapping the block before when the length is not a multiple;
        // the length itself went into the hash at the start.
        mix(last);
    }
    const std::uint64_t hash = lanes[0] ^ std::rotl(lanes[1], 17) ^ std::rotl(lanes[2], 29) ^ std::rotl(lanes[3], 43);
    return (hash ^ (hash >> 31)) * mixer;
}

std::uint64_t withBucketHash(std::uint64_t seriesHash, std::uint64_t bucketHash)
{
    return (std::rotl(seriesHash, 23) ^ bucketHash) * 0xFF51AFD7ED558CCDu;
}

bool readAt(int fd, char* into, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const auto got = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace

std::string HistoryStore::encode(const DiskPayload& payload)
{
    std::size_t bucketCount = 0;
    for (const auto& [key, buckets] : payload.series)
        bucketCount += buckets.size();
    std::string text;
    // About 110 bytes a bucket; the reserve spares the copies of a growing string.
    text.reserve(bucketCount * 120 + (payload.series.size() + payload.persistentPeaks.size()) * 48 + 64);
    const std::function<bool(std::string_view)> append = [&text](std::string_view piece) {
        text.append(piece);
        return true;
    };
    const auto encoded = encodeDocument(
        payload.schemaVersion,
        [&](const auto& visit) {
            for (const auto& [key, peak] : payload.persistentPeaks)
                visit(key, peak);
        },
        [&](const auto& visit) {
            for (const auto& [key, buckets] : payload.series)
                visit(key, [&](HistoryTextWriter& out) {
                    bool first = true;
                    for (const auto& bucket : buckets)
                        out.bucket(bucket, std::exchange(first, false));
                });
        },
        append);
    if (!encoded)
        return std::string();
    return text;
}

void HistoryStore::write(const fs::path& fileURL, const WriteErrorHandler& onError)
{
    auto& state = m_fileState;
    auto fail = [&](const std::string& description) {
        state.written.clear();
        Log::error(LogCategory::lifecycle, "HistoryStore write failed: " + description);
        if (onError)
            onError("History could not be saved: " + description);
    };

    std::error_code error;
    if (!createPrivateFolders(fileURL.parent_path(), error))
        return fail(error.message());
    if (state.unreadableInPlace) {
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(fileURL, ignored))) {
            auto movedTo = setAside(fileURL);
            if (!movedTo)
                return fail("the unreadable history file could not be set aside (" + movedTo.error() + ")");
        }
        state.unreadableInPlace = false;
    }
    // The file the last write left: most of each series' text is there already. Whatever is found
    // there is used only where its hash matches the text that write made.
    const int previous = state.written.empty() ? -1 : ::open(fileURL.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const std::unique_ptr<const int, void (*)(const int*)> closePrevious(&previous, [](const int* fd) {
        if (*fd >= 0)
            ::close(*fd);
    });
    // The text goes to the file as it is made, from one series copied at a time: neither the day
    // nor its text ever sits whole in memory a second time, and recording waits at most for the
    // copy of one series.
    bool encoded = true;
    bool writeFailed = false;
    std::vector<WrittenSeries> written;
    const auto result = writeFileAtomically(fileURL, [&](const std::function<bool(std::string_view)>& write) {
        // The keys and peaks are few: taken at once.
        std::vector<std::pair<std::string, double>> peaks;
        std::vector<std::pair<std::string, std::size_t>> series;
        {
            std::lock_guard lock(m_contentsLock);
            written.assign(m_keys.size(), WrittenSeries());
            for (const auto& [key, index] : m_keys.sorted()) {
                if (index < m_persistentPeaks.size() && m_persistentPeaks[index])
                    peaks.emplace_back(key, *m_persistentPeaks[index]);
                if (index < m_series.size() && !m_series[index].empty())
                    series.emplace_back(key, index);
            }
        }
        std::vector<HistoryBucket> buckets;
        buckets.reserve(maxBucketsPerSeries);
        std::vector<char> earlierText;
        bool earlierFileMatches = previous >= 0;
        const HistoryTextWriter::Sink sink = [&](std::string_view piece) {
            writeFailed = writeFailed || !write(piece);
            return !writeFailed;
        };
        // The text of the buckets this series shares with the earlier file, taken from it: those
        // complete then and not trimmed since. How many of `buckets` it covers; none when the file
        // no longer holds what the earlier write made.
        const auto copyEarlierText = [&](HistoryTextWriter& out, std::size_t index, WrittenSeries& now) -> std::size_t {
            if (!earlierFileMatches || index >= state.written.size())
                return 0;
            const auto& before = state.written[index];
            const auto count = before.ends.size();
            if (before.revision.generation != now.revision.generation || now.revision.trimmed < before.revision.trimmed)
                return 0;
            const auto trimmed = now.revision.trimmed - before.revision.trimmed;
            if (count < 2 || trimmed + 1 >= count)
                return 0;
            const auto shared = std::min<std::size_t>(count - 1 - static_cast<std::size_t>(trimmed), buckets.size());
            earlierText.resize(before.ends.back());
            if (!readAt(previous, earlierText.data(), earlierText.size(), before.start)) {
                earlierFileMatches = false;
                return 0;
            }
            std::uint64_t hash = 0;
            std::uint64_t sharedHash = 0;
            std::uint32_t begin = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const auto end = before.ends[i];
                const auto bucketHash = textHash(std::string_view(earlierText.data() + begin, end - begin));
                hash = withBucketHash(hash, bucketHash);
                if (i >= trimmed && i < trimmed + shared)
                    sharedHash = withBucketHash(sharedHash, bucketHash);
                begin = end + 1; // after the comma
            }
            if (hash != before.hash) {
                // Changed behind our back: convert everything, and stop reading it.
                earlierFileMatches = false;
                return 0;
            }
            const std::uint32_t from = trimmed == 0 ? 0 : before.ends[trimmed - 1] + 1;
            out.text(std::string_view(earlierText.data() + from, before.ends[trimmed + shared - 1] - from));
            for (std::size_t i = 0; i < shared; ++i)
                now.ends.push_back(before.ends[trimmed + i] - from);
            now.hash = sharedHash;
            return shared;
        };
        encoded = encodeDocument(
            DiskPayload().schemaVersion,
            [&](const auto& visit) {
                for (const auto& [key, peak] : peaks)
                    visit(key, peak);
            },
            [&](const auto& visit) {
                for (const auto& [key, index] : series) {
                    auto& now = written[index];
                    {
                        std::lock_guard lock(m_contentsLock);
                        buckets.assign(m_series[index].begin(), m_series[index].end());
                        now.revision = m_revisions[index];
                    }
                    // Cleared since the keys were taken: left out, as an empty series always is.
                    if (buckets.empty())
                        continue;
                    visit(key, [&](HistoryTextWriter& out) {
                        now.start = out.position();
                        now.ends.reserve(buckets.size());
                        for (auto i = copyEarlierText(out, index, now); i < buckets.size(); ++i) {
                            const auto text = out.bucket(buckets[i], i == 0);
                            now.ends.push_back(static_cast<std::uint32_t>(out.position() - now.start));
                            now.hash = withBucketHash(now.hash, textHash(text));
                        }
                    });
                }
            },
            sink);
        return encoded;
    });
    if (!encoded && !writeFailed)
        return fail("the history could not be encoded");
    if (!result)
        return fail(result.error().message);
    state.written = std::move(written);
    if (onError)
        onError(std::nullopt);
}

// ---- Recording ----

void HistoryStore::record(const HardwareReading& reading, WallTime at)
{
    record(reading.fans, reading.sensors, reading.stats, at);
}

void HistoryStore::record(const std::vector<Fan>& fans,
                          const std::vector<Sensor>& sensors,
                          const SystemSnapshot& stats,
                          WallTime at)
{
    const double t = secondsSinceEpoch(at);
    const double minute = std::floor(t / 60) * 60;
    // A wall clock that jumps may be jumping back again soon (a wrong real-time clock at boot that
    // a time server sets right): nothing ages out against it until readings have followed on for
    // a while. Sleep looks the same, and the buckets it would have aged stay on only a little.
    bool settles = false;
    if (!m_lastReading || std::abs(t - *m_lastReading) > clockJumpSeconds)
        m_clockUnsettledSince = t;
    else if (m_clockUnsettledSince && t - *m_clockUnsettledSince >= clockSettleSeconds)
        settles = true;
    std::unique_lock lock(m_contentsLock);
    if (settles) {
        m_clockUnsettledSince.reset();
        for (std::size_t key = 0; key < m_series.size(); ++key) {
            const auto before = m_series[key].size();
            ageSeries(key, minute);
            trimToCount(key, maxBucketsPerSeries);
            if (m_series[key].size() != before)
                m_dirty = true;
        }
    }
    const bool ages = !m_clockUnsettledSince;

    // Keys by their place in the reading: the same shape every tick, so each resolves at once.
    std::size_t position = 0;
    for (const auto& fan : fans) {
        if (!std::isfinite(fan.currentRPM))
            continue;
        const auto key = m_keys.internAt(position++, "fan." + std::to_string(fan.id));
        addBucket(key, fan.currentRPM, minute, ages);
        applyPeak(key, fan.currentRPM);
    }
    for (const auto& sensor : sensors) {
        if (!std::isfinite(sensor.value))
            continue;
        const auto key = m_keys.internAt(position++, sensor.id);
        applyPeak(key, sensor.value);
        if (hasSeries(sensor))
            addBucket(key, sensor.value, minute, ages);
    }
    const auto system = [&](std::string_view key, std::optional<double> value) {
        addBucket(m_keys.internAt(position++, key), value, minute, ages);
    };
    system("sys.cpu", optionalScaled(stats.cpuLoad, 100));
    system("sys.gpu", optionalScaled(stats.gpuLoad, 100));
    system("sys.power", stats.systemPower);
    system("sys.mem", optionalScaled(stats.memoryUsed, 1 / bytesPerGiB));
    system("sys.swap", stats.swapTotal > 0 ? std::optional<double>(stats.swapUsed / bytesPerGiB) : std::nullopt);
    system("sys.batt", stats.batteryPower);
    system("sys.battpct",
           stats.batteryPercent ? std::optional<double>(static_cast<double>(*stats.batteryPercent)) : std::nullopt);
    system("sys.thermal", static_cast<double>(rawValue(stats.thermalState)));
    lock.unlock();

    if (m_lastReading && t < *m_lastReading - 60)
        Log::notice(LogCategory::lifecycle, "History: the clock went back " +
                                                std::to_string(std::lround(*m_lastReading - t)) +
                                                " s; readings go into the minutes they are dated");
    m_lastReading = t;
    // A clock set back starts the minute over, rather than holding every flush until it has
    // caught up with the last one.
    if (m_dirty && (!m_lastFlush || t - *m_lastFlush >= flushIntervalSeconds || t < *m_lastFlush)) {
        m_lastFlush = t;
        flushAsync();
    }
}

void HistoryStore::addBucket(std::size_t key, std::optional<double> value, double minute, bool ages)
{
    if (!value || !std::isfinite(*value))
        return;
    if (key >= m_series.size()) {
        m_series.resize(key + 1);
        m_revisions.resize(key + 1);
    }
    auto& list = m_series[key];
    const auto addTo = [value](HistoryBucket& bucket) {
        // An infinite sum could never be saved, and every later flush of the day would fail.
        if (!std::isfinite(bucket.sum + *value))
            return false;
        if (*value < bucket.min)
            bucket.min = *value;
        if (*value >= bucket.max)
            bucket.max = *value;
        bucket.sum += *value;
        bucket.count += 1;
        return true;
    };
    if (!list.empty() && list.back().minuteStart == minute) {
        if (!addTo(list.back()))
            return;
    } else if (!list.empty() && list.back().minuteStart > minute) {
        // The clock was set back: the value goes into its own minute among the earlier ones, so
        // nothing recorded before or after the step is lost.
        // Buckets before the last change: the next write converts the series anew.
        ++m_revisions[key].generation;
        if (ages)
            ageSeries(key, minute);
        auto at = std::lower_bound(list.begin(), list.end(), minute,
                                   [](const HistoryBucket& b, double limit) { return b.minuteStart < limit; });
        if (at != list.end() && at->minuteStart == minute) {
            if (!addTo(*at))
                return;
        } else {
            list.insert(at, {minute, *value, *value, 1, *value});
        }
    } else {
        list.push_back({minute, *value, *value, 1, *value});
        if (ages)
            ageSeries(key, minute);
    }
    trimToCount(key, ages ? maxBucketsPerSeries : maxBucketsUnsettled);
    m_dirty = true;
}

void HistoryStore::ageSeries(std::size_t key, double minute)
{
    auto& list = m_series[key];
    const auto after = std::upper_bound(list.begin(), list.end(), minute + windowSeconds,
                                        [](double limit, const HistoryBucket& b) { return limit < b.minuteStart; });
    if (after != list.end()) {
        list.erase(after, list.end());
        ++m_revisions[key].generation;
    }
    const auto firstKept = std::lower_bound(list.begin(), list.end(), minute - windowSeconds,
                                            [](const HistoryBucket& b, double limit) { return b.minuteStart < limit; });
    m_revisions[key].trimmed += static_cast<std::uint64_t>(firstKept - list.begin());
    list.erase(list.begin(), firstKept);
}

void HistoryStore::trimToCount(std::size_t key, std::size_t limit)
{
    auto& list = m_series[key];
    if (list.size() <= limit)
        return;
    const auto excess = list.size() - limit;
    m_revisions[key].trimmed += excess;
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(excess));
}

void HistoryStore::applyPeak(std::size_t key, double value)
{
    if (key >= m_persistentPeaks.size())
        m_persistentPeaks.resize(key + 1);
    auto& peak = m_persistentPeaks[key];
    if (!peak || value > *peak) {
        peak = value;
        m_dirty = true;
    }
}

void HistoryStore::mergeLoaded(const DiskPayload& payload, bool mergeHistory, bool mergePeaks)
{
    std::lock_guard lock(m_contentsLock);
    if (mergeHistory) {
        for (const auto& [key, loaded] : payload.series) {
            const auto index = m_keys.intern(key);
            if (index >= m_series.size()) {
                m_series.resize(index + 1);
                m_revisions.resize(index + 1);
            }
            std::map<double, HistoryBucket> byMinute;
            for (const auto& bucket : loaded)
                combineInto(byMinute, bucket);
            for (const auto& bucket : m_series[index]) {
                if (m_fileTaken)
                    byMinute[bucket.minuteStart] = bucket;
                else
                    combineInto(byMinute, bucket);
            }
            std::vector<HistoryBucket> merged;
            merged.reserve(byMinute.size());
            for (const auto& entry : byMinute)
                merged.push_back(entry.second);
            m_series[index] = std::move(merged);
            ++m_revisions[index].generation;
            // Before the first reading the clock has not held either: the file may hold two days.
            const bool clockHeld = m_lastReading && !m_clockUnsettledSince;
            if (clockHeld)
                ageSeries(index, std::floor(*m_lastReading / 60) * 60);
            trimToCount(index, clockHeld ? maxBucketsPerSeries : maxBucketsUnsettled);
        }
    }
    if (mergePeaks) {
        for (const auto& [key, peak] : payload.persistentPeaks) {
            const auto index = m_keys.intern(key);
            if (index >= m_persistentPeaks.size())
                m_persistentPeaks.resize(index + 1);
            auto& kept = m_persistentPeaks[index];
            kept = kept ? std::max(*kept, peak) : peak;
        }
    }
    m_fileTaken = true;
}

// ---- Queries and clearing ----

std::vector<HistoryBucket> HistoryStore::buckets(const std::string& key, WallTime since) const
{
    std::vector<HistoryBucket> result;
    const auto index = m_keys.find(key);
    if (!index || *index >= m_series.size())
        return result;
    const double from = secondsSinceEpoch(since);
    for (const auto& bucket : m_series[*index])
        if (bucket.minuteStart >= from)
            result.push_back(bucket);
    return result;
}

std::vector<std::vector<History::Sample>>
HistoryStore::chartSegments(const std::string& key, WallTime since, bool preferPeak, int maximumCount) const
{
    const auto list = buckets(key, since);
    std::vector<std::vector<History::Sample>> result;
    if (list.empty())
        return result;

    auto sampleOf = [preferPeak](const HistoryBucket& bucket) {
        return History::Sample{wallTimeFromEpochSeconds(bucket.minuteStart), preferPeak ? bucket.max : bucket.mean()};
    };
    auto convertWhole = [&](std::size_t begin, std::size_t end) {
        std::vector<History::Sample> samples;
        samples.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            samples.push_back(sampleOf(list[i]));
        return samples;
    };
    auto thin = [&](std::size_t begin, std::size_t end, std::size_t target) {
        const std::size_t length = end - begin;
        const double step = static_cast<double>(length) / static_cast<double>(target);
        std::vector<History::Sample> samples;
        samples.reserve(target + 1);
        double position = 0;
        std::size_t groupStart = 0;
        while (groupStart < length) {
            position += step;
            const auto groupEnd = static_cast<std::size_t>(position);
            const std::size_t upTo = std::min(length, std::max(groupEnd, groupStart + 1));
            if (preferPeak) {
                std::size_t best = groupStart;
                for (std::size_t i = groupStart + 1; i < upTo; ++i)
                    if (list[begin + i].max > list[begin + best].max)
                        best = i;
                samples.push_back(sampleOf(list[begin + best]));
            } else {
                samples.push_back(sampleOf(list[begin + upTo - 1]));
            }
            if (groupEnd >= length)
                break;
            groupStart = groupEnd;
        }
        return samples;
    };

    const double total = static_cast<double>(std::max<std::size_t>(list.size(), 1));
    std::size_t segmentStart = 0;
    for (std::size_t i = 1; i <= list.size(); ++i) {
        if (i < list.size() && list[i].minuteStart - list[i - 1].minuteStart <= 120)
            continue;
        const std::size_t length = i - segmentStart;
        const double target = std::trunc(static_cast<double>(maximumCount) * static_cast<double>(length) / total);
        if (target < 2)
            result.push_back(length < 3 ? convertWhole(segmentStart, i) : thin(segmentStart, i, 2));
        else if (target >= static_cast<double>(length))
            result.push_back(convertWhole(segmentStart, i));
        else
            result.push_back(thin(segmentStart, i, static_cast<std::size_t>(target)));
        segmentStart = i;
    }
    return result;
}

std::optional<double> HistoryStore::persistentPeak(const std::string& key) const
{
    const auto index = m_keys.find(key);
    if (!index || *index >= m_persistentPeaks.size())
        return std::nullopt;
    return m_persistentPeaks[*index];
}

void HistoryStore::setWriteErrorHandler(WriteErrorHandler handler)
{
    m_onWriteError = std::move(handler);
}

void HistoryStore::clearHistory()
{
    ++m_historyEpoch;
    {
        std::lock_guard lock(m_contentsLock);
        for (auto& series : m_series)
            series.clear();
        for (auto& revision : m_revisions)
            ++revision.generation;
    }
    m_dirty = true;
    flushAsync();
}

void HistoryStore::resetPeaks()
{
    ++m_peaksEpoch;
    {
        std::lock_guard lock(m_contentsLock);
        std::fill(m_persistentPeaks.begin(), m_persistentPeaks.end(), std::nullopt);
    }
    m_dirty = true;
    flushAsync();
}

void HistoryStore::clearAll()
{
    ++m_historyEpoch;
    ++m_peaksEpoch;
    {
        std::lock_guard lock(m_contentsLock);
        for (auto& series : m_series)
            series.clear();
        for (auto& revision : m_revisions)
            ++revision.generation;
        std::fill(m_persistentPeaks.begin(), m_persistentPeaks.end(), std::nullopt);
    }
    m_dirty = true;
    flushAsync();
}

} // namespace tavelin
