/*
 * Supplies the settings text for readouts, builds a layout from the older separate settings, and
 * writes and reads the layout as JSON. Reading does not fall back on defaults for absent keys, so
 * writing has to emit all of them.
 */
#include "app/model/MenuBarConfig.h"

#include "platform/json/JsonCodec.h"

namespace tavelin {

std::string_view MenuBarConfig::label(Readout readout)
{
    switch (readout) {
    case Readout::cpuTemp:
        return "CPU temperature";
    case Readout::gpuTemp:
        return "GPU temperature";
    case Readout::hottestTemp:
        return "Hottest sensor";
    case Readout::fanRPM:
        return "Fan speed (RPM)";
    case Readout::fanPercent:
        return "Fan speed (%)";
    case Readout::gpuLoad:
        return "GPU usage (%)";
    case Readout::cpuLoad:
        return "CPU usage (%)";
    case Readout::systemPower:
        return "System power (W)";
    case Readout::batteryPercent:
        return "Battery (%)";
    case Readout::customSensor:
        return "Specific sensor";
    }
    // Reached only by a value outside the enumeration. Leaving out a default label lets the
    // compiler warn when a new readout has no text.
    return "Specific sensor";
}

MenuBarConfig MenuBarConfig::migrated(bool showsIcon, FanId fanIndex, const std::string& sensorID)
{
    MenuBarConfig config;
    // A fresh config already lists two readouts, which would otherwise stay in front of the
    // migrated ones.
    config.items.clear();
    if (!sensorID.empty())
        config.items.push_back(sensorID == "cpu.avg" ? Readout::cpuTemp : Readout::customSensor);
    if (fanIndex >= 0)
        config.items.push_back(Readout::fanRPM);
    config.showIcon = showsIcon;
    config.showControlMarker = true;
    config.layout = Layout::horizontal;
    // A negative old index adds no fan readout above, but in this layout it would mean the highest
    // value over all fans, so it becomes 0. For example, index -1 with an empty sensor gives no
    // items, fan 0 and "cpu.avg".
    config.fanIndex = fanIndex < 0 ? 0 : fanIndex;
    config.customSensorID = sensorID.empty() ? "cpu.avg" : sensorID;
    return config;
}

void to_json(json::Json& out, const MenuBarConfig& config)
{
    out = json::Json::object();
    json::put(out, "showIcon", config.showIcon);
    json::put(out, "showControlMarker", config.showControlMarker);
    json::put(out, "layout", config.layout);
    json::put(out, "items", config.items);
    json::put(out, "fanIndex", config.fanIndex);
    json::put(out, "customSensorID", config.customSensorID);
}

// Fields are assigned one after another, so a failure part-way leaves the earlier ones already
// replaced.
void from_json(const json::Json& in, MenuBarConfig& config)
{
    config.showIcon = json::required<bool>(in, "showIcon");
    config.showControlMarker = json::required<bool>(in, "showControlMarker");
    config.layout = json::required<MenuBarConfig::Layout>(in, "layout");
    config.items = json::required<std::vector<MenuBarConfig::Readout>>(in, "items");
    config.fanIndex = json::required<FanId>(in, "fanIndex");
    config.customSensorID = json::required<std::string>(in, "customSensorID");
}

} // namespace tavelin
