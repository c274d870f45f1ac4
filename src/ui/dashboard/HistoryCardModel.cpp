/*
 * Turns stored preferences and controller readings into a chart configuration. historyMetric() and
 * storedRange() turn whatever was stored into a usable metric and window, historyInput() copies
 * the few controller facts the chart depends on, and historyChartConfig() combines the three into
 * series, axis label and scaling. The functions keep no state, so equal arguments give an equal
 * setup.
 */
#include "ui/dashboard/HistoryCardModel.h"

#include "app/control/FanController.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

const char* rawValue(HistoryMetric metric)
{
    switch (metric) {
    case HistoryMetric::temperatures:
        return "Temperatures";
    case HistoryMetric::fans:
        return "Fans";
    case HistoryMetric::load:
        return "Utilisation";
    case HistoryMetric::power:
        return "Power";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new metric lacks a text.
    return "Temperatures";
}

HistoryMetric historyMetric(const std::optional<std::string>& stored)
{
    if (!stored)
        return HistoryMetric::temperatures;
    for (const HistoryMetric metric : allHistoryMetrics) {
        // The match is exact, including case, because the same text is what gets stored.
        if (*stored == rawValue(metric))
            return metric;
    }
    return *stored == "Load & Power" ? HistoryMetric::load : HistoryMetric::temperatures;
}

double storedRange(const std::optional<PreferenceValue>& stored)
{
    // Zero stands for no usable number: an absent value or one of another type leaves it, and the
    // check below then gives 300. A stored integer 900 becomes 900.0.
    double range = 0;
    if (stored) {
        if (const auto* d = std::get_if<double>(&*stored))
            range = *d;
        else if (const auto* i = std::get_if<std::int64_t>(&*stored))
            range = static_cast<double>(*i);
    }
    return std::isfinite(range) && range > 0 ? range : defaultHistoryRange;
}

HistoryInput historyInput(const FanController& controller)
{
    HistoryInput input;
    // Sensors keep the controller's order, which decides which storage or battery sensor counts as
    // the first one.
    for (const Sensor& sensor : controller.liveSensors())
        input.sensors.push_back({sensor.id, sensor.name, sensor.group});
    for (const Fan& fan : controller.liveFans())
        input.fans.push_back({fan.id, fan.name, fan.maxRPM});
    input.hasGPULoad = controller.liveStats().gpuLoad.has_value();
    input.unit = controller.unit();
    return input;
}

SeriesChartConfig historyChartConfig(HistoryMetric metric, double range, const HistoryInput& input)
{
    SeriesChartConfig config;
    config.range = range;
    config.height = 170;
    config.interpolation = ChartInterpolation::monotone;
    switch (metric) {
    case HistoryMetric::temperatures: {
        const auto firstOf = [&](SensorGroup group) {
            const auto found = std::find_if(input.sensors.begin(), input.sensors.end(),
                                            [group](const HistorySensor& s) { return s.group == group; });
            return found != input.sensors.end() ? found->id : std::string();
        };
        // This order is the order of the series, whatever order the sensors come in. Sensors that
        // are not present are skipped, so a machine without a battery simply gets fewer lines.
        const std::string candidates[] = {"cpu.avg", "cpu.max", "gpu.avg", firstOf(SensorGroup::storage),
                                          firstOf(SensorGroup::battery)};
        for (const std::string& id : candidates) {
            // firstOf() gives an empty id when a group has no sensor; the emptiness check keeps
            // that from matching anything.
            const auto found = std::find_if(input.sensors.begin(), input.sensors.end(),
                                            [&id](const HistorySensor& s) { return !id.empty() && s.id == id; });
            if (found != input.sensors.end())
                config.series.push_back({found->id, found->name, ChartTransform::temperature(input.unit)});
        }
        config.yLabel = input.unit == TemperatureUnit::fahrenheit ? "°F" : "°C";
        config.scaling = ChartScaling::padded(3);
        break;
    }
    case HistoryMetric::fans: {
        double top = 0;
        for (const HistoryFan& fan : input.fans) {
            config.series.push_back({"fan." + std::to_string(fan.id), fan.name, ChartTransform::identity()});
            // Only finite limits count, so one infinite limit cannot take over the axis. Limits of
            // 1800 and 2400 give a top of 2400; with no fans at all 1000 is used.
            if (std::isfinite(fan.maxRPM))
                top = std::max(top, fan.maxRPM);
        }
        config.yLabel = "rpm";
        config.scaling = ChartScaling::fromZero(input.fans.empty() ? 1000 : top);
        break;
    }
    case HistoryMetric::load:
        config.series.push_back({"sys.cpu", "CPU Load", ChartTransform::identity()});
        if (input.hasGPULoad)
            config.series.push_back({"sys.gpu", "GPU Load", ChartTransform::identity()});
        config.yLabel = "%";
        config.scaling = ChartScaling::fromZero(100);
        break;
    case HistoryMetric::power:
        config.series.push_back({"sys.power", "System Power", ChartTransform::identity()});
        config.yLabel = "W";
        config.scaling = ChartScaling::fromZero(20);
        // Only this metric sets area and tint; the others leave the configuration's defaults.
        config.area = true;
        config.tint = Tint::orange;
        break;
    }
    return config;
}

} // namespace tavelin
