#include "app/control/FanCommandDecision.h"

#include <cmath>

namespace tavelin {

std::optional<std::int64_t> wholeRPM(double rpm)
{
    if (!std::isfinite(rpm))
        return std::nullopt;
    const double truncated = std::trunc(rpm);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

namespace {

FanCommand set(double rpm)
{
    const auto whole = wholeRPM(rpm);
    if (!whole)
        return {};
    return {FanCommand::Kind::setRPM, rpm, *whole};
}

} // namespace

FanCommand decideFanCommand(const FanCommandInput& fan)
{
    if (fan.commandPending)
        return {};

    if (!fan.desiredRPM) {
        const bool needsHandBack = (fan.automaticMode && fan.needsAutoConfirmation) ||
                                   (fan.handedOffBySet && !fan.confirmedHandedBack);
        if (!needsHandBack)
            return {};
        // Still forced at whatever it was last sent (perhaps its minimum): its maximum keeps it
        // cooling while automatic is asked for again.
        if (fan.handBackUnconfirmed && fan.lastSent != fan.maxRPM && wholeRPM(fan.maxRPM))
            return set(fan.maxRPM);
        const bool retryDue = !fan.autoRetryAt || *fan.autoRetryAt <= fan.now;
        if (!fan.handBackOutstanding && retryDue)
            return {FanCommand::Kind::handBack};
        return {};
    }

    const double rpm = *fan.desiredRPM;
    const bool newlyFaulted = fan.faulted && !fan.wasFaulted;
    if (!newlyFaulted && fan.writeRetryAt && *fan.writeRetryAt > fan.now)
        return {};
    bool send = !fan.lastSent || !fan.isForced;
    if (!send)
        send = fan.faulted ? rpm != *fan.lastSent : std::abs(rpm - *fan.lastSent) >= resendThresholdRPM;
    return send ? set(rpm) : FanCommand {};
}

} // namespace tavelin
