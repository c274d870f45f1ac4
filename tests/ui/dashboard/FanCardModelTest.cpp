/*
 * Checks the texts, tints and geometry of a fan card as pure values, without widgets.
 * `makeFanCard` turns a fan and a `FanCardInput` into the card's model. The range bar takes two
 * steps: `makeRPMRangeBar` makes the labels and marks, then `rpmRangeBarGeometry` places them for
 * a given width. Most tests are tables of named cases, and unreadable (NaN) speeds recur in them
 * because they must never reach the screen as numbers.
 */
#include "ui/dashboard/FanCardModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The one speed fills two neighbouring fields of the fan, so a test need not care which of them
// the model reads. With the default limits, 2400 rpm is 40% of the maximum.
Fan exampleFan(double rpm, double minRPM = 1200, double maxRPM = 6000)
{
    return Fan {0, "Example Fan", minRPM, maxRPM, rpm, rpm, false};
}

FanCardInput withMode(FanMode mode)
{
    FanCardInput input;
    input.mode = std::move(mode);
    return input;
}

// The curve's other fields stay empty because no curve is evaluated here: a requested speed comes
// from the input's `target`.
const FanMode::Curve cpuCurve {"cpu.avg", {}, std::nullopt};
const FanMode::Sensor gpuRamp {"gpu.avg", 40, 80};

TEST(FanCardModelTest, SpeedPercentAndGauge)
{
    const double nan = std::nan("");
    // The fraction is speed over maximum, and the minimum plays no part: 4056 / 6000 = 0.676. The
    // ring's text rounds that to 68% while the help text cuts it to 67%. Without a maximum the
    // fraction is 0 instead of a division by zero, and above the maximum it stops at 1.
    const struct
    {
        const char* what;
        Fan fan;
        const char* speed;
        const char* percent;
        double fraction;
        const char* help;
    } cases[] = {
        {"percent rounds, help truncates", exampleFan(4056), "4,056", "68%", 0.676, "Example Fan: 67% of maximum"},
        {"big reading rounds to nearest", exampleFan(2399.7), "2,400", "40%", 0.39995, "Example Fan: 39% of maximum"},
        {"no maximum", exampleFan(1500, 0, 0), "1,500", "0%", 0, "Example Fan: 0% of maximum"},
        {"no maximum, stopped", exampleFan(0.5, 0, 0), "1", "0%", 0, "Example Fan: stopped"},
        {"above the maximum: a full ring", exampleFan(6500), "6,500", "100%", 1, "Example Fan: 100% of maximum"},
        {"unreadable", exampleFan(nan), "—", "0%", 0, "Example Fan: stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FanCardModel model = makeFanCard(c.fan, {});
        EXPECT_EQ(model.speedText, c.speed);
        EXPECT_EQ(model.percentText, c.percent);
        EXPECT_NEAR(model.gaugeFraction, c.fraction, 1e-4);
        EXPECT_EQ(model.gaugeHelp, c.help);
        // The icon's turning speed has to stay finite even when the reading is NaN.
        EXPECT_TRUE(std::isfinite(model.spinRPM));
    }
    FanCardInput locale;
    // The separator goes in after every third digit from the right, so a three-digit speed gets
    // none.
    locale.groupSeparator = ".";
    EXPECT_EQ(makeFanCard(exampleFan(12345678), locale).speedText, "12.345.678");
    EXPECT_EQ(makeFanCard(exampleFan(999), locale).speedText, "999");
}

TEST(FanCardModelTest, BadgeSliderSparklineAndForcedWarning)
{
    const struct
    {
        FanMode mode;
        const char* badge;
        Tint tint;
    } cases[] = {
        {FanMode::Auto {}, "AUTO", Tint::secondary},     {FanMode::Constant {3000}, "FIXED", Tint::blue},
        {gpuRamp, "SENSOR", Tint::purple},               {cpuCurve, "CURVE", Tint::pink},
        {FanMode::Profile {}, "PROFILE", Tint::teal},
    };
    // The fan is forced in every case, so the mode alone decides whether the warning shows.
    Fan forced = exampleFan(2400);
    forced.isForced = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badge);
        const FanCardModel model = makeFanCard(forced, withMode(c.mode));
        EXPECT_EQ(model.badgeText, c.badge);
        EXPECT_EQ(model.badgeTint, c.tint);
        const bool automatic = c.mode.isAuto();
        EXPECT_EQ(model.active, !automatic);
        EXPECT_EQ(model.sparklineTint, automatic ? Tint::secondary : Tint::accent);
        EXPECT_EQ(model.showsForcedWarning, automatic) << "the warning is for a forced fan on automatic only";
        // Only a constant speed can be set by the slider, so in the other modes the model holds no
        // slider value.
        EXPECT_EQ(model.sliderRPM.has_value(), c.mode.as<FanMode::Constant>() != nullptr);
    }
    // The other half of the rule: a fan that isn't forced gets no warning.
    EXPECT_FALSE(makeFanCard(exampleFan(2400), {}).showsForcedWarning);
    EXPECT_EQ(makeFanCard(exampleFan(2400), {}).controlHelp, "Configure control mode for Example Fan");
}

