#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "csmc/SMC.h"
#include "csmc/smc.h"
#include "fakes/FakeSmcDevice.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

class SmcAccessTest : public ::testing::Test
{
protected:
    FakeSmcDevice device;
};

TEST_F(SmcAccessTest, ReadsKeyWithItsTypeAndSize)
{
    device.setKey("TC0P", "sp78", {0x28, 0x80});
    smc_value value{};
    ASSERT_EQ(smc_read("TC0P", &value), 0);
    EXPECT_STREQ(value.key, "TC0P");
    EXPECT_STREQ(value.type, "sp78");
    EXPECT_EQ(value.size, 2u);
    EXPECT_DOUBLE_EQ(smc_read_number("TC0P"), 40.5);
    EXPECT_TRUE(std::isnan(smc_read_number("TX9Z")));
}

TEST_F(SmcAccessTest, ShortNameIsReadAsNamePlusBlanksWithoutReadingPastItsEnd)
{
    device.setUi8("FS! ", 2);
    // A heap buffer that ends at its NUL: AddressSanitizer catches any read past it.
    auto* name = new char[3]{'F', 'S', '\0'};
    device.setUi8("FS  ", 7);
    smc_value value{};
    ASSERT_EQ(smc_read(name, &value), 0);
    EXPECT_STREQ(value.key, "FS");
    EXPECT_DOUBLE_EQ(smc_decode(&value, nullptr), 7.0);
    delete[] name;
    EXPECT_DOUBLE_EQ(smc_read_number("FS!"), 2.0);
}

TEST_F(SmcAccessTest, DataLongerThan32BytesIsRefused)
{
    device.setKey("BIG!", "ch8*", std::vector<std::uint8_t>(33, 0x41));
    smc_value value{};
    EXPECT_EQ(smc_read("BIG!", &value), -1);
    EXPECT_EQ(device.callsOf(SMC_CMD_READ_KEY), 0);
}

TEST_F(SmcAccessTest, RefusedKeyIsRememberedAsMissing)
{
    EXPECT_TRUE(std::isnan(smc_read_number("F9Ac")));
    EXPECT_EQ(device.callsOf(SMC_CMD_KEY_INFO), 1);
    device.setFloat("F9Ac", 1000.0f); // appears later: the run keeps treating it as absent
    EXPECT_TRUE(std::isnan(smc_read_number("F9Ac")));
    EXPECT_EQ(device.callsOf(SMC_CMD_KEY_INFO), 1);
}

TEST_F(SmcAccessTest, KnownKeyCostsOneCallPerReadOnceCached)
{
    device.setFloat("F0Ac", 1200.0f);
    EXPECT_DOUBLE_EQ(smc_read_number("F0Ac"), 1200.0);
    EXPECT_DOUBLE_EQ(smc_read_number("F0Ac"), 1200.0);
    EXPECT_EQ(device.callsOf(SMC_CMD_KEY_INFO), 1);
    EXPECT_EQ(device.callsOf(SMC_CMD_READ_KEY), 2);
}

TEST_F(SmcAccessTest, UnreachableDeviceIsNotMistakenForAMissingKey)
{
    device.setFloat("F0Ac", 1200.0f);
    device.unreachable = true;
    EXPECT_TRUE(std::isnan(smc_read_number("F0Ac")));
    EXPECT_EQ(smc_key_count(), 0u);
    char name[5] = {};
    EXPECT_EQ(smc_key_at(0, name), -1);
    device.unreachable = false;
    EXPECT_DOUBLE_EQ(smc_read_number("F0Ac"), 1200.0);
}

TEST_F(SmcAccessTest, KeysCollidingBeyondTheProbeWindowAreStillReadUncached)
{
    // 17 keys with the same start slot: the 17th finds all 16 probed slots taken.
    std::vector<std::string> colliding;
    const std::uint32_t wanted = (smc_key_code("Ta00") * 433u) & 0x7FFu;
    for (int a = 'A'; a <= 'z' && colliding.size() < 17; ++a)
        for (int b = 'A'; b <= 'z' && colliding.size() < 17; ++b) {
            const std::string name = std::string("T") + static_cast<char>(a) + static_cast<char>(b) + "0";
            if (((smc_key_code(name.c_str()) * 433u) & 0x7FFu) == wanted)
                colliding.push_back(name);
        }
    ASSERT_EQ(colliding.size(), 17u);
    for (std::size_t i = 0; i < colliding.size(); ++i)
        device.setUi8(colliding[i], static_cast<std::uint8_t>(i + 1));
    for (std::size_t i = 0; i < colliding.size(); ++i)
        EXPECT_DOUBLE_EQ(smc_read_number(colliding[i].c_str()), static_cast<double>(i + 1)) << colliding[i];
    const int infoCalls = device.callsOf(SMC_CMD_KEY_INFO);
    EXPECT_DOUBLE_EQ(smc_read_number(colliding[16].c_str()), 17.0);
    EXPECT_DOUBLE_EQ(smc_read_number(colliding[0].c_str()), 1.0);
    EXPECT_EQ(device.callsOf(SMC_CMD_KEY_INFO), infoCalls + 1); // only the uncached one asks again
}

