// Readout queries over the live and stored series, and the per-tick alert evaluation.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/control/FanController.h"
#include "app/control/HardwarePolling.h"
#include "app/hardware/MachineInfo.h"
#include "app/hardware/PowerEvents.h"
#include "app/model/CoolingProfile.h"
#include "app/shell/HistoryStore.h"

namespace tavelin {

namespace {

// Ranges up to 30 minutes are answered from the live series in memory, longer ones from the
// history store. A range of exactly 1800 still counts as live.
constexpr double liveRangeLimitSeconds = 1800;
constexpr int maximumChartPoints = 300;

// Stands in for a missing series, so queries can read an unknown key like a series without
// samples. The one static object lives as long as the program, which makes the returned reference
// usable at any time.
const History& emptyHistory()
{
    static const History empty;
    return empty;
}

// Keeps `target` samples of a segment, first and last always among them.
std::vector<History::Sample> thinned(const std::vector<History::Sample>& segment, std::size_t total)
{
    const std::size_t m = segment.size();
    const std::size_t n = std::max<std::size_t>(total, 2);
    // Each segment gets a share of the 300 points in proportion to its size. With 1200 samples in
    // total, a segment of 600 keeps 600 * 300 / 1200 = 150. With 300 samples or fewer in total the
    // share is at least the segment's size, so nothing is dropped.
    std::size_t target = m * maximumChartPoints / (total < 2 ? 1 : n);
    if (target < 2) {
        // Short segments would round down to nothing and vanish from the chart. One or two samples
        // are kept as they are, and longer segments keep their two ends. The floor of 2 also keeps
        // target - 1 from being zero in the division below.
        if (m < 3)
            return segment;
        target = 2;
    }
    if (target >= m)
        return segment;
    std::vector<History::Sample> kept;
    kept.reserve(target);
    for (std::size_t k = 0; k < target; ++k) {
        // Spreads the kept indices evenly from 0 to m - 1. For m = 10 and target = 3 they are 0, 5
        // (from 4.5) and 9. As target is below m, the step is larger than 1 and no index comes up
        // twice.
        const double position = std::round(static_cast<double>(m - 1) * static_cast<double>(k) /
                                           static_cast<double>(target - 1));
        kept.push_back(segment[static_cast<std::size_t>(position)]);
    }
    return kept;
}

} // namespace

// The revision is read and its value dropped: the read is what ties the caller to
// bumpDisplayRevision. The other readout queries open the same way, so keep that line even though
// its result is unused.
History FanController::history(const std::string& key) const
{
    m_display.displayRevision.get();
    const History* found = m_live.history.find(key);
    return found ? *found : emptyHistory();
}

std::vector<double> FanController::recentValues(const std::string& key, std::size_t limit) const
{
    m_display.displayRevision.get();
    const History* found = m_live.history.find(key);
    return found ? found->recentValues(limit) : std::vector<double> {};
}

double FanController::lowestValue(const std::string& key) const
{
    m_display.displayRevision.get();
    const History* found = m_live.history.find(key);
    return found ? found->low : emptyHistory().low;
}

// Takes the higher of the session peak and the stored one: 71 in this session and 88 in the store
// give 88. Without either the result is minus infinity, which callers must expect for an unknown
// key.
double FanController::peakValue(const std::string& key) const
{
    m_display.displayRevision.get();
    double peak = -std::numeric_limits<double>::infinity();
    if (const double* session = m_live.sessionPeaks.find(key))
        peak = *session;
    if (const auto stored = m_historyStore->persistentPeak(key))
        peak = std::max(peak, *stored);
    return peak;
}

// Both sources have to be cleared, because peakValue takes the larger of the two and a leftover in
// either would show through.
void FanController::resetPeaks()
{
    m_historyStore->resetPeaks();
    m_live.sessionPeaks.clear();
    if (m_live.displays.anyVisible())
        bumpDisplayRevision();
}

// Session peaks are not touched here, so peakValue can still report a value for a series whose
// samples are gone.
void FanController::clearHistory()
{
    m_historyStore->clearHistory();
    m_live.history.clear();
    if (m_live.displays.anyVisible())
        bumpDisplayRevision();
}

// The flags are gathered independently, so several can be true at once. A fan may be handed off by
// its profile or curve and still be waiting for confirmation of automatic.
FanController::FanHandOffStatus FanController::handOffStatus(FanId fan) const
{
    m_display.displayRevision.get();
    FanHandOffStatus status;
    status.thermalGuarded = m_engine.thermalGuard.guardedFans.count(fan) > 0;
    status.handedOff = m_engine.liveProfileHandedOff.count(fan) > 0 || m_engine.curveHandedOff.count(fan) > 0;
    status.confirmedHandedBack = m_commands.confirmedHandedBack.count(fan) > 0;
    status.needsAutoConfirmation = m_commands.needsAutoConfirmation.count(fan) > 0;
    return status;
}

bool FanController::liveGPUPowerGated() const
{
    m_display.displayRevision.get();
    return m_live.gpuPowerGated;
}

std::optional<Sensor> FanController::sensor(const std::string& sensorID) const
{
    m_display.displayRevision.get();
    if (const Sensor* live = findSensor(m_live.sensors, sensorID))
        return *live;
    return std::nullopt;
}

std::vector<std::vector<History::Sample>> FanController::chartSegments(const std::string& key,
                                                                       WallTime since,
                                                                       double range) const
{
    m_display.displayRevision.get();
    // The store is given the same point limit, so only the live path below needs thinning.
    if (range > liveRangeLimitSeconds)
        return m_historyStore->chartSegments(key, since, true, maximumChartPoints);
    const History* found = m_live.history.find(key);
    const auto samples = (found ? *found : emptyHistory()).since(since);
    if (samples.empty())
        return {};

    const double interval = m_settings.updateInterval.peek();
    // A pause longer than this many seconds splits the line, so missing time shows as a hole. The
    // limit is four update intervals, held between 30 and 40: 5 s gives 30, 8 s gives 32, 20 s
    // gives 40. An interval that is not finite leaves it at 30.
    double gap = 30;
    if (std::isfinite(interval) && interval > 10)
        gap = 40;
    else if (std::isfinite(interval) && interval > 0.5)
        gap = std::max(4 * interval, 30.0);

    std::vector<std::vector<History::Sample>> segments{{samples.front()}};
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (Seconds(samples[i].date - samples[i - 1].date).count() > gap)
            segments.emplace_back();
        segments.back().push_back(samples[i]);
    }
    for (auto& segment : segments)
        segment = thinned(segment, samples.size());
    return segments;
}

