/*
 * Checks the way of a fan mode through ModeDraft: the constructor opens a stored mode for editing,
 * and mode(fan) turns the draft back into a mode for that fan. Opening keeps stored values even
 * when they are out of range or out of order; clamping, sorting and sanitising wait for the
 * conversion. Opening also fills the settings that the stored mode lacks, so a later change of
 * kind finds usable values. The raw strings of the kinds are tested apart from drafts.
 */
#include "ui/editors/ModeDraft.h"

#include "app/model/FanCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

Fan fanWithRange(double minRPM, double maxRPM, double currentRPM = 2400)
{
    return Fan {0, "Left Fan", minRPM, maxRPM, currentRPM, 0, false};
}

// Each call makes a new identity, so two points with equal numbers still compare unequal. Tests
// that need equality must keep and reuse the same point.
CurvePoint point(double temp, double rpm)
{
    return CurvePoint {Uuid::random(), temp, rpm};
}

std::vector<double> temps(const std::vector<CurvePoint>& points)
{
    std::vector<double> result;
    for (const CurvePoint& p : points)
        result.push_back(p.temp);
    return result;
}

TEST(ModeDraftTest, OpeningSpeedIsTheFansOwnWithinItsRange)
{
    const struct
    {
        const char* what;
        FanMode mode;
        Fan fan;
        // Speed right after opening. A measured speed is rounded and brought into the range, so 0
        // becomes 1200; a stored one is left alone, so 9000 stays above the maximum of 5700.
        double rpm;
        double converted; // the draft as a fixed speed on the same fan
    } cases[] = {
        {"rounded to nearest", FanMode::Auto {}, fanWithRange(1200, 5700, 1234.6), 1235, 1235},
        {"and down", FanMode::Auto {}, fanWithRange(1200, 5700, 1234.4), 1234, 1234},
        {"below the minimum", FanMode::Auto {}, fanWithRange(1200, 5700, 0), 1200, 1200},
        {"a maximum under the minimum", FanMode::Auto {}, fanWithRange(2000, 0, 2400), 2000, 2000},
        {"a speed that is not a number", FanMode::Auto {}, fanWithRange(1200, 5700, std::nan("")), 1200, 1200},
        {"a stored speed is kept as stored", FanMode::Constant {9000}, fanWithRange(1200, 5700), 9000, 5700},
        {"even a fraction", FanMode::Constant {3001.4}, fanWithRange(1200, 5700), 3001.4, 3001.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModeDraft draft(c.mode, c.fan, "chip.max");
        EXPECT_EQ(draft.rpm, c.rpm);
        // The automatic rows would not convert to a fixed speed without this; the constant rows
        // already have this kind.
        draft.kind = ModeDraft::Kind::constant;
        // Conversion clamps but does not round: 9000 becomes 5700 while 3001.4 keeps its fraction.
        // Where the maximum lies under the minimum, the minimum wins, giving 2000.
        EXPECT_EQ(draft.mode(c.fan), FanMode(FanMode::Constant {c.converted}));
    }
}

TEST(ModeDraftTest, OpensEveryKindUsable)
{
    const Fan fan = fanWithRange(1200, 6000);
    const ModeDraft automatic(FanMode::Auto {}, fan, "chip.max");
    EXPECT_EQ(automatic.kind, ModeDraft::Kind::automatic);
    EXPECT_EQ(automatic.sensorID, "chip.max");
    EXPECT_EQ(automatic.startTemp, 50);
    EXPECT_EQ(automatic.maxTemp, 80);
    EXPECT_EQ(automatic.profile.name, "Custom");
    EXPECT_FALSE(automatic.profile.isBuiltIn);
    // The starting profile has the curve count of the balanced one but its own id, so it stays
    // distinct from the built-in.
    EXPECT_NE(automatic.profile.id, CoolingProfile::balanced().id);
    EXPECT_EQ(automatic.profile.curves.size(), CoolingProfile::balanced().curves.size());
    // Compared number by number below, because each set of template points has its own identities
    // and whole points would not match.
    const auto balanced = FanCurve::points(FanCurve::Template::balanced, 1200, 6000);
    ASSERT_EQ(automatic.points.size(), balanced.size());
    for (std::size_t i = 0; i < balanced.size(); ++i) {
        EXPECT_EQ(automatic.points[i].temp, balanced[i].temp);
        EXPECT_EQ(automatic.points[i].rpm, balanced[i].rpm);
    }
    EXPECT_NE(ModeDraft(FanMode::Auto {}, fan, "chip.max"), automatic)
        << "each draft holds its own Custom copy and template points";

    const ModeDraft ramp(FanMode::Sensor {"cpu.avg", 90, 85}, fan, "chip.max");
    EXPECT_EQ(ramp.kind, ModeDraft::Kind::sensor);
    EXPECT_EQ(ramp.sensorID, "cpu.avg");
    EXPECT_EQ(ramp.maxTemp, 85) << "opens as stored";
    ASSERT_EQ(ramp.points.size(), 2u) << "the ramp's corners, so the curve kind shows the ramp";
    EXPECT_EQ(ramp.points[0].temp, 90);
    // The corners keep the ramp's order, minimum rpm at the start and maximum at the top, even
    // though 90 then comes before 85.
    EXPECT_EQ(ramp.points[0].rpm, 1200);
    EXPECT_EQ(ramp.points[1].temp, 85);
    EXPECT_EQ(ramp.points[1].rpm, 6000);
    // The top of 85 lies under the start of 90, so conversion lifts it to 90 + 1. The next check
    // shows that a top exactly one degree above its start is already enough and stays 61.
    EXPECT_EQ(ramp.mode(fan), FanMode(FanMode::Sensor {"cpu.avg", 90, 91}));
    EXPECT_EQ(ModeDraft(FanMode::Sensor {"cpu.avg", 60, 61}, fan, "").mode(fan),
              FanMode(FanMode::Sensor {"cpu.avg", 60, 61}));

    const std::vector<CurvePoint> two {point(40, 1500), point(70, 4000)};
    const ModeDraft curve(FanMode::Curve {"gpu.avg", two, std::nullopt}, fan, "chip.max");
    EXPECT_EQ(curve.points, two) << "two stored points open as they are, identities included";
    EXPECT_EQ(curve.sensorID, "gpu.avg");
    const ModeDraft onePoint(FanMode::Curve {"gpu.avg", {point(40, 1500)}, true}, fan, "chip.max");
    EXPECT_EQ(onePoint.points.size(), balanced.size()) << "one point is replaced by the template";
    // Only the points are replaced; the hand-off flag stored with the single point survives.
    EXPECT_TRUE(onePoint.systemBelowCurve);

    CoolingProfile stored = CoolingProfile::quiet().duplicated("Mine");
    const ModeDraft profile(FanMode::Profile {stored}, fan, "chip.max");
    EXPECT_EQ(profile.kind, ModeDraft::Kind::profile);
    EXPECT_EQ(profile.profile, stored);
}

TEST(ModeDraftTest, CurvesConvertSortedWithHandOffTrueOrAbsent)
{
    const Fan fan = fanWithRange(1200, 6000);
    // With b at the lower rpm, breaking the tie by speed would put b first. Only a stable sort by
    // temperature alone passes the checks below.
    const CurvePoint a = point(60, 3000), b = point(60, 2000);
    const struct
    {
        const char* what;
        std::optional<bool> stored;
        std::vector<CurvePoint> points;
        std::vector<double> convertedTemps;
        // Storage knows three states but the draft two: absent and false both open as false, and
        // false converts to absent. A stored false is therefore not written back.
        std::optional<bool> converted;
    } cases[] = {
        {"absent stays absent", std::nullopt, {point(70, 5000), point(40, 1500), point(55, 3000)}, {40, 55, 70},
         std::nullopt},
        {"false is written absent", false, {point(70, 5000), point(40, 1500)}, {40, 70}, std::nullopt},
        {"true stays true", true, {point(40, 1500), point(70, 5000)}, {40, 70}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ModeDraft draft(FanMode::Curve {"chip.max", c.points, c.stored}, fan, "");
        EXPECT_EQ(draft.systemBelowCurve, c.stored.value_or(false));
        // Held in a local so that the pointer taken from it on the next line stays valid for the
        // checks.
        const FanMode mode = draft.mode(fan);
        const FanMode::Curve* curve = mode.as<FanMode::Curve>();
        ASSERT_TRUE(curve);
        EXPECT_EQ(temps(curve->points), c.convertedTemps);
        EXPECT_EQ(curve->systemBelow, c.converted);
    }
    const ModeDraft equalTemps(FanMode::Curve {"chip.max", {point(70, 5000), a, b}, std::nullopt}, fan, "");
    // auto copies the points, which matters because the converted mode is a temporary that ends
    // with this statement; a reference into it would dangle.
    const auto sorted = equalTemps.mode(fan).as<FanMode::Curve>()->points;
    EXPECT_EQ(sorted[0], a) << "equal temperatures keep their draft order";
    EXPECT_EQ(sorted[1], b);
}

TEST(ModeDraftTest, ProfilesConvertSanitisedAndWithinRange)
{
    const Fan fan = fanWithRange(1200, 6000);
    CoolingProfile stored = CoolingProfile::balanced().duplicated("Mine");
    // One value lies above its limit and one below: 120 must come back as 100, and -0.5 as 0.
    stored.floorPercent = 120;
    stored.response = -0.5;
    ASSERT_FALSE(stored.curves.empty());
    stored.curves[0].points = {{Uuid::random(), 80, 90}, {Uuid::random(), 40, 10}};
    const ModeDraft draft(FanMode::Profile {stored}, fan, "");
    const FanMode mode = draft.mode(fan);
    const FanMode::Profile* converted = mode.as<FanMode::Profile>();
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->profile.floorPercent, 100);
    EXPECT_EQ(converted->profile.response, 0);
    // The expected curve comes from sanitized() itself, so this proves that conversion applies it,
    // not what it does to the points stored as 80 before 40.
    EXPECT_EQ(converted->profile.curves[0], stored.curves[0].sanitized());
    EXPECT_EQ(converted->profile.id, stored.id);
    EXPECT_EQ(converted->profile.name, "Mine");
}

TEST(ModeDraftTest, KindsByRawValue)
{
    // Walks allKinds, so a kind added there is checked too: its raw value must lead back to
    // itself.
    for (const ModeDraft::Kind kind : ModeDraft::allKinds)
        EXPECT_EQ(modeDraftKind(rawValue(kind)), kind) << rawValue(kind);
    // The suffix belongs to the raw value. Changing the spelling would leave strings in the old
    // spelling without a kind.
    EXPECT_EQ(modeDraftKind("Profile (%)"), ModeDraft::Kind::profile);
    EXPECT_EQ(modeDraftKind("Profile"), std::nullopt);
    EXPECT_EQ(modeDraftKind("auto"), std::nullopt) << "raw values are compared exactly";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
