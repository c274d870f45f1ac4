#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// What the launch sequence reads of the process environment. Qt-free, so the parsing is tested
// without an application.
struct LaunchOptions
{
    // CVN_SNAPSHOT: the folder window pictures go to; set (even empty) turns picture mode on.
    std::optional<std::string> snapshotFolder;
    std::chrono::milliseconds snapshotDelay {4000};
    // TAVELIN_QA_METRICS: the read-only diagnostics file, in the channels that keep away from the
    // helper; absent or empty starts no recorder.
    std::optional<std::string> qaMetricsPath;

    // Reads through `lookup` (getenv in the live program) so tests pass their own environment.
    using Lookup = std::optional<std::string> (*)(const char* name);
    static LaunchOptions fromEnvironment(Lookup lookup);
};

// CVN_SNAPSHOT_DELAY in seconds: the whole value must be a decimal number (no blank before it,
// nothing after it), else 4 s. A negative delay is due at once; one that is not finite counts as
// unreadable; a huge one is capped at what a timer can hold.
std::chrono::milliseconds parseSnapshotDelay(const std::optional<std::string_view>& text);

std::optional<std::string> processEnvironment(const char* name);

} // namespace tavelin
