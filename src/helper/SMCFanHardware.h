#pragma once

#include "core/FanHardware.h"
#include "helper/SmcKeyAccess.h"
#include "platform/files/UniqueFd.h"
#include "platform/runtime/Clock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace tavelin {

// The fans as the SMC exposes them, and every write the helper makes: manual mode behind the
// "Ftst" unlock, each change confirmed by reading it back, the "FS! " bitmask for fans without a
// mode key, and the way back to automatic control. Also keeps the control marker file, which
// exists while a fan may be in manual mode and survives a crash, so that the next start returns
// what a dead run left forced. The waits between confirmation reads (100 ms) go through `sleep`
// so tests run them on no time at all. Not thread-safe: the daemon's SMC lock covers every call.
//
// One fan that will not take manual mode must not hold up the others. Its attempts wait with the
// SMC lock released (see releaseBetweenAttempts), and they are patient (150 attempts, 15 s) only
// while an unlock this process just made may still be settling; once any fan has taken manual
// mode under it, or 15 s have passed, a fan gets 3 attempts. A fan that failed is never patient
// again until it takes manual mode once, and it backs off on its own: until its back-off ends
// (1 s after the first failure, doubling to 60 s) it gets a single attempt, so its repeated
// requests and the daemon's retries cost a write and a read each.
class SMCFanHardware final : public FanHardware
{
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    SMCFanHardware(SmcKeyAccess& smc, std::filesystem::path controlMarker, const Clock& clock, Sleep sleep);

    // From now on the waits between a fan's attempts at manual mode release `lock`, which the
    // caller of every routine holds, so other requests go on meanwhile; the fan's ownership keeps
    // every other sequence off it. Once `exiting()` holds the waits keep the lock, and a wait that
    // ends to find it set gives up its attempts. Other waits (the unlock, the return to automatic)
    // keep the lock: they touch what every fan shares, or fans nobody owns.
    void releaseBetweenAttempts(std::mutex& lock, std::function<bool()> exiting);

    std::int64_t fanCount() override;
    std::optional<FanSpeedRange> bounds(int fan) override;
    bool set(int fan, double rpm) override;
    bool automatic(int fan) override;
    // Locks manual control again when this process (or a run before it) unlocked it, then
    // removes the control marker; cheap when nothing was unlocked.
    bool releaseManualUnlock() override;

    // The fan's mode key: "F<n>Md", else "F<n>md", whichever reads as a number first.
    std::optional<std::string> modeKey(int fan);
    bool forceManual(int fan);
    // A fan this process never got into manual mode whose mode key refuses the write but reads
    // automatic counts as returned: there is nothing of it to hand back.
    bool setAuto(int fan);
    void clearControl();
    // When the control marker exists, a previous run may have left fans forced: return every fan
    // and undo the unlock. True when there was nothing to do or everything was returned. Fans in
    // `ownedFans` belong to live connections of this run (a recovery retried after start-up) and
    // are left alone, and so is the unlock while any of them is held.
    bool recoverOrphanedControl(const std::set<int>& ownedFans = {});
    // Locks manual control again once this process unlocked it and no fan reads manual (nor is
    // being forced): a fan whose forcing failed may stay owned for a while, but it holds no
    // unlock. The control marker stays for the processor's release. True when it locked.
    bool lockWhenNoFanIsForced();

    bool didUnlock() const { return m_didUnlock; }

private:
    struct Refusal
    {
        int failures = 0;
        MonoTime backOffUntil;
    };

    bool recoverHoldingLock(const std::set<int>& ownedFans);
    bool unlockManualControl();
    // How many attempts the fan gets now at manual mode (see the class comment).
    int manualAttemptsFor(int fan) const;
    void tookManualMode(int fan);
    void refusedManualMode(int fan);
    // The wait between two attempts; false when the daemon began to exit meanwhile.
    bool waitBetweenAttempts();
    // A fan whose mode key (or "FS! " bit) does not read automatic, or cannot be read.
    bool mayBeForced(int fan);
    bool forceLegacy(int fan);
    bool setAutoLegacy(int fan);
    std::optional<std::int64_t> readLegacyMask();
    void createControlMarker();
    // Reads `key` up to `attempts` times, waiting between reads, until `accept` holds.
    bool pollUntil(const std::string& key, int attempts, const std::function<bool(double)>& accept);

    SmcKeyAccess& m_smc;
    std::filesystem::path m_controlMarker;
    const Clock& m_clock;
    Sleep m_sleep;
    bool m_didUnlock = false;
    // When this process's latest unlock was confirmed, until a fan takes manual mode under it.
    std::optional<MonoTime> m_unlockSettling;
    std::map<int, Refusal> m_refusals;
    // Fans this process put into manual mode and has not yet seen back on automatic.
    std::set<int> m_forcedFans;
    std::mutex* m_releasedLock = nullptr;
    std::function<bool()> m_exiting;
    // Forcing sequences under way, some of them perhaps waiting with the lock released.
    int m_forcing = 0;
    // Set while the orphan recovery runs: it forces fans nobody owns, so it keeps the lock.
    bool m_holdLock = false;
    // The marker this process made, kept open: while it still has a name, every "SET" finds it
    // with one fstat instead of looking the path up again.
    UniqueFd m_marker;
};

} // namespace tavelin
