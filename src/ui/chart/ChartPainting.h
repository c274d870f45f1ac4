#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QLocale>
#include <QPainterPath>
#include <QString>
#include <QTimeZone>

#include "ui/chart/ChartMapping.h"
#include "ui/chart/ChartPath.h"

class QPainter;
class QPalette;

namespace tavelin {

// The Qt side of the chart kit: turning the kit's paths into painter paths and drawing the parts
// every chart shares. Colours come from the palette passed in at paint time, never stored.

QPainterPath toPainterPath(const ChartPath& path);

// A series line: round caps and joins, antialiased, in `width` logical pixels. Drawn by LineRaster
// at the device's resolution and blitted, unless the painter rotates, shears or stretches unevenly.
void drawChartLine(QPainter& painter, const ChartPath& path, const QColor& color, qreal width);
// An area under a line, filled with a vertical gradient from `color` at `topOpacity` at the plot's
// top edge to `bottomOpacity` at its bottom edge.
void drawChartArea(QPainter& painter,
                   const ChartPath& area,
                   const ChartRect& plot,
                   const QColor& color,
                   qreal topOpacity,
                   qreal bottomOpacity);
// Hairline grid lines at the ticks, inside the plot.
void drawChartGrid(QPainter& painter,
                   const ChartMapping& mapping,
                   const std::vector<double>& xTicks,
                   const std::vector<double>& yTicks,
                   const QPalette& palette);
// Tick labels in the caption font and secondary colour: x labels under the plot, anchored at the
// top and centred on their tick (kept inside the widget's width `width`); y labels at the leading
// side, right-aligned against the plot.
void drawXAxisLabels(QPainter& painter,
                     const ChartMapping& mapping,
                     const std::vector<double>& ticks,
                     const std::function<QString(double)>& label,
                     const QPalette& palette,
                     qreal width);
void drawYAxisLabels(QPainter& painter,
                     const ChartMapping& mapping,
                     const std::vector<double>& ticks,
                     const std::function<QString(double)>& label,
                     const QPalette& palette);
// A chart's text (a label, a legend entry, the unit) at its baseline in the painter's font and pen,
// as QPainter::drawText draws it; each text is shaped once and kept, since a chart redrawn for a
// new reading mostly shows the texts it showed.
void drawChartText(QPainter& painter, const QPointF& baseline, const QString& text);

// Labels of a time axis in the user's locale and zone: the abbreviated weekday and the hour as the
// locale writes hours ("Thu 3 PM", "Do. 15") for windows longer than 12 hours, the hour and minute
// otherwise ("3:05 PM"). Times are seconds since the Unix epoch.
class ChartTimeFormatter
{
public:
    ChartTimeFormatter(QLocale locale, QTimeZone zone);

    QString label(double unixSeconds, double rangeSeconds) const;
    // The zone's offset at that moment, for timeTicks().
    int utcOffsetSeconds(double unixSeconds) const;

    static constexpr double weekdayAbove = 43200;

private:
    QLocale m_locale;
    QTimeZone m_zone;
    QString m_hourFormat;
};

} // namespace tavelin
