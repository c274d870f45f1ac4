/*
 * Tests a hardware profile in its two roles, as a snapshot captured from a reader and as a reader
 * that replays that snapshot, and then tests the live reader over a fake device. Capture runs
 * against a recording reader that hides its HID values while a filter is set, so a forgotten reset
 * shows up as missing data. The JSON tests take a profile to text and back and then break the text
 * one key at a time. The live test uses the same reader interface but goes through the SMC layer.
 */
#include "app/hardware/HardwareProfile.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "app/hardware/LiveHardware.h"
#include "fakes/FakeSmcDevice.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A reader that remembers the last HID filter it was given.
struct RecordingReader final : HardwareReader
{
    std::map<std::string, double> keys;
    std::map<std::string, double> hid;
    // The outer optional tells whether a filter call was made at all, the inner one whether that
    // call cleared the filter. It is mutable because the interface declares the setter const.
    mutable std::optional<std::optional<std::set<std::string>>> lastFilter;

    std::optional<double> number(const std::string& key) const override
    {
        const auto found = keys.find(key);
        return found == keys.end() ? std::nullopt : std::optional<double>(found->second);
    }
    std::vector<std::string> allKeys() const override
    {
        std::vector<std::string> names;
        for (const auto& entry : keys)
            names.push_back(entry.first);
        names.push_back("TMis"); // listed but unreadable
        return names;
    }
    std::map<std::string, double> hidTemperatures() const override
    {
        // Any active filter hides everything, even names it contains, so capture gets values only
        // after clearing it.
        return lastFilter && *lastFilter ? std::map<std::string, double>{} : hid;
    }
    void setHIDWanted(const std::optional<std::set<std::string>>& names) const override { lastFilter = names; }
};

TEST(HardwareProfileTest, CaptureRecordsFiniteFanAndTemperatureKeysAndAllHid)
{
    RecordingReader reader;
    // Only the first two keys should survive. PSTR and #KEY are neither fan nor temperature keys,
    // and the last two have fitting names but values that are not finite.
    reader.keys = {{"FNum", 2}, {"TC0P", 41.5}, {"PSTR", 9}, {"#KEY", 4}, {"TNan", std::nan("")}, {"Fbad", INFINITY}};
    reader.hid = {{"PMU tdie1", 44}};
    reader.setHIDWanted(std::set<std::string>{"nothing"});
    const auto profile = HardwareProfile::capture(reader, "Mac15,7", "arm64");
    EXPECT_EQ(profile.smc, (std::map<std::string, double>{{"FNum", 2}, {"TC0P", 41.5}}));
    EXPECT_EQ(profile.hid, reader.hid);
    ASSERT_TRUE(reader.lastFilter.has_value());
    EXPECT_EQ(*reader.lastFilter, std::nullopt); // cleared, and left cleared
    EXPECT_EQ(profile.schemaVersion, 1);
    EXPECT_EQ(profile.model, "Mac15,7");
    EXPECT_EQ(profile.architecture, "arm64");
    EXPECT_EQ(profile.origin, "captured");
    EXPECT_EQ(profile.notes, std::nullopt);
    // The version comes from the running system, so only its form can be checked: two dots mean
    // three numbers.
    EXPECT_EQ(std::count(profile.os.begin(), profile.os.end(), '.'), 2);
}

TEST(HardwareProfileTest, VersionFromReleaseKeepsThreeNumbers)
{
    // Text after the numbers is cut, missing numbers become 0 and a fourth is dropped. An empty
    // release therefore still gives a full version.
    EXPECT_EQ(HardwareProfile::versionFromRelease("6.1.0-18-amd64"), "6.1.0");
    EXPECT_EQ(HardwareProfile::versionFromRelease("5.15"), "5.15.0");
    EXPECT_EQ(HardwareProfile::versionFromRelease("6.8.12.4"), "6.8.12");
    EXPECT_EQ(HardwareProfile::versionFromRelease(""), "0.0.0");
}

TEST(HardwareProfileTest, ActsAsAReaderWithSortedKeysIgnoringTheFilter)
{
    HardwareProfile profile;
    profile.smc = {{"Tp01", 40}, {"F0Ac", 1200}, {"#KEY", 3}};
    profile.hid = {{"PMU tdie1", 44}};
    // The order is by character code, which puts '#' before the letters.
    EXPECT_EQ(profile.allKeys(), (std::vector<std::string>{"#KEY", "F0Ac", "Tp01"}));
    EXPECT_EQ(profile.number("F0Ac"), 1200.0);
    EXPECT_EQ(profile.number("F1Ac"), std::nullopt);
    // A profile replays everything it holds, so a filter that matches nothing changes nothing.
    profile.setHIDWanted(std::set<std::string>{"other"});
    EXPECT_EQ(profile.hidTemperatures(), profile.hid);
}

