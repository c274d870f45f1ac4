#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "app/hardware/HardwareReader.h"
#include "app/hardware/SensorDiscovery.h"

namespace tavelin {

// Which temperature sensors this Mac offers, their names and groups, the aggregates (CPU and GPU
// averages and maxima, the chip's hottest reading, chassis airflow), and how any sensor is read
// and tested for plausibility. Stateless; discovery reads through the reader it is given, so the
// reader's own serialisation rule applies.
namespace SensorCatalog {

struct TableRow
{
    std::string_view key;
    std::string_view name;
    SensorGroup group;
};

extern const std::array<TableRow, 29> sensorTable;
extern const std::array<std::string_view, 5> chassisKeys;
extern const std::array<std::string_view, 3> airflowKeys;

// Never fails: missing keys, unreadable values and an empty HID dictionary leave sensors out.
SensorDiscovery discoverWithMetadata(bool showAllKeys, const HardwareReader& hardware);

using SmcReader = std::function<std::optional<double>(const std::string&)>;
// The plausible value in °C, or nullopt. Leaves: SMC keys starting with "Tg" count from 10 °C
// (inclusive), every other leaf lies strictly between 1 and 130 °C; aggregates skip absent members.
std::optional<double> read(const SensorSource& source, const std::map<std::string, double>& hid, const SmcReader& smc);

// One leaf's raw reading as a sensor value: from 10 °C (inclusive) for graphics SMC keys (those
// starting with "Tg"), strictly between 1 and 130 °C for every other leaf; nullopt otherwise.
std::optional<double> acceptLeaf(std::optional<double> raw, bool graphicsKey);
bool isGraphicsKey(std::string_view key);
// An average or hottest source's value from its members: the members that read are added, the
// absent ones skipped; nothing when no member read.
struct MemberValues
{
    void add(std::optional<double> value);
    std::optional<double> result(bool average) const;

private:
    double m_sum = 0.0;
    double m_maximum = 0.0;
    int m_count = 0;
};
// Every HID product name the descriptors' sources use, at any depth.
std::set<std::string> hidNames(const std::vector<SensorDescriptor>& descriptors);

} // namespace SensorCatalog

} // namespace tavelin
