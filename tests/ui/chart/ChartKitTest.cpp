/*
 * Checks the chart geometry as plain numbers, with no painting: mapping between data and pixels,
 * the choice of axis ticks, and the paths built from points. Most tests walk a table of named
 * cases and put the case in the trace, so a failure tells which row broke. Paths are checked by
 * their elements, and curves also by sampling points along them.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "ui/chart/ChartMapping.h"
#include "ui/chart/ChartPath.h"
#include "ui/chart/ChartTicks.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Streams print six significant digits by default, so times in seconds appear rounded in failure
// messages: 1797508800 shows as 1.79751e+09.
std::string describe(const std::vector<double>& values)
{
    std::ostringstream out;
    for (const double v : values)
        out << v << ' ';
    return out.str();
}

TEST(ChartMappingTest, MapsBothWaysAndSurvivesUnusableDomains)
{
    struct Case
    {
        const char* name;
        ChartRange x;
        ChartRange y;
        ChartRect plot;
        ChartPoint data;
        ChartPoint pixel;
    };
    // A 200 × 100 plot at (10, 20): x 0…100, y 500…900 (a fan's speed axis).
    const ChartRect plot{10, 20, 200, 100};
    // Pixel y grows downwards, so the y axis is flipped. For (25, 600), x is 10 + 25/100 × 200 =
    // 60 and y is 20 + (900 − 600)/400 × 100 = 95. The zero width case becomes 45…46, which puts
    // 45.5 in the middle of the plot.
    const Case cases[] = {
        {"low corner is bottom left", {0, 100}, {500, 900}, plot, {0, 500}, {10, 120}},
        {"high corner is top right", {0, 100}, {500, 900}, plot, {100, 900}, {210, 20}},
        {"inside", {0, 100}, {500, 900}, plot, {25, 600}, {60, 95}},
        {"outside the domain extrapolates", {0, 100}, {500, 900}, plot, {150, 300}, {310, 170}},
        {"reversed domain is swapped", {100, 0}, {900, 500}, plot, {25, 600}, {60, 95}},
        {"zero width widens one unit", {45, 45}, {45, 45}, plot, {45.5, 45.5}, {110, 70}},
        {"not finite ends count as 0", {nan, 1}, {-inf, 1}, plot, {0.5, 0.5}, {110, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartMapping mapping(c.x, c.y, c.plot);
        const ChartPoint pixel = mapping.toPixel(c.data);
        EXPECT_DOUBLE_EQ(pixel.x, c.pixel.x);
        EXPECT_DOUBLE_EQ(pixel.y, c.pixel.y);
        // The way back must undo the mapping even outside the domain; the small tolerance allows
        // for rounding in the two conversions.
        const ChartPoint back = mapping.toData(pixel);
        EXPECT_NEAR(back.x, c.data.x, 1e-9);
        EXPECT_NEAR(back.y, c.data.y, 1e-9);
    }

    const ChartMapping flat({0, 100}, {0, 10}, {5, 5, 0, 0});
    EXPECT_EQ(flat.toPixel({50, 5}), (ChartPoint{5, 5})) << "an empty plot maps onto its corner";
    EXPECT_EQ(flat.toData({40, 40}), (ChartPoint{0, 0})) << "and back to the domain's low end, not NaN";
}

TEST(ChartTicksTest, NiceTicksAreRoundAndAboutFour)
{
    struct Case
    {
        ChartRange range;
        std::vector<double> ticks;
    };
    // Ticks are multiples of the step that lie within the range, and the range's own ends are not
    // added: 38…51 with a step of 5 gives 40, 45 and 50.
    const Case cases[] = {
        {{0, 100}, {0, 25, 50, 75, 100}},
        {{38, 51}, {40, 45, 50}},
        {{480, 920}, {500, 600, 700, 800, 900}},
        {{0, 1}, {0, 0.5, 1}},
        {{0.1, 0.45}, {0.1, 0.2, 0.3, 0.4}},
        {{-12, 7}, {-10, -5, 0, 5}},
        {{0, 104.5}, {0, 25, 50, 75, 100}},
        {{68, 230}, {100, 150, 200}},
        {{599.95, 601}, {600, 600.5, 601}},
        {{45, 45}, {45, 45.5, 46}}, // widened to 45…46
        {{nan, nan}, {0, 0.5, 1}},
        {{0, 1e12}, {0, 2.5e11, 5e11, 7.5e11, 1e12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe({c.range.lo, c.range.hi}));
        const std::vector<double> ticks = niceTicks(c.range);
        // The comparison is exact, so ticks built by adding up the step would fail: 0.1 + 0.1 +
        // 0.1 is not the same double as 0.3.
        EXPECT_EQ(ticks, c.ticks) << describe(ticks);
    }
}

TEST(ChartTicksTest, TimeTicksFallOnLocalWholeUnits)
{
    struct Case
    {
        const char* name;
        ChartRange range;
        int offset;
        double step;
        double first;
    };
    // 2026-12-17 12:00:00 UTC.
    constexpr double noon = 1797508800;
    // The offset is the zone's seconds ahead of UTC, and ticks fall on whole steps of local time.
    // In the 24 hour case the range starts at 13:01:40 local, so the first six-hour mark is 18:00
    // local, or 17:00 UTC, five hours after the previous noon.
    const Case cases[] = {
        {"1 minute: 15 s", {noon - 60, noon}, 0, 15, noon - 60},
        {"5 minutes: whole minutes", {noon - 290, noon}, 0, 60, noon - 240},
        {"1 hour: quarter hours", {noon - 3600, noon}, 0, 900, noon - 3600},
        {"12 hours: 3 hours", {noon - 43200, noon}, 0, 10800, noon - 43200},
        {"24 hours: 6 hours on the local hour", {noon - 86400 + 100, noon + 100}, 3600, 21600, noon - 86400 + 3600 * 5},
        {"half-hour zone", {noon - 3600, noon}, 5 * 3600 + 1800, 900, noon - 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> ticks = timeTicks(c.range, c.offset);
        // This must stop the test on failure, because the first two ticks are read below.
        ASSERT_GE(ticks.size(), 3u) << describe(ticks);
        EXPECT_LE(ticks.size(), 6u) << describe(ticks);
        EXPECT_DOUBLE_EQ(ticks[0], c.first) << describe(ticks);
        EXPECT_DOUBLE_EQ(ticks[1] - ticks[0], c.step);
        for (const double t : ticks) {
            EXPECT_GE(t, c.range.lo);
            EXPECT_LE(t, c.range.hi);
        }
    }
    EXPECT_TRUE(timeTicks({0, 1e12}, 0).empty()) << "no endless loop over an absurd range";
}

// The y of a cubic Bézier element at parameter t.
ChartPoint bezierAt(ChartPoint from, const ChartPathElement& e, double t)
{
    // The four weights add up to 1, giving the start point at t = 0 and e.to at t = 1. An element
    // holds just its controls and its end, so the caller supplies the point before it.
    const double u = 1 - t;
    return {u * u * u * from.x + 3 * u * u * t * e.c1.x + 3 * u * t * t * e.c2.x + t * t * t * e.to.x,
            u * u * u * from.y + 3 * u * u * t * e.c1.y + 3 * u * t * t * e.c2.y + t * t * t * e.to.y};
}

TEST(ChartPathTest, MonotoneCurvePassesEveryPointAndNeverOvershoots)
{
    struct Case
    {
        const char* name;
        std::vector<ChartPoint> points;
    };
    // These shapes tempt a smooth curve to swing past its points, as where a climb meets a
    // plateau. The repeated x would make a slope divide by zero, so that piece has to be a
    // straight line.
    const Case cases[] = {
        {"plateau after a climb", {{0, 0}, {1, 0}, {2, 10}, {3, 10}, {4, 10}, {5, 0}}},
        {"steep step in slow data", {{0, 40}, {10, 41}, {11, 90}, {20, 91}, {30, 91.5}}},
        {"uneven spacing", {{0, 1}, {0.1, 5}, {5, 6}, {5.2, 2}, {9, 2.5}}},
        {"two points", {{0, 3}, {4, 7}}},
        {"duplicate x joins straight", {{0, 1}, {1, 2}, {1, 5}, {2, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartPath path = chartLinePath(c.points, ChartInterpolation::monotone);
        // One element per point lets the loops below pair element k with the segment from point k
        // − 1 to point k.
        ASSERT_EQ(path.size(), c.points.size());
        EXPECT_EQ(path[0].kind, ChartPathElement::Kind::moveTo);
        for (std::size_t k = 0; k < c.points.size(); ++k)
            EXPECT_EQ(path[k].to, c.points[k]) << "exact at knot " << k;
        for (std::size_t k = 1; k < path.size(); ++k) {
            const ChartPoint a = c.points[k - 1];
            const ChartPoint b = c.points[k];
            const double lo = std::min(a.y, b.y);
            const double hi = std::max(a.y, b.y);
            // Each segment is sampled at 51 places and must stay in the box spanned by its two end
            // points. Holding x in that box as well catches a curve that bulges sideways past its
            // ends.
            for (int i = 0; i <= 50; ++i) {
                const double t = i / 50.0;
                const ChartPoint at = path[k].kind == ChartPathElement::Kind::cubicTo
                                          ? bezierAt(a, path[k], t)
                                          : ChartPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                EXPECT_GE(at.y, lo - 1e-9) << "segment " << k << " t " << t;
                EXPECT_LE(at.y, hi + 1e-9) << "segment " << k << " t " << t;
                EXPECT_GE(at.x, a.x - 1e-9);
                EXPECT_LE(at.x, b.x + 1e-9);
            }
        }
    }
    // Flat at a peak: both controls around (2, 10) lie level with it.
    const ChartPath peak =
        chartLinePath(std::vector<ChartPoint>{{0, 0}, {2, 10}, {4, 0}}, ChartInterpolation::monotone);
    // The slope turns from 5 to −5 at this point, so a tangent with any tilt would carry the curve
    // above 10 on one side.
    EXPECT_DOUBLE_EQ(peak[1].c2.y, 10);
    EXPECT_DOUBLE_EQ(peak[2].c1.y, 10);
}

TEST(ChartPathTest, StepEndHoldsEachValueUntilTheNextPoint)
{
    using Kind = ChartPathElement::Kind;
    const std::vector<ChartPoint> points{{0, 1}, {10, 3}, {30, 2}};
    // Each point after the first adds two elements, a level line at the old value and then an
    // upright jump to the new one, so three points give five elements.
    const ChartPath expected{{Kind::moveTo, {0, 1}, {}, {}},
                             {Kind::lineTo, {10, 1}, {}, {}},
                             {Kind::lineTo, {10, 3}, {}, {}},
                             {Kind::lineTo, {30, 3}, {}, {}},
                             {Kind::lineTo, {30, 2}, {}, {}}};
    EXPECT_EQ(chartLinePath(points, ChartInterpolation::stepEnd), expected);

    const ChartPath area = chartAreaPath(points, ChartInterpolation::stepEnd, 50);
    // The area is the line plus three closing elements: down to the base at 50 under the last
    // point, back along it to the first x, and up to the first point.
    ASSERT_EQ(area.size(), expected.size() + 3);
    EXPECT_EQ(area[area.size() - 3].to, (ChartPoint{30, 50}));
    EXPECT_EQ(area[area.size() - 2].to, (ChartPoint{0, 50}));
    EXPECT_EQ(area.back().to, (ChartPoint{0, 1}));
    EXPECT_TRUE(chartAreaPath({}, ChartInterpolation::linear, 50).empty());
    EXPECT_EQ(chartLinePath(std::vector<ChartPoint>{{1, 1}}, ChartInterpolation::monotone).size(), 1u);
}

TEST(ChartPathTest, RunsSplitAtGapsAndSkipValuesThatAreNotFinite)
{
    struct Case
    {
        const char* name;
        std::vector<ChartPoint> points;
        double maxGap;
        std::vector<std::size_t> runSizes;
    };
    // A run ends when the distance in x is greater than the limit, so exactly 60 stays joined.
    // Skipped points do not bridge a gap: with the middle value NaN, 0 to 6 counts as 6, over the
    // limit of 5, though each neighbour is just 3 away.
    const Case cases[] = {
        {"no gap", {{0, 1}, {2, 1}, {4, 1}}, 5, {3}},
        {"a 5-minute hole", {{0, 1}, {2, 1}, {302, 1}, {304, 1}}, 60, {2, 2}},
        {"exactly the gap stays joined", {{0, 1}, {60, 1}}, 60, {2}},
        {"NaN value skipped, line joins its neighbours", {{0, 1}, {2, nan}, {4, 1}}, 5, {2}},
        {"infinite values and dates skipped", {{0, inf}, {nan, 1}, {2, 1}, {4, -inf}}, 5, {1}},
        {"only NaN", {{0, nan}, {1, nan}}, 5, {}},
        {"gap measured from the last drawn point", {{0, 1}, {3, nan}, {6, 1}}, 5, {1, 1}},
        {"no limit", {{0, 1}, {1e9, 1}}, inf, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runs = chartRuns(c.points, c.maxGap);
        std::vector<std::size_t> sizes;
        // Sizes alone would not show which points were kept, so each one is also checked to be
        // finite. Input without a usable point gives no runs at all, rather than one empty run.
        for (const auto& run : runs) {
            sizes.push_back(run.size());
            for (const ChartPoint& p : run)
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        EXPECT_EQ(sizes, c.runSizes);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
