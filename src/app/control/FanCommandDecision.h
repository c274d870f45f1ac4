#pragma once

#include <cstdint>
#include <optional>

#include "platform/runtime/Clock.h"

namespace tavelin {

// What the mode pass knows of one fan, for deciding its command. Times are monotonic.
struct FanCommandInput
{
    // The speed the fan should run at; none when it belongs to the system (automatic mode,
    // thermal guard, curve or profile hand-off).
    std::optional<double> desiredRPM;
    bool faulted = false;
    // Already faulted in the previous pass: a fan that faults only now skips its write back-off.
    bool wasFaulted = false;
    bool commandPending = false;
    // The reading shows the fan in manual mode.
    bool isForced = false;
    double maxRPM = 0;
    bool automaticMode = false;
    bool needsAutoConfirmation = false;
    // Handed to the system by a curve, a profile or the thermal guard.
    bool handedOffBySet = false;
    bool confirmedHandedBack = false;
    bool handBackOutstanding = false;
    // The helper could not confirm the fan's last hand-back.
    bool handBackUnconfirmed = false;
    std::optional<MonoTime> autoRetryAt;
    std::optional<MonoTime> writeRetryAt;
    std::optional<double> lastSent;
    MonoTime now;
};

// One fan's command for this pass: nothing, "AUTO", or "SET" with a whole speed.
struct FanCommand
{
    enum class Kind
    {
        nothing,
        handBack,
        setRPM,
    };
    Kind kind = Kind::nothing;
    // setRPM: the speed remembered as sent, and the whole number on the wire.
    double rpm = 0;
    std::int64_t wholeRPM = 0;

    bool operator==(const FanCommand&) const = default;
};

// A new speed is sent when it is at least this far from the last one (a faulted fan's maximum
// is sent exactly).
inline constexpr double resendThresholdRPM = 25;

// The mode pass's decision for one fan. A pending command holds everything back. Without a
// desired speed the fan is handed back when it needs that and its hand-back back-off allows; one
// the helper could not confirm is first run at its maximum. With one, the speed is sent unless the
// write back-off holds it, it is within 25 RPM of the last speed sent to a forced fan, or it does
// not fit a 64-bit whole number.
FanCommand decideFanCommand(const FanCommandInput& fan);

// Whole RPM toward zero, when the speed fits the protocol's 64-bit field at all.
std::optional<std::int64_t> wholeRPM(double rpm);

} // namespace tavelin
