#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Clock.h"

namespace tavelin {

// One crash report of the application or the helper: a few identifying fields and a compact JSON
// summary (exception, termination, the frames of each thread and the images they point into) in
// which home folders are masked, so it can be shown and sent without naming the user. Stateless
// readers; any thread. Nothing here fails loudly: an unusable file just drops out.
struct CrashReport
{
    std::string id; // the file name
    WallTime date;  // the file's modification time
    std::string process;
    std::string appVersion = "unknown";
    std::string appBuild = "unknown";
    std::string osVersion = "unknown";
    std::string model = "unknown";
    std::string summary;

    bool operator==(const CrashReport&) const = default;

    // The executables whose reports are read, in this order.
    static constexpr std::array<std::string_view, 2> processes = {"Corvane", "CorvaneHelper"};
    // Files larger than this are skipped without being read: a real summary is far smaller.
    static constexpr std::size_t maxFileBytes = 4 * 1024 * 1024;
    static constexpr std::size_t maxSummaryBytes = 100000;

    // The folders the crash handlers write into (CrashHandler): the user's, then the helper's;
    // a folder named by TAVELIN_DIAGNOSTIC_REPORTS comes first.
    static std::vector<std::filesystem::path> directories();
    static std::vector<std::filesystem::path> directories(const std::string& home,
                                                          const std::optional<std::string>& xdgStateHome);

    // At most `limit` reports of this system modified strictly after `since`, newest first; equal
    // dates keep folder order, then listing order.
    static std::vector<CrashReport> find(WallTime since,
                                         const std::vector<std::filesystem::path>& folders,
                                         const std::optional<std::string>& bundleID,
                                         const std::string& home,
                                         std::size_t limit);

    // The report in `text` (a header line, then the body object), or none when it is not a
    // usable report of this system or its masked summary is over maxSummaryBytes.
    static std::optional<CrashReport> parse(std::string_view text,
                                            const std::string& id,
                                            WallTime date,
                                            const std::optional<std::string>& bundleID,
                                            const std::string& home);

    // Bytes up to and including the brace that closes the first JSON object; none when no
    // object closes. Braces inside strings, escaped quotes included, do not count.
    static std::optional<std::size_t> objectEnd(std::string_view bytes);

    // Replaces the home folder with "~" and every other user's folder under "/Users/" or
    // "/home/" with ".../USER", in plain and in JSON-escaped ("\/") form. The home folder is
    // replaced only where its last name ends, so "/home/bob" leaves "/home/bobby" to the
    // other-user rule.
    static std::string maskPaths(std::string text, const std::string& home);
};

} // namespace tavelin
