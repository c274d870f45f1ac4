#pragma once

#include "app/model/Sensor.h"
#include "ui/style/Tint.h"

#include <optional>
#include <vector>

namespace tavelin {

// The temperature bands every temperature list shares, always on the value in °C whatever the
// display unit: normal below 72, warm from 72 up to 85, hot from 85 (and for a value that is not a
// number).
enum class TemperatureBand
{
    normal,
    warm,
    hot,
};
TemperatureBand temperatureBand(double celsius);
// A reading's text: primary, orange, red.
Tint temperatureTextTint(double celsius);
// A temperature bar's fill: green, orange, red.
Tint temperatureFillTint(double celsius);
// Chips and tiles add teal below 50 °C: teal, green, orange, red.
Tint temperatureChipTint(double celsius);

// Where a temperature bar of `width` draws: a fixed 20…105 °C scale, the fill at least 4 wide,
// the peak marker (1.5 wide) kept inside the bar and absent when the peak is not finite.
struct TemperatureBarGeometry
{
    double fillWidth = 0;
    std::optional<double> peakOffset;
    Tint fill = Tint::green;
    bool operator==(const TemperatureBarGeometry&) const = default;
};
inline constexpr double temperatureBarPeakWidth = 1.5;
// 0 at 20 °C and below, 1 at 105 °C and above, linear between.
double temperatureBarFraction(double celsius);
TemperatureBarGeometry temperatureBarGeometry(double width, double value, double peak);

namespace SensorRanking {
// The sensors that count for "hottest", hottest first: every group but "Other SMC Keys", without
// the averages and the chip maximum (and without cpu.max when die sensors are reported), all of
// them when that leaves none; ordered by the value rounded to a whole degree, then by name in
// code-point order after canonical composition, then as given.
std::vector<Sensor> hottestCandidates(const std::vector<Sensor>& sensors);
} // namespace SensorRanking

} // namespace tavelin
