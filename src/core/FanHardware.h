#pragma once

#include <cstdint>
#include <optional>

namespace tavelin {

// A fan's speed range in RPM, closed at both ends.
struct FanSpeedRange
{
    double minimum = 0;
    double maximum = 0;
    bool operator==(const FanSpeedRange&) const = default;
};

// The helper's view of the fans. Live: SMCFanHardware (helper/); tests: FakeFanHardware. Not
// thread-safe: every call is serialised by the caller (the helper's SMC lock).
class FanHardware
{
public:
    virtual ~FanHardware() = default;

    // How many fans the machine reports; may be nonsense (negative, huge) on a broken SMC.
    virtual std::int64_t fanCount() = 0;
    // The fan's range, absent when it cannot be read.
    virtual std::optional<FanSpeedRange> bounds(int fan) = 0;
    // Takes manual control of the fan and sets its target speed; true on success.
    virtual bool set(int fan, double rpm) = 0;
    // Gives the fan back to the machine's automatic control; true only once that is confirmed.
    virtual bool automatic(int fan) = 0;
    // The same for a fan the caller owns, which no other request touches meanwhile: the helper's
    // hardware may let its lock go while it waits for the return to show.
    virtual bool handBack(int fan) { return automatic(fan); }
    // Undoes whatever unlock manual control needed; called only when no fan is held any more.
    virtual bool releaseManualUnlock() = 0;
};

} // namespace tavelin
