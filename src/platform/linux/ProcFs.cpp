#include "platform/linux/ProcFs.h"

#include <cmath>
#include <string_view>

#include "platform/linux/TextParsing.h"

namespace tavelin {

using namespace linuxfs;

ProcFs::ProcFs(std::filesystem::path root)
    : m_root(std::move(root))
{
}

namespace {

// The fields after the "cpu"/"cpuN" label; guest time is already inside user and nice, so the
// two guest columns are not read (adding them would count that time twice).
std::optional<ProcFs::CpuTicks> parseCpuLine(const std::vector<std::string_view>& fields)
{
    if (fields.size() < 5) {
        return std::nullopt;
    }
    std::uint64_t values[8] = {};
    const std::size_t available = std::min<std::size_t>(fields.size() - 1, 8);
    for (std::size_t i = 0; i < available; ++i) {
        const auto value = parseUInt64(fields[i + 1]);
        if (!value) {
            return std::nullopt;
        }
        values[i] = *value;
    }
    return ProcFs::CpuTicks{values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
}

bool isCoreLabel(std::string_view label)
{
    if (label.size() <= 3 || label.substr(0, 3) != "cpu") {
        return false;
    }
    return parseUInt64(label.substr(3)).has_value();
}

} // namespace

std::optional<ProcFs::Stat> ProcFs::stat() const
{
    const auto text = readSmallFile(m_root / "proc/stat", 1024 * 1024);
    if (!text) {
        return std::nullopt;
    }
    Stat result;
    bool coresGarbled = false;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const auto line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
        const auto fields = splitFields(line);
        if (fields.empty()) {
            continue;
        }
        if (fields[0] == "cpu") {
            result.total = parseCpuLine(fields);
        } else if (isCoreLabel(fields[0])) {
            // A garbled core line would shift every later core onto the wrong slot; dropping the
            // whole list makes the sampler start over instead. The lines after the cores (btime)
            // are still read.
            if (coresGarbled) {
                continue;
            }
            const auto ticks = parseCpuLine(fields);
            if (!ticks) {
                result.cores.clear();
                coresGarbled = true;
                continue;
            }
            result.cores.push_back(*ticks);
        } else if (fields[0] == "btime" && fields.size() >= 2) {
            result.bootTimeSeconds = parseInt64(fields[1]);
        }
    }
    return result;
}

std::optional<std::map<std::string, std::uint64_t, std::less<>>> ProcFs::meminfo() const
{
    const auto text = readSmallFile(m_root / "proc/meminfo");
    if (!text) {
        return std::nullopt;
    }
    std::map<std::string, std::uint64_t, std::less<>> values;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const auto line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const auto fields = splitFields(line.substr(colon + 1));
        if (fields.empty()) {
            continue;
        }
        const auto number = parseUInt64(fields[0]);
        if (!number) {
            continue;
        }
        std::uint64_t multiplier = 1;
        if (fields.size() >= 2) {
            if (fields[1] != "kB") {
                continue;
            }
            multiplier = 1024;
        }
        if (*number > UINT64_MAX / multiplier) {
            continue;
        }
        values.insert_or_assign(std::string(trim(line.substr(0, colon))), *number * multiplier);
    }
    return values;
}

std::optional<ProcFs::MemoryStall> ProcFs::memoryStall() const
{
    const auto text = readSmallFile(m_root / "proc/pressure/memory", 4096);
    if (!text) {
        return std::nullopt;
    }
    std::optional<double> some;
    std::optional<double> full;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const auto line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
        const auto fields = splitFields(line);
        if (fields.size() < 2 || (fields[0] != "some" && fields[0] != "full")) {
            continue;
        }
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (fields[i].substr(0, 6) != "avg10=") {
                continue;
            }
            const auto value = parseDouble(fields[i].substr(6));
            if (value && std::isfinite(*value) && *value >= 0 && *value <= 100) {
                (fields[0] == "some" ? some : full) = *value;
            }
            break;
        }
    }
    if (!some) {
        return std::nullopt;
    }
    return MemoryStall{*some, full.value_or(0)};
}

std::optional<std::array<double, 3>> ProcFs::loadAverages() const
{
    const auto line = readLine(m_root / "proc/loadavg");
    if (!line) {
        return std::nullopt;
    }
    const auto fields = splitFields(*line);
    if (fields.size() < 3) {
        return std::nullopt;
    }
    std::array<double, 3> result{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = parseDouble(fields[i]);
        if (!value || !std::isfinite(*value) || *value < 0) {
            return std::nullopt;
        }
        result[i] = *value;
    }
    return result;
}

std::optional<double> ProcFs::uptimeSeconds() const
{
    const auto line = readLine(m_root / "proc/uptime");
    if (!line) {
        return std::nullopt;
    }
    const auto fields = splitFields(*line);
    if (fields.empty()) {
        return std::nullopt;
    }
    const auto value = parseDouble(fields[0]);
    if (!value || !std::isfinite(*value) || *value < 0) {
        return std::nullopt;
    }
    return value;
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
            return std::string(trim(line.substr(colon + 1)));
        }
    }
    return {};
}

} // namespace tavelin