FanController::IntervalStats FanController::intervalStats(const std::string& key, double range) const
{
    m_display.displayRevision.get();
    IntervalStats stats;
    const History* found = m_live.history.find(key);
    const History& series = found ? *found : emptyHistory();
    // The latest value comes from the whole series, so it can be set even when the range holds no
    // samples and the other fields stay empty.
    if (!series.samples.empty())
        stats.latest = series.samples.back().value;
    // An infinite or huge range could not be converted to clock ticks, so it is bounded first; a
    // negative one becomes 0. The window ends at the last update and not at the present moment.
    const double safeRange = std::isfinite(range) ? std::clamp(range, 0.0, 1e9) : 0.0;
    const WallTime from = m_live.lastUpdate - std::chrono::duration_cast<WallTime::duration>(Seconds(safeRange));

    if (range <= liveRangeLimitSeconds) {
        const auto samples = series.since(from);
        if (samples.empty())
            return stats;
        double low = samples.front().value;
        double high = samples.front().value;
        for (const auto& sample : samples) {
            low = std::min(low, sample.value);
            high = std::max(high, sample.value);
        }
        stats.min = low;
        stats.max = high;
        if (samples.size() == 1) {
            stats.average = samples.front().value;
        } else {
            // The average is weighted by time: each value counts for as long as it lasted until
            // the next sample. With 40 held for 2 s and then 60 for 8 s, and the cap not reached,
            // it is (80 + 480) / 10 = 56. The cap stops one long pause from dominating, and the
            // last sample has no duration of its own.
            double weighted = 0;
            double weights = 0;
            for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
                const double gap =
                    std::clamp(Seconds(samples[i + 1].date - samples[i].date).count(), 0.0, History::gapCapSeconds);
                weighted += samples[i].value * gap;
                weights += gap;
            }
            // Samples that all share one timestamp have no weight, so the newest value is used
            // instead of dividing by zero.
            stats.average = weights > 0 ? weighted / weights : samples.back().value;
        }
        if (!stats.latest)
            stats.latest = samples.back().value;
        return stats;
    }

    const auto buckets = m_historyStore->buckets(key, from);
    if (buckets.empty())
        return stats;
    double low = buckets.front().min;
    double high = buckets.front().max;
    double sum = 0;
    std::int64_t count = 0;
    for (const auto& bucket : buckets) {
        low = std::min(low, bucket.min);
        high = std::max(high, bucket.max);
        sum += bucket.sum;
        count += bucket.count;
    }
    stats.min = low;
    stats.max = high;
    // Dividing the summed values by the summed counts weights each bucket by its samples;
    // averaging the bucket averages would not. Without any counted sample the last bucket's
    // minimum stands in.
    stats.average = count >= 1 ? sum / static_cast<double>(count) : buckets.back().min;
    if (!stats.latest) {
        const auto& last = buckets.back();
        stats.latest = last.count > 0 ? last.sum / static_cast<double>(last.count) : last.min;
    }
    return stats;
}

HardwareHealthReport FanController::healthReport() const
{
    m_display.displayRevision.get();
    return HardwareHealthReport::evaluate(m_live.fans, m_live.sensors, m_live.degradedAggregates, m_live.stats,
                                          m_helper.state.get(), m_settings.unit.get(),
                                          PowerEvents::time("kern.boottime", m_systemRoot),
                                          PowerEvents::time("kern.waketime", m_systemRoot), m_clock.wallNow());
}

