/*
 * Feeds small made-up key and service tables to the sensor catalogue and checks which sensors it
 * offers, in what order and under which names. Discovery turns a profile into descriptors, plus
 * maps from each aggregate to its input sensors and to its leaf sources. Reading then evaluates a
 * descriptor's source tree against HID values and an SMC reader. The tests cover the rules that
 * link the two: plausible ranges, precedence between SMC keys and HID services, and aggregates
 * built from other aggregates.
 */
#include "app/hardware/SensorCatalog.h"

#include <gtest/gtest.h>

#include "app/hardware/HardwareProfile.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Wraps plain tables in a profile, which discovery takes as its hardware reader. Tests without HID
// services can leave the second table out.
HardwareProfile machine(std::map<std::string, double> smc, std::map<std::string, double> hid = {})
{
    HardwareProfile profile;
    profile.smc = std::move(smc);
    profile.hid = std::move(hid);
    return profile;
}

// Keeps the discovery order, so comparing the result checks the display order as well as the
// content.
std::vector<std::string> ids(const SensorDiscovery& discovery)
{
    std::vector<std::string> result;
    for (const auto& descriptor : discovery.descriptors)
        result.push_back(descriptor.id);
    return result;
}

// The pointer refers into the given discovery and is valid only as long as that object lives; it
// is null when no descriptor has the id.
const SensorDescriptor* find(const SensorDiscovery& discovery, const std::string& id)
{
    for (const auto& descriptor : discovery.descriptors)
        if (descriptor.id == id)
            return &descriptor;
    return nullptr;
}

TEST(SensorCatalogTest, ProcessorDieServicesAreOrderedByNumberAndReplaceSmcCores)
{
    const auto discovery = SensorCatalog::discoverWithMetadata(
        false, machine({{"TC0C", 50}, {"TC1C", 51}}, {{"PMU tdie10", 40}, {"PMU tdie2", 41}, {"PMU tdie1", 42}}));
    // Die numbers are compared as numbers: as text, tdie10 would come before tdie2. The two SMC
    // core keys are absent because die services, when found, take their place.
    EXPECT_EQ(ids(discovery), (std::vector<std::string>{"cpu.avg", "cpu.max", "chip.max", "hid:PMU tdie1",
                                                        "hid:PMU tdie2", "hid:PMU tdie10"}));
    EXPECT_EQ(discovery.descriptors[3].name, "CPU Die 1");
    EXPECT_EQ(discovery.descriptors[5].name, "CPU Die 10");
    EXPECT_EQ(discovery.descriptors[5].group, SensorGroup::cpu);
    // cores are not vouched for individually
    EXPECT_EQ(discovery.presentSensorIDs, (std::set<std::string>{"cpu.avg", "cpu.max", "chip.max"}));
    // With no graphics sensor the chip maximum rests on the processor maximum alone.
    EXPECT_EQ(discovery.aggregateInputs.at("chip.max"), std::vector<std::string>{"cpu.max"});
}

TEST(SensorCatalogTest, SmcCoreKeysWithoutDieServices)
{
    const auto discovery =
        SensorCatalog::discoverWithMetadata(true, machine({{"TC0C", 50}, {"TC1C", 51}, {"TCAC", 52}}));
    EXPECT_EQ(find(discovery, "smc:TC0C")->name, "CPU Core 1");
    EXPECT_EQ(find(discovery, "smc:TC1C")->name, "CPU Core 2");
    // The third character is a digit that continues with letters after 9, and names count from
    // one: 0 gives Core 1, and A, worth 10, gives Core 11.
    EXPECT_EQ(find(discovery, "smc:TCAC")->name, "CPU Core 11");
    EXPECT_EQ(discovery.aggregateInputs.at("cpu.max"), (std::vector<std::string>{"smc:TC0C", "smc:TC1C", "smc:TCAC"}));
    // The source holds the leaves themselves, so an average can be read without looking up other
    // descriptors.
    EXPECT_EQ(find(discovery, "cpu.avg")->source,
              SensorSource::average({SensorSource::smc("TC0C"), SensorSource::smc("TC1C"), SensorSource::smc("TCAC")}));
    // The six are cpu.avg, cpu.max, chip.max and the three cores.
    EXPECT_EQ(discovery.descriptors.size(), 6u); // used core keys are not repeated under Other SMC Keys
}

