#pragma once

#include "app/hardware/HardwareReading.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "app/model/Sensor.h"
#include "app/shell/CSVLoggerStatus.h"
#include "app/shell/CSVLoggingConfig.h"
#include "app/shell/DispatchGroup.h"
#include "platform/calendar/Calendar.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/SerialQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

// Writes one CSV line of telemetry per control tick into the user's folder, without ever slowing
// the tick: the caller's thread reads one flag under a lock and hands a copy of the data to the
// private serial queue "com.pellam.corvane.csvlogger", where rows are formatted, buffered (at most
// 200) and written in batches (every 10 rows or 15 s). Each batch opens, locks (exclusive,
// non-blocking), checks and closes its file; no symbolic link is followed, only regular files are
// written, and a file is appended to only when its header matches and its last line is whole.
// Problems become a CSVLoggerStatus handed to the status callback on the logger's queue.
// One logger per controller; the clock and anything the callback touches must outlive it.
// Local days and the per-launch name use `calendar`'s time zone.
class CSVLogger
{
public:
    using StatusHandler = std::function<void(const CSVLoggerStatus&)>;

    // The header line and the row line (both without line feed).
    struct FormattedRow
    {
        std::string header;
        std::string row;
        bool operator==(const FormattedRow&) const = default;
    };

    static constexpr std::size_t flushRowCount = 10;
    static constexpr std::size_t maxPendingRows = 200;
    static constexpr std::chrono::seconds flushInterval {15};
    static constexpr int candidateCount = 20;

    // `maxBytesOverride`, when given, replaces the configured size cap.
    CSVLogger(WallTime launchDate,
              const Clock& clock,
              Calendar calendar,
              std::optional<std::uint64_t> maxBytesOverride = std::nullopt,
              StatusHandler onStatusChange = {});
    ~CSVLogger();
    CSVLogger(const CSVLogger&) = delete;
    CSVLogger& operator=(const CSVLogger&) = delete;

    // Replaces the callback on the queue and calls it at once with the current status.
    void setStatusHandler(StatusHandler handler);
    // Takes effect after every row logged before it. An unchanged configuration does nothing; a
    // changed one writes what is pending under the old one, then starts afresh (stopped and capped
    // states forgotten, status cleared).
    void updateConfig(CSVLoggingConfig config);
    // One tick's row: the reading, the modes by fan index, the names of the active alert rules and
    // the row's instant. Returns at once; does nothing but read a flag while logging is off. Only
    // the reading's fans, sensors and system figures are copied.
    void log(const HardwareReading& reading,
             const std::map<FanId, FanMode>& modes,
             const std::vector<std::string>& activeAlerts,
             WallTime at);
    // The same row from the parts of a reading that it uses.
    void log(const std::vector<Fan>& fans,
             const std::vector<Sensor>& sensors,
             const SystemSnapshot& stats,
             const std::map<FanId, FanMode>& modes,
             const std::vector<std::string>& activeAlerts,
             WallTime at);
    // Enters `group` now, writes every row logged before the call on the queue, then leaves it.
    void flushAsync(std::shared_ptr<DispatchGroup> group);

    // The header and row for one tick. Numbers never depend on the locale.
    static FormattedRow format(const HardwareReading& reading,
                               const std::map<FanId, FanMode>& modes,
                               const std::vector<std::string>& activeAlerts,
                               WallTime at);
    static FormattedRow format(const std::vector<Fan>& fans,
                               const std::vector<Sensor>& sensors,
                               const SystemSnapshot& stats,
                               const std::map<FanId, FanMode>& modes,
                               const std::vector<std::string>& activeAlerts,
                               WallTime at);
    // "auto", "constant:<whole rpm>", "sensor:<id>", "curve:<id>", "profile:<name>".
    static std::string modeTag(const FanMode& mode);
    // "yyyy-MM-dd" of the instant in the calendar's zone.
    static std::string dayString(WallTime time, const Calendar& calendar);
    // "yyyy-MM-dd_HH-mm-ss" of the instant in the calendar's zone.
    static std::string launchStampString(WallTime time, const Calendar& calendar);

private:
    struct PendingBatch
    {
        std::string header;
        std::string dayStamp;
        std::vector<std::string> rows;
    };
    enum class WriteOutcome
    {
        written,
        keep,
        discard,
    };
    struct RowInput
    {
        std::vector<Fan> fans;
        std::vector<Sensor> sensors;
        SystemSnapshot stats;
        std::map<FanId, FanMode> modes;
        std::vector<std::string> activeAlerts;
        WallTime at;
    };

    // Everything below runs on m_queue only.
    void takeRow(const RowInput& input);
    void applyConfig(const CSVLoggingConfig& config);
    void flushLocked(WallTime at);
    bool ensureDirectoryLocked();
    WriteOutcome writeBatchLocked(const PendingBatch& batch, const std::string& dirPath, WallTime at);
    void enforceBufferBoundLocked();
    void publishStatus(std::optional<std::string> path, std::optional<std::string> error);
    std::string rotationKey(const std::string& dayStamp) const;
    std::string baseName(const std::string& dayStamp) const;
    void closeDirectory();

    const Clock& m_clock;
    const Calendar m_calendar;
    const std::string m_launchStamp;
    const std::optional<std::uint64_t> m_maxBytesOverride;

    std::mutex m_stateLock;
    bool m_isEnabled = false; // guarded by m_stateLock

    StatusHandler m_onStatusChange;
    CSVLoggingConfig m_config {false, "", CSVLoggingConfig::Rotation::daily, 50};
    std::vector<PendingBatch> m_pendingBatches;
    std::optional<WallTime> m_lastFlush; // none: the distant past
    int m_activeDirFD = -1;
    std::optional<std::string> m_activeDirPath;
    std::set<std::string> m_cappedDayStamps;
    bool m_permanentlyStopped = false;
    CSVLoggerStatus m_status;

    // Last, so that it is joined (finishing queued work) before the state above goes.
    SerialQueue m_queue {"com.pellam.corvane.csvlogger"};
};

} // namespace tavelin