Expected<std::string, std::string> FanController::hardwareReport()
{
    // Without a poller there is nothing to capture, so the caller gets an error text. An encoding
    // failure is returned in the same way.
    auto* source = poller();
    if (!source)
        return makeUnexpected(std::string("No hardware poller"));
    auto profile = source->captureProfile();
    profile.notes = MachineInfo::current().name;
    auto encoded = profile.encoded();
    if (!encoded)
        return makeUnexpected(encoded.error().message);
    return *encoded;
}

std::map<std::string, FanController::DiagnosticValue> FanController::readOnlyDiagnosticCounts() const
{
    const WallTime now = m_clock.wallNow();
    std::int64_t totalSamples = 0;
    std::int64_t maxSeriesSamples = 0;
    std::optional<WallTime> oldest;
    m_live.history.forEach([&](const std::string&, const History& series) {
        const auto count = static_cast<std::int64_t>(series.samples.size());
        totalSamples += count;
        maxSeriesSamples = std::max(maxSeriesSamples, count);
        // The front sample is taken as the oldest of its series, so one look per series is enough.
        // If no series has samples, the age is reported as 0.
        if (!series.samples.empty() && (!oldest || series.samples.front().date < *oldest))
            oldest = series.samples.front().date;
    });
    return {
        {"displayRevision", m_display.displayRevision.get()},
        {"liveDisplayVisible", m_live.displays.anyVisible()},
        {"seriesCount", static_cast<std::int64_t>(m_live.history.size())},
        {"totalSamples", totalSamples},
        {"maxSeriesSamples", maxSeriesSamples},
        {"historyHardLimit", static_cast<std::int64_t>(History::hardCapacity)},
        {"oldestSampleAge", oldest ? DiagnosticValue(Seconds(now - *oldest).count()) : DiagnosticValue(std::int64_t{0})},
        {"lastSampleAge", Seconds(now - m_live.lastUpdate).count()},
        {"sensorInterval", m_settings.updateInterval.peek()},
        {"chartInterval", m_settings.chartRefreshInterval.peek()},
        {"sessionSeconds", Seconds(now - m_startedAt).count()},
    };
}

void FanController::loadShutdownCauses()
{
    if (std::holds_alternative<ShutdownCauseLoader::Loading>(m_shutdownCauseState.peek()) || !m_shutdownCauseLoader)
        return;
    // Loading is set before the request starts, for two reasons: a second call returns early, and
    // a loader that answers at once does not have its result overwritten.
    m_shutdownCauseState.set(ShutdownCauseLoader::Loading{});
    m_shutdownCauseLoader->loadRecentCauses(
        whileAlive([this](ShutdownCauseLoader::LoadState state) { m_shutdownCauseState.set(std::move(state)); }));
}

bool FanController::hasChassisSensors() const
{
    for (const auto& sensorID : CoolingProfile::chassisSensorIDs())
        if (m_live.discoveredSensorIDs.count(sensorID))
            return true;
    return false;
}

void FanController::evaluateAlerts()
{
    // Collects the targets that alerts may hold a fan to. A fan that is automatic, handed back,
    // handed off or under the thermal guard no longer follows its last acknowledged target, and
    // comparing it with that target would report a deviation that is intended.
    std::map<FanId, AlertEngine::AcknowledgedTarget> driven;
    for (const auto& [fan, target] : m_commands.acknowledgedTargets) {
        if (modeOf(fan).isAuto() || m_commands.confirmedHandedBack.count(fan) ||
            m_engine.liveProfileHandedOff.count(fan) || m_engine.curveHandedOff.count(fan) ||
            m_engine.thermalGuard.guardedFans.count(fan))
            continue;
        driven.emplace(fan, target);
    }
    AlertEngine::Input& input = m_alertInput;
    input.fans = m_live.fans;
    input.sensors = m_live.sensors;
    input.stats = m_live.stats;
    input.acknowledgedTargets = std::move(driven);
    // Control does not count as running until the resume time has been reached, even if modes are
    // already set.
    input.isControlling = isControllingAnyFan() && m_clock.monotonicNow() >= m_helper.controlResumesAt.peek();
    input.isSleeping = m_helper.isSleeping.peek();
    input.unit = m_settings.unit.peek();
    input.monotonicNow = m_clock.monotonicNow();
    input.wallNow = m_clock.wallNow();

    const auto fired = m_alertEngine.evaluate(m_settings.alertRules.peek(), input);
    if (m_notifications)
        for (const auto& alert : fired)
            m_notifications->deliver(alert);
    // The display is refreshed for a fired alert even when there is no notification service to
    // deliver it.
    if (!fired.empty() && m_live.displays.anyVisible())
        bumpDisplayRevision();
}

} // namespace tavelin
