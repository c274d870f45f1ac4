#include "ui/presets/TemporaryPresetMenuModel.h"

#include <chrono>

namespace tavelin {

std::optional<WallTime> nextClockTime(int hour, WallTime now, const Calendar& calendar)
{
    DateComponents wanted = calendar.components(now);
    wanted.hour = hour;
    wanted.minute = 0;
    wanted.second = 0;
    // The exact form gives a repeated time's first occurrence; only a skipped time needs the
    // lenient one, which moves it forward past the gap to the next time that exists.
    std::optional<WallTime> candidate = calendar.exactDate(wanted);
    if (!candidate)
        candidate = calendar.lenientDate(wanted);
    if (!candidate)
        return std::nullopt;
    if (*candidate > now + std::chrono::seconds(60))
        return candidate;
    return calendar.addingDays(*candidate, 1);
}

TemporaryMenuModel makeTemporaryMenu(WallTime now, const Calendar& calendar, std::vector<RunningAppInfo> apps)
{
    return {nextClockTime(temporaryMenuText::eveningHour, now, calendar), std::move(apps)};
}

TemporaryOverride::Expiry durationExpiry(double seconds, WallTime chosenAt)
{
    return TemporaryOverride::Deadline {
        chosenAt + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds))};
}

TemporaryOverride::Expiry untilAppQuitsExpiry(const RunningAppInfo& app)
{
    return TemporaryOverride::UntilAppQuits {TrackedAppProcess::from(app)};
}

} // namespace tavelin
