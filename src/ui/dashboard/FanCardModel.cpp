/*
 * Turns one fan's reading and the controller's state into the texts, tints and numbers of its
 * dashboard card. fanCardInput() takes a snapshot of the controller for one fan, and makeFanCard()
 * builds the model from that snapshot, with fanStatusLine() for the sentence and makeRPMRangeBar()
 * for the range. rpmRangeBarGeometry() is a separate last step, because it needs the width of the
 * bar. Apart from fanCardInput(), the functions here work from their arguments alone.
 */
#include "ui/dashboard/FanCardModel.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

// Beyond ±1e15 an integer text would be meaningless; such a reading is a failed read.
bool usable(double value)
{
    // The bound also keeps the casts to long long in range; casting NaN or an infinity would be
    // undefined.
    return std::isfinite(value) && std::fabs(value) < 1e15;
}

// Truncated, no grouping: the small texts of the bar and the requested speed of a ramp.
std::string truncatedWhole(double value)
{
    // 2399.9 gives "2399" here, while groupedWholeNumber() rounds it to "2,400".
    if (!usable(value))
        return "—";
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

std::string roundedPercent(double fraction)
{
    // The cast has no guard of its own: the fraction must be finite, as fanSpeedFraction()
    // ensures.
    return std::to_string(static_cast<long long>(std::round(fraction * 100))) + "%";
}

struct Badge
{
    const char* text;
    Tint tint;
};

Badge badgeOf(const FanMode& mode)
{
    if (mode.as<FanMode::Constant>())
        return {"FIXED", Tint::blue};
    if (mode.as<FanMode::Sensor>())
        return {"SENSOR", Tint::purple};
    if (mode.as<FanMode::Curve>())
        return {"CURVE", Tint::pink};
    if (mode.as<FanMode::Profile>())
        return {"PROFILE", Tint::teal};
    return {"AUTO", Tint::secondary};
}

// The result points into the mode passed in, so it must not outlive it. Null means that the mode
// follows no single sensor.
const std::string* sensorIDOf(const FanMode& mode)
{
    if (const auto* ramp = mode.as<FanMode::Sensor>())
        return &ramp->sensorID;
    if (const auto* curve = mode.as<FanMode::Curve>())
        return &curve->sensorID;
    return nullptr;
}

std::string requestedText(const std::optional<double>& target)
{
    if (!target)
        return "macOS Automatic";
    return truncatedWhole(*target) + " rpm";
}

} // namespace

std::string groupedWholeNumber(double value, const std::string& groupSeparator)
{
    if (!usable(value))
        return "—";
    const long long whole = static_cast<long long>(std::round(value));
    // The sign is set aside so that grouping counts digits only: -123456 becomes "123456", then
    // "-123,456".
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    // Works from the right, so an insertion never shifts a place still to be visited: "1234567"
    // becomes "1234,567", then "1,234,567". The index is signed because a text shorter than three
    // digits starts below zero, and stopping at 0 avoids a leading separator.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), groupSeparator);
    return whole < 0 ? "-" + digits : digits;
}

double fanSpeedFraction(const Fan& fan)
{
    // Written as a negated comparison so that a NaN maximum also ends here.
    if (!(fan.maxRPM > 0) || !std::isfinite(fan.currentRPM))
        return 0;
    // 2400 of 6000 gives 0.4; a reading of 6100 is held at 1 and a negative one at 0.
    return std::clamp(fan.currentRPM / fan.maxRPM, 0.0, 1.0);
}

