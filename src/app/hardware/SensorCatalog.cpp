/*
 * Builds the list of temperature sensors from the keys and HID temperatures a machine reports, and
 * evaluates a single sensor's source. discoverWithMetadata takes the key list and HID temperatures
 * once, then adds cores, aggregates, table rows, airflow, fallbacks and, on request, leftover
 * keys. The order matters: later steps look at `used` and at the descriptors listed so far to
 * avoid repeats. read() walks a source tree, testing leaves with acceptLeaf and folding members
 * with MemberValues; SensorReadPlan relies on the same two, so a changed limit reaches both ways
 * of reading.
 */
#include "app/hardware/SensorCatalog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tavelin {

// Defaulted here rather than in the class, because comparing the member vectors needs SensorSource
// to be a complete type.
bool SensorSource::Average::operator==(const Average&) const = default;
bool SensorSource::Hottest::operator==(const Hottest&) const = default;

namespace SensorCatalog {

// Discovery walks the rows in this order, so it is also their display order. The declared size
// must match the rows: a missing row would leave an entry with an empty key.
const std::array<TableRow, 29> sensorTable{{
    {"TC0P", "CPU Proximity", SensorGroup::cpu},
    {"TC0D", "CPU Die", SensorGroup::cpu},
    {"TC0E", "CPU Die (Virtual)", SensorGroup::cpu},
    {"TC0F", "CPU Die (Filtered)", SensorGroup::cpu},
    {"TCXC", "CPU PECI", SensorGroup::cpu},
    {"TCGC", "CPU Graphics", SensorGroup::cpu},
    {"TG0P", "GPU Proximity", SensorGroup::gpu},
    {"TG0D", "GPU Die", SensorGroup::gpu},
    {"TGDD", "GPU Die (Discrete)", SensorGroup::gpu},
    {"TM0P", "Memory Proximity", SensorGroup::system},
    {"TN0P", "Northbridge", SensorGroup::system},
    {"TPCD", "Platform Controller Hub", SensorGroup::system},
    {"Th1H", "Heatsink", SensorGroup::system},
    {"TH0P", "Drive Proximity", SensorGroup::storage},
    {"TH0x", "SSD", SensorGroup::storage},
    {"TH0a", "SSD (Sensor A)", SensorGroup::storage},
    {"TH0b", "SSD (Sensor B)", SensorGroup::storage},
    {"TB0T", "Battery", SensorGroup::battery},
    {"TB1T", "Battery Cell 1", SensorGroup::battery},
    {"TB2T", "Battery Cell 2", SensorGroup::battery},
    {"TW0P", "Wi-Fi / Bluetooth", SensorGroup::system},
    {"Ts0P", "Palm Rest Left", SensorGroup::system},
    {"Ts1P", "Palm Rest Right", SensorGroup::system},
    {"TaLP", "Airflow Left", SensorGroup::system},
    {"TaTP", "Airflow Top", SensorGroup::system},
    {"TaRF", "Airflow Right", SensorGroup::system},
    {"TA0P", "Ambient", SensorGroup::system},
    {"TAOL", "Ambient (Lid)", SensorGroup::system},
    {"TCHP", "Charger Proximity", SensorGroup::system},
}};

// These are listed on presence alone; discovery does not ask them for a plausible reading first. A
// key has an effect here only if sensorTable has a row for it.
const std::array<std::string_view, 5> chassisKeys{"Ts0P", "Ts1P", "TaLP", "TaTP", "TaRF"};
// Each of these is also in chassisKeys and sensorTable, so the identifiers the airflow aggregate
// names belong to listed sensors. A key added only here would be an input without a row.
const std::array<std::string_view, 3> airflowKeys{"TaLP", "TaTP", "TaRF"};

namespace {

constexpr std::string_view pmuDiePrefix = "PMU tdie";

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps the length, so a text shorter than the prefix compares unequal instead of
    // being read past its end.
    return text.substr(0, prefix.size()) == prefix;
}

bool plausible(double value)
{
    // Both limits are exclusive: 1.0 and 130.0 fail, 1.1 and 129.9 pass.
    return std::isfinite(value) && value > 1.0 && value < 130.0;
}

// The whole number after "PMU tdie"; 0 when there is none or it does not parse.
long long dieNumber(const std::string& name)
{
    // The name must start with the prefix, as substr throws for a shorter one; discovery filters
    // the names before sorting them.
    const std::string_view rest = std::string_view(name).substr(pmuDiePrefix.size());
    long long number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // The digits must fill the whole rest: "PMU tdie12" gives 12, while "PMU tdie3b" and "PMU tdie
    // 4" give 0.
    if (rest.empty() || error != std::errc() || end != rest.data() + rest.size())
        return 0;
    return number;
}

void collectHidNames(const SensorSource& source, std::set<std::string>& names)
{
    if (const auto* hid = std::get_if<SensorSource::Hid>(&source.value)) {
        names.insert(hid->name);
    } else if (const auto* average = std::get_if<SensorSource::Average>(&source.value)) {
        for (const auto& member : average->sources)
            collectHidNames(member, names);
    } else if (const auto* hottest = std::get_if<SensorSource::Hottest>(&source.value)) {
        for (const auto& member : hottest->sources)
            collectHidNames(member, names);
    }
}

} // namespace

