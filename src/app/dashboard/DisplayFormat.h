#pragma once

#include <cstdint>
#include <string>

namespace tavelin {

// Short texts shared by several views. C locale whatever the process locale says.

// printf into a string, however long it comes out, in the C locale whatever the process locale
// says ("12.5 W", never "12,5 W": Qt applies the desktop's LC_NUMERIC to the whole process).
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...);

// A process's memory in binary units: "%.1f GB" from 1024 MB up, "%.0f MB" from 1 MB up, "< 1 MB"
// below that, "0 MB" for nothing at all.
std::string formatProcessMemory(std::uint64_t bytes);

// Seconds as "<m> min" below an hour and "<h> h <m> min" from 60 minutes on, minutes truncated
// toward zero (so -90 s reads "-1 min"). "—" when the value is not finite or its minutes do not
// fit a 64-bit integer.
std::string formatDuration(double seconds);

} // namespace tavelin
