#pragma once

#include <string>
#include <vector>

#include "app/model/TemperatureUnit.h"

namespace tavelin {

class FanController;

// The General pane: starting at login, the Dock icon, the unit, the sampling and chart intervals
// and the raw SMC temperature keys. What it reads of the controller, and what it shows. Qt-free.
struct GeneralSettingsInput
{
    // Read once per build: the login item is asked, not observed.
    bool launchAtLogin = false;
    bool allowsLoginRegistration = false;
    bool hideDockIcon = false;
    TemperatureUnit unit = TemperatureUnit::celsius;
    double updateInterval = 2;
    double chartRefreshInterval = 2;
    bool showAllSensors = false;
    bool operator==(const GeneralSettingsInput&) const = default;
};

// Reads the tracked settings; the login item is read too, untracked (it is asked, not observed).
GeneralSettingsInput generalSettingsInput(const FanController& controller);

struct GeneralSettingsModel
{
    bool launchAtLogin = false;
    bool launchAtLoginEnabled = false;
    bool hideDockIcon = false;
    // In the order of allTemperatureUnits.
    int unitIndex = 0;
    // Into sensorIntervalOptions(); -1 when the stored interval is none of them.
    int samplingIndex = -1;
    // The chart slider counts half seconds: 1 ... 20.
    int chartSliderPosition = 4;
    std::string chartReadout;
    bool showAllSensors = false;
    bool operator==(const GeneralSettingsModel&) const = default;
};

// `decimalPoint` is the user's locale's, for the chart readout.
GeneralSettingsModel generalSettingsModel(const GeneralSettingsInput& input, char decimalPoint = '.');

// The sampling picker's options, in order, with their labels ("500 ms", "1 second", "2 seconds").
struct SamplingOption
{
    double seconds = 0;
    std::string label;
};
std::vector<SamplingOption> sensorIntervalOptions();
std::string samplingIntervalLabel(double seconds);
// "500 ms" at exactly 0.5, else the value with at most one decimal and " s" ("1 s", "1.5 s").
std::string chartRefreshReadout(double seconds, char decimalPoint = '.');
// The slider's half seconds, and back; a value off the slider snaps to it.
inline constexpr int chartSliderMinimum = 1;
inline constexpr int chartSliderMaximum = 20;
int chartSliderPosition(double seconds);
double chartRefreshFromSlider(int position);

} // namespace tavelin
