#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/JsonFwd.h"
#include "platform/settings/PreferencesStore.h"
#include "platform/url/Url.h"

namespace tavelin {

// What this build was made for: its channel and a few addresses and identifiers, read from the
// bundle's information dictionary (Info.json beside the executable) rather than compiled in, and
// the rules other parts derive from the channel. Built once per run (current()); tests build one
// from a dictionary. Every address goes through httpsURL(), so only plain https addresses with a
// host survive. Immutable, so any thread may read it.
struct AppConfiguration
{
    enum class Channel
    {
        development,
        test,
        local,
        beta,
        production,
    };

    // Keys of the information dictionary.
    static constexpr std::string_view channelKey = "TavelinChannel";
    static constexpr std::string_view supportURLKey = "TavelinSupportURL";
    static constexpr std::string_view teamIDKey = "TavelinTeamIdentifier";
    static constexpr std::string_view feedURLKey = "TavelinUpdateFeedURL";
    static constexpr std::string_view updatePublicKeyKey = "TavelinUpdatePublicKey";
    static constexpr std::string_view crashReportServiceURLKey = "TavelinCrashReportServiceURL";
    static constexpr std::string_view crashReportProductIDKey = "TavelinCrashReportProductID";
    static constexpr std::string_view bundleIdentifierKey = "CFBundleIdentifier";
    static constexpr std::string_view productGroupKey = "TavelinProductGroup";

    // Missing, non-text or unknown (the match is exact and case-sensitive) reads as development.
    Channel channel = Channel::development;
    std::optional<Url> supportURL;
    std::optional<Url> feedURL;
    // Any text, the empty one included; not checked here (the update controller checks it).
    std::optional<std::string> updatePublicKey;
    // Any text, the empty one included.
    std::optional<std::string> teamID;
    std::optional<Url> crashReportServiceURL;
    // Non-empty text only.
    std::optional<std::string> crashReportProductID;
    // The running bundle's own identifier; non-empty text only.
    std::optional<std::string> bundleIdentifier;
    // The group the install step made the application setgid to: a group name (lower-case
    // letters, digits, "_" and "-", not starting with a digit or "-") or a decimal number; anything
    // else reads as none, and the helper installer then names the default group.
    std::optional<std::string> productGroup;

    AppConfiguration() = default;
    // From an information dictionary; anything but a JSON object counts as an empty one.
    explicit AppConfiguration(const json::Json& info);

    // Read from the Info.json beside the running executable on first use (an empty dictionary
    // when there is none), the same for the rest of the run.
    static const AppConfiguration& current();

    // The value as an address when it is text that parses as a URL with the scheme exactly
    // "https", a host, and no user name, password or fragment (path, port and query are fine);
    // otherwise none. A null value (a missing key) is none.
    static std::optional<Url> httpsURL(const json::Json& value);

    // Helper use and launch at login exist only in the local, beta and production channels.
    bool allowsHelperTransport() const;
    bool allowsLoginRegistration() const;

    // The settings store for this channel: the standard settings (the bundle's own domain) in
    // local and production; the suite "com.pellam.corvane.<channel>" in development, test and
    // beta, unless that is the bundle's own identifier, which means the standard settings. When
    // the store cannot be opened (no home folder, unusable file), a new empty memory store, so
    // the run goes on and no setting outlives it. File stores are shared per file, so every read
    // of the same channel hands out the same store.
    std::shared_ptr<PreferencesStore> defaults() const;
    // The same with the settings folder given (tests); none behaves like a missing home folder.
    std::shared_ptr<PreferencesStore> defaults(const std::optional<std::filesystem::path>& folder) const;
    // The standard settings (the bundle's own domain) whatever the channel: where the views keep
    // their own preferences (the sensors pane's category). A memory store when it cannot be opened.
    std::shared_ptr<PreferencesStore> standardDefaults() const;
    std::shared_ptr<PreferencesStore> standardDefaults(const std::optional<std::filesystem::path>& folder) const;

    bool operator==(const AppConfiguration&) const = default;
};

TAVELIN_JSON_RAW_ENUM_AS(AppConfigurationChannel,
                         AppConfiguration::Channel,
                         {AppConfiguration::Channel::development, "development"},
                         {AppConfiguration::Channel::test, "test"},
                         {AppConfiguration::Channel::local, "local"},
                         {AppConfiguration::Channel::beta, "beta"},
                         {AppConfiguration::Channel::production, "production"})

} // namespace tavelin
