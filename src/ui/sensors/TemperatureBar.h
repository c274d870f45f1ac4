#pragma once

#include <QWidget>

class QPainter;
class QPalette;
class QRectF;

namespace tavelin {

// Draws a temperature on the fixed 20…105 °C scale into `rect`: the track, the fill coloured by
// band and, when the peak is finite, the peak marker. Both values in °C. Colours come from the
// palette given, so callers pass the one they are painting with.
void paintTemperatureBar(QPainter& painter, const QRectF& rect, double value, double peak, const QPalette& palette);
// The same bar as Qt's antialiased rounded rectangles draw it: what paintTemperatureBar falls
// back to for a painter rotated, sheared or stretched unevenly, where it cannot draw at the
// device's pixels (and the look its own drawing is held to).
void paintTemperatureBarWithShapes(QPainter& painter,
                                   const QRectF& rect,
                                   double value,
                                   double peak,
                                   const QPalette& palette);

// The bar as a widget, for hosts that lay out widgets rather than paint rows.
class TemperatureBar final : public QWidget
{
    Q_OBJECT
public:
    explicit TemperatureBar(QWidget* parent = nullptr);

    void setValues(double value, double peak);
    double value() const { return m_value; }
    double peak() const { return m_peak; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    double m_peak = 0;
};

} // namespace tavelin
