/*
 * Pins the text of the shared number patterns: how many decimals each keeps, which unit follows
 * and how it rounds.
 */
#include "ui/common/NumberText.h"

#include <string>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(NumberTextTest, EachFigureInItsOnePattern)
{
    // 1536.25 is exact in binary, a true tie, and goes to the even digit: 1536.2. -0.2 rounds to
    // zero but keeps its sign.
    const struct
    {
        std::string written;
        std::string expected;
    } cases[] = {
        {numberText::percent(42.4), "42%"},
        {numberText::percent(99.5), "100%"},
        {numberText::percent(-0.2), "-0%"},
        {numberText::watts(12.46), "12.5 W"},
        {numberText::watts(0), "0.0 W"},
        {numberText::gigabytes(15.96), "16.0 GB"},
        {numberText::gigabytes(1536.25), "1536.2 GB"},
        {numberText::whole(2399.6), "2400"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.expected);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
