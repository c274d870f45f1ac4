/*
 * Decides from a few controller readings whether fan commands are possible, and words the reason
 * when they are not. The checks run from the fan count through each fan's speed range and mode to
 * the unlock value, and the first failure settles the result. Reading goes through the supplied
 * function, so nothing here touches hardware directly or writes to it.
 */
#include "app/hardware/FanControlSupport.h"

#include <cmath>

namespace tavelin {

namespace {

bool isWholeIn(double value, double low, double high)
{
    // The finite test comes first because truncating an infinity gives the same infinity, which
    // would pass as whole.
    return std::isfinite(value) && std::trunc(value) == value && value >= low && value <= high;
}

FanControlSupport unsupported(std::string reason)
{
    return FanControlSupport{FanControlSupport::Unsupported{std::move(reason)}};
}

} // namespace

FanControlSupport FanControlSupport::classify(const KeyReader& read)
{
    const auto fanCount = read("FNum");
    if (!fanCount || *fanCount == 0.0)
        return FanControlSupport{NoFans{}};
    // A NaN or fractional count gets this far and is rejected here, which also makes the cast and
    // the loop bound below well defined.
    if (!isWholeIn(*fanCount, 1, 16))
        return unsupported("unexpected fan count");

    const int count = static_cast<int>(*fanCount);
    for (int index = 0; index < count; ++index) {
        const std::string prefix = "F" + std::to_string(index);
        // Keys count fans from 0 and messages from 1: a bad range under "F0Mn" is reported as fan
        // 1.
        const std::string number = std::to_string(index + 1);
        const auto minimum = read(prefix + "Mn");
        const auto maximum = read(prefix + "Mx");
        if (!minimum || !maximum || !std::isfinite(*minimum) || !std::isfinite(*maximum) || *minimum < 0 ||
            *minimum >= *maximum || *maximum > 20000)
            return unsupported("fan " + number + " reports no valid speed range");
        // The mode key is accepted in either spelling; the second is read only when the first is
        // absent.
        auto mode = read(prefix + "Md");
        if (!mode)
            mode = read(prefix + "md");
        if (!mode)
            return unsupported("fan " + number + " has no control register");
        if (!isWholeIn(*mode, 0, 3))
            return unsupported("fan " + number + " reports an unknown mode");
    }
    const auto unlock = read("Ftst");
    // Only a present value other than 0 or 1 is refused. NaN equals neither, so it is refused too.
    if (!unlock || *unlock == 0.0 || *unlock == 1.0)
        return FanControlSupport{ModeKeys{}};
    return unsupported("unexpected unlock value");
}

std::optional<std::string> FanControlSupport::explanation() const
{
    if (std::holds_alternative<NoFans>(value))
        return std::string("This Mac has no fans. Tavelin shows temperatures only.");
    if (const auto* reason = std::get_if<Unsupported>(&value))
        return "Tavelin doesn't recognise this Mac's fan controller (" + reason->reason +
               "), so it monitors only and never changes your fans.";
    return std::nullopt;
}

} // namespace tavelin