std::optional<double> read(const SensorSource& source, const std::map<std::string, double>& hid, const SmcReader& smc)
{
    // An empty reader counts as no reading, since calling an empty std::function would throw.
    if (const auto* key = std::get_if<SensorSource::Smc>(&source.value))
        return acceptLeaf(smc ? smc(key->key) : std::nullopt, isGraphicsKey(key->key));
    if (const auto* service = std::get_if<SensorSource::Hid>(&source.value)) {
        const auto found = hid.find(service->name);
        // HID services never get the graphics limits, whatever their name.
        return found == hid.end() ? std::nullopt : acceptLeaf(found->second, false);
    }
    // Only the two aggregate kinds are left here; another alternative in the variant would make
    // std::get throw.
    const bool isAverage = std::holds_alternative<SensorSource::Average>(source.value);
    const auto& members = isAverage ? std::get<SensorSource::Average>(source.value).sources
                                    : std::get<SensorSource::Hottest>(source.value).sources;
    MemberValues values;
    // A nested aggregate counts as one member, however many leaves it has. Members of 40, nothing
    // and 60 give an average of 50 and a hottest of 60.
    for (const auto& member : members)
        values.add(read(member, hid, smc));
    return values.result(isAverage);
}

void MemberValues::add(std::optional<double> value)
{
    if (!value)
        return;
    m_sum += *value;
    // The first value replaces the initial 0.0 instead of competing with it, so a lone -5 yields
    // -5.
    m_maximum = m_count == 0 ? *value : std::max(m_maximum, *value);
    ++m_count;
}

std::optional<double> MemberValues::result(bool average) const
{
    // Without this, an average would divide zero by zero and a maximum would report 0 as if it had
    // been read.
    if (m_count == 0)
        return std::nullopt;
    return average ? m_sum / m_count : m_maximum;
}

std::optional<double> acceptLeaf(std::optional<double> raw, bool graphicsKey)
{
    if (!raw || !std::isfinite(*raw))
        return std::nullopt;
    // The floor is higher here but inclusive: 10.0 passes and 9.9 fails, though 9.9 is accepted
    // for any other leaf.
    if (graphicsKey)
        return *raw >= 10.0 && *raw < 130.0 ? raw : std::nullopt;
    return plausible(*raw) ? raw : std::nullopt;
}

bool isGraphicsKey(std::string_view key)
{
    return startsWith(key, "Tg");
}

std::set<std::string> hidNames(const std::vector<SensorDescriptor>& descriptors)
{
    std::set<std::string> names;
    for (const auto& descriptor : descriptors)
        collectHidNames(descriptor.source, names);
    return names;
}

