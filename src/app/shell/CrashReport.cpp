/*
 * Finds crash report files, reduces each to a compact JSON summary and masks home folders in it.
 * Finding lists each folder, filters by name and modification time, and only then reads and parses
 * a file. Parsing takes the header line and the body object apart, copies selected members, and
 * gathers image indexes from the kept frames so that only the images they name are listed.
 * Escaping the slashes comes before masking, and the size limit is checked last, on the masked
 * text. The code keeps no state between calls, and a file that fails a step is left out.
 */
#include "app/shell/CrashReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

#include "platform/crash/CrashHandler.h"
#include "platform/encoding/Utf8.h"
#include "platform/files/FileIO.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

using json::Json;
using json::stringMember;

// The crashed thread and the last exception backtrace keep up to this many frames, other threads
// the smaller number below, which keeps the summary within its size limit more often.
constexpr std::size_t crashedThreadFrames = 128;
constexpr std::size_t otherThreadFrames = 32;

// Gives none for text, fractions and anything else that is not stored as an integer, so 3.0 is
// refused while 3 is taken. The unsigned form is tested first because values above INT64_MAX fit
// only there and would turn negative in the cast.
std::optional<std::int64_t> integerValue(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

// An empty array passes. Callers rely on this check before they look up members in the elements.
bool isArrayOfObjects(const Json& value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_object(); });
}

// Keys the object lacks are left out rather than written as null, and values are copied whatever
// their type.
Json keptMembers(const Json& object, std::initializer_list<const char*> keys)
{
    Json kept = Json::object();
    for (const char* key : keys) {
        if (const auto found = object.find(key); found != object.end())
            kept[key] = *found;
    }
    return kept;
}

// The first `limit` frames, reduced to the members that locate them; every integer image index
// they name is collected for the image list.
Json framesFrom(const Json* frames, std::size_t limit, std::set<std::int64_t>& imageIndexes)
{
    Json kept = Json::array();
    // A missing or malformed frame list gives an empty array, so the thread still appears in the
    // summary.
    if (!frames || !isArrayOfObjects(*frames))
        return kept;
    const std::size_t count = std::min(limit, frames->size());
    for (std::size_t i = 0; i < count; ++i) {
        const Json& frame = (*frames)[i];
        // Frames beyond the limit are not visited, so images that only they use stay out of the
        // image list.
        if (const auto index = frame.find("imageIndex"); index != frame.end()) {
            if (const auto value = integerValue(*index))
                imageIndexes.insert(*value);
        }
        kept.push_back(keptMembers(frame, {"imageIndex", "imageOffset", "symbol", "symbolLocation"}));
    }
    return kept;
}

// The pointer refers into `object`, so it is valid only while that object lives unchanged. Null
// means the key is absent; a JSON null gives a pointer to that value.
const Json* member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// None when the file cannot be examined or is not a regular file, which keeps folders with a
// matching name from being read. Seconds and nanoseconds are added before the cast to the clock's
// own resolution.
std::optional<WallTime> modificationTime(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::seconds(info.st_mtim.tv_sec)
                                                                   + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// Accepts ".ips" names that start with a known process name and a dash. "CorvaneHelper-1.ips"
// fails against "Corvane", since an H follows instead of a dash, but passes against
// "CorvaneHelper". "Corvane.ips" fails both.
bool isCandidateName(std::string_view name)
{
    if (name.size() < 4 || name.substr(name.size() - 4) != ".ips")
        return false;
    return std::any_of(CrashReport::processes.begin(), CrashReport::processes.end(), [&](std::string_view process) {
        // The length comparison comes first so that the character after the process name can be
        // read within bounds.
        return name.size() > process.size() && name.substr(0, process.size()) == process
               && name[process.size()] == '-';
    });
}

// A folder that cannot be opened counts as empty. The names come in the system's order and include
// "." and "..", which the name filter drops.
std::vector<std::string> entryNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return names;
    while (const dirent* entry = ::readdir(directory))
        names.emplace_back(entry->d_name);
    ::closedir(directory);
    return names;
}

// Every "/" as "\/", the form JSON text may give it inside strings.
std::string escapedSlashes(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '/')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// With "/home/bob" to "~", "/home/bob/x" becomes "~/x" and "/home/bobby" stays. `from` must not be
// empty, or the search would never advance; maskPaths checks that.
void replaceAtNameEnds(std::string& text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    std::size_t found = 0;
    while ((found = text.find(from, found)) != std::string::npos) {
        const std::size_t end = found + from.size();
        // A folder name continues unless what follows ends it: a slash (plain or escaped), a
        // quote, white space or the end of the text.
        if (end == text.size() || std::string_view("/\\\" \t\r\n").find(text[end]) != std::string_view::npos) {
            result.append(text, position, found - position);
            result.append(to);
            // `position` marks the end of what was already copied. A match that is not replaced
            // leaves it alone, so that text is copied along with the next piece.
            position = end;
        }
        found = end;
    }
    result.append(text, position, std::string::npos);
    text = std::move(result);
}

