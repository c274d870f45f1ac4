/*
 * Tells how the previous run ended, and whether to start in safe mode, from three marks: running,
 * steady and the count of startup crashes. The marks live in the settings and, given a path, in a
 * small checksummed record file that can stand in when the settings could not be saved. begin()
 * must run before markSteady() and markCleanExit(), because it reads the last run's marks and then
 * replaces them with this run's, which the other two update.
 */
#include "app/shell/LaunchJournal.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>

#include "platform/files/InPlaceRecordFile.h"

namespace tavelin {

namespace {

constexpr std::string_view recordHeader = "corvane launch record 1\n";

// Unsigned multiplication wraps modulo 2^64, as the hash needs. The cast makes bytes above 127
// hash alike whether char is signed or not.
std::uint64_t checksum(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string hex(std::uint64_t value)
{
    // Sixteen digits and the terminator. Zero padding fixes the width, so checksums can be
    // compared as text.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The value of the line "<name>=<value>\n" at the front of `text`, which moves past it.
std::optional<std::string_view> takeLine(std::string_view& text, std::string_view name)
{
    // A text shorter than the name fails the first test, so the second substr never starts past
    // the end, which would throw.
    if (text.substr(0, name.size()) != name || text.substr(name.size(), 1) != "=")
        return std::nullopt;
    const auto end = text.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    // For "steady=true\n" the newline is at 11 and the name has 6 characters, so the value starts
    // at 7 and is 11 - 6 - 1 = 4 long.
    const auto value = text.substr(name.size() + 1, end - name.size() - 1);
    text.remove_prefix(end + 1);
    return value;
}

// A missing line and an unknown word both give none, so callers need only one test.
std::optional<bool> parseBool(std::optional<std::string_view> value)
{
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return std::nullopt;
}

} // namespace

LaunchJournal::LaunchJournal(PreferencesStore& defaults, std::optional<std::filesystem::path> recordFile)
    : m_defaults(&defaults)
    , m_recordFile(std::move(recordFile))
{
}

std::filesystem::path LaunchJournal::recordFileFor(const std::filesystem::path& settingsFile)
{
    std::filesystem::path record = settingsFile;
    record.replace_extension(".launch");
    return record;
}

std::string LaunchJournal::encodeRecord(const Marks& marks, bool settingsKept)
{
    std::string text(recordHeader);
    text += "running=";
    text += marks.running ? (*marks.running ? "true" : "false") : "none";
    text += "\nsteady=";
    text += marks.steady ? "true" : "false";
    text += "\nstartupCrashes=" + std::to_string(marks.startupCrashes);
    text += "\nsettingsKept=";
    text += settingsKept ? "true" : "false";
    text += '\n';
    // The right side is evaluated before the append, so the checksum covers the header and the
    // four lines above but not its own line.
    text += "check=" + hex(checksum(text)) + '\n';
    return text;
}

std::optional<LaunchJournal::Record> LaunchJournal::decodeRecord(std::string_view text)
{
    if (text.substr(0, recordHeader.size()) != recordHeader)
        return std::nullopt;
    std::string_view rest = text.substr(recordHeader.size());
    Record record;
    const auto running = takeLine(rest, "running");
    const auto steady = parseBool(takeLine(rest, "steady"));
    const auto count = takeLine(rest, "startupCrashes");
    const auto kept = parseBool(takeLine(rest, "settingsKept"));
    // Taken before the check line is consumed, so it spans exactly the text that encodeRecord
    // hashed.
    const auto checked = text.substr(0, text.size() - rest.size());
    const auto check = takeLine(rest, "check");
    if (!running || !steady || !count || !kept || check != hex(checksum(checked)))
        return std::nullopt;
    // Only padding may follow.
    if (rest.find_first_not_of(' ') != std::string_view::npos)
        return std::nullopt;
    record.marks.running = parseBool(running);
    // parseBool gives none for "none" and for garbage alike; only the former is a valid mark.
    if (!record.marks.running && running != "none")
        return std::nullopt;
    record.marks.steady = *steady;
    const auto [end, error] =
        std::from_chars(count->data(), count->data() + count->size(), record.marks.startupCrashes);
    // Rejects trailing characters such as "3x", as well as numbers out of range.
    if (error != std::errc() || end != count->data() + count->size())
        return std::nullopt;
    record.settingsKept = *kept;
    return record;
}

LaunchJournal::Marks LaunchJournal::marksInSettings() const
{
    Marks marks;
    const auto running = m_defaults->objectForKey(runningKey);
    // A missing value or one of another type leaves the mark empty, which begin() takes as a first
    // launch.
    if (const bool* value = running ? std::get_if<bool>(&*running) : nullptr)
        marks.running = *value;
    marks.steady = m_defaults->boolForKey(steadyKey);
    marks.startupCrashes = m_defaults->integerForKey(startupCrashesKey);
    return marks;
}

// Returns whether the marks were kept in at least one place, the record or the settings.
bool LaunchJournal::saveRecord(const Marks& marks) const
{
    const bool settingsKept = !m_defaults->isFailingToSave();
    if (!m_recordFile)
        return settingsKept;
    const InPlaceRecordFile file(*m_recordFile, recordBytes);
    if (file.write(encodeRecord(marks, settingsKept)))
        return true;
    // Half written, or an older record: either could be read for a later run.
    file.remove();
    return settingsKept;
}

LaunchJournal::BeginResult LaunchJournal::begin() const
{
    Marks stored = marksInSettings();
    if (m_recordFile) {
        if (const auto bytes = InPlaceRecordFile(*m_recordFile, recordBytes).read()) {
            // The record overrides differing settings only if it says they were not being saved
            // when it was written; otherwise the settings win.
            if (const auto record = decodeRecord(*bytes); record && (!record->settingsKept || record->marks == stored))
                stored = record->marks;
        }
    }

    BeginResult result{FirstLaunch{}, false};
    std::int64_t count = 0;
    // An empty mark is not equal to false, so it passes both branches and stays a first launch
    // with a count of 0.
    if (stored.running == false) {
        result.previous = Clean{};
    } else if (stored.running) {
        if (stored.steady) {
            result.previous = Crashed{false};
        } else {
            result.previous = Crashed{true};
            // A hand-edited or damaged store may hold anything: a negative count means none, and
            // the largest count stays the largest rather than wrapping to a negative one.
            const std::int64_t before = stored.startupCrashes;
            if (before < 0)
                count = 1;
            else if (before == std::numeric_limits<std::int64_t>::max())
                count = before;
            else
                count = before + 1;
        }
    }

    m_defaults->set(PreferenceValue(true), runningKey);
    m_defaults->set(PreferenceValue(false), steadyKey);
    m_defaults->set(PreferenceValue(count), startupCrashesKey);
    // Marks that nothing could keep (read-only folder, full disk at launch) leave the record of
    // the last run that was saved; counting from it would report the same crash at every launch
    // and keep the application in safe mode for good.
    if (!saveRecord(Marks{true, false, count}))
        return BeginResult{FirstLaunch{}, false};
    // One startup crash gives a count of 1 and a normal start; a second in a row finds 1 stored,
    // makes it 2 and turns safe mode on.
    result.safeMode = count > 1;
    return result;
}

// Ends a series of startup crashes: a crash after this is reported as not during startup, and the
// next begin() counts from 0.
void LaunchJournal::markSteady() const
{
    m_defaults->set(PreferenceValue(true), steadyKey);
    m_defaults->set(PreferenceValue(std::int64_t{0}), startupCrashesKey);
    // The settings hold this run's marks, saved or not.
    saveRecord(marksInSettings());
}

void LaunchJournal::markCleanExit() const
{
    // The steady mark and the count can stay as they are, since begin() looks at neither once
    // running is false.
    m_defaults->set(PreferenceValue(false), runningKey);
    saveRecord(marksInSettings());
}

std::string LaunchJournal::describe(const Previous& previous)
{
    if (std::holds_alternative<FirstLaunch>(previous))
        return "firstLaunch";
    if (std::holds_alternative<Clean>(previous))
        return "clean";
    return std::get<Crashed>(previous).duringStartup ? "crashed(duringStartup: true)" : "crashed(duringStartup: false)";
}

} // namespace tavelin
