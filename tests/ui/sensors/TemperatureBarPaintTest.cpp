#include "ui/sensors/SensorRanking.h"
#include "ui/sensors/TemperatureBar.h"
#include "ui/style/Theme.h"
#include "qtsupport/TestCanvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

QImage canvas(qreal ratio)
{
    return testCanvas(QSizeF(100, 20), ratio, Qt::white);
}

// The bar as Qt's antialiased rounded rectangles draw it: track, fill, peak.
QImage drawnWithShapes(const QRectF& rect, double value, double peak, qreal ratio, const QPalette& palette)
{
    QImage image = canvas(ratio);
    QPainter painter(&image);
    paintTemperatureBarWithShapes(painter, rect, value, peak, palette);
    return image;
}

// The bar is drawn at the device's pixels rather than by Qt's shapes: it must look the same, a
// pixel apart only by how its rounded ends are antialiased, wherever it lies and at any scale,
// with a fill narrower than the bar is tall, and with its peak marker.
TEST(TemperatureBarPaintTest, LooksLikeQtsRoundedRectangles)
{
    const QPalette palette = QApplication::palette();
    const struct
    {
        double value;
        double peak;
    } bars[] {{15, -std::numeric_limits<double>::infinity()}, {62.5, 80}, {110, 120}};
    for (const qreal ratio : {1.0, 2.0, 1.5})
        for (const QPointF at : {QPointF(10, 6.5), QPointF(10.25, 6.3)})
            for (const auto& bar : bars) {
                const QRectF rect(at, QSizeF(74, 7));
                const QImage expected = drawnWithShapes(rect, bar.value, bar.peak, ratio, palette);
                QImage actual = canvas(ratio);
                {
                    QPainter painter(&actual);
                    paintTemperatureBar(painter, rect, bar.value, bar.peak, palette);
                }
                int largest = 0;
                double expectedInk = 0;
                double actualInk = 0;
                for (int y = 0; y < expected.height(); ++y)
                    for (int x = 0; x < expected.width(); ++x) {
                        const QRgb a = expected.pixel(x, y);
                        const QRgb b = actual.pixel(x, y);
                        largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                        expectedInk += 3 * 255 - qRed(a) - qGreen(a) - qBlue(a);
                        actualInk += 3 * 255 - qRed(b) - qGreen(b) - qBlue(b);
                    }
                const auto name = testing::Message() << "value " << bar.value << " ratio " << ratio << " at "
                                                     << at.x() << "," << at.y();
                EXPECT_LE(largest, 40) << name;
                EXPECT_NEAR(actualInk / expectedInk, 1, 0.01) << name;
            }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
