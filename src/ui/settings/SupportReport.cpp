/*
 * Produces the texts and small display models for the support and helper settings: the report,
 * result messages, a file name and the helper's status. The functions keep no state and, apart
 * from kernelMachine() asking the system, work from their arguments. withBundleVersions() fills
 * the version fields that makeSupportReport() prints. The helper's state is worded twice: briefly
 * for the report by supportHelperWord(), and for the pane by helperStatusLabel(), which
 * helperPaneModel() builds on.
 */
#include "ui/settings/SupportReport.h"

#include <sys/utsname.h>

#include <variant>

namespace tavelin {

namespace {

// Joins several lambdas into one callable that picks its case by argument type, as std::visit
// needs. The visits below have no catch-all, so a new helper state without a case of its own fails
// to compile.
template <class... Cases> struct Overloaded : Cases...
{
    using Cases::operator()...;
};

// A value of another type counts as absent: a version stored as the number 12 gives nullopt, not
// "12".
std::optional<std::string> textValue(const json::Json& info, const char* key)
{
    if (!info.is_object())
        return std::nullopt;
    const auto found = info.find(key);
    if (found == info.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

SupportReportInputs withBundleVersions(SupportReportInputs inputs, const json::Json& bundleInfo)
{
    // Both fields are overwritten even when a key is absent, so a version already in `inputs` is
    // lost. With neither key the report reads "Version: development (unknown)".
    inputs.marketingVersion = textValue(bundleInfo, "CFBundleShortVersionString");
    inputs.buildNumber = textValue(bundleInfo, "CFBundleVersion");
    return inputs;
}

std::string reportArchitecture(std::string_view kernelMachine)
{
    // Two names for the same architecture become one; others, such as x86_64, pass through
    // unchanged.
    if (kernelMachine == "aarch64" || kernelMachine == "arm64")
        return "arm64";
    return std::string(kernelMachine);
}

std::string kernelMachine()
{
    utsname names {};
    if (uname(&names) != 0)
        return "unknown";
    // The array lives in the local struct; converting it to the returned string copies it in time.
    return names.machine;
}

std::string supportHelperWord(const HelperState& state)
{
    // The error case leaves out the error's own message, which helperStatusLabel() does display in
    // the pane.
    return std::visit(Overloaded {
                          [](const HelperStateChecking&) { return std::string("checking"); },
                          [](const HelperStateNotInstalled&) { return std::string("not installed"); },
                          [](const HelperStateOutdated&) { return std::string("protocol update required"); },
                          [](const HelperStateNotRunning&) { return std::string("not responding"); },
                          [](const HelperStateConnected&) { return std::string("connected"); },
                          [](const HelperStateUnauthorized&) { return std::string("signature authorization required"); },
                          [](const HelperStateError&) { return std::string("installation error (details omitted)"); },
                      },
                      state);
}

std::string makeSupportReport(const SupportReportInputs& inputs)
{
    std::string report;
    // Ends each line with a newline, the last included, so text added after the closing prompt
    // starts on a line of its own.
    const auto line = [&report](const std::string& text) {
        report += text;
        report += '\n';
    };
    line("Tavelin support report (review before sharing)");
    line("Version: " + inputs.marketingVersion.value_or("development") + " (" + inputs.buildNumber.value_or("unknown") +
         ")");
    line("macOS: " + inputs.osVersion);
    line("Architecture: " + inputs.architecture);
    line("Model: " + (inputs.machineName.empty() ? unknownModel : inputs.machineName));
    line("Helper state: " + supportHelperWord(inputs.helperState));
    line("");
    line("This report leaves out customer e-mail, serial number, sensor readings, history and payment data.");
    line("Describe the issue and the steps that trigger it below:");
    return report;
}

std::string hardwareReportFileName(std::string_view model)
{
    // A slash would be read as a path separator, so the model "A/B" gives
    // "Tavelin-hardware-A-B.json".
    std::string safe(model.empty() ? unknownModel : model);
    for (char& c : safe)
        if (c == '/')
            c = '-';
    return "Tavelin-hardware-" + safe + ".json";
}

std::string importConfirmation(int presets)
{
    // Only 1 takes the singular; 0 gives "(0 custom presets)".
    return "Imported configuration (" + std::to_string(presets) + " custom preset" + (presets == 1 ? "" : "s") + ").";
}

ResetOutcome resetOutcome(const Expected<void, FanController::AutomaticError>& result)
{
    // Each outcome sets one of the two texts, the first for success and the second for failure.
    // Success must be ruled out before error() is read.
    if (result.has_value())
        return {"Settings reset to factory defaults.", std::nullopt};
    if (result.error() == FanController::AutomaticError::helperUnavailable)
        return {std::nullopt, "Helper isn't connected, so Tavelin couldn't confirm Automatic fan mode. Nothing was "
                              "reset; reconnect the helper and try again."};
    return {std::nullopt, "Could not confirm Automatic fan mode with the helper. Tavelin will keep retrying Automatic; "
                          "your presets, rules, and history were not cleared."};
}

HelperStatusLabel helperStatusLabel(const HelperState& state)
{
    // The symbol is empty while checking and for an error, whose message becomes the whole label.
    return std::visit(
        Overloaded {
            [](const HelperStateChecking&) { return HelperStatusLabel {"Checking…", "", Tint::secondary}; },
            [](const HelperStateNotInstalled&) {
                return HelperStatusLabel {"Not installed", "xmark.circle", Tint::secondary};
            },
            [](const HelperStateOutdated&) {
                return HelperStatusLabel {"Out of date", "exclamationmark.triangle", Tint::orange};
            },
            [](const HelperStateNotRunning&) {
                return HelperStatusLabel {"Not responding", "exclamationmark.triangle", Tint::orange};
            },
            [](const HelperStateConnected&) {
                return HelperStatusLabel {"Installed and running", "checkmark.circle.fill", Tint::green};
            },
            [](const HelperStateUnauthorized& refused) {
                // This cause gets its own advice; other refusals are put down to a helper
                // installed for another build.
                if (refused.cause == HelperRefusal::programUnreadable)
                    return HelperStatusLabel {"Can't read this app — install the helper",
                                              "lock.trianglebadge.exclamationmark", Tint::orange};
                return HelperStatusLabel {"Installed for another build — reinstall",
                                          "lock.trianglebadge.exclamationmark", Tint::orange};
            },
            [](const HelperStateError& error) { return HelperStatusLabel {error.message, "", Tint::red}; },
        },
        state);
}

HelperPaneModel helperPaneModel(const HelperState& state, bool isInstalled, bool allowsHelperTransport)
{
    HelperPaneModel model;
    model.status = helperStatusLabel(state);
    // Follows isInstalled, not the state, so an installed helper that isn't responding still
    // offers reinstalling and uninstalling.
    model.installTitle = isInstalled ? "Reinstall Helper…" : "Install Helper…";
    model.showUninstall = isInstalled;
    // The buttons and the note are opposites, so disabled buttons come with the note that explains
    // them.
    model.buttonsEnabled = allowsHelperTransport;
    model.showPreviewNote = !allowsHelperTransport;
    return model;
}

} // namespace tavelin
