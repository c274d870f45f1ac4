#include "ui/sensors/TemperatureBar.h"

#include "ui/chart/PremultipliedPixel.h"
#include "ui/sensors/SensorRanking.h"
#include "ui/style/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tavelin {

namespace {

// Lays `source` (premultiplied) over the pixel.
inline void layOver(std::uint32_t& pixel, std::uint32_t source)
{
    pixel = pixel == 0 ? source : source + scaledPixel(pixel, 255 - (source >> 24));
}

std::uint32_t share(double covered)
{
    return static_cast<std::uint32_t>(std::clamp(covered, 0.0, 1.0) * 255 + 0.5);
}

// A rectangle in the bar's image (device pixels from its first), its ends rounded into half
// ellipses as tall as it is and at most half as wide, as a rounded rectangle with both radii at
// half its height draws it.
struct Shape
{
    double left;
    double right;
    bool rounded;
};

// Rows of the bar's image sampled within each pixel to cover a rounded end: the straight parts
// are covered exactly, an end at rows of its own within the pixel, each crossing it exactly.
constexpr int samples = 4;

// What one image row is of the bar's height: how much of it lies within the bar, half the bar's
// height, and at each of its sample rows how far a rounded end is set in from the straight sides,
// for a radius of one.
struct BarRow
{
    double vertical = 0;
    double halfHeight = 0;
    double insets[samples] {};
};

BarRow barRow(int y, double top, double bottom)
{
    BarRow row;
    const double from = std::max<double>(y, top);
    row.vertical = std::min<double>(y + 1, bottom) - from;
    row.halfHeight = (bottom - top) / 2;
    if (!(row.vertical > 0 && row.halfHeight > 0))
        return row;
    for (int k = 0; k < samples; ++k) {
        const double v = (from + (k + 0.5) / samples * row.vertical - top - row.halfHeight) / row.halfHeight;
        row.insets[k] = 1 - std::sqrt(std::max(0.0, 1 - v * v));
    }
    return row;
}

// Lays `colour` (premultiplied), as much of it as the shape covers of each pixel, over an image
// row; on a row still transparent (`first`), writes it.
void paintShapeRow(std::uint32_t* row, int width, const BarRow& bar, const Shape& shape, std::uint32_t colour,
                   bool first)
{
    if (!(bar.vertical > 0))
        return;
    const double radius = shape.rounded ? std::max(0.0, std::min(bar.halfHeight, (shape.right - shape.left) / 2)) : 0;
    double lefts[samples];
    double rights[samples];
    double innerLeft = shape.left;
    double innerRight = shape.right;
    double outerLeft = innerRight;
    double outerRight = innerLeft;
    for (int k = 0; k < samples; ++k) {
        const double inset = radius * bar.insets[k];
        lefts[k] = shape.left + inset;
        rights[k] = shape.right - inset;
        innerLeft = std::max(innerLeft, lefts[k]);
        outerLeft = std::min(outerLeft, lefts[k]);
        innerRight = std::min(innerRight, rights[k]);
        outerRight = std::max(outerRight, rights[k]);
    }
    const auto lay = [&](std::uint32_t& pixel, std::uint32_t source) {
        if (first)
            pixel = source;
        else
            layOver(pixel, source);
    };
    const auto column = [&](double v) { return static_cast<int>(std::clamp(v, -1.0, width + 1.0) + 1) - 1; };
    const auto edge = [&](int x) {
        double across = 0;
        for (int k = 0; k < samples; ++k)
            across += std::max(0.0, std::min<double>(x + 1, rights[k]) - std::max<double>(x, lefts[k]));
        if (const std::uint32_t s = share(across / samples * bar.vertical))
            lay(row[x], scaledPixel(colour, s));
    };
    const int firstColumn = std::max(0, column(outerLeft));
    const int lastColumn = std::min(width - 1, column(std::ceil(outerRight)) - 1);
    // Columns wholly between every sample's ends take the straight parts' cover.
    int innerFirst = std::max(firstColumn, column(std::ceil(innerLeft)));
    int innerLast = std::min(lastColumn, column(innerRight) - 1);
    if (innerFirst > innerLast) {
        innerFirst = lastColumn + 1;
        innerLast = lastColumn;
    }
    for (int x = firstColumn; x < innerFirst; ++x)
        edge(x);
    const std::uint32_t s = share(bar.vertical);
    const std::uint32_t inner = s >= 255 ? colour : scaledPixel(colour, s);
    if (first || inner >> 24 == 255)
        std::fill(row + innerFirst, row + innerLast + 1, inner);
    else
        for (int x = innerFirst; x <= innerLast; ++x)
            layOver(row[x], inner);
    for (int x = innerLast + 1; x <= lastColumn; ++x)
        edge(x);
}

std::uint32_t premultiplied(const QColor& colour)
{
    return premultipliedPixel(colour.rgba());
}

} // namespace

