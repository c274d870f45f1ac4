/*
 * Checks that a read plan built once from a discovery gives the same values as the catalogue's own
 * by-name reading, while asking the device for each SMC key only once. A poll combines the plan, a
 * reader and one set of HID values; descriptor values, degraded aggregates and raw leaf checks are
 * all taken from that poll. A reader that counts its calls makes repeated device reads visible.
 * The plan stays fixed while the tests remove or change keys under it.
 */
#include "app/hardware/SensorReadPlan.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/hardware/HardwareProfile.h"
#include "app/hardware/SensorCatalog.h"
#include "fakes/TestPaths.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A recorded machine whose keys the test edits, counting device reads per key.
struct CountingReader final : HardwareReader
{
    HardwareProfile profile;
    // Mutable because number() is const in the interface but still has to count.
    mutable std::map<std::string, int> reads;

    std::optional<double> number(const std::string& key) const override
    {
        // Counted before the lookup, so asking for a key that is gone also counts as a read.
        ++reads[key];
        return profile.number(key);
    }
    std::vector<std::string> allKeys() const override { return profile.allKeys(); }
    std::map<std::string, double> hidTemperatures() const override { return profile.hid; }
    void setHIDWanted(const std::optional<std::set<std::string>>&) const override {}
};

HardwareProfile twoFanLaptop()
{
    std::ifstream file(testPaths::sourceDir() + "/profiles/two-fan-apple-silicon-laptop.json");
    std::stringstream text;
    text << file.rdbuf();
    // Taking the value of a failed decode ends the test here rather than letting it continue with
    // an empty machine.
    return HardwareProfile::decoded(text.str()).value();
}

// The plan must give exactly what reading each descriptor by name gives, with each key read once,
// whatever drops out: a key gone, a graphics key just below its 10 °C floor, a HID value too hot.
TEST(SensorReadPlanTest, ReadsWhatTheCatalogueReadsWithOneDeviceReadPerKey)
{
    CountingReader reader;
    reader.profile = twoFanLaptop();
    const auto discovery = SensorCatalog::discoverWithMetadata(true, reader);
    ASSERT_FALSE(discovery.descriptors.empty());
    const SensorReadPlan plan(discovery);

    // Needs a recorded profile with at least one HID service, since the first entry is used
    // without a check.
    const std::string hidName = reader.profile.hid.begin()->first;
    const std::vector<std::pair<const char*, std::function<void(HardwareProfile&)>>> edits = {
        {"as recorded", [](HardwareProfile&) {}},
        {"a CPU key gone", [](HardwareProfile& p) { p.smc.erase("Tp05"); }},
        {"a graphics key at 9.9", [](HardwareProfile& p) { p.smc["Tg05"] = 9.9; }},
        {"a HID service at 130", [&](HardwareProfile& p) { p.hid[hidName] = 130; }},
        {"every key gone", [](HardwareProfile& p) { p.smc.clear(); }},
    };
    for (const auto& [label, edit] : edits) {
        SCOPED_TRACE(label);
        // Each edit starts from a fresh copy with no counts, so edits do not add up and each poll
        // is judged by itself.
        CountingReader edited;
        edited.profile = reader.profile;
        edit(edited.profile);
        const auto hid = edited.hidTemperatures();
        // Goes to the profile directly, past the counting reader. Otherwise the comparison reads
        // would be counted too and the check for one read per key would fail.
        const SensorCatalog::SmcReader byName = [&](const std::string& key) { return edited.profile.number(key); };

        SensorReadPlan::Poll poll(plan, edited, hid);
        std::set<std::string> expectedDegraded;
        for (std::size_t i = 0; i < discovery.descriptors.size(); ++i) {
            SCOPED_TRACE(discovery.descriptors[i].id);
            EXPECT_EQ(poll.descriptor(i), SensorCatalog::read(discovery.descriptors[i].source, hid, byName));
        }
        // One unreadable leaf is enough to degrade an aggregate, even if the others still give it
        // a value.
        for (const auto& [aggregate, leaves] : discovery.aggregateLeafSources) {
            for (const auto& leaf : leaves) {
                if (!SensorCatalog::read(leaf, hid, byName)) {
                    expectedDegraded.insert(aggregate);
                }
            }
        }
        EXPECT_EQ(poll.degradedAggregates(), expectedDegraded);
        for (const auto& [key, count] : edited.reads) {
            EXPECT_EQ(count, 1) << key;
        }
        // Equal sizes show that no planned key was skipped. This holds with every key gone as
        // well: an absent key is asked for once and not tried again.
        EXPECT_EQ(edited.reads.size(), plan.smcKeys().size());
    }
}

TEST(SensorReadPlanTest, RawLeavesOfAnAggregate)
{
    // Only leaf sources are filled in; the plan also has to cover keys that no descriptor
    // mentions.
    SensorDiscovery discovery;
    discovery.aggregateLeafSources["gpu.max"] = {SensorSource::smc("Tg05"), SensorSource::hid("GPU")};
    discovery.aggregateLeafSources["nested"] = {SensorSource::average({SensorSource::smc("Tg05")})};
    discovery.aggregateLeafSources["empty"] = {};
    const SensorReadPlan plan(discovery);
    CountingReader reader;
    reader.profile.smc = {{"Tg05", 5}};
    const std::map<std::string, double> hid = {{"GPU", 4}};
    SensorReadPlan::Poll poll(plan, reader, hid);
    const auto cold = [](std::optional<double> raw) { return raw && *raw < 10; };
    EXPECT_TRUE(poll.everyLeafRaw("gpu.max", cold)) << "raw values, though below the plausible range";
    // Tg05 is exactly 5 and fails the strict comparison, while the HID value 4 passes, so one
    // failing leaf decides the result.
    EXPECT_FALSE(poll.everyLeafRaw("gpu.max", [](std::optional<double> raw) { return raw && *raw < 5; }));
    EXPECT_FALSE(poll.everyLeafRaw("nested", cold)) << "a leaf that is itself an aggregate";
    // An aggregate without leaves gives false, not the true that an empty "every" would normally
    // give; an unknown name does the same.
    EXPECT_FALSE(poll.everyLeafRaw("empty", cold));
    EXPECT_FALSE(poll.everyLeafRaw("missing", cold));
    // Several questions about the same key within one poll still cost one device read.
    EXPECT_EQ(reader.reads["Tg05"], 1);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
