/*
 * Keeps fan state in memory and logs calls as text for tests to compare. Calls are logged before
 * any check, so failed ones appear too. The hooks let a test act in the middle of a call.
 */
#include "fakes/FakeFanHardware.h"

namespace tavelin {

namespace {
std::string number(double value)
{
    // Drops the fraction, so 2000.9 is logged as "2000".
    return std::to_string(static_cast<long long>(value));
}
} // namespace

FakeFanHardware::FakeFanHardware(int count)
    : fans(static_cast<std::size_t>(count))
{
}

std::int64_t FakeFanHardware::fanCount()
{
    if (recordCalls)
        calls.push_back("fanCount");
    // The override changes only the reported count; the other calls still check against the fans
    // vector.
    return reportedFanCount.value_or(static_cast<std::int64_t>(fans.size()));
}

std::optional<FanSpeedRange> FakeFanHardware::bounds(int fan)
{
    if (recordCalls)
        calls.push_back("bounds " + std::to_string(fan));
    if (fan < 0 || static_cast<std::size_t>(fan) >= fans.size())
        return std::nullopt;
    return fans[static_cast<std::size_t>(fan)].range;
}

bool FakeFanHardware::set(int fan, double rpm)
{
    if (recordCalls)
        calls.push_back("set " + std::to_string(fan) + " " + number(rpm));
    // Runs before the failure check, so a fan the hook adds to failSet fails in this same call.
    if (whileForcing)
        whileForcing(fan);
    if (failSet.count(fan) != 0 || fan < 0 || static_cast<std::size_t>(fan) >= fans.size())
        return false;
    unlocked = true;
    fans[static_cast<std::size_t>(fan)].manual = true;
    fans[static_cast<std::size_t>(fan)].target = rpm;
    return true;
}

bool FakeFanHardware::automatic(int fan)
{
    if (recordCalls)
        calls.push_back("automatic " + std::to_string(fan));
    if (failAutomatic.count(fan) != 0 || fan < 0 || static_cast<std::size_t>(fan) >= fans.size())
        return false;
    // The unlock and the last target stay as they were; only releaseManualUnlock() clears the
    // unlock.
    fans[static_cast<std::size_t>(fan)].manual = false;
    return true;
}

bool FakeFanHardware::handBack(int fan)
{
    if (whileHandingBack)
        whileHandingBack(fan);
    return automatic(fan);
}

bool FakeFanHardware::releaseManualUnlock()
{
    if (recordCalls)
        calls.push_back("release");
    if (failRelease)
        return false;
    unlocked = false;
    return true;
}

} // namespace tavelin