TEST(SensorCatalogTest, GpuKeysWithoutCoresMakeGpuAndChipAggregatesOnly)
{
    const auto discovery = SensorCatalog::discoverWithMetadata(true, machine({{"Tg0D", 45}, {"Tg05", 44}}));
    // Graphics keys get no descriptors of their own, even when all keys are asked for, since the
    // aggregates already use them.
    EXPECT_EQ(ids(discovery), (std::vector<std::string>{"gpu.avg", "gpu.max", "chip.max"}));
    EXPECT_EQ(discovery.aggregateInputs.at("chip.max"), std::vector<std::string>{"gpu.max"});
    // Leaves are in key order, not in the order the test wrote them: the digit 5 sorts before the
    // letter D.
    EXPECT_EQ(discovery.aggregateLeafSources.at("gpu.max"),
              (std::vector<SensorSource>{SensorSource::smc("Tg05"), SensorSource::smc("Tg0D")}));
    // The chip maximum wraps the graphics maximum as a nested source, while its input list names
    // only the id gpu.max.
    EXPECT_EQ(find(discovery, "chip.max")->source,
              SensorSource::hottest({SensorSource::hottest({SensorSource::smc("Tg05"), SensorSource::smc("Tg0D")})}));
    // Inputs are ids of listed sensors. The graphics leaves have no descriptors, so gpu.max has no
    // input entry and its keys are found only among the leaf sources.
    EXPECT_EQ(discovery.aggregateInputs.count("gpu.max"), 0u);
}

TEST(SensorCatalogTest, ChipLeavesAreCpuThenGpu)
{
    const auto discovery = SensorCatalog::discoverWithMetadata(false, machine({{"Tg05", 44}}, {{"PMU tdie1", 40}}));
    EXPECT_EQ(discovery.aggregateInputs.at("chip.max"), (std::vector<std::string>{"cpu.max", "gpu.max"}));
    // Leaves are flattened through the nested maxima, so a single list can mix HID and SMC
    // sources.
    EXPECT_EQ(discovery.aggregateLeafSources.at("chip.max"),
              (std::vector<SensorSource>{SensorSource::hid("PMU tdie1"), SensorSource::smc("Tg05")}));
}

TEST(SensorCatalogTest, TableRowsNeedAPlausibleValueExceptChassisKeys)
{
    const auto discovery = SensorCatalog::discoverWithMetadata(
        false,
        machine({{"Ts0P", 0}, {"TM0P", 0}, {"TB0T", 30}, {"TC0P", 130}, {"TW0P", 1}, {"TaRF", 33}, {"TaLP", 31}}));
    EXPECT_EQ(ids(discovery),
              (std::vector<std::string>{"smc:TB0T", "smc:Ts0P", "smc:TaLP", "smc:TaRF", "chassis.airflow"}));
    EXPECT_EQ(find(discovery, "smc:TB0T")->group, SensorGroup::battery);
    EXPECT_EQ(find(discovery, "smc:Ts0P")->name, "Palm Rest Left");
    EXPECT_EQ(find(discovery, "chassis.airflow")->name, "Airflow");
    EXPECT_EQ(find(discovery, "chassis.airflow")->source,
              SensorSource::hottest({SensorSource::smc("TaLP"), SensorSource::smc("TaRF")}));
    EXPECT_EQ(discovery.aggregateInputs.at("chassis.airflow"), (std::vector<std::string>{"smc:TaLP", "smc:TaRF"}));
    // A chassis key counts as present even while its value is 0.
    EXPECT_TRUE(discovery.presentSensorIDs.count("smc:Ts0P"));
}

TEST(SensorCatalogTest, StorageAndBatteryFallBackToHidServices)
{
    // These services stand in only when no SMC key covers their group. Once TH0x and TB1T exist
    // below, neither service is listed, so a drive or battery does not appear twice.
    const std::map<std::string, double> hid{{"NAND CH0 temp", 35}, {"gas gauge battery", 30}};
    const auto fallback = SensorCatalog::discoverWithMetadata(false, machine({}, hid));
    EXPECT_EQ(ids(fallback), (std::vector<std::string>{"hid:NAND CH0 temp", "hid:gas gauge battery"}));
    EXPECT_EQ(fallback.descriptors[0].name, "SSD (NAND)");
    EXPECT_EQ(fallback.descriptors[0].group, SensorGroup::storage);
    EXPECT_EQ(fallback.descriptors[1].name, "Battery");

    const auto own = SensorCatalog::discoverWithMetadata(false, machine({{"TH0x", 36}, {"TB1T", 29}}, hid));
    EXPECT_EQ(ids(own), (std::vector<std::string>{"smc:TH0x", "smc:TB1T"}));
}

