#include "ui/chart/LineRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Point = LineRaster::Point;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::uint32_t alphaAt(const LineRaster& layer, int x, int y)
{
    return layer.pixels()[static_cast<std::size_t>(y * layer.width() + x)] >> 24;
}

std::vector<std::uint32_t> stroked(std::vector<Point> points, std::uint32_t argb = 0xff2060c0, int left = 0,
                                   int top = 0)
{
    LineRaster layer(left, top, 40, 12);
    layer.stroke(points, 2, argb);
    return layer.pixels();
}

// A two-pixel pen along a row boundary covers exactly the two rows either side, whole, with round
// ends; the pixel value is the colour premultiplied.
TEST(LineRasterTest, CoversThePensWidthWithRoundEnds)
{
    LineRaster layer(0, 0, 40, 12);
    layer.stroke(std::vector<Point> {{5, 6}, {30, 6}}, 2, 0x802060c0);
    for (int x = 5; x < 30; ++x) {
        EXPECT_EQ(layer.pixels()[static_cast<std::size_t>(5 * 40 + x)], 0x80103060u) << x;
        EXPECT_EQ(alphaAt(layer, x, 6), 0x80u) << x;
        EXPECT_EQ(alphaAt(layer, x, 3), 0u) << x;
        EXPECT_EQ(alphaAt(layer, x, 8), 0u) << x;
    }
    EXPECT_GT(alphaAt(layer, 4, 5), 0u) << "the cap reaches past the end";
    EXPECT_EQ(alphaAt(layer, 1, 5), 0u);
}

