/*
 * Holds json::writeDoubleText to the exact text that the JSON library writes for a double. The
 * helper text gives the writer's result and treeText the library's; a fixed list covers the forms
 * of output, then over a million random and edge values look for a single differing digit.
 */
#include "platform/json/JsonNumberText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

std::string text(double value)
{
    // Sized by the writer's own limit. The longest text checked below has 24 characters: a sign,
    // 17 digits, a point and e+308.
    char buffer[json::maxDoubleTextBytes];
    return std::string(buffer, json::writeDoubleText(buffer, value));
}

std::string treeText(double value)
{
    char buffer[64];
    // to_chars returns the end of what it wrote and adds no zero byte, so the string is built from
    // the two pointers. It expects a finite value.
    return std::string(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value));
}

double fromBits(std::uint64_t bits)
{
    // Copying the bytes is the defined way to reinterpret them; bits of 1 give the smallest
    // subnormal.
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(JsonNumberTextTest, GivesTheTreesTextForEveryForm)
{
    using limits = std::numeric_limits<double>;
    // The list has values on both sides of each change of form: 999999999999999 is written out
    // with .0 while 1e15 takes an exponent, and 0.0001 stays plain while 0.00001 becomes 1e-05.
    const double cases[] = {0.0,          -0.0,       1.0,         -42.0,      2500.5,     0.1,       1.0 / 3,
                            45.299999237060547,       1800000000,  999'999'999'999'999,   1e15,      -1e15,
                            1e16,         123'456'789'012'345'678.0, 0.0001,   0.00001,    1e-7,      1e21,
                            1.5e300,      4e-320,     limits::max(), -limits::max(),        limits::min(),
                            limits::denorm_min(),     limits::epsilon(),       9007199254740993.0, 0.3};
    for (const double value : cases) {
        SCOPED_TRACE(treeText(value));
        EXPECT_EQ(text(value), json::Json(value).dump());
    }
    EXPECT_EQ(text(-0.0), "-0.0");
    EXPECT_EQ(text(1e15), "1e+15");
    EXPECT_EQ(text(limits::max()).size(), 23u);
    EXPECT_EQ(text(-limits::max()).size(), 24u);
}

// The conversion is the tree's own with cheaper steps: any value where a step differs would show
// as a different digit. Random bit patterns reach every exponent and both kinds of boundary;
// readings, sums and their neighbours are what files hold.
TEST(JsonNumberTextTest, MatchesTheTreeOverRandomAndEdgeValues)
{
    // The fixed seed repeats the same bit patterns on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261217);
    int differences = 0;
    auto check = [&](double value) {
        // Random bits also form infinities and NaNs, which treeText cannot take. After six
        // differences the rest is skipped to keep the report readable.
        if (!std::isfinite(value) || differences > 5)
            return;
        const auto expected = treeText(value);
        const auto actual = text(value);
        if (actual != expected) {
            ++differences;
            ADD_FAILURE() << "expected " << expected << ", got " << actual;
        }
    };
    for (int i = 0; i < 400'000; ++i)
        check(fromBits(random()));
    std::uniform_real_distribution<double> reading(-500, 10'000);
    for (int i = 0; i < 200'000; ++i) {
        const double value = reading(random);
        check(value);
        check(value * 30);
        check(std::nextafter(value, 0.0));
    }
    // Covers the powers of two from the smallest subnormal to the largest finite one. At most of
    // them the gap to the next lower double is half the gap above, so the range of digits that
    // reads back correctly is lopsided.
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        check(power);
        check(std::nextafter(power, 0.0));
        check(std::nextafter(power, std::numeric_limits<double>::infinity()));
    }
    for (std::uint64_t bits = 1; bits < 2000; ++bits) {
        check(fromBits(bits));                         // the smallest subnormals
        check(fromBits(0x7fefffffffffffffu - bits));   // the largest finite values
        // bits runs from 1 to 1999, so this covers the 999 patterns on either side of the smallest
        // normal value.
        check(fromBits(0x0010000000000000u + bits - 1000)); // across the subnormal edge
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
