/*
 * Builds a list of health findings from fan, sensor, system and helper state. Each helper function
 * judges one subject and returns an item with a text and a severity; evaluate calls them in
 * display order and leaves out the subjects that do not apply. The functions share no state, so a
 * finding depends only on the arguments passed in. Within an item the first matching problem
 * usually decides the text, which makes the order of the checks significant.
 */
#include "app/hardware/HardwareHealthReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include "app/hardware/AdapterSummary.h"

namespace tavelin {

namespace {

// Lowers ASCII letters only, leaving the bytes of multi-byte UTF-8 characters untouched and the
// result independent of the locale.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

std::string twoDecimals(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    // The fallback is for a value whose fixed notation does not fit the buffer.
    return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

// The time of day in the user's short style, without the date.
std::string shortTime(WallTime time)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    // Creation can fail, and the result is then an empty string, as it is for a formatting error
    // below.
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    // ICU takes dates as milliseconds since the epoch, hence the factor of 1000.
    const double millis = secondsSinceEpoch(time) * 1000.0;
    format->format(millis, text, status);
    if (U_FAILURE(status)) {
        return {};
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

HardwareHealthReport::Item
fansItem(const std::vector<Fan>& fans, const std::vector<Sensor>& sensors, TemperatureUnit unit)
{
    using Severity = HardwareHealthReport::Severity;
    HardwareHealthReport::Item item{"fans", "Fans", "", Severity::healthy};
    // Stays 0 when there is no "cpu.max" sensor, so the check for stopped fans below cannot raise
    // a warning without a CPU temperature.
    double cpu = 0;
    if (const auto it = std::find_if(sensors.begin(), sensors.end(), [](const Sensor& s) { return s.id == "cpu.max"; });
        it != sensors.end()) {
        cpu = it->value;
    }
    // The checks go from no fans, to unusable limits, to a stopped fan on a hot CPU. A fan with
    // bad limits therefore hides a stopped one, since only one text is reported.
    if (fans.empty()) {
        item.severity = Severity::info;
        item.detail = "No fans reported — this Mac may be fanless.";
    } else if (std::any_of(fans.begin(), fans.end(),
                           [](const Fan& f) { return !(f.maxRPM > 0) || f.maxRPM < f.minRPM; })) {
        // The maximum is tested as "not above zero" rather than "zero or less", so that a NaN
        // maximum counts as invalid too.
        item.severity = Severity::warning;
        item.detail = "A fan reports invalid RPM limits.";
    } else if (cpu > 85 && std::any_of(fans.begin(), fans.end(), [](const Fan& f) { return f.currentRPM < 1; })) {
        // A fan at rest is normal on a cool machine, so it is reported only above 85 degrees. At
        // exactly 85 the fans still count as healthy.
        item.severity = Severity::warning;
        item.detail = "A fan is at 0 rpm while CPU is at " + format(unit, cpu) + ".";
    } else {
        item.detail =
            std::to_string(fans.size()) + " fan" + (fans.size() == 1 ? "" : "s") + " responding within limits.";
    }
    return item;
}

HardwareHealthReport::Item
sensorsItem(const std::vector<Sensor>& sensors, const std::set<std::string>& degraded, TemperatureUnit unit)
{
    using Severity = HardwareHealthReport::Severity;
    HardwareHealthReport::Item item{"sensors", "Sensors", "", Severity::healthy};
    std::vector<const Sensor*> counted;
    for (const auto& sensor : sensors) {
        // Sensors in the group `other` are neither counted nor considered as the hottest, so an
        // extreme value there raises no warning here.
        if (sensor.group != SensorGroup::other) {
            counted.push_back(&sensor);
        }
    }
    const Sensor* hottest = nullptr;
    for (const auto* sensor : counted) {
        // The strict comparison keeps the earlier sensor when two are equally hot.
        if (hottest == nullptr || sensor->value > hottest->value) {
            hottest = sensor;
        }
    }
    // Degraded aggregates come before heat: if a reading is missing and another sensor is at 105
    // degrees, only the missing reading is reported.
    if (!degraded.empty()) {
        std::string list;
        for (const auto& id : degraded) { // a std::set is already in ascending order
            list += (list.empty() ? "" : ", ") + id;
        }
        item.severity = Severity::warning;
        item.detail = "Missing or implausible leaf reading in " + list + " — fail-safe active if used for control.";
    } else if (hottest != nullptr && hottest->value >= 100) {
        // Reached from 100 degrees up, inclusive. The limit applies to the sensor's stored value;
        // `unit` affects only how the text shows it.
        item.severity = Severity::warning;
        item.detail = hottest->name + " is very hot (" + format(unit, hottest->value) + ").";
    } else {
        // Without any counted sensor the text says "0 sensors" and the severity becomes a warning,
        // because nothing is being measured.
        item.severity = counted.empty() ? Severity::warning : Severity::healthy;
        item.detail = std::to_string(counted.size()) + " sensors reporting plausible readings.";
    }
    return item;
}

HardwareHealthReport::Item pressureItem(const SystemSnapshot& stats)
{
    using Severity = HardwareHealthReport::Severity;
    std::string detail;
    switch (stats.thermalState) {
    case ThermalState::nominal:
        detail = "Thermal nominal";
        break;
    case ThermalState::fair:
        detail = "Thermal fair (macOS limiting performance)";
        break;
    case ThermalState::serious:
        detail = "Thermal serious (macOS limiting performance)";
        break;
    case ThermalState::critical:
        detail = "Thermal critical (macOS limiting performance)";
        break;
    // Keeps the text meaningful for a state outside the four above, which is also treated as a
    // warning below.
    default:
        detail = "Thermal unknown (macOS limiting performance)";
        break;
    }
    const bool memoryStrained = stats.memoryPressure != SystemSnapshot::MemoryPressure::normal;
    if (memoryStrained) {
        // Critical pressure has its own wording; every other level that is not normal reads as
        // "warn".
        detail += stats.memoryPressure == SystemSnapshot::MemoryPressure::critical ? " · Memory pressure critical"
                                                                                   : " · Memory pressure warn";
    }
    if (stats.isLowPowerMode) {
        // Low Power Mode is mentioned but does not affect the severity, since `warn` below ignores
        // it.
        detail += " · Low Power Mode";
    }
    const bool warn = stats.thermalState != ThermalState::nominal || memoryStrained;
    return {"pressure", "Thermal & Memory", detail, warn ? Severity::warning : Severity::healthy};
}

HardwareHealthReport::Item batteryItem(const SystemSnapshot& stats)
{
    using Severity = HardwareHealthReport::Severity;
    // The placeholder is for display only. The wear test further down starts again from the
    // optional, with an empty text that matches none of its words.
    const auto condition = stats.batteryCondition.value_or("Unknown");
    std::string detail = "Condition: " + condition;
    if (stats.batteryHealth) {
        detail += " · Capacity " + std::to_string(*stats.batteryHealth) + "%";
    }
    if (stats.batteryCycles) {
        detail += " · " + std::to_string(*stats.batteryCycles) + " cycles";
    }
    const auto lower = lowered(stats.batteryCondition.value_or(""));
    // The words are searched anywhere in the lowered text, so "Service Recommended" counts as
    // worn. Capacity is an independent reason: 79% warns even with a good condition, while 80%
    // does not, and an unknown capacity is no reason at all.
    const bool worn = lower.find("service") != std::string::npos || lower.find("poor") != std::string::npos ||
                      lower.find("replace") != std::string::npos || (stats.batteryHealth && *stats.batteryHealth < 80);
    return {"battery", "Battery Health", detail, worn ? Severity::warning : Severity::healthy};
}

HardwareHealthReport::Item adapterItem(const SystemSnapshot& stats)
{
    using Severity = HardwareHealthReport::Severity;
    auto detail = adapterSummary(stats);
    // These are the limits batteryFlow uses for `adapterNotPowering`; change them together, or the
    // report and the views will disagree. The test for external power is left to evaluate, which
    // asks for this item only when it is present.
    if (!stats.isCharging && stats.adapterInput && *stats.adapterInput < 1 && stats.batteryPowerSMC &&
        *stats.batteryPowerSMC > 1) {
        return {"adapter", "Power Adapter", detail + " — running on battery despite attached charger.",
                Severity::warning};
    }
    return {"adapter", "Power Adapter", detail, Severity::healthy};
}

HardwareHealthReport::Item helperItem(const HelperState& state)
{
    using Severity = HardwareHealthReport::Severity;
    // One overload per helper state. std::visit requires the visitor to accept every alternative,
    // so a state added to the variant without an overload here stops the build instead of going
    // unreported.
    struct Visitor
    {
        std::pair<std::string, Severity> operator()(const HelperStateChecking&) const
        {
            return {"Checking helper connection…", Severity::info};
        }
        std::pair<std::string, Severity> operator()(const HelperStateNotInstalled&) const
        {
            return {"Not installed — monitoring only.", Severity::info};
        }
        std::pair<std::string, Severity> operator()(const HelperStateOutdated&) const
        {
            return {"Installed helper needs update.", Severity::warning};
        }
        std::pair<std::string, Severity> operator()(const HelperStateNotRunning&) const
        {
            return {"Installed helper is not responding.", Severity::warning};
        }
        std::pair<std::string, Severity> operator()(const HelperStateConnected&) const
        {
            return {"Installed and connected (protocol v2).", Severity::healthy};
        }
        std::pair<std::string, Severity> operator()(const HelperStateUnauthorized& refused) const
        {
            // An unreadable program gets its own advice; all other causes of refusal share the
            // text about a different build.
            if (refused.cause == HelperRefusal::programUnreadable)
                return {"The helper can't read this app's program — install the helper.", Severity::warning};
            return {"Helper installed for a different build — reinstall.", Severity::warning};
        }
        std::pair<std::string, Severity> operator()(const HelperStateError& error) const
        {
            // The error's own message is shown unchanged as the item's text.
            return {error.message, Severity::warning};
        }
    };
    auto [detail, severity] = std::visit(Visitor{}, state);
    return {"helper", "Fan Helper", std::move(detail), severity};
}

std::optional<HardwareHealthReport::Item> uptimeItem(const SystemSnapshot& stats,
                                                     std::optional<WallTime> bootDate,
                                                     std::optional<WallTime> wakeDate,
                                                     WallTime now)
{
    std::vector<std::string> parts;
    // The measured uptime is preferred, and the boot date is used only when that is zero or
    // negative.
    if (stats.uptimeSeconds > 0) {
        parts.push_back("Up " + HardwareHealthReport::formatUptime(stats.uptimeSeconds));
    } else if (bootDate) {
        const double since = std::chrono::duration_cast<Seconds>(now - *bootDate).count();
        // A boot date later than `now`, possible after a clock change, would give a negative span;
        // it is raised to zero, which formatUptime shows as "1m".
        parts.push_back("Up " + HardwareHealthReport::formatUptime(std::max(0.0, since)));
    }
    // Anything other than exactly three averages is left out, which also keeps the indexing below
    // within bounds.
    if (stats.loadAverages.size() == 3) {
        parts.push_back("load " + twoDecimals(stats.loadAverages[0]) + ", " + twoDecimals(stats.loadAverages[1]) +
                        ", " + twoDecimals(stats.loadAverages[2]));
    }
    // A wake time counts only when it is later than the boot, so one from before the last restart
    // is not shown.
    if (bootDate && wakeDate && *wakeDate > *bootDate) {
        parts.push_back("last wake " + shortTime(*wakeDate));
    }
    // With nothing to say the whole item is dropped instead of appearing with an empty text.
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string detail;
    for (const auto& part : parts) {
        detail += (detail.empty() ? "" : " · ") + part;
    }
    return HardwareHealthReport::Item{"uptime", "Uptime & Load", detail, HardwareHealthReport::Severity::info};
}

} // namespace

std::string HardwareHealthReport::formatUptime(double seconds)
{
    // Uptimes are finite; a garbled one still formats instead of overflowing the conversion.
    const double wholeMinutes = std::isfinite(seconds) ? std::trunc(seconds / 60.0) : 1.0;
    // The lower bound makes 20 s read "1m" instead of "0m". The upper bound is far inside the
    // range of int64, so the cast is always defined.
    const auto minutes = static_cast<std::int64_t>(std::clamp(wholeMinutes, 1.0, 1e15));
    // A day has 1440 minutes. 93784 s is 1563 minutes: one day, 123 minutes left giving 2 hours,
    // and 1563 % 60 = 3, so "1d 2h 3m".
    if (minutes >= 1440) {
        return std::to_string(minutes / 1440) + "d " + std::to_string(minutes % 1440 / 60) + "h " +
               std::to_string(minutes % 60) + "m";
    }
    if (minutes < 60) {
        return std::to_string(minutes) + "m";
    }
    return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
}

HardwareHealthReport HardwareHealthReport::evaluate(const std::vector<Fan>& fans,
                                                    const std::vector<Sensor>& sensors,
                                                    const std::set<std::string>& degradedAggregates,
                                                    const SystemSnapshot& stats,
                                                    const HelperState& helperState,
                                                    TemperatureUnit unit,
                                                    std::optional<WallTime> bootDate,
                                                    std::optional<WallTime> wakeDate,
                                                    WallTime now)
{
    // Items appear in the order they are pushed. Fans, sensors, pressure and the helper are
    // present in every report; the other three depend on the data.
    HardwareHealthReport report;
    report.items.push_back(fansItem(fans, sensors, unit));
    report.items.push_back(sensorsItem(sensors, degradedAggregates, unit));
    report.items.push_back(pressureItem(stats));
    // A known charge level serves as the sign that there is a battery to report on.
    if (stats.batteryPercent) {
        report.items.push_back(batteryItem(stats));
    }
    // Off external power there is no adapter to judge, so low input is not mistaken for a fault.
    if (stats.onACPower) {
        report.items.push_back(adapterItem(stats));
    }
    report.items.push_back(helperItem(helperState));
    if (auto uptime = uptimeItem(stats, bootDate, wakeDate, now)) {
        report.items.push_back(std::move(*uptime));
    }
    return report;
}

} // namespace tavelin