// The first matching case wins: thermal guard, automatic, fixed speed, sensor or curve, then
// profile. Each case returns, so the code after it can rely on the earlier ones being ruled out.
std::string fanStatusLine(const Fan& fan, const FanCardInput& input)
{
    const auto& status = input.handOff;
    if (status.thermalGuarded)
        return status.confirmedHandedBack ? "Thermal pressure — handed to macOS Automatic"
                                          : "Thermal pressure — returning to macOS Automatic…";
    const FanMode& mode = input.mode;
    if (mode.isAuto()) {
        // Tested before the speed, so a stopped fan whose return is still unconfirmed is not
        // reported as idle.
        if (status.needsAutoConfirmation)
            return "Returning to macOS Automatic…";
        // A speed that could not be read counts as stopped, like the gauge and the icon.
        if (!(fan.currentRPM >= 1))
            return "Idle — stopped by macOS Automatic";
        return "Controlled by macOS Automatic";
    }
    if (const auto* constant = mode.as<FanMode::Constant>())
        return "Requested " + groupedWholeNumber(constant->rpm, input.groupSeparator) + " rpm";
    if (const std::string* sensorID = sensorIDOf(mode)) {
        // Only an unconfirmed hand-off is reported here. A confirmed one goes on to the lines
        // below, where an absent target reads "macOS Automatic".
        if (status.handedOff && !status.confirmedHandedBack)
            return "Idle — returning to macOS Automatic…";
        const std::string requested = requestedText(input.target);
        // Must come before the missing-sensor test, or a gated GPU without a reading would be
        // reported as an unavailable sensor.
        if (input.gpuPowerGated && (*sensorID == "gpu.max" || *sensorID == "gpu.avg"))
            return "GPU power-gated at idle → " + requested;
        if (!input.sensor)
            return "Sensor unavailable — running at maximum for safety";
        return input.sensor->name + " " + format(input.unit, input.sensor->value) + " → requested " + requested;
    }
    // A profile.
    if (status.handedOff)
        return status.confirmedHandedBack ? "Idle — handed to macOS Automatic" : "Idle — returning to macOS Automatic…";
    const std::string lead = input.profileWinningInput ? *input.profileWinningInput : "Profile";
    const std::string requested = requestedText(input.target);
    // Without a usable demand the percentage is left out. The demand is already in percent, so
    // 41.6 shows as "42%" with no scaling.
    if (!input.profileDemand || !usable(*input.profileDemand))
        return lead + " → requested " + requested;
    return lead + " · " + std::to_string(static_cast<long long>(std::round(*input.profileDemand))) +
           "% → requested " + requested;
}

RPMRangeBarModel makeRPMRangeBar(const Fan& fan, std::optional<double> target, double peak)
{
    RPMRangeBarModel model;
    model.minRPM = fan.minRPM;
    model.maxRPM = fan.maxRPM;
    model.currentRPM = fan.currentRPM;
    model.target = target;
    model.peak = peak;
    if (target)
        model.targetHelp = "Requested target: " + truncatedWhole(*target) + " rpm";
    model.minText = truncatedWhole(fan.minRPM) + " rpm";
    model.maxText = truncatedWhole(fan.maxRPM) + " rpm";
    // This test also decides whether the peak's tick is drawn, since rpmRangeBarGeometry() looks
    // at peakText. The default of minus infinity fails it.
    if (std::isfinite(peak) && peak >= fan.minRPM) {
        model.peakHelp = "Recorded peak: " + truncatedWhole(peak) + " rpm";
        model.peakText = "Peak " + truncatedWhole(peak) + " rpm";
    }
    return model;
}

