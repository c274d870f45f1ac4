#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/settings/PreferencesStore.h"

namespace tavelin {

// How each run learns the way the previous one ended, kept under "session.*" keys of the settings
// store it is given. A run that ends before its steady mark counts as a start-up crash; the
// second such run in a row starts in safe mode.
//
// The settings file is replaced whole at every save, which a full disk refuses: a clean quit on a
// full disk would then read as a crash at the next launch. So the same marks also go to a record
// file of fixed size beside the settings, overwritten in place (its space taken at the first
// launch), which a full disk cannot refuse. The record says whether the settings store kept the
// same marks: when it did and the settings now hold others (a run of an earlier version, which
// knows only the keys, wrote them), the keys win; otherwise the record does. Without a record
// (none given, or none written yet, as after an update) the keys are read alone.
//
// Holds nothing but the store (which must outlive it) and the record's location, so copies are
// interchangeable. Main queue only; no errors: whatever is not stored reads as a first launch,
// and a launch whose marks neither the settings nor the record could keep is a first launch.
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

    static constexpr std::size_t recordBytes = 256;

    explicit LaunchJournal(PreferencesStore& defaults, std::optional<std::filesystem::path> recordFile = std::nullopt);

    // The record beside a settings file: "<folder>/<domain>.launch" for "<folder>/<domain>.json".
    static std::filesystem::path recordFileFor(const std::filesystem::path& settingsFile);

    // Once per run, at its start: reads the previous run's record and writes this run's.
    BeginResult begin() const;
    // The run came through start-up: an end without a clean quit is no longer a start-up crash.
    void markSteady() const;
    // The very last step of a clean quit.
    void markCleanExit() const;

    // The case name for the launch log line: "firstLaunch", "clean", "crashed(duringStartup: true)".
    static std::string describe(const Previous& previous);

private:
    struct Marks
    {
        std::optional<bool> running; // none: not a boolean, so no run recorded
        bool steady = false;
        std::int64_t startupCrashes = 0;
        bool operator==(const Marks&) const = default;
    };

    struct Record
    {
        Marks marks;
        bool settingsKept = false; // the settings store saved the same marks
    };
    static std::string encodeRecord(const Marks& marks, bool settingsKept);
    // None unless the text is a whole record: damaged, torn by a power loss, another format.
    static std::optional<Record> decodeRecord(std::string_view text);

    Marks marksInSettings() const;
    // Writes the record of `marks` after the settings' keys were set; true when either kept them.
    bool saveRecord(const Marks& marks) const;

    PreferencesStore* m_defaults;
    std::optional<std::filesystem::path> m_recordFile;
};

} // namespace tavelin
