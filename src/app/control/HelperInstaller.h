#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/control/HelperTransport.h"
#include "core/Expected.h"
#include "core/TavelinIdentity.h"
#include "platform/install/PrivilegedRunner.h"
#include "platform/install/ServiceInstall.h"

namespace tavelin {

struct AppConfiguration;
class HardwarePolling;

// Installs, updates and removes the helper as a systemd service. Every check that can refuse runs
// before the one privileged step, so a refusal never leaves a half-installed helper: the carried
// helper's identity, the old helper's confirmation (or the SMC's) that every fan is automatic,
// and this application's own identity, which becomes the requirement the helper trusts. Blocks
// the calling thread for the whole operation, approval dialog included.
class HelperInstaller
{
public:
    struct Options
    {
        bool enabled = false;
        std::string label;
        ServiceInstall::Paths paths;
        // The helper carried beside the application; none when it is missing.
        std::optional<std::filesystem::path> embeddedHelper;
        // This application's executable, whose identity the helper will require of its clients.
        std::filesystem::path ownExecutable;
        bool localChannel = false;
        bool betaChannel = false;
        std::optional<std::string> teamID;
        std::optional<std::string> bundleIdentifier;
        // The group the installed application runs setgid to, by name or number, which the
        // helper's requirement names.
        std::string productGroup = std::string(TavelinIdentity::productGroup);
        // Where the per-install folder is made (the user's temporary folder).
        std::filesystem::path temporaryFolder;
        std::shared_ptr<PrivilegedRunner> runner;
        // Asks the SMC whether every fan is on automatic control, where no other SMC read can run
        // at the same time (the poller's queue); the answer may come on any thread but the caller's.
        std::function<void(std::function<void(bool)> answer)> smcShowsAutomatic;
        // How long the gate waits for that answer; no answer in time counts as "not automatic".
        std::chrono::milliseconds smcCheckTimeout {10000};

        // The installed paths, the helper beside this executable, pkexec, and the SMC read on the
        // queue of `poller`, which must outlive the installer.
        static Options live(const AppConfiguration& configuration, bool enabled, HardwarePolling& poller);
    };

    static constexpr std::string_view missingBinaryText = "The helper binary is missing from the app bundle.";
    static constexpr std::string_view unsignedText = "This copy of the app isn't code-signed, so the helper can't verify it.";
    static constexpr std::string_view isolatedBuildText = "Helper access is disabled in this isolated development/test build.";
    static constexpr std::string_view migrationText =
        "Automatic control could not be confirmed. Return to Automatic with the previous authorized app before changing "
        "the helper, then retry. Your helper has not been removed.";

    explicit HelperInstaller(Options options);

    // `transport` is the client's own connection: asked "AUTOALL" and disconnected.
    [[nodiscard]] Expected<void, std::string> install(HelperTransport& transport) const;
    [[nodiscard]] Expected<void, std::string> uninstall(HelperTransport& transport) const;

    // The requirement the carried helper must meet, after checking its identity against it.
    [[nodiscard]] Expected<std::string, std::string> verifyEmbeddedHelper(const std::filesystem::path& helper) const;
    // The client requirement written into the unit: this application's identifier and identity.
    [[nodiscard]] Expected<std::string, std::string> designatedRequirement() const;

private:
    struct VerifiedHelper
    {
        std::string requirement;
        std::string sha256;
    };
    [[nodiscard]] Expected<VerifiedHelper, std::string> verifiedHelper(const std::filesystem::path& helper) const;
    [[nodiscard]] Expected<void, std::string> confirmAutomaticForMigration(HelperTransport& transport) const;
    // Waits for the SMC's answer, bounded; false on every doubt.
    bool smcShowsAutomatic() const;

    Options m_options;
};

} // namespace tavelin