TEST(FanCardModelTest, StatusLines)
{
    using Status = FanController::FanHandOffStatus;
    const Sensor cpu {"cpu.avg", "CPU Average", SensorGroup::other, 61.4};
    // The four flags of `status`, in the order the cases use them, are: guarded for thermal
    // pressure, handed off, hand-off confirmed, and awaiting confirmation of a return to
    // automatic.
    const auto input = [](FanMode mode, Status status = {}, std::optional<double> target = std::nullopt) {
        FanCardInput in = withMode(std::move(mode));
        in.handOff = status;
        in.target = target;
        return in;
    };
    // This input has no sensor either, so the case shows that the power-gated line takes
    // precedence over the one for a missing sensor. The target is cut, not rounded: 3100.8 reads
    // 3100.
    FanCardInput gated = input(gpuRamp, {}, 3100.8);
    gated.gpuPowerGated = true;
    FanCardInput cpuLive = input(cpuCurve, {}, 2750.6);
    cpuLive.sensor = cpu;
    // The conversion comes before the rounding: 61.4°C is 142.52°F, shown as 143. Rounding to 61
    // first would give 141.8 and show 142.
    FanCardInput fahrenheit = cpuLive;
    fahrenheit.unit = TemperatureUnit::fahrenheit;
    FanCardInput confirmedCurve = input(cpuCurve, {false, true, true, false});
    confirmedCurve.sensor = cpu;
    FanCardInput profileLead = input(FanMode::Profile {}, {}, 4000);
    profileLead.profileWinningInput = "CPU 72°C";
    // The demand is rounded, so 64.6 shows as 65%, unlike the requested speeds, which are cut.
    profileLead.profileDemand = 64.6;

    // The cases pin down which line wins. Thermal pressure comes before the mode, even a fixed
    // one. An unconfirmed hand-off comes before the missing-sensor line, as the curve case without
    // a sensor shows. On automatic, a speed below 1 or an unreadable one counts as stopped, while
    // exactly 1 does not. Only the fixed line groups its digits, "2,400", where the others print
    // "2750".
    const struct
    {
        const char* what;
        FanCardInput input;
        double rpm;
        const char* line;
    } cases[] = {
        {"guarded, confirmed", input(FanMode::Constant {3000}, {true, false, true, false}), 2400,
         "Thermal pressure — handed to macOS Automatic"},
        {"guarded, not yet", input(FanMode::Auto {}, {true, false, false, false}), 2400,
         "Thermal pressure — returning to macOS Automatic…"},
        {"auto at 0", input(FanMode::Auto {}), 0, "Idle — stopped by macOS Automatic"},
        {"auto at 0.5", input(FanMode::Auto {}), 0.5, "Idle — stopped by macOS Automatic"},
        {"auto at 1", input(FanMode::Auto {}), 1, "Controlled by macOS Automatic"},
        {"auto unreadable", input(FanMode::Auto {}), std::nan(""), "Idle — stopped by macOS Automatic"},
        {"auto awaiting confirmation", input(FanMode::Auto {}, {false, false, false, true}), 2400,
         "Returning to macOS Automatic…"},
        {"fixed", input(FanMode::Constant {2400}), 2000, "Requested 2,400 rpm"},
        {"gpu power-gated, sensor missing", gated, 2000, "GPU power-gated at idle → 3100 rpm"},
        {"sensor missing", input(gpuRamp, {}, 6000), 2000, "Sensor unavailable — running at maximum for safety"},
        {"sensor line", cpuLive, 2000, "CPU Average 61°C → requested 2750 rpm"},
        {"sensor line in °F", fahrenheit, 2000, "CPU Average 143°F → requested 2750 rpm"},
        {"curve handed off, not confirmed", input(cpuCurve, {false, true, false, false}), 0,
         "Idle — returning to macOS Automatic…"},
        {"curve handed off, confirmed", confirmedCurve, 0, "CPU Average 61°C → requested macOS Automatic"},
        {"profile handed off, confirmed", input(FanMode::Profile {}, {false, true, true, false}), 0,
         "Idle — handed to macOS Automatic"},
        {"profile handed off, not yet", input(FanMode::Profile {}, {false, true, false, false}), 0,
         "Idle — returning to macOS Automatic…"},
        {"profile without a lead", input(FanMode::Profile {}, {}, 3000), 3000, "Profile → requested 3000 rpm"},
        {"profile with lead and demand", profileLead, 3000, "CPU 72°C · 65% → requested 4000 rpm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(makeFanCard(exampleFan(c.rpm), c.input).statusLine, c.line);
    }
}

TEST(FanCardModelTest, RangeBarMarksAndLimits)
{
    // Negative infinity stands for no recorded peak. It lies below any minimum, so it takes the
    // same path as a peak under the fan's range.
    const double noPeak = -std::numeric_limits<double>::infinity();
    // The span is 6000 - 1200 = 4800 rpm over a width of 200, so 3600 rpm fills 200 * 2400 / 4800
    // = 100. The target mark starts 3.5 left of its point, at 96.5, and the peak tick 1 left of
    // its own. Past the maximum they stop at 193 and 198, which keeps them inside the bar. A
    // target below the minimum stops at 0, but a peak there is dropped. Equal limits count as a
    // span of 1, so nothing divides by zero.
    const struct
    {
        const char* what;
        Fan fan;
        std::optional<double> target;
        double peak;
        RPMRangeBarGeometry geometry; // at W = 200
    } cases[] = {
        {"below the minimum: no fill", exampleFan(0), std::nullopt, noPeak, {0, 0.72, std::nullopt, std::nullopt}},
        {"at the minimum: a 6 pt stub", exampleFan(1200), std::nullopt, noPeak, {6, 0.72, std::nullopt, std::nullopt}},
        {"half way", exampleFan(3600), 3600.0, 5000, {100, 0.72, 96.5, 200.0 * 3800 / 4800 - 1}},
        {"high: stronger fill", exampleFan(5500), std::nullopt, noPeak, {200.0 * 4300 / 4800, 0.95, std::nullopt, std::nullopt}},
        {"target past max, peak past max", exampleFan(3600), 9000.0, 7000, {100, 0.72, 193, 198}},
        {"target below min", exampleFan(3600), 100.0, 1100, {100, 0.72, 0, std::nullopt}},
        {"min = max: span of 1", exampleFan(1200, 1200, 1200), std::nullopt, noPeak, {6, 0.72, std::nullopt, std::nullopt}},
        {"unreadable speed", exampleFan(std::nan("")), std::nullopt, noPeak, {0, 0.72, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RPMRangeBarModel bar = makeRPMRangeBar(c.fan, c.target, c.peak);
        const RPMRangeBarGeometry geometry = rpmRangeBarGeometry(bar, 200);
        EXPECT_NEAR(geometry.fillWidth, c.geometry.fillWidth, 1e-9);
        EXPECT_EQ(geometry.fillOpacity, c.geometry.fillOpacity);
        // Presence is compared before the value, and the `if` keeps an empty optional from being
        // dereferenced when the two differ.
        EXPECT_EQ(geometry.targetX.has_value(), c.geometry.targetX.has_value());
        if (geometry.targetX && c.geometry.targetX) {
            EXPECT_NEAR(*geometry.targetX, *c.geometry.targetX, 1e-9);
        }
        EXPECT_EQ(geometry.peakX.has_value(), c.geometry.peakX.has_value());
        if (geometry.peakX && c.geometry.peakX) {
            EXPECT_NEAR(*geometry.peakX, *c.geometry.peakX, 1e-9);
        }
        EXPECT_EQ(bar.peakText.has_value(), c.geometry.peakX.has_value()) << "label and tick go together";
    }
    // Labels cut the fraction and don't group digits: 3100.9 reads 3100 and 5123.7 reads 5123.
    const RPMRangeBarModel bar = makeRPMRangeBar(exampleFan(2400), 3100.9, 5123.7);
    EXPECT_EQ(bar.minText, "1200 rpm");
    EXPECT_EQ(bar.maxText, "6000 rpm");
    EXPECT_EQ(bar.peakText, "Peak 5123 rpm");
    EXPECT_EQ(bar.peakHelp, "Recorded peak: 5123 rpm");
    EXPECT_EQ(bar.targetHelp, "Requested target: 3100 rpm");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
