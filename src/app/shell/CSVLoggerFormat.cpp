/*
 * Builds the CSV header and row for one tick, and the day and launch stamps as text. Every cell
 * goes through one lambda that extends header and row together, so both lines always have the same
 * number of columns, and each text is made valid UTF-8 before it is quoted. Fans and sensors add
 * their own columns, so the header changes whenever the set of their ids does, and the logger
 * appends only to a file whose header matches. Nothing here uses a member of a CSVLogger object;
 * all input comes in as arguments.
 */
#include "app/shell/CSVLogger.h"
#include "platform/encoding/FixedDecimal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace tavelin {

namespace {

std::string fixed(double value, int decimals)
{
    return fixedDecimal(value, decimals);
}

// Byte length of a well-formed UTF-8 sequence at `index`, or 0 when it is malformed.
std::size_t utf8SequenceLength(std::string_view text, std::size_t index)
{
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // These bounds apply to the second byte only; later bytes always need 0x80 to 0xBF. The four
    // special leads narrow them: 0xE0 and 0xF0 to refuse overlong forms, 0xED to refuse
    // surrogates, 0xF4 to refuse code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte leads begin at 0xC2. A
    // stray continuation byte matches no branch and is malformed.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; this must come before the loop,
    // which reads the following bytes unchecked.
    if (index + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[index + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// Names from outside (sensor identifiers, rule and profile names) may carry bytes that are not
// UTF-8. Files are compared header to header by bytes, so they are made well-formed here, the way
// a lossy decoder would read them back.
void appendValidUtf8(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            // U+FFFD replaces a single bad byte and the scan resumes at the very next one, so
            // valid text after it survives: E2 82 41 becomes two replacement characters and "A".
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
}

void appendField(std::string& line, std::string_view field)
{
    std::string clean;
    appendValidUtf8(clean, field);
    // Only a comma, quote or line break forces quoting; quotes inside are then doubled, so a"b is
    // written as "a""b".
    if (clean.find_first_of(",\"\n\r") == std::string::npos) {
        line += clean;
        return;
    }
    line += '"';
    for (const char c : clean) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// The timestamp is in UTC, while dayString uses the calendar's zone, so the date in a row can
// differ from the day stamp of the same instant.
std::string isoTimestamp(WallTime at)
{
    using namespace std::chrono;
    // Floor, unlike truncation, also holds before the epoch: -0.5 s counts as second -1, not 0,
    // and so falls on the previous day.
    const auto seconds = floor<std::chrono::seconds>(at);
    const auto days = floor<std::chrono::days>(seconds);
    const year_month_day date(days);
    const hh_mm_ss<std::chrono::seconds> time(seconds - days);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

std::string memoryPressureName(SystemSnapshot::MemoryPressure pressure)
{
    switch (pressure) {
    case SystemSnapshot::MemoryPressure::normal:
        return "Normal";
    case SystemSnapshot::MemoryPressure::warn:
        return "Warn";
    case SystemSnapshot::MemoryPressure::critical:
        return "Critical";
    }
    // Reached only by a value outside the enumeration.
    return "Normal";
}

// A missing figure gives an empty cell, which keeps it apart from a real zero. The factor turns
// fractions into percent: 0.256 with factor 100 and one decimal gives 25.6.
std::string optionalFixed(const std::optional<double>& value, double factor, int decimals)
{
    return value ? fixed(*value * factor, decimals) : std::string();
}

} // namespace

CSVLogger::FormattedRow CSVLogger::format(const HardwareReading& reading,
                                          const std::map<FanId, FanMode>& modes,
                                          const std::vector<std::string>& activeAlerts,
                                          WallTime at)
{
    return format(reading.fans, reading.sensors, reading.stats, modes, activeAlerts, at);
}

CSVLogger::FormattedRow CSVLogger::format(const std::vector<Fan>& fans,
                                          const std::vector<Sensor>& sensors,
                                          const SystemSnapshot& stats,
                                          const std::map<FanId, FanMode>& modes,
                                          const std::vector<std::string>& activeAlerts,
                                          WallTime at)
{
    std::vector<const Fan*> sortedFans;
    sortedFans.reserve(fans.size());
    for (const auto& fan : fans)
        sortedFans.push_back(&fan);
    // Sorting by id keeps the column order, and so the header, the same whatever order the fans
    // arrive in. Pointers are sorted, so no fan is copied and the caller's order stays as it was.
    std::stable_sort(sortedFans.begin(), sortedFans.end(), [](const Fan* a, const Fan* b) { return a->id < b->id; });

    std::vector<const Sensor*> sortedSensors;
    sortedSensors.reserve(sensors.size());
    // Sensors in the group "other" get no column at all.
    for (const auto& sensor : sensors)
        if (sensor.group != SensorGroup::other)
            sortedSensors.push_back(&sensor);
    std::stable_sort(sortedSensors.begin(), sortedSensors.end(),
                     [](const Sensor* a, const Sensor* b) { return a->id < b->id; });

    // Joined with a semicolon, so that several plain names still fit in an unquoted cell.
    std::string alerts;
    for (std::size_t i = 0; i < activeAlerts.size(); ++i) {
        if (i > 0)
            alerts += "; ";
        alerts += activeAlerts[i];
    }

    FormattedRow result;
    result.header.reserve(256 + 24 * (sortedFans.size() + sortedSensors.size()));
    result.row.reserve(128 + 16 * (sortedFans.size() + sortedSensors.size()));
    bool first = true;
    // Names and order of the columns are what existing files are matched against; changing either
    // here makes the header differ from the one already written.
    auto column = [&](std::string_view name, std::string_view value) {
        if (!first) {
            result.header += ',';
            result.row += ',';
        }
        first = false;
        appendField(result.header, name);
        appendField(result.row, value);
    };

    column("timestamp", isoTimestamp(at));
    column("thermal_state", std::string(thermalStateName(stats.thermalState)));
    column("cpu_load_pct", optionalFixed(stats.cpuLoad, 100, 1));
    column("gpu_load_pct", optionalFixed(stats.gpuLoad, 100, 1));
    column("memory_pressure", memoryPressureName(stats.memoryPressure));
    column("system_power_w", optionalFixed(stats.systemPower, 1, 2));
    column("battery_pct", stats.batteryPercent ? std::to_string(*stats.batteryPercent) : std::string());
    column("on_ac", stats.onACPower ? "1" : "0");
    column("low_power_mode", stats.isLowPowerMode ? "1" : "0");
    column("alert", alerts);
    for (const Fan* fan : sortedFans) {
        const std::string prefix = "fan_" + std::to_string(fan->id);
        column(prefix + "_rpm", fixed(fan->currentRPM, 0));
        // A fan without an entry in the map is logged as "auto".
        const auto mode = modes.find(fan->id);
        column(prefix + "_mode", mode == modes.end() ? std::string("auto") : modeTag(mode->second));
    }
    for (const Sensor* sensor : sortedSensors)
        column("sensor_" + sensor->id, fixed(sensor->value, 2));
    return result;
}

std::string CSVLogger::modeTag(const FanMode& mode)
{
    if (const auto* constant = mode.as<FanMode::Constant>()) {
        // Valid modes carry finite speeds; anything else is written as it is rather than
        // converted, since the conversion of a non-finite or huge double is undefined.
        const double truncated = std::trunc(constant->rpm);
        // The bound lies below the largest long long, about 9.22e18, so the cast stays in range.
        // The fraction is dropped, not rounded: 1850.9 gives "constant:1850".
        if (std::isfinite(truncated) && std::fabs(truncated) < 9.0e18)
            return "constant:" + std::to_string(static_cast<long long>(truncated));
        return "constant:" + fixed(constant->rpm, 0);
    }
    if (const auto* sensor = mode.as<FanMode::Sensor>())
        return "sensor:" + sensor->sensorID;
    // Only the sensor is named, so two curves with different points on one sensor share a tag.
    if (const auto* curve = mode.as<FanMode::Curve>())
        return "curve:" + curve->sensorID;
    if (const auto* profile = mode.as<FanMode::Profile>())
        return "profile:" + profile->profile.name;
    return "auto";
}

std::string CSVLogger::dayString(WallTime time, const Calendar& calendar)
{
    const auto c = calendar.components(time);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buffer;
}

// The time parts are joined by hyphens too, so the stamp contains no colon.
std::string CSVLogger::launchStampString(WallTime time, const Calendar& calendar)
{
    const auto c = calendar.components(time);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d_%02d-%02d-%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return buffer;
}

} // namespace tavelin
