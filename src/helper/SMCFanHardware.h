#pragma once

#include "core/FanHardware.h"
#include "helper/SmcKeyAccess.h"
#include "platform/files/UniqueFd.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace tavelin {

// The fans as the SMC exposes them, and every write the helper makes: manual mode behind the
// "Ftst" unlock, each change confirmed by reading it back, the "FS! " bitmask for fans without a
// mode key, and the way back to automatic control. Also keeps the control marker file, which
// exists while a fan may be in manual mode and survives a crash, so that the next start returns
// what a dead run left forced. The waits between confirmation reads (100 ms) go through `sleep`
// so tests run them on no time at all. Not thread-safe: the daemon's SMC lock covers every call;
// the waits sleep with the lock held on purpose, so no other sequence interleaves with a fan's.
class SMCFanHardware final : public FanHardware
{
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    SMCFanHardware(SmcKeyAccess& smc, std::filesystem::path controlMarker, Sleep sleep);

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
    bool setAuto(int fan);
    void clearControl();
    // When the control marker exists, a previous run may have left fans forced: return every fan
    // and undo the unlock. True when there was nothing to do or everything was returned. Fans in
    // `ownedFans` belong to live connections of this run (a recovery retried after start-up) and
    // are left alone, and so is the unlock while any of them is held.
    bool recoverOrphanedControl(const std::set<int>& ownedFans = {});

    bool didUnlock() const { return m_didUnlock; }

private:
    bool unlockManualControl();
    bool forceLegacy(int fan);
    bool setAutoLegacy(int fan);
    std::optional<std::int64_t> readLegacyMask();
    void createControlMarker();
    // Reads `key` up to `attempts` times, waiting between reads, until `accept` holds.
    bool pollUntil(const std::string& key, int attempts, const std::function<bool(double)>& accept);

    SmcKeyAccess& m_smc;
    std::filesystem::path m_controlMarker;
    Sleep m_sleep;
    bool m_didUnlock = false;
    // The marker this process made, kept open: while it still has a name, every "SET" finds it
    // with one fstat instead of looking the path up again.
    UniqueFd m_marker;
};

} // namespace tavelin
