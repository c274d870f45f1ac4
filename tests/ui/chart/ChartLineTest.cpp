#include "ui/chart/ChartPainting.h"
#include "ui/chart/ChartPath.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

QImage canvas(qreal ratio)
{
    QImage image((QSizeF(640, 180) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// A series line, stroked the plain way: the path whole, in one go.
QImage strokedWhole(const ChartPath& path, qreal ratio)
{
    QImage image = canvas(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(230, 120, 20), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(toPainterPath(path));
    return image;
}

QImage drawnAsChartLine(const ChartPath& path, qreal ratio)
{
    QImage image = canvas(ratio);
    QPainter painter(&image);
    drawChartLine(painter, path, QColor(230, 120, 20), 1.8);
    return image;
}

std::vector<ChartPoint> series(int count, double (*value)(int))
{
    std::vector<ChartPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({12 + 610.0 * i / (count - 1), value(i)});
    return points;
}

// Drawn in pieces for speed, a line must not show where one piece meets the next: every pixel as
// the whole stroke paints it, whatever the spacing, steepness or scale.
TEST(ChartLineTest, PaintsTheSamePixelsAsOneStrokeOfTheWholeLine)
{
    struct Case
    {
        std::string name;
        std::vector<ChartPoint> points;
        ChartInterpolation interpolation;
    };
    const std::vector<Case> cases {
        {"sawtooth", series(150, [](int i) { return 160.0 - (i % 10) * 15; }), ChartInterpolation::monotone},
        {"dense", series(900, [](int i) { return 90 + 60 * std::sin(i * 0.05) + (i * 7919 % 13); }),
         ChartInterpolation::monotone},
        {"linear", series(60, [](int i) { return 20.0 + (i * 37 % 11) * 14; }), ChartInterpolation::linear},
        {"steps", series(40, [](int i) { return 30.0 + (i / 3 % 4) * 35; }), ChartInterpolation::stepEnd},
    };
    for (const Case& c : cases) {
        const ChartPath path = chartLinePath(c.points, c.interpolation);
        for (const qreal ratio : {1.0, 2.0, 1.5}) {
            SCOPED_TRACE(c.name + " at " + std::to_string(ratio));
            EXPECT_TRUE(drawnAsChartLine(path, ratio) == strokedWhole(path, ratio));
        }
    }
}

// Lines the pieces cannot cut exactly are stroked whole: several runs, or points out of x order.
TEST(ChartLineTest, StrokesRunsAndUnorderedPointsWhole)
{
    std::vector<ChartPoint> points = series(40, [](int i) { return 40.0 + (i % 5) * 20; });
    ChartPath twoRuns = chartLinePath(std::vector(points.begin(), points.begin() + 20), ChartInterpolation::linear);
    const ChartPath second = chartLinePath(std::vector(points.begin() + 20, points.end()), ChartInterpolation::linear);
    twoRuns.insert(twoRuns.end(), second.begin(), second.end());
    std::swap(points[10], points[30]);
    const ChartPath unordered = chartLinePath(points, ChartInterpolation::linear);
    for (const ChartPath& path : {twoRuns, unordered})
        EXPECT_TRUE(drawnAsChartLine(path, 1) == strokedWhole(path, 1));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
