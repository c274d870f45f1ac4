/*
 * Checks the one-line adapter description and the choice of battery flow. Both are computed from a
 * snapshot whose optional fields may be missing, and a missing field is treated differently from a
 * zero.
 */
#include "app/hardware/AdapterSummary.h"

#include <clocale>
#include <optional>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(AdapterSummaryTest, NamesWattageAndInputPower)
{
    SystemSnapshot s;
    EXPECT_EQ(adapterSummary(s), "Adapter");
    s.adapterWatts = 96;
    EXPECT_EQ(adapterSummary(s), "96 W adapter");
    // 42.25 is exact in binary, so it is a true tie and goes to the even digit, 42.2.
    s.adapterInput = 42.25;
    EXPECT_EQ(adapterSummary(s), "96 W adapter · delivering 42.2 W") << "halves of binary values round as printf does";
    s.adapterWatts.reset();
    // Zero is a real reading and is printed; only an absent value drops the "delivering" part.
    s.adapterInput = 0;
    EXPECT_EQ(adapterSummary(s), "Adapter · delivering 0.0 W");
}

TEST(AdapterSummaryTest, IgnoresTheProcessLocale)
{
    // German uses a decimal comma, which a locale-dependent format would print. The call returns
    // null if the locale is not installed, and then there is nothing to undo below.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    SystemSnapshot s;
    s.adapterInput = 3.14;
    EXPECT_EQ(adapterSummary(s), "Adapter · delivering 3.1 W");
    if (previous != nullptr) {
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(AdapterSummaryTest, BatteryFlowTakesChargingThenBatteryThenTheWeakAdapter)
{
    using Flow = SystemSnapshot::BatteryFlow;
    struct Case
    {
        bool charging;
        bool onAC;
        std::optional<double> input;
        std::optional<double> smcBattery;
        Flow flow;
    };
    // Charging wins even without AC, and without AC the flow is discharging. On AC, a weak input
    // of 0.4 W counts only together with a real battery draw of 3.2 W. Raising the input to 1.0,
    // lowering the draw to 1.0 or losing either reading gives idle.
    const Case cases[] = {
        {true, false, 0.4, 3.2, Flow::charging},
        {false, false, 0.4, 3.2, Flow::discharging},
        {false, true, 0.4, 3.2, Flow::adapterNotPowering},
        {false, true, 1.0, 3.2, Flow::idle},
        {false, true, 0.4, 1.0, Flow::idle},
        {false, true, std::nullopt, 3.2, Flow::idle},
        {false, true, 0.4, std::nullopt, Flow::idle},
    };
    for (const Case& c : cases) {
        SystemSnapshot s;
        s.isCharging = c.charging;
        s.onACPower = c.onAC;
        s.adapterInput = c.input;
        s.batteryPowerSMC = c.smcBattery;
        EXPECT_EQ(batteryFlow(s), c.flow) << c.charging << c.onAC << c.input.value_or(-1) << " " << c.smcBattery.value_or(-1);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
