/*
 * Loads one proc file per call and walks it as views into that text, with nextLine cutting lines
 * and nextField or a colon search cutting the parts of each. Numbers and names are copied out
 * before the text goes away, so no result points into a buffer. Nothing is kept between calls
 * except the paths built by the constructor. How bad input is treated differs by reader: stat and
 * memory leave out what does not parse and keep the rest, while loadAverages gives up on the first
 * bad number.
 */
#include "platform/linux/ProcFs.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/linux/TextParsing.h"

namespace tavelin {

using namespace linuxfs;

// The paths are built from m_root because `root` has already been moved from. This relies on
// m_root being declared before them in the class, since members are initialised in that order.
ProcFs::ProcFs(std::filesystem::path root)
    : m_root(std::move(root))
    , m_statPath(m_root / "proc/stat")
    , m_meminfoPath(m_root / "proc/meminfo")
    , m_pressurePath(m_root / "proc/pressure/memory")
    , m_loadavgPath(m_root / "proc/loadavg")
{
}

namespace {

// Line by line over a file's text; the last line needs no line feed.
std::string_view nextLine(std::string_view& rest)
{
    const auto newline = rest.find('\n');
    const auto line = rest.substr(0, newline);
    // Text that ends in a line feed leaves `rest` empty, so the callers' loops stop without a last
    // blank line: "a\n\nb\n" gives "a", "", "b".
    rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    return line;
}

// The fields after the "cpu"/"cpuN" label; guest time is already inside user and nice, so the
// two guest columns are not read (adding them would count that time twice).
std::optional<ProcFs::CpuTicks> parseCpuLine(std::string_view rest)
{
    // Columns that the line lacks stay zero: "10 0 5 100" gives user 10, nice 0, system 5, idle
    // 100 and zero for the other four.
    std::uint64_t values[8] = {};
    std::size_t count = 0;
    for (auto field = nextField(rest); !field.empty() && count < 8; field = nextField(rest)) {
        const auto value = parseUInt64(field);
        if (!value) {
            return std::nullopt;
        }
        values[count++] = *value;
    }
    // User, nice, system and idle are the least that makes a usable line.
    if (count < 4) {
        return std::nullopt;
    }
    return ProcFs::CpuTicks{values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
}

// Accepts "cpu0" or "cpu12" but not the bare "cpu" of the total line, nor "cpufreq", whose tail is
// no number.
bool isCoreLabel(std::string_view label)
{
    if (label.size() <= 3 || label.substr(0, 3) != "cpu") {
        return false;
    }
    return parseUInt64(label.substr(3)).has_value();
}

using MemField = std::optional<std::uint64_t> ProcFs::MemInfo::*;
// Maps a file name to the member that receives it; a new MemInfo field stays absent until it has a
// row here. Names are compared whole, so "SwapCached" is not taken for "Cached".
constexpr std::pair<std::string_view, MemField> memFields[] = {
    {"MemTotal", &ProcFs::MemInfo::memTotal},
    {"AnonPages", &ProcFs::MemInfo::anonPages},
    {"Unevictable", &ProcFs::MemInfo::unevictable},
    {"SUnreclaim", &ProcFs::MemInfo::sUnreclaim},
    {"KernelStack", &ProcFs::MemInfo::kernelStack},
    {"PageTables", &ProcFs::MemInfo::pageTables},
    {"Zswap", &ProcFs::MemInfo::zswap},
    {"Cached", &ProcFs::MemInfo::cached},
    {"Buffers", &ProcFs::MemInfo::buffers},
    {"SReclaimable", &ProcFs::MemInfo::sReclaimable},
    {"SwapTotal", &ProcFs::MemInfo::swapTotal},
    {"SwapFree", &ProcFs::MemInfo::swapFree},
};

} // namespace

std::optional<ProcFs::Stat> ProcFs::stat() const
{
    const auto text = readSmallFile(m_statPath, 1024 * 1024);
    if (!text) {
        return std::nullopt;
    }
    return parseStat(*text);
}

ProcFs::Stat ProcFs::parseStat(std::string_view text)
{
    Stat result;
    // Remembers the failure for the rest of the text. Clearing the list alone would not do: with
    // cpu1 garbled, cpu2 would then be stored at index 0.
    bool coresGarbled = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        auto line = nextLine(rest);
        // Only the label is split off: the "intr" line alone can hold thousands of numbers.
        const auto label = nextField(line);
        if (label == "cpu") {
            // Judged apart from the cores: a garbled total is left absent while the core list can
            // still be filled.
            result.total = parseCpuLine(line);
        } else if (isCoreLabel(label)) {
            // A garbled core line would shift every later core onto the wrong slot; dropping the
            // whole list makes the sampler start over instead. The lines after the cores (btime)
            // are still read.
            if (coresGarbled) {
                continue;
            }
            const auto ticks = parseCpuLine(line);
            if (!ticks) {
                result.cores.clear();
                coresGarbled = true;
                continue;
            }
            // The index is the position in the file, not the N of the label: with lines for cpu0
            // and cpu2 only, cpu2 sits at index 1.
            result.cores.push_back(*ticks);
        } else if (label == "btime") {
            result.bootTimeSeconds = parseInt64(nextField(line));
        }
    }
    return result;
}

std::optional<ProcFs::MemInfo> ProcFs::memory() const
{
    const auto text = readSmallFile(m_meminfoPath);
    if (!text) {
        return std::nullopt;
    }
    MemInfo result;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto line = nextLine(rest);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const auto name = trim(line.substr(0, colon));
        const auto* field = std::find_if(std::begin(memFields), std::end(memFields),
                                         [&](const auto& entry) { return entry.first == name; });
        if (field == std::end(memFields)) {
            continue;
        }
        auto values = line.substr(colon + 1);
        const auto number = parseUInt64(nextField(values));
        const auto unit = nextField(values);
        // A line must hold one number and at most one unit; a third field means another format,
        // and the member keeps what it had.
        if (!number || !nextField(values).empty()) {
            continue;
        }
        std::uint64_t multiplier = 1;
        if (!unit.empty()) {
            if (unit != "kB") {
                continue;
            }
            multiplier = 1024;
        }
        // Tested by division before multiplying, because the unsigned product would wrap silently.
        // With kB the largest accepted number is 18014398509481983.
        if (*number > UINT64_MAX / multiplier) {
            continue;
        }
        // "MemTotal: 16 kB" stores 16384. If a name occurs twice, the last line that parses wins.
        result.*(field->second) = *number * multiplier;
    }
    return result;
}