TEST_F(SmcAccessTest, EnumeratesKeysThroughTheKeyCount)
{
    device.setKey("#KEY", "ui32", {0, 0, 0, 3});
    device.setFloat("F0Ac", 1.0f);
    device.setUi8("FNum", 1);
    EXPECT_EQ(smc_key_count(), 3u);
    EXPECT_EQ(SMC::allKeys(), (std::vector<std::string>{"#KEY", "F0Ac", "FNum"}));
    char name[5] = {};
    EXPECT_EQ(smc_key_at(3, name), -1);
}

TEST_F(SmcAccessTest, EnumerationStopsAtABoundWhateverCountTheDeviceClaims)
{
    device.setKey("#KEY", "ui32", {0, 0x10, 0, 0});
    device.setUi8("FNum", 1);
    EXPECT_EQ(SMC::allKeys().size(), 2u);
    EXPECT_LE(device.callsOf(SMC_CMD_KEY_AT_INDEX), 65536);
}

TEST_F(SmcAccessTest, KeyCountIsBigEndianWhateverItsType)
{
    device.setKey("#KEY", "si16", {0, 0, 1, 2, 0xFF});
    EXPECT_EQ(smc_key_count(), 258u);
}

TEST_F(SmcAccessTest, WriteNumberEncodesByTheKeysType)
{
    struct Case
    {
        const char* key;
        const char* type;
        std::size_t size;
        double number;
        std::vector<std::uint8_t> expected;
    };
    float single = 1850.0f;
    std::vector<std::uint8_t> floatBytes(4);
    std::memcpy(floatBytes.data(), &single, 4);
    const Case cases[] = {
        {"F0Tg", "fpe2", 2, 2000.0, {0x1F, 0x40}}, {"F1Tg", "flt ", 4, 1850.0, floatBytes},
        {"F0Md", "ui8 ", 1, 1.9, {0x01}},          {"F1Md", "si8 ", 1, -1.0, {0xFF}},
        {"FS! ", "ui16", 2, 3.0, {0x00, 0x03}},    {"W32A", "ui32", 4, 1e12, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"W32B", "ui32", 4, -5.0, {0, 0, 0, 0}},   {"W32C", "ui32", 4, std::nan(""), {0, 0, 0, 0}},
        {"W16A", "ui16", 2, 1e12, {0xFF, 0xFF}}, // clamps to INT32_MAX, keeps the low bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        device.setKey(c.key, c.type, std::vector<std::uint8_t>(c.size, 0xAA));
        ASSERT_EQ(smc_write_number(c.key, c.number), 0);
        EXPECT_EQ(device.key(c.key)->bytes, c.expected);
    }
}

TEST_F(SmcAccessTest, WriteNumberRefusesTypesWithoutEncoding)
{
    device.setKey("TC0P", "sp78", {0x28, 0x80});
    device.setKey("F0Xx", "flt ", {0, 0});
    EXPECT_EQ(smc_write_number("TC0P", 30.0), -2);
    EXPECT_EQ(smc_write_number("F0Xx", 30.0), -2);
    EXPECT_EQ(smc_write_number("NoSu", 30.0), -1);
    EXPECT_EQ(device.callsOf(SMC_CMD_WRITE_KEY), 0);
}

TEST_F(SmcAccessTest, WriteWithWrongLengthNeverReachesTheDevice)
{
    device.setUi8("Ftst", 0);
    const std::uint8_t bytes[2] = {1, 0};
    EXPECT_EQ(smc_write("Ftst", bytes, 2), -1);
    EXPECT_EQ(smc_write("Ftst", bytes, 40), -1);
    EXPECT_EQ(device.callsOf(SMC_CMD_WRITE_KEY), 0);
    EXPECT_EQ(smc_write("Ftst", bytes, 1), 0);
    EXPECT_EQ(device.key("Ftst")->bytes, std::vector<std::uint8_t>{1});
}

