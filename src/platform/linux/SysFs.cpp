/*
 * Turns small text attributes below a root folder into strings, integers and CPU counts. Each
 * public method builds its path from m_root and goes through the bounded readers of TextParsing,
 * so an attribute that cannot be read or parsed leaves a gap in the result instead of stopping the
 * call. Folder scans share listFolder, which fixes the order and the greatest number of entries.
 * m_root is set once by the constructor and nothing is cached, so each call reads the files again.
 */
#include "platform/linux/SysFs.h"

#include <algorithm>
#include <system_error>

#include "platform/linux/TextParsing.h"

namespace tavelin {

using namespace linuxfs;

SysFs::SysFs(std::filesystem::path root)
    : m_root(std::move(root))
{
}

namespace {

// An unreadable file and a blank first line both come back as an empty string, so callers cannot
// tell them apart.
std::string readText(const std::filesystem::path& path)
{
    return readLine(path).value_or(std::string{});
}

// `ok` tells only whether the folder could be opened. An error while stepping through it ends the
// walk and keeps the entries found so far.
std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder, bool& ok)
{
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    ok = !error;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        entries.push_back(it->path());
        // Bounds the work on a huge folder. The directory's own order is unspecified, so beyond
        // 256 entries the ones kept are arbitrary; sorting comes afterwards.
        if (entries.size() >= 256) {
            break;
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

std::optional<std::vector<SysFs::PowerSupply>> SysFs::powerSupplies() const
{
    bool ok = false;
    // The path has no leading slash: joining an absolute path would discard m_root and read the
    // live system.
    const auto entries = listFolder(m_root / "sys/class/power_supply", ok);
    if (!ok) {
        return std::nullopt;
    }
    std::vector<PowerSupply> supplies;
    for (const auto& folder : entries) {
        PowerSupply supply;
        supply.name = folder.filename().string();
        supply.type = readText(folder / "type");
        // A folder without a readable type is dropped whole. An empty vector therefore means no
        // usable supply, while nullopt means the class folder could not be opened.
        if (supply.type.empty()) {
            continue;
        }
        supply.scope = readText(folder / "scope");
        supply.status = readText(folder / "status");
        supply.health = readText(folder / "health");
        supply.online = readInt64(folder / "online");
        supply.capacity = readInt64(folder / "capacity");
        supply.chargeNow = readInt64(folder / "charge_now");
        supply.chargeFull = readInt64(folder / "charge_full");
        supply.chargeFullDesign = readInt64(folder / "charge_full_design");
        supply.energyNow = readInt64(folder / "energy_now");
        supply.energyFull = readInt64(folder / "energy_full");
        supply.energyFullDesign = readInt64(folder / "energy_full_design");
        supply.voltageNow = readInt64(folder / "voltage_now");
        supply.voltageMinDesign = readInt64(folder / "voltage_min_design");
        supply.currentNow = readInt64(folder / "current_now");
        supply.powerNow = readInt64(folder / "power_now");
        supply.temp = readInt64(folder / "temp");
        supply.cycleCount = readInt64(folder / "cycle_count");
        supply.timeToEmptyNow = readInt64(folder / "time_to_empty_now");
        supply.timeToFullNow = readInt64(folder / "time_to_full_now");
        supply.currentMax = readInt64(folder / "current_max");
        supply.voltageMax = readInt64(folder / "voltage_max");
        supplies.push_back(std::move(supply));
    }
    return supplies;
}

std::vector<std::int64_t> SysFs::gpuBusyPercents() const
{
    bool ok = false;
    std::vector<std::int64_t> values;
    // `ok` is not looked at here: a folder that cannot be opened gives the same empty result as a
    // machine without such a card.
    for (const auto& card : listFolder(m_root / "sys/class/drm", ok)) {
        // Connectors ("card0-eDP-1") share the card's device; only the card itself counts.
        const auto name = card.filename().string();
        if (name.rfind("card", 0) != 0 || name.find('-') != std::string::npos) {
            continue;
        }
        if (const auto value = readInt64(card / "device/gpu_busy_percent")) {
            values.push_back(*value);
        }
    }
    return values;
}

std::string SysFs::dmi(const std::string& attribute) const
{
    auto text = readSmallFile(m_root / "sys/devices/virtual/dmi/id" / attribute, 4096);
    if (!text) {
        return {};
    }
    // Without a zero byte, find gives npos and min keeps the full size; with one at index 5, five
    // characters remain.
    text->resize(std::min(text->size(), text->find('\0')));
    return std::string(trim(*text));
}

std::string SysFs::deviceTreeModel() const
{
    // A first file that is readable but blank does not end the search: the second path is still
    // tried.
    for (const char* path : {"proc/device-tree/model", "sys/firmware/devicetree/base/model"}) {
        auto text = readSmallFile(m_root / path, 4096);
        if (!text)
            continue;
        text->resize(std::min(text->size(), text->find('\0')));
        if (const std::string_view model = trim(*text); !model.empty())
            return std::string(model);
    }
    return {};
}

std::string SysFs::platformProfile() const
{
    return readText(m_root / "sys/firmware/acpi/platform_profile");
}

std::optional<int> SysFs::onlineCpuCount() const
{
    const auto line = readLine(m_root / "sys/devices/system/cpu/online");
    // "0-3,8" gives 5. Unreadable and malformed lists both give nullopt, never 0.
    return line ? countCpuList(*line) : std::nullopt;
}

std::optional<int> SysFs::performanceCpuCount() const
{
    const auto line = readLine(m_root / "sys/devices/cpu_core/cpus");
    return line ? countCpuList(*line) : std::nullopt;
}

std::optional<int> SysFs::efficiencyCpuCount() const
{
    const auto line = readLine(m_root / "sys/devices/cpu_atom/cpus");
    return line ? countCpuList(*line) : std::nullopt;
}

} // namespace tavelin
