/*
 * Decides from the SMC's fan keys whether every fan is under automatic control, reading the fan
 * count first and then each fan's mode, and can run that check on the poller's queue.
 */
#include "app/control/HelperMigrationSafety.h"

#include <cmath>
#include <cstdint>

#include "app/control/HardwarePolling.h"
#include "app/hardware/HardwareReader.h"

namespace tavelin::HelperMigrationSafety {

namespace {

// Rejects NaN, infinities and fractions, so the casts to integers further down lose nothing and
// stay in range.
bool isWholeWithin(double value, double low, double high)
{
    return std::isfinite(value) && std::floor(value) == value && value >= low && value <= high;
}

} // namespace

bool isAutomatic(const KeyReader& read)
{
    const auto count = read("FNum");
    if (!count || !isWholeWithin(*count, 0, 16))
        return false;
    if (const auto unlock = read("Ftst"); unlock && *unlock != 0)
        return false;
    const int fans = static_cast<int>(*count);
    for (int index = 0; index < fans; ++index) {
        const std::string prefix = "F" + std::to_string(index);
        auto mode = read(prefix + "Md");
        if (!mode)
            mode = read(prefix + "md");
        if (mode) {
            if (*mode != 0 && *mode != 3)
                return false;
            continue;
        }
        const auto forced = read("FS! ");
        if (!forced || !isWholeWithin(*forced, 0, 65535))
            return false;
        // One bit per fan: a value of 5 (binary 101) marks fans 0 and 2 as forced. The count check
        // caps the index at 15, within the 16 bits accepted above.
        if ((static_cast<std::uint32_t>(*forced) >> index) & 1U)
            return false;
    }
    return true;
}

void isAutomaticBetweenPolls(HardwarePolling& poller, std::function<void(bool)> completion)
{
    poller.readBetweenPolls([completion = std::move(completion)](const HardwareReader& reader) {
        completion(isAutomatic([&reader](const std::string& key) { return reader.number(key); }));
    });
}

} // namespace tavelin::HelperMigrationSafety