TEST(HardwareProfileTest, EncodesSortedKeysWithoutAbsentNotesAndDecodesBack)
{
    HardwareProfile profile;
    profile.model = "Mac15,7";
    profile.os = "6.1.0";
    profile.architecture = "arm64";
    profile.origin = "captured";
    profile.smc = {{"Tp01", 40.5}, {"F0Ac", 1200}};
    profile.hid = {{"PMU tdie1", 44.25}};
    const auto text = profile.encoded();
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(text->find("notes"), std::string::npos);
    // Each key must appear after the one before it. Starting from 0 works for the first key too,
    // because the opening brace comes before it.
    std::size_t last = 0;
    for (const char* key :
         {"\"architecture\"", "\"hid\"", "\"model\"", "\"origin\"", "\"os\"", "\"schemaVersion\"", "\"smc\""}) {
        const auto at = text->find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_LT(text->find("\"F0Ac\""), text->find("\"Tp01\""));
    EXPECT_NE(text->find('\n'), std::string::npos);
    EXPECT_EQ(HardwareProfile::decoded(*text), profile);

    profile.notes = "bench machine";
    EXPECT_EQ(HardwareProfile::decoded(*profile.encoded()), profile);
    // JSON has no way to write NaN, so encoding reports an error instead of changing the value.
    profile.smc["TNaN"] = std::nan("");
    EXPECT_FALSE(profile.encoded());
}

TEST(HardwareProfileTest, DecodingNeedsEveryRequiredKey)
{
    const std::string whole = R"({"schemaVersion":1,"model":"m","os":"1.2.3","architecture":"arm64",)"
                              R"("origin":"captured","smc":{"FNum":2},"hid":{}})";
    ASSERT_TRUE(HardwareProfile::decoded(whole));
    for (const char* key : {"schemaVersion", "model", "os", "architecture", "origin", "smc", "hid"}) {
        SCOPED_TRACE(key);
        // The text is parsed again for each key, so exactly one key is missing at a time.
        auto json = *json::parse(whole);
        json.erase(key);
        EXPECT_FALSE(HardwareProfile::decoded(json.dump()));
    }
    // A number given as text is refused and not converted.
    EXPECT_FALSE(HardwareProfile::decoded(R"({"schemaVersion":1,"model":"m","os":"1","architecture":"a",)"
                                          R"("origin":"o","smc":{"FNum":"2"},"hid":{}})"));
    // Notes are optional, and an explicit null reads the same as leaving them out.
    const auto withNullNotes = HardwareProfile::decoded(R"({"schemaVersion":1,"model":"m","os":"1","architecture":"a",)"
                                                        R"("origin":"o","notes":null,"smc":{},"hid":{}})");
    ASSERT_TRUE(withNullNotes);
    EXPECT_EQ(withNullNotes->notes, std::nullopt);
}

TEST(LiveHardwareTest, ReadsThroughTheSmcLayer)
{
    FakeSmcDevice device;
    device.setKey("#KEY", "ui32", {0, 0, 0, 3});
    device.setFloat("F0Ac", 1200.0f);
    device.setKey("Tbad", "ch8*", {0x41});
    device.hid = {{"PMU tdie1", 44.0}, {"NAND CH0 temp", 35.0}};
    // The reader is given no device; it reaches the fake through the shared SMC layer, so the fake
    // has to outlive these calls.
    const LiveHardware live;
    EXPECT_EQ(live.number("F0Ac"), 1200.0);
    EXPECT_EQ(live.number("Tbad"), std::nullopt); // undecodable is absent, never 0
    EXPECT_EQ(live.number("F1Ac"), std::nullopt);
    EXPECT_EQ(live.allKeys(), (std::vector<std::string>{"#KEY", "F0Ac", "Tbad"}));
    // Unlike a profile, the live reader obeys the filter, and clearing it brings back both
    // sensors.
    live.setHIDWanted(std::set<std::string>{"PMU tdie1"});
    EXPECT_EQ(live.hidTemperatures(), (std::map<std::string, double>{{"PMU tdie1", 44.0}}));
    live.setHIDWanted(std::nullopt);
    EXPECT_EQ(live.hidTemperatures().size(), 2u);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
