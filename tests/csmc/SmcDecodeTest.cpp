/*
 * Checks how raw SMC value bytes become doubles and how key names become 32-bit codes. Table rows
 * go through valueOf into smc_decode, which answers with both a number and a flag. Each loop
 * presets the flag to the opposite of what it expects, so a decoder that leaves it untouched
 * fails.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "csmc/smc.h"

namespace TAVELIN_UNITY_ID {
namespace {

// The type must have four characters, because five bytes are copied to bring the terminator along,
// and bytes must fit in value.data.
smc_value valueOf(const char* type, std::vector<std::uint8_t> bytes)
{
    smc_value value{};
    std::memcpy(value.type, type, 5);
    value.size = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(value.data, bytes.data(), bytes.size());
    return value;
}

std::vector<std::uint8_t> floatBytes(float number)
{
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &number, 4);
    return bytes;
}

TEST(SmcDecodeTest, DecodesEveryTypeOfTheTable)
{
    struct Case
    {
        const char* type;
        std::vector<std::uint8_t> bytes;
        double expected;
    };
    // Two worked rows: sp78 reads 0x2880 = 10368 and divides by 256, giving 40.5; fpe2 reads
    // 0x1F40 = 8000 and divides by 4, giving 2000. The ioft row is least significant byte first:
    // 0x2D0000 / 65536 = 45.
    const Case cases[] = {
        {"sp78", {0x28, 0x80}, 40.5},
        {"sp78", {0xFF, 0x00}, -1.0},
        {"sp87", {0xFF, 0x00}, -2.0},
        {"fpe2", {0x1F, 0x40}, 2000.0},
        {"fp88", {0x01, 0x80}, 1.5},
        {"ui8 ", {0xFE}, 254.0},
        {"si8 ", {0xFE}, -2.0},
        {"ui16", {0xFF, 0xFE}, 65534.0},
        {"si16", {0xFF, 0xFE}, -2.0},
        {"ui32", {0xFF, 0x00, 0x00, 0x01}, 4278190081.0},
        {"ioft", {0x00, 0x00, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x00}, 45.0},
        {"flt ", floatBytes(2345.5f), 2345.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const smc_value value = valueOf(c.type, c.bytes);
        int decoded = 0;
        EXPECT_DOUBLE_EQ(smc_decode(&value, &decoded), c.expected);
        EXPECT_EQ(decoded, 1);
    }
}

TEST(SmcDecodeTest, RefusesUnknownTypesAndWrongSizes)
{
    struct Case
    {
        const char* type;
        std::vector<std::uint8_t> bytes;
    };
    // The last row has a valid size for a float, so only the letter case of its type can cause the
    // refusal.
    const Case cases[] = {
        {"flt ", {0x00, 0x40}},
        {"flt ", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"ioft", {0x00, 0x00, 0x2D, 0x00}},
        {"ch8*", {0x41}},
        {"flag", {0x01}},
        {"FLT ", floatBytes(1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const smc_value value = valueOf(c.type, c.bytes);
        int decoded = 1;
        EXPECT_TRUE(std::isnan(smc_decode(&value, &decoded)));
        EXPECT_EQ(decoded, 0);
    }
}

TEST(SmcDecodeTest, KeyCodeHasFirstCharacterMostSignificantAndPadsShortNames)
{
    EXPECT_EQ(smc_key_code("FNum"), 0x464E756Du);
    EXPECT_EQ(smc_key_code("FS! "), smc_key_code("FS!"));
    EXPECT_EQ(smc_key_code("Ab"), 0x41622020u);
    EXPECT_EQ(smc_key_code(""), 0x20202020u);
    EXPECT_EQ(smc_key_code("F0Md-extra"), smc_key_code("F0Md"));
}

} // namespace
} // namespace TAVELIN_UNITY_ID
