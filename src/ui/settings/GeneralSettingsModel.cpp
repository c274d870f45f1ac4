/*
 * Derives everything the General pane displays from one snapshot of the controller, and turns a
 * slider position back into seconds. generalSettingsInput() takes the snapshot;
 * generalSettingsModel() works from it alone and needs no controller. The label and slider helpers
 * bound their numbers before converting them, so non-finite or far-off seconds still give
 * something to display.
 */
#include "ui/settings/GeneralSettingsModel.h"

#include <algorithm>
#include <cmath>

#include "app/control/FanController.h"
#include "app/control/Tracked.h"
#include "app/model/AppConfiguration.h"
#include "app/model/RefreshInterval.h"

namespace tavelin {

GeneralSettingsInput generalSettingsInput(const FanController& controller)
{
    GeneralSettingsInput input;
    input.launchAtLogin = untracked([&] { return controller.launchAtLogin(); });
    input.allowsLoginRegistration = AppConfiguration::current().allowsLoginRegistration();
    input.hideDockIcon = controller.hideDockIcon();
    input.unit = controller.unit();
    input.updateInterval = controller.updateInterval();
    input.chartRefreshInterval = controller.chartRefreshInterval();
    input.showAllSensors = controller.showAllSensors();
    return input;
}

std::string samplingIntervalLabel(double seconds)
{
    if (seconds == 0.5)
        return "500 ms";
    // Converting NaN, an infinity or a double beyond long long's range is undefined behaviour, so
    // the value is bounded before the cast: 2.7 gives "2 seconds", NaN gives "0 seconds".
    const double whole = std::isfinite(seconds) ? std::clamp(std::trunc(seconds), -1e15, 1e15) : 0;
    return std::to_string(static_cast<long long>(whole)) + " second" + (seconds == 1 ? "" : "s");
}

std::vector<SamplingOption> sensorIntervalOptions()
{
    std::vector<SamplingOption> options;
    for (const double seconds : RefreshInterval::sensorOptions)
        options.push_back({seconds, samplingIntervalLabel(seconds)});
    return options;
}

std::string chartRefreshReadout(double seconds, char decimalPoint)
{
    if (seconds == 0.5)
        return "500 ms";
    if (!std::isfinite(seconds))
        return "2 s";
    // Rounding to whole tenths first lets a carry reach the integer part: 1.96 becomes 20 tenths
    // and reads "2 s", while 1.25 becomes 13 and reads "1.3 s".
    const long long tenths = std::llround(std::clamp(seconds, -1e12, 1e12) * 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += decimalPoint + std::to_string(std::llabs(tenths % 10));
    return text + " s";
}

int chartSliderPosition(double seconds)
{
    if (!std::isfinite(seconds))
        return chartSliderPosition(2);
    // Clamped before the cast to int; 2.3 s is 4.6 halves and snaps to position 5.
    const double halves = std::round(std::clamp(seconds, 0.5, 10.0) * 2);
    return std::clamp(static_cast<int>(halves), chartSliderMinimum, chartSliderMaximum);
}

double chartRefreshFromSlider(int position)
{
    return std::clamp(position, chartSliderMinimum, chartSliderMaximum) * 0.5;
}

GeneralSettingsModel generalSettingsModel(const GeneralSettingsInput& input, char decimalPoint)
{
    GeneralSettingsModel model;
    model.launchAtLoginEnabled = input.allowsLoginRegistration;
    model.launchAtLogin = input.allowsLoginRegistration && input.launchAtLogin;
    model.hideDockIcon = input.hideDockIcon;
    model.unitIndex = input.unit == TemperatureUnit::fahrenheit ? 1 : 0;
    const auto& options = RefreshInterval::sensorOptions;
    // The doubles are compared exactly, so an interval merely close to an option gives -1, not the
    // nearest option.
    const auto found = std::find(options.begin(), options.end(), input.updateInterval);
    model.samplingIndex = found == options.end() ? -1 : static_cast<int>(found - options.begin());
    model.chartSliderPosition = chartSliderPosition(input.chartRefreshInterval);
    model.chartReadout = chartRefreshReadout(input.chartRefreshInterval, decimalPoint);
    model.showAllSensors = input.showAllSensors;
    return model;
}

} // namespace tavelin