// Every `prefix` followed by a folder name (one or more characters other than a slash, a double
// quote, a backslash and a space) becomes `prefix` + "USER".
void maskUserFolders(std::string& text, std::string_view prefix)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t found = text.find(prefix, position);
        if (found == std::string::npos)
            break;
        std::size_t nameEnd = found + prefix.size();
        while (nameEnd < text.size() && std::string_view("/\"\\ ").find(text[nameEnd]) == std::string_view::npos)
            ++nameEnd;
        result.append(text, position, found + prefix.size() - position);
        // "/home/alice/x" becomes "/home/USER/x". Where no name follows the prefix, as in
        // "/home//x", nothing is inserted.
        if (nameEnd > found + prefix.size())
            result.append("USER");
        // Continuing behind the name guarantees progress, even when the name was empty.
        position = nameEnd;
    }
    result.append(text, position, std::string::npos);
    text = std::move(result);
}

} // namespace

std::vector<std::filesystem::path> CrashReport::directories()
{
    // An unset HOME is passed on as an empty string, and an empty XDG_STATE_HOME counts as unset.
    const char* home = std::getenv("HOME");
    const char* state = std::getenv("XDG_STATE_HOME");
    auto folders = directories(home ? home : "", state && *state ? std::optional<std::string>(state) : std::nullopt);
    // Where the crash handler was told to write instead, reports are looked for there first.
    if (const char* overridden = std::getenv(CrashHandler::folderVariable); overridden && *overridden)
        folders.insert(folders.begin(), overridden);
    return folders;
}

std::vector<std::filesystem::path> CrashReport::directories(const std::string& home,
                                                            const std::optional<std::string>& xdgStateHome)
{
    std::vector<std::filesystem::path> folders;
    // The user's folder is skipped when none can be derived from the two values; the helper's
    // folder is listed regardless.
    if (auto user = CrashHandler::userReportFolder(home, xdgStateHome))
        folders.push_back(std::move(*user));
    folders.push_back(CrashHandler::helperReportFolder());
    return folders;
}

std::vector<CrashReport> CrashReport::find(WallTime since,
                                           const std::vector<std::filesystem::path>& folders,
                                           const std::optional<std::string>& bundleID,
                                           const std::string& home,
                                           std::size_t limit)
{
    std::vector<CrashReport> reports;
    for (const auto& folder : folders) {
        for (const auto& name : entryNames(folder)) {
            // Name and time are checked before the content, so old or unrelated files cost no
            // read.
            if (!isCandidateName(name))
                continue;
            const auto file = folder / name;
            const auto modified = modificationTime(file);
            if (!modified || *modified <= since)
                continue;
            auto text = readFileBounded(file, maxFileBytes);
            if (!text || !isValidUtf8(*text))
                continue;
            if (auto report = parse(*text, name, *modified, bundleID, home))
                reports.push_back(std::move(*report));
        }
    }
    // Sorting must precede the cut, because folders are not listed by date and the newest report
    // may be found last.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const CrashReport& a, const CrashReport& b) { return a.date > b.date; });
    if (reports.size() > limit)
        reports.resize(limit);
    return reports;
}

