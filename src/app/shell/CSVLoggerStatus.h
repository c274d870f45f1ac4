#pragma once

#include <optional>
#include <string>

namespace tavelin {

// What the CSV logger last reported: the file it wrote or the file a problem concerns (absent for
// problems that concern no file, and at the start), and the problem's text (absent after a
// successful write). Equality takes both fields.
struct CSVLoggerStatus
{
    std::optional<std::string> currentFilePath;
    std::optional<std::string> lastError;

    bool operator==(const CSVLoggerStatus&) const = default;
};

} // namespace tavelin