void paintTemperatureBarWithShapes(QPainter& painter,
                                   const QRectF& rect,
                                   double value,
                                   double peak,
                                   const QPalette& palette)
{
    const TemperatureBarGeometry geometry = temperatureBarGeometry(rect.width(), value, peak);
    const qreal radius = rect.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::tintColor(Tint::secondary, palette, 0.18));
    painter.drawRoundedRect(rect, radius, radius);
    painter.setBrush(theme::tintColor(geometry.fill, palette));
    painter.drawRoundedRect(QRectF(rect.left(), rect.top(), geometry.fillWidth, rect.height()), radius, radius);
    if (geometry.peakOffset) {
        painter.setBrush(theme::tintColor(Tint::primary, palette, 0.4));
        painter.drawRect(QRectF(rect.left() + *geometry.peakOffset, rect.top(), temperatureBarPeakWidth, rect.height()));
    }
    painter.restore();
}

void paintTemperatureBar(QPainter& painter, const QRectF& rect, double value, double peak, const QPalette& palette)
{
    if (!(rect.width() > 0 && rect.height() > 0))
        return;
    const TemperatureBarGeometry geometry = temperatureBarGeometry(rect.width(), value, peak);
    // A bar is a few hundred pixels: drawn here at the device's resolution and blitted once, it
    // costs a fraction of the two antialiased rounded rectangles Qt would fill for it, each row
    // of a sensor list on every reading.
    const QTransform device = painter.deviceTransform();
    const QRectF placed = device.mapRect(rect);
    constexpr double largest = 4096;
    if (device.type() > QTransform::TxScale || !(device.m11() > 0) || !qFuzzyCompare(device.m11(), device.m22())
        || !(std::abs(placed.left()) < largest && std::abs(placed.top()) < largest && placed.width() < largest
             && placed.height() < largest)) {
        paintTemperatureBarWithShapes(painter, rect, value, peak, palette);
        return;
    }
    if (placed.isEmpty())
        return;
    const double scale = device.m11();
    const int left = static_cast<int>(std::floor(placed.left()));
    const int top = static_cast<int>(std::floor(placed.top()));
    const int width = static_cast<int>(std::ceil(placed.right())) - left;
    const int height = static_cast<int>(std::ceil(placed.bottom())) - top;
    const double x0 = placed.left() - left;
    const double y0 = placed.top() - top;
    const double y1 = placed.bottom() - top;
    const Shape shapes[] {
        {x0, placed.right() - left, true},
        {x0, x0 + std::clamp(geometry.fillWidth, 0.0, rect.width()) * scale, true},
        {geometry.peakOffset ? x0 + *geometry.peakOffset * scale : 0,
         geometry.peakOffset ? x0 + (*geometry.peakOffset + temperatureBarPeakWidth) * scale : 0, false},
    };
    const std::uint32_t colours[] {premultiplied(theme::tintColor(Tint::secondary, palette, 0.18)),
                                   premultiplied(theme::tintColor(geometry.fill, palette)),
                                   premultiplied(theme::tintColor(Tint::primary, palette, 0.4))};
    // Sensor rows paint on the main thread only: one buffer for every bar.
    static std::vector<std::uint32_t> pixels;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const BarRow bar = barRow(y, y0, y1);
        for (int i = 0; i < (geometry.peakOffset ? 3 : 2); ++i)
            paintShapeRow(row, width, bar, shapes[i], colours[i], i == 0);
    }
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4,
                       QImage::Format_ARGB32_Premultiplied);
    painter.save();
    // Device pixels one for one: the image is already at the device's resolution.
    painter.setWorldTransform(device.inverted() * painter.worldTransform());
    painter.drawImage(QPoint(left, top), image);
    painter.restore();
}

TemperatureBar::TemperatureBar(QWidget* parent)
    : QWidget(parent)
    , m_peak(-std::numeric_limits<double>::infinity())
{
}

void TemperatureBar::setValues(double value, double peak)
{
    // Bitwise sameness, so a NaN reading that stays NaN repaints nothing.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(value, m_value) && same(peak, m_peak))
        return;
    m_value = value;
    m_peak = peak;
    update();
}

void TemperatureBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTemperatureBar(painter, QRectF(rect()), m_value, m_peak, palette());
}

} // namespace tavelin
