#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/hardware/ShutdownCauseCategory.h"
#include "app/hardware/ShutdownEvent.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// Turns log lines carrying "Previous shutdown cause: <code>" into distinct, newest-first events
// with a category and a plain-language summary. Pure functions.
namespace ShutdownCauseClassifier {

struct LogEntry
{
    WallTime date;
    std::string message;
    bool operator==(const LogEntry&) const = default;
};

std::pair<ShutdownCauseCategory, std::string> classify(std::int64_t code);
// The whole number after the phrase (any letter case), or absent when there is none.
std::optional<std::int64_t> extractCode(std::string_view message);
// Newest first; lines without a code and repeats within one minute are skipped; at most limit.
std::vector<ShutdownEvent> parse(std::vector<LogEntry> entries, std::size_t limit);

} // namespace ShutdownCauseClassifier

} // namespace tavelin
