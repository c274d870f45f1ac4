/*
 * Checks how a fan speed becomes an icon's turning pace. Speeds fall into bands, and the model
 * restarts the turn only when the band changes, so small fluctuations do not disturb the
 * animation. A second value passed with the speed asks for a repaint without touching the turn.
 */
#include "ui/common/FanSpinModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(FanSpinModelTest, BandsAndTurnDurations)
{
    // From 1 upwards a band is 400 rpm wide: 1599 / 400 rounds down to 3, plus 1 gives 4, and 1600
    // gives 5. Negative, NaN and infinite speeds count as rest, while a huge finite one stops at
    // the largest int.
    const struct
    {
        double rpm;
        int band;
    } bands[] = {
        {0.5, 0},
        {1, 1},
        {399, 1},
        {1200, 4},
        {1599, 4},
        {1600, 5},
        {-5, 0},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {1e300, std::numeric_limits<int>::max()},
    };
    for (const auto& c : bands)
        EXPECT_EQ(FanSpinModel::band(c.rpm), c.band) << c.rpm;
    // The three durations fit 1 / (0.3 + rpm / 4000): at 2000 that is 1 / 0.8 = 1.25 seconds.
    EXPECT_NEAR(FanSpinModel::turnSeconds(1000), 1.818, 0.001);
    EXPECT_NEAR(FanSpinModel::turnSeconds(2000), 1.25, 0.001);
    EXPECT_NEAR(FanSpinModel::turnSeconds(5000), 0.645, 0.001);
}

TEST(FanSpinModelTest, OnlyANewBandRestartsTheTurn)
{
    using Change = FanSpinModel::Change;
    FanSpinModel spin;
    EXPECT_EQ(spin.update(1200, 1), (Change {true, true})) << "the first update always counts";
    const double started = spin.secondsPerTurn();
    EXPECT_EQ(spin.update(1500, 1), (Change {false, false})) << "same band";
    EXPECT_EQ(spin.secondsPerTurn(), started) << "the pace of the band's first reading stays";
    EXPECT_EQ(spin.update(1599, 2), (Change {false, true})) << "a colour alone only repaints";
    EXPECT_EQ(spin.update(1600, 2), (Change {true, false}));
    EXPECT_NEAR(spin.secondsPerTurn(), FanSpinModel::turnSeconds(1600), 1e-12);
    EXPECT_EQ(spin.update(std::nan(""), 2), (Change {true, false})) << "an unreadable speed stops the icon";
    EXPECT_FALSE(spin.spinning());
    EXPECT_EQ(spin.secondsPerTurn(), 0);

    FanSpinModel still;
    EXPECT_TRUE(still.update(0.5, 1).restarted) << "a first update at rest still counts: −1 → 0";
    EXPECT_FALSE(still.spinning());
    EXPECT_EQ(still.currentBand(), 0);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
