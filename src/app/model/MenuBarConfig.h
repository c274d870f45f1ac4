#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/Fan.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// What the menu-bar label shows and how. A default-constructed value is the layout of a fresh
// installation and of a factory reset: icon and marker, one line, CPU temperature then fan speed,
// fan 0, custom sensor "cpu.avg". Equality takes all six fields. Pure value, any thread.
// JSON: "showIcon", "showControlMarker", "layout" (raw value), "items" (raw values), "fanIndex",
// "customSensorID", all required; unknown readout or layout text fails the whole layout.
struct MenuBarConfig
{
    // Raw value = case name = identity.
    enum class Readout
    {
        cpuTemp,
        gpuTemp,
        hottestTemp,
        fanRPM,
        fanPercent,
        gpuLoad,
        cpuLoad,
        systemPower,
        batteryPercent,
        customSensor,
    };
    static constexpr std::array<Readout, 10> allReadouts{
        Readout::cpuTemp, Readout::gpuTemp, Readout::hottestTemp, Readout::fanRPM,         Readout::fanPercent,
        Readout::gpuLoad, Readout::cpuLoad, Readout::systemPower, Readout::batteryPercent, Readout::customSensor,
    };
    // The text the settings window shows when the user picks readouts ("CPU temperature").
    static std::string_view label(Readout readout);

    // Raw value = the text the settings window shows ("Single line", "Compact two-line").
    enum class Layout
    {
        horizontal,
        stacked,
    };
    static constexpr std::array<Layout, 2> allLayouts{Layout::horizontal, Layout::stacked};

    // The fan symbol; shown anyway when `items` is empty, so the label is never blank.
    bool showIcon = true;
    // "◆" while the controller drives at least one fan.
    bool showControlMarker = true;
    Layout layout = Layout::horizontal;
    // In display order; repeats allowed.
    std::vector<Readout> items{Readout::cpuTemp, Readout::fanRPM};
    // The fan the fan readouts show; below 0 means the highest value over all fans.
    FanId fanIndex = 0;
    // The sensor the customSensor readout shows.
    std::string customSensorID = "cpu.avg";

    bool operator==(const MenuBarConfig&) const = default;

    // The layout built from the settings of earlier versions ("menuBarShowsIcon",
    // "menuBarFanIndex", "menuBarSensorID", the last empty when unset).
    static MenuBarConfig migrated(bool showsIcon, FanId fanIndex, const std::string& sensorID);
};

TAVELIN_JSON_RAW_ENUM_AS(MenuBarReadout,
                         MenuBarConfig::Readout,
                         {MenuBarConfig::Readout::cpuTemp, "cpuTemp"},
                         {MenuBarConfig::Readout::gpuTemp, "gpuTemp"},
                         {MenuBarConfig::Readout::hottestTemp, "hottestTemp"},
                         {MenuBarConfig::Readout::fanRPM, "fanRPM"},
                         {MenuBarConfig::Readout::fanPercent, "fanPercent"},
                         {MenuBarConfig::Readout::gpuLoad, "gpuLoad"},
                         {MenuBarConfig::Readout::cpuLoad, "cpuLoad"},
                         {MenuBarConfig::Readout::systemPower, "systemPower"},
                         {MenuBarConfig::Readout::batteryPercent, "batteryPercent"},
                         {MenuBarConfig::Readout::customSensor, "customSensor"})

TAVELIN_JSON_RAW_ENUM_AS(MenuBarLayout,
                         MenuBarConfig::Layout,
                         {MenuBarConfig::Layout::horizontal, "Single line"},
                         {MenuBarConfig::Layout::stacked, "Compact two-line"})

void to_json(json::Json& out, const MenuBarConfig& config);
void from_json(const json::Json& in, MenuBarConfig& config);

} // namespace tavelin
