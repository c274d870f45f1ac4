#pragma once

#include "app/control/FanController.h"
#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "ui/style/Tint.h"

#include <limits>
#include <optional>
#include <string>

namespace tavelin {

// One fan's card on the dashboard: what it reads of the controller (compared by ==, so a reading
// that leaves it equal draws nothing) and what it shows. Qt-free; FanCard draws the model.
struct FanCardInput
{
    // The fan as last read; absent once it left the reading.
    std::optional<Fan> fan;
    FanMode mode;
    // The speed the controller wants; absent when the fan is the system's.
    std::optional<double> target;
    // The highest recorded speed; −∞ when nothing is recorded.
    double peak = -std::numeric_limits<double>::infinity();
    FanController::FanHandOffStatus handOff;
    bool gpuPowerGated = false;
    // The sensor a ramp or curve follows, when it is in the reading.
    std::optional<Sensor> sensor;
    TemperatureUnit unit = TemperatureUnit::celsius;
    std::optional<std::string> profileWinningInput;
    std::optional<double> profileDemand;
    // The user's locale's digit grouping, for the big reading and the requested fixed speed.
    std::string groupSeparator = ",";
    bool operator==(const FanCardInput&) const = default;
};

// Where a speed sits in the fan's range: the bar, the requested target and the recorded peak.
struct RPMRangeBarModel
{
    double minRPM = 0;
    double maxRPM = 0;
    double currentRPM = 0;
    std::optional<double> target;
    double peak = -std::numeric_limits<double>::infinity();
    std::string targetHelp;
    std::string peakHelp;
    std::string minText;
    std::string maxText;
    // Absent without a recorded peak at or above the minimum.
    std::optional<std::string> peakText;
    bool operator==(const RPMRangeBarModel&) const = default;
};

// The bar's marks for a width W in logical pixels. position(v) = W·clamp((v − min)/S, 0, 1) with
// S = max(max − min, 1); W counts as at least 1.
struct RPMRangeBarGeometry
{
    double fillWidth = 0;
    double fillOpacity = 0.72;
    std::optional<double> targetX;
    std::optional<double> peakX;
    bool operator==(const RPMRangeBarGeometry&) const = default;
};

struct FanCardModel
{
    FanId fanID = 0;
    std::string name;
    // The big reading, rounded and grouped ("2,400"); "—" when unreadable.
    std::string speedText;
    std::string percentText;
    // The gauge: the speed as a fraction of the maximum (0…1), drawn as an arc above 0.005.
    double gaugeFraction = 0;
    bool active = false;
    // The speed the icon turns at; 0 (still) when the reading is not a number.
    double spinRPM = 0;
    std::string gaugeHelp;
    std::string controlHelp;
    std::string badgeText;
    Tint badgeTint = Tint::secondary;
    std::string statusLine;
    // A fixed-speed fan shows its slider at this speed; every other fan its sparkline.
    std::optional<double> sliderRPM;
    Tint sparklineTint = Tint::secondary;
    RPMRangeBarModel rangeBar;
    bool showsForcedWarning = false;
    bool operator==(const FanCardModel&) const = default;
};

FanCardModel makeFanCard(const Fan& fan, const FanCardInput& input);
std::string fanStatusLine(const Fan& fan, const FanCardInput& input);
RPMRangeBarModel makeRPMRangeBar(const Fan& fan, std::optional<double> target, double peak);
RPMRangeBarGeometry rpmRangeBarGeometry(const RPMRangeBarModel& model, double width);
// Inside an observation scope this records the card's dependencies (the modes and, through the
// live readings, the display revision).
FanCardInput fanCardInput(FanController& controller, FanId fan, std::string groupSeparator);

// A whole number rounded to nearest with the locale's grouping ("2,400"); "—" when not finite.
std::string groupedWholeNumber(double value, const std::string& groupSeparator);
// The speed fraction of the maximum: 0 when the maximum is 0 or less or the reading is not a
// number, never above 1.
double fanSpeedFraction(const Fan& fan);

namespace fanCardText {
inline constexpr const char* control = "Control…";
inline constexpr const char* forcedWarning = "Hardware reports manual speed while Tavelin is set to Automatic";
} // namespace fanCardText

} // namespace tavelin
