/*
 * Pins the exact wording of the support and helper settings: the text report, the confirmation and
 * error sentences, a file name, and the helper's status and buttons. For a report, the inputs are
 * filled in first, withBundleVersions() then adds the versions from a JSON dictionary, and
 * makeSupportReport() turns the result into text. Plain values go in and return values are
 * compared, so the tests need neither a window nor a controller.
 */
#include "ui/settings/SupportReport.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(SupportReportTest, GoldenReport)
{
    SupportReportInputs inputs;
    inputs.osVersion = "Ubuntu 24.04.1 LTS";
    // The processor name is normalised for the report: aarch64 becomes arm64, while x86_64 in the
    // next test stays as it is.
    inputs.architecture = reportArchitecture("aarch64");
    inputs.machineName = "MacBook Pro (14-inch, 2023)";
    inputs.helperState = HelperStateConnected {};
    // The versions arrive through the return value, so it has to be assigned back. The fields set
    // above are kept.
    inputs = withBundleVersions(inputs, json::Json {{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "34"}});
    // The text is compared as a whole, including the blank line and the last newline, so a moved,
    // added or reworded line fails here.
    EXPECT_EQ(makeSupportReport(inputs), "Tavelin support report (review before sharing)\n"
                                         "Version: 1.2 (34)\n"
                                         "macOS: Ubuntu 24.04.1 LTS\n"
                                         "Architecture: arm64\n"
                                         "Model: MacBook Pro (14-inch, 2023)\n"
                                         "Helper state: connected\n"
                                         "\n"
                                         "This report leaves out customer e-mail, serial number, sensor readings, "
                                         "history and payment data.\n"
                                         "Describe the issue and the steps that trigger it below:\n");
}

TEST(SupportReportTest, MissingVersionsAndHelperErrorsStayGeneric)
{
    SupportReportInputs inputs;
    inputs.architecture = reportArchitecture("x86_64");
    // The error text contains a path. The report may name only the kind of state, so no part of
    // this text may turn up in it.
    inputs.helperState = HelperStateError {"/Library/secret path failed"};
    // One version is a number instead of a string and the other is absent. The number isn't
    // converted; the line reads "development (unknown)" as if neither had been given.
    inputs = withBundleVersions(inputs, json::Json {{"CFBundleShortVersionString", 12}});
    const std::string report = makeSupportReport(inputs);
    // The newlines on both sides are part of the search, so it matches a complete line and not a
    // piece of a longer one.
    EXPECT_NE(report.find("\nVersion: development (unknown)\n"), std::string::npos);
    EXPECT_NE(report.find("\nArchitecture: x86_64\n"), std::string::npos);
    EXPECT_NE(report.find("\nHelper state: installation error (details omitted)\n"), std::string::npos);
    EXPECT_NE(report.find("\nModel: Unknown\n"), std::string::npos) << "a machine that names no model";
    EXPECT_EQ(report.find("secret"), std::string::npos);
    // With only the build number present, the marketing version stays unset and doesn't borrow the
    // other value.
    EXPECT_EQ(withBundleVersions({}, json::Json {{"CFBundleVersion", "7"}}).marketingVersion, std::nullopt);
}

TEST(SupportReportTest, PaneTexts)
{
    // Only a count of exactly 1 takes the singular, so 0 reads "presets".
    EXPECT_EQ(importConfirmation(1), "Imported configuration (1 custom preset).");
    EXPECT_EQ(importConfirmation(0), "Imported configuration (0 custom presets).");
    EXPECT_EQ(importConfirmation(2), "Imported configuration (2 custom presets).");
    EXPECT_EQ(hardwareReportFileName("Mac14,6"), "Tavelin-hardware-Mac14,6.json");
    // The model becomes part of a file name, so slashes are replaced: "../a/b" turns into "..-a-b"
    // and no longer names a directory. Dots and commas are kept.
    EXPECT_EQ(hardwareReportFileName("../a/b"), "Tavelin-hardware-..-a-b.json");
    EXPECT_EQ(hardwareReportFileName(""), "Tavelin-hardware-Unknown.json");

    using Result = Expected<void, FanController::AutomaticError>;
    // A default-built result means success and fills the confirmation. A failure fills the error
    // instead, with a text that depends on which error it was.
    EXPECT_EQ(resetOutcome(Result {}).confirmation, "Settings reset to factory defaults.");
    EXPECT_EQ(resetOutcome(makeUnexpected(FanController::AutomaticError::helperUnavailable)).error,
              "Helper isn't connected, so Tavelin couldn't confirm Automatic fan mode. Nothing was reset; reconnect "
              "the helper and try again.");
    EXPECT_EQ(resetOutcome(makeUnexpected(FanController::AutomaticError::notConfirmed)).error,
              "Could not confirm Automatic fan mode with the helper. Tavelin will keep retrying Automatic; your "
              "presets, rules, and history were not cleared.");
}

TEST(HelperPaneModelTest, StatusAndButtons)
{
    struct Case
    {
        HelperState state;
        HelperStatusLabel label;
    };
    // The unauthorized state appears twice, since the reason for the refusal changes the text but
    // neither the symbol nor the tint. Markup in an error's text comes out neither stripped nor
    // escaped, so the view that shows it has to use plain text.
    const Case cases[] = {
        {HelperStateChecking {}, {"Checking…", "", Tint::secondary}},
        {HelperStateNotInstalled {}, {"Not installed", "xmark.circle", Tint::secondary}},
        {HelperStateOutdated {}, {"Out of date", "exclamationmark.triangle", Tint::orange}},
        {HelperStateNotRunning {}, {"Not responding", "exclamationmark.triangle", Tint::orange}},
        {HelperStateConnected {}, {"Installed and running", "checkmark.circle.fill", Tint::green}},
        {HelperStateUnauthorized {},
         {"Installed for another build — reinstall", "lock.trianglebadge.exclamationmark", Tint::orange}},
        {HelperStateUnauthorized {HelperRefusal::programUnreadable},
         {"Can't read this app — install the helper", "lock.trianglebadge.exclamationmark", Tint::orange}},
        {HelperStateError {"Could not <b>write</b>"}, {"Could not <b>write</b>", "", Tint::red}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helperStatusLabel(c.state), c.label) << c.label.text;

    const auto installed = helperPaneModel(HelperStateConnected {}, true, true);
    EXPECT_EQ(installed.installTitle, "Reinstall Helper…");
    EXPECT_TRUE(installed.showUninstall);
    // With both flags false the install button keeps its title but can't be pressed, and the
    // preview note is shown with it.
    const auto isolated = helperPaneModel(HelperStateNotInstalled {}, false, false);
    EXPECT_EQ(isolated.installTitle, "Install Helper…");
    EXPECT_FALSE(isolated.showUninstall);
    EXPECT_FALSE(isolated.buttonsEnabled);
    EXPECT_TRUE(isolated.showPreviewNote);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
