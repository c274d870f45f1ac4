#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// Writes a crash report "<process>-<UTC time>.ips" when the process dies of a fatal signal
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS): a header line and a body object in
// the form the crash-report reader parses (exception, termination, the crashed thread's frames,
// the loaded images). Everything the handler needs is prepared by install(); the handler itself
// makes only async-signal-safe calls into fixed buffers, then lets the signal's default action
// end the process. A report appears under its final name only once complete.
namespace CrashHandler {

struct Options
{
    std::string process; // "Corvane" or "CorvaneHelper"
    std::filesystem::path folder;
    std::optional<std::string> bundleID;
    std::string appVersion = "unknown";
    std::string appBuild = "unknown";
    std::string osVersion = "unknown";
    std::optional<std::string> model;
    // The helper's reports live in a root-owned folder that the user's application must read:
    // readable by all (folder 0755, files 0644) instead of private (0700, 0600).
    bool readableByAll = false;
};

// Creates the folder when missing and installs the handler on the calling thread's alternate
// stack. One installation per process: later calls change nothing and return false, as does a
// folder that cannot be made (the process then runs without reports).
bool install(const Options& options);

// The folder the application writes into: $XDG_STATE_HOME (when absolute), else
// "<home>/.local/state", then "com.pellam.corvane/DiagnosticReports"; none without either.
std::optional<std::filesystem::path> userReportFolder(const std::string& home,
                                                      const std::optional<std::string>& xdgStateHome);
// The helper's: "/var/lib/com.pellam.corvane.helper/DiagnosticReports".
std::filesystem::path helperReportFolder();

// The one call each program's main makes: "Corvane" (its folder from the environment) or
// "CorvaneHelper", with versions from the bundle's Info.json and the system's name and model.
// TAVELIN_DIAGNOSTIC_REPORTS names another folder, so tests never write into installed ones.
bool installForProcess(std::string_view process);
inline constexpr const char* folderVariable = "TAVELIN_DIAGNOSTIC_REPORTS";

} // namespace CrashHandler

} // namespace tavelin