std::optional<CrashReport> CrashReport::parse(std::string_view text,
                                              const std::string& id,
                                              WallTime date,
                                              const std::optional<std::string>& bundleID,
                                              const std::string& home)
{
    // The header is a JSON object on a line of its own, so text without a line break cannot be a
    // report.
    const std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos)
        return std::nullopt;
    const auto header = json::parse(text.substr(0, lineEnd));
    if (!header || !header->is_object())
        return std::nullopt;
    const std::string_view rest = text.substr(lineEnd + 1);
    // The body is cut at its closing brace before parsing, so text that follows the object does
    // not make the parse fail.
    const auto bodyEnd = objectEnd(rest);
    if (!bodyEnd)
        return std::nullopt;
    const auto body = json::parse(rest.substr(0, *bodyEnd));
    if (!body || !body->is_object())
        return std::nullopt;

    // "name" wins over "app_name". With neither, the empty string matches no known process and the
    // report is refused.
    const std::string process = stringMember(*header, "name").value_or(stringMember(*header, "app_name").value_or(""));
    if (std::find(processes.begin(), processes.end(), process) == processes.end())
        return std::nullopt;
    // Only the application is compared by bundle, and only when both sides have an identifier. A
    // report without one is accepted, and so are the helper's reports.
    if (process == processes[0] && bundleID) {
        if (const auto reportBundle = stringMember(*header, "bundleID"); reportBundle && *reportBundle != *bundleID)
            return std::nullopt;
    }

    CrashReport report;
    report.id = id;
    report.date = date;
    report.process = process;
    report.appVersion = stringMember(*header, "app_version").value_or("unknown");
    report.appBuild = stringMember(*header, "build_version").value_or("unknown");
    report.osVersion = stringMember(*header, "os_version").value_or("unknown");
    report.model = stringMember(*body, "modelCode").value_or("unknown");

    Json summary = Json::object();
    summary["process"] = process;
    summary["appVersion"] = report.appVersion;
    summary["appBuild"] = report.appBuild;
    summary["osVersion"] = report.osVersion;
    summary["model"] = report.model;
    summary["timestamp"] = stringMember(*header, "timestamp").value_or("");
    summary["sliceUUID"] = stringMember(*header, "slice_uuid").value_or("");
    // These members are copied unchanged when present, so their shape in the summary is whatever
    // the report had.
    for (const char* key : {"exception", "termination", "asi", "faultingThread", "vmRegionInfo"}) {
        if (const Json* value = member(*body, key))
            summary[key] = *value;
    }

    // Stays empty when the report names no thread by integer; every thread then gets the smaller
    // frame limit.
    std::optional<std::int64_t> crashedThread;
    if (const Json* faulting = member(*body, "faultingThread"))
        crashedThread = integerValue(*faulting);

    // Filled by each framesFrom call below. As a set it lists an image used by many frames once,
    // in ascending order.
    std::set<std::int64_t> imageIndexes;
    Json threads = Json::array();
    if (const Json* bodyThreads = member(*body, "threads"); bodyThreads && isArrayOfObjects(*bodyThreads)) {
        for (std::size_t i = 0; i < bodyThreads->size(); ++i) {
            const Json& thread = (*bodyThreads)[i];
            // `faultingThread` is a position in the thread array: with 2, the third thread keeps
            // up to 128 frames and the others up to 32.
            const bool crashed = crashedThread && *crashedThread == static_cast<std::int64_t>(i);
            Json kept = Json::object();
            kept["frames"] =
                framesFrom(member(thread, "frames"), crashed ? crashedThreadFrames : otherThreadFrames, imageIndexes);
            if (const Json* queue = member(thread, "queue"))
                kept["queue"] = *queue;
            if (const Json* triggered = member(thread, "triggered"); triggered && *triggered == true)
                kept["triggered"] = true;
            threads.push_back(std::move(kept));
        }
    }
    summary["threads"] = std::move(threads);
    // Has to run before the image list is built, since its frames may name images that no thread
    // does.
    if (const Json* backtrace = member(*body, "lastExceptionBacktrace"))
        summary["lastExceptionBacktrace"] = framesFrom(backtrace, crashedThreadFrames, imageIndexes);

    Json images = Json::array();
    const Json* usedImages = member(*body, "usedImages");
    const std::size_t imageCount = usedImages && usedImages->is_array() ? usedImages->size() : 0;
    for (const std::int64_t index : imageIndexes) {
        // Indexes come from the report and may lie outside its image array. The negative test goes
        // first, as the cast would make such a value huge.
        if (index < 0 || static_cast<std::uint64_t>(index) >= imageCount)
            continue;
        const Json& image = (*usedImages)[static_cast<std::size_t>(index)];
        Json kept = image.is_object() ? keptMembers(image, {"name", "uuid", "base", "size", "arch"}) : Json::object();
        // The original index is kept because the list has gaps removed: for indexes 0 and 7 the
        // second entry sits at position 1, and frames still refer to 7.
        kept["index"] = index;
        images.push_back(std::move(kept));
    }
    summary["images"] = std::move(images);

    auto written = json::dump(summary, 2);
    if (!written)
        return std::nullopt;
    // Outside strings JSON text has no slash, so escaping every one escapes exactly those inside
    // strings, the form the masking rules below expect.
    report.summary = maskPaths(escapedSlashes(*written), home);
    // Measured after escaping and masking, since both change the length. An oversized report is
    // dropped whole, as a shortened one would no longer be valid JSON.
    if (report.summary.size() > maxSummaryBytes)
        return std::nullopt;
    return report;
}

std::string CrashReport::maskPaths(std::string text, const std::string& home)
{
    std::string trimmedHome = home;
    // "/home/bob/" is cut to "/home/bob", so that the folder is also recognized where no slash
    // follows it.
    while (trimmedHome.size() > 1 && trimmedHome.back() == '/')
        trimmedHome.pop_back();
    // An empty home would match everywhere and "/" would match separators in ordinary paths, so
    // both skip this step.
    if (!trimmedHome.empty() && trimmedHome != "/") {
        replaceAtNameEnds(text, trimmedHome, "~");
        replaceAtNameEnds(text, escapedSlashes(trimmedHome), "~");
    }
    // Runs after the home replacement. In the other order the user's own folder would already read
    // "/home/USER" and could no longer become "~".
    maskUserFolders(text, "/Users/");
    maskUserFolders(text, "\\/Users\\/");
    maskUserFolders(text, "/home/");
    maskUserFolders(text, "\\/home\\/");
    return text;
}

// For {"a":"}"}x the brace inside the string is passed over and the result is 9, the length
// without the trailing x.
std::optional<std::size_t> CrashReport::objectEnd(std::string_view bytes)
{
    long depth = 0;
    bool inString = false;
    bool escaping = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (escaping)
                escaping = false;
            else if (c == '\\')
                escaping = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
            if (depth == 0)
                return i + 1;
        }
    }
    return std::nullopt;
}

} // namespace tavelin
