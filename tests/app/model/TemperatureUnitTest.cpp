#include "app/model/TemperatureUnit.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(TemperatureUnitTest, FormatsWholeDegreesWithHalvesToEven)
{
    struct Case
    {
        TemperatureUnit unit;
        double celsius;
        const char* text;
    };
    const Case cases[] = {
        {TemperatureUnit::celsius, 21.4, "21°C"},
        {TemperatureUnit::celsius, 22.5, "22°C"},
        {TemperatureUnit::celsius, 23.5, "24°C"},
        {TemperatureUnit::celsius, -0.4, "-0°C"},
        {TemperatureUnit::celsius, -0.5, "-0°C"},
        {TemperatureUnit::celsius, -0.0, "-0°C"},
        {TemperatureUnit::celsius, 0.0, "0°C"},
        {TemperatureUnit::celsius, -1.5, "-2°C"},
        {TemperatureUnit::celsius, -2.5, "-2°C"},
        {TemperatureUnit::celsius, 0.49999999999999994, "0°C"},
        {TemperatureUnit::celsius, 4503599627370497.0, "4503599627370497°C"},
        {TemperatureUnit::celsius, 1e15 + 0.5, "1000000000000000°C"},
        {TemperatureUnit::celsius, 1234.0, "1234°C"},
        {TemperatureUnit::fahrenheit, 21.6, "71°F"},
        {TemperatureUnit::fahrenheit, 0, "32°F"},
        {TemperatureUnit::fahrenheit, 100, "212°F"},
        {TemperatureUnit::fahrenheit, -40, "-40°F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format(c.unit, c.celsius), c.text);
    }
}

TEST(TemperatureUnitTest, RoundsExactlyAsPrintfDoes)
{
    // The test process runs in the "C" locale, so printf is the reference here.
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<double> wide(-2e15, 2e15);
    std::uniform_int_distribution<int> halves(-4000, 4000);
    for (int i = 0; i < 20000; ++i) {
        const double value = i % 2 == 0 ? wide(engine) / std::pow(10.0, i % 16) : halves(engine) / 2.0;
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.0f°C", value);
        ASSERT_EQ(format(TemperatureUnit::celsius, value), expected) << value;
    }
}

TEST(TemperatureUnitTest, NonFiniteAndHugeValuesFormatWithoutFailing)
{
    EXPECT_EQ(format(TemperatureUnit::celsius, std::nan("")), "nan°C");
    EXPECT_EQ(format(TemperatureUnit::fahrenheit, std::numeric_limits<double>::infinity()), "inf°F");
    EXPECT_EQ(format(TemperatureUnit::celsius, -std::numeric_limits<double>::infinity()), "-inf°C");
    // 1e308 × 9 overflows to infinity on the way to Fahrenheit.
    EXPECT_EQ(format(TemperatureUnit::fahrenheit, 1e308), "inf°F");
    EXPECT_EQ(format(TemperatureUnit::celsius, 1e308).size(), 309 + std::string("°C").size());
}

TEST(TemperatureUnitTest, StoredAsRawValue)
{
    EXPECT_EQ(*json::encode(TemperatureUnit::fahrenheit), R"("fahrenheit")");
    EXPECT_EQ(json::decode<TemperatureUnit>(R"("celsius")"), TemperatureUnit::celsius);
    EXPECT_FALSE(json::decode<TemperatureUnit>(R"("Celsius")"));
    EXPECT_FALSE(json::decode<TemperatureUnit>("1"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