// With limits 1200 and 6000, a speed of 3600 on a bar 200 wide gives a fraction of 0.5 and a fill
// of 100. A reading exactly at the minimum still gets a fill 6 wide.
RPMRangeBarGeometry rpmRangeBarGeometry(const RPMRangeBarModel& model, double width)
{
    RPMRangeBarGeometry geometry;
    const double w = std::max(width, 1.0);
    // A span of at least 1 prevents division by zero when both limits are equal.
    const double span = std::isfinite(model.maxRPM - model.minRPM) ? std::max(model.maxRPM - model.minRPM, 1.0) : 1.0;
    const auto position = [&](double value) {
        const double fraction = (value - model.minRPM) / span;
        // NaN is caught first because clamp would let it through; infinities are held at the ends.
        return w * (std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0));
    };
    // The fill grows stronger in the top 15 % of the range: above 5280 for limits 1200 and 6000.
    // The first comparison keeps the division away from an empty range.
    if (model.minRPM < model.maxRPM && (model.currentRPM - model.minRPM) / (model.maxRPM - model.minRPM) > 0.85)
        geometry.fillOpacity = 0.95;
    // A reading that is not a number is below every minimum: no fill.
    if (model.currentRPM >= model.minRPM)
        geometry.fillWidth = std::max(position(model.currentRPM), 6.0);
    // Subtracting 3.5 centres the 7-wide marker on the target, and the clamp keeps it inside: at
    // the maximum of a 200-wide bar it starts at 193, not 196.5. The inner max keeps the clamp's
    // bounds in order on a bar narrower than the marker.
    if (model.target)
        geometry.targetX = std::clamp(position(*model.target) - 3.5, 0.0, std::max(w - 7, 0.0));
    if (model.peakText)
        geometry.peakX = std::clamp(position(model.peak) - 1, 0.0, std::max(w - 2, 0.0));
    return geometry;
}

FanCardModel makeFanCard(const Fan& fan, const FanCardInput& input)
{
    FanCardModel model;
    model.fanID = fan.id;
    model.name = fan.name;
    model.speedText = groupedWholeNumber(fan.currentRPM, input.groupSeparator);
    const double fraction = fanSpeedFraction(fan);
    model.percentText = roundedPercent(fraction);
    model.gaugeFraction = fraction;
    model.active = !input.mode.isAuto();
    model.spinRPM = std::isfinite(fan.currentRPM) ? fan.currentRPM : 0;
    // A NaN speed fails the comparison and reads as stopped. The percentage is truncated here but
    // rounded in percentText: 0.666 gives 66 and 67.
    model.gaugeHelp = fan.currentRPM >= 1
                          ? fan.name + ": " + std::to_string(static_cast<int>(std::trunc(fraction * 100))) + "% of maximum"
                          : fan.name + ": stopped";
    model.controlHelp = "Configure control mode for " + fan.name;
    const Badge badge = badgeOf(input.mode);
    model.badgeText = badge.text;
    model.badgeTint = badge.tint;
    model.statusLine = fanStatusLine(fan, input);
    if (const auto* constant = input.mode.as<FanMode::Constant>())
        model.sliderRPM = constant->rpm;
    model.sparklineTint = model.active ? Tint::accent : Tint::secondary;
    model.rangeBar = makeRPMRangeBar(fan, input.target, input.peak);
    // The forced flag comes from the reading and the mode from the controller; the warning marks
    // their disagreement.
    model.showsForcedWarning = fan.isForced && input.mode.isAuto();
    return model;
}

FanCardInput fanCardInput(FanController& controller, FanId fan, std::string groupSeparator)
{
    FanCardInput input;
    input.groupSeparator = std::move(groupSeparator);
    const auto& modes = controller.modes();
    // A fan without an entry keeps the default mode.
    if (const auto mode = modes.find(fan); mode != modes.end())
        input.mode = mode->second;
    for (const Fan& live : controller.liveFans()) {
        if (live.id == fan)
            input.fan = live;
    }
    // The mode is already filled in at this point; the other fields keep their defaults, and the
    // calls below can dereference the fan.
    if (!input.fan)
        return input;
    input.target = controller.desiredRPM(*input.fan);
    input.peak = controller.peakValue("fan." + std::to_string(fan));
    input.handOff = controller.handOffStatus(fan);
    input.gpuPowerGated = controller.liveGPUPowerGated();
    // The unit shows only in a ramp's or curve's sensor line: other cards ignore its changes.
    if (const std::string* sensorID = sensorIDOf(input.mode)) {
        input.sensor = controller.sensor(*sensorID);
        input.unit = controller.unit();
    }
    // Read for profiles only, so in other modes these fields stay empty and cannot make two inputs
    // differ.
    if (input.mode.as<FanMode::Profile>()) {
        input.profileWinningInput = controller.profileWinningInput(fan);
        input.profileDemand = controller.profileDemand(fan);
    }
    return input;
}

} // namespace tavelin
