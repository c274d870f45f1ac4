/*
 * Runs journalctl once per earlier boot, from the latest backwards, and turns the tail of each
 * boot into one dated shutdown code. The output passes through parseJournalJson and then
 * judgeBoot. The search ends at the entry limit, after maxBoots, at a boot that cannot be read, or
 * at one that ended before the look-back. An empty list is a valid answer and means that the boots
 * read are too old; finding no boot, or no system line in them, is an error.
 */
#include "app/hardware/JournalShutdownFetcher.h"

#include <algorithm>
#include <charconv>

#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

constexpr auto commandTimeout = std::chrono::seconds(10);
constexpr std::size_t maxOutputBytes = 4 * 1024 * 1024;
// Matches are capped like the query of the log store: a week of boots stays cheap to read.
constexpr int entryCap = 50;

// Gives a field as text in whichever form journalctl wrote it. A missing field, a null or another
// type gives an empty string, so callers treat these alike.
std::string text(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        return {};
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    // journalctl writes a message that is not valid UTF-8 as an array of byte values.
    if (it->is_array()) {
        std::string bytes;
        for (const auto& byte : *it) {
            // Elements outside 0 to 255 are dropped, so 72, 300, 105 becomes "Hi".
            if (byte.is_number_unsigned() && byte.get<std::uint64_t>() < 256) {
                bytes.push_back(static_cast<char>(byte.get<std::uint64_t>()));
            }
        }
        return bytes;
    }
    return {};
}

bool contains(const std::string& haystack, std::string_view needle)
{
    return haystack.find(needle) != std::string::npos;
}

// Tells system entries from those of the user's own programs. A user without access to the system
// journal sees only the latter, so operator() needs one such line among the boots it reads.
bool isSystemLine(const JournalShutdownFetcher::JournalLine& line)
{
    return line.transport == "kernel" || line.transport == "driver" || line.identifier == "kernel" ||
           line.identifier == "systemd" || line.identifier == "systemd-journald" || line.identifier == "systemd-logind";
}

} // namespace

JournalShutdownFetcher::JournalShutdownFetcher(CommandRunner& runner,
                                               const Clock& clock,
                                               double lookbackSeconds,
                                               int maxEntries)
    : m_runner(runner)
    , m_clock(clock)
    , m_lookbackSeconds(lookbackSeconds)
    , m_maxEntries(maxEntries)
{
}

std::vector<JournalShutdownFetcher::JournalLine> JournalShutdownFetcher::parseJournalJson(const std::string& output)
{
    std::vector<JournalLine> lines;
    std::string_view rest = output;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const auto raw = rest.substr(0, newline);
        // The last line may lack a newline. It needs its own case because npos + 1 wraps to 0,
        // which would yield the same line again without end.
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
        const auto parsed = json::parse(raw);
        if (!parsed || !parsed->is_object()) {
            continue;
        }
        const auto& object = *parsed;
        // The timestamp is a decimal string of microseconds since 1970. The whole string has to be
        // a positive number that fits, so "12x" or "0" drops the line: without a date it could not
        // help to place the end of the boot.
        const auto stamp = text(object, "__REALTIME_TIMESTAMP");
        std::int64_t micros = 0;
        const auto [ptr, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), micros);
        if (stamp.empty() || ec != std::errc() || ptr != stamp.data() + stamp.size() || micros <= 0) {
            continue;
        }
        lines.push_back(JournalLine{
            WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::microseconds(micros))),
            text(object, "SYSLOG_IDENTIFIER"),
            text(object, "_TRANSPORT"),
            text(object, "MESSAGE"),
        });
    }
    return lines;
}

// A critical temperature outranks an orderly end, because the kernel can answer overheating with a
// clean power-off. It therefore returns at once, while signs of an orderly end only set a flag
// until the remaining lines are seen. An empty list would give -128, so operator() stops before
// judging one.
std::int64_t JournalShutdownFetcher::judgeBoot(const std::vector<JournalLine>& lines)
{
    bool orderly = false;
    for (const auto& line : lines) {
        const bool fromKernel = line.transport == "kernel" || line.identifier == "kernel";
        if (fromKernel && (contains(line.message, "critical temperature reached") ||
                           contains(line.message, "Critical temperature reached"))) {
            return -3;
        }
        if (line.identifier == "systemd-journald" && contains(line.message, "Journal stopped")) {
            orderly = true;
        }
        // systemd reports ordinary targets in the same way during startup, so the message must
        // also name a way of going down: "Reached target Reboot" counts, "Reached target
        // Multi-User System" does not.
        if (line.identifier == "systemd" && contains(line.message, "Reached target") &&
            (contains(line.message, "Power-Off") || contains(line.message, "Power Off") ||
             contains(line.message, "Reboot") || contains(line.message, "Halt") || contains(line.message, "Shutdown") ||
             contains(line.message, "Kexec"))) {
            orderly = true;
        }
    }
    return orderly ? 5 : -128;
}

Expected<std::vector<ShutdownCauseClassifier::LogEntry>, std::string> JournalShutdownFetcher::operator()() const
{
    const auto oldest = m_clock.wallNow() - std::chrono::duration_cast<WallTime::duration>(Seconds(m_lookbackSeconds));
    // A maximum of 0 or less still asks for one entry, and 80 is cut to 50.
    const int limit = std::min(std::max(m_maxEntries, 1), entryCap);
    std::vector<ShutdownCauseClassifier::LogEntry> entries;
    bool sawSystemLine = false;
    int bootsRead = 0;
    for (int boot = 1; boot <= maxBoots && static_cast<int>(entries.size()) < limit; ++boot) {
        // Boot -1 is the one before the running boot, so the current boot is not judged. With a
        // boot selected, the line count takes the last entries of that boot, where its end is
        // recorded.
        const std::vector<std::string> argv{
            journalctlPath,
            "--no-pager",
            "--quiet",
            "--output=json",
            "--output-fields=MESSAGE,SYSLOG_IDENTIFIER,_TRANSPORT",
            "--boot=-" + std::to_string(boot),
            "--lines=" + std::to_string(tailEntries),
        };
        const auto result = m_runner.run(argv, commandTimeout, maxOutputBytes);
        // A command that cannot be run fails the whole call and discards the entries gathered so
        // far, whereas a non-zero exit only ends the search.
        if (!result) {
            return makeUnexpected("journalctl: " + commandRunnerErrorText(result.error()));
        }
        if (result->exitStatus != 0) {
            break; // no such boot: the journal keeps nothing older
        }
        const auto lines = parseJournalJson(result->standardOutput);
        if (lines.empty()) {
            break;
        }
        ++bootsRead;
        sawSystemLine = sawSystemLine || std::any_of(lines.begin(), lines.end(), isSystemLine);
        // Takes the latest date and not the last line's, since the clock may have been set back
        // during the boot. The list is not empty here, so the iterator can be dereferenced.
        const auto ended = std::max_element(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
                               return a.date < b.date;
                           })->date;
        // Later steps reach older boots, so the first one past the look-back ends the search. It
        // has already been counted as read, which keeps this case apart from having no boots.
        if (ended < oldest) {
            break;
        }
        entries.push_back({ended, "Previous shutdown cause: " + std::to_string(judgeBoot(lines))});
    }
    if (bootsRead == 0) {
        return makeUnexpected(std::string("no earlier boot is recorded in the system journal"));
    }
    if (!sawSystemLine) {
        return makeUnexpected(std::string("the system journal is not readable by this user"));
    }
    // The log store hands entries oldest first.
    std::reverse(entries.begin(), entries.end());
    return entries;
}

} // namespace tavelin
