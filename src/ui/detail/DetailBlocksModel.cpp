/*
 * Turns raw figures into ready-to-paint values for the detail sheets: strings, tints, bar widths
 * and column counts. The functions keep no state and build a fresh model on each call. How a
 * number reads is left to the caller's `format` or temperature unit. The numeric helpers catch NaN
 * and infinity before these reach a division, a clamp or an integer cast.
 */
#include "ui/detail/DetailBlocksModel.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include <locale.h>

#include "ui/common/NumberText.h"
#include "ui/sensors/SensorRanking.h"

namespace tavelin {

namespace {

// Checks before it calls, so `format` never sees an absent, NaN or infinite value.
std::string cell(const std::optional<double>& value, const std::function<std::string(double)>& format)
{
    return value && std::isfinite(*value) ? format(*value) : detailText::noValue;
}

// A single NaN let through here would spread through the sum to every segment's width.
double usable(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

StatsRowModel statsRow(const IntervalFigures& figures, const std::function<std::string(double)>& format)
{
    // The order is that of statsLabels: `latest` stands for "Now" and `max` for "Range Max".
    return {cell(figures.latest, format), cell(figures.min, format), cell(figures.average, format),
            cell(figures.max, format)};
}

InfoGridModel infoGrid(const std::vector<InfoRow>& rows, const std::map<std::string, Tint>& colors)
{
    InfoGridModel lines;
    for (const InfoRow& row : rows) {
        if (!row.value)
            continue;
        InfoLine line{row.label, *row.value, std::nullopt};
        // Colours are found by label, so rows sharing a label share the colour, and a colour whose
        // label has no row is ignored.
        if (const auto found = colors.find(row.label); found != colors.end())
            line.emphasis = found->second;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<double> segmentWidths(const std::vector<double>& values, double width)
{
    const double offered = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    const double n = static_cast<double>(values.size());
    // The gaps come off first: values 0.3 and 0.1 over a width of 101 leave 100 to share, which
    // gives 75 and 25.
    const double usableWidth = values.empty() ? offered : std::max(0.0, offered - (n - 1) * segmentGap);
    double total = 0;
    for (const double value : values)
        total += usable(value);
    // The floor keeps the division below defined: when all values are 0, the widths are 0 rather
    // than NaN.
    if (total <= 0.0001)
        total = 0.0001;
    std::vector<double> widths;
    widths.reserve(values.size());
    for (const double value : values)
        widths.push_back(usable(value) * usableWidth / total);
    return widths;
}

int legendColumns(double width)
{
    if (!std::isfinite(width) || width < legendMinimumColumn)
        return 1;
    // Every column but the first also needs a gap, so one spacing is added before dividing: 284
    // gives 292 / 146 = 2 columns, 283 gives 1. The cap of 64 applies while the number is still a
    // double, so a huge width can't overflow the int cast.
    return std::max(1, static_cast<int>(std::min(64.0, std::floor((width + legendColumnSpacing) /
                                                                  (legendMinimumColumn + legendColumnSpacing)))));
}

SegmentBarModel segmentBar(const std::vector<Segment>& segments, const std::function<std::string(double)>& format)
{
    SegmentBarModel model;
    for (const Segment& segment : segments) {
        // Values and legend grow together, so the same index means the same segment in both.
        model.values.push_back(segment.value);
        model.legend.push_back({segment.label, format(segment.value), segment.tint});
    }
    return model;
}

CoreBarModel coreBarModel(const std::string& label, double load, double height)
{
    CoreBarModel model;
    model.label = label;
    const bool finite = std::isfinite(load);
    // At a height of 36 a load of 0.5 fills 18, while 0.01 is raised from 0.36 to 2. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp doesn't allow.
    model.fillHeight = finite ? std::clamp(load * height, 2.0, std::max(2.0, height)) : 2.0;
    // Comparisons with NaN are false, so a NaN load ends up purple.
    model.tint = load > 0.8 ? Tint::red : (load > 0.5 ? Tint::orange : Tint::purple);
    const double percent = load * 100;
    model.percent = finite ? numberText::percent(percent) : detailText::noValue;
    // Truncated toward zero, as a whole number; one that does not fit 64 bits has no whole reading.
    const bool fits = finite && std::fabs(percent) < 9.2e18;
    model.help = "Core " + label + ": " +
                 (fits ? std::to_string(static_cast<std::int64_t>(percent)) + "%" : std::string(detailText::noValue));
    return model;
}

SensorBarListModel sensorBarList(const std::vector<SensorBarInput>& sensors, TemperatureUnit unit)
{
    SensorBarListModel model;
    model.scrolls = sensors.size() > sensorBarListPlainLimit;
    for (const SensorBarInput& input : sensors) {
        SensorBarRow row;
        row.id = input.sensor.id;
        row.name = input.sensor.name;
        // An infinite or NaN low means there is no range to show, and `range` stays empty.
        if (std::isfinite(input.low)) {
            const double upper = std::isfinite(input.peak) ? input.peak : input.high;
            row.range = format(unit, input.low) + "\u2013" + format(unit, upper);
        }
        row.value = format(unit, input.sensor.value);
        row.valueTint = temperatureTextTint(input.sensor.value);
        row.celsius = input.sensor.value;
        row.peak = std::isfinite(input.peak) ? input.peak : -INFINITY;
        model.rows.push_back(std::move(row));
    }
    return model;
}

FlowBadgeModel flowBadge(SystemSnapshot::BatteryFlow flow)
{
    switch (flow) {
    case SystemSnapshot::BatteryFlow::charging:
        return {"Charging", "bolt.fill", Tint::green};
    case SystemSnapshot::BatteryFlow::discharging:
        return {"Discharging", "arrow.down.circle.fill", Tint::orange};
    case SystemSnapshot::BatteryFlow::adapterNotPowering:
        return {"Plugged in · not powering", "exclamationmark.triangle.fill", Tint::red};
    // Idle shares the return after the switch, which also answers for a value outside the
    // enumerators.
    case SystemSnapshot::BatteryFlow::idle:
        break;
    }
    return {"Plugged in, not charging", "powerplug.fill", Tint::blue};
}

Tint flowTint(SystemSnapshot::BatteryFlow flow)
{
    return flowBadge(flow).tint;
}

} // namespace tavelin