std::optional<ProcFs::MemoryStall> ProcFs::memoryStall() const
{
    const auto text = readSmallFile(m_pressurePath, 4096);
    if (!text) {
        return std::nullopt;
    }
    std::optional<double> some;
    std::optional<double> full;
    std::string_view rest = *text;
    while (!rest.empty()) {
        auto line = nextLine(rest);
        const auto label = nextField(line);
        if (label != "some" && label != "full") {
            continue;
        }
        for (auto field = nextField(line); !field.empty(); field = nextField(line)) {
            // Looks for the field by its key, not its position, in lines such as "some avg10=1.50
            // avg60=0.75 total=1234". A field shorter than six characters just compares unequal.
            if (field.substr(0, 6) != "avg10=") {
                continue;
            }
            const auto value = parseDouble(field.substr(6));
            if (value && std::isfinite(*value) && *value >= 0 && *value <= 100) {
                (label == "some" ? some : full) = *value;
            }
            // The first avg10 field settles the line, even when its value was rejected.
            break;
        }
    }
    if (!some) {
        return std::nullopt;
    }
    // The "some" figure is required, but a missing or rejected "full" counts as 0.
    return MemoryStall{*some, full.value_or(0)};
}

std::optional<std::array<double, 3>> ProcFs::loadAverages() const
{
    const auto line = readLine(m_loadavgPath);
    if (!line) {
        return std::nullopt;
    }
    std::string_view rest = *line;
    std::array<double, 3> result{};
    // Takes the first three fields and ignores the rest of the line. One bad value drops all
    // three, so a caller never gets a partly filled array.
    for (auto& average : result) {
        const auto value = parseDouble(nextField(rest));
        if (!value || !std::isfinite(*value) || *value < 0) {
            return std::nullopt;
        }
        average = *value;
    }
    return result;
}

std::string ProcFs::cpuModelName() const
{
    const auto text = readSmallFile(m_root / "proc/cpuinfo", 256 * 1024);
    if (!text) {
        return {};
    }
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const auto line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && trim(line.substr(0, colon)) == "model name") {
            // Only the first colon separates, so a name that contains colons stays whole.
            return std::string(trim(line.substr(colon + 1)));
        }
    }
    return {};
}

} // namespace tavelin
