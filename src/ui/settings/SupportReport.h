#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/control/FanController.h"
#include "app/model/HelperState.h"
#include "platform/json/JsonCodec.h"
#include "ui/style/Tint.h"

namespace tavelin {

// What the support report says, gathered before it is written so the text is a pure function.
struct SupportReportInputs
{
    std::optional<std::string> marketingVersion; // "CFBundleShortVersionString" when it is text
    std::optional<std::string> buildNumber;      // "CFBundleVersion" when it is text
    std::string osVersion;                       // the system's own version string, verbatim
    std::string architecture;                    // "arm64" on 64-bit ARM, else the kernel's name
    std::string machineName;                     // product name, or the model; empty: unknownModel
    HelperState helperState = HelperStateChecking {};
};

// The two version keys of a bundle information dictionary, when they hold text.
SupportReportInputs withBundleVersions(SupportReportInputs inputs, const json::Json& bundleInfo);
// The kernel's machine name as the report states it: "arm64" for either ARM spelling.
std::string reportArchitecture(std::string_view kernelMachine);
// The kernel's machine name of this system (uname), e.g. "x86_64" or "aarch64".
std::string kernelMachine();

// The plain-text report the user reviews before sharing: nine lines, each ending in a line feed,
// carrying versions, the machine and the helper's state, never readings, history or personal data
// (an installation error's own message included).
std::string makeSupportReport(const SupportReportInputs& inputs);
std::string supportHelperWord(const HelperState& state);

// What the report and the hardware report's file name say for a machine that names no model.
inline constexpr const char* unknownModel = "Unknown";

// Suggested file names of the support pane's saved files.
inline constexpr std::string_view supportReportFileName = "Tavelin-support.txt";
inline constexpr std::string_view configFileName = "Tavelin-config.json";
// "Tavelin-hardware-<model>.json", unknownModel for an empty model; a "/" in the model (outside
// text) would name a folder, so it becomes "-".
std::string hardwareReportFileName(std::string_view model);

// "Imported configuration (1 custom preset)." / "(n custom presets).".
std::string importConfirmation(int presets);
// What the pane says when a factory reset ends: a confirmation, or one of the two failure texts
// for lastError.
struct ResetOutcome
{
    std::optional<std::string> confirmation;
    std::optional<std::string> error;
    bool operator==(const ResetOutcome&) const = default;
};
ResetOutcome resetOutcome(const Expected<void, FanController::AutomaticError>& result);

// The Helper pane's status row for a helper state.
struct HelperStatusLabel
{
    std::string text;
    std::string symbol; // empty: text only
    Tint tint = Tint::secondary;
    bool operator==(const HelperStatusLabel&) const = default;
};
HelperStatusLabel helperStatusLabel(const HelperState& state);

struct HelperPaneModel
{
    HelperStatusLabel status;
    std::string installTitle; // "Install Helper…" or "Reinstall Helper…"
    bool showUninstall = false;
    bool buttonsEnabled = true;
    bool showPreviewNote = false;
    bool operator==(const HelperPaneModel&) const = default;
};
HelperPaneModel helperPaneModel(const HelperState& state, bool isInstalled, bool allowsHelperTransport);

} // namespace tavelin