// What must give the same pixels: a line that folds back over itself is painted once (a
// translucent line would darken where it overlaps); a segment reaching far off the layer, or to
// huge coordinates, is the part that shows; a layer placed elsewhere takes device coordinates.
TEST(LineRasterTest, SamePixelsForTheSameInk)
{
    const std::uint32_t translucent = 0x80c04020;
    struct Case
    {
        std::string name;
        std::vector<std::uint32_t> expected;
        std::vector<std::uint32_t> actual;
    };
    const Case cases[] {
        {"folded back", stroked({{3, 6}, {30, 6}}, translucent), stroked({{3, 6}, {30, 6}, {3, 6}, {30, 6}}, translucent)},
        {"far off the layer", stroked({{-5, 6}, {45, 6}}), stroked({{-1e9, 6}, {1e9, 6}})},
        {"steep and far", stroked({{20, -5}, {20, 17}}), stroked({{20, -1e12}, {20, 1e12}})},
        {"placed elsewhere", stroked({{3, 4}, {30, 9}}), stroked({{103, 204}, {130, 209}}, 0xff2060c0, 100, 200)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.expected == c.actual) << c.name;
}

// A non-finite point ends a run: nothing joins the points either side of it. A run of one point
// is a dot. Nothing at all for a pen of no width or a layer of no size.
TEST(LineRasterTest, RunsDotsAndNothing)
{
    LineRaster runs(0, 0, 40, 12);
    runs.stroke(std::vector<Point> {{2, 6}, {10, 6}, {nan, 6}, {28, 6}, {36, 6}}, 2, 0xff000000);
    EXPECT_GT(alphaAt(runs, 8, 5), 0u);
    EXPECT_EQ(alphaAt(runs, 19, 5), 0u) << "no segment across the gap";
    EXPECT_GT(alphaAt(runs, 30, 5), 0u);

    LineRaster dot(0, 0, 40, 12);
    dot.stroke(std::vector<Point> {{20, 6}}, 3, 0xff000000);
    EXPECT_EQ(alphaAt(dot, 20, 6), 0xffu);
    EXPECT_EQ(alphaAt(dot, 24, 6), 0u);

    LineRaster none(0, 0, 40, 12);
    none.stroke(std::vector<Point> {{2, 6}, {30, 6}}, 0, 0xff000000);
    none.stroke(std::vector<Point> {{2, 6}, {30, 6}}, nan, 0xff000000);
    EXPECT_TRUE(none.pixels() == std::vector<std::uint32_t>(40 * 12, 0));
    LineRaster empty(0, 0, -4, 0);
    empty.stroke(std::vector<Point> {{2, 6}, {30, 6}}, 2, 0xff000000);
    empty.fillUnder(std::vector<Point> {{2, 6}, {30, 6}}, 10, 0xffffff, 1, 0, 1, 10);
    EXPECT_TRUE(empty.pixels().empty());
}

// A second line is laid over the first: half-transparent red over opaque blue is half of each.
TEST(LineRasterTest, LaysEachLineOverWhatIsThere)
{
    LineRaster layer(0, 0, 40, 12);
    layer.stroke(std::vector<Point> {{2, 6}, {36, 6}}, 4, 0xff0000ff);
    layer.stroke(std::vector<Point> {{2, 6}, {36, 6}}, 4, 0x80ff0000);
    EXPECT_EQ(layer.pixels()[static_cast<std::size_t>(6 * 40 + 20)], 0xff80007fu);
}

// The area between a line and the baseline: whole rows below a line on a row boundary, a partly
// covered row where it crosses one, nothing above; the opacity fades from top to bottom; a line
// below the baseline fills up to it.
TEST(LineRasterTest, FillsUnderALineWithAFade)
{
    LineRaster layer(0, 0, 10, 12);
    layer.fillUnder(std::vector<Point> {{0, 2}, {10, 2}}, 12, 0x000000, 1, 2, 0, 12);
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(alphaAt(layer, 5, y), y < 2 ? 0u : static_cast<std::uint32_t>(std::lround(255 * (1 - (y + 0.5 - 2) / 10))))
            << y;

    LineRaster half(0, 0, 10, 12);
    half.fillUnder(std::vector<Point> {{0, 4.5}, {10, 4.5}}, 8, 0xffffff, 1, 0, 1, 12);
    EXPECT_EQ(alphaAt(half, 5, 3), 0u);
    EXPECT_EQ(alphaAt(half, 5, 4), 128u);
    EXPECT_EQ(alphaAt(half, 5, 7), 255u);
    EXPECT_EQ(alphaAt(half, 5, 8), 0u);

    LineRaster unknown(0, 0, 10, 12);
    unknown.fillUnder(std::vector<Point> {{0, 2}, {10, 2}}, 12, 0xffffff, nan, 0, 1, 12);
    EXPECT_EQ(alphaAt(unknown, 5, 3), 0u) << "an opacity that is not a number fills nothing";

    LineRaster below(0, 0, 10, 12);
    below.fillUnder(std::vector<Point> {{0, 10}, {10, 10}}, 6, 0xffffff, 1, 0, 1, 12);
    EXPECT_EQ(alphaAt(below, 5, 5), 0u);
    EXPECT_EQ(alphaAt(below, 5, 7), 255u);
    EXPECT_EQ(alphaAt(below, 5, 10), 0u);
}

// A layer kept for the next line and reset to another size and place holds nothing of what was
// painted before: the same pixels as a fresh layer.
TEST(LineRasterTest, ResetIsAFreshLayer)
{
    LineRaster kept(0, 0, 40, 12);
    kept.fillUnder(std::vector<Point> {{0, 3}, {40, 5}}, 12, 0x336699, 1, 0, 0.2, 12);
    kept.stroke(std::vector<Point> {{2, 2}, {38, 10}, {2, 10}}, 3, 0xc0ff8000);
    const struct
    {
        int left, top, width, height;
    } places[] {{0, 0, 40, 12}, {5, -3, 30, 20}, {0, 0, 60, 8}, {0, 0, 0, 0}, {1, 1, 40, 12}};
    for (const auto& p : places) {
        kept.reset(p.left, p.top, p.width, p.height);
        LineRaster fresh(p.left, p.top, p.width, p.height);
        EXPECT_TRUE(kept.pixels() == fresh.pixels()) << p.width << "x" << p.height << " reset";
        const std::vector<Point> line {{1, 7}, {20, 1}, {39, 6}};
        kept.stroke(line, 2, 0x80204080);
        fresh.stroke(line, 2, 0x80204080);
        kept.fillUnder(line, 11, 0x102030, 0.5, 0, 0.1, 12);
        fresh.fillUnder(line, 11, 0x102030, 0.5, 0, 0.1, 12);
        EXPECT_TRUE(kept.pixels() == fresh.pixels()) << p.width << "x" << p.height << " drawn";
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
