#include "app/shell/LaunchJournal.h"

#include <cstdint>
#include <limits>

namespace tavelin {

LaunchJournal::LaunchJournal(PreferencesStore& defaults)
    : m_defaults(&defaults)
{
}

LaunchJournal::BeginResult LaunchJournal::begin() const
{
    BeginResult result {FirstLaunch {}, false};
    std::int64_t count = 0;

    const auto running = m_defaults->objectForKey(runningKey);
    const bool* wasRunning = running ? std::get_if<bool>(&*running) : nullptr;
    if (wasRunning && !*wasRunning) {
        result.previous = Clean {};
    } else if (wasRunning) {
        if (m_defaults->boolForKey(steadyKey)) {
            result.previous = Crashed {false};
        } else {
            result.previous = Crashed {true};
            // A hand-edited or damaged store may hold anything: a negative count means none, and
            // the largest count stays the largest rather than wrapping to a negative one.
            const std::int64_t stored = m_defaults->integerForKey(startupCrashesKey);
            if (stored < 0)
                count = 1;
            else if (stored == std::numeric_limits<std::int64_t>::max())
                count = stored;
            else
                count = stored + 1;
        }
    }

    m_defaults->set(PreferenceValue(true), runningKey);
    m_defaults->set(PreferenceValue(false), steadyKey);
    m_defaults->set(PreferenceValue(count), startupCrashesKey);
    // A store that cannot keep this run's record (read-only folder, full disk) still shows the
    // record of the last run it could save; counting from it would report the same crash at every
    // launch and keep the application in safe mode for good.
    if (m_defaults->isFailingToSave())
        return BeginResult {FirstLaunch {}, false};
    result.safeMode = count > 1;
    return result;
}

void LaunchJournal::markSteady() const
{
    m_defaults->set(PreferenceValue(true), steadyKey);
    m_defaults->set(PreferenceValue(std::int64_t {0}), startupCrashesKey);
}

void LaunchJournal::markCleanExit() const
{
    m_defaults->set(PreferenceValue(false), runningKey);
}

std::string LaunchJournal::describe(const Previous& previous)
{
    if (std::holds_alternative<FirstLaunch>(previous))
        return "firstLaunch";
    if (std::holds_alternative<Clean>(previous))
        return "clean";
    return std::get<Crashed>(previous).duringStartup ? "crashed(duringStartup: true)"
                                                     : "crashed(duringStartup: false)";
}

} // namespace tavelin
