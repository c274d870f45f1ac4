#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavelin {

class HardwarePolling;

// Proof read straight from the SMC that no fan is under manual control, for when the installed
// helper cannot be asked (a helper of another build refuses us). Every doubt counts as "no".
namespace HelperMigrationSafety {

// A key's numeric value; none when the key cannot be read.
using KeyReader = std::function<std::optional<double>(const std::string& key)>;

// True when "FNum" is a whole number in 0...16, "Ftst" is unreadable or 0, and every fan's mode
// ("F<i>Md", else "F<i>md") is 0 or 3, or, with neither mode key, its bit of "FS! " is clear.
bool isAutomatic(const KeyReader& read);

// isAutomatic with the poller's own reader, on its poll queue: the SMC layer is not thread-safe, so
// the check never runs beside a poll's reads. Any thread; `completion` runs on the poll queue.
void isAutomaticBetweenPolls(HardwarePolling& poller, std::function<void(bool)> completion);

} // namespace HelperMigrationSafety

} // namespace tavelin
