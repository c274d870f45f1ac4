/*
 * Flattens one reading into the chart series, adding a single sample per value, all with the same
 * timestamp. Fans and sensors go first, then the system values. A system value that is absent gets
 * no sample, so its chart shows a gap and not a false 0.
 */
#include "app/hardware/HardwareReading.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

void HardwareReading::appendHistory(SeriesMap<History>& history, WallTime at, double samplingInterval) const
{
    // Clamping before the division bounds the capacity: 0.5 s gives 3600 samples, 2 s gives 900
    // and 10 s gives 180. NaN or infinity counts as 2 s.
    const double interval = std::isfinite(samplingInterval) ? std::clamp(samplingInterval, 0.5, 10.0) : 2.0;
    const auto capacity = std::min<std::size_t>(static_cast<std::size_t>(1800.0 / interval), History::hardCapacity);
    // Keys by their place in the reading, which keeps its shape from one tick to the next.
    std::size_t position = 0;
    const auto append = [&](std::string_view key, double value) {
        // The position counts values appended in this call, so one that is skipped moves the later
        // ones forward by one.
        auto& series = history.at(position++, key, [capacity] {
            History made;
            made.capacity = capacity;
            return made;
        });
        series.append(value, at, capacity);
    };
    for (const auto& fan : fans) {
        append("fan." + std::to_string(fan.id), fan.currentRPM);
    }
    for (const auto& sensor : sensors) {
        append(sensor.id, sensor.value);
    }
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    if (stats.cpuLoad) {
        append("sys.cpu", *stats.cpuLoad * 100);
    }
    if (stats.gpuLoad) {
        append("sys.gpu", *stats.gpuLoad * 100);
    }
    if (stats.systemPower) {
        append("sys.power", *stats.systemPower);
    }
    if (stats.memoryUsed) {
        append("sys.mem", *stats.memoryUsed / gib);
    }
    if (stats.swapTotal > 0) {
        append("sys.swap", stats.swapUsed / gib);
    }
    if (stats.batteryPower) {
        append("sys.batt", *stats.batteryPower);
    }
    if (stats.batteryPercent) {
        append("sys.battpct", static_cast<double>(*stats.batteryPercent));
    }
    append("sys.thermal", rawValue(stats.thermalState));
}

} // namespace tavelin
