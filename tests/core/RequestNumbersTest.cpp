#include "core/RequestNumbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(RequestNumbersTest, IntegerTokens)
{
    struct Case
    {
        const char* token;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"15", 15},
        {"+3", 3},
        {"-1", -1},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"--1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e2", std::nullopt},
        {"0x1", std::nullopt},
        {"1 ", std::nullopt},
        {" 1", std::nullopt},
        {"1a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(parseRequestInteger(c.token), c.expected);
    }
}

TEST(RequestNumbersTest, FloatingTokens)
{
    struct Case
    {
        const char* token;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"2000", 2000.0},
        {"+2000", 2000.0},
        {"-2.5", -2.5},
        {"2e3", 2000.0},
        {"2E+3", 2000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"0x7d0", 2000.0},
        {"0X1.f4p10", 2000.0},
        {"-0x1p1", -2.0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"0x", std::nullopt},
        {"0x-1", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1,5", std::nullopt},
        {"2000rpm", std::nullopt},
        {"1e", std::nullopt},
        {"e3", std::nullopt},
        {"0x1p", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(parseRequestDouble(c.token), c.expected);
    }
    const auto infinite = parseRequestDouble("-inf");
    ASSERT_TRUE(infinite.has_value());
    EXPECT_TRUE(std::isinf(*infinite));
    const auto notANumber = parseRequestDouble("nan");
    ASSERT_TRUE(notANumber.has_value());
    EXPECT_TRUE(std::isnan(*notANumber));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