SensorDiscovery discoverWithMetadata(bool showAllKeys, const HardwareReader& hardware)
{
    const std::vector<std::string> keyList = hardware.allKeys();
    const std::set<std::string> keys(keyList.begin(), keyList.end());
    const std::map<std::string, double> hid = hardware.hidTemperatures();
    std::set<std::string> used;
    SensorDiscovery discovery;
    // Reads the hardware on each call, with the ordinary limits. Keys starting with "Tg" do not
    // reach it: the table has none, and the last step skips them as used.
    const auto plausibleNow = [&](const std::string& key) {
        const auto value = hardware.number(key);
        return value && plausible(*value);
    };

    // CPU cores: the processor die services when there are any, else the numbered SMC core keys.
    std::vector<SensorDescriptor> cores;
    std::vector<std::string> dieNames;
    for (const auto& [name, value] : hid)
        if (startsWith(name, pmuDiePrefix))
            dieNames.push_back(name);
    // The map yields names in text order, which puts "PMU tdie10" before "PMU tdie2"; sorting by
    // number puts 2 first. Names without a usable number share 0 and come first, and the stable
    // sort keeps their text order.
    std::stable_sort(dieNames.begin(), dieNames.end(),
                     [](const std::string& a, const std::string& b) { return dieNumber(a) < dieNumber(b); });
    for (const auto& name : dieNames)
        cores.push_back(
            {"hid:" + name, "CPU Die " + name.substr(pmuDiePrefix.size()), SensorGroup::cpu, SensorSource::hid(name)});
    if (dieNames.empty()) {
        // The digit is hexadecimal but the displayed number is decimal and starts at one: i = 10
        // looks for "TCAC" and names it "CPU Core 11". Presence is enough, with no reading taken.
        // When die services exist this loop is skipped, so these keys stay unused and can still
        // appear among the leftover keys.
        for (int i = 0; i < 16; ++i) {
            char key[8];
            std::snprintf(key, sizeof key, "TC%XC", static_cast<unsigned>(i));
            if (!keys.count(key))
                continue;
            cores.push_back({std::string("smc:") + key, "CPU Core " + std::to_string(i + 1), SensorGroup::cpu,
                             SensorSource::smc(key)});
            used.insert(key);
        }
    }

    std::vector<SensorDescriptor> aggregates;
    // Declared outside the block because the chip aggregate below needs the same leaves.
    std::vector<SensorSource> coreSources;
    if (!cores.empty()) {
        std::vector<std::string> coreIDs;
        for (const auto& core : cores) {
            coreSources.push_back(core.source);
            coreIDs.push_back(core.id);
        }
        aggregates.push_back({"cpu.avg", "CPU Average", SensorGroup::cpu, SensorSource::average(coreSources)});
        aggregates.push_back({"cpu.max", "CPU Hottest", SensorGroup::cpu, SensorSource::hottest(coreSources)});
        discovery.presentSensorIDs.insert({"cpu.avg", "cpu.max"});
        discovery.aggregateInputs["cpu.max"] = coreIDs;
        discovery.aggregateLeafSources["cpu.max"] = coreSources;
    }

    std::vector<SensorSource> gpuSources;
    // These keys feed the GPU aggregates but get no descriptors of their own, so gpu.max has leaf
    // sources and no aggregateInputs entry. Marking them used also keeps them out of the leftover
    // list.
    for (const auto& key : keys) // a std::set: ascending
        if (startsWith(key, "Tg")) {
            gpuSources.push_back(SensorSource::smc(key));
            used.insert(key);
        }
    if (!gpuSources.empty()) {
        aggregates.push_back({"gpu.avg", "GPU Average", SensorGroup::gpu, SensorSource::average(gpuSources)});
        aggregates.push_back({"gpu.max", "GPU Hottest", SensorGroup::gpu, SensorSource::hottest(gpuSources)});
        discovery.presentSensorIDs.insert({"gpu.avg", "gpu.max"});
        discovery.aggregateLeafSources["gpu.max"] = gpuSources;
    }

    std::vector<std::string> chipInputs;
    std::vector<SensorSource> chipLeaves;
    std::vector<SensorSource> chipSources;
    // The chip aggregate takes whichever of the two maxima exist, so one is enough. Its source
    // nests one hottest per input, while chipLeaves stays flat so that every recorded leaf is a
    // direct key or name. Cores at 60 and 72 with a GPU leaf at 65 give 72.
    for (const auto& [input, leaves] : {std::pair{"cpu.max", &coreSources}, std::pair{"gpu.max", &gpuSources}}) {
        if (!discovery.presentSensorIDs.count(input))
            continue;
        chipInputs.push_back(input);
        chipLeaves.insert(chipLeaves.end(), leaves->begin(), leaves->end());
        chipSources.push_back(SensorSource::hottest(*leaves));
    }
    if (!chipInputs.empty()) {
        discovery.presentSensorIDs.insert("chip.max");
        discovery.aggregateInputs["chip.max"] = chipInputs;
        discovery.aggregateLeafSources["chip.max"] = chipLeaves;
        aggregates.push_back({"chip.max", "Chip Hottest", SensorGroup::cpu, SensorSource::hottest(chipSources)});
    }

    // Aggregates go ahead of the cores they summarise, and both precede the table rows.
    discovery.descriptors = aggregates;
    discovery.descriptors.insert(discovery.descriptors.end(), cores.begin(), cores.end());

    for (const auto& row : sensorTable) {
        const std::string key(row.key);
        if (!keys.count(key))
            continue;
        const bool chassis = std::find(chassisKeys.begin(), chassisKeys.end(), row.key) != chassisKeys.end();
        // The chassis test comes first, which spares those keys a hardware read. A key rejected
        // here is not marked used, so the last step tests it again when all keys are wanted.
        if (!chassis && !plausibleNow(key))
            continue;
        discovery.descriptors.push_back({"smc:" + key, std::string(row.name), row.group, SensorSource::smc(key)});
        discovery.presentSensorIDs.insert("smc:" + key);
        used.insert(key);
    }

    std::vector<std::string> airflowIDs;
    std::vector<SensorSource> airflowSources;
    // No descriptors are added for the single keys, because the table step has already listed each
    // one that is present.
    for (const auto key : airflowKeys)
        if (keys.count(std::string(key))) {
            airflowIDs.push_back("smc:" + std::string(key));
            airflowSources.push_back(SensorSource::smc(std::string(key)));
        }
    if (!airflowSources.empty()) {
        discovery.presentSensorIDs.insert("chassis.airflow");
        discovery.aggregateInputs["chassis.airflow"] = airflowIDs;
        discovery.aggregateLeafSources["chassis.airflow"] = airflowSources;
        discovery.descriptors.push_back(
            {"chassis.airflow", "Airflow", SensorGroup::system, SensorSource::hottest(airflowSources)});
    }

    // Looks at the descriptors as they stand when called, so the fallbacks below must come after
    // the table rows.
    const auto hasGroup = [&](SensorGroup group) {
        return std::any_of(discovery.descriptors.begin(), discovery.descriptors.end(),
                           [&](const SensorDescriptor& descriptor) { return descriptor.group == group; });
    };
    // Only the first matching name in text order is taken, giving one storage row at most. Its
    // reading is not tested here; read() does that later.
    if (!hasGroup(SensorGroup::storage)) {
        for (const auto& [name, value] : hid)
            if (startsWith(name, "NAND")) {
                discovery.descriptors.push_back(
                    {"hid:" + name, "SSD (NAND)", SensorGroup::storage, SensorSource::hid(name)});
                discovery.presentSensorIDs.insert("hid:" + name);
                break;
            }
    }
    // This also applies when battery keys exist but none gave a plausible reading, since the table
    // step then listed no battery row.
    if (!hasGroup(SensorGroup::battery) && hid.count("gas gauge battery")) {
        discovery.descriptors.push_back(
            {"hid:gas gauge battery", "Battery", SensorGroup::battery, SensorSource::hid("gas gauge battery")});
        discovery.presentSensorIDs.insert("hid:gas gauge battery");
    }

    if (showAllKeys) {
        for (const auto& key : keyList) {
            // The two cheap tests run before plausibleNow, so keys already handled cost no further
            // hardware read. Walking keyList instead of the set keeps the reader's own key order.
            if (!startsWith(key, "T") || used.count(key) || !plausibleNow(key))
                continue;
            discovery.descriptors.push_back({"smc:" + key, key, SensorGroup::other, SensorSource::smc(key)});
            discovery.presentSensorIDs.insert("smc:" + key);
            used.insert(key); // a device listing a key twice still yields one sensor
        }
    }
    return discovery;
}

} // namespace SensorCatalog

} // namespace tavelin