class HidTest : public SmcAccessTest
{
};

TEST_F(HidTest, SharedNamesAverageAndOutOfRangeReadingsAreDropped)
{
    device.hid = {{"PMU tdie1", 40.0}, {"PMU tdie1", 42.0}, {"hot", 150.0},
                  {"cold", -40.0},     {"edge", -39.5},     {"silent", std::nullopt}};
    const auto temperatures = SMC::hidTemperatures();
    EXPECT_EQ(temperatures, (std::map<std::string, double>{{"PMU tdie1", 41.0}, {"edge", -39.5}}));
}

TEST_F(HidTest, NamesOf64BytesOrMoreAreLeftOut)
{
    device.hid = {{std::string(63, 'a'), 30.0}, {std::string(64, 'b'), 31.0}, {std::string(127, 'c'), 32.0}};
    const auto temperatures = SMC::hidTemperatures();
    ASSERT_EQ(temperatures.size(), 1u);
    EXPECT_EQ(temperatures.begin()->first, std::string(63, 'a'));
}

TEST_F(HidTest, FilterKeepsOnlyWantedNamesAndEmptyOrNoneRemovesIt)
{
    device.hid = {{"PMU tdie1", 40.0}, {"NAND CH0 temp", 35.0}, {"gas gauge battery", 30.0}};
    SMC::setHIDWanted(std::set<std::string>{"gas gauge battery", "PMU tdie1"});
    EXPECT_EQ(SMC::hidTemperatures().size(), 2u);
    EXPECT_EQ(device.callsOf(SMC_CMD_HID_READ), 2);
    SMC::setHIDWanted(std::set<std::string>{});
    EXPECT_EQ(SMC::hidTemperatures().size(), 3u);
    SMC::setHIDWanted(std::set<std::string>{"NAND CH0 temp"});
    EXPECT_EQ(SMC::hidTemperatures().size(), 1u);
    SMC::setHIDWanted(std::nullopt);
    EXPECT_EQ(SMC::hidTemperatures().size(), 3u);
}

TEST_F(HidTest, ServiceListIsRebuiltEvery300CallsAndAfterAFilterChange)
{
    device.hid = {{"PMU tdie1", 40.0}};
    char names[4 * SMC_HID_NAME_SLOT];
    double values[4];
    for (int call = 0; call < 601; ++call)
        hid_temperatures(names, values, 4);
    EXPECT_EQ(device.callsOf(SMC_CMD_HID_LIST), 3); // calls 0, 300 and 600

    device.hid.push_back({"PMU tdie2", 41.0});
    EXPECT_EQ(hid_temperatures(names, values, 4), 1); // not seen until the next rebuild
    hid_set_wanted(nullptr);
    EXPECT_EQ(hid_temperatures(names, values, 4), 2);
    EXPECT_EQ(hid_temperatures(names, values, 1), 1);
    EXPECT_EQ(hid_temperatures(names, values, 0), 0);
}

TEST_F(HidTest, UnreachableDeviceIsAskedForItsServicesAgainAtTheNextCall)
{
    device.hid = {{"PMU tdie1", 40.0}};
    device.unreachable = true;
    EXPECT_TRUE(SMC::hidTemperatures().empty());
    device.unreachable = false;
    EXPECT_EQ(SMC::hidTemperatures().size(), 1u);
}

TEST(SmcUtf8Test, InvalidSequencesAreReplaced)
{
    EXPECT_EQ(SMC::decodeUtf8Lossy("Ab\xC3\xA9"), "Ab\xC3\xA9");
    EXPECT_EQ(SMC::decodeUtf8Lossy("A\xFF"
                                   "B"),
              "A\xEF\xBF\xBD"
              "B");
    EXPECT_EQ(SMC::decodeUtf8Lossy("\xC3"), "\xEF\xBF\xBD");
    EXPECT_EQ(SMC::decodeUtf8Lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // A cut-short character is one replacement, not one per byte.
    EXPECT_EQ(SMC::decodeUtf8Lossy("\xE2\x82"
                                   "A"),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(SMC::decodeUtf8Lossy("\xF0\x9F\x98"), "\xEF\xBF\xBD");
    EXPECT_EQ(SMC::decodeUtf8Lossy("\xE0\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(SMC::decodeUtf8Lossy("\xF0\x9F\x98\x80\xF4\x90\x80\x80"),
              "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