TEST(SensorCatalogTest, OtherKeysListOnlyUnusedPlausibleTemperatureKeysWhenAsked)
{
    // Tp02 is too cold, PSTR does not begin with T, and Tg05 and TB0T are already used. That
    // leaves Tm0p and Tp01 for the extra list, sorted by key.
    const auto profile = machine({{"Tp01", 44}, {"Tp02", 0.5}, {"Tg05", 40}, {"TB0T", 30}, {"PSTR", 40}, {"Tm0p", 41}});
    EXPECT_EQ(ids(SensorCatalog::discoverWithMetadata(false, profile)),
              (std::vector<std::string>{"gpu.avg", "gpu.max", "chip.max", "smc:TB0T"}));
    const auto all = SensorCatalog::discoverWithMetadata(true, profile);
    EXPECT_EQ(ids(all),
              (std::vector<std::string>{"gpu.avg", "gpu.max", "chip.max", "smc:TB0T", "smc:Tm0p", "smc:Tp01"}));
    // A key outside the table has no friendly name, so the key itself is shown.
    EXPECT_EQ(find(all, "smc:Tp01")->name, "Tp01");
    EXPECT_EQ(find(all, "smc:Tp01")->group, SensorGroup::other);
}

TEST(SensorCatalogTest, EmptyReaderGivesNothing)
{
    // Aggregates are not created without leaves either: the whole result equals a
    // default-constructed one, maps included.
    EXPECT_EQ(SensorCatalog::discoverWithMetadata(true, machine({})), SensorDiscovery{});
}

TEST(SensorCatalogTest, ReadAppliesPlausibilityToEveryLeaf)
{
    // The values sit on or beside the limits. A graphics key needs at least 10, so 9.9 is refused
    // and 10 accepted; other readings must lie strictly between 1 and 130. NaN must be refused
    // too, or it would spoil an average.
    const std::map<std::string, double> smc{{"Tg05", 9.9}, {"Tg06", 10},    {"TC0P", 1},           {"TC0D", 130},
                                            {"TC0E", 50},  {"TC0F", 129.5}, {"TNaN", std::nan("")}};
    // A key that is not in the table yields no value rather than zero, so the missing case differs
    // from a sensor that really reads 0.
    const SensorCatalog::SmcReader reader = [&](const std::string& key) -> std::optional<double> {
        const auto found = smc.find(key);
        return found == smc.end() ? std::nullopt : std::optional<double>(found->second);
    };
    const std::map<std::string, double> hid{{"a", 40}, {"b", 130}, {"c", 44}};
    struct Case
    {
        const char* name;
        SensorSource source;
        std::optional<double> expected;
    };
    // The average of 40 and 44 is 42 because the refused 9.9 leaves both the sum and the count;
    // counting it would give 31.3. An empty average yields no value instead of dividing by zero.
    const Case cases[] = {
        {"gpu 9.9", SensorSource::smc("Tg05"), std::nullopt},
        {"gpu 10", SensorSource::smc("Tg06"), 10.0},
        {"exactly 1", SensorSource::smc("TC0P"), std::nullopt},
        {"exactly 130", SensorSource::smc("TC0D"), std::nullopt},
        {"NaN", SensorSource::smc("TNaN"), std::nullopt},
        {"missing", SensorSource::smc("TXXX"), std::nullopt},
        {"hid", SensorSource::hid("a"), 40.0},
        {"hid 130", SensorSource::hid("b"), std::nullopt},
        {"hid missing", SensorSource::hid("z"), std::nullopt},
        {"average skips absent",
         SensorSource::average({SensorSource::hid("a"), SensorSource::hid("c"), SensorSource::smc("Tg05")}), 42.0},
        {"hottest", SensorSource::hottest({SensorSource::smc("TC0E"), SensorSource::smc("TC0F")}), 129.5},
        {"all absent", SensorSource::hottest({SensorSource::hid("b")}), std::nullopt},
        {"empty", SensorSource::average({}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SensorCatalog::read(c.source, hid, reader), c.expected);
    }
}

TEST(SensorCatalogTest, HidNamesAreCollectedAtAnyDepth)
{
    // The first descriptor puts one HID source two levels down and one a single level down, with
    // an SMC leaf between them that must not be collected.
    const std::vector<SensorDescriptor> descriptors{
        {"x", "x", SensorGroup::cpu,
         SensorSource::hottest({SensorSource::average({SensorSource::hid("PMU tdie1"), SensorSource::smc("Tp01")}),
                                SensorSource::hid("PMU tdie2")})},
        {"y", "y", SensorGroup::battery, SensorSource::hid("gas gauge battery")},
    };
    EXPECT_EQ(SensorCatalog::hidNames(descriptors),
              (std::set<std::string>{"PMU tdie1", "PMU tdie2", "gas gauge battery"}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
