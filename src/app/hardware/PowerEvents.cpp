/*
 * Looks up the boot time by its name and gives no value for another name or an unusable time.
 */
#include "app/hardware/PowerEvents.h"

#include "platform/linux/ProcFs.h"

namespace tavelin::PowerEvents {

std::optional<WallTime> time(std::string_view name, const std::filesystem::path& root)
{
    if (name != "kern.boottime") {
        return std::nullopt;
    }
    const auto stat = ProcFs(root).stat();
    // A boot time of 0 or less counts as unknown, not as 1970.
    if (!stat || !stat->bootTimeSeconds || *stat->bootTimeSeconds <= 0 ||
        *stat->bootTimeSeconds > 253402300799) { // beyond year 9999 is garbage
        return std::nullopt;
    }
    return WallTime(std::chrono::seconds(*stat->bootTimeSeconds));
}

} // namespace tavelin::PowerEvents
