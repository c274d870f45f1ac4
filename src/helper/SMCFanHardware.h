#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/FanHardware.h"
#include "helper/SmcKeyAccess.h"
#include "platform/files/UniqueFd.h"
#include "platform/runtime/Clock.h"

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
// mode under it, or 15 s have passed, a fan gets 3 attempts. Patient attempts cut short (the
// request's connection moved on) leave the rest of the 150 to the fan's next try, whenever that
// comes. A fan that failed is never patient again until it takes manual mode once, and it backs
// off on its own: until its back-off ends (1 s after the first failure, doubling to 60 s) it gets
// a single attempt, so its repeated requests and the daemon's retries cost a write and a read
// each.
//
// The return to automatic is the same: up to 100 reads (10 s) for the mode to show automatic,
// then 15 (1.5 s) watching that it stays. A fan that failed to return gets 3 reads once its own
// back-off (as above) has ended and a single one while it lasts, until it returns once; its
// return is still written every time. The reads wait with the lock released when the caller owns
// the fan (handBack).
class SMCFanHardware final : public FanHardware
{
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    SMCFanHardware(SmcKeyAccess& smc, std::filesystem::path controlMarker, const Clock& clock, Sleep sleep);

    // From now on the waits between a fan's attempts at manual mode, and those of an owned fan's
    // return to automatic (handBack), release `lock`, which the caller of every routine holds, so
    // other requests go on meanwhile; the fan's ownership keeps every other sequence off it. Once
    // `exiting()` holds the waits keep the lock, and a wait between attempts at manual mode that
    // ends to find it set gives up its attempts; so does one that finds `superseded()` (the
    // request's connection has a hand-back, a request for another fan or a hang-up waiting behind
    // it); `attemptWait`, when
    // given, sleeps those waits instead of `sleep` and may end one early once that happens. Other
    // waits (the unlock, the return of a fan nobody owns, the orphan recovery) keep the lock: they
    // touch what every fan shares, or fans another connection could take meanwhile.
    void releaseBetweenAttempts(std::mutex& lock,
                                std::function<bool()> exiting,
                                std::function<bool()> superseded = {},
                                Sleep attemptWait = {});

    std::int64_t fanCount() override;
    std::optional<FanSpeedRange> bounds(int fan) override;
    bool set(int fan, double rpm) override;
    bool automatic(int fan) override;
    bool handBack(int fan) override;
    // Locks manual control again when this process (or a run before it) unlocked it, then
    // removes the control marker; cheap when nothing was unlocked.
    bool releaseManualUnlock() override;

    // The fan's mode key: "F<n>Md", else "F<n>md", whichever reads as a number first.
    std::optional<std::string> modeKey(int fan);
    bool forceManual(int fan);
    // A fan this process never got into manual mode whose mode key refuses the write but reads
    // automatic counts as returned: there is nothing of it to hand back. Keeps the lock throughout.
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
    // Writes the lock and reads it back up to `reads` times; true once it reads locked.
    bool lockManualControl(int reads);
    // How many attempts the fan gets now at manual mode (see the class comment).
    int manualAttemptsFor(int fan) const;
    // A fan that refused manual mode lately: one attempt until its back-off ends.
    bool backingOffManual(int fan) const;
    void tookManualMode(int fan);
    void refusedManualMode(int fan);
    // Starts (or doubles) the back-off of a fan that failed.
    void backOff(Refusal& refusal) const;
    // The wait between two attempts; false when the daemon began to exit, or the request was
    // superseded, meanwhile.
    bool waitBetweenAttempts();
    // One wait, with the lock released when that is allowed; true when it was released.
    bool waitReleased(const Sleep& sleep);
    bool returnToAutomatic(int fan, bool owned);
    // How many reads the fan gets now for its return to show (see the class comment).
    int automaticReadsFor(int fan) const;
    // Reads until `mode` shows automatic, then watches that it stays.
    bool watchReturn(const std::string& mode, int reads, bool owned);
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
    // Fans whose patient attempts were cut short: how many of them are left for the next try.
    std::map<int, int> m_patienceLeft;
    // Fans whose return to automatic failed and that have not returned since.
    std::map<int, Refusal> m_returnRefusals;
    // Fans this process put into manual mode and has not yet seen back on automatic.
    std::set<int> m_forcedFans;
    std::mutex* m_releasedLock = nullptr;
    std::function<bool()> m_exiting;
    std::function<bool()> m_superseded;
    Sleep m_attemptWait;
    // Forcing sequences under way, some of them perhaps waiting with the lock released.
    int m_forcing = 0;
    // Returns to automatic being watched, likewise.
    int m_returning = 0;
    // Set while the orphan recovery runs: it forces fans nobody owns, so it keeps the lock.
    bool m_holdLock = false;
    // The marker this process made, kept open: while it still has a name, every "SET" finds it
    // with one fstat instead of looking the path up again.
    UniqueFd m_marker;
};

} // namespace tavelin
