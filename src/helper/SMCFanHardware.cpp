#include "helper/SMCFanHardware.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/HelperProtocol.h"

namespace tavelin {

namespace {

constexpr std::chrono::milliseconds pollInterval{100};
constexpr int unlockReads = 100;
constexpr int manualAttempts = 150;
// How long a fresh unlock may take before the SMC lets fans into manual mode: the patient attempts.
constexpr std::chrono::milliseconds unlockSettleTime = manualAttempts * pollInterval;
constexpr int briefManualAttempts = 3;
constexpr int backedOffAttempts = 1;
constexpr std::chrono::seconds firstBackOff{1};
constexpr std::chrono::seconds longestBackOff{60};
// Locking again when no fan is forced is tried every second: one read tells, without a wait.
constexpr int relockReads = 1;
// Reads until a return to automatic shows: patient the first time, brief once the fan has failed
// to return, a single one while its back-off lasts (the same back-off as a refused manual mode).
constexpr int automaticReads = 100;
constexpr int briefAutomaticReads = 3;
constexpr int backedOffAutomaticReads = 1;
constexpr int stayReads = 15;
constexpr int lockReads = 100;

const std::string unlockKey = "Ftst";
const std::string fanCountKey = "FNum";
const std::string legacyMaskKey = "FS! ";

std::string fanKey(int fan, const char* suffix)
{
    return "F" + std::to_string(fan) + suffix;
}

bool isAutomaticMode(double mode)
{
    return mode == 0 || mode == 3;
}

// Truncates toward zero; values beyond the 64-bit range saturate, not-a-number is absent.
std::optional<std::int64_t> truncated(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace

SMCFanHardware::SMCFanHardware(SmcKeyAccess& smc, std::filesystem::path controlMarker, const Clock& clock, Sleep sleep)
    : m_smc(smc)
    , m_controlMarker(std::move(controlMarker))
    , m_clock(clock)
    , m_sleep(std::move(sleep))
{
}

void SMCFanHardware::releaseBetweenAttempts(std::mutex& lock,
                                            std::function<bool()> exiting,
                                            std::function<bool()> superseded,
                                            Sleep attemptWait)
{
    m_releasedLock = &lock;
    m_exiting = std::move(exiting);
    m_superseded = std::move(superseded);
    m_attemptWait = std::move(attemptWait);
}

std::int64_t SMCFanHardware::fanCount()
{
    const double count = m_smc.readNumber(fanCountKey);
    if (!std::isfinite(count))
        return 0;
    return truncated(count).value_or(0);
}

std::optional<FanSpeedRange> SMCFanHardware::bounds(int fan)
{
    const double minimum = m_smc.readNumber(fanKey(fan, "Mn"));
    const double maximum = m_smc.readNumber(fanKey(fan, "Mx"));
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum)
        return std::nullopt;
    return FanSpeedRange{minimum, maximum};
}

bool SMCFanHardware::set(int fan, double rpm)
{
    if (!forceManual(fan))
        return false;
    return m_smc.writeNumber(fanKey(fan, "Tg"), rpm) == 0;
}

bool SMCFanHardware::automatic(int fan)
{
    return setAuto(fan);
}

bool SMCFanHardware::handBack(int fan)
{
    return returnToAutomatic(fan, true);
}

std::optional<std::string> SMCFanHardware::modeKey(int fan)
{
    for (const char* suffix : {"Md", "md"}) {
        std::string key = fanKey(fan, suffix);
        if (std::isfinite(m_smc.readNumber(key)))
            return key;
    }
    return std::nullopt;
}

bool SMCFanHardware::forceManual(int fan)
{
    // First, before anything can fail: a crash from here on must leave a trace for the next start.
    createControlMarker();
    const auto mode = modeKey(fan);
    if (!mode)
        return forceLegacy(fan);
    if (m_smc.readNumber(*mode) == 1) {
        tookManualMode(fan);
        return true;
    }
    if (!unlockManualControl())
        return false;
    const int attempts = manualAttemptsFor(fan);
    const bool backingOff = backingOffManual(fan);
    const bool patient = attempts > briefManualAttempts;
    ++m_forcing;
    bool forced = false;
    int made = 0;
    bool gaveUp = false;
    while (made < attempts) {
        ++made;
        if (m_smc.writeNumber(*mode, 1) == 0 && m_smc.readNumber(*mode) == 1) {
            forced = true;
            break;
        }
        if (made < attempts && !waitBetweenAttempts()) {
            gaveUp = true;
            break;
        }
    }
    --m_forcing;
    if (forced) {
        tookManualMode(fan);
    } else if (gaveUp) {
        // Attempts cut short were no refusal of the fan's; patient ones are owed to its next try.
        if (patient)
            m_patienceLeft[fan] = attempts - made;
    } else if (!backingOff) {
        refusedManualMode(fan);
    }
    return forced;
}

bool SMCFanHardware::backingOffManual(int fan) const
{
    const auto refusal = m_refusals.find(fan);
    return refusal != m_refusals.end() && m_clock.monotonicNow() < refusal->second.backOffUntil;
}

int SMCFanHardware::manualAttemptsFor(int fan) const
{
    if (backingOffManual(fan))
        return backedOffAttempts;
    if (m_refusals.count(fan) != 0)
        return briefManualAttempts;
    if (const auto left = m_patienceLeft.find(fan); left != m_patienceLeft.end())
        return left->second;
    if (m_unlockSettling && m_clock.monotonicNow() - *m_unlockSettling < unlockSettleTime)
        return manualAttempts;
    return briefManualAttempts;
}

void SMCFanHardware::tookManualMode(int fan)
{
    m_forcedFans.insert(fan);
    m_refusals.erase(fan);
    m_patienceLeft.erase(fan);
    // The SMC lets fans into manual mode now: one that will not go is refusing on its own.
    m_unlockSettling.reset();
}

void SMCFanHardware::refusedManualMode(int fan)
{
    m_patienceLeft.erase(fan);
    backOff(m_refusals[fan]);
}

void SMCFanHardware::backOff(Refusal& refusal) const
{
    refusal.failures = std::min(refusal.failures + 1, 16);
    const auto backOff = std::min<std::chrono::seconds>(firstBackOff * (1 << (refusal.failures - 1)), longestBackOff);
    refusal.backOffUntil = m_clock.monotonicNow() + backOff;
}

bool SMCFanHardware::waitBetweenAttempts()
{
    // A request its connection has moved on from (a hand-back, a request for another fan or a
    // hang-up behind it) is not worth another attempt: the fan gets them on its next try.
    if (m_superseded && m_superseded())
        return false;
    if (!waitReleased(m_attemptWait ? m_attemptWait : m_sleep))
        return true;
    return !(m_exiting && m_exiting()) && !(m_superseded && m_superseded());
}

bool SMCFanHardware::waitReleased(const Sleep& sleep)
{
    if (m_releasedLock == nullptr || m_holdLock || (m_exiting && m_exiting())) {
        sleep(pollInterval);
        return false;
    }
    m_releasedLock->unlock();
    sleep(pollInterval);
    m_releasedLock->lock();
    return true;
}

int SMCFanHardware::automaticReadsFor(int fan) const
{
    const auto refusal = m_returnRefusals.find(fan);
    if (refusal == m_returnRefusals.end())
        return automaticReads;
    return m_clock.monotonicNow() < refusal->second.backOffUntil ? backedOffAutomaticReads : briefAutomaticReads;
}

bool SMCFanHardware::setAuto(int fan)
{
    return returnToAutomatic(fan, false);
}

bool SMCFanHardware::returnToAutomatic(int fan, bool owned)
{
    const auto mode = modeKey(fan);
    if (!mode)
        return setAutoLegacy(fan);
    // Once this process has unlocked, a mode that merely reads automatic is not trusted: the full
    // sequence runs so that the unlock is known to be undone afterwards.
    if (!m_didUnlock && m_smc.readNumber(unlockKey) == 0 && isAutomaticMode(m_smc.readNumber(*mode)))
        return true;
    if (!unlockManualControl())
        return false;
    if (m_smc.writeNumber(*mode, 0) != 0) {
        // A mode key that refuses writes on a fan this process never got into manual mode: if it
        // reads automatic, the fan is where a hand-back would put it, and stays there.
        return m_forcedFans.count(fan) == 0 && isAutomaticMode(m_smc.readNumber(*mode));
    }
    const int reads = automaticReadsFor(fan);
    // Counted for the whole watch: the fan may still flip back to manual, so the unlock stays.
    ++m_returning;
    const bool returned = watchReturn(*mode, reads, owned);
    --m_returning;
    if (returned) {
        m_forcedFans.erase(fan);
        m_returnRefusals.erase(fan);
    } else if (reads != backedOffAutomaticReads) {
        backOff(m_returnRefusals[fan]);
    }
    return returned;
}

bool SMCFanHardware::watchReturn(const std::string& mode, int reads, bool owned)
{
    // Only a fan its caller owns is kept from every other sequence while the lock is let go; one
    // nobody owns could be taken by another connection in the middle of its return.
    const auto wait = [this, owned] {
        if (owned)
            (void)waitReleased(m_sleep);
        else
            m_sleep(pollInterval);
    };
    bool automatic = false;
    for (int read = 0; read < reads; ++read) {
        if (isAutomaticMode(m_smc.readNumber(mode))) {
            automatic = true;
            break;
        }
        if (read + 1 < reads)
            wait();
    }
    if (!automatic)
        return false;
    // The SMC may flip a fan back to manual shortly after accepting automatic; watch for it.
    for (int read = 0; read < stayReads; ++read) {
        if (!isAutomaticMode(m_smc.readNumber(mode)))
            return false;
        wait();
    }
    return true;
}

bool SMCFanHardware::releaseManualUnlock()
{
    if (m_didUnlock && !lockManualControl(lockReads))
        return false;
    clearControl();
    return true;
}

bool SMCFanHardware::lockWhenNoFanIsForced()
{
    if (!m_didUnlock || m_forcing > 0 || m_returning > 0)
        return false;
    const std::int64_t count = std::clamp<std::int64_t>(fanCount(), 0, HelperProtocol::maxFanCount);
    for (int fan = 0; fan < static_cast<int>(count); ++fan) {
        if (mayBeForced(fan))
            return false;
    }
    return lockManualControl(relockReads);
}

bool SMCFanHardware::lockManualControl(int reads)
{
    if (m_smc.writeNumber(unlockKey, 0) != 0)
        return false;
    if (!pollUntil(unlockKey, reads, [](double value) { return value == 0; }))
        return false;
    m_didUnlock = false;
    m_unlockSettling.reset();
    return true;
}

bool SMCFanHardware::mayBeForced(int fan)
{
    if (const auto mode = modeKey(fan))
        return !isAutomaticMode(m_smc.readNumber(*mode));
    const auto mask = readLegacyMask();
    return !mask || (fan <= 15 && (*mask & (std::int64_t{1} << fan)) != 0);
}

void SMCFanHardware::clearControl()
{
    m_marker = UniqueFd();
    std::error_code ignored;
    std::filesystem::remove(m_controlMarker, ignored);
}

bool SMCFanHardware::recoverOrphanedControl(const std::set<int>& ownedFans)
{
    // It forces fans nobody owns: a request for one of them must not slip in between attempts.
    m_holdLock = true;
    const bool recovered = recoverHoldingLock(ownedFans);
    m_holdLock = false;
    return recovered;
}

bool SMCFanHardware::recoverHoldingLock(const std::set<int>& ownedFans)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(m_controlMarker, error);
    if (error || !std::filesystem::exists(status))
        return true;
    if (std::isfinite(m_smc.readNumber(unlockKey)))
        m_didUnlock = true;
    const double reported = m_smc.readNumber(fanCountKey);
    std::int64_t count = 0;
    if (std::isfinite(reported) && reported >= 0)
        count = truncated(reported).value_or(0);
    // No run forces a fan beyond the protocol's limit, so a larger count is a broken reading that
    // must not keep the lock for millions of fans.
    if (count > HelperProtocol::maxFanCount)
        count = HelperProtocol::maxFanCount;
    bool allReturned = true;
    for (int fan = 0; fan < static_cast<int>(count); ++fan) {
        if (ownedFans.count(fan) != 0 || setAuto(fan))
            continue;
        allReturned = false;
        // Left forced by a run that is gone, at whatever speed it last asked for: run it at its
        // maximum until a later try returns it.
        if (const auto range = bounds(fan))
            (void)set(fan, range->maximum);
    }
    if (!allReturned)
        return false;
    // An owned fan still needs the unlock; the processor undoes it once the last one is returned.
    return !ownedFans.empty() || releaseManualUnlock();
}

bool SMCFanHardware::unlockManualControl()
{
    const double state = m_smc.readNumber(unlockKey);
    // Already unlocked, or a machine without the unlock key: nothing to write.
    if (!std::isfinite(state) || state == 1)
        return true;
    m_didUnlock = true;
    if (m_smc.writeNumber(unlockKey, 1) != 0)
        return false;
    if (!pollUntil(unlockKey, unlockReads, [](double value) { return value == 1; }))
        return false;
    m_unlockSettling = m_clock.monotonicNow();
    return true;
}

std::optional<std::int64_t> SMCFanHardware::readLegacyMask()
{
    const double mask = m_smc.readNumber(legacyMaskKey);
    if (!std::isfinite(mask) || mask <= -1 || mask >= 65536)
        return std::nullopt;
    return static_cast<std::int64_t>(mask);
}

bool SMCFanHardware::forceLegacy(int fan)
{
    const auto mask = readLegacyMask();
    if (!mask || fan < 0 || fan > 65535)
        return false;
    std::int64_t forced = *mask;
    if (fan <= 15)
        forced |= std::int64_t{1} << fan;
    return m_smc.writeNumber(legacyMaskKey, static_cast<double>(forced)) == 0;
}

bool SMCFanHardware::setAutoLegacy(int fan)
{
    const auto mask = readLegacyMask();
    if (!mask || fan < 0 || fan > 65535)
        return false;
    std::int64_t released = *mask;
    if (fan <= 15)
        released &= ~(std::int64_t{1} << fan);
    if (m_smc.writeNumber(legacyMaskKey, static_cast<double>(released)) != 0)
        return false;
    const auto after = readLegacyMask();
    if (!after)
        return false;
    return fan > 15 || (*after & (std::int64_t{1} << fan)) == 0;
}

void SMCFanHardware::createControlMarker()
{
    struct stat info
    {
    };
    if (m_marker.valid() && ::fstat(m_marker.get(), &info) == 0 && info.st_nlink > 0)
        return;
    m_marker = UniqueFd();
    // Never follows a link planted at the marker's path, and never waits on a FIFO or device
    // planted there (this runs under the SMC lock): anything but a regular file is replaced by
    // one. The contents do not matter.
    constexpr int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    UniqueFd found(::open(m_controlMarker.c_str(), flags, 0600));
    if (found.valid() && ::fstat(found.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        m_marker = std::move(found);
        return;
    }
    found = UniqueFd();
    ::unlink(m_controlMarker.c_str());
    m_marker = UniqueFd(::open(m_controlMarker.c_str(), flags | O_EXCL, 0600));
}

bool SMCFanHardware::pollUntil(const std::string& key, int attempts, const std::function<bool(double)>& accept)
{
    for (int read = 0; read < attempts; ++read) {
        if (accept(m_smc.readNumber(key)))
            return true;
        if (read + 1 < attempts)
            m_sleep(pollInterval);
    }
    return false;
}

} // namespace tavelin
