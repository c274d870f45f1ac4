/*
 * Turns one process sample into the finished texts, sizes and tints of a row, so that the widget
 * only has to show them. The load bar is capped at one full processor's worth, while the
 * percentage text keeps the real figure.
 */
#include "ui/common/ProcessRowModel.h"

#include "app/dashboard/DisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <charconv>

namespace tavelin {

namespace {

// "%.0f%%" (compact) or "%.1f%%" (full), with a point whatever LC_NUMERIC the desktop gave the
// application.
std::string percentText(double percent, bool compact)
{
    char buffer[64];
    // A number too long for the buffer makes to_chars report an error, and the text becomes "—%".
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof(buffer), percent, std::chars_format::fixed, compact ? 0 : 1);
    return (error == std::errc() ? std::string(buffer, end) : std::string("—")) + "%";
}

} // namespace

double processLoadFraction(double cpuPercent)
{
    if (std::isnan(cpuPercent))
        return 0;
    return std::clamp(cpuPercent / 100.0, 0.0, 1.0);
}

ProcessRowModel processRowModel(const ProcessSample& process, bool compact)
{
    ProcessRowModel row;
    row.identity = {process.id, process.startSec, process.startUsec};
    row.name = process.name;
    row.compact = compact;
    row.iconSize = compact ? 14 : 16;
    row.spacing = compact ? 6 : 8;
    row.showsLoadBar = !compact;
    row.loadFraction = processLoadFraction(process.cpuPercent);
    // At 2 % the share would be 1.08 points, so the minimum of 3 is used; 50 % gives 27. At 250 %
    // the bar stays at 54 while the full layout's text reads "250.0%".
    row.loadBarFill = std::max(processRowMetrics::loadBarMinimumFill,
                               row.loadFraction * processRowMetrics::loadBarWidth);
    const bool busy = process.cpuPercent >= 100;
    row.loadTint = busy ? Tint::orange : Tint::accent;
    row.percentTint = busy ? Tint::orange : Tint::primary;
    row.percent = percentText(process.cpuPercent, compact);
    row.percentWidth = compact ? 38 : 54;
    if (!compact)
        row.memory = formatProcessMemory(process.residentBytes);
    row.accessibleText = process.name + ", " + row.percent + (compact ? "" : ", " + row.memory);
    return row;
}

} // namespace tavelin
