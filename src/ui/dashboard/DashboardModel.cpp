/*
 * Turns controller state into the plain values the dashboard draws, in two steps. The ...Input
 * functions copy what a section needs out of the controller, and the make... functions derive
 * texts and flags from that copy alone. Since the second step never touches the controller, equal
 * inputs give equal models, which is what lets an unchanged reading be skipped.
 */
#include "ui/dashboard/DashboardModel.h"

#include "app/control/FanController.h"

#include <cmath>

namespace tavelin {

namespace {

std::string bucketName(PowerSourceRules::Bucket bucket)
{
    switch (bucket) {
    case PowerSourceRules::Bucket::ac:
        return "Power Adapter";
    case PowerSourceRules::Bucket::battery:
        return "Battery";
    case PowerSourceRules::Bucket::lowBattery:
        return "Low Battery";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a bucket is added.
    return "";
}

// Writes the subtitle for whichever source the variant holds; a new alternative needs its own
// overload or std::visit will not compile. With preset "Quiet" and rule "Nights", a waiting
// schedule reads "Quiet · Schedule (waiting): Nights". `name` is a reference, so the object must
// not outlive the string it was built from.
struct SubtitleOf
{
    const std::string& name;
    bool waiting;

    std::string operator()(const ActivationSource::PowerSource& source) const
    {
        return name + " · " + bucketName(source.bucket) + (waiting ? " (waiting)" : "");
    }
    std::string operator()(const ActivationSource::WeeklySchedule& source) const
    {
        return name + (waiting ? " · Schedule (waiting): " : " · Schedule: ") + source.ruleName;
    }
    std::string operator()(const ActivationSource::AppTrigger& source) const
    {
        return name + (waiting ? " · App (waiting): " : " · App: ") + source.ruleName;
    }
    // A manual default shows the bare name, even while waiting.
    std::string operator()(const ActivationSource::ManualDefault&) const { return name; }
    std::string operator()(const ActivationSource::TemporaryOverrideCase&) const
    {
        return name + (waiting ? " (temporary, waiting)" : " (temporary)");
    }
};

} // namespace

namespace {

// Beyond ±1e15 an integer text would be meaningless; such a reading is a failed read.
std::string wholeNumber(double value)
{
    // Must come before the cast: converting NaN, infinity or a value beyond the range of long long
    // is undefined behaviour.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return "—";
    // Truncates toward zero, so 1234.9 gives "1234".
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

} // namespace

std::string wholeRpmText(double rpm)
{
    const std::string number = wholeNumber(rpm);
    // The dash stands alone, without a unit.
    return number == "—" ? number : number + " rpm";
}

std::string fansSubtitle(const FansSectionInput& input)
{
    // The guard outranks the activation source, pending or not.
    if (input.thermalGuardActive)
        return "Thermal guard → macOS Automatic";
    const ActivationSource& source =
        input.pendingActivationSource ? *input.pendingActivationSource : input.activationSource;
    // Waiting means that a source is pending or that the hardware is not ready. Ready hardware
    // with a pending source still waits, and so does a current source on hardware that is not
    // ready.
    const bool waiting = !(input.isHardwareControlReady && !input.pendingActivationSource);
    return std::visit(SubtitleOf {input.activePresetName, waiting}, source.value);
}

ThermalPillModel thermalStatusPill(ThermalState state)
{
    const Tint tint = thermalStateTint(state);
    return {"Thermal pressure: " + std::string(thermalStateName(state)), tint, state == ThermalState::nominal ? 0.10 : 0.16};
}

QuickModePickerModel quickModePicker(std::optional<QuickMode> quickMode, bool hasLiveFans, bool helperConnected)
{
    // An absent mode counts as mixed only when there are fans; without fans it just means there is
    // nothing to select. A lost helper disables the picker but keeps the selection visible.
    return {quickMode, !quickMode && hasLiveFans, helperConnected && hasLiveFans};
}

FansSectionModel makeFansSection(const FansSectionInput& input)
{
    FansSectionModel model;
    const bool hasFans = !input.fanIDs.empty();
    model.fansSubtitle = fansSubtitle(input);
    model.quickModePicker = quickModePicker(input.quickMode, hasFans, input.helperConnected);
    model.showsSafeModeNotice = input.safeMode;
    if (input.thermalGuardActive)
        model.thermalGuardNotice = thermalGuardNotice(input.thermalState, input.thermalGuardConfirmed);
    model.showsNoFansPlaceholder = !hasFans;
    // Without fans the placeholder is shown instead, so the two never appear together.
    if (hasFans && std::holds_alternative<FanControlSupport::Unsupported>(input.controlSupport.value))
        model.unsupportedExplanation = input.controlSupport.explanation();
    model.fanIDs = input.fanIDs;
    return model;
}

FansSectionInput fansSectionInput(const FanController& controller)
{
    FansSectionInput input;
    input.thermalGuardActive = controller.thermalGuardActive();
    input.thermalGuardConfirmed = controller.thermalGuardConfirmed();
    input.activationSource = controller.activationSource();
    input.pendingActivationSource = controller.pendingActivationSource();
    input.isHardwareControlReady = controller.isHardwareControlReady();
    input.activePresetName = controller.activePresetName();
    input.safeMode = controller.safeMode();
    // The order of the live fans is kept, and the pane's cards follow it.
    for (const Fan& fan : controller.liveFans())
        input.fanIDs.push_back(fan.id);
    input.controlSupport = controller.controlSupport();
    // The pressure matters here only for the guard's notice: a change without the guard is the
    // system header's alone.
    const ThermalState thermalState = controller.liveStats().thermalState;
    input.thermalState = input.thermalGuardActive ? thermalState : ThermalState::nominal;
    input.quickMode = controller.quickMode();
    // Every other helper state counts as not connected, which disables the quick-mode picker.
    input.helperConnected = std::holds_alternative<HelperStateConnected>(controller.helperState());
    return input;
}

SystemHeaderModel makeSystemHeader(const SystemHeaderInput& input)
{
    // Filled by position: the flag comes first here, while SystemHeaderInput below begins with the
    // thermal state. Reordering the fields of either struct means changing its initializer too.
    return {input.isLowPowerMode, thermalStatusPill(input.thermalState)};
}

SystemHeaderInput systemHeaderInput(const FanController& controller)
{
    const SystemSnapshot& stats = controller.liveStats();
    return {stats.thermalState, stats.isLowPowerMode};
}

TopProcessesInput topProcessesInput(const FanController& controller)
{
    return {controller.liveTopProcesses()};
}

} // namespace tavelin
