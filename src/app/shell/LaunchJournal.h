#pragma once

#include "platform/settings/PreferencesStore.h"

#include <string>
#include <variant>

namespace tavelin {

// How each run learns the way the previous one ended, kept under "session.*" keys of the settings
// store it is given. A run that ends before its steady mark counts as a start-up crash; the
// second such run in a row starts in safe mode. Holds nothing but the store (which must outlive
// it), so copies are interchangeable. Main queue only; no errors: whatever the store cannot hold
// reads as a first launch, and a store that is failing to save makes every launch a first launch.
class LaunchJournal
{
public:
    struct FirstLaunch // no run recorded in this store
    {
        bool operator==(const FirstLaunch&) const = default;
    };
    struct Clean // the previous run quit cleanly
    {
        bool operator==(const Clean&) const = default;
    };
    struct Crashed // the previous run ended without a clean quit
    {
        bool duringStartup = false; // before its steady mark
        bool operator==(const Crashed&) const = default;
    };
    using Previous = std::variant<FirstLaunch, Clean, Crashed>;

    struct BeginResult
    {
        Previous previous;
        bool safeMode = false;
        bool operator==(const BeginResult&) const = default;
    };

    static constexpr const char* runningKey = "session.running";
    static constexpr const char* steadyKey = "session.steady";
    static constexpr const char* startupCrashesKey = "session.startupCrashes";

    explicit LaunchJournal(PreferencesStore& defaults);

    // Once per run, at its start: reads the previous run's record and writes this run's.
    BeginResult begin() const;
    // The run came through start-up: an end without a clean quit is no longer a start-up crash.
    void markSteady() const;
    // The very last step of a clean quit.
    void markCleanExit() const;

    // The case name for the launch log line: "firstLaunch", "clean", "crashed(duringStartup: true)".
    static std::string describe(const Previous& previous);

private:
    PreferencesStore* m_defaults;
};

} // namespace tavelin
