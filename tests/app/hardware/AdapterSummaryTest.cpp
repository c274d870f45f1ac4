#include "app/dashboard/AdapterSummary.h"

#include <clocale>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(AdapterSummaryTest, NamesWattageAndInputPower)
{
    SystemSnapshot s;
    EXPECT_EQ(adapterSummary(s), "Adapter");
    s.adapterWatts = 96;
    EXPECT_EQ(adapterSummary(s), "96 W adapter");
    s.adapterInput = 42.25;
    EXPECT_EQ(adapterSummary(s), "96 W adapter · delivering 42.2 W") << "halves of binary values round as printf does";
    s.adapterWatts.reset();
    s.adapterInput = 0;
    EXPECT_EQ(adapterSummary(s), "Adapter · delivering 0.0 W");
}

TEST(AdapterSummaryTest, IgnoresTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    SystemSnapshot s;
    s.adapterInput = 3.14;
    EXPECT_EQ(adapterSummary(s), "Adapter · delivering 3.1 W");
    if (previous != nullptr) {
        std::setlocale(LC_NUMERIC, "C");
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
