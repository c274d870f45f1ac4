#include "app/model/TemperatureUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavelin {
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
} // namespace tavelin
