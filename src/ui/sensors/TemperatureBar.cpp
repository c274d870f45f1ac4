#include "ui/sensors/TemperatureBar.h"

#include "ui/sensors/SensorRanking.h"
#include "ui/style/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace tavelin {

void paintTemperatureBar(QPainter& painter, const QRectF& rect, double value, double peak, const QPalette& palette)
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
