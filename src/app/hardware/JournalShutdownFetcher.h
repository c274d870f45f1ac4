#pragma once

#include <string>
#include <vector>

#include "app/hardware/ShutdownCauseClassifier.h"
#include "core/Expected.h"
#include "platform/linux/CommandRunner.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// Recovers why earlier boots ended from the system journal: for each earlier boot (newest first,
// within the look-back) the tail of that boot is read with journalctl and judged, and one line
// "Previous shutdown cause: <code>" dated at the boot's last entry is produced:
//   5     an orderly power-off or reboot (journald stopped, or a power-off/reboot target reached);
//   -3    the kernel reported a critical temperature before the end;
//   -128  the boot ended with neither (a crash, a held power button or a power loss).
// Fails with a reason when journalctl cannot run, no earlier boot is recorded, or the journal
// holds no system entries for this user (no access to the system journal).
class JournalShutdownFetcher
{
public:
    static constexpr const char* journalctlPath = "/usr/bin/journalctl";
    static constexpr int maxBoots = 10;
    static constexpr int tailEntries = 200;

    JournalShutdownFetcher(CommandRunner& runner, const Clock& clock, double lookbackSeconds, int maxEntries);

    Expected<std::vector<ShutdownCauseClassifier::LogEntry>, std::string> operator()() const;

    // One journalctl "-o json" line's worth of what the judgement needs.
    struct JournalLine
    {
        WallTime date;
        std::string identifier; // SYSLOG_IDENTIFIER
        std::string transport;  // _TRANSPORT
        std::string message;
    };
    // Lines that do not parse as journal entries are skipped.
    static std::vector<JournalLine> parseJournalJson(const std::string& output);
    static std::int64_t judgeBoot(const std::vector<JournalLine>& lines);

private:
    CommandRunner& m_runner;
    const Clock& m_clock;
    double m_lookbackSeconds;
    int m_maxEntries;
};

} // namespace tavelin
