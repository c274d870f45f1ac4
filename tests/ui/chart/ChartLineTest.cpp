#include "ui/chart/ChartPainting.h"
#include "ui/chart/ChartPath.h"
#include "qtsupport/TestCanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

QImage canvas(qreal ratio)
{
    return testCanvas(QSizeF(640, 180), ratio, Qt::transparent);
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

// How far two pictures of one line differ: the largest difference in any pixel's opacity, and the
// difference in all of their ink as a share of the first's.
struct Difference
{
    int largestAlpha = 0;
    double ink = 0;
};

Difference difference(const QImage& expected, const QImage& actual)
{
    Difference d;
    EXPECT_EQ(expected.size(), actual.size());
    if (expected.size() != actual.size())
        return {255, 1};
    double expectedInk = 0;
    double actualInk = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const int a = qAlpha(expected.pixel(x, y));
            const int b = qAlpha(actual.pixel(x, y));
            d.largestAlpha = std::max(d.largestAlpha, std::abs(a - b));
            expectedInk += a;
            actualInk += b;
        }
    d.ink = expectedInk > 0 ? std::abs(actualInk - expectedInk) / expectedInk : actualInk;
    return d;
}

// The line is drawn by distance rather than by Qt's stroker; it must look the same: the same ink
// to within a few percent and no pixel much off (an edge pixel may differ by part of its ramp),
// whatever the spacing, steepness, runs, order of points or scale.
TEST(ChartLineTest, LooksLikeQtsRoundCappedStroke)
{
    struct Case
    {
        std::string name;
        ChartPath path;
    };
    std::vector<ChartPoint> points = series(40, [](int i) { return 40.0 + (i % 5) * 20; });
    ChartPath twoRuns = chartLinePath(std::vector(points.begin(), points.begin() + 20), ChartInterpolation::linear);
    const ChartPath second = chartLinePath(std::vector(points.begin() + 20, points.end()), ChartInterpolation::linear);
    twoRuns.insert(twoRuns.end(), second.begin(), second.end());
    std::vector<ChartPoint> unordered = points;
    std::swap(unordered[10], unordered[30]);
    const std::vector<Case> cases {
        {"sawtooth", chartLinePath(series(150, [](int i) { return 160.0 - (i % 10) * 15; }), ChartInterpolation::monotone)},
        {"dense",
         chartLinePath(series(900, [](int i) { return 90 + 60 * std::sin(i * 0.05) + (i * 7919 % 13); }),
                       ChartInterpolation::monotone)},
        {"linear", chartLinePath(series(60, [](int i) { return 20.0 + (i * 37 % 11) * 14; }), ChartInterpolation::linear)},
        {"steps", chartLinePath(series(40, [](int i) { return 30.0 + (i / 3 % 4) * 35; }), ChartInterpolation::stepEnd)},
        {"two runs", twoRuns},
        {"points out of order", chartLinePath(unordered, ChartInterpolation::linear)},
    };
    for (const Case& c : cases) {
        for (const qreal ratio : {1.0, 2.0, 1.5}) {
            SCOPED_TRACE(c.name + " at " + std::to_string(ratio));
            const Difference d = difference(strokedWhole(c.path, ratio), drawnAsChartLine(c.path, ratio));
            EXPECT_LE(d.largestAlpha, 150);
            EXPECT_LT(d.ink, 0.05);
        }
    }
}

// The line lands where the painter puts it and nowhere else: under a translation, inside a clip,
// in a widget painted at its offset within its window, and not at all when it lies outside.
TEST(ChartLineTest, StaysWithinThePaintersPlaceAndClip)
{
    const ChartPath path = chartLinePath(series(30, [](int i) { return 60.0 + (i % 3) * 20; }), ChartInterpolation::linear);
    const QImage whole = drawnAsChartLine(path, 1);

    QImage moved = canvas(1);
    {
        QPainter painter(&moved);
        painter.translate(0, 50);
        drawChartLine(painter, path, QColor(230, 120, 20), 1.8);
    }
    EXPECT_EQ(moved.copy(0, 50, 640, 130), whole.copy(0, 0, 640, 130));

    QImage clipped = canvas(1);
    {
        QPainter painter(&clipped);
        painter.setClipRect(QRect(100, 0, 200, 180));
        drawChartLine(painter, path, QColor(230, 120, 20), 1.8);
    }
    EXPECT_EQ(clipped.copy(100, 0, 200, 180), whole.copy(100, 0, 200, 180));
    EXPECT_EQ(clipped.copy(0, 0, 100, 180), canvas(1).copy(0, 0, 100, 180)) << "nothing left of the clip";

    struct LineWidget : QWidget
    {
        ChartPath path;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            drawChartLine(painter, path, QColor(230, 120, 20), 1.8);
        }
    };
    QWidget window;
    window.resize(760, 260);
    window.setAutoFillBackground(false);
    auto* child = new LineWidget;
    child->setParent(&window);
    child->path = path;
    child->setGeometry(70, 40, 640, 180);
    QImage grabbed(window.size(), QImage::Format_ARGB32_Premultiplied);
    grabbed.fill(Qt::transparent);
    window.render(&grabbed, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(difference(whole, grabbed.copy(70, 40, 640, 180)).largestAlpha, 0);

    QImage outside = canvas(1);
    {
        QPainter painter(&outside);
        painter.translate(0, 400);
        drawChartLine(painter, path, QColor(230, 120, 20), 1.8);
    }
    EXPECT_EQ(outside, canvas(1));
}

// The area under a line, filled column by column, against Qt's gradient fill of the same path.
TEST(ChartLineTest, AreaUnderALineLooksLikeQtsGradientFill)
{
    const std::vector<ChartPoint> points = series(90, [](int i) { return 40 + 50 * std::sin(i * 0.2) + (i % 7) * 3.0; });
    const ChartRect plot {0, 20, 640, 150};
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const ChartPath area = chartAreaPath(points, ChartInterpolation::monotone, 170);
        QImage expected = canvas(ratio);
        {
            QPainter painter(&expected);
            QLinearGradient gradient(0, plot.top, 0, plot.top + plot.height);
            gradient.setColorAt(0, QColor(0, 120, 255, 90));
            gradient.setColorAt(1, QColor(0, 120, 255, 5));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawPath(toPainterPath(area));
        }
        QImage actual = canvas(ratio);
        {
            QPainter painter(&actual);
            drawChartArea(painter, area, plot, QColor(0, 120, 255), 90 / 255.0, 5 / 255.0);
        }
        const Difference d = difference(expected, actual);
        // Only the soft top edge may differ, and the line drawn over it hides that.
        EXPECT_LE(d.largestAlpha, 60);
        EXPECT_LT(d.ink, 0.01);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
